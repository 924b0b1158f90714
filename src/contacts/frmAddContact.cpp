/*
 * Shows one contact in a tabbed dialog, lets it be edited, and saves it as an add or an update.
 * Construction builds the widgets, connects them and loads the lists, after which
 * Contact_ShowContact can fill the fields. m_okTag holds the contact's key as text and is empty
 * for a new one, while m_warn and GroupMembersChanged record unsaved changes. Closing and browsing
 * first settle text still typed in the lookup boxes, then offer a save. The result reaches the
 * caller through the global DialogResult, which nested editors use too.
 */
#include "contacts/frmAddContact.h"

#include "contacts/ContactModule.h"
#include "contacts/CustomAttribModule.h"
#include "core/File_Tools.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "core/RightsAreas.h"
#include "core/System.h"
#include "core/TreeHelpers.h"
#include "organisations/OrganisationModule.h"
#include "platform/controls/Controls.h"
#include "platform/controls/DatePicker.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"

#include <QScopedValueRollback>
#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The entry carries key 0 in the emergency contact list. ContactList_KeyPress recognises it by
// that key and not by its text, so the caption can change freely.
const QString kNewContactEntry = QStringLiteral(" [ Press ENTER to add a new Contact ] ");
const QString kDeletedCaption = QStringLiteral("#Contact Deleted#");
const QString kEditingPrefix = QStringLiteral("Editing ");

// Tabs by index: 0 "Details" ... 3 "Roles", 4 "Groups", 5 "Courses".
constexpr int kGroupsTab = 4;
// Both tab numbers follow the order of the addTab calls in buildScreen. A tab inserted before them
// shifts the index, and the wrong page would then be enabled or disabled.
constexpr int kCoursesTab = 5;
constexpr int kNotesLimit = 255;

// Chooses an entry as a user's choice does, and shows its text even when the index stays.
void chooseEntry(ctl::ComboBox& combo, int index)
{
    // Choosing the index that is already current emits no change and can leave typed text in the
    // box. With "London" current and "Lon" typed, choosing London again needs the explicit text
    // below to show "London" in full.
    combo.setListIndex(index);
    if (index >= 0 && combo.isEditable() && combo.currentText() != combo.itemText(index))
        combo.setEditText(combo.itemText(index));
}

// The key of a lookup combo's chosen entry; none chosen counts as the placeholder row 1.
qint32 lookupKey(const ctl::ComboBox& combo)
{
    // Used when gathering a record, so that no lookup column receives 0 or a negative key. A key
    // of 7 is returned as 7, while 0 or a missing choice becomes 1.
    const qint32 key = combo.currentData32();
    return key > 0 ? key : 1;
}

} // namespace

// ---------------------------------------------------------------- construction

frmAddContact::frmAddContact(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAddContact"));
    setWindowTitle(QStringLiteral("New Record"));
    // The order matters: the handlers need the widgets, and the load needs the lists to exist. The
    // load ends by clearing the change marks its own filling has caused, so the timer starts with
    // an unmarked save button.
    buildScreen();
    connectHandlers();
    Form_Load();
    m_timer1->start();
}

frmAddContact::~frmAddContact()
{
    // A focused lookup losing its focus while the children go must not validate into a
    // half-destroyed screen.
    m_timer1->stop();
    for (const Lookup& l : m_lookups)
        disconnect(l.combo->lineEdit(), nullptr, this, nullptr);
}

