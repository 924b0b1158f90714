/*
 * Lets the user pick one of seven contact reports, walks only the pages that report needs, and
 * runs it. Form_Load fills the lists and takes the ticks from shared arrays; RepList_Click lays
 * out the route for the chosen report, and the navigation buttons move CurrentPage along it.
 * Finish writes the ticks back, gathers the other choices and calls the report procedure. Two
 * numberings meet here, both from 1: CurrentPage is a step on the route, and PagePath gives the
 * page shown at that step.
 */
#include "reports/frmContactWiz.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/System.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "reports/ContactReports.h"
#include "reports/WizardSupport.h"
#include "shell/SSWizardNavBar.h"
#include "shell/WizardFrame.h"
#include "shell/ScreenRegistry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A caption and its number. For the report list the number is what RepList_Click and finish switch
// on; for the two tick lists it is the slot in the array of stored ticks.
struct Item {
    const char* text;
    int code;
};

const Item kContactReports[] = {
    {"Contact Details", 1},
    {"Staff Details", 2},
    {"Characteristics & Discounts", 3},
    {"Organisations", 4},
    {"Contacts by Characteristic", 5},
    {"Contacts, ordered by Group Type then Group", 6},
    {"Contacts, ordered by Group then Group Type", 7},
};

// Row order is only the order on screen; the number ties a row to its slot in ContactReportFields.
// The numbers cover 0 to 32 with no gap or repeat, so the array needs at least 33 slots, and a
// repeated number would make two rows overwrite one slot.
const Item kBasic[] = {
    {"Reference IDs", 16},
    {"Gender", 0},
    {"Date of Birth", 1},
    {"Personal Data:  Address", 2},
    {"Personal Data:  City", 3},
    {"Personal Data:  State/County", 4},
    {"Personal Data:  Zip/Postcode", 5},
    {"Personal Data:  Country", 6},
    {"Personal Data:  Telephone Number", 7},
    {"Personal Data:  Fax Number", 17},
    {"Personal Data:  Email Address", 18},
    {"Personal Data:  Website URL", 19},
    {"Personal Data:  Ethnic Type", 9},
    {"Personal Data:  Emergency Contact", 10},
    {"Personal Data:  Notes", 11},
    {"Personal Data:  Characteristics", 12},
    {"Personal Data:  Groups", 14},
    {"Personal Data:  Courses Attended", 13},
    {"Personal Data:  Courses Taught or Contributed to", 15},
    {"Status, Position or Job Title", 20},
    {"Organisation Name", 8},
    {"Organisation:  Reference ID", 32},
    {"Organisation:  Address", 21},
    {"Organisation:  City", 22},
    {"Organisation:  State/County", 23},
    {"Organisation:  Zip/Postcode", 24},
    {"Organisation:  Country", 25},
    {"Organisation:  Telephone Number", 26},
    {"Organisation:  Out-of-hours Telephone Number", 30},
    {"Organisation:  Fax Number", 27},
    {"Organisation:  Email Address", 28},
    {"Organisation:  Website URL", 29},
    {"Organisation:  Notes", 31},
};

// The same scheme for OrgReportFields, with slots 0 to 11: "Reference ID" is listed first but kept
// in slot 11.
const Item kOrgDetails[] = {
    {"Reference ID", 11},
    {"Address", 0},
    {"City", 1},
    {"State/County", 2},
    {"Zip/Postcode", 3},
    {"Country", 4},
    {"Telephone Number", 5},
    {"Out-of-hours Telephone Number", 10},
    {"Fax Number", 6},
    {"Email Address", 7},
    {"Website URL", 8},
    {"Contacts associated with this organisation", 9},
};

ctl::ListView* makeTickList(QWidget* parent, const QString& name)
{
    auto* list = Named(new ctl::ListView(parent), name);
    list->setColumns({QString()});
    list->header()->hide();
    list->setCheckboxes(true);
    list->setRootIsDecorated(false);
    return list;
}

// Clears the list first, so a Retry of Form_Load doesn't add the rows twice. The tag, not the
// row's position, is what showTicks and storeTicks go by.
template <size_t N>
void fillTickList(ctl::ListView* list, const Item (&items)[N])
{
    list->clearItems();
    for (const Item& item : items)
        list->addItem(QStringLiteral("?%1").arg(item.code), QLatin1String(item.text))->setTag(item.code);
}

// Ticks stored as 1 and 0; any value above 0 read as ticked.
template <size_t N, size_t M>
void showTicks(ctl::ListView* list, const std::array<qint16, M>& fields, const Item (&)[N])
{
    // The first row of Basic, "Reference IDs", has tag 16 and so takes its tick from fields[16].
    // Each tag must be below M, as the index isn't checked.
    for (ctl::ListItem* item : list->items())
        item->setChecked(fields[size_t(item->tag().toInt())] != 0);
}

