/*
 * Walks the user through up to four input tabs and generates a course report on a fifth. Form_Load
 * fills the controls from the shared report settings and course.dat, and must run before the
 * wizard is shown. Next writes the tabs for the chosen report into PagePath and CurrentPage steps
 * through them, so step and tab numbers differ. A ticked course is a tree node with image 7;
 * TickedCourseRefs is the text form that carries ticks across tree rebuilds and runs. Finish saves
 * the choices to the shared settings and calls the report function.
 */
#include "reports/frmCourseWiz.h"

#include "core/DecodeDateFunc.h"
#include "core/ErrorHandler.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/RefTable.h"
#include "core/System.h"
#include "core/TreeHelpers.h"
#include "courses/data/CourseModule.h"
#include "platform/controls/Controls.h"
#include "platform/controls/DatePicker.h"
#include "platform/dialogs/Dialogs.h"
#include "reports/CourseReports.h"
#include "reports/WizardSupport.h"
#include "shell/SSWizardNavBar.h"
#include "shell/WizardFrame.h"
#include "shell/ScreenRegistry.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The code, not the position, identifies a report: List Venues sits at index 5 but has code 7. A
// new entry needs its own case in finish, where an unlisted code produces no report.
const struct {
    const char* text;
    int code;
} kCourseReports[] = {
    {"Course Details", 1},    {"Attendance Report", 2},      {"Venue Utilisation", 3},
    {"Staff Utilisation", 4}, {"Facilities Utilisation", 5}, {"List Venues", 7},
    {"List Facilities", 8},   {"Transactions", 9},           {"Course Income & Expense Analysis", 10},
};

// Entry i is selected from, and saved to, CourseReportFields[i], so reordering the texts would
// attach saved settings to the wrong sections. Slot 5 of that array holds NoDates, so a sixth
// section would collide with it.
const char* const kSections[] = {"Basic Information", "Course Characteristics", "Students Enrolled", "Staff Employed",
                                 "Events"};

QString courseFile()
{
    return AppFile(QStringLiteral("course.dat"));
}

bool isCourseKey(const QString& key)
{
    return key.startsWith(QLatin1Char('?'));
}

// The course of a course node: the number after "?" up to the first character that is no digit.
qint32 courseOfKey(const QString& key)
{
    return LeadingNumber(key.mid(1));
}

// Form_Load uses this to turn the stored text of the period into picker values; finish makes the
// opposite trip with LongToDateString.
QDate dateOfText(const QString& text)
{
    return LongToDate(DateToLong(text));
}

} // namespace

