/*
 * Runs the window in which contacts are listed, gathered into a working selection and then viewed,
 * deleted, reported on or given a characteristic. The choice in ConcessionList fills ContactList2;
 * chosen rows go to ContactInfo, whose keys writeSelection passes on after a change. When the
 * editor or the search returns a non-zero result, the lists are read again. The constructor runs
 * Form_Load last, once the controls, signals and event filters are in place.
 */
#include "contacts/frmContact.h"

#include "contacts/ContactListModel.h"
#include "contacts/ContactModule.h"
#include "contacts/frmAddContact.h"
#include "contacts/frmSearchContact.h"
#include "core/RightsAreas.h"
#include "core/DbRetry.h"
#include "core/FileIcons.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/RefTable.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QVBoxLayout>

namespace {

const QString kSelectionFile = QStringLiteral("CurrentContactSelection.txt");

constexpr int kReportsArea = 22;
constexpr int kContactsArea = 23;
constexpr int kApplyArea = 24;
constexpr int kNewCharacteristicArea = 31;
constexpr int kMaxCharacteristicText = 50;

} // namespace

frmContact::frmContact(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmContact"));
    setWindowTitle(QStringLiteral("Contact Manager"));
    ConcessionList = new ctl::ComboBox(this);
    ConcessionList->setObjectName(QStringLiteral("ConcessionList"));
    SearchBox = Named(new QLineEdit(this), QStringLiteral("SearchBox"));
    ContactList2 = new ContactListView(this);
    ContactList2->setObjectName(QStringLiteral("ContactList2"));
    ContactList2->setAccessibleName(QStringLiteral("Available Contacts"));
    // Keys and shared text like the available list: a selection of every contact costs
    // little more than the list it came from.
    auto* chosenRows = new ctl::FastListModel(
        {QStringLiteral("Contact"), QStringLiteral("Address"), QStringLiteral("City"), QStringLiteral("Postcode")});
    ContactInfo = new ctl::FastListView(chosenRows, this);
    // The model had to exist before its view, so it gets its parent here; the view then deletes it
    // along with itself.
    chosenRows->setParent(ContactInfo);
    ContactInfo->setObjectName(QStringLiteral("ContactInfo"));
    ContactInfo->setTitleColumns({1}); // an address line is read whole
    ContactInfo->setSelectionMode(QAbstractItemView::ExtendedSelection);
    CharList = MakeLookupCombo(this, QStringLiteral("CharList"));
    AddToConBtn = MakeButton(this, QStringLiteral("AddToConBtn"), QStringLiteral("Apply"));

    makePaneButtons(this, QStringLiteral("&View Contact(s)"), QStringLiteral("&Search"));
    DelCBtn = MakeButton(this, QStringLiteral("DelCBtn"), QStringLiteral("Delete"));
    DelCBtn->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    RepBtn = MakeButton(this, QStringLiteral("RepBtn"), QStringLiteral("&Reports"));

    auto* left = new QGridLayout;
    // Each label above its box: beside it, a half-width window left the boxes too narrow to read.
    left->addWidget(
        MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Sub-set by Characteristic:"), ConcessionList), 0, 0);
    left->addWidget(ConcessionList, 1, 0);
    left->addWidget(MakeLabel(this, QStringLiteral("Label2"), QStringLiteral("Search for Contact:"), SearchBox), 2, 0);
    left->addWidget(SearchBox, 3, 0);
    left->addWidget(MakeLabel(this, QStringLiteral("Label3"), QStringLiteral("Available Contacts:"), ContactList2), 4,
                    0);
    left->addWidget(ContactList2, 5, 0);
    left->setRowStretch(5, 1);

    auto* apply = new QHBoxLayout;
    apply->addWidget(MakeLabel(this, QStringLiteral("Label5"), QStringLiteral("Apply Characteristic:"), CharList));
    apply->addWidget(CharList, 1);
    apply->addWidget(AddToConBtn);
    apply->addWidget(MakeLabel(this, QStringLiteral("Label6"), QStringLiteral("to Selected Contacts")));
    auto* right = new QVBoxLayout;
    right->addWidget(MakeLabel(this, QStringLiteral("Label4"), QStringLiteral("Selected Contacts:"), ContactInfo));
    right->addWidget(ContactInfo, 1);
    right->addLayout(apply);
    layOutPanes(this, left, right, 1, {AddBtn, ViewBtn, DelCBtn, FindBtn, RepBtn, RefBtn, ExitBtn});

    SetTabOrder({ConcessionList, SearchBox, ContactList2, AddCBtn, RemCBtn, ClearCBtn, ContactInfo, CharList,
                 AddToConBtn, AddBtn, ViewBtn, DelCBtn, FindBtn, RepBtn, RefBtn, ExitBtn});

    makeMenu(this, "ID_NewContact",
             {{"ID_Delete", "Delete Contact", [this] { DelCBtn_Click(); }}, {"ID_Find", "Find", {}}});
    Menu->findChild<QAction*>(QStringLiteral("ID_Find"))->setVisible(false);

    connect(ConcessionList, &QComboBox::currentIndexChanged, this, [this] {
        // refillCharacteristicLists calls ConcessionList_Click itself once it is done, so signals
        // sent during the refill are dropped here.
        if (!m_refilling)
            ConcessionList_Click();
    });
    connect(SearchBox, &QLineEdit::textChanged, this, [this] { SearchBox_Change(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(ViewBtn, &QPushButton::clicked, this, [this] { ViewBtn_Click(); });
    connect(ContactInfo, &QAbstractItemView::doubleClicked, this, [this] { ViewBtn_Click(); });
    connect(ContactList2, &QAbstractItemView::doubleClicked, this, [this] { ContactList2_DblClick(); });
    connect(DelCBtn, &QPushButton::clicked, this, [this] { DelCBtn_Click(); });
    connect(FindBtn, &QPushButton::clicked, this, [this] { FindBtn_Click(); });
    connect(RepBtn, &QPushButton::clicked, this, [this] { RepBtn_Click(); });
    connect(RefBtn, &QPushButton::clicked, this, [this] { RefBtn_Click(); });
    connect(AddCBtn, &QPushButton::clicked, this, [this] { AddCBtn_Click(); });
    connect(RemCBtn, &QPushButton::clicked, this, [this] { RemCBtn_Click(); });
    connect(ClearCBtn, &QPushButton::clicked, this, [this] { ClearCBtn_Click(); });
    connect(ContactInfo, &QAbstractItemView::clicked, this, [this] { ContactInfo_Click(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });
    connect(AddToConBtn, &QPushButton::clicked, this, [this] { AddToConBtn_Click(); });

    // An item view receives its mouse events on the viewport, so a filter on the view itself would
    // miss them.
    ContactList2->viewport()->installEventFilter(this);
    ContactInfo->viewport()->installEventFilter(this);
    SearchBox->installEventFilter(this);
    // Keys reach the combo box, which hands them to its text box.
    CharList->installEventFilter(this);
    CharList->lineEdit()->installEventFilter(this);
    ctl::nameControlsFromLabels(this);
    Form_Load();
}

bool frmContact::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (FilterListPaneEvent(watched, event, ContactList2, ContactInfo, SearchBox,
                            [this](bool first, const QPoint& at) { showMenu(first, at); }))
        return true;
    if (watched == CharList || watched == CharList->lineEdit()) {
        if (type == QEvent::KeyPress) {
            if (CharList_KeyPress(*static_cast<QKeyEvent*>(event)))
                return true;
        } else if (type == QEvent::FocusOut) {
            // Validation is for focus moving on to another control of this window, not for
            // the box's own drop-down, a message box or another window.
            QWidget* next = QApplication::focusWidget();
            // By the time FocusOut arrives, focusWidget already names the control that gains
            // focus. It is null when no widget has it, and then the typed text is left
            // unvalidated.
            if (next && next != CharList && next != CharList->lineEdit() && isAncestorOf(next))
                CharList_Validate();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- opening and refreshing

void frmContact::Form_Load()
{
    RepBtn->setIcon(GetFileTypeIcon(QStringLiteral(".htm"), 16));
    RepBtn->setIconSize(QSize(16, 16));
    ContactInfo->rows().clear();
    Form_Refresh();
}

// Unlike RefBtn_Click, this drops the selection instead of rereading it, and works out the rights
// again.
void frmContact::Form_Refresh()
{
    WaitCursor wait;
    refillCharacteristicLists();
    ContactInfo->rows().clear();
    applyRights();
}

void frmContact::refillCharacteristicLists()
{
    {
        // The guard ends with this inner block, so the explicit ConcessionList_Click below lists
        // the contacts once, after both combo boxes are complete.
        QScopedValueRollback<bool> quiet(m_refilling, true);
        FillComboByKind(6, *ConcessionList, true);
        ConcessionList->insertItem(0, QString(), QVariant::fromValue<qint32>(0));
        ConcessionList->setCurrentIndex(0);
        CharList->clear();
        // CharList copies ConcessionList entry by entry, the blank one included, so both start in
        // the same order. CharList_Validate relies on this when it inserts a new characteristic at
        // one index in both.
        for (int i = 0; i < ConcessionList->count(); ++i)
            CharList->addEntry(ConcessionList->itemText(i), ConcessionList->entryData(i));
    }
    // Choosing the blank entry lists every contact.
    ConcessionList_Click();
}

void frmContact::applyRights()
{
    // Everything is switched off first, so running this again after rights have shrunk leaves no
    // control enabled from before.
    for (QWidget* w : {static_cast<QWidget*>(RepBtn), static_cast<QWidget*>(DelCBtn), static_cast<QWidget*>(AddBtn),
                       static_cast<QWidget*>(AddToConBtn), static_cast<QWidget*>(CharList)})
        w->setEnabled(false);
    if (GetSecurityRight(kReportsArea) == FullAccessRight)
        RepBtn->setEnabled(true);
    const int contacts = GetSecurityRight(kContactsArea);
    if (contacts >= 2) {
        AddBtn->setEnabled(true);
        if (contacts == FullAccessRight)
            DelCBtn->setEnabled(true);
    }
    if (GetSecurityRight(kApplyArea) == FullAccessRight) {
        AddToConBtn->setEnabled(true);
        CharList->setEnabled(true);
    }
    // CharList_Validate returns at once for a closed list, so a user with a right below 2 creates
    // no new characteristic by typing.
    SetLookupClosed(CharList, GetSecurityRight(kNewCharacteristicArea) < 2);
}

void frmContact::ConcessionList_Click()
{
    WaitCursor wait;
    FillAvailableContacts(ConcessionList->currentData32(), ContactList2->contacts());
}

void frmContact::RefBtn_Click()
{
    WaitCursor wait;
    // A server that does not answer leaves every list as it was shown.
    if (!DatabaseAnswers(QStringLiteral("Refresh")))
        return;
    // The filter returns to its blank entry here, so a subset shown before the refresh is not
    // kept.
    refillCharacteristicLists();
    RereadChosenContacts(*ContactInfo);
}

// ---------------------------------------------------------------- finding and selecting

void frmContact::SearchBox_Change()
{
    ContactList2->findTyped(SearchBox->text());
}

void frmContact::writeSelection()
{
    FillRefTable(ContactInfo->rows().keys(), kSelectionFile);
}

void frmContact::AddCBtn_Click()
{
    WaitCursor wait;
    // Every selected contact is read in a few statements; those gone meanwhile leave both lists.
    if (AddSelectedContacts(*ContactList2, *ContactInfo))
        writeSelection();
}

void frmContact::RemCBtn_Click()
{
    WaitCursor wait;
    RemoveSelectedContacts(*ContactInfo, *ContactList2);
    writeSelection();
}

void frmContact::ClearCBtn_Click()
{
    WaitCursor wait;
    ContactInfo->rows().clear();
    writeSelection();
}

// Mirrors the highlighted rows of the selection onto the available list. Rows are matched by
// contact key because the two lists can differ in order and content.
void frmContact::ContactInfo_Click()
{
    ContactList2->deselectAll();
    QSet<qint32> wanted;
    for (int row : ContactInfo->selectedRowNumbers())
        wanted.insert(ContactInfo->rows().keyAt(row));
    if (wanted.isEmpty())
        return;
    // The first row of each contact, in one pass however long the list.
    const ContactListModel& contacts = ContactList2->contacts();
    QList<int> rows;
    // Removing a key from wanted succeeds once, so later rows of the same contact are passed over.
    // With wanted {5, 9} and keys 3, 5, 5, 9, 12 the loop takes rows 1 and 3 and stops before row
    // 4. A contact outside the current subset is not found and simply adds no row.
    for (int r = 0, n = contacts.count(); r < n && !wanted.isEmpty(); ++r) {
        if (wanted.remove(contacts.keyAt(r)))
            rows.append(r);
    }
    ContactList2->selectRows(rows);
}

void frmContact::selectAll()
{
    if (menuOverAvailable()) {
        ContactList2->selectAllRows();
    } else {
        ContactInfo->selectAllRows();
        // The view's clicked signal comes from the mouse, so the mirroring has to be called
        // directly after selecting in code.
        ContactInfo_Click();
    }
}

// ---------------------------------------------------------------- the contact editor

void frmContact::AddBtn_Click()
{
    DialogResult = 0;
    if (OpenContactEditor(ContactEditorNew, 0, this) != 0)
        RefBtn_Click();
}

void frmContact::ViewBtn_Click()
{
    if (ContactInfo->count() == 0)
        return;
    DialogResult = 0;
    const ctl::FastListModel& rows = ContactInfo->rows();
    // A negative currentRow means no row is current; qMax turns it into row 0, so the first
    // contact opens.
    const qint32 contactRef = rows.keyAt(qMax(0, ContactInfo->currentRow()));
    int result = 0;
    if (rows.count() == 1)
        result = OpenContactEditor(ContactEditorShow, contactRef, this);
    else
        result = OpenContactEditorBrowsing(rows.keys(), contactRef, this);
    if (result != 0)
        RefBtn_Click();
}

void frmContact::ContactList2_DblClick()
{
    ContactListModel& contacts = ContactList2->contacts();
    if (contacts.count() == 0)
        return;
    DialogResult = 0;
    const int row = ContactList2->currentRow();
    if (row < 0)
        return;
    const qint32 contactRef = contacts.keyAt(row);
    if (!Contact_CheckContact(contactRef))
        return;
    if (OpenContactEditor(ContactEditorShow, contactRef, this) == 0)
        return;
    WaitCursor wait;
    // Relisting under the current filter, rather than through RefBtn_Click, keeps the chosen
    // subset. The contact is then looked up by key, since its row may have moved; if it has left
    // the subset, findKey gives a negative index and it is not reselected.
    ConcessionList_Click();
    ContactList2->setRowSelected(0, false);
    const int again = contacts.findKey(contactRef);
    if (again >= 0)
        ContactList2->setCurrentRowSelected(again);
}

// ---------------------------------------------------------------- deleting

void frmContact::DelCBtn_Click()
{
    ContactListModel& contacts = ContactList2->contacts();
    int removed = 0;
    bool deleted = false;
    for (int selected : ContactList2->selectedRowNumbers()) {
        // Row numbers were collected before any deletion, so each is lowered by the rows already
        // taken out. With rows 2, 5 and 7 selected and 2 deleted, 5 is now row 4; if that one is
        // refused, 7 is found at row 6. This needs the numbers in ascending order.
        const int row = selected - removed;
        const int answer = dlg::messageBox(QStringLiteral("Okay to delete record '") + contacts.textAt(row)
                                               + QLatin1Char('\''),
                                           dlg::YesNo | dlg::Question, QStringLiteral("Confirm Deletion"));
        if (answer != dlg::Yes) {
            ContactList2->setRowSelected(row, false);
            continue;
        }
        const qint32 contactRef = contacts.keyAt(row);
        // A failed deletion ends the run, but earlier ones stand and the selection is still
        // written below.
        if (!DeleteByKind(0, contactRef))
            break;
        deleted = true;
        const int chosen = ContactInfo->rows().findKey(contactRef);
        if (chosen >= 0)
            ContactInfo->rows().removeRowAt(chosen);
        contacts.removeRowAt(row);
        ++removed;
    }
    // The selection handed to reports never names a deleted contact.
    if (deleted)
        writeSelection();
}

// ---------------------------------------------------------------- search and reports

void frmContact::FindBtn_Click()
{
    // The search fills the selection list (and rewrites its Ref) itself; each opening starts
    // from its defaults.
    if (SearchContactsInto(*ContactInfo, this))
        RefBtn_Click();
}

// The wizard's option buttons are reached by object name, and findChild gives null for one that is
// absent, hence the separate checks. With contacts selected, ConOpt_1 is enabled and preselected;
// with none it is disabled and ConOpt_0 is chosen instead.
void frmContact::RepBtn_Click()
{
    QDialog* wizard = LoadRegisteredScreen(QStringLiteral("frmContactWiz"));
    if (!wizard)
        return;
    auto* all = wizard->findChild<QAbstractButton*>(QStringLiteral("ConOpt_0"));
    auto* selected = wizard->findChild<QAbstractButton*>(QStringLiteral("ConOpt_1"));
    if (ContactInfo->count() > 0) {
        if (selected) {
            selected->setEnabled(true);
            selected->setChecked(true);
        }
    } else {
        if (selected)
            selected->setEnabled(false);
        if (all)
            all->setChecked(true);
    }
    dlg::showModal(wizard);
}

// ---------------------------------------------------------------- pop-up menu

void frmContact::showMenu(bool overAvailable, const QPoint& globalPos)
{
    // The menu entry copies the button's state whenever the menu opens, so applyRights only has to
    // deal with DelCBtn.
    Menu->findChild<QAction*>(QStringLiteral("ID_Delete"))->setEnabled(DelCBtn->isEnabled());
    popUpMenu(overAvailable, globalPos);
}

void frmContact::ExitBtn_Click()
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        frame->close(); // the main window's frame deletes itself and this window with it
        return;
    }
    // Outside a frame, close alone may merely hide the window. deleteLater waits for the event
    // loop, so the button whose click is being handled still exists until the handler returns.
    close();
    deleteLater();
}

// ---------------------------------------------------------------- applying characteristics

bool frmContact::CharList_KeyPress(const QKeyEvent& key)
{
    switch (TypedLookupKey(*CharList, key, kMaxCharacteristicText)) {
    case LookupKey::Discard: return true;
    case LookupKey::Validate: CharList_Validate(); return true;
    case LookupKey::Pass: break;
    }
    return false;
}

void frmContact::CharList_Validate()
{
    // Focus moving during validation can lead back here through eventFilter; the flag ends such a
    // nested call.
    if (m_validating || IsLookupClosed(*CharList))
        return;
    QScopedValueRollback<bool> busy(m_validating, true);
    const QString typed = CharList->currentText();
    // SplitCodedName leaves its parts in the shared CodedNameParts, so they are copied to locals
    // before another call can replace them.
    SplitCodedName(typed);
    const QString code = CodedNameParts[0];
    const QString name = CodedNameParts[1];
    if (name.isEmpty() || typed.isEmpty())
        return;

    // The comparison takes the complete typed text without regard to case. Selecting the entry
    // also replaces the typed spelling with the entry's own, which AddToConBtn_Click needs for its
    // exact match.
    const QString upper = typed.toUpper();
    const auto selectByText = [this, &upper] {
        for (int i = 0; i < CharList->count(); ++i) {
            if (CharList->itemText(i).toUpper() == upper) {
                CharList->setCurrentIndex(i);
                return true;
            }
        }
        return false;
    };
    // The same name and reference in other letters' case is the same characteristic.
    const auto selectExisting = [this, &name, &code] {
        const qint32 existing = ADO_Contact_FindConcession(name, code);
        // A characteristic can exist in the database and still be missing from CharList; the index
        // is then -1 and the search counts as having found nothing.
        const int i = existing > 0 ? CharList->findEntryData(existing) : -1;
        if (i >= 0)
            CharList->setCurrentIndex(i);
        return i >= 0;
    };
    if (selectByText() || selectExisting())
        return;

    // A positive result is the new reference, 0 leads to a reread of the lists and a second
    // search, and a negative one clears the text.
    const qint32 concessionRef = Contact_AddConcession(name, Currency(), Currency(), code);
    if (concessionRef > 0) {
        // Inserting above the filter's current entry shifts that entry's index and would signal a
        // change; the flag keeps it from listing the contacts again.
        QScopedValueRollback<bool> quiet(m_refilling, true);
        CharList->addEntry(typed, concessionRef);
        // The position is searched for instead of assumed, and ConcessionList gets the entry at
        // the same index, so the two lists stay in step.
        const int i = CharList->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive);
        CharList->setCurrentIndex(i);
        ConcessionList->insertItem(i, typed, QVariant::fromValue<qint32>(concessionRef));
    } else if (concessionRef == 0) {
        refillCharacteristicLists();
        if (!selectByText() && !selectExisting())
            CharList->setCurrentIndex(-1);
    } else {
        CharList->setEditText(QString());
    }
}

void frmContact::AddToConBtn_Click()
{
    const QString text = CharList->currentText();
    if (text.isEmpty())
        return;
    // A text that is not the chosen entry's (pasted, say) names no characteristic.
    const int i = CharList->currentIndex();
    if (i < 0 || CharList->itemText(i) != text)
        return;
    const qint32 concessionRef = CharList->entryData(i);
    if (concessionRef <= 0)
        return;
    Contact_AddConcessionList(concessionRef, ContactInfo->rows());
    // The available list is affected only if it is filtered by this very characteristic, whose
    // subset may have grown. Applying 12 while the filter stands on 12 lists it again; with the
    // filter blank (0) or on another entry nothing is reread.
    if (ConcessionList->currentData32() == concessionRef)
        ConcessionList_Click();
}

// ---------------------------------------------------------------- registration

frmContact* ShowContactManager()
{
    frmContact* manager = SharedScreen<frmContact>();
    ShowChildScreen(manager);
    return manager;
}

// Registering creates no window by itself; ShowContactManager runs when the tool is used, and the
// lambda drops the pointer it returns.
void RegisterContactManager()
{
    RegisterTool(QStringLiteral("ID_ContactManager"), [] { ShowContactManager(); });
}
