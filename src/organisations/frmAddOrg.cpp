/*
 * Builds the organisation editor and takes it through viewing, editing and saving. The constructor
 * lays out the tabs and ends in Form_Load, which blanks and locks the form; EditBtn_Click unlocks
 * it when the user's right allows. Changes set m_warn, which Timer1_Timer shows on the save
 * button. Save asks its questions from the lists, then hands fields and keys over as one
 * OrganisationSave. m_okTag is the key of the stored organisation, but the save button's text
 * decides whether a save adds or updates, and m_shown is what an update is compared with.
 */
#include "organisations/frmAddOrg.h"

#include "contacts/ContactModule.h"
#include "contacts/frmAddContact.h"
#include "contacts/frmSelectContacts.h"
#include "core/File_Tools.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "courses/data/CourseModule.h"
#include "organisations/OrganisationModule.h"
#include "organisations/frmOrganisations.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// These two texts are state as well as captions: OkBtn_Click and ShownOrganisation compare the
// button with kAddRecord, so the button may only be given its text through these constants.
const QString kAddRecord = QStringLiteral("&Add Record");
const QString kUpdateRecord = QStringLiteral("&Update Record");
const QString kEditingPrefix = QStringLiteral("Editing ");

// Address lists: list kind and the security area that may add to it.
struct AddressList {
    // The name becomes the combo's object name, and the kind selects the entries both when the
    // list is filled and when a new one is stored.
    const char* name;
    const char* caption;
    qint32 kind;
    int area;
};
// The position is shared with m_combos and kAddressRecords: 0 town, 1 county, 2 country.
// Reordering one means reordering all three and the rows laid out in the constructor.
const AddressList kAddressLists[] = {
    {"CityList", "Town/City:", 2, 27},
    {"CountyList", "State/County:", 3, 28},
    {"CountryList", "Country:", 4, 29},
};
// The records their entries are, in the same order.
const RecordTable kAddressRecords[] = {records::Town, records::County, records::Country};

// The keys in list order, without the one-character prefix: "!14" gives 14.
QList<qint32> keysOf(const ctl::ListView& list)
{
    QList<qint32> keys;
    for (ctl::ListItem* item : list.items())
        keys << item->key().mid(1).toInt();
    return keys;
}

// Moves the chosen items to the end of the other list, in list order.
void moveItems(ctl::ListView& from, ctl::ListView& to)
{
    WaitCursor wait;
    // The loop removes from the list it walks, so it relies on items() handing over a list of its
    // own.
    for (ctl::ListItem* item : from.items()) {
        if (!item->isSelected())
            continue;
        const QString key = item->key();
        // An item already in the other list is not added twice, yet it still leaves this one, so
        // it never ends up in both.
        if (!to.findItem(key))
            to.addItem(key, item->text());
        from.removeItem(key);
    }
}

// The full list of each pair, read again from the database in its order, so a record added
// elsewhere meanwhile is offered too.
void refillAvailable(int pair, ctl::ListView& all)
{
    // Pair 0 is the characteristics, 1 the facilities, 2 the venues. The kinds have to match those
    // Form_Load fills the same lists with.
    switch (pair) {
    case 0: FillListViewByKind(6, all); break;
    case 1: Course_FillListViewByKind(5, all); break;
    default: Course_FillListViewByKind(4, all); break;
    }
}

} // namespace

