/*
 * Edits an assessment event: its definition, ten grade bands and, once the results tab is shown,
 * the candidates' results. An opener fills the screen, then Form_Security locks what the user may
 * not change and ExamShown keeps a snapshot in m_shown. Edits set m_dataChanged, and changed
 * result rows are noted in m_changedRows. Save gathers the screen into an ExamSave and hands it
 * over together with the snapshot. New lookup entries pass through CheckList, and nested dialogs
 * answer through the shared DialogResult.
 */
#include "awards/frmExam.h"

#include "awards/ScoreBox.h"
#include "awards/frmAward.h"
#include "awards/frmAwardBoard.h"
#include "awards/frmCopyGrade.h"
#include "awards/frmExamInfo.h"
#include "awards/frmIssueAward.h"
#include "awards/frmSelectExams.h"
#include "core/DecodeDateFunc.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "core/MiscModule.h"
#include "core/RightsAreas.h"
#include "courses/data/AwardEditorView.h"
#include "courses/data/CourseModule.h"
#include "platform/controls/Controls.h"
#include "platform/controls/TextDelegate.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The index follows from the order of the addTab calls in buildScreen; a tab put before the
// results has to change it too.
constexpr int kResultsTab = 2;

// The four lookup lists, in the order of m_lists.
struct ListSpec {
    const char* name;
    qint32 kind; // CourseListKind
    int limit;   // the longest text its table holds
    qint16 area; // the right to add entries by typing
    int label;   // its caption in the Label array
    const char* caption;
    RecordTable record; // what its entries are
    const char* noun;   // an entry, as a message names it
};
// The position in this table is used as a number elsewhere: CheckList treats 2 as the award list,
// eventFilter treats 3 as the venue list, and gather and Save read the four choices in this order.
// Moving a row means changing those places as well.
constexpr ListSpec kLists[4] = {
    {"ExamNameList", 8, 50, RightsArea::AssessmentSubjects, 1, "Subject:", records::Subject, "subject"},
    {"ExamTypeList", 7, 50, RightsArea::AssessmentTypes, 2, "Type:", records::AssessmentType, "assessment type"},
    {"AwardList", 9, 100, RightsArea::Organisations, 3, "Award:", records::Award, "award"},
    {"VenueList", 4, 100, RightsArea::Venues, 4, "Venue:", records::Venue, "venue"},
};

// A candidate's row of the results list as a save reads it.
CandidateResult candidateAt(const ctl::FastListModel& rows, int row)
{
    // The values are given by position, so they must follow the field order of CandidateResult and
    // not that of the columns. Column 2 is the result and column 1 the estimate, 5 the notes, 3
    // the grade and 4 the course.
    return {rows.keyAt(row), rows.tagAt(row), ScoreOf(rows.textAt(row, 2)), ScoreOf(rows.textAt(row, 1)),
            rows.textAt(row, 5), rows.textAt(row, 3),
            // The course too: a candidate may sit it on two.
            RemovedStudentName(rows.textAt(row)) + QStringLiteral(" (") + rows.textAt(row, 4) + QLatin1Char(')')};
}

// The date in year's week `week` (ISO numbering) on the weekday dayOfWeek.
QDate dateInWeek(int year, int week, int dayOfWeek)
{
    // ISO week 1 is the week that holds 4 January. In 2024 that day is a Thursday, weekday 4, so
    // going back three days gives Monday 1 January.
    const QDate jan4(year, 1, 4);
    const QDate firstMonday = jan4.addDays(1 - jan4.dayOfWeek());
    // Counted on from that Monday: week 10 and Wednesday in 2024 add 63 + 3 - 1 = 65 days, which
    // is 6 March. A week number the year does not have simply runs on into the next year.
    return firstMonday.addDays(qint64(week - 1) * 7 + dayOfWeek - 1);
}

} // namespace

frmExam::frmExam(QWidget* parent) : EditorDialog(parent)
{
    setObjectName(QStringLiteral("frmExam"));
    setWindowTitle(QStringLiteral("Define an Assessment Event"));
    buildScreen();
    ctl::nameControlsFromLabels(this);

    // Form_Load: today in both pickers, the four lists, the required description.
    const QDate today = QDate::currentDate();
    // The end is set before the start because the signals are already connected: a change of the
    // start runs DateFrom_Change, which reads the end.
    m_dateTo->setValue(today);
    m_dateFrom->setValue(today);
    for (int i = 0; i < 4; ++i) {
        Course_FillComboByKind(kLists[i].kind, *m_lists[i]);
        // Closed to typing for a user who may not add to the list, for a new assessment too.
        SetLookupClosed(m_lists[i], GetSecurityRight(kLists[i].area) < 2);
    }
    // Run by hand because the empty box has sent no signal. It marks the required label but also
    // sets m_dataChanged, so the flag is cleared after it and before the timer starts.
    ExamName_Change();
    m_dataChanged = false;
    m_timer1->start();
}