// Creates the widgets tab by tab and puts them in layouts, then hides what depends on the mode or
// the user's rights. It touches no data. The label numbers are fixed indexes that Save and the
// change handlers also use, label 1 for the forename and label 2 for the surname, so they must not
// be renumbered on their own.
void frmAddContact::buildScreen()
{
    m_tabs = Named(new ctl::TabWidget(this), QStringLiteral("SSActiveTabs1"));

    // ---- tab 1: details
    auto* details = new QWidget;
    m_label[0] = MakeLabel(details, QStringLiteral("Label_0"), QStringLiteral("Title:"));
    m_label[1] = MakeLabel(details, QStringLiteral("Label_1"), QStringLiteral("Forename:"));
    m_label[2] = MakeLabel(details, QStringLiteral("Label_2"), QStringLiteral("Surname:"));
    m_label[3] = MakeLabel(details, QStringLiteral("Label_3"), QStringLiteral("Address:"));
    m_label[4] = MakeLabel(details, QStringLiteral("Label_4"), QStringLiteral("Town/City:"));
    m_label[5] = MakeLabel(details, QStringLiteral("Label_5"), QStringLiteral("Country:"));
    m_label[6] = MakeLabel(details, QStringLiteral("Label_6"), QStringLiteral("ZIP/Postcode:"));
    m_label[7] = MakeLabel(details, QStringLiteral("Label_7"), QStringLiteral("Tel (Eves):"));
    m_label[8] = MakeLabel(details, QStringLiteral("Label_8"), QStringLiteral("Telephone:"));
    m_label[9] = MakeLabel(details, QStringLiteral("Label_9"), QStringLiteral("Fax:"));
    m_label[10] = MakeLabel(details, QStringLiteral("Label_10"), QStringLiteral("Date of birth:"));
    m_label[11] = MakeLabel(details, QStringLiteral("Label_11"), QStringLiteral("State/County:"));
    m_label[12] = MakeLabel(details, QStringLiteral("Label_12"), QStringLiteral("Emergency Contact:"));
    m_label[13] = MakeLabel(details, QStringLiteral("Label_13"), QStringLiteral("Ext:"));
    m_label[14] = MakeLabel(details, QStringLiteral("Label_14"), QStringLiteral("E-mail:"));
    m_label[15] = MakeLabel(details, QStringLiteral("Label_15"), QStringLiteral("Website:"));
    m_label[16] = MakeLabel(details, QStringLiteral("Label_16"), QStringLiteral("Ethnicity:"));
    m_label[17] = MakeLabel(details, QStringLiteral("Label_17"), QStringLiteral("Gender:"));
    m_label[18] = MakeLabel(details, QStringLiteral("Label_18"), QStringLiteral("Position:"));

    m_desList = MakeLookupCombo(details, QStringLiteral("DesList"));
    m_forname = MakeTextBox(details, QStringLiteral("Forname"), 30);
    m_surname = MakeTextBox(details, QStringLiteral("Surname"), 30);
    for (int i = 0; i < 4; ++i) {
        m_addr[i] = MakeTextBox(details, QStringLiteral("Addr%1").arg(i + 1), 50);
        m_addr[i]->setAccessibleName(QStringLiteral("Address line %1").arg(i + 1));
    }
    m_dob = Named(new ctl::DatePicker(details), QStringLiteral("Dob"));
    m_countyList = MakeLookupCombo(details, QStringLiteral("CountyList"));
    m_postcode = MakeTextBox(details, QStringLiteral("Postcode"), 20);
    m_cityList = MakeLookupCombo(details, QStringLiteral("CityList"));
    m_countryList = MakeLookupCombo(details, QStringLiteral("CountryList"));
    m_televe = MakeTextBox(details, QStringLiteral("Televe"), 30);
    m_telday = MakeTextBox(details, QStringLiteral("Telday"), 30);
    m_telExt = MakeTextBox(details, QStringLiteral("TelExt"), 10);
    m_fax = MakeTextBox(details, QStringLiteral("Fax"), 30);
    m_email = MakeTextBox(details, QStringLiteral("email"), 100);
    m_url = MakeTextBox(details, QStringLiteral("URL"), 100);
    // A whole telephone number beside its extension, a whole address and organisation name,
    // in viewing mode beside the "@" and "Go" buttons too.
    ShowCharacters(m_telday, 20);
    for (QLineEdit* box : {m_forname, m_surname, m_addr[0], m_addr[1], m_addr[2], m_addr[3]})
        ShowCharacters(box, 20);
    // A stored town or county shows whole as the address lines above it do.
    for (ctl::ComboBox* list : {m_cityList, m_countyList, m_countryList})
        ShowCharacters(list, 20);
    // An extension of at most 10 digits leaves the rest of the row to the number.
    m_telExt->setMaximumWidth(m_telExt->fontMetrics().averageCharWidth() * 12);
    ShowCharacters(m_email, 30);
    ShowCharacters(m_url, 30);
    m_ethnicList = MakeLookupCombo(details, QStringLiteral("EthnicList"));
    m_sexList = MakeDropList(details, QStringLiteral("SexList"));
    m_organList = MakeLookupCombo(details, QStringLiteral("OrganList"));
    ShowCharacters(m_organList, 36);
    m_contactList = MakeDropList(details, QStringLiteral("ContactList"));
    m_jobTitle = MakeTextBox(details, QStringLiteral("JobTitle"), 100);
    m_eBtn = MakeButton(details, QStringLiteral("EBtn"), QStringLiteral("@"));
    m_eBtn->setAccessibleName(QStringLiteral("Send e-mail"));
    m_goBtn = MakeButton(details, QStringLiteral("GoBtn"), QStringLiteral("Go"));
    m_editOrgBtn = MakeButton(details, QStringLiteral("EditOrgBtn"), QStringLiteral("&Edit Organisation"));
    for (QLineEdit* box : {m_email, m_url}) {
        QPalette p = box->palette();
        p.setColor(QPalette::Text, QColor(0, 0, 255));
        box->setPalette(p);
    }
    // These are the default captions. Form_Load replaces those at indexes 1 to 4 with the
    // configured names, or hides the label and box when no name is configured. Index 0 keeps its
    // caption.
    const QString refCaptions[5] = {QStringLiteral("Reference ID:"), QStringLiteral("Alt Ref ID 1:"),
                                    QStringLiteral("Alt Ref ID 2:"), QStringLiteral("Alt Ref ID 3:"),
                                    QStringLiteral("Alt Ref ID 4:")};
    for (int i = 0; i < 5; ++i) {
        m_refLbl[i] = MakeLabel(details, QStringLiteral("RefLbl_%1").arg(i), refCaptions[i]);
        m_refID[i] = MakeTextBox(details, QStringLiteral("RefID_%1").arg(i), 20);
        m_refLbl[i]->setBuddy(m_refID[i]);
    }

    // Pairs each label index with its field, so that a screen reader and any mnemonic find the
    // right box. The numbers do not follow the order on screen: label 11 is the county, although
    // it stands directly below label 4, the town.
    const std::pair<int, QWidget*> buddies[] = {
        {0, m_desList},     {1, m_forname},     {2, m_surname},      {3, m_addr[0]},  {4, m_cityList},
        {5, m_countryList}, {6, m_postcode},    {7, m_televe},       {8, m_telday},   {9, m_fax},
        {10, m_dob},        {11, m_countyList}, {12, m_contactList}, {13, m_telExt},  {14, m_email},
        {15, m_url},        {16, m_ethnicList}, {17, m_sexList},     {18, m_jobTitle}};
    for (const auto& [index, field] : buddies)
        m_label[index]->setBuddy(field);

    auto* personal = new QGridLayout;
    int row = 0;
    const auto addRow = [&](int labelIndex, QWidget* field) {
        personal->addWidget(m_label[labelIndex], row, 0);
        personal->addWidget(field, row++, 1);
    };
    addRow(0, m_desList);
    addRow(1, m_forname);
    addRow(2, m_surname);
    addRow(3, m_addr[0]);
    for (int i = 1; i < 4; ++i)
        personal->addWidget(m_addr[i], row++, 1);
    addRow(4, m_cityList);
    addRow(11, m_countyList);
    addRow(6, m_postcode);
    addRow(5, m_countryList);
    addRow(10, m_dob);
    addRow(17, m_sexList);
    addRow(16, m_ethnicList);
    // The counter now points at the first unused row. Giving that empty row all the stretch keeps
    // the fields together at the top when the dialog grows.
    personal->setRowStretch(row, 1);

    auto* contactGrid = new QGridLayout;
    row = 0;
    auto* telRow = new QHBoxLayout;
    telRow->addWidget(m_telday, 1);
    telRow->addWidget(m_label[13]);
    telRow->addWidget(m_telExt);
    contactGrid->addWidget(m_label[8], row, 0);
    contactGrid->addLayout(telRow, row++, 1);
    contactGrid->addWidget(m_label[7], row, 0);
    contactGrid->addWidget(m_televe, row++, 1);
    contactGrid->addWidget(m_label[9], row, 0);
    contactGrid->addWidget(m_fax, row++, 1);
    auto* mailRow = new QHBoxLayout;
    mailRow->addWidget(m_email, 1);
    mailRow->addWidget(m_eBtn);
    contactGrid->addWidget(m_label[14], row, 0);
    contactGrid->addLayout(mailRow, row++, 1);
    auto* webRow = new QHBoxLayout;
    webRow->addWidget(m_url, 1);
    webRow->addWidget(m_goBtn);
    contactGrid->addWidget(m_label[15], row, 0);
    contactGrid->addLayout(webRow, row++, 1);
    contactGrid->addWidget(m_label[12], row, 0);
    contactGrid->addWidget(m_contactList, row++, 1);
    for (int i = 0; i < 5; ++i) {
        contactGrid->addWidget(m_refLbl[i], row, 0);
        contactGrid->addWidget(m_refID[i], row++, 1);
    }

    contactGrid->setRowStretch(row, 1);

    auto* organisation = Named(new QGroupBox(QStringLiteral("Organisation:"), details), QStringLiteral("OrgFrame"));
    auto* orgGrid = new QGridLayout(organisation);
    auto* orgNameLbl = MakeLabel(organisation, QStringLiteral("Label_31"), QStringLiteral("Name:"));
    orgNameLbl->setBuddy(m_organList);
    orgGrid->addWidget(orgNameLbl, 0, 0);
    orgGrid->addWidget(m_organList, 0, 1, 1, 2);
    // The chosen organisation's details: shown, never typed into, never saved with the contact.
    const struct {
        const char* name;
        int label; // the label's index, -1 for the lines under the first address line
        const char* caption;
        const char* spoken;
    } orgFields[13] = {
        {"Org_Addr1", 24, "Address:", "Organisation address line 1"},
        {"Org_Addr2", -1, "", "Organisation address line 2"},
        {"Org_Addr3", -1, "", "Organisation address line 3"},
        {"Org_Addr4", -1, "", "Organisation address line 4"},
        {"Org_City", 25, "Town/City:", "Organisation town or city"},
        {"Org_County", 22, "State/County:", "Organisation state or county"},
        {"Org_PostCode", 27, "ZIP/ Postcode:", "Organisation postcode"},
        {"Org_Country", 26, "Country:", "Organisation country"},
        {"Org_Tel", 28, "Telephone:", "Organisation telephone"},
        {"Org_Telout", 32, "Tel (out of hours):", "Organisation telephone out of hours"},
        {"Org_Fax", 29, "Fax:", "Organisation fax"},
        {"Org_Email", 30, "E-mail:", "Organisation e-mail"},
        {"Org_URL", 23, "Website:", "Organisation website"},
    };
    m_orgEBtn = MakeButton(organisation, QStringLiteral("Org_EBtn"), QStringLiteral("@"));
    m_orgEBtn->setAccessibleName(QStringLiteral("Send e-mail to the organisation"));
    m_orgGoBtn = MakeButton(organisation, QStringLiteral("Org_GoBtn"), QStringLiteral("Go"));
    m_orgGoBtn->setAccessibleName(QStringLiteral("Open the organisation's website"));
    int orgRow = 1;
    // Position in the table is also the index in m_org. Entries 11 and 12 are the e-mail address
    // and the website, which get blue text and a button beside them, so the order of the table and
    // these numbers must change together.
    for (int i = 0; i < 13; ++i) {
        QLineEdit* box = Named(new QLineEdit(organisation), QLatin1String(orgFields[i].name));
        box->setReadOnly(true);
        // The boxes are left out of the Tab order because nothing can be typed into them, but a
        // click still gives focus so that the text can be selected and copied.
        box->setFocusPolicy(Qt::ClickFocus);
        box->setAccessibleName(QLatin1String(orgFields[i].spoken));
        QPalette p = box->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        if (i >= 11)
            p.setColor(QPalette::Text, QColor(0, 0, 255));
        box->setPalette(p);
        m_org[i] = box;
        if (orgFields[i].label >= 0)
            orgGrid->addWidget(MakeLabel(organisation, QStringLiteral("Label_%1").arg(orgFields[i].label),
                                         QLatin1String(orgFields[i].caption), box),
                               orgRow, 0);
        QPushButton* button = i == 11 ? m_orgEBtn : i == 12 ? m_orgGoBtn : nullptr;
        // A row with a button leaves the third column free for it, while the other boxes span both
        // columns. Row 12 for the website therefore has a narrower box than the fax row above it.
        orgGrid->addWidget(box, orgRow, 1, 1, button ? 1 : 2);
        if (button)
            orgGrid->addWidget(button, orgRow, 2);
        ++orgRow;
    }
    orgGrid->addWidget(m_label[18], orgRow, 0);
    orgGrid->addWidget(m_jobTitle, orgRow++, 1, 1, 2);
    orgGrid->addWidget(m_editOrgBtn, orgRow++, 1, 1, 2, Qt::AlignRight);
    orgGrid->setRowStretch(orgRow, 1);
    orgGrid->setColumnStretch(1, 1);

    // The organisation under the contact's numbers rather than beside them: three columns of
    // whole names, addresses and towns side by side would be wider than the screen.
    auto* detailsLayout = new QHBoxLayout(details);
    auto* reachAndOrganisation = new QVBoxLayout;
    reachAndOrganisation->addLayout(contactGrid);
    reachAndOrganisation->addWidget(organisation, 1);
    detailsLayout->addLayout(personal, 1);
    detailsLayout->addLayout(reachAndOrganisation, 1);
    m_tabs->addTab(details, QStringLiteral("Details"));

    // ---- tab 2: notes and characteristics
    auto* notesTab = new QWidget;
    m_label[19] = MakeLabel(
        notesTab, QStringLiteral("Label_19"),
        QStringLiteral(
            "Additonal notes about this person (e.g. emergency medical information, dietary requirements etc.)."));
    m_label[19]->setWordWrap(true);
    m_notes = MakeNotesBox(notesTab, QStringLiteral("Notes"), kNotesLimit);
    m_label[19]->setBuddy(m_notes);
    m_notes->setAccessibleName(QStringLiteral("Notes"));
    m_availLbl = MakeLabel(notesTab, QStringLiteral("AvailLbl"), QStringLiteral("Available Characteristics:"));
    m_usedLbl = MakeLabel(notesTab, QStringLiteral("UsedLbl"), QStringLiteral("Applied Characteristics:"));
    m_availCriteria = Named(new ctl::ListView(notesTab), QStringLiteral("AvailCriteria"));
    m_usedCriteria = Named(new ctl::ListView(notesTab), QStringLiteral("UsedCriteria"));
    m_availLbl->setBuddy(m_availCriteria);
    m_usedLbl->setBuddy(m_usedCriteria);
    for (ctl::ListView* list : {m_availCriteria, m_usedCriteria}) {
        list->setRootIsDecorated(false);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    m_newCBtn = MakeButton(notesTab, QStringLiteral("NewCBtn"), QStringLiteral("&New"));
    m_addCBtn = MakeButton(notesTab, QStringLiteral("AddCBtn"), QStringLiteral("Add"));
    m_remCBtn = MakeButton(notesTab, QStringLiteral("RemCBtn"), QStringLiteral("Remove"));
    m_clearCBtn = MakeButton(notesTab, QStringLiteral("ClearCBtn"), QStringLiteral("Clear"));
    auto* charButtons = new QVBoxLayout;
    charButtons->addStretch(1);
    for (QPushButton* b : {m_newCBtn, m_addCBtn, m_remCBtn, m_clearCBtn})
        charButtons->addWidget(b);
    charButtons->addStretch(1);
    auto* availBox = new QVBoxLayout;
    availBox->addWidget(m_availLbl);
    availBox->addWidget(m_availCriteria);
    auto* usedBox = new QVBoxLayout;
    usedBox->addWidget(m_usedLbl);
    usedBox->addWidget(m_usedCriteria);
    auto* charRow = new QHBoxLayout;
    charRow->addLayout(availBox, 1);
    charRow->addLayout(charButtons);
    charRow->addLayout(usedBox, 1);
    auto* notesLayout = new QVBoxLayout(notesTab);
    notesLayout->addWidget(m_label[19]);
    notesLayout->addWidget(m_notes);
    notesLayout->addLayout(charRow, 2);
    m_tabs->addTab(notesTab, QStringLiteral("Notes and Characteristics"));

    // ---- tab 3: custom attributes
    auto* attribTab = new QWidget;
    m_attribList = Named(new ctl::TreeView(attribTab), QStringLiteral("AttribList"));
    m_attribList->setHeaderHidden(true);
    m_attribList->setAccessibleName(QStringLiteral("Custom Attributes"));
    m_attribList->setScreenTicks(true);
    m_clearAttribBtn = MakeButton(attribTab, QStringLiteral("ClearAttribBtn"), QStringLiteral("Clear"));
    auto* attribLayout = new QVBoxLayout(attribTab);
    attribLayout->addWidget(m_attribList);
    attribLayout->addWidget(m_clearAttribBtn, 0, Qt::AlignRight);
    m_tabs->addTab(attribTab, QStringLiteral("Custom Attributes"));

    // ---- tab 4: roles
    auto* rolesTab = new QWidget;
    m_roleLbl = MakeLabel(rolesTab, QStringLiteral("RoleLbl"), QStringLiteral("Role:"));
    m_rateLbl = MakeLabel(rolesTab, QStringLiteral("RateLbl"), QStringLiteral("Charge Rate"));
    m_startLbl = MakeLabel(rolesTab, QStringLiteral("StartLbl"), QStringLiteral("Start Date:"));
    m_endLbl = MakeLabel(rolesTab, QStringLiteral("EndLbl"), QStringLiteral("End Date:"));
    m_roleList = MakeDropList(rolesTab, QStringLiteral("RoleList"));
    m_rate = MakeTextBox(rolesTab, QStringLiteral("Rate"), 50);
    m_rate->setText(QStringLiteral("0.00"));
    m_startDate = Named(new ctl::DatePicker(rolesTab), QStringLiteral("StartDate"));
    m_endDate = Named(new ctl::DatePicker(rolesTab), QStringLiteral("EndDate"));
    // A role needs both dates, so these two pickers refuse to be empty, unlike the date of birth,
    // which Form_Load deliberately leaves without a value.
    m_startDate->setAllowEmpty(false);
    m_endDate->setAllowEmpty(false);
    m_roleLbl->setBuddy(m_roleList);
    m_rateLbl->setBuddy(m_rate);
    m_startLbl->setBuddy(m_startDate);
    m_endLbl->setBuddy(m_endDate);
    m_addRoleBtn = MakeButton(rolesTab, QStringLiteral("AddRoleBtn"), QStringLiteral("Add Role"));
    m_deleteRoleBtn = MakeButton(rolesTab, QStringLiteral("DeleteRoleBtn"), QStringLiteral("Delete Role(s)"));
    m_rolesInfo = Named(new ctl::ListView(rolesTab), QStringLiteral("RolesInfo"));
    m_rolesInfo->setRootIsDecorated(false);
    m_rolesInfo->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_rolesInfo->setAccessibleName(QStringLiteral("Roles"));
    auto* roleEntry = new QGridLayout;
    roleEntry->addWidget(m_roleLbl, 0, 0);
    roleEntry->addWidget(m_rateLbl, 0, 1);
    roleEntry->addWidget(m_startLbl, 0, 2);
    roleEntry->addWidget(m_endLbl, 0, 3);
    roleEntry->addWidget(m_roleList, 1, 0);
    roleEntry->addWidget(m_rate, 1, 1);
    roleEntry->addWidget(m_startDate, 1, 2);
    roleEntry->addWidget(m_endDate, 1, 3);
    roleEntry->addWidget(m_addRoleBtn, 1, 4);
    roleEntry->addWidget(m_deleteRoleBtn, 1, 5);
    roleEntry->setColumnStretch(0, 2);
    auto* rolesLayout = new QVBoxLayout(rolesTab);
    rolesLayout->addLayout(roleEntry);
    rolesLayout->addWidget(m_rolesInfo, 1);
    m_tabs->addTab(rolesTab, QStringLiteral("Roles"));

    // ---- tab 5: groups
    auto* groupsTab = new QWidget;
    m_linkLbl = MakeLabel(groupsTab, QStringLiteral("LinkLbl"), QStringLiteral("Group Type:"));
    m_groupLbl = MakeLabel(groupsTab, QStringLiteral("GroupLbl"), QStringLiteral("GROUP:"));
    m_linkList = MakeLookupCombo(groupsTab, QStringLiteral("LinkList"));
    m_groupNameList = MakeLookupCombo(groupsTab, QStringLiteral("GroupNameList"));
    m_linkLbl->setBuddy(m_linkList);
    m_groupLbl->setBuddy(m_groupNameList);
    m_groupList = Named(new ctl::ListView(groupsTab), QStringLiteral("GroupList"));
    m_groupList->setColumns({QStringLiteral("Contact")});
    m_groupList->setRootIsDecorated(false);
    m_groupList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_linkInfo = Named(new ctl::ListView(groupsTab), QStringLiteral("LinkInfo"));
    m_linkInfo->setRootIsDecorated(false);
    m_linkInfo->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_groupTree = Named(new ctl::TreeView(groupsTab), QStringLiteral("GroupTree"));
    m_groupTree->setHeaderHidden(true);
    m_groupTree->setAccessibleName(QStringLiteral("Groups"));
    m_selectBtn = MakeButton(groupsTab, QStringLiteral("SelectBtn"), QStringLiteral("Add Contacts"));
    m_remGBtn = MakeButton(groupsTab, QStringLiteral("RemGBtn"), QStringLiteral("Remove"));
    m_clearGBtn = MakeButton(groupsTab, QStringLiteral("ClearGBtn"), QStringLiteral("Clear All"));
    m_makeLinkBtn = MakeButton(groupsTab, QStringLiteral("MakeLinkBtn"), QStringLiteral("Add to Group"));
    m_remBtn = MakeButton(groupsTab, QStringLiteral("RemBtn"), QStringLiteral("Remove"));
    m_viewBtn = MakeButton(groupsTab, QStringLiteral("ViewBtn"), QStringLiteral("View"));
    m_refBtn = MakeButton(groupsTab, QStringLiteral("RefBtn"), QStringLiteral("Refresh"));
    m_clearLinksBtn = MakeButton(groupsTab, QStringLiteral("ClearLinksBtn"), QStringLiteral("Clear All"));
    auto* gathered = new QVBoxLayout;
    gathered->addWidget(m_groupList, 1);
    auto* gatheredButtons = new QHBoxLayout;
    for (QPushButton* b : {m_selectBtn, m_remGBtn, m_clearGBtn})
        gatheredButtons->addWidget(b);
    gathered->addLayout(gatheredButtons);
    auto* members = new QVBoxLayout;
    auto* groupPick = new QGridLayout;
    groupPick->addWidget(m_linkLbl, 0, 0);
    groupPick->addWidget(m_linkList, 0, 1);
    groupPick->addWidget(m_groupLbl, 1, 0);
    groupPick->addWidget(m_groupNameList, 1, 1);
    members->addLayout(groupPick);
    members->addWidget(m_linkInfo, 1);
    auto* memberButtons = new QHBoxLayout;
    for (QPushButton* b : {m_remBtn, m_viewBtn, m_refBtn, m_clearLinksBtn})
        memberButtons->addWidget(b);
    members->addLayout(memberButtons);
    // Editing mode shows the group pickers, viewing mode the tree of the contact's groups, each
    // in the whole tab.
    m_groupEditing = Named(new QWidget(groupsTab), QStringLiteral("GroupEditing"));
    auto* groupsRow = new QHBoxLayout(m_groupEditing);
    groupsRow->setContentsMargins(0, 0, 0, 0);
    groupsRow->addLayout(gathered, 1);
    groupsRow->addWidget(m_makeLinkBtn, 0, Qt::AlignVCenter);
    groupsRow->addLayout(members, 1);
    m_groupTreeLbl = MakeLabel(groupsTab, QStringLiteral("GroupTreeLbl"), QStringLiteral("Groups:"), m_groupTree);
    auto* groupsLayout = new QVBoxLayout(groupsTab);
    groupsLayout->addWidget(m_groupEditing, 1);
    groupsLayout->addWidget(m_groupTreeLbl);
    groupsLayout->addWidget(m_groupTree, 1);
    m_tabs->addTab(groupsTab, QStringLiteral("Groups"));

    // ---- tab 6: courses
    auto* coursesTab = new QWidget;
    m_coursesText = Named(new QPlainTextEdit(coursesTab), QStringLiteral("CoursesText"));
    m_coursesText->setReadOnly(true);
    m_coursesText->setAccessibleName(QStringLiteral("Courses"));
    m_coursesText->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* coursesLayout = new QVBoxLayout(coursesTab);
    coursesLayout->addWidget(m_coursesText);
    m_tabs->addTab(coursesTab, QStringLiteral("Courses"));

    // ---- the buttons below the tabs, and what the screen keeps out of sight
    m_prevBtn = MakeButton(this, QStringLiteral("PrevBtn"), QStringLiteral("<< &Prev"));
    m_nextBtn = MakeButton(this, QStringLiteral("NextBtn"), QStringLiteral("&Next >>"));
    m_mainRefBtn = MakeButton(this, QStringLiteral("MainRefBtn"), QStringLiteral("&Refresh"));
    m_editBtn = MakeButton(this, QStringLiteral("EditBtn"), QStringLiteral("&Edit"));
    m_newBtn = MakeButton(this, QStringLiteral("NewBtn"), QStringLiteral("New &Contact"));
    m_clearBtn = MakeButton(this, QStringLiteral("ClearBtn"), QStringLiteral("&Clear All"));
    m_okBtn = MakeButton(this, QStringLiteral("OkBtn"), QStringLiteral("&Add Record"));
    m_exitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("E&xit"));
    // Push buttons in a QDialog are auto-default, so Enter in a field would press one of them.
    // Enter is needed here to accept a typed lookup text and to open the editor for a new
    // emergency contact.
    for (QPushButton* b : {m_prevBtn, m_nextBtn, m_mainRefBtn, m_editBtn, m_newBtn, m_clearBtn, m_okBtn, m_exitBtn})
        b->setAutoDefault(false);
    // This hidden list is the browsing state itself: its rows hold the contact keys in order and
    // its current row is the position. It stays empty when the editor was not opened for browsing.
    m_cGroup = Named(new QListWidget(this), QStringLiteral("CGroup"));
    m_cGroup->hide();
    m_timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_prevBtn, m_nextBtn, m_mainRefBtn})
        buttons->addWidget(b);
    buttons->addStretch(1);
    for (QPushButton* b : {m_editBtn, m_newBtn, m_clearBtn, m_okBtn, m_exitBtn})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    // Hidden until code shows them.
    for (QWidget* w :
         {static_cast<QWidget*>(m_editBtn), static_cast<QWidget*>(m_newBtn), static_cast<QWidget*>(m_prevBtn),
          static_cast<QWidget*>(m_nextBtn), static_cast<QWidget*>(m_mainRefBtn), static_cast<QWidget*>(m_editOrgBtn),
          static_cast<QWidget*>(m_eBtn), static_cast<QWidget*>(m_goBtn)})
        w->hide();
    m_groupTree->hide();
    m_groupTreeLbl->hide();
    // Groups need a stored contact to refer to. The tab stays closed for a new record and is
    // opened by Save once the contact has a key.
    m_tabs->setTabEnabled(kGroupsTab, false);

    // Each row gives the combo, its list kind and the longest text that may be typed. The kinds
    // must match those Form_Load passes to FillComboByKind, since AcceptLookupText adds new
    // entries and refills the list under the same number. Town, for instance, is kind 2 with at
    // most 50 characters.
    m_lookups = {{{m_desList, 1, 15},
                  {m_cityList, 2, 50},
                  {m_countyList, 3, 50},
                  {m_countryList, 4, 50},
                  {m_ethnicList, 5, 20},
                  {m_organList, 9, 100}}};
    // The filter goes on both the combo and its inner line edit because a key may arrive at
    // either. lookupOf maps both objects back to the same row of m_lookups.
    for (const Lookup& l : m_lookups) {
        l.combo->installEventFilter(this);
        l.combo->lineEdit()->installEventFilter(this);
    }
    m_contactList->installEventFilter(this);
    m_cGroup->setAccessibleName(QStringLiteral("Contacts browsed"));
    ctl::nameControlsFromLabels(this);
}