// Creates the widgets and connects them, and calls Form_Load only at the end, because that touches
// nearly all of them. Clearing fields there fires the change signals connected here, which is why
// Form_Load resets m_warn after it.
frmAddOrg::frmAddOrg(QWidget* parent) : EditorDialog(parent)
{
    setObjectName(QStringLiteral("frmAddOrg"));
    m_tabs = new ctl::TabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSActiveTabs1"));

    // ---- Details
    auto* details = new QWidget;
    // The position in this array is the field's index in m_text, used as a bare number further
    // down: 0 name, 1 reference, 2 to 5 address lines, 6 postcode, 7 daytime and 8 out-of-hours
    // telephone, 9 fax, 10 e-mail, 11 website. The limits run in the same order.
    static const char* const textNames[12] = {"OrgName",  "RefName", "Addr1",  "Addr2", "Addr3", "Addr4",
                                              "Postcode", "Telday",  "Telout", "Fax",   "email", "URL"};
    static const int limits[12] = {100, 100, 50, 50, 50, 50, 20, 30, 30, 30, 100, 100};
    for (int i = 0; i < 12; ++i) {
        m_text[i] = MakeTextBox(details, QLatin1String(textNames[i]), limits[i]);
        // textChanged also fires when the program fills a box, so code that loads values has to
        // reset m_warn afterwards.
        connect(m_text[i], &QLineEdit::textChanged, this, [this] { m_warn = true; });
    }
    for (int i = 0; i < 4; ++i)
        m_text[2 + i]->setAccessibleName(QStringLiteral("Address line %1").arg(i + 1));
    // The name is the one required field. Its label carries the state: it is warned while the name
    // is empty, and Save tests the label, not the box.
    connect(m_text[0], &QLineEdit::textChanged, this,
            [this](const QString& name) { SetLabelWarned(m_label[0], name.isEmpty()); });
    m_awardBoardChk = new QCheckBox(QStringLiteral("Organisation is also an award board"), details);
    m_awardBoardChk->setObjectName(QStringLiteral("AwardBoardChk"));
    // A lone tick is a change too, so closing does not lose it; viewing greys the box.
    connect(m_awardBoardChk, &QCheckBox::toggled, this, [this] { m_warn = true; });
    for (int i = 0; i < 3; ++i) {
        // The key filter stops typing at 50; a box limit would cut a longer stored name, which the
        // look-up would then add as a new entry.
        auto* combo = MakeLookupCombo(details, QLatin1String(kAddressLists[i].name));
        // activated is sent for the user's own choice only, so AddressList_Validate has to set
        // m_warn itself when it picks an entry.
        connect(combo, qOverload<int>(&QComboBox::activated), this, [this] { m_warn = true; });
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, i] { AddressList_Validate(i); });
        // Key presses in the combo's text pass through eventFilter before the box sees them.
        combo->lineEdit()->installEventFilter(this);
        m_combos[i] = combo;
    }
    m_eBtn = MakeButton(details, QStringLiteral("EBtn"), QStringLiteral("@"));
    m_eBtn->setAccessibleName(QStringLiteral("Send e-mail"));
    m_goBtn = MakeButton(details, QStringLiteral("GoBtn"), QStringLiteral("Go"));
    for (QLineEdit* box : {m_text[10], m_text[11]}) {
        QPalette p = box->palette();
        p.setColor(QPalette::Text, QColor(0, 0, 255));
        box->setPalette(p);
    }
    connect(m_eBtn, &QPushButton::clicked, this, [this] { OpenEmailAddress(this, email().text()); });
    connect(m_goBtn, &QPushButton::clicked, this, [this] { OpenWebAddress(this, URL().text()); });

    auto* grid = new QGridLayout(details);
    // labelIndex is the slot in m_label, not the grid row: the reference's label has slot 11 but
    // stands in row 1. Slot 0 must stay with the name, as Save reads it.
    const auto row = [&](int labelIndex, const QString& caption, QWidget* field, int r, QWidget* extra = nullptr) {
        m_label[labelIndex] = MakeLabel(details, QStringLiteral("Label_%1").arg(labelIndex), caption, field);
        grid->addWidget(m_label[labelIndex], r, 0);
        grid->addWidget(field, r, 1);
        if (extra)
            grid->addWidget(extra, r, 2);
    };
    row(0, QStringLiteral("Organisation:"), m_text[0], 0);
    row(11, QStringLiteral("Reference ID:"), m_text[1], 1);
    grid->addWidget(m_awardBoardChk, 2, 1);
    row(1, QStringLiteral("Address:"), m_text[2], 3);
    // The address has one label for four boxes: m_text[2] sits beside it in row 3, and m_text[3]
    // to m_text[5] follow in rows 4 to 6.
    for (int i = 1; i < 4; ++i)
        grid->addWidget(m_text[2 + i], 3 + i, 1);
    row(2, QStringLiteral("Town/City:"), m_combos[0], 7);
    row(3, QStringLiteral("State/County:"), m_combos[1], 8);
    row(4, QStringLiteral("ZIP/Postcode:"), m_text[6], 9);
    row(5, QStringLiteral("Country:"), m_combos[2], 10);
    row(6, QStringLiteral("Telephone:"), m_text[7], 11);
    row(7, QStringLiteral("Out of hours:"), m_text[8], 12);
    row(8, QStringLiteral("Fax:"), m_text[9], 13);
    row(9, QStringLiteral("E-mail:"), m_text[10], 14, m_eBtn);
    row(10, QStringLiteral("Website:"), m_text[11], 15, m_goBtn);
    grid->setRowStretch(16, 1);
    m_tabs->addTab(details, QStringLiteral("Details"));

    // ---- the pairs of lists: all records on the left, the organisation's on the right
    static const char* const listNames[7] = {"AvailCriteria", "UsedCriteria", "AvailFac",   "UsedFac",
                                             "AvailVenues",   "UsedVenues",   "ContactInfo"};
    // Pair p has its full list at 2 * p and the organisation's list at 2 * p + 1, so facilities,
    // pair 1, are lists 2 and 3. List 6, the contacts, belongs to no pair.
    for (int i = 0; i < 7; ++i) {
        m_lists[i] = new ctl::ListView;
        m_lists[i]->setObjectName(QLatin1String(listNames[i]));
        m_lists[i]->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    static const char* const labelCaptions[6] = {"All Characteristics:", "Applied Characteristics:",
                                                 "All Facilities:",      "Facilities Provided by this organisation:",
                                                 "All Venues:",          "Venues provided by this organisation:"};
    static const char* const labelNames[6] = {"Label3", "Label2", "Label7", "Label6", "Label4", "Label5"};
    static const char* const moveNames[3][3] = {
        {"AddCBtn", "RemCBtn", "ClearCBtn"}, {"AddFBtn", "RemFBtn", "ClearFBtn"}, {"AddVBtn", "RemVBtn", "ClearVBtn"}};
    // Lays out one pair with its headings in row r and its lists and buttons in row r + 1, so two
    // pairs on one page need rows 0 and 2. It also wires the three buttons to the pair's number,
    // which movePair and clearPair turn back into lists.
    const auto pair = [&](int p, QWidget* page, QGridLayout* layout, int r) {
        ctl::ListView* all = m_lists[2 * p];
        ctl::ListView* used = m_lists[2 * p + 1];
        for (int side = 0; side < 2; ++side) {
            // A reference to the member pointer, so the assignment below stores the new label in
            // m_listLabels.
            QLabel*& label = m_listLabels[2 * p + side];
            label = MakeLabel(page, QLatin1String(labelNames[2 * p + side]), QLatin1String(labelCaptions[2 * p + side]),
                              side == 0 ? all : used);
            (side == 0 ? all : used)->setAccessibleName(label->text());
        }
        auto* buttons = new QVBoxLayout;
        buttons->addStretch();
        static const char* const captions[3] = {"Add", "Remove", "Clear"};
        // The second index is fixed as 0 add, 1 remove, 2 clear; the connections below and the
        // accessors such as RemCBtn depend on it.
        for (int b = 0; b < 3; ++b) {
            m_moveBtns[p][b] = MakeButton(page, QLatin1String(moveNames[p][b]), QLatin1String(captions[b]));
            buttons->addWidget(m_moveBtns[p][b]);
        }
        buttons->addStretch();
        layout->addWidget(m_listLabels[2 * p], r, 0);
        layout->addWidget(m_listLabels[2 * p + 1], r, 2);
        layout->addWidget(all, r + 1, 0);
        layout->addLayout(buttons, r + 1, 1);
        layout->addWidget(used, r + 1, 2);
        connect(m_moveBtns[p][0], &QPushButton::clicked, this, [this, p] { movePair(p, true); });
        connect(m_moveBtns[p][1], &QPushButton::clicked, this, [this, p] { movePair(p, false); });
        connect(m_moveBtns[p][2], &QPushButton::clicked, this, [this, p] { clearPair(p); });
    };

    auto* notesPage = new QWidget;
    auto* notesGrid = new QGridLayout(notesPage);
    m_notes = MakeNotesBox(notesPage, QStringLiteral("Notes"), 255);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] { m_warn = true; });
    auto* notesLabel = MakeLabel(notesPage, QStringLiteral("Label1"),
                                 QStringLiteral("Additonal notes about this organisation."), m_notes);
    notesGrid->addWidget(notesLabel, 0, 0, 1, 3);
    notesGrid->addWidget(m_notes, 1, 0, 1, 3);
    pair(0, notesPage, notesGrid, 2);
    connect(m_lists[0], &QTreeWidget::itemDoubleClicked, this, &frmAddOrg::AvailCriteria_DblClick);
    connect(m_lists[1], &QTreeWidget::itemDoubleClicked, this, &frmAddOrg::UsedCriteria_DblClick);
    m_tabs->addTab(notesPage, QStringLiteral("Notes/Characteristics"));

    auto* contactsPage = new QWidget;
    auto* contactsGrid = new QGridLayout(contactsPage);
    m_lists[6]->setParent(contactsPage);
    m_jobTitle = MakeTextBox(contactsPage, QStringLiteral("JobTitle"), 100);
    m_addContactBtn = MakeButton(contactsPage, QStringLiteral("AddContactBtn"), QStringLiteral("Add Contact(s)"));
    m_deleteContactBtn = MakeButton(contactsPage, QStringLiteral("DeleteContactBtn"),
                                    QStringLiteral("Remove Contact(s)"));
    m_viewBtn = MakeButton(contactsPage, QStringLiteral("ViewBtn"), QStringLiteral("View Contact(s)"));
    m_updateJTitleBtn = MakeButton(contactsPage, QStringLiteral("UpdateJTitleBtn"), QStringLiteral("Update"));
    contactsGrid->addWidget(
        MakeLabel(contactsPage, QStringLiteral("ContactLbl"), QStringLiteral("Contact Name:"), m_lists[6]), 0, 0, 1, 4);
    contactsGrid->addWidget(m_lists[6], 1, 0, 1, 4);
    contactsGrid->addWidget(
        MakeLabel(contactsPage, QStringLiteral("JobTitleLbl"), QStringLiteral("Job Title:"), m_jobTitle), 2, 0);
    contactsGrid->addWidget(m_jobTitle, 2, 1);
    contactsGrid->addWidget(m_updateJTitleBtn, 2, 2);
    auto* contactButtons = new QHBoxLayout;
    contactButtons->addWidget(m_addContactBtn);
    contactButtons->addWidget(m_deleteContactBtn);
    contactButtons->addWidget(m_viewBtn);
    contactButtons->addStretch();
    contactsGrid->addLayout(contactButtons, 3, 0, 1, 4);
    m_tabs->addTab(contactsPage, QStringLiteral("Contacts"));
    connect(m_addContactBtn, &QPushButton::clicked, this, &frmAddOrg::AddContactBtn_Click);
    connect(m_deleteContactBtn, &QPushButton::clicked, this, &frmAddOrg::DeleteContactBtn_Click);
    connect(m_updateJTitleBtn, &QPushButton::clicked, this, &frmAddOrg::UpdateJTitleBtn_Click);
    connect(m_viewBtn, &QPushButton::clicked, this, &frmAddOrg::ViewBtn_Click);
    // The job title box follows the clicked contact only while fewer than two are selected. With
    // several it is emptied, as no single title would fit them all.
    connect(m_lists[6], &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        int selected = 0;
        for (ctl::ListItem* i : ContactInfo().items())
            selected += i->isSelected() ? 1 : 0;
        m_jobTitle->setText(selected >= 2 || !item ? QString() : item->text(1));
    });
    connect(m_lists[6], &QTreeWidget::itemDoubleClicked, this, [this] { ContactInfo_DblClick(); });

    auto* resourcesPage = new QWidget;
    auto* resourcesGrid = new QGridLayout(resourcesPage);
    pair(1, resourcesPage, resourcesGrid, 0);
    pair(2, resourcesPage, resourcesGrid, 2);
    m_tabs->addTab(resourcesPage, QStringLiteral("Facilities/Venues"));

    // ---- frame
    m_okBtn = MakeButton(this, QStringLiteral("OkBtn"), kAddRecord);
    m_newBtn = MakeButton(this, QStringLiteral("NewBtn"), QStringLiteral("New &Org"));
    m_clearBtn = MakeButton(this, QStringLiteral("ClearBtn"), QStringLiteral("&Clear All"));
    m_exitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("E&xit"));
    m_editBtn = MakeButton(this, QStringLiteral("EditBtn"), QStringLiteral("&Edit"));
    m_editBtn->hide();
    auto* frame = new QHBoxLayout;
    frame->addWidget(m_newBtn);
    frame->addWidget(m_clearBtn);
    frame->addStretch();
    frame->addWidget(m_okBtn);
    frame->addWidget(m_exitBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(frame);
    resize(760, 560);

    connect(m_okBtn, &QPushButton::clicked, this, &frmAddOrg::OkBtn_Click);
    connect(m_newBtn, &QPushButton::clicked, this, &frmAddOrg::NewBtn_Click);
    connect(m_clearBtn, &QPushButton::clicked, this, &frmAddOrg::ResetForm);
    connect(m_exitBtn, &QPushButton::clicked, this, &frmAddOrg::reject);
    m_timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });
    // Enter in a field presses no button behind the user's back.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    Form_Load();
}