// Writes the slot of each listed row, ticked or not, so a tick taken away is cleared in the array
// too.
template <size_t M>
void storeTicks(ctl::ListView* list, std::array<qint16, M>& fields)
{
    for (ctl::ListItem* item : list->items())
        fields[size_t(item->tag().toInt())] = item->isChecked() ? 1 : 0;
}

// Qt makes radio buttons with the same parent exclude each other, so the group box passed as
// parent decides which options form one choice.
QRadioButton* option(QWidget* parent, const QString& name, const char* caption, QLayout* layout)
{
    auto* b = Named(new QRadioButton(QLatin1String(caption), parent), name);
    layout->addWidget(b);
    return b;
}

} // namespace

frmContactWiz::frmContactWiz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmContactWiz"));
    setWindowTitle(QStringLiteral("Report Wizard"));
    // The frame the CSV wizards use too; the report wizards show its Help button.
    const WizardFrame frame = MakeWizardFrame(
        this, {QStringLiteral("Welcome to the Contact Report Wizard"), QStringLiteral("Contact Report"),
               QStringLiteral("Selecting Relevant Information"), QStringLiteral("Processing Report"),
               QStringLiteral("Organisations")});
    Title = frame.title;
    SSActiveTabs1 = frame.pages;
    SSWizardNavBar1 = frame.navBar;
    SSWizardNavBar1->cmdNav(SSWizardNavBar::Help)->show();
    const QList<QWidget*>& pages = frame.page;

    // Page 1: the report.
    {
        const ReportChoicePage first = MakeReportChoicePage(pages[0], QStringLiteral("Select report:"));
        RepList = first.repList;
        HTMLopt = first.htmlOpt;
    }
    // Page 2: contacts, layout, name format.
    {
        auto* box = new QVBoxLayout(pages[1]);
        auto* consider = Named(new QGroupBox(QStringLiteral("The report is to consider:"), pages[1]),
                               QStringLiteral("Frame1"));
        auto* considerBox = new QVBoxLayout(consider);
        ConOpt[0] = option(consider, QStringLiteral("ConOpt_0"), "All Contacts", considerBox);
        ConOpt[1] = option(consider, QStringLiteral("ConOpt_1"), "Selected Contacts Only", considerBox);
        auto* layout = Named(new QGroupBox(QStringLiteral("Layout:"), pages[1]), QStringLiteral("Frame2"));
        auto* layoutBox = new QVBoxLayout(layout);
        LayOpt[0] = option(layout, QStringLiteral("LayOpt_0"), "One item per line", layoutBox);
        LayOpt[1] = option(layout, QStringLiteral("LayOpt_1"), "Tabular layout", layoutBox);
        auto* names = Named(new QGroupBox(QStringLiteral("Name Format"), pages[1]), QStringLiteral("Frame3"));
        auto* namesBox = new QVBoxLayout(names);
        const char* const formats[] = {"Mr Name1 Name2", "Name1 Name2", "Name2, Name1 (Mr)", "Name2, Name1"};
        for (int i = 0; i < 4; ++i)
            nameOpt[size_t(i)] = option(names, QStringLiteral("nameOpt_%1").arg(i), formats[i], namesBox);
        box->addWidget(consider);
        box->addWidget(layout);
        box->addWidget(names);
        box->addStretch();
    }
    // Page 3: the contact details.
    {
        auto* box = new QVBoxLayout(pages[2]);
        Basic = makeTickList(pages[2], QStringLiteral("Basic"));
        box->addWidget(MakeLabel(pages[2], QStringLiteral("Label3"),
                                 QStringLiteral("Include the following contact details:"), Basic));
        box->addWidget(Basic);
    }
    // Page 4: processing.
    {
        auto* box = new QVBoxLayout(pages[3]);
        ProgBar = Named(new QProgressBar(pages[3]), QStringLiteral("ProgBar"));
        box->addWidget(
            MakeLabel(pages[3], QStringLiteral("Label4"), QStringLiteral("The report is being generated..."), ProgBar));
        box->addWidget(ProgBar);
        box->addStretch();
    }
    // Page 5: organisations.
    {
        auto* box = new QVBoxLayout(pages[4]);
        auto* layout = Named(new QGroupBox(QStringLiteral("Layout:"), pages[4]), QStringLiteral("Frame5"));
        auto* layoutBox = new QVBoxLayout(layout);
        // The order is the reverse of page 2: there index 0 is one item per line and 1 is tabular,
        // here 2 is tabular and 3 is one item per line. finish relies on these positions.
        LayOpt[2] = option(layout, QStringLiteral("LayOpt_2"), "Tabular layout", layoutBox);
        LayOpt[3] = option(layout, QStringLiteral("LayOpt_3"), "One item per line", layoutBox);
        OrgDetails = makeTickList(pages[4], QStringLiteral("OrgDetails"));
        box->addWidget(layout);
        box->addWidget(
            MakeLabel(pages[4], QStringLiteral("Label5"), QStringLiteral("Include the following data:"), OrgDetails));
        box->addWidget(OrgDetails);
    }
    LayOpt[0]->setChecked(true);
    LayOpt[3]->setChecked(true);
    nameOpt[3]->setChecked(true);

    connect(SSWizardNavBar1, &SSWizardNavBar::OnNavButton, this, [this](int i) { SSWizardNavBar1_OnNavButton(i); });
    connect(RepList, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { RepList_Click(); });
}