// Connects the widgets to their handlers. The change signals also fire when code fills a field, so
// whatever loads a contact has to clear m_warn afterwards, as Form_Load, Save and Browse do.
void frmAddContact::connectHandlers()
{
    connect(m_forname, &QLineEdit::textChanged, this, [this] { Forname_Change(); });
    connect(m_surname, &QLineEdit::textChanged, this, [this] { Surname_Change(); });
    const auto markChanged = [this] { m_warn = true; };
    // Every field marks the record changed, the references, date of birth and gender too,
    // so that closing or moving on never drops a change unasked.
    for (QLineEdit* box : {m_addr[0], m_addr[1], m_addr[2], m_addr[3], m_postcode, m_telday, m_televe, m_telExt, m_fax,
                           m_email, m_url, m_jobTitle, m_refID[0], m_refID[1], m_refID[2], m_refID[3], m_refID[4]})
        connect(box, &QLineEdit::textChanged, this, markChanged);
    connect(m_notes, &QPlainTextEdit::textChanged, this, markChanged);
    connect(m_dob, &ctl::DatePicker::valueChanged, this, markChanged);
    connect(m_sexList, &QComboBox::currentIndexChanged, this, markChanged);
    for (QComboBox* combo : {m_cityList, m_countyList, m_countryList, m_ethnicList, m_contactList})
        connect(combo, &QComboBox::currentIndexChanged, this, markChanged);
    connect(m_organList, &QComboBox::currentIndexChanged, this, [this] { OrganList_Click(); });
    connect(m_desList, &QComboBox::currentIndexChanged, this, markChanged);
    // Only a title the user chooses sets the gender: a loaded contact keeps its own.
    connect(m_desList, &QComboBox::activated, this, [this] { DesList_Click(); });
    for (const Lookup& l : m_lookups) {
        // The lambda outlives the loop, so it keeps a pointer to the element itself and not a
        // reference to the loop variable. m_lookups must therefore not be rebuilt or moved while
        // the dialog lives.
        const Lookup* lookup = &l;
        connect(l.combo->lineEdit(), &QLineEdit::editingFinished, this, [this, lookup] { Lookup_Validate(*lookup); });
    }
    connectGroupHandlers();
    connectTabHandlers();

    connect(m_okBtn, &QPushButton::clicked, this, [this] { OkBtn_Click(); });
    connect(m_newBtn, &QPushButton::clicked, this, [this] { NewBtn_Click(); });
    connect(m_clearBtn, &QPushButton::clicked, this, [this] { ClearBtn_Click(); });
    connect(m_exitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });
    connect(m_editBtn, &QPushButton::clicked, this, [this] { EditBtn_Click(); });
    connect(m_mainRefBtn, &QPushButton::clicked, this, [this] { MainRefBtn_Click(); });
    connect(m_nextBtn, &QPushButton::clicked, this, [this] { NextBtn_Click(); });
    connect(m_prevBtn, &QPushButton::clicked, this, [this] { PrevBtn_Click(); });
    connect(m_clearGBtn, &QPushButton::clicked, this, [this] { ClearGBtn_Click(); });
    connect(m_clearAttribBtn, &QPushButton::clicked, this, [this] { ClearAttribBtn_Click(); });
    connect(m_attribList, &ctl::TreeView::mouseUp, this, [this](Qt::MouseButton b) { AttribList_MouseUp(b); });
    connect(m_attribList, &ctl::TreeView::keyDown, this, [this](int key) { AttribList_KeyDown(key); });
    // An expand, a collapse or a double-click: the button release that ends it ticks nothing.
    connect(m_attribList, &ctl::TreeView::itemExpanded, this, [this] { m_attribListTag = true; });
    connect(m_attribList, &ctl::TreeView::itemCollapsed, this, [this] { m_attribListTag = true; });
    connect(m_attribList, &ctl::TreeView::itemDoubleClicked, this, [this] { m_attribListTag = true; });
    connect(m_eBtn, &QPushButton::clicked, this, [this] { EBtn_Click(); });
    connect(m_goBtn, &QPushButton::clicked, this, [this] { GoBtn_Click(); });
    connect(m_orgEBtn, &QPushButton::clicked, this, [this] { Org_EBtn_Click(); });
    connect(m_orgGoBtn, &QPushButton::clicked, this, [this] { Org_GoBtn_Click(); });
    connect(m_editOrgBtn, &QPushButton::clicked, this, [this] { EditOrgBtn_Click(); });
}

