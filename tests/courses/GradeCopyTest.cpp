/*
 * Checks two procedures against a test database and Qt widgets: Assessments, which fills a list
 * with the exams of a period, and Assessment_CopyGrade, which writes an exam's score bands into
 * line edits known by object name. The fixture's helpers insert rows and hand back their keys, and
 * the expected texts are built from those keys. BandForm stands for the receiving form and starts
 * with "old" in its boxes, so a box the copy leaves alone can be told from one it wrote.
 */
#include "CourseTestSupport.h"

#include "core/MiscModule.h"

#include <QLineEdit>

using namespace coursetest;

namespace {

class GradeCopyTest : public CourseDbTest {
protected:
    qint32 examType(const QString& name)
    {
        return insert(QStringLiteral("INSERT INTO ExamType (Type) VALUES (?) RETURNING ExamTypeRef"), {name});
    }
    qint32 award(const QString& name)
    {
        return insert(QStringLiteral("INSERT INTO AwardNames (AwardName) VALUES (?) RETURNING AwardRef"), {name});
    }
    // An exam given no reference is stored with an empty text, since a default QString is null and
    // is swapped for "" before it is bound. Type 1 is the default, so the "one type" case needs
    // the key that examType returns to differ from 1.
    qint32 exam(const QString& name, qint32 from, qint32 to, qint32 type = 1, const QString& reference = QString())
    {
        return insert(QStringLiteral("INSERT INTO Exam (ExamName, ReferenceID, DateFrom, DateTo, ExamTypeRef) "
                                     "VALUES (?, ?, ?, ?, ?) RETURNING ExamRef"),
                      {name, reference.isNull() ? QStringLiteral("") : reference, from, to, type});
    }
    void link(qint32 examRef, qint32 awardRef)
    {
        exec(QStringLiteral("INSERT INTO Awards (ExamRef, AwardRef) VALUES (?, ?)"), {examRef, awardRef});
    }
};

// A form with the band boxes the copy writes into, by their names.
struct BandForm {
    explicit BandForm(int bands)
    {
        for (int i = 0; i < bands; ++i) {
            // The form owns the boxes as their parent; the two lists merely point at them and keep
            // them in band order for texts().
            scores.append(new QLineEdit(&form));
            scores.last()->setObjectName(QStringLiteral("ScoreText_%1").arg(i));
            scores.last()->setText(QStringLiteral("old"));
            grades.append(new QLineEdit(&form));
            grades.last()->setObjectName(QStringLiteral("GradeText_%1").arg(i));
            grades.last()->setText(QStringLiteral("old"));
        }
    }
    QStringList texts() const
    {
        QStringList out;
        for (int i = 0; i < scores.size(); ++i)
            out << scores[i]->text() + QLatin1Char('=') + grades[i]->text();
        return out;
    }
    QWidget form;
    QList<QLineEdit*> scores, grades;
};

TEST_P(GradeCopyTest, ListsAssessmentsWhollyInsideThePeriodThatLeadToAnAward)
{
    const qint32 oral = examType(QStringLiteral("Oral"));
    const qint32 pass = award(QStringLiteral("Pass"));
    const qint32 merit = award(QStringLiteral("Merit"));
    const qint32 inside = exam(QStringLiteral("Inside"), 20240301, 20240310, 1, QStringLiteral("R1"));
    const qint32 typed = exam(QStringLiteral("Typed"), 20240401, 20240402, oral);
    // Early begins a day before 2024 and Late ends five days after it, so a test for overlap
    // instead of containment would list both for 20240101 to 20241231.
    const qint32 early = exam(QStringLiteral("Early"), 20231231, 20240105);
    const qint32 late = exam(QStringLiteral("Late"), 20241225, 20250105);
    const qint32 twoAwards = exam(QStringLiteral("Two awards"), 20240501, 20240501);
    exam(QStringLiteral("No award"), 20240601, 20240601);
    for (qint32 e : {inside, typed, early, late})
        link(e, pass);
    link(twoAwards, pass);
    link(twoAwards, merit);

    const struct {
        const char* what;
        qint32 type, from, to;
        QStringList expected;
    } cases[] = {
        {"every type",
         0,
         20240101,
         20241231,
         {QStringLiteral("?%1=Inside (R1)").arg(inside), QStringLiteral("?%1=Two awards").arg(twoAwards),
          QStringLiteral("?%1=Typed").arg(typed)}},
        {"one type", oral, 20240101, 20241231, {QStringLiteral("?%1=Typed").arg(typed)}},
        {"the start after the end", 0, 20241231, 20240101, {}},
        {"a period reaching both overlaps",
         0,
         20231201,
         20250201,
         {QStringLiteral("?%1=Early").arg(early), QStringLiteral("?%1=Inside (R1)").arg(inside),
          QStringLiteral("?%1=Late").arg(late), QStringLiteral("?%1=Two awards").arg(twoAwards),
          QStringLiteral("?%1=Typed").arg(typed)}},
    };
    ctl::ListView list;
    list.setColumns({QStringLiteral("Description"), QStringLiteral("Subject"), QStringLiteral("Type"),
                     QStringLiteral("Award"), QStringLiteral("Venue"), QStringLiteral("Date From"),
                     QStringLiteral("Date To")});
    // The same list serves for the four cases, so each call has to replace the rows of the one
    // before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Assessments(list, c.type, c.from, c.to);
        EXPECT_EQ(listItems(list), c.expected);
    }
    // An assessment of several awards is listed once, under the first award by name.
    Assessments(list, 0, 20240501, 20240501);
    ASSERT_EQ(list.count(), 1);
    // itemAt counts from 1 while subItem counts the columns from 0: 3 is Award, 5 and 6 are the
    // dates.
    const ctl::ListItem* row = list.itemAt(1);
    EXPECT_EQ(row->subItem(2), QString());
    EXPECT_EQ(row->subItem(3), QStringLiteral("Merit"));
    EXPECT_EQ(row->subItem(5), QStringLiteral("01/05/2024"));
    EXPECT_EQ(row->subItem(6), QStringLiteral("01/05/2024"));
}