int frmContactWiz::reportCode() const
{
    return RepList->currentData32();
}

void frmContactWiz::Form_Load()
{
    RunWizardHandler([this] {
        SSWizardNavBar1->setNavigationMode(1);
        SSWizardNavBar1->SetTabControl(SSActiveTabs1);
        SSActiveTabs1->setCurrentIndex(0);
        for (int k = 0; k < 4; ++k)
            AltRefLabels[size_t(k)] = GetSystemValue(3 + k);
        {
            // Clearing and filling the list changes its current index, which would run
            // RepList_Click on a half-filled list. The signals are held back, and the one call at
            // the end of this handler does the work instead.
            const QSignalBlocker quiet(RepList);
            RepList->clear();
            for (const Item& r : kContactReports)
                RepList->addEntry(QLatin1String(r.text), r.code);
            RepList->setListIndex(0);
        }
        fillTickList(Basic, kBasic);
        showTicks(Basic, ContactReportFields, kBasic);
        fillTickList(OrgDetails, kOrgDetails);
        showTicks(OrgDetails, OrgReportFields, kOrgDetails);
        // Slot 0 is a filler, so that a page number indexes its title directly.
        PageTitles = {QString(),
                      QStringLiteral("Welcome to the Contact Report Wizard"),
                      QStringLiteral("Contact Report"),
                      QStringLiteral("Selecting Relevant Information"),
                      QStringLiteral("Processing Report"),
                      QStringLiteral("Organisations")};
        Title->setText(PageTitles[1]);
        CurrentPage = 1;
        HTMLopt->setChecked(HtmlTableBorder == 1);
        CurrencySymbol = GetSystemValue(2);
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, true);
        // Needs the list filled and an entry chosen. Report 1 has four steps, so Next ends up on
        // and Finish off, whatever was set before.
        RepList_Click();
    });
}

// Lays out the route: PagePath[step] is the page shown at that step and PageCount the number of
// steps. The last step is page 4, processing, in every case. Report 4 gives pages 1, 5, 4; report
// 1 gives 1, 2, 3, 4. Slots above PageCount may still hold an earlier route and aren't read.
void frmContactWiz::RepList_Click()
{
    LayOpt[0]->setEnabled(true);
    PagePath[1] = 1;
    switch (reportCode()) {
    case 3:
        PageCount = 2;
        PagePath[2] = 4;
        break;
    case 4:
        PageCount = 3;
        PagePath[2] = 5;
        PagePath[3] = 4;
        break;
    case 6:
    case 7:
        // Always tabular.
        LayOpt[0]->setEnabled(false);
        LayOpt[1]->setChecked(true);
        [[fallthrough]];
    default:
        PageCount = 4;
        PagePath[2] = 2;
        PagePath[3] = 3;
        PagePath[4] = 4;
        break;
    }
    // With two steps nothing lies between choosing and processing, so report 3 offers Finish on
    // the first page and no Next.
    const bool more = PageCount > 2;
    SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Next, more);
    SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, !more);
}

// Tabs count from 0 and pages from 1: for report 4, step 2 is page 5, which is tab 4.
void frmContactWiz::showPathPage()
{
    const int page = PagePath[size_t(CurrentPage)];
    SSActiveTabs1->setCurrentIndex(page - 1);
    Title->setText(PageTitles[size_t(page)]);
}

void frmContactWiz::updateButtons()
{
    const int page = PagePath[size_t(CurrentPage)];
    if (page == 1) {
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Back, false);
        RepList_Click();
    } else if (CurrentPage == PageCount - 1 || page == 4) {
        // The last page before processing, or processing itself after a report. Next must not lead
        // to page 4, which only finish shows. The test for page 4 is needed because finish leaves
        // CurrentPage equal to PageCount.
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Next, false);
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Back, true);
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, true);
    } else {
        // Finish keeps the state the navigation handler gave it: on from the second step, so the
        // user may skip the detail page.
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Next, true);
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Back, true);
    }
}