// ---------------------------------------------------------------- load

void frmAddContact::Form_Load()
{
    // System values 3 to 6 name the four alternative references, so value 3 belongs to index 1 and
    // value 6 to index 4. An empty value means the reference is not in use here, and its label and
    // box disappear.
    for (int n = 3; n <= 6; ++n) {
        const QString caption = GetSystemValue(n);
        if (caption.isEmpty()) {
            m_refLbl[n - 2]->hide();
            m_refID[n - 2]->hide();
        } else {
            m_refLbl[n - 2]->setText(caption + QLatin1Char(':'));
        }
    }
    m_rateLbl->setText(QStringLiteral("Charge Rate ") + GetSystemValue(2));

    m_linkInfo->setColumns({QStringLiteral("Contact"), QStringLiteral("Grouped on")});
    m_availCriteria->setColumns({QStringLiteral("Characteristics")});
    m_usedCriteria->setColumns({QStringLiteral("Characteristics")});
    m_rolesInfo->setColumns({QStringLiteral("Role"), QStringLiteral("Charge Rate"), QStringLiteral("Start Date"),
                             QStringLiteral("End Date")});

    // A year on from 29 February is 28 February.
    const QDate today = QDate::currentDate();
    m_startDate->setValue(today);
    m_endDate->setValue(today.addYears(1));

    m_sexList->addEntry(QStringLiteral("Not Specified"), 0);
    m_sexList->addEntry(QStringLiteral("Female"), 1);
    m_sexList->addEntry(QStringLiteral("Male"), 2);
    m_sexList->setListIndex(0);

    FillComboByKind(1, *m_desList, true);
    FillComboByKind(2, *m_cityList, true);
    FillComboByKind(3, *m_countyList, true);
    FillComboByKind(4, *m_countryList, true);
    FillComboByKind(5, *m_ethnicList, true);
    FillComboByKind(9, *m_organList, true);
    FillListViewByKind(6, *m_availCriteria);
    FillComboByKind(7, *m_linkList, true);
    Contact_FillRoleTypeList(*m_roleList, false);
    FillComboByKind(0, *m_contactList, false);
    // Called directly so that whatever depends on the group type is set up even if filling the
    // list gave no change signal.
    LinkList_Click();
    CustomAttrib_Show(*m_attribList, AttributeSectionContacts);
    // Filling the tree can expand nodes, which sets this flag. Left set, it would make the first
    // real click on a value do nothing.
    m_attribListTag = false;

    // The entry goes in after the list is filled, because it is not one of the stored contacts. It
    // sits at index 0 and is chosen, so a new record starts with no emergency contact.
    m_contactList->insertItem(0, kNewContactEntry, QVariant::fromValue<qint32>(0));
    m_contactList->setListIndex(0);

    // A new contact has no date of birth until one is chosen.
    m_dob->setValue(QDate());

    m_recChange = false;
    // Called by hand because an empty box that stays empty emits no textChanged. Without these two
    // calls the labels would not be marked as missing, and Save would accept a contact without
    // names.
    Forname_Change();
    Surname_Change();
    m_warn = true; // Addr1's change handler
    ClearGBtn_Click();
    m_eBtn->hide();
    m_goBtn->hide();

    // Has to come after all the filling above, since those steps set the flag through the change
    // handlers. Otherwise an untouched new record would ask to be saved on closing.
    m_warn = false;
    GroupMembersChanged = false;
    SubEditor = false;
    // A new record follows the user's rights from the start, not only after a switch.
    ApplyUserRights();
}