// Builds the three tabs and the buttons and connects the signals last. That order matters: the
// starting texts such as "0" and "0.00" are set before anyone listens, so they do not count as
// changes. The results tab, its entry frame and the override button start hidden and are shown
// later by showResultsTab, showResultEntry and Form_Security.
void frmExam::buildScreen()
{
    m_tabs = Named(new ctl::TabWidget(this), QStringLiteral("SSActiveTabs1"));

    // "Exam"
    auto* exam = new QWidget;
    auto* grid = new QGridLayout(exam);
    int row = 0;
    // Adds one caption and box to the next grid row. The label number is its index in m_label and
    // need not match the row: the reference is label 9 but stands in the second row.
    const auto field = [&](int label, const QString& caption, QWidget* box) {
        m_label[label] = MakeLabel(exam, QStringLiteral("Label_%1").arg(label), caption, box);
        grid->addWidget(m_label[label], row, 0);
        grid->addWidget(box, row++, 1);
    };
    m_examName = MakeTextBox(exam, QStringLiteral("ExamName"), 100);
    field(0, QStringLiteral("Description:"), m_examName);
    m_refName = MakeTextBox(exam, QStringLiteral("RefName"), 20);
    field(9, QStringLiteral("Reference ID:"), m_refName);
    for (int i = 0; i < 4; ++i) {
        m_lists[i] = MakeLookupCombo(exam, QLatin1String(kLists[i].name));
        field(kLists[i].label, QLatin1String(kLists[i].caption), m_lists[i]);
    }
    m_dateFrom = Named(new ctl::DatePicker(exam), QStringLiteral("DateFrom"));
    field(5, QStringLiteral("Date From:"), m_dateFrom);
    m_dateTo = Named(new ctl::DatePicker(exam), QStringLiteral("DateTo"));
    field(6, QStringLiteral("Date To:"), m_dateTo);
    m_resultFormat = MakeTextBox(exam, QStringLiteral("ResultFormat"), 50);
    field(8, QStringLiteral("Result Format:"), m_resultFormat);
    // The notes' long caption stands above them, so the box takes the whole row.
    m_notes = MakeTextBox(exam, QStringLiteral("Notes"), 255);
    m_label[7] = MakeLabel(exam, QStringLiteral("Label_7"), QStringLiteral("Additional Notes about this Assessment:"),
                           m_notes);
    grid->addWidget(m_label[7], row++, 0, 1, 2);
    grid->addWidget(m_notes, row++, 0, 1, 2);
    m_tabs->addTab(exam, QStringLiteral("Exam"));

    // "Grades": ten bands under their column captions.
    auto* grades = new QWidget;
    auto* bands = new QGridLayout(grades);
    bands->addWidget(MakeLabel(grades, QStringLiteral("LblScoreAbove"), QStringLiteral("Score Above:")), 0, 1);
    bands->addWidget(MakeLabel(grades, QStringLiteral("LblAwardGrade"), QStringLiteral("Award Grade:")), 0, 2);
    for (int i = 0; i < 10; ++i) {
        m_scores[i] = MakeTextBox(grades, QStringLiteral("ScoreText_%1").arg(i), 10);
        m_scores[i]->setText(QStringLiteral("0"));
        m_scores[i]->setAccessibleName(QStringLiteral("Score Above: band %1").arg(i + 1));
        m_grades[i] = MakeTextBox(grades, QStringLiteral("GradeText_%1").arg(i), 255);
        m_grades[i]->setAccessibleName(QStringLiteral("Award Grade: band %1").arg(i + 1));
        bands->addWidget(MakeLabel(grades, QStringLiteral("LblBand_%1").arg(i), QString::number(i + 1)), i + 1, 0);
        bands->addWidget(m_scores[i], i + 1, 1);
        bands->addWidget(m_grades[i], i + 1, 2);
    }
    m_copyBtn = MakeButton(grades, QStringLiteral("CopyBtn"), QStringLiteral("&Copy from ..."));
    m_copyBtn->setAutoDefault(false);
    // The captions take row 0 and the bands rows 1 to 10, so the button goes into row 11.
    bands->addWidget(m_copyBtn, 11, 2, Qt::AlignRight);
    m_tabs->addTab(grades, QStringLiteral("Grades"));

    // "Results": the entry frame over the candidates.
    auto* results = new QWidget;
    auto* column = new QVBoxLayout(results);
    m_frame5 = Named(new QGroupBox(QStringLiteral("Contact Name:"), results), QStringLiteral("Frame5"));
    auto* entry = new QGridLayout(m_frame5);
    m_examResult = MakeTextBox(m_frame5, QStringLiteral("ExamResult"), 14);
    m_examResult->setText(QStringLiteral("0.00"));
    m_label7 = MakeLabel(m_frame5, QStringLiteral("Label7"), QStringLiteral("%"));
    m_estResult = MakeTextBox(m_frame5, QStringLiteral("EstResult"), 14);
    m_estResult->setText(QStringLiteral("0.00"));
    m_label6 = MakeLabel(m_frame5, QStringLiteral("Label6"), QStringLiteral("%"));
    m_grade = MakeTextBox(m_frame5, QStringLiteral("Grade"), 255);
    m_updateBtn = MakeButton(m_frame5, QStringLiteral("UpdateBtn"), QStringLiteral("&Update"));
    m_updateBtn->setAutoDefault(false);
    entry->addWidget(
        MakeLabel(m_frame5, QStringLiteral("LblExamResult"), QStringLiteral("Actual Result:"), m_examResult), 0, 0);
    entry->addWidget(m_examResult, 0, 1);
    entry->addWidget(m_label7, 0, 2);
    entry->addWidget(
        MakeLabel(m_frame5, QStringLiteral("LblEstResult"), QStringLiteral("Estimated Result:"), m_estResult), 1, 0);
    entry->addWidget(m_estResult, 1, 1);
    entry->addWidget(m_label6, 1, 2);
    entry->addWidget(MakeLabel(m_frame5, QStringLiteral("LblGrade"), QStringLiteral("Awarded Grade:"), m_grade), 2, 0);
    entry->addWidget(m_grade, 2, 1);
    entry->addWidget(m_updateBtn, 2, 3);
    m_frame5->hide();
    // Thousands of candidates: a fast list, one buffer of text for every row.
    auto* candidates = new ctl::FastListModel({QStringLiteral("Candidate"), QStringLiteral("Est Result"),
                                               QStringLiteral("Result"), QStringLiteral("Grade"),
                                               QStringLiteral("Course"), QStringLiteral("Notes")});
    m_resultInfo = Named(new ctl::FastListView(candidates, results), QStringLiteral("ResultInfo"));
    // A Qt view does not own its model. With the view as parent, the model is deleted along with
    // it; the delegate below gets its parent for the same reason.
    candidates->setParent(m_resultInfo);
    m_resultInfo->setTitleColumns({4});
    m_resultInfo->setSelectionMode(QAbstractItemView::SingleSelection);
    m_resultInfo->setAccessibleName(QStringLiteral("Candidates"));
    m_resultInfo->setItemDelegate(new ctl::TextDelegate(m_resultInfo));
    column->addWidget(m_frame5);
    column->addWidget(m_resultInfo, 1);
    m_tabs->addTab(results, QStringLiteral("Results"));
    m_tabs->setTabVisible(kResultsTab, false);

    m_addBtn = MakeButton(this, QStringLiteral("AddBtn"), QStringLiteral("&Add"));
    m_editBtn = MakeButton(this, QStringLiteral("EditBtn"), QStringLiteral("&Overide"));
    m_canBtn = MakeButton(this, QStringLiteral("CanBtn"), QStringLiteral("E&xit"));
    for (QPushButton* b : {m_addBtn, m_editBtn, m_canBtn})
        b->setAutoDefault(false);
    // An empty Tag makes ExamKey return 0, the sign of a new assessment. An opener showing a
    // stored one puts its key here.
    m_addBtn->setProperty("Tag", QString());
    m_editBtn->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_addBtn);
    buttons->addWidget(m_editBtn);
    buttons->addWidget(m_canBtn);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_tabs);
    main->addLayout(buttons);

    m_timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });
    const auto changed = [this] { m_dataChanged = true; };
    connect(m_examName, &QLineEdit::textChanged, this, [this] { ExamName_Change(); });
    for (QLineEdit* box : {m_refName, m_resultFormat, m_notes})
        connect(box, &QLineEdit::textChanged, this, changed);
    for (int i = 0; i < 10; ++i) {
        connect(m_scores[i], &QLineEdit::textChanged, this, changed);
        connect(m_grades[i], &QLineEdit::textChanged, this, changed);
        m_scores[i]->installEventFilter(this);
    }
    for (int i = 0; i < 4; ++i) {
        // Every list's typed text and choice is a change, the award's included.
        connect(m_lists[i]->lineEdit(), &QLineEdit::textEdited, this, changed);
        connect(m_lists[i], QOverload<int>::of(&QComboBox::activated), this, changed);
        // Leaving the box or pressing Enter ends the editing and has the typed text checked. The
        // index is captured by value, since the loop variable is gone when the signal arrives.
        connect(m_lists[i]->lineEdit(), &QLineEdit::editingFinished, this, [this, i] { CheckList(i); });
        m_lists[i]->lineEdit()->installEventFilter(this);
    }
    connect(m_dateFrom, &ctl::DatePicker::valueChanged, this, [this] { DateFrom_Change(); });
    connect(m_dateTo, &ctl::DatePicker::valueChanged, this, changed);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) { SSActiveTabs1_Click(tab); });
    connect(m_resultInfo, &QAbstractItemView::clicked, this, [this] { ResultInfo_Click(); });
    // Candidates shown before the editor opens: it opens wide enough for their names, grades
    // and courses, whichever tab it opens on.
    connect(candidates, &QAbstractItemModel::modelReset, this, [this] {
        if (!isVisible())
            OpenToShowList(this, m_resultInfo, 12);
    });
    // These boxes have no change signal connected, so loading a candidate into them does not mark
    // the assessment as changed. Their edits count once UpdateBtn_Click writes them to the list.
    for (QLineEdit* box : {m_examResult, m_estResult, m_grade})
        box->installEventFilter(this);
    connect(m_copyBtn, &QPushButton::clicked, this, [this] { CopyBtn_Click(); });
    connect(m_updateBtn, &QPushButton::clicked, this, [this] { UpdateBtn_Click(); });
    connect(m_addBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(m_editBtn, &QPushButton::clicked, this, [this] { EditBtn_Click(); });
    connect(m_canBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });
}