// The accessors return references to the editor's own widgets, which stay owned by the dialog and
// live only as long as it does.
QAbstractButton& frmAddOrg::EditBtn()
{
    return *m_editBtn;
}
QAbstractButton& frmAddOrg::OkBtn()
{
    return *m_okBtn;
}
QAbstractButton& frmAddOrg::EBtn()
{
    return *m_eBtn;
}
QAbstractButton& frmAddOrg::GoBtn()
{
    return *m_goBtn;
}
// Row 0 of m_moveBtns belongs to the characteristics, so this and the next two accessors reach
// only that pair.
QAbstractButton& frmAddOrg::AddCBtn()
{
    return *m_moveBtns[0][0];
}
QAbstractButton& frmAddOrg::RemCBtn()
{
    return *m_moveBtns[0][1];
}
QAbstractButton& frmAddOrg::ClearCBtn()
{
    return *m_moveBtns[0][2];
}
QAbstractButton& frmAddOrg::ClearBtn()
{
    return *m_clearBtn;
}
QWidget& frmAddOrg::Label3()
{
    return *m_listLabels[0];
}
QAbstractButton& frmAddOrg::AwardBoardChk()
{
    return *m_awardBoardChk;
}

// ---------------------------------------------------------------- load, viewing and editing

void frmAddOrg::Form_Load()
{
    // Brings the form to a blank, locked state that stands for no stored organisation. Unlocking
    // is a separate step through EditBtn_Click.
    m_lists[0]->setColumns({QStringLiteral("Characteristics")});
    m_lists[1]->setColumns({QStringLiteral("Characteristics")});
    m_lists[2]->setColumns({QStringLiteral("Facilities")});
    m_lists[3]->setColumns({QStringLiteral("Facilities")});
    m_lists[4]->setColumns({QStringLiteral("Venues")});
    m_lists[5]->setColumns({QStringLiteral("Venues")});
    m_lists[6]->setColumns({QStringLiteral("Contact"), QStringLiteral("Job Title")});
    for (int i = 0; i < 3; ++i) {
        FillComboByKind(kAddressLists[i].kind, *m_combos[i], true);
        // Each list starts open for new entries; ApplyUserRights later closes those the user may
        // not add to and never opens one.
        SetLookupClosed(m_combos[i], false);
    }
    FillListViewByKind(6, AvailCriteria());
    Course_FillListViewByKind(5, AvailFac());
    Course_FillListViewByKind(4, AvailVenues());
    for (int i : {1, 3, 5, 6})
        m_lists[i]->clearItems();
    for (QLineEdit* box : m_text)
        box->clear();
    m_notes->clear();
    m_jobTitle->clear();
    m_awardBoardChk->setChecked(false);
    // Set by hand because clearing a box that is already empty sends no textChanged, which would
    // leave the label unmarked on a first load.
    SetLabelWarned(m_label[0], true);
    m_okTag = 0;
    m_okBtn->setText(kAddRecord);
    m_tabs->setEnabled(true);
    m_tabs->setCurrentIndex(0);
    setCaption(QString());
    m_recChange = false;
    // Has to come after the clearing above, whose change signals have set it.
    m_warn = false;
    SetViewMode();
    // SetViewMode has just shown both buttons, but a blank form has no address to open, so they
    // are hidden again.
    m_eBtn->hide();
    m_goBtn->hide();
    m_timer1->start();
}