TEST_P(GradeCopyTest, CopiesTheBandsAsPlainNumbersInEveryLocale)
{
    const qint32 examRef = exam(QStringLiteral("Source"), 20240101, 20240101);
    exec(QStringLiteral("UPDATE Exam SET ScoreAbove0 = 49.8, AwardGrade0 = 'Merit', ScoreAbove1 = 70, "
                        "AwardGrade1 = 'B', ScoreAbove2 = NULL WHERE ExamRef = ?"),
         {examRef});
    // A default-constructed QLocale takes the default in force now. The checks in the loop are
    // EXPECT, which carry on after a failure, so the line that puts it back is still reached.
    const QLocale previous;
    for (const char* locale : {"en_GB", "de_DE"}) {
        SCOPED_TRACE(locale);
        QLocale::setDefault(QLocale(QLatin1String(locale)));
        BandForm target(10);
        Assessment_CopyGrade(examRef, target.form);
        const QStringList texts = target.texts();
        // Written the German way, 49.8 would read "49,8". Band 2 is NULL and band 3 is not set
        // here, and both come out as 0 with an empty grade in place of "old".
        EXPECT_EQ(texts.mid(0, 4), (QStringList{QStringLiteral("49.8=Merit"), QStringLiteral("70=B"),
                                                QStringLiteral("0="), QStringLiteral("0=")}));
    }
    QLocale::setDefault(previous);

    // A form of fewer boxes takes as many bands; a missing assessment changes nothing.
    BandForm two(2);
    Assessment_CopyGrade(examRef, two.form);
    EXPECT_EQ(two.texts(), (QStringList{QStringLiteral("49.8=Merit"), QStringLiteral("70=B")}));
    BandForm untouched(3);
    Assessment_CopyGrade(9999, untouched.form);
    EXPECT_EQ(untouched.texts(), QStringList(3, QStringLiteral("old=old")));
}

TB_ENGINE_TESTS(GradeCopyTest);

} // namespace
