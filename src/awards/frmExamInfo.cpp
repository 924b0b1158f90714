/*
 * Edits one candidate's result, estimate, grade and notes for an assessment in a small dialog.
 * Typing in a box sets the changed flag, which the timer passes on to the painting of the Update
 * button, and saving sends the new values together with the values first shown. After a successful
 * save the candidate's row in the opener's list is brought up to date as well. The boxes must be
 * filled before setDataChanged(false) is called, because that call records the values a later save
 * is compared against.
 */
#include "awards/frmExamInfo.h"

#include "awards/ScoreBox.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/RightsAreas.h"
#include "courses/data/CourseModule.h"
#include "platform/controls/Controls.h"
#include "platform/controls/FastList.h"
#include "shell/UsersModule.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

frmExamInfo::frmExamInfo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmExamInfo"));
    setWindowTitle(QStringLiteral("For"));
    auto* frame = Named(new QGroupBox(this), QStringLiteral("TabFrame"));
    m_examResult = MakeTextBox(frame, QStringLiteral("ExamResult"), 14);
    m_examResult->setText(QStringLiteral("0.00"));
    m_estResult = MakeTextBox(frame, QStringLiteral("EstResult"), 14);
    m_estResult->setText(QStringLiteral("0.00"));
    m_grade = MakeTextBox(frame, QStringLiteral("Grade"), 255);
    m_notes = MakeTextBox(frame, QStringLiteral("Notes"), 255);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(MakeLabel(frame, QStringLiteral("Label1"), QStringLiteral("Assessment Result:"), m_examResult), 0,
                    0);
    grid->addWidget(m_examResult, 0, 1);
    grid->addWidget(MakeLabel(frame, QStringLiteral("Label2"), QStringLiteral("%")), 0, 2);
    grid->addWidget(MakeLabel(frame, QStringLiteral("Label11"), QStringLiteral("Estimated Result:"), m_estResult), 1,
                    0);
    grid->addWidget(m_estResult, 1, 1);
    grid->addWidget(MakeLabel(frame, QStringLiteral("Label3"), QStringLiteral("%")), 1, 2);
    grid->addWidget(MakeLabel(frame, QStringLiteral("Label4"), QStringLiteral("Awarded Grade:"), m_grade), 2, 0);
    grid->addWidget(m_grade, 2, 1, 1, 2);
    grid->addWidget(MakeLabel(frame, QStringLiteral("LblNotes"), QStringLiteral("Notes:"), m_notes), 3, 0);
    grid->addWidget(m_notes, 3, 1, 1, 2);

    m_okBtn = MakeButton(this, QStringLiteral("OkBtn"), QStringLiteral("&Update"));
    m_exitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("&Cancel"));
    // Otherwise Enter in the grade or notes box would press Update, as QDialog clicks an
    // auto-default button.
    for (QPushButton* b : {m_okBtn, m_exitBtn})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okBtn);
    buttons->addWidget(m_exitBtn);
    auto* main = new QVBoxLayout(this);
    main->addWidget(frame);
    main->addLayout(buttons);

    ctl::nameControlsFromLabels(this);
    m_timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });
    for (QLineEdit* box : {m_examResult, m_estResult, m_grade, m_notes})
        connect(box, &QLineEdit::textChanged, this, [this] { m_dataChanged = true; });
    for (QLineEdit* box : {m_examResult, m_estResult})
        box->installEventFilter(this);
    connect(m_okBtn, &QPushButton::clicked, this, [this] { OkBtn_Click(); });
    connect(m_exitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });

    ApplyUserRights();
    // Set directly rather than through setDataChanged, so the placeholder "0.00" texts are not
    // recorded as the stored values.
    m_dataChanged = false;
    m_timer1->start();
}

// Passing false also takes the boxes' present contents as the new baseline in m_shown; passing
// true leaves the baseline alone.
void frmExamInfo::setDataChanged(bool changed)
{
    m_dataChanged = changed;
    if (!changed)
        m_shown = cells();
}

// The values are positional, with notes before grade; both are text, so swapping them would still
// compile.
CandidateCells frmExamInfo::cells() const
{
    return {ScoreValue(*m_examResult).toDouble(), ScoreValue(*m_estResult).toDouble(), m_notes->text(),
            m_grade->text()};
}

