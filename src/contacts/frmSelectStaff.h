#pragma once
// The staff picker: the holders of one role type, chosen and written on Exit as that role's
// staff under the events of the nodes selected in the opener's resource tree. It writes
// nothing to the database; the opener stores its tree.
#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
namespace ctl {
class ComboBox;
class ListView;
class TreeView;
} // namespace ctl

class frmSelectStaff : public QDialog {
    Q_OBJECT
public:
    explicit frmSelectStaff(QWidget* parent = nullptr);

    // Lists the role types afresh and shows the first one's staff; run before each use.
    void Form_Load();
    // The opener's resource tree, in which it has selected the nodes to staff. The tree
    // must outlive the picker's showing.
    void Form_Setup(ctl::TreeView& target);

    // ---- handlers (public for the openers and for tests)
    void RoleList_Click();
    void AddTBtn_Click();
    void RemTBtn_Click();
    void ClearTBtn_Click();
    void ExitBtn_Click();

    // ---- controls (each one's objectName is its member's name)
    ctl::ComboBox* RoleList = nullptr;
    ctl::ListView* StaffAvail = nullptr;
    ctl::ListView* StaffUsed = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton *AddTBtn = nullptr, *RemTBtn = nullptr, *ClearTBtn = nullptr, *ExitBtn = nullptr;

public slots:
    // However the window closes, the opener's tree is let go.
    void done(int result) override;

private:
    void writeStaff(ctl::TreeView& tree);

    QPointer<ctl::TreeView> m_target;
};

// Opens the shared staff picker on the opener's resource tree and returns when it closes.
void SelectStaff(ctl::TreeView& masterResourceList);