// Help, Cancel and moves beyond either end return at once; the other buttons go on to
// updateButtons, which has the last word on their state.
void frmContactWiz::SSWizardNavBar1_OnNavButton(int index)
{
    RunWizardHandler([this, index] {
        switch (index) {
        case SSWizardNavBar::Help: ShowWizardHelp(this); return;
        case SSWizardNavBar::Cancel: reject(); return;
        case SSWizardNavBar::Back:
            if (CurrentPage <= 1)
                return;
            --CurrentPage;
            showPathPage();
            // Stepping back to page 1 turns Finish off here, but updateButtons then turns it on
            // again for report 3.
            SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, CurrentPage >= 2);
            break;
        case SSWizardNavBar::Next:
            // Stops one step short of the end: on a route of four steps, Next goes no further than
            // step 3.
            if (CurrentPage >= PageCount - 1)
                return;
            ++CurrentPage;
            showPathPage();
            SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, true);
            break;
        case SSWizardNavBar::Finish: finish(); break;
        default: return;
        }
        updateButtons();
    });
}

// Jumps to the last step from wherever the user is; pages passed over count with their current
// settings. With CurrentPage at the end, Back returns to the last page of choices.
void frmContactWiz::finish()
{
    CurrentPage = PageCount;
    for (int b : {SSWizardNavBar::Finish, SSWizardNavBar::Next, SSWizardNavBar::Back})
        SSWizardNavBar1->EnableNavButton(b, false);
    Title->setText(PageTitles[4]);
    // Drawn at once, since the report runs before control gets back to the event loop.
    Title->repaint();
    SSActiveTabs1->setCurrentIndex(3);
    {
        WaitCursor wait;
        // Kept in a shared variable, from which Form_Load sets the check box next time.
        HtmlTableBorder = HTMLopt->isChecked() ? 1 : 0;
        ContactReportChoices choices;
        choices.selectedOnly = ConOpt[1]->isChecked();
        choices.nameFormat = 3;
        for (int i = 0; i < 4; ++i) {
            if (nameOpt[size_t(i)]->isChecked()) {
                choices.nameFormat = i;
                break;
            }
        }
        choices.altRefLabels = AltRefLabels;
        choices.currencySymbol = CurrencySymbol;
        ReportRun run;
        run.owner = this;
        run.bar = ProgBar;
        run.title = windowTitle();
        const int code = reportCode();
        switch (code) {
        case 1:
        case 2:
            // Must come before the report call: the ticks aren't among its arguments, only in the
            // shared array. Reports 1 and 2 use the same procedure and differ in the where string
            // and the title number.
            SetUpChoiceParameters();
            Contact_Rep_HTML(LayOpt[1]->isChecked(),
                             code == 1 ? BuildWhereString(choices.selectedOnly)
                                       : BuildStaffWhereString(choices.selectedOnly),
                             BuildTitleString(code == 1 ? 0 : 1, choices.selectedOnly), choices, run);
            break;
        case 3: Concession_Rep_HTML(CurrencySymbol, run); break;
        case 4:
            SetUpOrgParameters();
            if (LayOpt[3]->isChecked())
                Org_Report_HTML(run);
            else
                Org_Report_Tabular_HTML(run);
            break;
        case 5:
        case 6:
        case 7: {
            SetUpChoiceParameters();
            const char* const suffixes[] = {", ordered by Characteristic", ", ordered by Group Type then Group",
                                            ", Ordered by Group then Group Type"};
            // Reports 5, 6 and 7 give 2, 3 and 4 as first argument and take suffix 0, 1 and 2, so
            // renumbering them in kContactReports would break both.
            Contact_Rep_Tabular_HTML(code - 3, BuildWhereString(choices.selectedOnly),
                                     BuildTitleString(0, choices.selectedOnly) + QLatin1String(suffixes[code - 5]),
                                     choices, run);
            break;
        }
        default: break;
        }
        ProgBar->setValue(ProgBar->maximum());
    }
    SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, true);
    SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Back, true);
}

void frmContactWiz::SetUpChoiceParameters()
{
    storeTicks(Basic, ContactReportFields);
}

void frmContactWiz::SetUpOrgParameters()
{
    storeTicks(OrgDetails, OrgReportFields);
}

void RegisterContactReportWizard()
{
    RegisterScreen(QStringLiteral("frmContactWiz"), [] {
        frmContactWiz* wizard = ReloadedScreen<frmContactWiz>();
        wizard->Form_Load();
        return wizard;
    });
    // From the main window there is no selection to offer.
    RegisterTool(QStringLiteral("ID_ContactReports"), [] {
        QDialog* wizard = LoadRegisteredScreen(QStringLiteral("frmContactWiz"));
        if (!wizard)
            return;
        auto* w = static_cast<frmContactWiz*>(wizard);
        w->ConOpt[1]->setEnabled(false);
        // Ticking this button also unticks the other one in its group, so finish reads
        // selectedOnly as false.
        w->ConOpt[0]->setChecked(true);
        dlg::showModal(wizard);
    });
}