bool frmAddOrg::isEditing() const
{
    // The read-only state of the name box is the mode itself, with no separate flag. SetViewMode
    // and SetEditMode must both keep switching it.
    return !m_text[0]->isReadOnly();
}

void frmAddOrg::SetViewMode()
{
    // Locks the widgets but changes neither their values nor m_warn, so text not saved yet stays
    // on the form and still counts as a change.
    m_okBtn->hide();
    m_eBtn->show();
    m_goBtn->show();
    for (ctl::ComboBox* combo : m_combos)
        combo->setEnabled(false);
    // Read-only rather than disabled, so the text can still be selected and copied.
    for (QLineEdit* box : m_text)
        box->setReadOnly(true);
    m_notes->setReadOnly(true);
    LockChoices(true);
    // Hides the full list of each pair, lists 0, 2 and 4, together with the buttons; what the
    // organisation has, in lists 1, 3 and 5, stays visible. UsedCriteria_DblClick relies on list 0
    // being hidden here.
    for (int p = 0; p < 3; ++p) {
        for (QPushButton* b : m_moveBtns[p])
            b->hide();
        m_lists[2 * p]->hide();
        m_listLabels[2 * p]->hide();
    }
    m_newBtn->hide();
    m_clearBtn->hide();
    // The casts give the braces one common type, since buttons and a text box are mixed.
    for (QWidget* w : {static_cast<QWidget*>(m_addContactBtn), static_cast<QWidget*>(m_deleteContactBtn),
                       static_cast<QWidget*>(m_updateJTitleBtn), static_cast<QWidget*>(m_jobTitle)})
        w->hide();
    setCaption(OrgName().text());
}