frmCourseWiz::frmCourseWiz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCourseWiz"));
    setWindowTitle(QStringLiteral("Report Wizard"));
    // The frame the CSV wizards use too; the report wizards show its Help button.
    const WizardFrame frame = MakeWizardFrame(
        this, {QStringLiteral("Welcome to the Course Report Wizard"), QStringLiteral("Selecting Courses Subset"),
               QStringLiteral("Selecting Relevant Information"), QStringLiteral("Selecting Date Period"),
               QStringLiteral("Processing Report")});
    Title = frame.title;
    SSActiveTabs1 = frame.pages;
    SSWizardNavBar1 = frame.navBar;
    SSWizardNavBar1->cmdNav(SSWizardNavBar::Help)->show();
    // Index 0 to 4 here is tab 1 to 5 in PagePath, so pages[3], the date page, is the tab 4 at
    // which Next stops.
    const QList<QWidget*>& pages = frame.page;
    {
        const ReportChoicePage first = MakeReportChoicePage(pages[0], QStringLiteral("Select Report:"));
        RepList = first.repList;
        HTMLopt = first.htmlOpt;
    }
    {
        auto* grid = new QGridLayout(pages[1]);
        CourseList = Named(new ctl::TreeView(pages[1]), QStringLiteral("CourseList"));
        CourseList->setHeaderHidden(true);
        CourseList->setScreenTicks(true);
        CourseList->setAccessibleName(QStringLiteral("Courses"));
        AllBtn = MakeButton(pages[1], QStringLiteral("AllBtn"), QStringLiteral("Select ALL"));
        ClearBtn = MakeButton(pages[1], QStringLiteral("ClearBtn"), QStringLiteral("Clear"));
        CheckView = Named(new QCheckBox(QStringLiteral("Simple List"), pages[1]), QStringLiteral("CheckView"));
        grid->addWidget(CourseList, 0, 0, 4, 1);
        grid->addWidget(AllBtn, 0, 1);
        grid->addWidget(ClearBtn, 1, 1);
        grid->addWidget(CheckView, 2, 1);
        grid->setRowStretch(3, 1);
    }
    {
        auto* box = new QVBoxLayout(pages[2]);
        RevList = Named(new QListWidget(pages[2]), QStringLiteral("RevList"));
        RevList->setSelectionMode(QAbstractItemView::MultiSelection);
        box->addWidget(MakeLabel(pages[2], QStringLiteral("Label3"),
                                 QStringLiteral("Include the following course details:"), RevList));
        box->addWidget(RevList);
    }
    {
        auto* grid = new QGridLayout(pages[3]);
        DateFrom = Named(new ctl::DatePicker(pages[3]), QStringLiteral("DateFrom"));
        DateTo = Named(new ctl::DatePicker(pages[3]), QStringLiteral("DateTo"));
        // finish converts both dates without testing for an empty one, so neither picker may be
        // left blank.
        DateFrom->setAllowEmpty(false);
        DateTo->setAllowEmpty(false);
        NoDates = Named(new QCheckBox(QStringLiteral("Don't consider dates. Show all possible information."), pages[3]),
                        QStringLiteral("NoDates"));
        auto* note = MakeLabel(pages[3], QStringLiteral("Label4"),
                               QStringLiteral("Please select the date frame, this will only affect events, venues, or "
                                              "anything date-specific."));
        note->setWordWrap(true);
        grid->addWidget(note, 0, 0, 1, 2);
        grid->addWidget(MakeLabel(pages[3], QStringLiteral("Label5"), QStringLiteral("Start Date:"), DateFrom), 1, 0);
        grid->addWidget(DateFrom, 1, 1);
        grid->addWidget(MakeLabel(pages[3], QStringLiteral("Label6"), QStringLiteral("End Date:"), DateTo), 2, 0);
        grid->addWidget(DateTo, 2, 1);
        grid->addWidget(NoDates, 3, 0, 1, 2);
        grid->setRowStretch(4, 1);
    }
    {
        auto* box = new QVBoxLayout(pages[4]);
        ProgBar = Named(new QProgressBar(pages[4]), QStringLiteral("ProgBar"));
        box->addWidget(
            MakeLabel(pages[4], QStringLiteral("Label7"), QStringLiteral("The report is being generated..."), ProgBar));
        box->addWidget(ProgBar);
        box->addStretch();
    }

    connect(SSWizardNavBar1, &SSWizardNavBar::OnNavButton, this, [this](int i) { SSWizardNavBar1_OnNavButton(i); });
    connect(RepList, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { RepList_Click(); });
    connect(AllBtn, &QPushButton::clicked, this, [this] { AllBtn_Click(); });
    connect(ClearBtn, &QPushButton::clicked, this, [this] { ClearBtn_Click(); });
    connect(CheckView, &QCheckBox::clicked, this, [this] { CheckView_Click(); });
    connect(CourseList, &ctl::TreeView::mouseUp, this, [this](Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            toggleSelectedTick();
    });
    connect(CourseList, &ctl::TreeView::keyDown, this, [this](int key) {
        if (key == Qt::Key_Space)
            toggleSelectedTick();
    });
}

int frmCourseWiz::reportCode() const
{
    return RepList->currentData32();
}

