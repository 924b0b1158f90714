// The contact editor's "Groups" tab: group types and groups (typed ones stored at once), the
// contacts gathered through the picker, the shown group's members (written on leaving it, if
// the user agrees, or by the save) and the tree of the contact's groups.
#include "contacts/frmAddContact.h"

#include "contacts/ContactModule.h"
#include "contacts/frmGroupName.h"
#include "contacts/frmSelectContacts.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>

namespace {

// Both group combos take names of 50 characters.
constexpr int kGroupTextLimit = 50;

// Reads the contact number out of a row's key. The number may be used only when ok comes back
// true; a key that holds none leaves ok false, and the callers pass over such rows.
qint32 itemContact(const ctl::ListItem* item, bool& ok)
{
    qint32 contactRef = 0;
    ok = KeyNumber(item->key(), contactRef);
    return contactRef;
}

} // namespace

void frmAddContact::connectGroupHandlers()
{
    connect(m_linkList, &QComboBox::currentIndexChanged, this, [this] { LinkList_Click(); });
    connect(m_linkList, &QComboBox::editTextChanged, this, [this] { m_warn = true; });
    // Refilling the name list moves its current index several times over. While
    // m_fillingGroupNames is set those moves are ignored, so members are neither offered for
    // saving nor loaded for a half-filled list.
    connect(m_groupNameList, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_fillingGroupNames)
            GroupNameList_Click();
    });
    connect(m_linkList->lineEdit(), &QLineEdit::editingFinished, this, [this] { LinkList_Validate(); });
    connect(m_groupNameList->lineEdit(), &QLineEdit::editingFinished, this, [this] { GroupNameList_Validate(); });
    // The combos are editable, so keys can arrive at the inner line edit as well as at the combo
    // itself. Both are watched, and GroupCombo_KeyPress accepts either one.
    for (QComboBox* combo : {m_linkList, m_groupNameList}) {
        combo->installEventFilter(this);
        combo->lineEdit()->installEventFilter(this);
    }
    connect(m_selectBtn, &QPushButton::clicked, this, [this] { SelectBtn_Click(); });
    connect(m_remGBtn, &QPushButton::clicked, this, [this] { RemGBtn_Click(); });
    connect(m_makeLinkBtn, &QPushButton::clicked, this, [this] { MakeLinkBtn_Click(); });
    connect(m_remBtn, &QPushButton::clicked, this, [this] { RemBtn_Click(); });
    connect(m_clearLinksBtn, &QPushButton::clicked, this, [this] { ClearLinksBtn_Click(); });
    connect(m_refBtn, &QPushButton::clicked, this, [this] { RefBtn_Click(); });
    connect(m_viewBtn, &QPushButton::clicked, this, [this] { ViewBtn_Click(); });
    connect(m_linkInfo, &QTreeWidget::itemDoubleClicked, this, [this] { ViewBtn_Click(); });
    connect(m_groupTree, &ctl::TreeView::itemDoubleClicked, this, [this] { GroupTree_DblClick(); });
    connect(m_groupTree, &ctl::TreeView::keyDown, this, [this](int key) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            GroupTree_DblClick();
    });
}

// Returns true only when TypedLookupKey says to discard the key. On Validate it runs the same
// check as leaving the box does, then still lets the key through. Events of other widgets give
// false.
bool frmAddContact::GroupCombo_KeyPress(QObject* watched, QKeyEvent* event)
{
    ctl::ComboBox* combo = nullptr;
    if (watched == m_linkList || watched == m_linkList->lineEdit())
        combo = m_linkList;
    else if (watched == m_groupNameList || watched == m_groupNameList->lineEdit())
        combo = m_groupNameList;
    else
        return false;
    switch (TypedLookupKey(*combo, *event, kGroupTextLimit)) {
    case LookupKey::Discard: return true;
    case LookupKey::Validate:
        if (combo == m_linkList)
            LinkList_Validate();
        else
            GroupNameList_Validate();
        return false;
    case LookupKey::Pass: break;
    }
    // Typing a group name keeps the pending members: they are offered before the list changes.
    return false;
}

// ---------------------------------------------------------------- the shown group

void frmAddContact::OfferPendingMembers()
{
    // Without a shown group there is nothing to write the list to, so no question is asked.
    if (m_shownGroupRef == 0 || !GroupMembersChanged)
        return;
    // The name comes from m_shownGroupText, not from the combo, because the combo has usually
    // moved on to another group by the time this is asked.
    const int answer = dlg::messageBox(QStringLiteral("Okay to update relationships for group '") + m_shownGroupText
                                           + QStringLiteral("' ?"),
                                       dlg::YesNo, QStringLiteral("Groupings"));
    if (answer == dlg::Yes)
        Contact_UpdateGroup(m_shownGroupRef, *m_linkInfo);
    // Cleared after either answer: declining gives the changes up, and the question is not put
    // again for them.
    GroupMembersChanged = false;
}