void frmAddOrg::SetEditMode()
{
    m_okBtn->show();
    m_eBtn->hide();
    m_goBtn->hide();
    for (ctl::ComboBox* combo : m_combos)
        combo->setEnabled(true);
    for (QLineEdit* box : m_text)
        box->setReadOnly(false);
    m_notes->setReadOnly(false);
    LockChoices(false);
    for (int p = 0; p < 3; ++p) {
        for (QPushButton* b : m_moveBtns[p])
            b->show();
        m_lists[2 * p]->show();
        m_listLabels[2 * p]->show();
    }
    m_newBtn->show();
    m_clearBtn->show();
    for (QWidget* w : {static_cast<QWidget*>(m_addContactBtn), static_cast<QWidget*>(m_deleteContactBtn),
                       static_cast<QWidget*>(m_updateJTitleBtn), static_cast<QWidget*>(m_jobTitle)})
        w->show();
    // Builds on the present caption, which SetViewMode sets to the plain name: "North" becomes
    // "Editing North". Calling this twice with no SetViewMode between would put the prefix there
    // twice.
    setCaption(kEditingPrefix + Caption());
    ApplyUserRights();
}

void frmAddOrg::ApplyUserRights()
{
    for (int i = 0; i < 3; ++i) {
        // Below 3 the user can choose from the list but not extend it: AddressList_Validate leaves
        // a closed list alone.
        if (GetSecurityRight(qint16(kAddressLists[i].area)) < 3) {
            SetLookupClosed(m_combos[i], true);
        }
    }
}

void frmAddOrg::EditBtn_Click()
{
    WaitCursor wait;
    // The same action leads back to viewing, without a question and without saving.
    if (isEditing()) {
        SetViewMode();
        return;
    }
    // The editor checks the right itself, whatever its opener asks.
    const int needed = m_okTag > 0 ? 3 : 2;
    // A stored organisation needs right 3, a new one only 2. With right 2 a blank form unlocks,
    // while one showing organisation 15 stays locked without a message. maySave uses the same
    // limits, so the two must change together.
    if (GetSecurityRight(OrganisationArea) < needed)
        return;
    SetEditMode();
}

// ---------------------------------------------------------------- address lists

void frmAddOrg::AddressList_Validate(int index)
{
    ctl::ComboBox& combo = *m_combos[index];
    // Called on Enter and whenever the text loses focus, so it also runs when nothing was typed; a
    // closed or locked list is left as it is.
    if (IsLookupClosed(combo) || !isEditing())
        return;
    const QString typed = combo.currentText();
    // The answer comes back through CodedNameParts, reference first and name second, and is copied
    // at once because the next split would replace it.
    SplitCodedName(typed);
    const QString reference = CodedNameParts[0];
    const QString name = CodedNameParts[1];
    const auto choose = [&](int entry) {
        // Only a different entry counts as a change. Typing "leeds" over a chosen "Leeds" just
        // puts the stored spelling back and leaves m_warn alone.
        if (combo.listIndex() != entry) {
            combo.setListIndex(entry);
            m_warn = true;
        } else {
            combo.setEditText(combo.itemText(entry));
        }
    };
    // Text without a name part falls back to the first entry instead of being added as a blank
    // one.
    if (name.isEmpty() || typed.isEmpty()) {
        if (combo.count() > 0)
            choose(0);
        return;
    }
    // Looked up with letter case ignored before anything is added, so another spelling of a listed
    // entry creates no second one.
    for (int i = 0; i < combo.count(); ++i) {
        if (combo.itemText(i).toUpper() == typed.toUpper()) {
            choose(i);
            return;
        }
    }
    // A new entry is stored straight away, not with the organisation, so it remains even if the
    // editor is then closed without saving.
    const qint32 key = Contact_AddItem(kAddressLists[index].kind, name, reference);
    if (key > 0) {
        combo.addEntry(typed, key);
        choose(combo.count() - 1);
    } else if (key == 0) {
        // Nothing was added under a key of its own, so the list is read again and searched once
        // more for an entry this combo did not have yet.
        FillComboByKind(kAddressLists[index].kind, combo, true);
        for (int i = 0; i < combo.count(); ++i) {
            if (combo.itemText(i).toUpper() == typed.toUpper()) {
                choose(i);
                return;
            }
        }
    } else {
        // Not stored: no entry stands for it, and the choice stays as it was.
        combo.setEditText(combo.listIndex() >= 0 ? combo.itemText(combo.listIndex()) : QString());
    }
}