// The lists are filled before the saved choices are applied, because selections need existing
// items and RepList_Click needs a current report code.
void frmCourseWiz::Form_Load()
{
    RunWizardHandler([this] {
        SSWizardNavBar1->setNavigationMode(1);
        SSWizardNavBar1->SetTabControl(SSActiveTabs1);
        SSActiveTabs1->setCurrentIndex(0);
        {
            // Clearing and refilling would otherwise fire currentIndexChanged and run
            // RepList_Click on a half-filled list; the explicit call near the end sets the buttons
            // once.
            const QSignalBlocker quiet(RepList);
            RepList->clear();
            for (const auto& r : kCourseReports)
                RepList->addEntry(QLatin1String(r.text), r.code);
            RepList->setListIndex(0);
        }
        RevList->clear();
        for (int i = 0; i < 5; ++i) {
            auto* item = new QListWidgetItem(QLatin1String(kSections[i]), RevList);
            item->setData(Qt::UserRole, i);
        }
        PageTitles = {QStringLiteral("Welcome to the Course Report Wizard"),
                      QStringLiteral("Selecting Courses Subset"),
                      QStringLiteral("Selecting Relevant Information"),
                      QStringLiteral("Selecting Date Period"),
                      QStringLiteral("Processing Report"),
                      QString()};
        Title->setText(PageTitles[0]);
        fillTree();
        // The remembered subset: the first line of course.dat (a missing file remembers none).
        TickedCourseRefs.clear();
        QFile file(courseFile());
        if (file.open(QIODevice::ReadOnly))
            TickedCourseRefs = QString::fromLatin1(file.readLine()).trimmed();
        // An empty tag means the remembered ticks have not been shown in the tree yet. The first
        // Next tests it, and so does finish, which leaves course.dat alone for a list report while
        // the tag is empty.
        CourseList->setTag(QString());
        CurrentPage = 0;
        // Step 0 is the report choice on tab 1 whatever the report; the later entries are written
        // when Next leaves it.
        PagePath[0] = 1;
        for (int i = 0; i < RevList->count(); ++i)
            RevList->item(i)->setSelected(CourseReportFields[size_t(i)] != 0);
        NoDates->setChecked(CourseReportFields[5] != 0);
        DateFrom->setValue(dateOfText(ReportFromDate));
        DateTo->setValue(dateOfText(ReportToDate));
        HTMLopt->setChecked(HtmlTableBorder == 1);
        CurrencySymbol = GetSystemValue(2);
        RepList_Click();
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Back, false);
    });
}

// The venue and facility lists, codes 7 and 8, ask for no further input, so they are finished
// straight from the first tab and Next is closed to them. updateButtons calls this again when Back
// returns there.
void frmCourseWiz::RepList_Click()
{
    const bool list = reportCode() == 7 || reportCode() == 8;
    SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Next, !list);
    SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, list);
}

// Rebuilds the nodes for the current view. Course nodes start at image 6, the unticked box, so a
// caller that wants to keep the old ticks must save them first and call retick afterwards.
void frmCourseWiz::fillTree()
{
    {
        const ctl::TreeFill fill(*CourseList);
        Course_FillCourseList(*CourseList, CheckView->isChecked(), true, !CheckView->isChecked());
        for (ctl::TreeNode* node : CourseList->nodesInAddOrder())
            if (isCourseKey(node->key()))
                node->setImage(6);
    }
    CourseList->setRootIsDecorated(!CheckView->isChecked());
    if (CourseList->nodeCount() > 0)
        ExpandAllNodes(CourseList);
}

// Ticks every node of each remembered course, under every folder that holds it.
void frmCourseWiz::retick()
{
    // Text such as "12,15," gives the set {12, 15}. SkipEmptyParts drops the piece after the last
    // comma, which toInt would otherwise turn into course 0.
    QSet<qint32> remembered;
    for (const QString& part : TickedCourseRefs.split(QLatin1Char(','), Qt::SkipEmptyParts))
        remembered.insert(part.trimmed().toInt());
    for (ctl::TreeNode* node : CourseList->nodesInAddOrder())
        if (isCourseKey(node->key()) && remembered.contains(courseOfKey(node->key())))
            node->setImage(7);
}

void frmCourseWiz::toggleSelectedTick()
{
    ctl::TreeNode* node = CourseList->selectedNode();
    if (node && isCourseKey(node->key()))
        ToggleNodeTick(node);
}

void frmCourseWiz::AllBtn_Click()
{
    WaitCursor wait;
    for (ctl::TreeNode* node : CourseList->nodesInAddOrder())
        if (HasNodeTickBox(node))
            node->setImage(7);
}

void frmCourseWiz::ClearBtn_Click()
{
    WaitCursor wait;
    TickedCourseRefs.clear();
    for (ctl::TreeNode* node : CourseList->nodesInAddOrder())
        if (HasNodeTickBox(node))
            node->setImage(6);
}

