#pragma once
// The role type editor: a role type's name, reference, description, charge rate and whether
// it is offered to contacts.
#include "contacts/ContactEditorView.h"
#include "contacts/ContactODBC.h"
#include "core/EditorDialog.h"

#include <array>

class QLabel;
class QPushButton;
class QTimer;

class frmAddEditRoleTypes : public EditorDialog, public RoleTypeView {
    Q_OBJECT
public:
    explicit frmAddEditRoleTypes(QWidget* parent = nullptr);

    bool Warn() const { return m_warn; }
    void setWarn(bool warn) { m_warn = warn; }
    // The opener's read-only use: no save button, every field locked, the save refused.
    void setReadOnly();

    void Rate_Validate();
    void Timer1_Timer();

    // ---- RoleTypeView
    QAbstractButton& AddBtn() override;
    qint32 AddBtnTag() const override { return m_addBtnTag; }
    void setAddBtnTag(qint32 roleTypeRef) override { m_addBtnTag = roleTypeRef; }
    void RecordShown() override { m_shown = gatherRecord(); }
    QLineEdit& RoleName() override { return *m_roleName; }
    QLineEdit& RefName() override { return *m_refName; }
    QLineEdit& Description() override { return *m_description; }
    QLineEdit& Rate() override { return *m_rate; }
    ctl::ComboBox& ActiveList() override { return *m_activeList; }

private:
    void RoleName_Change();
    bool Save() override;
    // The fields as they stand; the shown copy and a save both come from here.
    RoleTypeRecord gatherRecord() const;
    bool hasUnsavedChanges() const override { return m_warn && !m_readOnly; }
    bool maySave() const override { return !m_readOnly; }
    QTimer* editorTimer() const override { return m_timer1; }

    bool m_warn = false;
    bool m_readOnly = false;
    qint32 m_addBtnTag = 0;
    RoleTypeRecord m_shown; // as loaded: a save writes only the fields that differ
    QLineEdit *m_roleName = nullptr, *m_refName = nullptr, *m_description = nullptr, *m_rate = nullptr;
    ctl::ComboBox* m_activeList = nullptr;
    QPushButton *m_addBtn = nullptr, *m_canBtn = nullptr;
    QTimer* m_timer1 = nullptr;
    // 0 "Role Name:", 1 "Description:", 2 "Charge Rate" and the currency symbol, 3 "Active:",
    // 4 "Reference:".
    std::array<QLabel*, 5> m_label{};
};

// A charge rate as the role screens write it back: two places in the user's form, "0.00"
// for text that is no number.
QString NormalisedRate(const QString& text);