qint32 frmExam::ExamKey() const
{
    return m_addBtn->property("Tag").toString().toInt();
}

// Besides the tab itself, this tells whether the assessment counts as over: Form_Security locks
// the definition by it and gather decides by it what may be written. An opener therefore has to
// call showResultsTab before Form_Security and ExamShown.
bool frmExam::ResultsVisible() const
{
    return m_tabs->isTabVisible(kResultsTab);
}

void frmExam::showResultsTab()
{
    m_tabs->setTabVisible(kResultsTab, true);
}

void frmExam::ExamName_Change()
{
    SetLabelWarned(m_label[0], m_examName->text().isEmpty());
    m_dataChanged = true;
}

// Keeps the end in the same week as a moved start. With the end on Friday 1 March 2024, a start
// moved to Wednesday 6 March, week 10, takes the end to Friday 8 March. Moving the end does not
// affect the start.
void frmExam::DateFrom_Change()
{
    m_dataChanged = true;
    const QDate from = m_dateFrom->value();
    const QDate to = m_dateTo->value();
    // Without two valid dates there is no week or weekday to work with, so the end is left alone;
    // the change still counts.
    if (!from.isValid() || !to.isValid())
        return;
    // The end moves into the start's week number, keeping its weekday and year.
    int week = from.weekNumber();
    const QDate moved = dateInWeek(to.year(), week, to.dayOfWeek());
    if (moved.isValid() && moved != to)
        m_dateTo->setValue(moved);
}