// Switching views replaces the nodes, so the ticks travel as course numbers: they are read from
// the old nodes, fillTree rebuilds the tree, and retick applies them to the new nodes. A course
// ticked under two folders is written twice, which makes no difference because retick reads into a
// set.
void frmCourseWiz::CheckView_Click()
{
    WaitCursor wait;
    TickedCourseRefs.clear();
    for (const ctl::TreeNode* node : CourseList->nodesInAddOrder())
        if (isCourseKey(node->key()) && IsNodeTicked(node))
            TickedCourseRefs += QString::number(courseOfKey(node->key())) + QLatin1Char(',');
    fillTree();
    if (!TickedCourseRefs.isEmpty())
        retick();
}

// Turns a step into a tab. With PagePath starting 1, 2, 4, step 2 is tab 4, which is widget index
// 3 and the title "Selecting Date Period".
void frmCourseWiz::showStep()
{
    const int tab = PagePath[size_t(CurrentPage)];
    SSActiveTabs1->setCurrentIndex(tab - 1);
    Title->setText(PageTitles[size_t(tab - 1)]);
}

// Judges by the visible tab and not by CurrentPage, so it must run after the tab has changed.
// Apart from tab 1, where RepList_Click decides, it leaves Finish as the caller set it.
void frmCourseWiz::updateButtons()
{
    const int tab = SSActiveTabs1->currentIndex() + 1;
    if (tab == 1) {
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Back, false);
        RepList_Click();
    } else if (tab >= SSActiveTabs1->count() - 1) {
        // With five tabs this branch takes tabs 4 and 5: the date page is the last input, and the
        // progress page is entered through Finish alone.
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Next, false);
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Back, true);
    } else {
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Next, true);
        SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Back, true);
    }
}

// Cases that break go on to updateButtons; those that return skip it, because the page did not
// change or the wizard is closing.
void frmCourseWiz::SSWizardNavBar1_OnNavButton(int index)
{
    RunWizardHandler([this, index] {
        switch (index) {
        case SSWizardNavBar::Help: ShowWizardHelp(this); return;
        case SSWizardNavBar::Cancel: reject(); return;
        case SSWizardNavBar::Next:
            if (CurrentPage == 0) {
                // The path is set each time the first step is left, so going Back and choosing
                // another report takes effect. Code 1 visits tabs 1, 2, 3, 4; codes 2 and 10 visit
                // 1, 2, 4; the rest go from 1 straight to the dates on 4.
                const int code = reportCode();
                if (code == 1) {
                    PagePath[1] = 2;
                    PagePath[2] = 3;
                    PagePath[3] = 4;
                } else if (code == 2 || code == 10) {
                    PagePath[1] = 2;
                    PagePath[2] = 4;
                } else {
                    PagePath[1] = 4;
                }
            }
            // The path ends at tab 4, which also keeps stale entries out of reach: after Course
            // Details and then Attendance Report, PagePath[3] still holds 4, but the steps stop at
            // 2.
            if (CurrentPage >= 4 || PagePath[size_t(CurrentPage)] == 4)
                return;
            ++CurrentPage;
            showStep();
            // The remembered ticks appear once, at the first step after loading.
            if (CurrentPage == 1 && CourseList->tag().toString().isEmpty()) {
                if (!TickedCourseRefs.isEmpty())
                    retick();
                // Set even when nothing was remembered, so that ticks made from now on count as
                // the user's choice and are not overlaid by remembered ones on a later Next.
                CourseList->setTag(QStringLiteral("1"));
            }
            SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, true);
            break;
        case SSWizardNavBar::Back:
            if (CurrentPage <= 0)
                return;
            --CurrentPage;
            showStep();
            SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, CurrentPage > 0);
            break;
        case SSWizardNavBar::Finish:
            // Index 4 is the progress page, where the report has already been started; going Back
            // makes Finish available for another run.
            if (SSActiveTabs1->currentIndex() != 4)
                finish();
            break;
        default: return;
        }
        updateButtons();
    });
}

QList<qint32> frmCourseWiz::collectSubset()
{
    TickedCourseRefs.clear();
    QList<qint32> courses;
    for (const ctl::TreeNode* node : CourseList->nodesInAddOrder()) {
        if (isCourseKey(node->key()) && node->image() == 7) {
            const qint32 course = courseOfKey(node->key());
            TickedCourseRefs += QString::number(course) + QLatin1Char(',');
            courses.append(course);
        }
    }
    // QSaveFile replaces course.dat only in commit, so a failed write keeps the previous subset on
    // disk. An empty selection is saved as an empty line, which Form_Load reads back as no
    // courses.
    QSaveFile file(courseFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(TickedCourseRefs.toLatin1() + "\r\n") < 0 || !file.commit())
        throw AppError(75, QStringLiteral("frmCourseWiz"),
                       QStringLiteral("Unable to write %1: %2").arg(courseFile(), file.errorString()));
    return courses;
}