// The offer has to come first. Loading the chosen group overwrites both m_shownGroupRef and the
// rows in m_linkInfo, which are exactly what Contact_UpdateGroup needs to write the old group.
void frmAddContact::ShowSelectedGroup()
{
    OfferPendingMembers();
    showChosenGroup();
}

// Loads without asking about pending changes; callers that must ask go through ShowSelectedGroup.
// An editable combo can hold typed text that matches no entry, so both a text and a valid index
// are required before a group counts as chosen.
void frmAddContact::showChosenGroup()
{
    if (!m_groupNameList->currentText().isEmpty() && m_groupNameList->currentIndex() >= 0) {
        m_shownGroupRef = m_groupNameList->currentData32();
        m_shownGroupText = m_groupNameList->itemText(m_groupNameList->currentIndex());
        Contact_ShowGroup(m_shownGroupRef, *m_linkInfo);
    } else {
        m_linkInfo->clearItems();
        m_shownGroupRef = 0;
        m_shownGroupText.clear();
    }
}

void frmAddContact::LinkList_Click()
{
    if (m_linkList->count() == 0 || m_linkList->currentIndex() < 0)
        return;
    {
        // The guard lives only in this block. Once it ends, an index change made by choosing the
        // first group reaches GroupNameList_Click and so shows that group.
        const QScopedValueRollback<bool> quiet(m_fillingGroupNames, true);
        Contact_FillGroupNameList(m_linkList->currentData32(), *m_groupNameList);
    }
    if (m_groupNameList->count() > 0) {
        m_groupNameList->setListIndex(0);
    } else {
        // A type with no groups gives no index to select, so the offer and the emptying are done
        // here. The old group's names have already left the combo, but its key and text are still
        // held in the members.
        OfferPendingMembers();
        m_linkInfo->clearItems();
        m_shownGroupRef = 0;
        m_shownGroupText.clear();
    }
}

void frmAddContact::GroupNameList_Click()
{
    ShowSelectedGroup();
}

void frmAddContact::LinkList_Validate()
{
    // Once the user has chosen to leave without saving, losing focus must not store the typed text
    // as a new group type.
    if (!m_discarding)
        AcceptTypedGroupType(*m_linkList);
}

void frmAddContact::GroupNameList_Validate()
{
    // A group name is stored under a group type, so a typed name is not taken up until a type is
    // chosen.
    if (m_discarding || m_linkList->count() == 0 || m_linkList->currentIndex() < 0)
        return;
    const qint32 linkRef = m_linkList->currentData32();
    ctl::ComboBox& combo = *m_groupNameList;
    // A name stored under another group type is not listed here: nothing is chosen then.
    AcceptTypedEntry(
        combo,
        [linkRef](const QString& name, const QString& reference) {
            return Contact_AddGroupName(name, reference, linkRef);
        },
        [this, linkRef, &combo] {
            // The refill is muted as in LinkList_Click, so rebuilding the entries does not itself
            // switch the shown group.
            const QScopedValueRollback<bool> quiet(m_fillingGroupNames, true);
            Contact_FillGroupNameList(linkRef, combo);
        });
}

// ---------------------------------------------------------------- gathered contacts

void frmAddContact::SelectBtn_Click()
{
    // DialogResult is shared between dialogs. It is zeroed first so that a value left by an
    // earlier one is not taken for this picker's result.
    DialogResult = 0;
    {
        frmSelectContacts picker(this);
        picker.Form_Setup(SelectAddToList, *m_groupList, 0, 0, 0);
        dlg::showModal(&picker);
    }
    if (DialogResult != 0) {
        RefBtn_Click();
        m_recChange = true;
    }
}

void frmAddContact::RemGBtn_Click()
{
    WaitCursor wait;
    // A contact not saved yet has an empty tag, which toInt turns into 0.
    const qint32 self = m_okTag.toInt();
    int i = 1;
    while (i <= m_groupList->count()) {
        ctl::ListItem* item = m_groupList->itemAt(i);
        bool ok = false;
        // The index advances only when the row stays. With rows 1 and 2 selected, deleting row 1
        // makes the old row 2 the new row 1, so i must remain 1 to reach it.
        const qint32 contactRef = itemContact(item, ok);
        // The edited contact always stays.
        if (item->isSelected() && ok && contactRef != self)
            delete item;
        else
            ++i;
    }
}