void frmExam::Timer1_Timer()
{
    PaintSaveButton(m_addBtn, m_dataChanged);
}

// ---------------------------------------------------------------- the lists

void frmExam::CheckList(int list)
{
    // A message box opened by the check takes the focus from the list, which fires editingFinished
    // again. The flag drops that nested call, and since all four lists share it, a check of
    // another list cannot start in between either.
    if (m_checking)
        return;
    const QScopedValueRollback<bool> checking(m_checking, true);
    ctl::ComboBox& combo = *m_lists[list];
    const qint32 kind = kLists[list].kind;
    LookupAddition addition;
    // The kind is captured by value and the list by reference. The list outlives the call, as it
    // belongs to the dialog.
    addition.add = [kind](const QString& name, const QString& reference) {
        return Course_AddItem(kind, name, reference);
    };
    addition.refill = [kind, &combo] { Course_FillComboByKind(kind, combo); };
    if (list == 2)
        addition.added = [this](qint32 key, const QString& typed) { return AwardAdded(key, typed); };
    CheckLookupText(combo, addition);
}

// Offers to complete an award just created by typing. The award is already stored, so declining
// leaves it with what was typed. On yes, the award editor is opened on it, and afterwards the list
// is read again and the award selected by its key, as its name may have changed.
bool frmExam::AwardAdded(qint32 awardRef, const QString& typed)
{
    if (dlg::messageBox(QStringLiteral("Would you like to fill in the information for this new Award '") + typed
                            + QStringLiteral("'?"),
                        dlg::YesNo | dlg::Question, QStringLiteral("Award Information"))
        != dlg::Yes)
        return false;
    if (QDialog* editor = LoadRegisteredScreen(QStringLiteral("frmAward"))) {
        if (auto* button = editor->findChild<QAbstractButton*>(QStringLiteral("AddBtn"))) {
            // The Tag carries the key, so the award editor updates this award instead of adding a
            // second one.
            button->setProperty("Tag", QString::number(awardRef));
            button->setText(QStringLiteral("&Update"));
        }
        // The screen comes back as a plain QDialog. The cast reaches the interface it also
        // implements, and if it does not, the editor opens unfilled.
        if (auto* view = dynamic_cast<AwardEditorView*>(editor))
            Course_ShowExamAward(*view, awardRef);
        // Filling the boxes has set the editor's change flag through their signals; it is reset so
        // that only the user's edits count as unsaved.
        editor->setProperty("DataChanged", false);
        // A save in the award editor overwrites both shared values. They are put back so that the
        // opener of this screen does not take the award's key for that of an assessment.
        const qint32 result = DialogResult;
        const QString resultText = DialogResultText;
        dlg::showModal(editor);
        DialogResult = result;
        DialogResultText = resultText;
    }
    // Refilled, so a name changed in the award editor shows.
    ctl::ComboBox& awards = AwardList();
    Course_FillComboByKind(9, awards);
    const int index = awards.findEntryData(awardRef);
    if (index >= 0) {
        awards.setListIndex(index);
        awards.setEditText(awards.itemText(index));
    }
    return true;
}