// Must be called after construction and before the dialog is shown. The constructor has applied
// the rights with SubEditor still false and may have shown the New Contact button, so it is hidden
// again here.
void frmAddContact::Form_Setup(bool subEditor)
{
    SubEditor = subEditor;
    // The load has applied the rights already; an emergency contact's editor never offers it.
    if (subEditor)
        m_newBtn->hide();
}

// ---------------------------------------------------------------- change marking

void frmAddContact::Forname_Change()
{
    SetLabelWarned(m_label[1], m_forname->text().isEmpty());
    m_warn = true;
}

void frmAddContact::Surname_Change()
{
    SetLabelWarned(m_label[2], m_surname->text().isEmpty());
    m_warn = true;
}

// Repaints the save button from the two change flags at each tick. Code that changes a flag
// therefore needs no repaint of its own.
void frmAddContact::Timer1_Timer()
{
    PaintSaveButton(m_okBtn, m_warn || GroupMembersChanged);
}

// Sets the gender from the chosen title: "Mr" picks index 2, Male, and "Miss", "Mrs" or "Ms" pick
// index 1, Female. Any other title, such as "Dr", leaves the gender as it is. The comparison is
// exact, so "mr" does not match.
void frmAddContact::DesList_Click()
{
    const QString title = m_desList->currentText();
    if (title == QLatin1String("Mr"))
        m_sexList->setListIndex(2);
    else if (title == QLatin1String("Miss") || title == QLatin1String("Mrs") || title == QLatin1String("Ms"))
        m_sexList->setListIndex(1);
    m_warn = true;
}

// ---------------------------------------------------------------- lookup combos

QList<const frmAddContact::Lookup*> frmAddContact::pendingLookups() const
{
    QList<const Lookup*> pending;
    if (!isEditing())
        return pending;
    for (const Lookup& l : m_lookups) {
        const int i = l.combo->currentIndex();
        const QString typed = l.combo->currentText();
        if (!IsLookupClosed(*l.combo) && (i < 0 ? !typed.isEmpty() : typed != l.combo->itemText(i)))
            pending.append(&l);
    }
    return pending;
}

const frmAddContact::Lookup* frmAddContact::lookupOf(QObject* watched) const
{
    for (const Lookup& l : m_lookups) {
        if (watched == l.combo || watched == l.combo->lineEdit())
            return &l;
    }
    return nullptr;
}

// Routes key presses in three steps: a lookup, the emergency contact list, then the group combos.
// Returning true swallows the key, and everything else goes on to QDialog.
bool frmAddContact::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (const Lookup* lookup = lookupOf(watched)) {
            // Typed keys reach the combo (which hands them to its line edit past any filter)
            // or, sent straight to it, the line edit: either way they pass here once.
            if (Lookup_KeyPress(*lookup, key))
                return true;
        } else if (watched == m_contactList && ContactList_KeyPress(key)) {
            return true;
        } else if (GroupCombo_KeyPress(watched, key)) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool frmAddContact::Lookup_KeyPress(const Lookup& lookup, QKeyEvent* event)
{
    switch (TypedLookupKey(*lookup.combo, *event, lookup.textLimit)) {
    case LookupKey::Discard: return true;
    // The text is accepted first, but the key is still passed on, so that it keeps its normal
    // effect in the combo.
    case LookupKey::Validate: Lookup_Validate(lookup); return false;
    case LookupKey::Pass: break;
    }
    return false;
}

void frmAddContact::Lookup_Validate(const Lookup& lookup)
{
    // A check under way (with the organisation editor it opened) moves the focus out of the
    // box: the box's leaving must not check the same text again before the first has ended.
    if (m_checkingLookup)
        return;
    // Restores the flag on any way out of this method, so a later check is not blocked.
    const QScopedValueRollback checking(m_checkingLookup, true);
    const int before = lookup.combo->currentIndex();
    const QString beforeText = lookup.combo->currentText();
    // This may move the choice or extend the list, which is why the index and text were taken
    // before it.
    AcceptLookupText(lookup);
    // A title typed and accepted is the user's choice, as one picked from the list.
    if (lookup.combo == m_desList && lookup.combo->currentIndex() >= 0
        && (lookup.combo->currentIndex() != before || beforeText != lookup.combo->itemText(before)))
        DesList_Click();
}

// Turns typed text into a chosen entry. Empty text falls back to the first row, a match in any
// letter case chooses the existing entry, and anything else is added as a new entry of this list
// kind. The result of the add then decides: at least 1 is the new key, 0 leads to a second search
// in a freshly read list, and a negative one empties the box.
void frmAddContact::AcceptLookupText(const Lookup& lookup)
{
    ctl::ComboBox& combo = *lookup.combo;
    // Set once the person has chosen to leave without saving. The focus still leaves the box while
    // the dialog closes, and without this test that would store the typed entry after all.
    if (m_discarding)
        return;
    if (IsLookupClosed(combo))
        return;
    const QString text = combo.currentText();
    // The parts are left in the shared CodedNameParts, so they are copied out at once, before
    // another call can split a different text.
    SplitCodedName(text);
    const QString reference = CodedNameParts[0];
    const QString name = CodedNameParts[1];
    if (text.isEmpty() || name.isEmpty()) {
        if (combo.count() > 0)
            chooseEntry(combo, 0);
        return;
    }
    // Both sides are put in upper case, so "london" chooses an existing "London" and does not add
    // a second entry.
    const QString upper = text.toUpper();
    for (int i = 0; i < combo.count(); ++i) {
        if (combo.itemText(i).toUpper() == upper) {
            chooseEntry(combo, i);
            return;
        }
    }
    const qint32 added = Contact_AddItem(lookup.listKind, name, reference);
    if (added >= 1) {
        if (&combo == m_organList) {
            // The organisation editor completes the new row, then it is chosen as it stands.
            OpenOrganisationEditor(added, true, this);
            // The name may have been changed in the organisation editor, so the list is read again
            // and the entry is looked for by its key and not by the text typed. If the key is no
            // longer there, nothing is chosen here.
            FillComboByKind(9, combo, true);
            const int index = combo.findEntryData(added);
            if (index >= 0)
                chooseEntry(combo, index);
            return;
        }
        // Sorted into place as the list keeps its entries.
        int at = 0;
        // Steps past every entry that sorts before or equal to the text, ignoring case. In a list
        // of "Bath", "Leeds" and "York", the text "Derby" stops at index 1 and goes in between
        // Bath and Leeds.
        while (at < combo.count() && QString::compare(combo.itemText(at), text, Qt::CaseInsensitive) <= 0)
            ++at;
        combo.insertItem(at, text, QVariant::fromValue<qint32>(added));
        chooseEntry(combo, combo.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    } else if (added == 0) {
        // The list on screen may be older than the stored one, so it is read again and searched
        // with the same comparison. If the text is still not found, the box returns to the current
        // entry.
        FillComboByKind(lookup.listKind, combo, true);
        for (int i = 0; i < combo.count(); ++i) {
            if (combo.itemText(i).toUpper() == upper) {
                chooseEntry(combo, i);
                return;
            }
        }
        chooseEntry(combo, combo.currentIndex());
    } else {
        combo.setEditText(QString());
    }
}

// Opens a second contact editor when Enter is pressed on the entry with key 0, and chooses the
// contact saved there. Other keys and other entries return false and keep their usual effect. Once
// the second editor has been opened the key is always used up, even if nothing was saved.
bool frmAddContact::ContactList_KeyPress(QKeyEvent* event)
{
    DialogResult = 0;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || m_contactList->currentIndex() < 0 || m_contactList->currentData32() != 0)
        return false;
    // The guarded pointer turns null if the dialog is destroyed with its parent while the modal
    // loop runs. Deleting a null pointer does nothing, so the delete below cannot hit the same
    // object twice.
    QPointer<frmAddContact> second = new frmAddContact(this);
    second->move(pos() + QPoint(13, 19));
    second->Form_Setup(true);
    dlg::showModal(second);
    delete second.data();
    if (DialogResult == 0)
        return true;
    // DialogResult is shared by all dialogs, so the key is copied before further calls are made.
    // Closing the second editor has set it to the key of the contact stored there, or to 0 when
    // nothing was saved.
    const qint32 saved = DialogResult;
    FillComboByKind(0, *m_contactList, true);
    m_contactList->insertItem(0, QStringLiteral(" [ New Contact ] "), QVariant::fromValue<qint32>(0));
    m_contactList->setListIndex(0);
    // The new contact is found by key, since several contacts may have the same name. If it is
    // missing from the refilled list, the entry at index 0 stays chosen.
    const int index = m_contactList->findEntryData(saved);
    if (index >= 0)
        m_contactList->setListIndex(index);
    return true;
}

