// The course editor's "Students" and "Assessments" tabs. What is changed here is written at
// once by the pickers and the enrolment and candidate procedures, not by the editor's save.
#include "awards/ScoreBox.h"
#include "contacts/ContactModule.h"
#include "contacts/frmSelectContacts.h"
#include "core/GlobalCode.h"
#include "courses/CourseRights.h"
#include "courses/data/CourseModule.h"
#include "courses/data/EnrolmentViews.h"
#include "courses/frmAddCourse.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSet>

namespace {

// The selected row of a fast list, or -1.
int chosenRow(const ctl::FastListView& list)
{
    return list.selectedRowNumbers().value(0, -1);
}

// A number as the result columns show it, "." in every locale, written plainly ("12.5"); 0
// for none.
QString plainNumber(const QString& text)
{
    return ScoreOf(text.trimmed()).toShortText();
}

} // namespace

// ---------------------------------------------------------------- students

void frmAddCourse::studentButtons()
{
    const bool any = m_students->count() > 0;
    m_remBtn->setEnabled(any);
    m_infoBtn->setEnabled(any);
    if (any)
        ApplyUserRights();
}

void frmAddCourse::AddStudentBtn_Click()
{
    if (m_courseRef <= 0)
        return;
    const qint32 limit = m_limit->text().trimmed().toInt();
    const QList<qint32> before = m_students->rows().keys();
    DialogResult = 0;
    EnrolmentChange change;
    {
        frmSelectContacts picker(this);
        picker.Form_Setup(SelectEnrolStudents, m_courseRef, limit, 0);
        picker.setWindowTitle(QStringLiteral("Enroll Contacts in ") + m_title->text());
        if (!picker.chooseFirst(before, EnrolledStudentsStamp(*m_students)))
            return;
        dlg::showModal(&picker);
        if (picker.enrolment())
            change = *picker.enrolment();
    }
    // What the picker wrote is put in place when the list and the tree show the course as it
    // stood just before: nothing they show is read again. A name edited in the picker, or a
    // change of another copy, has them read again.
    const bool edited = DialogResult != 0;
    QList<restree::ResourceTree::PlacedStudent> placed;
    const bool inPlace = !edited && Course_PlaceEnrolledStudents(m_courseRef, *m_students, change, &placed);
    if (!inPlace)
        Course_ShowEnrolledStudents(m_courseRef, *m_students);
    // The tree lists the students under every event.
    if (inPlace && !m_treeBehind && !m_master->isEdited() && EventTreeStamp(*m_master) == change.stampBefore
        && !change.droppedAttended
        && m_tree->placeStudents(m_students->count() - placed.size(), placed, change.dropped))
        SetEventTreeStamp(*m_master, change.stampAfter);
    else if (edited || m_students->rows().keys() != before)
        markTreeBehind();
    studentButtons();
    if (limit != 0 && limit <= m_students->count())
        m_addStudentBtn->setEnabled(false);
}

void frmAddCourse::RemBtn_Click()
{
    const int row = chosenRow(*m_students);
    if (row < 0 || m_courseRef <= 0 || !m_remBtn->isEnabled())
        return;
    if (!Course_RemoveStudent(m_courseRef, m_students->rows().keyAt(row)))
        return; // not removed: the row stays as the database does
    markTreeBehind();
    m_students->rows().removeRowAt(row);
    if (m_students->count() > 0)
        m_students->setCurrentRowSelected(0);
    const qint32 limit = m_limit->text().trimmed().toInt();
    if (limit == 0 || limit > m_students->count())
        m_addStudentBtn->setEnabled(true);
    studentButtons();
    ApplyUserRights();
}

void frmAddCourse::Students_DblClick()
{
    const int row = chosenRow(*m_students);
    if (row < 0)
        return;
    ctl::FastListModel& rows = m_students->rows();
    QDialog* screen = LoadRegisteredScreen(QStringLiteral("frmStudentInfo"));
    if (!screen)
        return;
    screen->setWindowTitle(screen->windowTitle() + QLatin1Char(' ') + rows.textAt(row));
    if (auto* view = dynamic_cast<StudentInfoView*>(screen)) {
        view->setStudentRow(&rows, rows.keyAt(row));
        view->setExitBtnTag(m_courseRef);
        Course_StudentInfo(*view, m_courseRef, rows.keyAt(row));
        view->setWarn(false);
    }
    dlg::showModal(screen);
}

// ---------------------------------------------------------------- assessments