// ---------------------------------------------------------------- rights

void frmExam::lockDefinition(bool locked)
{
    // Text boxes become read-only, so their text can still be selected and copied, while lists and
    // pickers are disabled. The boxes for entering results are not touched, as they follow a right
    // of their own.
    for (QLineEdit* box : {m_examName, m_refName, m_resultFormat, m_notes})
        box->setReadOnly(locked);
    for (int i = 0; i < 10; ++i) {
        m_scores[i]->setReadOnly(locked);
        m_grades[i]->setReadOnly(locked);
    }
    for (ctl::ComboBox* list : m_lists)
        list->setEnabled(!locked);
    m_dateFrom->setEnabled(!locked);
    m_dateTo->setEnabled(!locked);
    m_copyBtn->setEnabled(!locked);
}

// The save button is shown along with the frame because Form_Security may have hidden it, and
// without it entered results could not be saved.
void frmExam::showResultEntry()
{
    m_frame5->show();
    m_addBtn->show();
}

// Fits the screen to the user's rights, and the order counts. The definition is locked and the
// save button hidden first; showResultEntry comes last and brings the button back for a user who
// may enter results, while the definition stays locked. gather applies the same rights again when
// saving.
void frmExam::Form_Security()
{
    // An assessment that is over is locked for everybody until it is overridden.
    if (GetSecurityRight(RightsArea::Assessments) < 3 || ResultsVisible()) {
        lockDefinition(true);
        m_addBtn->hide();
    }
    // Locking sets only whether a list is enabled. Closing it to typing is separate and still
    // applies when an override enables the list again.
    for (int i = 0; i < 4; ++i)
        if (GetSecurityRight(kLists[i].area) < 2)
            SetLookupClosed(m_lists[i], true);
    if (GetSecurityRight(RightsArea::OverrideFinishedAssessments) == 9)
        m_editBtn->show();
    if (GetSecurityRight(RightsArea::AssessmentResults) == 9)
        showResultEntry();
}