// ---------------------------------------------------------------- the organisation and the addresses

void frmAddContact::OrganList_Click()
{
    showOrganisation();
    m_warn = true;
}

void frmAddContact::showOrganisation()
{
    // Index 0 is the placeholder row, so a real organisation starts at index 1. For the
    // placeholder or an empty text all the detail boxes are emptied, so that the previous
    // organisation's address does not stay on show.
    if (!m_organList->currentText().isEmpty() && m_organList->listIndex() >= 1) {
        Organisation_ShowContactOrganisation(*this, m_organList->currentData32());
    } else {
        for (QLineEdit* box : m_org)
            box->clear();
    }
}

// Opens the chosen organisation in its own editor and shows it again afterwards. Without a real
// choice, or when the editor reports 0, the list and the contact stay untouched.
void frmAddContact::EditOrgBtn_Click()
{
    const qint32 organRef = m_organList->currentData32();
    if (m_organList->currentText().isEmpty() || m_organList->listIndex() < 1 || organRef < 1)
        return;
    if (OpenOrganisationEditor(organRef, true, this) == 0)
        return;
    // Editing the organisation alone is no change of the contact.
    const bool warn = m_warn;
    FillComboByKind(9, *m_organList, true);
    const int index = m_organList->findEntryData(organRef);
    // Refilling and choosing fire OrganList_Click, which reloads the details on show but also sets
    // m_warn. That is why the flag is saved before and put back after.
    if (index >= 0)
        chooseEntry(*m_organList, index);
    m_warn = warn;
}

void frmAddContact::EBtn_Click()
{
    OpenEmailAddress(this, m_email->text());
}

void frmAddContact::GoBtn_Click()
{
    OpenWebAddress(this, m_url->text());
}

void frmAddContact::Org_EBtn_Click()
{
    OpenEmailAddress(this, Org_Email().text());
}

void frmAddContact::Org_GoBtn_Click()
{
    OpenWebAddress(this, Org_URL().text());
}

// ---------------------------------------------------------------- groups and attributes

void frmAddContact::ClearGBtn_Click()
{
    WaitCursor wait;
    m_groupList->clearItems();
    // The row is this contact itself, ready to be added to a group. Its key is "?" followed by the
    // contact's number, so contact 57 gives "?57" and an unsaved one just "?". Save calls this
    // method again after an add so that the row gets the real number.
    m_groupList->addItem(QLatin1Char('?') + m_okTag, m_surname->text() + QStringLiteral(", ") + m_forname->text());
}

void frmAddContact::ClearAttribBtn_Click()
{
    WaitCursor wait;
    // Image 6 is an empty tick box and 7 a ticked one. Nodes without a tick box keep their own
    // image, which for an attribute also tells whether it is single-select.
    for (ctl::TreeNode* node : m_attribList->nodes()) {
        if (HasNodeTickBox(node))
            node->setImage(6);
    }
}

// Toggles the selected node on a left click, in editing mode only. Expanding, collapsing and
// double-clicking set m_attribListTag beforehand, so the release that follows them is ignored, and
// the flag is cleared here for the next click.
void frmAddContact::AttribList_MouseUp(Qt::MouseButton button)
{
    if (button == Qt::LeftButton && isEditing() && m_attribList->selectedNode() && !m_attribListTag)
        toggleAttribute(m_attribList->selectedNode());
    m_attribListTag = false;
}

void frmAddContact::AttribList_KeyDown(int key)
{
    if (key == Qt::Key_Space && isEditing() && m_attribList->selectedNode())
        toggleAttribute(m_attribList->selectedNode());
}

// Switches one value between ticked and unticked. Both the mouse and the space bar come here after
// checking for editing mode, so this method does not check it again. Nodes whose key starts with
// "!" cannot be ticked.
void frmAddContact::toggleAttribute(ctl::TreeNode* node)
{
    if (node->key().startsWith(QLatin1Char('!')))
        return;
    if (node->image() != 6) {
        node->setImage(6);
    } else {
        // A single-select attribute keeps at most one tick.
        if (ctl::TreeNode* parent = node->parentNode(); parent && parent->image() == 1) {
            for (ctl::TreeNode* sibling : parent->children()) {
                if (sibling->image() == 7) {
                    sibling->setImage(6);
                    break;
                }
            }
        }
        node->setImage(7);
    }
    m_warn = true;
}

// ---------------------------------------------------------------- the record key and the caption

QString frmAddContact::Caption() const
{
    return windowTitle();
}

void frmAddContact::setCaption(const QString& caption)
{
    setWindowTitle(caption);
}

QAbstractButton& frmAddContact::EditBtn()
{
    return *m_editBtn;
}

QAbstractButton& frmAddContact::MainRefBtn()
{
    return *m_mainRefBtn;
}

QAbstractButton& frmAddContact::OkBtn()
{
    return *m_okBtn;
}

// Sets which contact the editor stands for. A key of 57 is kept as "57", while 0 or a negative
// number leaves the tag empty, and an empty tag makes the next save an add.
void frmAddContact::setOkBtnTag(qint32 contactRef)
{
    m_okTag = contactRef > 0 ? QString::number(contactRef) : QString();
    // Shown from the database: whatever was gone before is a live record now.
    m_recordGone = false;
    m_okBtn->setEnabled(true);
}

void frmAddContact::setDob(const QString& tag, const QDate& date)
{
    // The tag is kept as a property beside the date and does not affect the value shown, which
    // comes from the date alone.
    m_dob->setProperty("Tag", tag);
    m_dob->setValue(date);
}

// Empties the screen after the contact on show has turned out to be deleted. m_okTag is kept, so
// Save can still tell an update from an add in its message. A later setOkBtnTag or NewBtn_Click
// makes the editor usable again.
void frmAddContact::ContactDeleted()
{
    // Nothing of another contact stays on show, and nothing can be saved over the gap.
    m_recordGone = true;
    for (QLineEdit* box :
         {m_forname, m_surname, m_addr[0], m_addr[1], m_addr[2], m_addr[3], m_postcode, m_televe, m_telday, m_telExt,
          m_fax, m_email, m_url, m_jobTitle, m_refID[0], m_refID[1], m_refID[2], m_refID[3], m_refID[4]})
        box->clear();
    m_notes->clear();
    m_dob->setValue(QDate());
    for (ctl::ComboBox* combo :
         {m_desList, m_countyList, m_cityList, m_countryList, m_ethnicList, m_organList, m_sexList, m_contactList}) {
        if (combo->count() > 0)
            chooseEntry(*combo, 0);
    }
    m_usedCriteria->clearItems();
    m_rolesInfo->clearItems();
    m_groupList->clearItems();
    m_groupTree->clearNodes();
    m_linkInfo->clearItems();
    // Forgetting the group as well keeps Save from writing an empty member list under the group
    // last shown.
    m_shownGroupRef = 0;
    m_shownGroupText.clear();
    m_coursesText->clear();
    ClearAttribBtn_Click();
    m_okBtn->setEnabled(false);
    GroupMembersChanged = false;
}

// ---------------------------------------------------------------- save

ContactRecord frmAddContact::gatherRecord() const
{
    ContactRecord c;
    c.designation = lookupKey(*m_desList);
    c.forename = m_forname->text();
    c.surname = m_surname->text();
    c.addr1 = m_addr[0]->text();
    c.addr2 = m_addr[1]->text();
    c.addr3 = m_addr[2]->text();
    c.addr4 = m_addr[3]->text();
    const QDate dob = m_dob->value();
    // The date becomes one number in the order year, month, day: 7 March 1985 gives 1985 * 10000 +
    // 3 * 100 + 7 = 19850307. An empty date is stored as 0.
    c.dob = dob.isValid() ? dob.year() * 10000 + dob.month() * 100 + dob.day() : 0;
    c.county = lookupKey(*m_countyList);
    c.postcode = m_postcode->text();
    c.city = lookupKey(*m_cityList);
    c.country = lookupKey(*m_countryList);
    c.telEve = m_televe->text();
    c.telDay = m_telday->text();
    c.telExt = m_telExt->text();
    c.fax = m_fax->text();
    c.email = m_email->text();
    c.url = m_url->text();
    c.ethnicGroup = lookupKey(*m_ethnicList);
    c.sexCode = m_sexList->currentData32();
    c.notes = m_notes->toPlainText();
    c.organRef = lookupKey(*m_organList);
    c.contactContactRef = lookupKey(*m_contactList); // the new-contact entry (0) is none (1)
    c.jobTitle = m_jobTitle->text();
    c.referenceID = m_refID[0]->text();
    c.altRef1 = m_refID[1]->text();
    c.altRef2 = m_refID[2]->text();
    c.altRef3 = m_refID[3]->text();
    c.altRef4 = m_refID[4]->text();
    return c;
}

void frmAddContact::OkBtn_Click()
{
    Save();
}