// ---------------------------------------------------------------- new, clear

void frmAddOrg::NewBtn_Click()
{
    // Yes empties the form. No clears just the name here and leaves the other fields, so a similar
    // organisation can be added from them. Either way the next save adds, because the button's
    // text is switched below, even though m_okTag may still hold the previous key.
    if (dlg::messageBox(QStringLiteral("Clear forms?"), dlg::YesNo | dlg::Question, QStringLiteral("New Record"))
        == dlg::Yes) {
        ResetForm();
    } else {
        setCaption(QStringLiteral("New Record"));
        OrgName().clear();
    }
    // Comes after the clearing, which has set it through the change signals and ResetForm.
    m_warn = false;
    m_okBtn->setText(kAddRecord);
    // Hidden until a successful add shows it again in Save.
    m_newBtn->hide();
    m_tabs->setCurrentIndex(0);
}

void frmAddOrg::ResetForm()
{
    // Leaves m_okTag and the save button's text alone, so after Clear All the form still stands
    // for the same organisation and a save would update it.
    WaitCursor wait;
    for (QLineEdit* box : m_text)
        box->clear();
    m_notes->clear();
    for (ctl::ComboBox* combo : m_combos) {
        if (combo->count() > 0)
            combo->setListIndex(0);
    }
    clearPair(0);
    // Empties the list on screen only; stored contacts are let go when the form is saved.
    ContactInfo().clearItems();
    m_warn = true;
}

void frmAddOrg::movePair(int pair, bool add)
{
    ctl::ListView& all = *m_lists[2 * pair];
    ctl::ListView& used = *m_lists[2 * pair + 1];
    if (add)
        moveItems(all, used);
    else
        moveItems(used, all);
    // A move counts as a change even when nothing was chosen.
    m_warn = true;
}

void frmAddOrg::AvailCriteria_DblClick()
{
    movePair(0, true);
}

void frmAddOrg::UsedCriteria_DblClick()
{
    // Viewing hides the full list, and with it the way back.
    if (!AvailCriteria().isHidden())
        movePair(0, false);
}

void frmAddOrg::clearPair(int pair)
{
    ctl::ListView& used = *m_lists[2 * pair + 1];
    // Nothing to clear is no change, so m_warn is left as it was, unlike a move.
    if (used.count() == 0)
        return;
    WaitCursor wait;
    used.clearItems();
    // The full list lacks everything that was moved out of it, so after clearing the other side it
    // has to be filled again for the items to reappear.
    refillAvailable(pair, *m_lists[2 * pair]);
    m_warn = true;
}

// ---------------------------------------------------------------- contacts tab

void frmAddOrg::AddContactBtn_Click()
{
    DialogResult = 0;
    {
        // The block destroys the picker before the contacts are read again below. If chooseFirst
        // refuses, the method ends here and m_warn is not set.
        frmSelectContacts picker(this);
        picker.Form_Setup(SelectOrganisationContacts, ContactInfo(), 0, 0, 0);
        QList<qint32> linked;
        for (ctl::ListItem* item : ContactInfo().items()) {
            qint32 contactRef = 0;
            // An item whose key yields no number is left out of the contacts handed to the picker.
            if (KeyNumber(item->key(), contactRef))
                linked << contactRef;
        }
        // A contact deleted meanwhile is left out, and out of the count.
        if (!picker.chooseFirst(linked))
            return;
        dlg::showModal(&picker);
    }
    // A stored organisation keeps its stored contacts until a save lets them go.
    if (m_okTag > 0)
        Organisation_ShowContacts(m_okTag, ContactInfo());
    m_warn = true;
}

void frmAddOrg::DeleteContactBtn_Click()
{
    // Positions start at 1, and the index advances only past an item that stays. When item 2 of 3
    // is removed, the former third is now item 2 and is examined next.
    for (int index = 1; index <= ContactInfo().count();) {
        ctl::ListItem* item = ContactInfo().itemAt(index);
        if (!item->isSelected()) {
            ++index;
            continue;
        }
        if (dlg::messageBox(QStringLiteral("Remove Contact ") + item->text()
                                + QStringLiteral(" from this Organisation?"),
                            dlg::YesNo | dlg::Question, QStringLiteral("Remove Role"))
            == dlg::Yes) {
            ContactInfo().removeItem(item->key());
            m_warn = true;
        } else {
            // A refused contact loses its selection, so pressing the button again does not ask
            // about it a second time.
            item->setSelected(false);
            ++index;
        }
    }
}

void frmAddOrg::UpdateJTitleBtn_Click()
{
    const QString title = m_jobTitle->text();
    if (dlg::messageBox(QStringLiteral("Okay to update Contact(s) to Job Title '") + title + QStringLiteral("'?"),
                        dlg::YesNo | dlg::Question, QStringLiteral("Update Job Title(s)"))
        != dlg::Yes)
        return;
    for (ctl::ListItem* item : ContactInfo().items()) {
        if (!item->isSelected())
            continue;
        // Goes to the contact at once and not with the organisation's save, so m_warn is not set
        // and leaving the editor unsaved does not undo it.
        Contact_UpdateJobTitle(item->key().mid(1).toInt(), title);
        item->setSubItem(1, title);
    }
}