// Unlocks a finished assessment for this user. m_overridden makes gather allow both the definition
// and the results, so unlocking the boxes without setting it would let edits be made that a save
// leaves out.
void frmExam::EditBtn_Click()
{
    // Only one with the override right is shown the button, and only such a one overrides.
    if (GetSecurityRight(RightsArea::OverrideFinishedAssessments) != 9)
        return;
    m_overridden = true;
    lockDefinition(false);
    showResultEntry();
}

// ---------------------------------------------------------------- grade bands

void frmExam::CopyBtn_Click()
{
    if (!m_copyBtn->isEnabled())
        return;
    // Cleared so that leaving the dialog without a choice reads as 0 and copies nothing. It is
    // cleared again at the end, or the copied assessment's key would remain as if it were the
    // outcome of this editor.
    DialogResult = 0;
    if (QDialog* dialog = LoadRegisteredScreen(QStringLiteral("frmCopyGrade"))) {
        dialog->setWindowTitle(dialog->windowTitle() + QLatin1Char(' ') + m_examName->text());
        dlg::showModal(dialog);
        if (DialogResult > 0)
            Assessment_CopyGrade(DialogResult, *this);
    }
    DialogResult = 0;
}

// ---------------------------------------------------------------- results

void frmExam::SSActiveTabs1_Click(int tab)
{
    if (tab != kResultsTab)
        return;
    // Read at each visit to the tab, because the format can be edited on the first tab in the
    // meantime. A format of "%" gives the headings "Est Result %" and "Result %".
    const QString unit = m_resultFormat->text();
    m_label6->setText(unit);
    m_label7->setText(unit);
    ctl::FastListModel& rows = m_resultInfo->rows();
    rows.setHeader(1, QStringLiteral("Est Result ") + unit);
    rows.setHeader(2, QStringLiteral("Result ") + unit);
}

// The current row and the selected row are separate things in a Qt view. The current one is
// preferred when it is selected, then the first selected row; -1 means there is none, and callers
// test for it.
int frmExam::selectedRow() const
{
    const int current = m_resultInfo->currentRow();
    if (current >= 0 && m_resultInfo->isRowSelected(current))
        return current;
    return m_resultInfo->selectedRowNumbers().value(0, -1);
}

// Puts a candidate into the entry boxes. The scores go through ScoreOf, so an empty cell appears
// as zero. Nothing is written to the list, so moving on without an update drops what was typed.
void frmExam::loadRow(int row)
{
    const ctl::FastListModel& rows = m_resultInfo->rows();
    m_frame5->setTitle(rows.textAt(row) + QStringLiteral(" (") + rows.textAt(row, 4) + QLatin1Char(')'));
    m_examResult->setText(ScoreOf(rows.textAt(row, 2)).toShortText());
    m_estResult->setText(ScoreOf(rows.textAt(row, 1)).toShortText());
    m_grade->setText(rows.textAt(row, 3));
}

void frmExam::ResultInfo_Click()
{
    const int row = selectedRow();
    if (row >= 0)
        loadRow(row);
}

// Replaces the grade in the entry box with the one found for the typed result. It runs on Enter in
// the result box and on leaving it, so a grade typed by hand has to be entered after the result.
// The list row stays unchanged until UpdateBtn_Click.
void frmExam::lookUpGrade()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // An unreadable or negative result is first replaced in the box itself, so the user sees the
    // number the grade belongs to.
    ResetIfNoScore(*m_examResult, QStringLiteral("0.00"));
    const ctl::FastListModel& rows = m_resultInfo->rows();
    m_grade->setText(
        Course_GetGrade(ExamKey(), rows.tagAt(row), rows.keyAt(row), ScoreValue(*m_examResult).toDouble()));
}