void frmAddCourse::AddExamBtn_Click()
{
    if (m_courseRef <= 0)
        return;
    QDialog* picker = LoadRegisteredScreen(QStringLiteral("frmSelectExams"));
    if (!picker)
        return;
    picker->setWindowTitle(picker->windowTitle() + QLatin1Char(' ') + m_title->text());
    QMetaObject::invokeMethod(picker, "Form_Setup", Q_ARG(qint32, m_courseRef));
    // Every linked assessment is listed, so confirming the picker unchanged unlinks nothing.
    if (auto* selected = picker->findChild<ctl::ListView*>(QStringLiteral("SelectedList")))
        Course_FillExamInfoAll(m_courseRef, *selected);
    dlg::showModal(picker);
    const int before = m_examList->listIndex();
    Course_ShowExamList(m_courseRef, *m_examList);
    if (m_examList->count() > 0) {
        m_examList->setListIndex(0);
        if (before == 0)
            ExamList_Click();
        m_addSExamBtn->setEnabled(true);
        ApplyUserRights();
    } else {
        m_studentExam->rows().clear();
        m_remSExamBtn->setEnabled(false);
        m_addSExamBtn->setEnabled(false);
        m_examInfoBtn->setEnabled(false);
    }
}

void frmAddCourse::ExamList_Click()
{
    if (m_courseRef <= 0 || m_loading)
        return;
    Course_ExamStudents(m_courseRef, m_examList->currentData32(), *m_studentExam);
    const bool any = m_studentExam->count() > 0;
    m_remSExamBtn->setEnabled(any);
    m_examInfoBtn->setEnabled(any);
    ApplyUserRights();
}

void frmAddCourse::AddSExamBtn_Click()
{
    if (m_courseRef <= 0 || m_examList->listIndex() < 0)
        return;
    DialogResult = 0;
    {
        frmSelectContacts picker(this);
        picker.Form_Setup(SelectExamCandidates, m_courseRef, 0, m_examList->currentData32());
        picker.setWindowTitle(QStringLiteral("Candidates to take Exam ") + m_examList->currentText());
        // The current candidates, or for an assessment without any the whole class.
        const QList<qint32> chosen = (m_studentExam->count() > 0 ? m_studentExam : m_students)->rows().keys();
        if (!picker.chooseFirst(chosen))
            return;
        dlg::showModal(&picker);
        if (DialogResult != 0)
            markTreeBehind(); // a contact edited there: the tree shows the old name
    }
    ExamList_Click();
    ApplyUserRights();
}

void frmAddCourse::RemSExamBtn_Click()
{
    const int row = chosenRow(*m_studentExam);
    if (row < 0 || m_courseRef <= 0 || !m_remSExamBtn->isEnabled())
        return;
    if (!Course_RemoveStudentExam(m_courseRef, m_examList->currentData32(), m_studentExam->rows().keyAt(row)))
        return;
    m_studentExam->rows().removeRowAt(row);
    if (m_studentExam->count() > 0) {
        m_studentExam->setCurrentRowSelected(0);
        m_remSExamBtn->setEnabled(true);
        ApplyUserRights();
    } else {
        m_remSExamBtn->setEnabled(false);
        m_examInfoBtn->setEnabled(false);
    }
}

void frmAddCourse::StudentExam_DblClick()
{
    const int row = chosenRow(*m_studentExam);
    if (row < 0)
        return;
    ctl::FastListModel& rows = m_studentExam->rows();
    QDialog* info = LoadRegisteredScreen(QStringLiteral("frmExamInfo"));
    if (!info)
        return;
    info->setWindowTitle(info->windowTitle() + QLatin1Char(' ') + rows.textAt(row));
    const auto setText = [info](const char* name, const QString& text) {
        if (auto* box = info->findChild<QLineEdit*>(QLatin1String(name)))
            box->setText(text);
    };
    setText("ExamResult", plainNumber(rows.textAt(row, 2)));
    setText("EstResult", plainNumber(rows.textAt(row, 1)));
    setText("Grade", rows.textAt(row, 3));
    setText("Notes", rows.textAt(row, 4));
    // The heading after its first blank: "Result" and the unit, when the heading carries one.
    const QString heading = rows.header(1);
    const qsizetype blank = heading.indexOf(QLatin1Char(' '));
    const QString unit = blank < 0 ? QString() : heading.mid(blank + 1);
    for (const char* name : {"Label2", "Label3"})
        if (auto* label = info->findChild<QLabel*>(QLatin1String(name)))
            label->setText(unit);
    info->setProperty("ExamRows", QVariant::fromValue<QObject*>(&rows));
    info->setProperty("CourseRef", m_courseRef);
    info->setProperty("ContactRef", rows.keyAt(row));
    info->setProperty("ExamRef", m_examList->currentData32());
    info->setProperty("DataChanged", false);
    dlg::showModal(info);
}