void frmAddOrg::refreshContacts(const QList<ctl::ListItem*>& items)
{
    // Rereads the given items in place, then adds contacts filed under the organisation in the
    // meantime. While m_okTag is 0 there is no stored organisation to read them from.
    for (ctl::ListItem* item : items)
        Organisation_UpdateContact(item->key().mid(1).toInt(), *item);
    if (m_okTag > 0)
        Organisation_ShowContacts(m_okTag, ContactInfo());
}

void frmAddOrg::ContactInfo_DblClick()
{
    ctl::ListItem* current = ContactInfo().selectedItem();
    if (!current)
        return;
    // Taken from the key before the editor opens: "?31" opens contact 31.
    const qint32 contactRef = current->key().mid(1).toInt();
    if (!Contact_CheckContact(contactRef))
        return; // deleted meanwhile
    // A new contact editor each time, so one already open beneath this editor is no obstacle.
    if (OpenContactEditor(ContactEditorShow, contactRef, this) != 0)
        refreshContacts({current});
}

void frmAddOrg::ViewBtn_Click()
{
    ctl::ListItem* current = ContactInfo().selectedItem();
    if (!current)
        return;
    // The whole list is handed over so the user can move between contacts, starting at the chosen
    // one. Several may therefore have changed, and all are refreshed afterwards, where a double
    // click refreshes just one.
    QList<qint32> keys;
    for (ctl::ListItem* item : ContactInfo().items())
        keys << item->key().mid(1).toInt();
    if (OpenContactEditorBrowsing(keys, current->key().mid(1).toInt(), this) != 0)
        refreshContacts(ContactInfo().items());
}

// ---------------------------------------------------------------- save and close

void frmAddOrg::Timer1_Timer()
{
    // The button is painted from m_warn at each tick, so code that changes the flag need not
    // repaint anything.
    PaintSaveButton(m_okBtn, m_warn);
}

void frmAddOrg::OkBtn_Click()
{
    // Read before saving, because a successful add changes the button to kUpdateRecord.
    const bool adding = m_okBtn->text() == kAddRecord;
    // Goes on only after a successful add by a user who may not edit. With right 2 the add passes
    // while m_okTag is 0, but once it holds the new key maySave asks for 3.
    if (!SaveIfAllowed() || !adding || maySave())
        return;
    // A user who may add but not edit would go on typing into a form that can no longer be
    // saved: it is shown as for viewing, and why.
    SetViewMode();
    dlg::messageBox(QStringLiteral("The Organisation has been added. Only users with the correct access rights can "
                                   "edit Organisations."),
                    dlg::OkOnly | dlg::Information, QStringLiteral("Add Organisation"));
}

bool frmAddOrg::maySave() const
{
    return GetSecurityRight(OrganisationArea) >= (m_okTag > 0 ? 3 : 2);
}

QList<qint32> frmAddOrg::confirmOwnership(const QString& noun, const QString& title, ctl::ListView& used,
                                          ctl::ListView* all, QString (*check)(qint32, qint32), qint32 self)
{
    // Asks about each item that another organisation owns and returns the keys to be saved, in
    // list order. self is excepted, so the organisation's own records raise no question; for a new
    // one it is 0. Refused items leave the list on screen at once, before anything is written.
    QList<qint32> kept;
    for (ctl::ListItem* item : used.items()) {
        const qint32 key = item->key().mid(1).toInt();
        const QString other = check(key, self);
        if (!other.isEmpty()
            && dlg::messageBox(noun + QStringLiteral(" '") + item->text()
                                   + QStringLiteral("' is already in Organisation '") + other
                                   + QStringLiteral("'\nWould you like to remove from '") + other
                                   + QStringLiteral("' and add to this Organisation?"),
                               dlg::YesNo | dlg::Question, title)
                   != dlg::Yes) {
            // A refused facility or venue goes back to the full list, where it can be chosen
            // again. Contacts have no such list and pass null.
            if (all && !all->findItem(item->key()))
                all->addItem(item->key(), item->text());
            used.removeItem(item->key());
            continue;
        }
        kept << key;
    }
    return kept;
}

qint32 frmAddOrg::ShownOrganisation() const
{
    // After New Org the key of the earlier organisation can still be in m_okTag: with 15 there and
    // the button on kAddRecord this gives 0, so the save adds instead of overwriting 15.
    return m_okBtn->text() == kAddRecord ? 0 : m_okTag;
}

OrganisationRecord frmAddOrg::gatherRecord()
{
    OrganisationRecord o;
    o.organName = OrgName().text();
    o.addr1 = Addr1().text();
    o.addr2 = Addr2().text();
    o.addr3 = Addr3().text();
    o.addr4 = Addr4().text();
    // Anything below 1 becomes 1, the value for none: 0 is stored as 1, while 7 stays 7. City and
    // country are treated alike.
    o.county = qMax(1, CountyList().currentData32());
    o.postcode = Postcode().text();
    o.city = qMax(1, CityList().currentData32());
    o.country = qMax(1, CountryList().currentData32());
    o.telOut = Telout().text();
    o.telDay = Telday().text();
    o.fax = Fax().text();
    o.email = email().text();
    o.url = URL().text();
    o.notes = m_notes->toPlainText();
    o.referenceID = RefName().text();
    o.board = m_awardBoardChk->isChecked();
    return o;
}

