#pragma once
// The venue and facility pickers, one design: the records of one kind on one side, the chosen
// ones on the other, written on Exit as bookings under the events of the nodes selected in
// the opener's master resource tree. They write nothing to the database.
#include <QDialog>
#include <QPointer>

class QPushButton;
namespace ctl {
class ListView;
class TreeView;
} // namespace ctl

// What tells the two pickers apart.
struct ResourcePickerKind {
    const char* screen;     // object name
    const char* caption;    // "Select Venues"
    const char* noun;       // "Venues"
    const char* shortName;  // "V", "F": the buttons' middle letter and the nodes' key letter
    const char* listPrefix; // "Venue", "Fac": the lists' names
    int listKind;           // the course list kind of the fill
    int image;              // the picture of the nodes written
};

class ResourcePicker : public QDialog {
    Q_OBJECT
public:
    explicit ResourcePicker(const ResourcePickerKind& kind, QWidget* parent = nullptr);

    // Lists every record afresh, the first one selected; nothing chosen. Run before each use.
    void Form_Load();
    // The opener's master tree, in which it has selected the nodes to book. The tree must
    // outlive the picker's showing.
    void Form_Setup(ctl::TreeView& target);

    void AddBtn_Click();
    void RemBtn_Click();
    void ClearBtn_Click();
    void ExitBtn_Click();

    ctl::ListView& Avail() const { return *m_avail; }
    ctl::ListView& Used() const { return *m_used; }

public slots:
    // However the window closes, the opener's tree is let go.
    void done(int result) override;

private:
    ResourcePickerKind m_kind;
    ctl::ListView* m_avail = nullptr;
    ctl::ListView* m_used = nullptr;
    QPushButton *m_addBtn = nullptr, *m_remBtn = nullptr, *m_clearBtn = nullptr, *m_exitBtn = nullptr;
    QPointer<ctl::TreeView> m_target;
};

// Loads the picker afresh, sets it on the opener's master tree, shows it modal and returns
// when it closes.
void RunResourcePicker(ResourcePicker& picker, ctl::TreeView& masterResourceList);