void frmAddContact::MakeLinkBtn_Click()
{
    WaitCursor wait;
    // The checks below report a missing group type first, then a missing group name, and only then
    // an empty list of gathered contacts.
    if (m_groupList->count() == 0 || m_linkList->currentText().isEmpty() || m_groupNameList->currentText().isEmpty()) {
        QString text = QStringLiteral("No group members selected.");
        if (m_linkList->currentText().isEmpty())
            text = QStringLiteral("No group type selected.");
        else if (m_groupNameList->currentText().isEmpty())
            text = QStringLiteral("No group name selected.");
        dlg::messageBox(text, dlg::OkOnly | dlg::Information, QStringLiteral("Grouping Members"));
        return;
    }
    const QString linkRef = QString::number(m_linkList->currentData32());
    const QString typeText = m_linkList->currentText();
    for (ctl::ListItem* gathered : m_groupList->items()) {
        bool ok = false;
        itemContact(gathered, ok);
        // The member key joins the gathered row's key and the group type: key K under type 3
        // becomes K!3. Pressing the button twice therefore finds the existing row and adds
        // nothing.
        const QString key = gathered->key() + QLatin1Char('!') + linkRef;
        // A contact is listed once under a group type; a key naming no contact is passed over.
        if (!ok || m_linkInfo->findItem(key))
            continue;
        ctl::ListItem* row = m_linkInfo->addItem(key, gathered->text());
        row->setSubItem(1, typeText);
        row->setSelected(false);
    }
    // One row that is not bold is enough to mark the members as changed. Nothing is stored yet;
    // that waits for OfferPendingMembers or the save.
    for (ctl::ListItem* row : m_linkInfo->items()) {
        if (!row->isBold()) {
            GroupMembersChanged = true;
            break;
        }
    }
}

// ---------------------------------------------------------------- the members

void frmAddContact::RemBtn_Click()
{
    WaitCursor wait;
    int i = 1;
    while (i <= m_linkInfo->count()) {
        ctl::ListItem* item = m_linkInfo->itemAt(i);
        if (!item->isSelected()) {
            ++i;
            continue;
        }
        // Deleting a tree widget item also takes it out of its list, so the next row slides into
        // this position and i stays put.
        delete item;
        GroupMembersChanged = true;
    }
}

void frmAddContact::ClearLinksBtn_Click()
{
    if (m_linkInfo->count() == 0)
        return;
    WaitCursor wait;
    m_linkInfo->clearItems();
    // The group stays the shown one, so agreeing to the later question hands Contact_UpdateGroup
    // an empty list.
    GroupMembersChanged = true;
}

void frmAddContact::RefBtn_Click()
{
    // The pending mark stays, so a later save writes the reloaded list as it stands.
    showChosenGroup();
}

void frmAddContact::ViewBtn_Click()
{
    ctl::ListItem* current = ctl::ListView::asListItem(m_linkInfo->currentItem());
    if (m_linkInfo->count() == 0 || !current)
        return;
    bool ok = false;
    const qint32 contactRef = itemContact(current, ok);
    if (!ok)
        return;
    DialogResult = 0;
    QList<qint32> browseSet;
    // The browse set follows the rows as listed, so Prev and Next in the opened editor step in the
    // order seen here.
    for (ctl::ListItem* item : m_linkInfo->items()) {
        const qint32 member = itemContact(item, ok);
        if (ok)
            browseSet.append(member);
    }
    // A non-zero result means a contact was written while the editor was open, so the members are
    // read again.
    if (OpenContactEditorBrowsing(browseSet, contactRef, this) != 0) {
        m_recChange = true;
        RefBtn_Click();
    }
}

void frmAddContact::GroupTree_DblClick()
{
    const ctl::TreeNode* node = m_groupTree->selectedNode();
    // Only nodes whose key starts with '?' open a contact; a double-click or Enter on others does
    // nothing.
    if (!node || !node->key().startsWith(QLatin1Char('?')))
        return;
    qint32 contactRef = 0;
    if (!KeyNumber(node->key(), contactRef))
        return;
    DialogResult = 0;
    if (OpenContactEditor(ContactEditorShow, contactRef, this) != 0) {
        WaitCursor wait;
        // The tree is rebuilt for the contact being edited here, not for the one just opened from
        // it.
        Contact_ShowGroup_Tree(m_okTag.toInt(), *m_groupTree);
        m_recChange = true;
    }
}
