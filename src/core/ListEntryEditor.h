#pragma once
// The editor of one entry of a simple reference list: its reference ("RefName", "Reference ID:")
// and its name ("CatName", "Description:"), saved by the list's own procedures. The contact-side
// and the course-side lists each have one, the contact side's with a characteristic's discounts.
#include "core/EditorDialog.h"

#include <array>
#include <initializer_list>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;

// What an opener sets before the editor is shown.
struct ListEntryOpening {
    QString caption;
    qint32 key = 0; // 0 adds a new entry
    bool readOnly = false;
    QString nameCaption; // the name label's caption, when not "Description:"
};

class ListEntryEditor : public EditorDialog {
    Q_OBJECT
public:
    void Timer1_Timer();
    // Shows the opened editor modal; DialogResult after it has closed (the saved key, or 0 or
    // less when nothing was saved).
    int showOpened();

    QLineEdit* RefName = nullptr;
    QLineEdit* CatName = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* CanBtn = nullptr;
    QTimer* Timer1 = nullptr;
    // 0 "Description:", 3 "Reference ID:"; 1 and 2 are a subclass's own.
    std::array<QLabel*, 4> Label{};

protected:
    // The reference and the name box with their labels.
    ListEntryEditor(const QString& name, QWidget* parent);
    // The subclass's own fields made: the grid of the reference, the name and the rows given,
    // over "&Add" and "E&xit"; the timer started with nothing to save.
    void finishForm(std::initializer_list<std::pair<QWidget*, QWidget*>> ownRows = {});
    // The caption, the name's caption and length and the key of the opening.
    void beginOpening(const ListEntryOpening& opening, int nameLength);
    // A stored entry's fields read, and for viewing every box locked and the save button
    // hidden; nothing to save afterwards.
    void endOpening(const ListEntryOpening& opening);

    // The stored entry's reference and name into their boxes.
    virtual void readStored(qint32 key) = 0;
    // Stores the entry: the key stored under (storedKey, or a new one when storedKey is 0),
    // below 1 when nothing was stored.
    virtual qint32 store(const QString& name, const QString& reference, qint32 storedKey) = 0;

    bool Save() override;
    bool hasUnsavedChanges() const override { return m_changed && !m_readOnly; }
    QTimer* editorTimer() const override { return Timer1; }

    bool m_changed = false;
    bool m_readOnly = false;

private:
    void CatName_Change();

    QString m_storedKey;
};
