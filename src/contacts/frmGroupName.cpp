/*
 * Edits one group's name, reference and group type, and lets a new group type be typed straight
 * into the type combo. The constructor fills that combo, ShowGroup loads a stored group through
 * the GroupNameView interface, and Save adds or updates depending on whether ShowGroup left a key
 * in m_addBtnTag. Typed types are stored when the combo is validated or, failing that, by Save
 * itself. The outcome travels back to the opener in the globals DialogResult and DialogResultText.
 */
#include "contacts/frmGroupName.h"

#include "contacts/ContactModule.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// The same kind number that the contact screen lists as "Group Types"; it serves both for filling
// the combo and for storing new types.
constexpr qint32 kGroupTypesKind = 7;
// Group type names take 50 characters.
constexpr int kGroupTypeLimit = 50;

} // namespace

// Wraps the caller's two callbacks in a LookupAddition and leaves the matching of typed text to
// CheckLookupText.
void AcceptTypedEntry(ctl::ComboBox& combo, const std::function<qint32(const QString&, const QString&)>& add,
                      const std::function<void()>& refill)
{
    LookupAddition addition;
    addition.add = add;
    addition.refill = refill;
    // A new entry is listed by the refill rather than as typed.
    addition.added = [&combo, &refill](qint32 key, const QString&) {
        // The refill must come first, because the new key is not in the combo until then. If the
        // key still cannot be found, the choice is left as the refill made it.
        refill();
        if (const int i = combo.findEntryData(key); i >= 0)
            combo.setListIndex(i);
        return true;
    };
    addition.failed = [&combo] { combo.setEditText(QString()); };
    CheckLookupText(combo, addition);
}

// Refills with the same arguments as the constructor, so the list keeps its form after an
// addition.
void AcceptTypedGroupType(ctl::ComboBox& combo)
{
    AcceptTypedEntry(
        combo,
        [](const QString& name, const QString& reference) { return Contact_AddItem(kGroupTypesKind, name, reference); },
        [&combo] { FillComboByKind(kGroupTypesKind, combo, false); });
}

frmGroupName::frmGroupName(QWidget* parent) : EditorDialog(parent)
{
    setObjectName(QStringLiteral("frmGroupName"));
    setWindowTitle(QStringLiteral("Groups"));
    m_groupName = MakeTextBox(this, QStringLiteral("GroupName"), 50);
    m_refName = MakeTextBox(this, QStringLiteral("RefName"), 20);
    m_linkList = MakeLookupCombo(this, QStringLiteral("LinkList"));
    m_label[0] = MakeLabel(this, QStringLiteral("Label_0"), QStringLiteral("Group Name:"), m_groupName);
    m_label[1] = MakeLabel(this, QStringLiteral("Label_1"), QStringLiteral("Group Type:"), m_linkList);
    m_label[2] = MakeLabel(this, QStringLiteral("Label_2"), QStringLiteral("Reference ID:"), m_refName);
    MakeAddExitButtons(this, m_addBtn, m_canBtn);
    // The rows run name, reference, type, so label 2 sits above label 1.
    LayOutEditor(this, MakeFieldGrid({{m_label[0], m_groupName}, {m_label[2], m_refName}, {m_label[1], m_linkList}}),
                 m_addBtn, m_canBtn);

    m_timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });
    connect(m_groupName, &QLineEdit::textChanged, this, [this] { GroupName_Change(); });
    connect(m_refName, &QLineEdit::textChanged, this, [this] { m_warn = true; });
    connect(m_linkList, &QComboBox::editTextChanged, this, [this] { LinkList_Change(); });
    connect(m_linkList->lineEdit(), &QLineEdit::editingFinished, this, [this] { LinkList_Validate(); });
    // Key presses may reach the combo or its inner line edit, so both are watched.
    m_linkList->installEventFilter(this);
    m_linkList->lineEdit()->installEventFilter(this);
    ctl::nameControlsFromLabels(this);
    connect(m_addBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(m_canBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });

    // Form_Load
    FillComboByKind(kGroupTypesKind, *m_linkList, false);
    // Without the right to add group types the list offers only those stored.
    if (GetSecurityRight(GroupTypeArea) < 3)
        SetLookupClosed(m_linkList, true);
    // Both handlers are run once by hand so that empty fields start with their labels marked. They
    // also set m_warn, as does filling the combo, so the flag is cleared only after them.
    GroupName_Change();
    LinkList_Change();
    m_warn = false;
    m_timer1->start();
}

