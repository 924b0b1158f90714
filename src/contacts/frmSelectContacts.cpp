/*
 * Lets the user move contacts from an available list to a chosen one and, on Exit, hands the
 * choice to whatever the mode calls for: an enrolment, an event, an exam, a list or a resource
 * tree. Form_Setup sets the mode and target and should run before the window is shown; chooseFirst
 * can preload rows. Showing the window records the keys it opened with. Exit goes through
 * handBack, which can refuse and leave the window open, and done reports through DialogResult
 * whether contacts were saved meanwhile.
 */
#include "contacts/frmSelectContacts.h"

#include "contacts/ContactListModel.h"
#include "contacts/ContactModule.h"
#include "contacts/frmAddContact.h"
#include "contacts/frmSearchContact.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "courses/data/CourseModule.h"
#include "core/ResourceTree.h"
#include "organisations/OrganisationModule.h"
#include "platform/controls/Controls.h"
#include "platform/controls/FastList.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kContactsArea = 23;

} // namespace

frmSelectContacts::frmSelectContacts(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectContacts"));
    setWindowTitle(QStringLiteral("Select Contacts"));
    buildScreen();
    Form_Load();
}

frmSelectContacts::~frmSelectContacts() = default;

void frmSelectContacts::buildScreen()
{
    ConcessionList = MakeDropList(this, QStringLiteral("ConcessionList"));
    SearchBox = Named(new QLineEdit(this), QStringLiteral("SearchBox"));
    ContactList = Named(new ContactListView(this), QStringLiteral("ContactList"));
    ContactList->setAccessibleName(QStringLiteral("Available Contacts"));
    // The four columns must stay in this order: handBackToList copies columns 1 and 2, and the
    // search dialog appends its rows with four texts to the same model.
    auto* chosenRows = new ctl::FastListModel(
        {QStringLiteral("Contact"), QStringLiteral("Address"), QStringLiteral("City"), QStringLiteral("Postcode")});
    SelectedList = Named(new ctl::FastListView(chosenRows, this), QStringLiteral("SelectedList"));
    // The model is made before the view exists, so its parent is set afterwards; the view then
    // deletes it when it is itself destroyed.
    chosenRows->setParent(SelectedList);
    SelectedList->setTitleColumns({1}); // an address line is read whole
    SelectedList->setAccessibleName(QStringLiteral("Selected Contacts"));
    SelectedLabel = Named(new QLabel(this), QStringLiteral("SelectedLabel"));

    // Has to come before the layout, the tab order and the connections, which all use the pane's
    // buttons.
    makePaneButtons(this, QStringLiteral("&View Contact"), QStringLiteral("&Find"));

    // Under its caption, the search box is as wide as the list it searches and shows what is typed.
    auto* left = new QVBoxLayout;
    left->addLayout(CaptionDropList(ConcessionList, QStringLiteral("Characteristic")));
    left->addWidget(
        MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Type name or select from list:"), SearchBox));
    left->addWidget(SearchBox);
    left->addWidget(ContactList, 1);

    auto* countRow = new QHBoxLayout;
    countRow->addWidget(MakeLabel(this, QStringLiteral("Label2"), QStringLiteral("Selected Contacts:"), SelectedList));
    countRow->addWidget(SelectedLabel);
    countRow->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addLayout(countRow);
    right->addWidget(SelectedList, 1);
    layOutPanes(this, left, right, 2, {AddBtn, ViewBtn, FindBtn, RefBtn, ExitBtn});

    SetTabOrder({ConcessionList, SearchBox, ContactList, AddCBtn, RemCBtn, ClearCBtn, SelectedList, AddBtn, ViewBtn,
                 FindBtn, RefBtn, ExitBtn});
    // Keeps Enter, for instance in the search box, from pressing Exit and handing back a choice
    // the user is still making.
    ExitBtn->setDefault(false);
    ExitBtn->setAutoDefault(false);

    makeMenu(this, "ID_New");

    connect(ConcessionList, &QComboBox::currentIndexChanged, this, [this] { ConcessionList_Click(); });
    connect(SearchBox, &QLineEdit::textChanged, this, [this] { SearchBox_Change(); });
    connect(AddCBtn, &QPushButton::clicked, this, [this] { AddCBtn_Click(); });
    connect(RemCBtn, &QPushButton::clicked, this, [this] { RemCBtn_Click(); });
    connect(ClearCBtn, &QPushButton::clicked, this, [this] { ClearCBtn_Click(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(ViewBtn, &QPushButton::clicked, this, [this] { ViewBtn_Click(); });
    connect(FindBtn, &QPushButton::clicked, this, [this] { FindBtn_Click(); });
    connect(RefBtn, &QPushButton::clicked, this, [this] { RefBtn_Click(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });
    connect(ContactList, &QAbstractItemView::doubleClicked, this, [this] { ViewBtn_Click(); });
    // Uses the row that was double-clicked, whereas the available list goes through ViewBtn_Click
    // and its current row.
    connect(SelectedList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            viewContact(SelectedList->rows().keyAt(index.row()));
    });
    // Mouse events of an item view arrive at its viewport and not at the view, so the filter is
    // installed there for both lists.
    ContactList->viewport()->installEventFilter(this);
    SelectedList->viewport()->installEventFilter(this);
    SearchBox->installEventFilter(this);
}

bool frmSelectContacts::eventFilter(QObject* watched, QEvent* event)
{
    // Esc empties the search box; it does not close the picker.
    if (FilterListPaneEvent(watched, event, ContactList, SelectedList, SearchBox,
                            [this](bool first, const QPoint& at) { showMenu(first, at); }))
        return true;
    // Events the pane helper did not use go on to the base class, so ordinary dialog handling is
    // kept.
    return QDialog::eventFilter(watched, event);
}

void frmSelectContacts::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Taken when the program shows the window, not when the system restores it, which is a
    // spontaneous event; otherwise a minimise and restore would replace the opening keys with the
    // current ones. Rows loaded earlier by chooseFirst are included.
    m_openedWith = SelectedList->rows().keys();
}

void frmSelectContacts::Form_Load()
{
    {
        // Filling the combo and setting its index would fire currentIndexChanged and read the
        // contacts needlessly. The block ends before ConcessionList_Click is called, so the list
        // is filled once.
        const QSignalBlocker quiet(ConcessionList);
        FillComboByKind(6, *ConcessionList, true);
        ConcessionList->insertItem(0, QString(), QVariant::fromValue<qint32>(0));
        ConcessionList->setCurrentIndex(0);
    }
    // The blank entry lists every contact.
    ConcessionList_Click();
    ContactsChanged = false;
    SelectedLabel->clear();
}

// For modes that hand back into a list. The list is not owned and must live until the window
// closes. Clearing m_tree keeps an earlier set-up from leaving a second target behind. What the
// three refs mean depends on the mode; handBack shows their use.
void frmSelectContacts::Form_Setup(int mode, ctl::ListView& target, qint32 ref1, qint32 ref2, qint32 ref3)
{
    m_mode = mode;
    m_list = &target;
    m_tree = nullptr;
    m_ref1 = ref1;
    m_ref2 = ref2;
    m_ref3 = ref3;
    ApplyUserRights();
}

// For modes that pass the choice to a course function and need no control to fill, so both targets
// are cleared.
void frmSelectContacts::Form_Setup(int mode, qint32 ref1, qint32 ref2, qint32 ref3)
{
    m_mode = mode;
    m_list = nullptr;
    m_tree = nullptr;
    m_ref1 = ref1;
    m_ref2 = ref2;
    m_ref3 = ref3;
    ApplyUserRights();
}

// For the mode that hands back into a resource tree; the list target is cleared.
void frmSelectContacts::Form_Setup(int mode, ctl::TreeView& target, qint32 ref1, qint32 ref2, qint32 ref3)
{
    m_mode = mode;
    m_list = nullptr;
    m_tree = &target;
    m_ref1 = ref1;
    m_ref2 = ref2;
    m_ref3 = ref3;
    ApplyUserRights();
}

void frmSelectContacts::ApplyUserRights()
{
    // A right of 2 or more allows new contacts; below that the button is disabled. Every
    // Form_Setup ends here, so the button follows the user's right from then on.
    AddBtn->setEnabled(GetSecurityRight(kContactsArea) >= 2);
}

// Shows the count alone, or with m_ref2 behind it when that is not 0: 3 chosen with a limit of 20
// reads "3/20". It must be called after each change to the chosen rows, as nothing updates the
// label by itself.
void frmSelectContacts::UpdateCount()
{
    QString text = QString::number(SelectedList->count());
    if (m_ref2 != 0)
        text += QLatin1Char('/') + QString::number(m_ref2);
    SelectedLabel->setText(text);
}

// Loads contacts as already chosen and keeps the stamp for Course_EnrollStudents. Call it before
// the window is shown if these rows are to count as the ones it opened with. The return value is
// what the read reported.
bool frmSelectContacts::chooseFirst(const QList<qint32>& contactRefs, qint64 stamp)
{
    m_openedStamp = stamp;
    QSet<qint32> found;
    const bool read = Contact_FillContactInfoList(contactRefs, SelectedList->rows(), found);
    UpdateCount();
    return read;
}

// ---------------------------------------------------------------- the two lists

void frmSelectContacts::ConcessionList_Click()
{
    WaitCursor wait;
    FillAvailableContacts(ConcessionList->currentData32(), ContactList->contacts());
}

void frmSelectContacts::SearchBox_Change()
{
    ContactList->findTyped(SearchBox->text());
}

void frmSelectContacts::AddCBtn_Click()
{
    WaitCursor wait;
    AddSelectedContacts(*ContactList, *SelectedList);
    UpdateCount();
}

void frmSelectContacts::RemCBtn_Click()
{
    WaitCursor wait;
    RemoveSelectedContacts(*SelectedList, *ContactList);
    UpdateCount();
}

void frmSelectContacts::ClearCBtn_Click()
{
    WaitCursor wait;
    SelectedList->rows().clear();
    UpdateCount();
}

// Also run by contactsSaved, so a contact changed in the editor is read again in both lists.
void frmSelectContacts::RefBtn_Click()
{
    WaitCursor wait;
    // The characteristic shown stays shown but is not applied again.
    FillListViewByKind(0, ContactList->contacts());
    RereadChosenContacts(*SelectedList);
    UpdateCount();
    SelectedList->setCurrentRowSelected(0);
}

// ---------------------------------------------------------------- editors and the search

void frmSelectContacts::contactsSaved()
{
    // Stays set for the rest of this window's life, so done reports the save even if the user then
    // leaves without handing anything back.
    ContactsChanged = true;
    RefBtn_Click();
}

void frmSelectContacts::viewContact(qint32 contactRef)
{
    // Cleared before the editor opens, so no value from an earlier dialog is left standing.
    DialogResult = 0;
    if (OpenContactEditor(ContactEditorShow, contactRef, this) != 0)
        contactsSaved();
}

void frmSelectContacts::ViewBtn_Click()
{
    const int row = ContactList->currentRow();
    // An empty list or no current row gives no contact to open, so the button does nothing.
    if (ContactList->count() == 0 || row < 0)
        return;
    viewContact(ContactList->contacts().keyAt(row));
}

void frmSelectContacts::AddBtn_Click()
{
    DialogResult = 0;
    // The new contact is listed among the available ones, not chosen.
    if (OpenContactEditor(ContactEditorNew, 0, this) != 0)
        contactsSaved();
}

void frmSelectContacts::FindBtn_Click()
{
    // The search writes straight into SelectedList. The count is therefore refreshed whether or
    // not a contact was saved, since Select may have added rows without any save.
    if (SearchContactsInto(*SelectedList, this))
        contactsSaved();
    UpdateCount();
}

// ---------------------------------------------------------------- pop-up menu

void frmSelectContacts::showMenu(bool overAvailable, const QPoint& globalPos)
{
    popUpMenu(overAvailable, globalPos);
}

void frmSelectContacts::selectAll()
{
    if (menuOverAvailable())
        ContactList->selectAllRows();
    else
        SelectedList->selectAllRows();
}

// ---------------------------------------------------------------- the hand-back

void frmSelectContacts::ExitBtn_Click()
{
    // A refused hand-back leaves the window open with the chosen rows untouched, so the user can
    // change them and try again.
    if (handBack())
        accept();
}

// Both accept and reject end here. The refusal notice depends on the result as well as on
// m_refused, so a retry that succeeds closes without it.
void frmSelectContacts::done(int result)
{
    // Closed after a refused hand-back: the choice the user kept goes, and they are told so.
    if (result == QDialog::Rejected && m_refused)
        dlg::messageBox(NothingEnrolledText(), dlg::OkOnly | dlg::Information, QStringLiteral("Course Enrollment"));
    m_list = nullptr;
    m_tree = nullptr;
    // Replaces whatever an editor or search left in DialogResult. The opener learns whether
    // contacts were saved, not whether any were chosen.
    DialogResult = ContactsChanged ? 1 : 0;
    QDialog::done(result);
}

// Returns false only from the enrolment case, which can be refused; for other modes it returns
// true and the window closes.
bool frmSelectContacts::handBack()
{
    switch (m_mode) {
    case SelectEnrolStudents:
        // The limit itself is allowed: with m_ref2 at 20, 20 contacts pass and 21 are refused. A
        // value below 1 means there is no limit to check here.
        if (m_ref2 >= 1 && SelectedList->count() > m_ref2) {
            dlg::messageBox(QStringLiteral("This Course has a max limit of ") + QString::number(m_ref2)
                                + QStringLiteral(" enrollments.\nPlease remove some and try again.\n")
                                + NothingEnrolledText(),
                            dlg::OkOnly | dlg::Information, QStringLiteral("Course Enrollment"));
            m_refused = true;
            return false;
        }
        // Refused (the course filled meanwhile, a student deleted) or failed: the choice stays
        // to be changed.
        m_enrolment = std::make_unique<EnrolmentChange>();
        if (!Course_EnrollStudents(m_ref1, m_ref2, SelectedList->rows(), m_openedWith, m_enrolment.get(),
                                   m_openedStamp)) {
            // Drops the record of the failed attempt, so m_enrolment holds a change only after an
            // enrolment that succeeded.
            m_enrolment.reset();
            m_refused = true;
            return false;
        }
        break;
    case SelectEventAttendees: Course_Attended(m_ref1, m_ref3, SelectedList->rows()); break;
    case SelectExamCandidates: Course_AddStudentsExam(m_ref1, m_ref3, SelectedList->rows()); break;
    case SelectAddToList:
    case SelectOrganisationContacts:
    case SelectAwardRecipients:
        if (m_list)
            handBackToList(*m_list);
        break;
    case SelectResourceAttendees:
        if (m_tree)
            handBackToTree(*m_tree);
        break;
    default: break;
    }
    return true;
}

// SelectAddToList adds to what the list holds, while the other modes replace it. With 5 and 9 in
// the list and 9 and 12 chosen, the first gives 5, 9, 12 and the others 9, 12.
void frmSelectContacts::handBackToList(ctl::ListView& target)
{
    if (m_mode != SelectAddToList)
        target.clearItems();
    const ctl::FastListModel& chosen = SelectedList->rows();
    for (int r = 0, n = chosen.count(); r < n; ++r) {
        const QString key = chosen.rowKeyAt(r);
        // A row the opener's list refuses is passed over.
        try {
            if (m_mode == SelectAddToList) {
                // A contact already listed keeps its row and is not added a second time.
                if (!target.findItem(key))
                    target.addItem(key, chosen.textAt(r));
                continue;
            }
            ctl::ListItem* row = target.addItem(key, chosen.textAt(r));
            // For an organisation the rest of the row is filled in from the contact's key;
            // otherwise the address and city are copied from the chosen row.
            if (m_mode == SelectOrganisationContacts) {
                Organisation_UpdateContact(chosen.keyAt(r), *row);
            } else {
                row->setSubItem(1, chosen.textAt(r, 1));
                row->setSubItem(2, chosen.textAt(r, 2));
            }
            row->setSelected(false);
        } catch (const ctl::ControlError&) {
        }
    }
}

void frmSelectContacts::handBackToTree(ctl::TreeView& tree)
{
    // The attendees are collected first and handed over in one call, in the order in which they
    // were chosen.
    QList<restree::PickedItem> attendees;
    const ctl::FastListModel& chosen = SelectedList->rows();
    for (int r = 0, n = chosen.count(); r < n; ++r)
        attendees.append({chosen.keyAt(r), chosen.textAt(r) + QStringLiteral(" [not enrolled]")});
    // The resource tree's look of an attendee who is not enrolled on the course.
    restree::AddUnderSelectedEvents(tree, QLatin1Char('A'), attendees, ImgCheck, ImgUser);
}
