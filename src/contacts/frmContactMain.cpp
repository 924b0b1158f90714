/*
 * Runs a maintenance screen over ten reference lists that share one list view and one set of
 * buttons. Choosing a section looks up its row in kSections, applies the user's right for that
 * area to the buttons and fills the list. The add and edit handlers then pick an editor by section
 * kind, and the saved key and text come back through the globals DialogResult and
 * DialogResultText, except for organisations, where the list is filled again. The handlers test
 * the button states set by the last section choice, so SecList_Click must run before any of them.
 */
#include "contacts/frmContactMain.h"

#include "contacts/ContactModule.h"
#include "contacts/frmAddEditRoleTypes.h"
#include "contacts/frmContactMainAddEdit.h"
#include "contacts/frmGroupName.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/RefLists.h"
#include "core/RightsAreas.h"
#include "organisations/OrganisationModule.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// One section of the screen. The area is the number passed to GetSecurityRight. A nameLength of 0
// marks the sections that open an editor of their own and so never hand a limit to the entry
// editor.
struct Section {
    qint32 kind;
    const char* caption;
    int area;
    int nameLength; // in the entry editor
};

// By list kind; the drop-down sorts them by caption.
constexpr Section kSections[] = {
    {1, "Titles", 26, 15},
    {2, "Cities", 27, 50},
    {3, "Counties", 28, 50},
    {4, "Countries", 29, 50},
    {5, "Ethnic Types", 30, 20},
    {6, "Characteristics", CharacteristicArea, 50},
    {7, "Group Types", GroupTypeArea, 50},
    {8, "Groups", GroupNameArea, 0},
    {9, "Organisations", RightsArea::Organisations, 0},
    {10, "Roles", RoleTypeArea, 0},
};

// Kinds that the handlers treat apart from the rest. The values must match the first column of
// kSections; a kind not named here falls through to the plain entry editor and to DeleteByKind.
constexpr qint32 kCharacteristics = 6;
constexpr qint32 kGroups = 8;
constexpr qint32 kOrganisations = 9;
constexpr qint32 kRoles = 10;

const Section* sectionOf(qint32 kind)
{
    for (const Section& s : kSections) {
        if (s.kind == kind)
            return &s;
    }
    return nullptr;
}

// Yields 0 for a missing item as well as for a key that KeyNumber cannot read, so callers need no
// null test of their own.
qint32 rowKey(const ctl::ListItem* item)
{
    qint32 key = 0;
    return item && KeyNumber(item->key(), key) ? key : 0;
}

// The row that stands for "none" where the list has one: every delete re-points its users there.
bool isPlaceholderRow(qint32 kind, qint32 key)
{
    return IsPlaceholderEntry(ContactListKindOf(kind), key);
}

} // namespace

frmContactMain::frmContactMain(QWidget* parent)
    : MaintenanceScreen(QStringLiteral("frmContactMain"), QStringLiteral("Contact Maintenance"),
                        QStringLiteral("Section"), parent)
{
    listSections(kSections, &Section::caption, &Section::kind);
}

// Rights are applied before the list is filled, and both follow the section. Without a matching
// section, the list and buttons keep their previous state.
void frmContactMain::SecList_Click()
{
    const Section* section = sectionOf(chosenSection());
    if (!section)
        return;
    m_list.mainList->setHeaderLabels({chosenCaption()});
    SetButtonsByRights(GetSecurityRight(qint16(section->area)));
    FillListViewByKind(section->kind, *m_list.mainList);
}

void frmContactMain::Form_Refresh()
{
    // The blocker keeps setListIndex from triggering a section change of its own. The explicit
    // call below then reads the section once, even when index 0 was already current and no change
    // would be signalled.
    const QSignalBlocker quiet(m_secList);
    m_secList->setListIndex(0);
    SecList_Click();
}

// Maps a right level to the buttons. Level 1 only views, 2 also adds, 3 to 8 also edit, and 9
// alone deletes. At level 2, for example, Add is enabled while the edit button reads "&View" and
// m_viewOnly is true, so a user may add an entry without being able to change it afterwards.
void frmContactMain::SetButtonsByRights(int level)
{
    m_list.addBtn->setEnabled(level >= 2);
    m_viewOnly = level < 3;
    m_list.editBtn->setText(m_viewOnly ? QStringLiteral("&View") : QStringLiteral("&Edit"));
    m_list.delBtn->setEnabled(level == 9);
    // No right at all in the section opens nothing.
    m_list.editBtn->setEnabled(level >= 1);
}

