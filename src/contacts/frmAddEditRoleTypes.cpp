/*
 * Puts one role type on screen for adding or editing and turns the boxes back into a record when
 * it is saved. Edits set m_warn, a timer passes that flag to PaintSaveButton, and a successful
 * save clears it. Save collects the fields through gatherRecord, then adds or updates according to
 * m_addBtnTag, with m_shown as the earlier state handed to an update.
 */
#include "contacts/frmAddEditRoleTypes.h"

#include "contacts/ContactModule.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/System.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

// Text is parsed and formatted again, so where the decimal sign is a point "12.5" comes back as
// "12.50". Blank text is tested separately, whatever the parser reports for it.
QString NormalisedRate(const QString& text)
{
    bool ok = false;
    const Currency value = Currency::fromLocaleText(text, &ok);
    if (!ok || text.trimmed().isEmpty())
        return QStringLiteral("0.00");
    return value.toLocaleText(2);
}

frmAddEditRoleTypes::frmAddEditRoleTypes(QWidget* parent) : EditorDialog(parent)
{
    setObjectName(QStringLiteral("frmAddEditRoleTypes"));
    setWindowTitle(QStringLiteral("Role"));
    m_roleName = MakeTextBox(this, QStringLiteral("RoleName"), 50);
    m_refName = MakeTextBox(this, QStringLiteral("RefName"), 20);
    m_description = MakeTextBox(this, QStringLiteral("Description"), 255);
    m_rate = MakeTextBox(this, QStringLiteral("Rate"), 10);
    m_rate->setText(Currency().toLocaleText(2));
    m_activeList = MakeDropList(this, QStringLiteral("ActiveList"));
    m_label[0] = MakeLabel(this, QStringLiteral("Label_0"), QStringLiteral("Role Name:"), m_roleName);
    m_label[1] = MakeLabel(this, QStringLiteral("Label_1"), QStringLiteral("Description:"), m_description);
    m_label[2] = MakeLabel(this, QStringLiteral("Label_2"), QStringLiteral("Charge Rate"), m_rate);
    m_label[3] = MakeLabel(this, QStringLiteral("Label_3"), QStringLiteral("Active:"), m_activeList);
    m_label[4] = MakeLabel(this, QStringLiteral("Label_4"), QStringLiteral("Reference:"), m_refName);
    MakeAddExitButtons(this, m_addBtn, m_canBtn);
    LayOutEditor(this,
                 MakeFieldGrid({{m_label[0], m_roleName},
                                {m_label[4], m_refName},
                                {m_label[1], m_description},
                                {m_label[2], m_rate},
                                {m_label[3], m_activeList}}),
                 m_addBtn, m_canBtn);

    m_timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });
    connect(m_roleName, &QLineEdit::textChanged, this, [this] { RoleName_Change(); });
    for (QLineEdit* box : {m_refName, m_description, m_rate})
        connect(box, &QLineEdit::textChanged, this, [this] { m_warn = true; });
    connect(m_rate, &QLineEdit::editingFinished, this, [this] { Rate_Validate(); });
    connect(m_addBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(m_canBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });

    // Form_Load
    m_label[2]->setText(m_label[2]->text() + QLatin1Char(' ') + GetSystemValue(2));
    // An empty box has sent no textChanged yet, so the handler is run by hand to mark the name
    // label. It also leaves m_warn true until setWarn or a successful save clears it.
    RoleName_Change();
    m_activeList->addEntry(QStringLiteral("Yes"), RoleActive);
    m_activeList->addEntry(QStringLiteral("No"), RoleInactive);
    m_activeList->setListIndex(0);
    // Connected after the list is filled, so adding the entries and choosing the first does not
    // run this handler.
    connect(m_activeList, &QComboBox::currentIndexChanged, this, [this] { m_warn = true; });
    // The rate is the role type's own money: only full rights over rates may set it, when
    // adding as when editing.
    if (GetSecurityRight(RoleRateArea) < 9)
        m_rate->setReadOnly(true);
    m_timer1->start();
}

QAbstractButton& frmAddEditRoleTypes::AddBtn()
{
    return *m_addBtn;
}

// m_readOnly also feeds hasUnsavedChanges and maySave, so a set m_warn no longer counts as unsaved
// work. Nothing here unlocks the fields again.
void frmAddEditRoleTypes::setReadOnly()
{
    m_readOnly = true;
    m_addBtn->hide();
    m_activeList->setEnabled(false);
    for (QLineEdit* box : {m_roleName, m_refName, m_rate, m_description})
        box->setReadOnly(true);
}

void frmAddEditRoleTypes::RoleName_Change()
{
    SetLabelWarned(m_label[0], m_roleName->text().isEmpty());
    m_warn = true;
}

// A locked rate keeps its text as loaded: rewriting it could fire textChanged and set m_warn
// although the user changed nothing.
void frmAddEditRoleTypes::Rate_Validate()
{
    if (!m_rate->isReadOnly())
        m_rate->setText(NormalisedRate(m_rate->text()));
}

void frmAddEditRoleTypes::Timer1_Timer()
{
    PaintSaveButton(m_addBtn, m_warn);
}

RoleTypeRecord frmAddEditRoleTypes::gatherRecord() const
{
    RoleTypeRecord r;
    r.name = m_roleName->text();
    r.reference = m_refName->text();
    r.description = m_description->text();
    bool ok = false;
    r.rate = Currency::fromLocaleText(m_rate->text(), &ok);
    if (!ok)
        r.rate = Currency();
    r.status = m_activeList->currentData32();
    return r;
}

bool frmAddEditRoleTypes::Save()
{
    if (m_readOnly)
        return false;
    if (ReportMissingFields({m_label[0]}, u'\r'))
        return false;
    const RoleTypeRecord r = gatherRecord();
    // A tag of 0 means a new role type; otherwise the tag is the reference of the one to update.
    const qint32 result = m_addBtnTag != 0 ? Contact_UpdateRoleType(m_addBtnTag, r, m_shown)
                                           : Contact_AddRoleType(r.name, r.description, r.rate, r.status, r.reference);
    DialogResult = result;
    // On failure m_shown and m_warn stay as they were, so the edits still count as unsaved and a
    // retry compares with the same earlier values.
    if (result < 1)
        return false;
    m_shown = r;
    DialogResultText = FormatCodedName(r.reference, r.name);
    m_warn = false;
    m_saved = true;
    return true;
}