// The member wins over the dynamic property; the result is null when neither gives a list, so
// callers must check it.
ctl::FastListModel* frmExamInfo::ExamRows() const
{
    return m_examRows ? m_examRows : qobject_cast<ctl::FastListModel*>(property("ExamRows").value<QObject*>());
}

void frmExamInfo::ApplyUserRights()
{
    if (GetSecurityRight(RightsArea::AssessmentResults) >= 9)
        return;
    for (QLineEdit* box : {m_examResult, m_estResult, m_grade, m_notes})
        box->setReadOnly(true);
    // The hidden button also tells reject() that there is nothing to ask about.
    m_okBtn->hide();
}

void frmExamInfo::Timer1_Timer()
{
    PaintSaveButton(m_okBtn, m_dataChanged);
}

void frmExamInfo::lookUpGrade()
{
    // Comes first, so that the grade is looked up from the score as reset. The grade found
    // replaces whatever the grade box held, including one typed by hand.
    ResetIfNoScore(*m_examResult, QStringLiteral("0"));
    m_grade->setText(Course_GetGrade(m_examRef, m_courseRef, m_contactRef, ScoreValue(*m_examResult).toDouble()));
}

bool frmExamInfo::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box || box->isReadOnly())
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        if (box == m_examResult)
            lookUpGrade();
        else
            ResetIfNoScore(*box, QStringLiteral("0"));
    } else if (event->type() == QEvent::KeyPress) {
        const ScoreKey key = TypedScoreKey(*box, *static_cast<QKeyEvent*>(event));
        if (key == ScoreKey::Enter) {
            if (box == m_examResult)
                lookUpGrade();
            // Enter is consumed here, so it looks up the grade without reaching the dialog.
            return true;
        }
        return key == ScoreKey::Drop;
    }
    return QDialog::eventFilter(watched, event);
}

bool frmExamInfo::save()
{
    // Below full rights in the results area nothing is written.
    if (GetSecurityRight(RightsArea::AssessmentResults) < 9)
        return false;
    if (m_dataChanged) {
        const CandidateCells now = cells();
        ctl::FastListModel* rows = ExamRows();
        int row = rows ? rows->findKey(m_contactRef) : -1;
        // A contact can have several rows, told apart by the course in the tag. With the contact
        // at rows 2 and 5, tagged 7 and 9, course 9 skips row 2, searches on from 3 and stops at
        // 5; -1 means no match.
        while (row >= 0 && rows->tagAt(row) != m_courseRef)
            row = rows->findKey(m_contactRef, row + 1);
        bool gone = false;
        // On failure the baseline and the changed flag stay as they were, so the save can be tried
        // again.
        if (!Course_UpdateStudentExam(m_contactRef, m_courseRef, m_examRef, now.result, now.estimated, now.notes,
                                      now.grade, m_shown, row >= 0 ? rows->textAt(row) : QString(), &gone))
            return false;
        m_shown = now;
        if (row >= 0) {
            if (gone) {
                // The update reported the candidate as gone, so the row is dropped instead of
                // refreshed.
                rows->removeRowAt(row);
            } else {
                rows->setText(row, 2, m_examResult->text());
                rows->setText(row, 1, m_estResult->text());
                rows->setText(row, 3, m_grade->text());
                rows->setText(row, 4, m_notes->text());
            }
        }
    }
    m_dataChanged = false;
    return true;
}

bool frmExamInfo::OkBtn_Click()
{
    if (!save())
        return false;
    m_timer1->stop();
    QDialog::accept();
    return true;
}

void frmExamInfo::ExitBtn_Click()
{
    reject();
}

void frmExamInfo::reject()
{
    // Escape and the window's close button arrive here too. isHidden() is true only for a button
    // hidden explicitly, whereas isVisible() would also depend on the dialog being shown.
    const bool unsaved = m_dataChanged && !m_okBtn->isHidden();
    if (!MayCloseEditor(unsaved, [this] { return save(); }))
        return;
    m_timer1->stop();
    QDialog::reject();
}