// Checks, writes and then brings the screen in line with what was stored. It returns false, with
// the typed text still on screen, when a check or the write fails. Form_Unload and Browse rely on
// that to stay on the record.
bool frmAddContact::Save()
{
    // Tested before the names, because ContactDeleted empties the name boxes and so marks their
    // labels. In the other order the person would be told to fill in names for a contact that no
    // longer exists.
    if (m_recordGone) {
        dlg::messageBox(RecordMissingText(), dlg::OkOnly | dlg::Exclamation,
                        m_okTag.isEmpty() ? QStringLiteral("Add Contact") : QStringLiteral("Update Contact"));
        return false;
    }
    if (IsLabelWarned(m_label[1]) || IsLabelWarned(m_label[2])) {
        // The missing fields are on the first tab, which may not be the one showing.
        m_tabs->setCurrentIndex(0);
        ReportMissingFields({m_label[1], m_label[2]}, u'\r');
        return false;
    }

    WaitCursor wait;
    const bool adding = m_okTag.isEmpty();
    ContactSave save;
    // Key 0 stands for a contact that is still to be created. An update sends the known key,
    // together with the record as last shown.
    save.contactRef = adding ? 0 : m_okTag.toInt();
    save.record = gatherRecord();
    save.shown = m_shown;
    save.usedCriteria = m_usedCriteria;
    save.rolesInfo = m_rolesInfo;
    // The members are written under the group they were shown for, whatever the combo shows.
    if (!adding && GroupMembersChanged && m_shownGroupRef > 0) {
        save.groupMembers = m_linkInfo;
        save.groupRef = m_shownGroupRef;
    }
    save.attribList = m_attribList;

    // One transaction: a failure leaves the stored contact as it was and this screen as typed.
    // An entry another copy deleted meanwhile is named, and its list read again for a new choice.
    const struct {
        RecordTable record;
        qint32 key;
        const char* noun;
        ctl::ComboBox* combo;
        qint32 listKind;
    } lookups[] = {
        {records::Title, save.record.designation, "title", m_desList, 1},
        {records::Town, save.record.city, "town", m_cityList, 2},
        {records::County, save.record.county, "county", m_countyList, 3},
        {records::Country, save.record.country, "country", m_countryList, 4},
        {records::EthnicGroup, save.record.ethnicGroup, "ethnic group", m_ethnicList, 5},
        {records::Organisation, save.record.organRef, "organisation", m_organList, 9},
    };
    QList<NamedRecord> named{{records::Contact, save.contactRef, QStringLiteral("contact"),
                              save.record.surname + QStringLiteral(", ") + save.record.forename, true}};
    for (const auto& l : lookups)
        named.append({l.record, l.key, QLatin1String(l.noun), l.combo->currentText()});
    // Built before the write, while the combos still show the texts being saved, and asked after
    // it which entries have gone in the meantime.
    const RecordNames names(named);
    const qint32 result = Contact_SaveContact(save);
    if (adding)
        DialogResult = result;
    // Runs before the result is tested, because a vanished title or town can be the very reason
    // for a failure. Only the lists concerned are read again.
    for (const auto& l : lookups)
        if (names.wentMeanwhile(l.record))
            ChooseLookupAgain(*l.combo, [&l] { FillComboByKind(l.listKind, *l.combo, true); });
    if (result <= 0)
        return false;

    const qint32 key = result;
    m_recChange = true;
    // From here on this is the stored state that the next save is compared with.
    m_shown = save.record;
    if (adding) {
        // The key must be in place before ClearGBtn_Click, which writes it into the row for this
        // contact. It also turns the next Save into an update, so pressing the button twice does
        // not create the contact twice.
        m_okTag = QString::number(key);
        m_okBtn->setText(QStringLiteral("&Update Record"));
        setCaption(m_surname->text() + QStringLiteral(", ") + m_forname->text());
        ClearGBtn_Click();
        m_tabs->setTabEnabled(kGroupsTab, true);
        m_tabs->setTabEnabled(kCoursesTab, true);
        if (GetSecurityRight(ContactEditArea) >= 3)
            m_editBtn->show();
    }
    // The members have just been stored, so their rows are all shown in bold, including those
    // newly added.
    if (save.groupMembers) {
        for (ctl::ListItem* item : m_linkInfo->items())
            item->setBold(true);
    }

    // Asked only after the contact is committed, so its answer cannot undo the save.
    bool shownAgain = false;
    const qint32 organRef = m_organList->currentData32();
    // Key 1 is the placeholder for no organisation, so only keys from 2 up are checked for
    // characteristics the contact might take over.
    if (!m_organList->currentText().isEmpty() && organRef > 1 && Organisation_CheckCharswithContact(organRef, key)) {
        if (dlg::messageBox(QStringLiteral("Would you like to apply the Organisation Characteristics to this Contact?"),
                            dlg::YesNo | dlg::Question, QStringLiteral("Organisation Characteristics"))
            == dlg::Yes) {
            Organisation_AddSingleContactConcession(organRef, key);
            // The added characteristics are in the database and not yet in the list on screen, so
            // the contact is read again. shownAgain prevents a second read below.
            Contact_ShowContact(*this, key);
            shownAgain = true;
        }
    }
    // Another copy's changes to the fields not typed into show with what was saved.
    if (!shownAgain && !adding) {
        Contact_ShowContact(*this, key);
        shownAgain = true;
    }

    // Cleared only now, because showing the contact again fills the fields and sets m_warn through
    // the change handlers.
    GroupMembersChanged = false;
    m_warn = false;
    m_mainRefBtn->show();
    // Reached with editing still on after an add that was not shown again. It switches the editor
    // to viewing mode, which also loads the tree of groups.
    if (!shownAgain && isEditing())
        EditBtn_Click();
    return true;
}

// ---------------------------------------------------------------- new, clear, exit

void frmAddContact::NewBtn_Click()
{
    // A new contact has to be typed in, so viewing mode is left first. This happens while m_okTag
    // still holds the previous contact's key.
    if (!isEditing())
        EditBtn_Click();
    m_forname->clear();
    // If the box was already empty, clear() emits nothing, so the label is marked by this direct
    // call. Both calls set m_warn, which is why it is reset after them.
    Forname_Change();
    m_warn = false;
    m_okBtn->setText(QStringLiteral("&Add Record"));
    // The empty tag is what makes the next Save an add. It goes together with the button's
    // caption, which has to say the same.
    m_okTag.clear();
    m_recordGone = false;
    m_okBtn->setEnabled(true);
    for (QPushButton* b : {m_prevBtn, m_nextBtn, m_editBtn, m_mainRefBtn})
        b->hide();
    m_tabs->setCurrentIndex(0);
    m_tabs->setTabEnabled(kGroupsTab, false);
    m_tabs->setTabEnabled(kCoursesTab, false);
    // An empty browse set leaves Browse without a valid target, so the new record cannot be left
    // through the earlier set.
    m_cGroup->clear();
}

void frmAddContact::ClearBtn_Click()
{
    ResetForm();
}

void frmAddContact::ResetForm()
{
    WaitCursor wait;
    for (QLineEdit* box : {m_refID[0], m_refID[1], m_refID[2], m_refID[3], m_refID[4], m_addr[0], m_addr[1], m_addr[2],
                           m_addr[3], m_postcode, m_televe, m_telday, m_telExt, m_fax, m_email, m_url, m_jobTitle})
        box->clear();
    m_notes->clear();
    for (ctl::ComboBox* combo : {m_desList, m_cityList, m_countyList, m_countryList, m_ethnicList, m_organList}) {
        if (combo->count() > 0)
            chooseEntry(*combo, 0);
    }
    if (m_sexList->count() > 2)
        m_sexList->setListIndex(2);
    // No emergency contact: the placeholder where listed, else the new-contact entry, which
    // is saved as none too.
    const int none = m_contactList->findEntryData(1);
    if (m_contactList->count() > 0)
        m_contactList->setListIndex(none >= 0 ? none : 0);
    // With nothing applied, both lists are left as they are and this step marks no change.
    if (m_usedCriteria->count() > 0) {
        m_usedCriteria->clearItems();
        FillListViewByKind(6, *m_availCriteria);
        m_warn = true;
    }
    m_linkList->setListIndex(-1);
    m_groupNameList->setListIndex(-1);
    m_linkInfo->clearItems();
    ClearGBtn_Click();
    ClearAttribBtn_Click();
}

void frmAddContact::ExitBtn_Click()
{
    reject();
}

// QDialog sends Escape and the window's close button here too, so every way of closing passes the
// question about unsaved changes. The timer stops only once the close is certain, as a cancelled
// one must keep the save button painted.
void frmAddContact::reject()
{
    if (Form_Unload()) {
        m_timer1->stop();
        QDialog::reject();
    }
}

// Decides whether the dialog may close and sets the result for the caller. Returning false keeps
// it open, after Cancel or after a save that failed.
bool frmAddContact::Form_Unload()
{
    const QList<const Lookup*> pending = pendingLookups();
    // A typed entry not yet accepted has set no flag, since the index has not changed. It counts
    // as a change here, or it would be lost without a question.
    if (!pending.isEmpty())
        m_warn = true;
    if (m_warn || GroupMembersChanged) {
        const int answer = AskToSaveBeforeClosing();
        if (answer == dlg::Cancel)
            return false;
        if (answer == dlg::Yes) {
            // Accepting the texts first gives each combo a valid key, which gatherRecord then
            // reads. The list was taken beforehand, so it still names the boxes even if the focus
            // has moved.
            for (const Lookup* lookup : pending)
                Lookup_Validate(*lookup);
            // A failed save keeps the editor open; RecChange keeps what earlier saves wrote.
            if (!Save())
                return false;
        } else {
            // Leaving without saving writes nothing, not even a typed new entry as the
            // focus leaves its box.
            m_discarding = true;
        }
    }
    // The key is returned if this editor has stored something, even if the last changes were
    // dropped. Contact 57, saved once and then altered and closed with No, still gives 57, so the
    // caller knows to refresh. A contact that was only looked at gives 0.
    DialogResult = (!m_okTag.isEmpty() && m_recChange) ? m_okTag.toInt() : 0;
    return true;
}

// ---------------------------------------------------------------- viewing and editing

bool frmAddContact::isEditing() const
{
    return !m_forname->isReadOnly();
}

void frmAddContact::EditBtn_Click()
{
    {
        WaitCursor wait;
        const bool toEditing = !isEditing();
        // The tree is filled before it becomes visible, so viewing mode shows the groups as stored
        // now and not as they were at the last switch.
        if (!toEditing)
            Contact_ShowGroup_Tree(m_okTag.toInt(), *m_groupTree);
        setEditing(toEditing);
    }
    // setEditing goes by the mode alone and knows nothing of rights, so the rights are applied
    // after each switch to have the last word.
    ApplyUserRights();
}