void frmContactMain::AddBtn_Click()
{
    const Section* section = sectionOf(chosenSection());
    if (!section || !m_list.addBtn->isEnabled())
        return;
    // DialogResult is shared by the dialogs, so it is cleared first; a key left by an earlier one
    // would otherwise be taken for a new entry.
    DialogResult = 0;
    int result = 0;
    switch (section->kind) {
    case kOrganisations:
        // The editor's outcome is not used here, so the section is read again to show whatever was
        // added.
        OpenOrganisationEditor(0, true, this);
        SecList_Click();
        return;
    case kGroups: result = OpenGroupNameEditor(0, chosenCaption(), this); break;
    case kRoles: {
        frmAddEditRoleTypes editor(this);
        editor.setWarn(false);
        dlg::showModal(&editor);
        result = DialogResult;
        break;
    }
    default: {
        EntryEditorOpening opening;
        opening.caption = chosenCaption();
        opening.listKind = section->kind;
        opening.nameLength = section->nameLength;
        opening.characteristic = section->kind == kCharacteristics;
        result = OpenEntryEditor(opening, this);
        break;
    }
    }
    // The new row is appended without reading the table again. A saved key of 12 gives the row key
    // "!12"; 0 or a negative result adds nothing.
    if (result >= 1)
        m_list.mainList->addItem(QLatin1Char('!') + QString::number(result), DialogResultText);
}

void frmContactMain::EditBtn_Click()
{
    const Section* section = sectionOf(chosenSection());
    ctl::ListItem* item = m_list.mainList->selectedItem();
    // Nothing chosen, or no right in the section, opens nothing.
    if (!section || !item || !m_list.editBtn->isEnabled())
        return;
    const qint32 key = rowKey(item);
    DialogResult = 0;
    int result = 0;
    switch (section->kind) {
    case kOrganisations: {
        // Unlike the other editors, this one takes an "editable" flag, hence the negated
        // m_viewOnly.
        OpenOrganisationEditor(key, !m_viewOnly, this);
        // This fills the list again, so the row is found afterwards through its key and the item
        // pointer is not used any more.
        SecList_Click();
        m_list.mainList->setSelectedItem(nullptr);
        m_list.mainList->setSelectedItem(m_list.mainList->findItem(QLatin1Char('?') + QString::number(key)));
        return;
    }
    case kGroups: result = OpenGroupNameEditor(key, chosenCaption(), this); break;
    case kRoles: {
        frmAddEditRoleTypes editor(this);
        editor.AddBtn().setText(QStringLiteral("&Update"));
        Contact_ShowRoleType(editor, key);
        if (m_viewOnly)
            editor.setReadOnly();
        // Comes after the fields are filled, so that loading the stored role does not leave the
        // editor marked as changed.
        editor.setWarn(false);
        dlg::showModal(&editor);
        result = DialogResult;
        break;
    }
    default: {
        EntryEditorOpening opening;
        opening.caption = chosenCaption();
        opening.listKind = section->kind;
        opening.key = key;
        opening.nameLength = section->nameLength;
        opening.characteristic = section->kind == kCharacteristics;
        opening.readOnly = m_viewOnly;
        result = OpenEntryEditor(opening, this);
        break;
    }
    }
    // Only a save gives a key of 1 or more, so closing or merely viewing leaves the row's text as
    // it was.
    if (result >= 1)
        item->setText(DialogResultText);
}

void frmContactMain::DelBtn_Click()
{
    const qint32 kind = chosenSection();
    if (!m_list.delBtn->isEnabled())
        return;
    // The first callback deletes one row and the second one vetoes placeholder rows. A role in use
    // is reported by name and returns Kept, while any other refusal returns Stop, which keeps the
    // two outcomes apart for DeleteSelectedRows.
    DeleteSelectedRows(
        *m_list.mainList,
        [kind](ctl::ListItem* item) {
            const qint32 key = rowKey(item);
            bool deleted = false;
            if (kind == kOrganisations) {
                deleted = Organisation_Delete(key);
            } else if (kind == kRoles) {
                const RoleDeletion outcome = Contact_DeleteRole(key);
                if (outcome == RoleDeletion::InUse) {
                    dlg::messageBox(QStringLiteral("Unable to delete Role '") + item->text()
                                        + QStringLiteral("' already in use!"),
                                    dlg::OkOnly | dlg::Information, QStringLiteral("Role Deletion"));
                    return RowDeletion::Kept;
                }
                deleted = outcome == RoleDeletion::Deleted;
            } else {
                deleted = DeleteByKind(kind, key);
            }
            return deleted ? RowDeletion::Deleted : RowDeletion::Stop;
        },
        [kind](ctl::ListItem* item) {
            if (!isPlaceholderRow(kind, rowKey(item)))
                return false;
            // Every delete re-points its users to this row: without it they would point nowhere.
            // Said before any question, so nobody is asked to confirm what cannot be done.
            dlg::messageBox(QStringLiteral("'") + item->text()
                                + QStringLiteral("' stands for no entry wherever this list can be left unset, "
                                                 "so it cannot be deleted."),
                            dlg::OkOnly | dlg::Exclamation, QStringLiteral("Confirm Deletion"));
            return true;
        });
}

void frmContactMain::RefBtn_Click()
{
    // A repaint only: choosing the section again reads the table.
    m_list.mainList->viewport()->update();
}

void RegisterContactMaintenance()
{
    // The screen instance is shared between openings, so Form_Refresh runs each time before it is
    // shown; otherwise the last section and its old rights would reappear.
    RegisterTool(QStringLiteral("ID_ContactMaintenance"), [] {
        frmContactMain* screen = SharedScreen<frmContactMain>();
        screen->Form_Refresh();
        dlg::showModal(screen);
    });
}
