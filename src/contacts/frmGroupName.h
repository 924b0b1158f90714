#pragma once
// The group name editor: one group's name, reference and group type.
#include "contacts/ContactEditorView.h"
#include "contacts/ContactODBC.h"
#include "core/EditorDialog.h"

#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

class frmGroupName : public EditorDialog, public GroupNameView {
    Q_OBJECT
public:
    explicit frmGroupName(QWidget* parent = nullptr);

    bool Warn() const override { return m_warn; }
    void setWarn(bool warn) override { m_warn = warn; }
    // For an existing group: its key on the save button, "&Update", and its fields.
    void ShowGroup(qint32 groupRef);
    // Below add-and-edit rights: every field locked, no save button, the save refused.
    void setReadOnly();

    void LinkList_Validate();
    void Timer1_Timer();

    // ---- GroupNameView
    QLineEdit& GroupName() override { return *m_groupName; }
    QLineEdit& RefName() override { return *m_refName; }
    ctl::ComboBox& LinkList() override { return *m_linkList; }
    void RecordShown() override { m_shown = gatherRecord(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void GroupName_Change();
    void LinkList_Change();
    bool Save() override;
    // The fields as they stand; the shown copy and a save both come from here.
    GroupNameRecord gatherRecord() const;
    bool hasUnsavedChanges() const override { return m_warn && !m_readOnly; }
    bool maySave() const override { return !m_readOnly; }
    QTimer* editorTimer() const override { return m_timer1; }

    bool m_warn = false;
    bool m_readOnly = false;
    QString m_addBtnTag;
    GroupNameRecord m_shown; // as loaded: a save writes only the fields that differ
    QLineEdit *m_groupName = nullptr, *m_refName = nullptr;
    ctl::ComboBox* m_linkList = nullptr;
    QPushButton *m_addBtn = nullptr, *m_canBtn = nullptr;
    QTimer* m_timer1 = nullptr;
    // 0 "Group Name:", 1 "Group Type:", 2 "Reference ID:".
    std::array<QLabel*, 3> m_label{};
};

// A name typed into a lookup combo of the group screens: nothing while the combo is closed;
// an empty name chooses the first entry, a listed one (in any letter case) is chosen; any
// other is stored at once by add (its key, 0 when stored already, below 0 after a failure,
// which empties the text) and chosen after refill has listed it.
void AcceptTypedEntry(ctl::ComboBox& combo,
                      const std::function<qint32(const QString& name, const QString& reference)>& add,
                      const std::function<void()>& refill);
// A group type typed into combo (filled by FillComboByKind(7, combo, false)): a listed one is
// chosen, a new one stored at once and chosen. Does nothing while the combo is closed.
void AcceptTypedGroupType(ctl::ComboBox& combo);

// Opens a fresh group name editor for groupRef (0 for a new group) and shows it modal;
// DialogResult after it has closed.
int OpenGroupNameEditor(qint32 groupRef, const QString& caption, QWidget* parent = nullptr);