// Copies the entry boxes into the chosen row of the list; the database is written later by Save.
// The frame must be visible, because that is how the right to enter results shows, and a direct
// call is held to it as well.
void frmExam::UpdateBtn_Click()
{
    const int row = selectedRow();
    if (row < 0 || !m_frame5->isVisible() || !m_frame5->isEnabled())
        return;
    ctl::FastListModel& rows = m_resultInfo->rows();
    // The old values must be taken before the cells are overwritten, and only at the first update
    // of a row. If a result goes from 55 to 60 and then to 65, m_shown keeps 55 and the save
    // compares it with 65.
    if (!m_changedRows.contains(row)) {
        m_changedRows.insert(row);
        if (m_shown)
            m_shown->results.append(candidateAt(rows, row));
    }
    rows.setText(row, 2, m_examResult->text());
    rows.setText(row, 1, m_estResult->text());
    rows.setText(row, 3, m_grade->text());
    m_dataChanged = true;
    m_examResult->setFocus();
}

bool frmExam::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < 4; ++i) {
        // Other events of a list's edit box pass through the whole loop. They match none of the
        // branches below and reach the base class.
        if (watched != m_lists[i]->lineEdit() || event->type() != QEvent::KeyPress)
            continue;
        auto* key = static_cast<QKeyEvent*>(event);
        // An Enter in an empty venue list is passed on.
        if (i == 3 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && m_lists[i]->currentText().isEmpty())
            return QDialog::eventFilter(watched, event);
        switch (TypedLookupKey(*m_lists[i], *key, kLists[i].limit)) {
        case LookupKey::Discard: return true;
        case LookupKey::Validate: CheckList(i); return true;
        case LookupKey::Pass: break;
        }
        return QDialog::eventFilter(watched, event);
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return QDialog::eventFilter(watched, event);
    const bool score = std::find(m_scores.begin(), m_scores.end(), box) != m_scores.end();
    const bool result = box == m_examResult || box == m_estResult;
    // Read-only boxes are skipped, so leaving a locked box neither rewrites its text nor looks up
    // a grade.
    if (event->type() == QEvent::FocusOut && !box->isReadOnly()) {
        if (score) {
            if (box->text().isEmpty())
                box->setText(QStringLiteral("0"));
            ResetIfNoScore(*box, QStringLiteral("0"));
        } else if (box == m_examResult) {
            lookUpGrade();
        } else if (box == m_estResult) {
            ResetIfNoScore(*box, QStringLiteral("0.00"));
        }
    } else if (event->type() == QEvent::KeyPress && (score || result)) {
        // Returning true swallows the key, so a dropped character never reaches the box, while an
        // accepted one is left for the box to handle. Enter is swallowed too and so does not go on
        // to the dialog.
        const ScoreKey key = TypedScoreKey(*box, *static_cast<QKeyEvent*>(event));
        if (key == ScoreKey::Enter) {
            if (box == m_examResult)
                lookUpGrade();
            return true;
        }
        return key == ScoreKey::Drop;
    } else if (event->type() == QEvent::KeyPress && box == m_grade) {
        // Enter in the grade box finishes the candidate and goes on to the next. UpdateBtn_Click
        // writes the row and moves the focus to the result box, then the next row is selected and
        // loaded, so a whole list can be entered from the keyboard. On the last row the selection
        // stays.
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            UpdateBtn_Click();
            const int row = selectedRow();
            if (row >= 0 && row + 1 < m_resultInfo->count()) {
                m_resultInfo->setCurrentRowSelected(row + 1);
                loadRow(row + 1);
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- saving

ExamSave frmExam::gather() const
{
    // One reading of the screen serves three purposes: ExamShown keeps it for comparison, maySave
    // asks it whether anything may be written, and Save hands it on. A new field belongs here, so
    // that the stored and the shown values stay comparable.
    ExamSave save;
    save.examRef = ExamKey();
    save.examName = m_examName->text();
    save.reference = m_refName->text();
    save.resultFormat = m_resultFormat->text();
    save.notes = m_notes->text();
    // Nothing chosen saves the placeholder row; no award chosen links none.
    save.examNameRef = ChosenLookupData(*m_lists[0], 1);
    save.examTypeRef = ChosenLookupData(*m_lists[1], 1);
    save.awardRef = ChosenLookupData(*m_lists[2], 0);
    save.venueRef = ChosenLookupData(*m_lists[3], 1);
    save.dateFrom = DateToLong(m_dateFrom->value());
    save.dateTo = DateToLong(m_dateTo->value());
    // All ten bands are taken, unused ones included, so a band's position is its number. A score
    // that cannot be read counts as zero.
    for (int i = 0; i < 10; ++i)
        save.bands.append({ScoreValue(*m_scores[i]), m_grades[i]->text()});
    // Results need the tab to be shown as well as the right or an override. Only rows noted in
    // m_changedRows are collected, so candidates nobody touched are not sent.
    save.writeResults = ResultsVisible() && (m_overridden || GetSecurityRight(RightsArea::AssessmentResults) == 9);
    if (save.writeResults) {
        const ctl::FastListModel& rows = m_resultInfo->rows();
        for (int row = 0, n = rows.count(); row < n; ++row)
            if (m_changedRows.contains(row))
                save.results.append(candidateAt(rows, row));
    }
    // The definition is written by one who may add or edit assessments, or after an override.
    const int level = GetSecurityRight(RightsArea::Assessments);
    // A new assessment needs level 2 and a stored one level 3: with level 2, key 0 may be written
    // but key 12 may not. An override lifts both limits.
    save.writeDefinition = m_overridden || (save.examRef > 0 ? level >= 3 : level >= 2);
    if (save.writeDefinition && save.examRef > 0 && ResultsVisible() && !m_overridden)
        save.writeDefinition = false; // an assessment that is over keeps its definition
    return save;
}

void frmExam::ExamShown()
{
    // Cleared before gathering, so the snapshot starts without results. UpdateBtn_Click adds the
    // old values of each row at its first change, which spares a copy of the whole candidate list.
    m_changedRows.clear();
    m_shown = std::make_shared<ExamSave>(gather());
}

bool frmExam::maySave() const
{
    const ExamSave save = gather();
    return save.writeDefinition || save.writeResults;
}

bool frmExam::Save()
{
    if (ReportMissingFields({m_label[0]}, u'\r'))
        return false;
    const ExamSave save = gather();
    // Asked again here, so a call that did not go through maySave still writes nothing without a
    // right.
    if (!save.writeDefinition && !save.writeResults)
        return false;
    const qint32 chosen[4] = {save.examNameRef, save.examTypeRef, save.awardRef, save.venueRef};
    // The names are collected before the save and asked about after it, which shows what
    // disappeared in between. The four lists follow in the order of kLists, matching the array of
    // chosen keys.
    QList<NamedRecord> named{{records::Assessment, save.examRef, QStringLiteral("assessment"), save.examName, true}};
    for (int i = 0; i < 4; ++i)
        named.append({kLists[i].record, chosen[i], QLatin1String(kLists[i].noun), m_lists[i]->currentText()});
    const RecordNames names(named);
    // Without a snapshot there is nothing to compare with, as for an assessment that was never
    // shown from the database, and an empty optional is passed.
    DialogResult = Course_SaveExam(save, m_shown ? std::optional<ExamSave>(*m_shown) : std::nullopt);
    // An entry another copy deleted: its list is read again for a new choice.
    for (int i = 0; i < 4; ++i)
        if (names.wentMeanwhile(kLists[i].record))
            ChooseLookupAgain(*m_lists[i], [this, i] { Course_FillComboByKind(kLists[i].kind, *m_lists[i]); });
    // Tested after the lists are read again, so that a save that failed over a deleted entry still
    // leaves the user with current lists to choose from. The edits stay marked as unsaved.
    if (DialogResult < 1)
        return false;
    DialogResultText = FormatCodedName(save.reference, save.examName);
    // The saved state becomes the new basis for comparison. m_changedRows is kept on purpose: the
    // saved rows are now in m_shown with their new values, so changing one again needs no further
    // copy.
    if (save.examRef > 0)
        m_shown = std::make_shared<ExamSave>(save);
    m_dataChanged = false;
    m_saved = true;
    return true;
}

// The names are the keys by which LoadRegisteredScreen finds a screen. AwardAdded asks for
// "frmAward" and CopyBtn_Click for "frmCopyGrade", so a name changed here has to change there too.
void RegisterExamScreens()
{
    RegisterScreen(QStringLiteral("frmExam"), [] { return ReloadedScreen<frmExam>(); });
    RegisterScreen(QStringLiteral("frmAward"), [] { return ReloadedScreen<frmAward>(); });
    RegisterScreen(QStringLiteral("frmCopyGrade"), [] { return ReloadedScreen<frmCopyGrade>(); });
    RegisterScreen(QStringLiteral("frmSelectExams"), [] { return ReloadedScreen<frmSelectExams>(); });
    RegisterScreen(QStringLiteral("frmExamInfo"), [] { return ReloadedScreen<frmExamInfo>(); });
}
