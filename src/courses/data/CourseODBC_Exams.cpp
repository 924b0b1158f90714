// The assessment-side deletes that the course-side list kinds reach.
#include "courses/data/CourseODBC.h"

#include "courses/data/CourseODBC_p.h"

bool ADO_Course_DeleteExamType(qint32 examTypeRef)
{
    if (examTypeRef == 1)
        return false; // the placeholder that assessments fall back to
    return ExecuteAllInTransaction(
        QStringLiteral("ADO_Course_DeleteExamType"),
        {"UPDATE Exam SET ExamTypeRef = 1 WHERE ExamTypeRef = ?", "DELETE FROM ExamType WHERE ExamTypeRef = ?"},
        {examTypeRef});
}

bool ADO_Course_DeleteExamName(qint32 examNameRef)
{
    if (examNameRef == 1)
        return false;
    return ExecuteAllInTransaction(
        QStringLiteral("ADO_Course_DeleteExamName"),
        {"UPDATE Exam SET ExamNameRef = 1 WHERE ExamNameRef = ?", "DELETE FROM ExamName WHERE ExamNameRef = ?"},
        {examNameRef});
}

bool ADO_Course_DeleteExamAward(qint32 awardRef)
{
    // Issued awards and their audit rows stay: they record what was handed out.
    return ExecuteAllInTransaction(
        QStringLiteral("ADO_Course_DeleteExamAward"),
        {"DELETE FROM Awards WHERE AwardRef = ?", "DELETE FROM AwardNames WHERE AwardRef = ?"}, {awardRef});
}

bool ADO_Course_DeleteExam(qint32 examRef)
{
    return ExecuteAllInTransaction(QStringLiteral("ADO_Course_DeleteExam"),
                                   {
                                       "DELETE FROM StudentExams WHERE ExamRef = ?",
                                       "DELETE FROM CourseExams WHERE ExamRef = ?",
                                       "DELETE FROM Exam WHERE ExamRef = ?",
                                   },
                                   {examRef});
}