void frmGroupName::ShowGroup(qint32 groupRef)
{
    // A non-empty tag is what makes Save update this group instead of adding one. RecordShown,
    // part of the interface passed below, takes the copy that the update compares against.
    m_addBtnTag = QString::number(groupRef);
    m_addBtn->setText(QStringLiteral("&Update"));
    Contact_ShowGroupName(*this, groupRef);
}

// The flag does more than lock the fields: it also stops LinkList_Validate from storing a type and
// keeps hasUnsavedChanges false.
void frmGroupName::setReadOnly()
{
    m_readOnly = true;
    m_groupName->setReadOnly(true);
    m_refName->setReadOnly(true);
    m_linkList->setEnabled(false);
    m_addBtn->hide();
}

void frmGroupName::GroupName_Change()
{
    SetLabelWarned(m_label[0], m_groupName->text().isEmpty());
    m_warn = true;
}

void frmGroupName::LinkList_Change()
{
    SetLabelWarned(m_label[1], m_linkList->currentText().isEmpty());
    m_warn = true;
}

void frmGroupName::LinkList_Validate()
{
    // Focus can leave the combo while the dialog is not on screen, for instance as it closes;
    // without the visibility test, half-typed text could then be stored as a new type.
    if (m_readOnly || !isVisible())
        return;
    AcceptTypedGroupType(*m_linkList);
}

bool frmGroupName::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_linkList || watched == m_linkList->lineEdit()) && event->type() == QEvent::KeyPress) {
        // Discard swallows the key. Validate accepts the typed text first and then lets the key
        // carry on, and Pass hands it to the base class.
        switch (TypedLookupKey(*m_linkList, *static_cast<QKeyEvent*>(event), kGroupTypeLimit)) {
        case LookupKey::Discard: return true;
        case LookupKey::Validate: LinkList_Validate(); return false;
        case LookupKey::Pass: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmGroupName::Timer1_Timer()
{
    PaintSaveButton(m_addBtn, m_warn);
}

GroupNameRecord frmGroupName::gatherRecord() const
{
    return {m_groupName->text(), m_refName->text(), m_linkList->currentData32()};
}

// Runs from the cheapest check to the store: read-only, missing fields, typed type, then the
// type's key. A false return leaves m_warn and m_shown unchanged.
bool frmGroupName::Save()
{
    if (m_readOnly)
        return false;
    if (ReportMissingFields({m_label[0], m_label[1]}, u'\r'))
        return false;
    // A typed type not yet accepted is accepted first, so the group is saved under it.
    if (m_linkList->currentIndex() < 0 || m_linkList->currentText() != m_linkList->itemText(m_linkList->currentIndex()))
        AcceptTypedGroupType(*m_linkList);
    const qint32 linkRef = m_linkList->currentData32();
    // Text alone was enough for the earlier check, but the group needs a real key. If accepting
    // the typed type gave none, the type is reported as missing after all.
    if (linkRef <= 0) {
        ReportMissingFields({m_label[1]}, u'\r');
        return false;
    }
    const GroupNameRecord r = gatherRecord();
    const qint32 result = m_addBtnTag.isEmpty() ? Contact_AddGroupName(r.name, r.reference, r.linkRef)
                                                : Contact_UpdateGroupName(m_addBtnTag.toInt(), r, m_shown);
    // Set before the test, so the opener also receives a result of 0 or below.
    DialogResult = result;
    if (result < 1)
        return false;
    // From here on the stored state is r, so a further update would compare with it and not with
    // the values first loaded.
    m_shown = r;
    DialogResultText = FormatCodedName(r.reference, r.name);
    m_warn = false;
    m_saved = true;
    return true;
}

// A groupRef of 0 keeps the constructor's empty fields and the add path; 12 would load group 12
// and update it. Whether a user may add is left to the opener, which on the contact screen is
// settled by the Add button.
int OpenGroupNameEditor(qint32 groupRef, const QString& caption, QWidget* parent)
{
    frmGroupName editor(parent);
    editor.setWindowTitle(caption);
    if (groupRef > 0) {
        editor.ShowGroup(groupRef);
        // Below the right to edit, a stored group is only shown.
        if (GetSecurityRight(GroupNameArea) < 3)
            editor.setReadOnly();
    }
    // Reset just before showing, so that closing without a save returns 0.
    DialogResult = 0;
    dlg::showModal(&editor);
    return DialogResult;
}