// Shows, enables or locks everything that differs between the two modes. Text boxes become
// read-only and not disabled, so their text can still be selected and copied, while combos and the
// date picker are disabled. The attribute tree is not touched here, as its handlers check
// isEditing themselves.
void frmAddContact::setEditing(bool editing)
{
    m_editOrgBtn->setVisible(editing);
    m_okBtn->setVisible(editing);
    m_eBtn->setVisible(!editing);
    m_goBtn->setVisible(!editing);
    for (QWidget* w :
         {static_cast<QWidget*>(m_desList), static_cast<QWidget*>(m_countyList), static_cast<QWidget*>(m_cityList),
          static_cast<QWidget*>(m_countryList), static_cast<QWidget*>(m_ethnicList), static_cast<QWidget*>(m_organList),
          static_cast<QWidget*>(m_sexList), static_cast<QWidget*>(m_contactList), static_cast<QWidget*>(m_dob)})
        w->setEnabled(editing);
    for (QLineEdit* box :
         {m_forname, m_surname, m_addr[0], m_addr[1], m_addr[2], m_addr[3], m_postcode, m_televe, m_telday, m_telExt,
          m_fax, m_email, m_url, m_jobTitle, m_refID[0], m_refID[1], m_refID[2], m_refID[3], m_refID[4]})
        box->setReadOnly(!editing);
    m_notes->setReadOnly(!editing);
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_newCBtn,   m_addCBtn,   m_remCBtn,   m_clearCBtn,     m_availCriteria, m_availLbl,      m_clearBtn,
             m_remBtn,    m_viewBtn,   m_refBtn,    m_clearLinksBtn, m_makeLinkBtn,   m_selectBtn,     m_remGBtn,
             m_clearGBtn, m_groupList, m_linkInfo,  m_linkList,      m_groupNameList, m_groupLbl,      m_linkLbl,
             m_roleList,  m_rate,      m_startDate, m_endDate,       m_addRoleBtn,    m_deleteRoleBtn, m_roleLbl,
             m_rateLbl,   m_startLbl,  m_endLbl,    m_clearAttribBtn})
        w->setVisible(editing);
    m_groupTree->setVisible(!editing);
    m_groupTreeLbl->setVisible(!editing);
    m_groupEditing->setVisible(editing);
    // The button names the mode it leads to, not the one that is on.
    m_editBtn->setText(editing ? QStringLiteral("&View") : QStringLiteral("&Edit"));
    if (editing) {
        // Not twice over when a browsing editor is switched back and forth.
        if (!Caption().startsWith(kEditingPrefix))
            setCaption(kEditingPrefix + Caption());
    } else if (m_cGroup->count() <= 1) {
        setCaption(m_surname->text() + QStringLiteral(", ") + m_forname->text());
    }
}

// Applies the user's right for each area to the controls. A level of 2 or less closes the lookups
// concerned, so that an existing entry can be chosen but no typed one added. The levels build on
// each other: with level 2 for contacts the New Contact button appears, and from level 3 the Edit
// button as well, once a contact is stored.
void frmAddContact::ApplyUserRights()
{
    // Only shows, disables, locks or closes: a later run never undoes an earlier one.
    if (GetSecurityRight(RightsArea::Contacts) >= 3 && !m_okTag.isEmpty())
        m_editBtn->show();
    const std::pair<int, ctl::ComboBox*> closable[] = {{RightsArea::Titles, m_desList},
                                                       {RightsArea::Cities, m_cityList},
                                                       {RightsArea::Counties, m_countyList},
                                                       {RightsArea::Countries, m_countryList},
                                                       {RightsArea::EthnicTypes, m_ethnicList}};
    for (const auto& [area, combo] : closable) {
        if (GetSecurityRight(qint16(area)) <= 2)
            SetLookupClosed(combo, true);
    }
    if (GetSecurityRight(RightsArea::Characteristics) <= 2)
        m_newCBtn->setEnabled(false);
    if (GetSecurityRight(RightsArea::Organisations) <= 2)
        SetLookupClosed(m_organList, true);
    if (GetSecurityRight(RightsArea::Groups) <= 2)
        SetLookupClosed(m_groupNameList, true);
    if (GetSecurityRight(RightsArea::GroupTypes) <= 2)
        SetLookupClosed(m_linkList, true);
    // Charge rates need level 9, well above the other areas. The box is locked and not hidden, so
    // the rate can still be read.
    if (GetSecurityRight(RightsArea::RoleChargeRates) < 9)
        m_rate->setReadOnly(true);
    if (GetSecurityRight(RightsArea::Organisations) < 3)
        m_editOrgBtn->setEnabled(false);
    if (GetSecurityRight(RightsArea::Contacts) >= 2 && !SubEditor)
        m_newBtn->show();
}

// ---------------------------------------------------------------- browsing

void frmAddContact::SetBrowseSet(const QList<qint32>& keys, qint32 currentRef)
{
    m_cGroup->clear();
    int current = -1;
    for (qint32 key : keys) {
        auto* item = new QListWidgetItem(QString::number(key), m_cGroup);
        item->setData(Qt::UserRole, key);
        // Keeps the first match if a key is listed twice. A key that is not listed leaves -1,
        // which becomes row 0 below.
        if (key == currentRef && current < 0)
            current = m_cGroup->count() - 1;
    }
    m_cGroup->setCurrentRow(qMax(current, 0));
    // With one contact or none there is nowhere to go, so the two buttons stay hidden and the
    // caption gets no position.
    if (m_cGroup->count() <= 1)
        return;
    const int position = m_cGroup->currentRow();
    m_prevBtn->show();
    m_nextBtn->show();
    m_prevBtn->setEnabled(position > 0);
    m_nextBtn->setEnabled(position < m_cGroup->count() - 1);
    setCaption(Caption() + QStringLiteral(" (RECORD %1 OF %2)").arg(position + 1).arg(m_cGroup->count()));
}

void frmAddContact::NextBtn_Click()
{
    Browse(1);
}

void frmAddContact::PrevBtn_Click()
{
    Browse(-1);
}

// Moves one row back or forward in the browse set and shows that contact. Nothing is asked or
// changed when the step would leave the set, so the range is tested first.
void frmAddContact::Browse(int step)
{
    const int target = m_cGroup->currentRow() + step;
    if (target < 0 || target >= m_cGroup->count())
        return;
    const QList<const Lookup*> pending = pendingLookups();
    if (!pending.isEmpty())
        m_warn = true;
    if (m_warn || GroupMembersChanged) {
        const int answer = dlg::messageBox(QStringLiteral("Okay to update record?"), dlg::YesNo | dlg::Question,
                                           QStringLiteral("Record Changed"));
        // There is no Cancel here, so any answer other than Yes moves on without storing the
        // changes.
        if (answer == dlg::Yes) {
            for (const Lookup* lookup : pending)
                Lookup_Validate(*lookup);
            // A failed save keeps the record on show with what was typed.
            if (!Save())
                return;
        } else {
            // The next contact's load replaces the typed text, which is not to be stored.
            for (const Lookup* lookup : pending)
                lookup->combo->setEditText(lookup->combo->itemText(qMax(0, lookup->combo->currentIndex())));
        }
    }
    WaitCursor wait;
    // The position moves only now, after a possible save has succeeded. An early return above
    // leaves the row, the buttons and the contact on show in agreement.
    m_cGroup->setCurrentRow(target);
    m_nextBtn->setEnabled(target < m_cGroup->count() - 1);
    m_prevBtn->setEnabled(target > 0);
    const qint32 key = m_cGroup->item(target)->data(Qt::UserRole).toInt();
    m_okTag = QString::number(key);
    Contact_ShowContact(*this, key);
    showOrganisation();
    // The position is added to whatever caption is set at this point, so this has to follow
    // Contact_ShowContact.
    setCaption(Caption() + QStringLiteral(" (RECORD %1 OF %2)").arg(target + 1).arg(m_cGroup->count()));
    // Loading the contact has set m_warn through the change signals. Without this reset, the next
    // step would ask about changes nobody made.
    m_warn = false;
    GroupMembersChanged = false;
}

void frmAddContact::MainRefBtn_Click()
{
    // A record that has not been stored yet has no key, and so nothing to read again.
    if (m_okTag.isEmpty())
        return;
    Contact_ShowContact(*this, m_okTag.toInt());
    // The same organisation chosen again shows what is stored for it now.
    showOrganisation();
}

// ---------------------------------------------------------------- opening from other screens

namespace {

// Runs one editor from creation to deletion and returns its result. The setup step gets the
// finished dialog before it is shown. DialogResult is zeroed first, so that a value left by an
// earlier dialog is not taken for this one's, and Form_Unload sets it when the editor closes.
template <class Setup>
int runContactEditor(QWidget* parent, Setup setup)
{
    DialogResult = 0;
    QPointer<frmAddContact> editor = new frmAddContact(parent);
    setup(*editor);
    dlg::showModal(editor);
    // The pointer is already null if the parent destroyed the editor during the modal loop, and
    // the delete then does nothing.
    delete editor.data();
    return DialogResult;
}

} // namespace

int OpenContactEditor(int mode, int contactRef, QWidget* parent)
{
    return runContactEditor(parent, [&](frmAddContact& editor) {
        // Showing needs both the mode and a positive key; every other combination opens an empty
        // new record. The Courses tab is then closed until Save enables it, while the Groups tab
        // is closed already by buildScreen.
        if (mode == ContactEditorShow && contactRef > 0)
            Contact_ShowContact(editor, contactRef);
        else
            editor.SSActiveTabs1().setTabEnabled(kCoursesTab, false);
    });
}

int OpenContactEditorBrowsing(const QList<qint32>& browseSet, int contactRef, QWidget* parent)
{
    return runContactEditor(parent, [&](frmAddContact& editor) {
        // The contact comes first, since SetBrowseSet adds the position to the caption and would
        // otherwise extend the one for a new record.
        Contact_ShowContact(editor, contactRef);
        editor.SetBrowseSet(browseSet, contactRef);
    });
}