void frmCourseWiz::finish()
{
    SSWizardNavBar1->EnableNavButton(SSWizardNavBar::Finish, false);
    // Counts the progress page as a step so that Back, which subtracts one, returns to the page
    // Finish was pressed on. From the dates of Course Details CurrentPage goes from 3 to 4, and
    // Back gives 3, which is tab 4 again.
    ++CurrentPage;
    SSActiveTabs1->setCurrentIndex(4);
    Title->setText(PageTitles[4]);
    // Painted at once, because the work below starts before control returns to the event loop.
    Title->repaint();
    WaitCursor wait;
    HtmlTableBorder = HTMLopt->isChecked() ? 1 : 0;
    const int code = reportCode();
    // These are the codes whose path includes the course tab, so this test and the paths set by
    // Next must change together.
    const bool needsSubset = code == 1 || code == 2 || code == 10;
    // A list finished before the remembered courses were shown keeps them remembered.
    const QList<qint32> subset = needsSubset || !CourseList->tag().toString().isEmpty() ? collectSubset()
                                                                                        : QList<qint32>();
    for (int i = 0; i < RevList->count(); ++i)
        CourseReportFields[size_t(i)] = RevList->item(i)->isSelected() ? 1 : 0;
    CourseReportFields[5] = NoDates->isChecked() ? 1 : 0;
    ReportFromDate = LongToDateString(DateToLong(DateFrom->value()));
    ReportToDate = LongToDateString(DateToLong(DateTo->value()));

    CourseReportChoices choices;
    choices.noDates = NoDates->isChecked();
    choices.fromDate = ReportFromDate;
    choices.toDate = ReportToDate;
    choices.currencySymbol = CurrencySymbol;
    ReportRun run;
    run.owner = this;
    run.bar = ProgBar;
    run.title = windowTitle();
    if (needsSubset && subset.isEmpty()) {
        dlg::messageBox(QStringLiteral("No course subset selected!"), dlg::Critical, QStringLiteral("Report Wizard"));
    } else {
        // The report functions get no course list in their arguments, so FillCourseSubset has to
        // run first; a false result ends the run without a report.
        if (needsSubset && !FillCourseSubset(subset))
            return;
        // Only the venue and facilities utilisation titles use the period; with NoDates ticked it
        // is empty and the title is the plain name.
        const QString period = choices.noDates
                                   ? QString()
                                   : QStringLiteral(" from ") + ReportFromDate + QStringLiteral(" to ") + ReportToDate;
        switch (code) {
        case 1: Course_Report_HTML(QStringLiteral("Course Details"), choices, run); break;
        case 2: Attend_Report_HTML(choices, run); break;
        case 3: Venue_Report_HTML(QStringLiteral("Venue Utilisation") + period, choices, run); break;
        case 4: Staff_Report_HTML(choices, run); break;
        case 5: Fac_Report_HTML(QStringLiteral("Facilities Utilisation") + period, choices, run); break;
        case 7: ListVenue_Rep_HTML(choices, run); break;
        case 8: ListFac_Rep_HTML(choices, run); break;
        case 9: Transactions_HTML(choices, run); break;
        case 10: Course_Accounts_Report_HTML(QStringLiteral("Course Income & Expenses"), choices, run); break;
        default: break;
        }
    }
    ProgBar->setValue(ProgBar->maximum());
}

void RegisterCourseReportWizard()
{
    // Form_Load runs on each load, before the dialog is handed out, so the wizard opens on its
    // first step with the saved choices.
    const auto load = [] {
        frmCourseWiz* wizard = ReloadedScreen<frmCourseWiz>();
        wizard->Form_Load();
        return static_cast<QDialog*>(wizard);
    };
    RegisterScreen(QStringLiteral("frmCourseWiz"), load);
    RegisterTool(QStringLiteral("ID_CourseReports"), [] {
        if (QDialog* wizard = LoadRegisteredScreen(QStringLiteral("frmCourseWiz")))
            dlg::showModal(wizard);
    });
}