bool frmAddOrg::Save()
{
    // The first tab is brought forward so that the field named in the message is in view.
    if (IsLabelWarned(m_label[0])) {
        m_tabs->setCurrentIndex(0);
        ReportMissingFields({m_label[0]}, u'\r');
        return false;
    }

    OrganisationSave save;
    save.organRef = ShownOrganisation();
    save.record = gatherRecord();
    // Fields equal in m_shown and the new record are not written. If only the fax was edited here,
    // a postcode changed by another copy meanwhile survives.
    save.shown = m_shown;
    const OrganisationRecord& o = save.record;

    // Every question first, from the lists; then one transaction writes it all.
    const qint32 self = save.organRef;
    // Must run before the questions on characteristics: a contact refused here is taken out of
    // ContactInfo, so the loop below does not ask about it.
    save.contacts = confirmOwnership(QStringLiteral("Contact"), QStringLiteral("Change Contact Organisation"),
                                     ContactInfo(), nullptr, Organisation_CheckContact, self);
    save.concessions = keysOf(UsedCriteria());
    if (!save.concessions.isEmpty()) {
        for (ctl::ListItem* item : ContactInfo().items()) {
            const qint32 contactRef = item->key().mid(1).toInt();
            // Checked against the characteristics on screen, since those about to be saved are not
            // in the database yet. A contact that has them all raises no question.
            if (ADO_Organisation_LacksCharacteristic(contactRef, save.concessions)
                && dlg::messageBox(
                       QStringLiteral("Would you like to apply the Organisation Characteristics to contact '")
                           + item->text() + QStringLiteral("'?"),
                       dlg::YesNo | dlg::Question, QStringLiteral("Organisation Characteristics"))
                       == dlg::Yes)
                save.applyCharsTo << contactRef;
        }
    }
    save.facilities = confirmOwnership(QStringLiteral("Facility"), QStringLiteral("Change Facility Organisation"),
                                       UsedFac(), &AvailFac(), Organisation_CheckFacility, self);
    save.venues = confirmOwnership(QStringLiteral("Venue"), QStringLiteral("Change Venue Organisation"), UsedVenues(),
                                   &AvailVenues(), Organisation_CheckVenue, self);

    // Set only now, after the last question, so the message boxes do not appear under a wait
    // cursor.
    WaitCursor wait;
    // Has to be built before the save, because wentMeanwhile is asked about these records after
    // it.
    const RecordNames names({{records::Organisation, save.organRef, QStringLiteral("organisation"), o.organName, true},
                             {records::Town, o.city, QStringLiteral("town"), CityList().currentText()},
                             {records::County, o.county, QStringLiteral("county"), CountyList().currentText()},
                             {records::Country, o.country, QStringLiteral("country"), CountryList().currentText()}});
    const qint32 result = Organisation_SaveOrganisation(save);
    // An add leaves its result here even when it failed, with 0 or a negative value; reject sets
    // the final one on closing.
    if (save.organRef == 0)
        DialogResult = result;
    // An address entry another copy deleted: its list is read again for a new choice.
    for (int i = 0; i < 3; ++i)
        if (names.wentMeanwhile(kAddressRecords[i]))
            ChooseLookupAgain(*m_combos[i], [this, i] { FillComboByKind(kAddressLists[i].kind, *m_combos[i], true); });
    if (result <= 0)
        return false; // nothing written: the lists stay as shown and the change is kept
    m_recChange = true;
    // What was just saved becomes the base for comparison, so the next save writes only what is
    // edited from here on.
    m_shown = o;
    if (save.organRef == 0) {
        // The key and the button's text change together: from here ShownOrganisation returns the
        // new key and a further save updates that row instead of adding a second.
        m_okTag = result;
        m_okBtn->setText(kUpdateRecord);
        setCaption(OrgName().text());
        m_newBtn->show();
    } else {
        // Another copy's changes to the fields not typed into show with what was saved.
        ADO_Organisation_ShowStoredRecord(*this, result);
    }
    // Has to stay last, since showing the stored record fills the boxes and their signals set the
    // flag.
    m_warn = false;
    return true;
}

bool frmAddOrg::eventFilter(QObject* watched, QEvent* event)
{
    // Handles only the texts of the three address lists. A discarded key returns true and never
    // reaches the box; the other cases fall through to the normal handling.
    if (event->type() == QEvent::KeyPress) {
        for (int i = 0; i < 3; ++i) {
            if (watched != m_combos[i]->lineEdit())
                continue;
            switch (TypedLookupKey(*m_combos[i], *static_cast<QKeyEvent*>(event), 50)) {
            case LookupKey::Discard: return true;
            // Enter goes on to the list once the look-up is done.
            case LookupKey::Validate: AddressList_Validate(i); break;
            case LookupKey::Pass: break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmAddOrg::reject()
{
    // The Exit button, Escape and the window's close button all arrive here, so this one test
    // covers every way out by the user.
    if (!MayClose())
        return;
    // Tells the opener which organisation was saved: its key, such as 15, after at least one
    // successful save, even if later edits were dropped, and 0 when nothing was stored.
    DialogResult = m_recChange ? m_okTag : 0;
    QDialog::reject();
}
