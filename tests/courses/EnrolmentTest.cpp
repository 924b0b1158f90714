/*
 * Checks enrolment from the fee rule up to the contact picker: what ADO_Course_EnrollStudent
 * writes for one student, what the picker's hand-back writes for many, and what the preview shows
 * without writing. Courses, contacts and concessions are set up as rows, the call is made, and
 * StudentsEnrolled is read back. The tax name and rate come from the cached system values 16 and
 * 17, so these must be set before a student is priced. The picker tests rest on one rule: the list
 * at opening is compared with the list at exit, and just the difference is written, all of it or
 * nothing.
 */
#include "CourseTestSupport.h"

#include "contacts/ContactModule.h"
#include "core/MiscODBC.h"
#include "contacts/frmSelectContacts.h"
#include "core/Connect.h"
#include "core/System.h"
#include "shell/UsersModule.h"

#include <QPushButton>

using namespace coursetest;

namespace {

class EnrolmentTest : public CourseDbTest {
protected:
    // The settings cache is the fresh database's, not an earlier test's.
    void SetUp() override
    {
        CourseDbTest::SetUp();
        // Comes after the base SetUp, because the values must be read from the database which that
        // call prepares. Without it, a tax rate of 17.456 set by one test would still price the
        // enrolments of the next.
        LoadSystemValues();
    }
    // A limit of 0 means that the course takes any number. The fee is given as text, so a value
    // such as 125.10 never passes through a binary fraction here.
    qint32 pricedCourse(const QString& title, const QString& fee, qint32 limit = 0)
    {
        const qint32 c = course(title);
        // Limit is an SQL keyword, so the column name has to stay quoted.
        exec(QStringLiteral("UPDATE Courses SET Fee = ?, \"Limit\" = ? WHERE CourseRef = ?"), {fee, limit, c});
        return c;
    }
    // A concession gives either a percentage or a fixed amount; the tests pass "0" for the one it
    // does not use. The order of creation matters, since the first made wins among equal
    // discounts.
    qint32 concession(const QString& name, const QString& percentage, const QString& hardDiscount)
    {
        return insert(QStringLiteral("INSERT INTO Concessions (Name, Percentage, HardDiscount) VALUES (?, ?, ?) "
                                     "RETURNING ConcessionRef"),
                      {name, percentage, hardDiscount});
    }
    void holds(qint32 contactRef, qint32 concessionRef)
    {
        exec(QStringLiteral("INSERT INTO ContactConcession (ContactRef, ConcessionRef) VALUES (?, ?)"),
             {contactRef, concessionRef});
    }
    // Compares money as Currency, so that a column read back as 6, 6.0 or 6.0000 counts as the
    // same amount on every engine.
    Currency money(const QString& sql, const QVariantList& params = {})
    {
        return Currency::fromVariant(value(sql, params));
    }
    static Currency m(const char* text) { return Currency::fromText(QString::fromLatin1(text)); }
};

struct Held {
    const char* name;
    const char* percentage;
    const char* hardDiscount;
};
// One course fee with the concessions a student holds. The discount expected is a percentage of
// the fee, even where the concession is a fixed amount, and concessionType is the name of the one
// that won, or empty for none.
struct FeeCase {
    const char* label;
    const char* fee;
    std::vector<Held> concessions;
    const char* discount;
    const char* concessionType;
};

// A fixed amount is first turned into a share of the fee, then the largest share wins and is
// capped at 100. For example 50 off a fee of 40 is 125%, stored as 100; 10 off 30 is stored as
// 33.3333, to four places.
TEST_P(EnrolmentTest, TheFeeRuleTakesTheBestConcessionCappedAt100)
{
    SetSystemValue(16, QStringLiteral("VAT"));
    // Three decimals on purpose: the enrolment must store the rate rounded to two, as 17.46.
    SetSystemValue(17, QStringLiteral("17.456"));
    const FeeCase cases[] = {
        {"a fixed amount above the fee", "40", {{"Half", "0", "50"}}, "100", "Half"},
        {"the fixed amount beats the percentage", "100", {{"Five", "5", "0"}, {"Six", "0", "6"}}, "6", "Six"},
        {"a free course", "0", {{"Half", "50", "0"}}, "0", ""},
        {"of equal discounts the first", "100", {{"TenA", "10", "0"}, {"TenB", "10", "0"}}, "10", "TenA"},
        {"a percentage above 100", "100", {{"Over", "120", "0"}}, "100", "Over"},
        {"a fixed amount as a fraction", "30", {{"Third", "0", "10"}}, "33.3333", "Third"},
        {"no concession", "80", {}, "0", ""},
    };
    // Numbers the courses, students and concessions, as the rows of earlier cases stay in the
    // database. A concession picked up from another case would show by its number in
    // ConcessionType.
    int n = 0;
    for (const FeeCase& k : cases) {
        SCOPED_TRACE(k.label);
        const qint32 c = pricedCourse(QStringLiteral("Course %1").arg(++n), QString::fromLatin1(k.fee));
        const qint32 who = contact(QStringLiteral("Student %1").arg(n));
        for (const Held& h : k.concessions)
            holds(who, concession(QString::fromLatin1(h.name) + QString::number(n), QString::fromLatin1(h.percentage),
                                  QString::fromLatin1(h.hardDiscount)));
        // An assert, because without the enrolment the checks below would have no row to read.
        ASSERT_EQ(ADO_Course_EnrollStudent(c, who), EnrolOutcome::Enrolled);
        const QVariantList pair{c, who};
        EXPECT_EQ(
            money(QStringLiteral("SELECT BasicFee FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"), pair),
            m(k.fee));
        EXPECT_EQ(
            money(QStringLiteral("SELECT Discount FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"), pair),
            m(k.discount));
        const QString type = QString::fromLatin1(k.concessionType);
        // The winner's name carries the case number it was created with; with no discount the type
        // stays empty and gets no number.
        EXPECT_EQ(value(QStringLiteral("SELECT ConcessionType FROM StudentsEnrolled WHERE CourseRef = ? AND "
                                       "ContactRef = ?"),
                        pair)
                      .toString(),
                  type.isEmpty() ? type : type + QString::number(n));
        EXPECT_EQ(
            value(QStringLiteral("SELECT TaxName FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"), pair)
                .toString(),
            QStringLiteral("VAT"));
        EXPECT_EQ(
            money(QStringLiteral("SELECT TaxRate FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"), pair),
            m("17.46"));
        EXPECT_EQ(
            value(QStringLiteral("SELECT ReceiptNo FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"), pair)
                .toString(),
            QStringLiteral("0"));
    }
}

// The fee, the concession and the payment all change after the first enrolment. A second call that
// priced the student again would store a fee of 300 with a discount of 50, and might lose the 25
// paid and the note.
TEST_P(EnrolmentTest, AnEnrolledContactIsLeftAlone)
{
    const qint32 c = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("100"));
    const qint32 ann = contact(QStringLiteral("Lee"));
    ASSERT_EQ(ADO_Course_EnrollStudent(c, ann), EnrolOutcome::Enrolled);
    exec(QStringLiteral("UPDATE StudentsEnrolled SET AmountPaid = 25, Notes = 'kept'"));
    exec(QStringLiteral("UPDATE Courses SET Fee = 300"));
    holds(ann, concession(QStringLiteral("Half"), QStringLiteral("50"), QStringLiteral("0")));

    EXPECT_EQ(ADO_Course_EnrollStudent(c, ann), EnrolOutcome::AlreadyEnrolled);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")), 1);
    EXPECT_EQ(money(QStringLiteral("SELECT BasicFee FROM StudentsEnrolled")), m("100"));
    EXPECT_EQ(money(QStringLiteral("SELECT Discount FROM StudentsEnrolled")), m("0"));
    EXPECT_EQ(money(QStringLiteral("SELECT AmountPaid FROM StudentsEnrolled")), m("25"));
    EXPECT_EQ(value(QStringLiteral("SELECT Notes FROM StudentsEnrolled")).toString(), QStringLiteral("kept"));
}

// A limit of 2 admits two students and answers Full for the third without writing a row. No tax
// settings are made here, so the enrolments must carry a zero rate and an empty tax name.
TEST_P(EnrolmentTest, AFullCourseTakesNoMoreAndAnEmptyTaxIsZero)
{
    const qint32 c = pricedCourse(QStringLiteral("Small"), QStringLiteral("10"), 2);
    const qint32 a = contact(QStringLiteral("A")), b = contact(QStringLiteral("B")), d = contact(QStringLiteral("D"));
    EXPECT_EQ(ADO_Course_EnrollStudent(c, a), EnrolOutcome::Enrolled);
    EXPECT_EQ(ADO_Course_EnrollStudent(c, b), EnrolOutcome::Enrolled);
    EXPECT_EQ(ADO_Course_EnrollStudent(c, d), EnrolOutcome::Full);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE ContactRef = ?"), {d}), 0);
    EXPECT_EQ(CourseFullText(2), QStringLiteral("This Course has a max limit of 2 enrollments."));
    EXPECT_EQ(money(QStringLiteral("SELECT TaxRate FROM StudentsEnrolled WHERE ContactRef = ?"), {a}), Currency());
    EXPECT_EQ(value(QStringLiteral("SELECT TaxName FROM StudentsEnrolled WHERE ContactRef = ?"), {a}).toString(),
              QString());
}

// The insert itself is made to fail. The caller must learn of it through the outcome, the user
// through one message, and the table must stay empty.
TEST_P(EnrolmentTest, AFailureWritesNothing)
{
    const qint32 c = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("100"));
    const qint32 ann = contact(QStringLiteral("Lee"));
    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("INSERT INTO StudentsEnrolled"), responder);
    EXPECT_EQ(ADO_Course_EnrollStudent(c, ann), EnrolOutcome::Failed);
    // The injector acts on the connection, not on this one call, so it is taken off before the
    // table is counted.
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")), 0);
}

TEST_P(EnrolmentTest, PlacesLeft)
{
    // The result is the limit less the students, with 0 kept for a course without a limit. Ten
    // students on a limit of 10 would also give 0, so an exactly full course answers the limit
    // negated, -10; twelve students give 10 - 12 = -2. A caller can therefore treat a negative
    // number as full.
    const struct {
        qint32 limit;
        int students;
        qint32 left;
    } cases[] = {{10, 10, -10}, {10, 12, -2}, {10, 7, 3}, {0, 4, 0}, {5, 0, 5}};
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(QStringLiteral("limit %1 with %2").arg(k.limit).arg(k.students).toStdString());
        const qint32 c = pricedCourse(QStringLiteral("Course %1").arg(++n), QStringLiteral("10"), k.limit);
        for (int i = 0; i < k.students; ++i)
            enrol(c, contact(QStringLiteral("S%1-%2").arg(n).arg(i)));
        EXPECT_EQ(ADO_Course_PlacesLeft(c), k.left);
    }
    // A course deleted meanwhile has no places at all, not "no limit".
    const qint32 gone = pricedCourse(QStringLiteral("Gone"), QStringLiteral("10"));
    exec(QStringLiteral("DELETE FROM Courses WHERE CourseRef = ?"), {gone});
    // An empty optional, since each number, 0 included, already has a meaning.
    EXPECT_EQ(ADO_Course_PlacesLeft(gone), std::nullopt);
}

// One enrolment, with the course or the contact deleted before it: nothing is written.
TEST_P(EnrolmentTest, ACourseOrContactDeletedMeanwhileIsNotEnrolled)
{
    const struct {
        const char* table;
        const char* column;
        EnrolOutcome outcome;
    } cases[] = {{"Courses", "CourseRef", EnrolOutcome::NoCourse}, {"Contacts", "ContactRef", EnrolOutcome::NoContact}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.table);
        const qint32 c = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("10"));
        const qint32 ann = contact(QStringLiteral("Lee"));
        // Table and column names cannot be bound as parameters, so they are put into the text; the
        // key to delete is the course's in the first case and the contact's in the second.
        exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QLatin1String(k.table), QLatin1String(k.column)),
             {QLatin1String(k.table) == QLatin1String("Courses") ? c : ann});
        EXPECT_EQ(ADO_Course_EnrollStudent(c, ann), k.outcome);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")), 0);
        exec(QStringLiteral("DELETE FROM Courses"));
    }
}

// The unique index refuses the second row even when the caller has not looked first, which is what
// holds when two copies write at once. No course 5 or contact 7 is created: the repeated pair
// alone causes the error. Attendance is unique by course, contact and event together.
TEST_P(EnrolmentTest, TheDatabaseRefusesASecondEnrolmentOfAPair)
{
    enrol(5, 7);
    EXPECT_THROW(enrol(5, 7), ado::DbError);
    exec(QStringLiteral("INSERT INTO WaitingList (CourseRef, ContactRef) VALUES (5, 7)"));
    EXPECT_THROW(exec(QStringLiteral("INSERT INTO WaitingList (CourseRef, ContactRef) VALUES (5, 7)")), ado::DbError);
    attended(5, 7, 9);
    EXPECT_THROW(attended(5, 7, 9), ado::DbError);
}

// Turns the new database into an older one by dropping the indexes and, on PostgreSQL, narrowing
// the amount column. The upgrade runs twice: once with a duplicate pair in the way of one index,
// and again after the duplicates are gone.
TEST_P(EnrolmentTest, UpgradeGivesAnOlderDatabaseUniquePairsAndExactCardAmounts)
{
    exec(QStringLiteral("DROP INDEX ux_StudentsEnrolled_Pair"));
    exec(QStringLiteral("DROP INDEX ux_WaitingList_Pair"));
    exec(QStringLiteral("DROP INDEX ux_AttendanceRecord_Row"));
    // An integer column cannot hold the cents of 25.50, so the amount read back below shows
    // whether the upgrade widened it.
    if (isPostgres())
        exec(QStringLiteral("ALTER TABLE CreditCardTransaction ALTER COLUMN AmountPaid TYPE INTEGER"));
    enrol(5, 7);
    enrol(5, 7);
    UpgradeDatabaseSchema(); // a twin keeps that index out, and the data as it was
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")), 2);
    // The first insert goes into an empty table and the second repeats it. That it throws shows
    // that the waiting list got its index although the enrolments' one could not be built in the
    // same upgrade.
    EXPECT_THROW(exec(QStringLiteral("INSERT INTO WaitingList (CourseRef, ContactRef) VALUES (5, 7)"));
                 exec(QStringLiteral("INSERT INTO WaitingList (CourseRef, ContactRef) VALUES (5, 7)")), ado::DbError);
    exec(QStringLiteral("INSERT INTO CreditCardTransaction (CourseRef, ContactRef, AmountPaid) VALUES (5, 7, ?)"),
         {m("25.50").toVariant()});
    EXPECT_EQ(money(QStringLiteral("SELECT AmountPaid FROM CreditCardTransaction")), m("25.50"));

    exec(QStringLiteral("DELETE FROM StudentsEnrolled"));
    // With the twins deleted nothing stands in the way, so a second run must add the index that
    // the first had to leave out.
    UpgradeDatabaseSchema();
    enrol(5, 7);
    EXPECT_THROW(enrol(5, 7), ado::DbError);
}

// Only the enrolment of this one pair may go. The attendance and the payment are records of what
// took place and outlive it, and Bob's enrolment on the same course is not touched.
TEST_P(EnrolmentTest, RemovingAStudentKeepsAttendanceAndPayments)
{
    const qint32 c = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("100"));
    const qint32 ann = contact(QStringLiteral("Lee")), bob = contact(QStringLiteral("Ray"));
    enrol(c, ann);
    enrol(c, bob);
    attended(c, ann, 3);
    exec(QStringLiteral("INSERT INTO Transactions (CourseRef, ContactRef) VALUES (?, ?)"), {c, ann});
    EXPECT_TRUE(ADO_Course_IsEnrolled(c, ann));
    EXPECT_TRUE(ADO_Course_RemoveStudent(c, ann));
    EXPECT_FALSE(ADO_Course_IsEnrolled(c, ann));
    EXPECT_TRUE(ADO_Course_IsEnrolled(c, bob));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 1);
}

class EnrolmentPickerTest : public EnrolmentTest {
protected:
    void SetUp() override
    {
        EnrolmentTest::SetUp();
        // The rights string is a global which the forms read, so it has to be set before a picker
        // is made, and TearDown empties it again for the tests that follow.
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
    }
    void TearDown() override
    {
        // The form is destroyed before the base class takes the database fixture down, so it never
        // outlives the fixture it was opened on.
        m_picker.reset();
        CurrentSecurityRights.clear();
        EnrolmentTest::TearDown();
    }
    // The picker as the course editor opens it: the course's students listed, then shown.
    frmSelectContacts& openPicker(qint32 courseRef, qint32 limit, ctl::ListView& students)
    {
        m_picker = std::make_unique<frmSelectContacts>();
        // The caller's list and limit are handed over first, then the selected list is filled,
        // then the form is shown. The tests change that list after this point, so the difference
        // between opening and exit is the user's choice.
        m_picker->Form_Setup(SelectEnrolStudents, students, courseRef, limit, 0);
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT ContactRef FROM StudentsEnrolled WHERE CourseRef = ? ORDER BY ContactRef"),
            {courseRef});
        for (; !rs->eof(); rs->moveNext())
            Contact_FillContactInfo(rs->integer(QStringLiteral("ContactRef")), m_picker->SelectedList->rows());
        m_picker->show();
        return *m_picker;
    }
    // Leaves by the button as a user would, which starts the hand-back. If the hand-back is
    // refused, the form stays open.
    void exit() { m_picker->findChild<QPushButton*>(QStringLiteral("ExitBtn"))->click(); }
    // Returns the keys in ascending order. Expected lists are written in the order the contacts
    // were created, or are sorted first.
    QList<qint32> students(qint32 courseRef)
    {
        QList<qint32> out;
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT ContactRef FROM StudentsEnrolled WHERE CourseRef = ? ORDER BY ContactRef"),
            {courseRef});
        for (; !rs->eof(); rs->moveNext())
            out << rs->integer(QStringLiteral("ContactRef"));
        return out;
    }
    std::unique_ptr<frmSelectContacts> m_picker;
};

// Bob is taken out and Dan put in, while Ann stays and Cat is unknown to this picker. Writing the
// whole list afresh would drop Cat, and would lose Ann's payment of 40; writing the difference
// removes Bob and adds Dan, at the full fee of 100.
TEST_P(EnrolmentPickerTest, OnlyWhatChangedInThePickerIsWritten)
{
    const qint32 c = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("100"));
    const qint32 ann = contact(QStringLiteral("Ann")), bob = contact(QStringLiteral("Bob")),
                 cat = contact(QStringLiteral("Cat")), dan = contact(QStringLiteral("Dan"));
    ASSERT_EQ(ADO_Course_EnrollStudent(c, ann), EnrolOutcome::Enrolled);
    ASSERT_EQ(ADO_Course_EnrollStudent(c, bob), EnrolOutcome::Enrolled);
    exec(QStringLiteral("UPDATE StudentsEnrolled SET AmountPaid = 40 WHERE ContactRef = ?"), {ann});
    ctl::ListView list;
    frmSelectContacts& p = openPicker(c, 0, list);
    // Another user enrols Cat while this picker is open.
    ASSERT_EQ(ADO_Course_EnrollStudent(c, cat), EnrolOutcome::Enrolled);
    // The list changes after the form was shown, so Bob counts as listed at opening and missing at
    // exit, which means he is to be removed.
    p.SelectedList->rows().removeRowAt(p.SelectedList->rows().findKey(bob));
    Contact_FillContactInfo(dan, p.SelectedList->rows());
    dlg::Responder responder;
    exit();
    EXPECT_TRUE(responder.messages().isEmpty());
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(students(c), (QList<qint32>{ann, cat, dan}));
    EXPECT_EQ(money(QStringLiteral("SELECT AmountPaid FROM StudentsEnrolled WHERE ContactRef = ?"), {ann}), m("40"));
    EXPECT_EQ(money(QStringLiteral("SELECT BasicFee FROM StudentsEnrolled WHERE ContactRef = ?"), {dan}), m("100"));
}

// Ann, Bob and Cat would fill the 3 places, but Dan's enrolment makes it 4. The places must be
// counted in the database at the moment of writing, not taken from the list that was read at
// opening.
TEST_P(EnrolmentPickerTest, AnEmptyListRemovesThoseListedAndACourseFilledMeanwhileRefusesAll)
{
    const qint32 c = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("100"), 3);
    const qint32 ann = contact(QStringLiteral("Ann")), bob = contact(QStringLiteral("Bob")),
                 cat = contact(QStringLiteral("Cat")), dan = contact(QStringLiteral("Dan"));
    enrol(c, ann);
    ctl::ListView list;
    frmSelectContacts& p = openPicker(c, 3, list);
    Contact_FillContactInfo(bob, p.SelectedList->rows());
    Contact_FillContactInfo(cat, p.SelectedList->rows());
    enrol(c, dan); // the last place goes to another user meanwhile
    dlg::Responder responder;
    exit();
    EXPECT_EQ(shown(responder),
              QStringList{QStringLiteral("Course Enrollment|This Course has a max limit of 3 enrollments.\n"
                                         "Nothing was enrolled or removed.")});
    EXPECT_TRUE(p.isVisible());
    // Neither Bob nor Cat was written, though one of them alone would have fitted: the hand-back
    // is not carried out in part.
    EXPECT_EQ(students(c), (QList<qint32>{ann, dan}));

    // Emptying the list asks for the removal of the students shown at opening, which is Ann alone.
    // Dan was enrolled later and never listed, so he stays.
    p.SelectedList->rows().clear();
    responder.clear();
    exit();
    EXPECT_TRUE(responder.messages().isEmpty());
    EXPECT_EQ(students(c), QList<qint32>{dan});
}

TEST_P(EnrolmentPickerTest, TheLimitTheCallerPassesIsTheOneCounted)
{
    // The course editor's limit, saved or not, over the stored 2: 0 takes any number.
    for (const qint32 passed : {3, 0}) {
        SCOPED_TRACE(passed);
        const qint32 c = pricedCourse(QStringLiteral("Pottery %1").arg(passed), QStringLiteral("100"), 2);
        const qint32 ann = contact(QStringLiteral("Ann")), bob = contact(QStringLiteral("Bob")),
                     cat = contact(QStringLiteral("Cat"));
        enrol(c, ann);
        enrol(c, bob);
        ctl::ListView list;
        frmSelectContacts& p = openPicker(c, passed, list);
        Contact_FillContactInfo(cat, p.SelectedList->rows());
        dlg::Responder responder;
        exit();
        EXPECT_TRUE(responder.messages().isEmpty()) << shown(responder).join(u'\n').toStdString();
        EXPECT_EQ(students(c), (QList<qint32>{ann, bob, cat}));
        EXPECT_EQ(ADO_Course_EnrolmentLimit(c, passed), passed);
    }
}

// Every student picked is priced as one enrolment of the same contact would be.
TEST_P(EnrolmentPickerTest, ThePickerPricesEachStudentAsOneEnrolmentDoes)
{
    SetSystemValue(16, QStringLiteral("VAT"));
    SetSystemValue(17, QStringLiteral("17.456"));
    const qint32 picked = pricedCourse(QStringLiteral("Picked"), QStringLiteral("30"));
    const qint32 single = pricedCourse(QStringLiteral("Single"), QStringLiteral("30"));
    const qint32 quarter = concession(QStringLiteral("Quarter"), QStringLiteral("25"), QStringLiteral("0"));
    // The quotes, the backslash and the accented letter must reach the database unchanged when the
    // names of many students are sent together.
    const qint32 ten = concession(QStringLiteral("Ten \"off\" \\ café"), QStringLiteral("0"), QStringLiteral("10"));
    const qint32 five = concession(QStringLiteral("Five"), QStringLiteral("5"), QStringLiteral("0"));
    // 45 off a fee of 30 is 150%, which the cap brings down to 100. It then ties with Most, at
    // 120%, and wins as the one made first.
    const qint32 over = concession(QStringLiteral("Over"), QStringLiteral("0"), QStringLiteral("45"));
    // Equal to Quarter but made later. One student holds this one first and still gets Quarter, so
    // the order of creation decides and not the order of holding.
    const qint32 quarterToo = concession(QStringLiteral("Quarter too"), QStringLiteral("25"), QStringLiteral("0"));
    const qint32 most = concession(QStringLiteral("Most"), QStringLiteral("120"), QStringLiteral("0"));
    const qint32 half = concession(QStringLiteral("Half"), QStringLiteral("50"), QStringLiteral("0"));
    // Each student's concessions (held in this order) and what the rule gives of them: the fixed
    // amount as a share of 30, the best of several, of equal ones the first made, the cap.
    const struct {
        std::vector<qint32> concessions;
        const char* discount;
        QString type;
    } held[] = {
        {{quarter}, "25", QStringLiteral("Quarter")},
        {{ten}, "33.3333", QStringLiteral("Ten \"off\" \\ café")},
        {{}, "0", QString()},
        {{five, ten}, "33.3333", QStringLiteral("Ten \"off\" \\ café")},
        {{quarter, five}, "25", QStringLiteral("Quarter")},
        {{over}, "100", QStringLiteral("Over")},
        {{}, "0", QString()},
        {{quarterToo, quarter}, "25", QStringLiteral("Quarter")},
        {{over, most}, "100", QStringLiteral("Over")},
        {{most}, "100", QStringLiteral("Most")},
        {{five, half, quarter}, "50", QStringLiteral("Half")},
    };
    QList<qint32> who;
    for (const auto& h : held) {
        who << contact(QStringLiteral("Student %1").arg(who.size()));
        for (qint32 concessionRef : h.concessions)
            holds(who.last(), concessionRef);
    }
    ctl::ListView list;
    frmSelectContacts& p = openPicker(picked, 0, list);
    for (qint32 contactRef : who)
        Contact_FillContactInfo(contactRef, p.SelectedList->rows());
    dlg::Responder responder;
    exit();
    EXPECT_TRUE(responder.messages().isEmpty()) << shown(responder).join(u'\n').toStdString();
    // The same contacts go onto a second course with the same fee, one at a time. The concessions
    // are theirs and the fee is equal, so the two sets of rows may differ in the course alone.
    for (qint32 contactRef : who)
        ASSERT_EQ(ADO_Course_EnrollStudent(single, contactRef), EnrolOutcome::Enrolled);

    // Renders the priced columns of a course as text, one line for each student, and leaves out
    // CourseRef because the two courses differ in it.
    const auto rows = [&](qint32 courseRef) {
        QStringList out;
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT ContactRef, BasicFee, Discount, AmountPaid, ConcessionType, ReceiptNo, Vouchers, "
                           "TaxName, TaxRate FROM StudentsEnrolled WHERE CourseRef = ? ORDER BY ContactRef"),
            {courseRef});
        for (; !rs->eof(); rs->moveNext())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                       .arg(rs->integer(QStringLiteral("ContactRef")))
                       .arg(Currency::fromVariant(rs->value(QStringLiteral("BasicFee"))).toText(),
                            Currency::fromVariant(rs->value(QStringLiteral("Discount"))).toText(),
                            Currency::fromVariant(rs->value(QStringLiteral("AmountPaid"))).toText(),
                            rs->text(QStringLiteral("ConcessionType")), rs->text(QStringLiteral("ReceiptNo")),
                            Currency::fromVariant(rs->value(QStringLiteral("Vouchers"))).toText(),
                            rs->text(QStringLiteral("TaxName")),
                            Currency::fromVariant(rs->value(QStringLiteral("TaxRate"))).toText());
        return out;
    };
    const QStringList expected = rows(single);
    // Without this, two empty results would compare equal and the test would pass on nothing.
    ASSERT_EQ(expected.size(), who.size());
    EXPECT_EQ(rows(picked), expected);
    // Equal rows prove that the two ways agree, not that they are right, so the picker's rows are
    // checked against the fixed table as well.
    for (qsizetype i = 0; i < who.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(money(QStringLiteral("SELECT Discount FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"),
                        {picked, who.at(i)}),
                  m(held[i].discount));
        EXPECT_EQ(value(QStringLiteral("SELECT ConcessionType FROM StudentsEnrolled WHERE CourseRef = ? AND "
                                       "ContactRef = ?"),
                        {picked, who.at(i)})
                      .toString(),
                  held[i].type);
    }
}

// The hand-back runs the same statements for many students as for few, whether they come or go,
// and reads the enrolments only of those who come or go, by their keys.
TEST_P(EnrolmentPickerTest, ThePickerRunsAsManyStatementsForManyStudentsAsForFewEachByKey)
{
    const qint32 half = concession(QStringLiteral("Half"), QStringLiteral("50"), QStringLiteral("0"));
    // Builds a course with three groups of the given size: those who stay, those who go and those
    // who come. It hands back stay and come against an opening list of stay and go, and returns
    // the SQL that ran during the hand-back alone, since the set-up comes before the recording.
    const auto statementsFor = [&](int many) {
        const qint32 c = pricedCourse(QStringLiteral("Course for %1").arg(many), QStringLiteral("100"));
        QList<qint32> stay, go, come;
        for (int i = 0; i < many; ++i) {
            stay << contact(QStringLiteral("Stays %1").arg(i));
            go << contact(QStringLiteral("Goes %1").arg(i));
            come << contact(QStringLiteral("Comes %1").arg(i));
            holds(come.last(), half);
            enrol(c, stay.last());
            enrol(c, go.last());
        }
        ctl::FastListModel list;
        tbtest::choose(list, stay + come);
        bool enrolled = false;
        const QStringList statements = tbtest::statementsOf(
            [&] { enrolled = Course_EnrollStudents(c, 0, list, stay + go); });
        EXPECT_TRUE(enrolled);
        for (const QString& sql : std::as_const(statements)) {
            // A statement on the enrolments other than an insert must name its rows by a list of
            // keys, written as IN or as = ANY( depending on the engine. One that went by the
            // course alone would read all of its students.
            if (sql.contains(QLatin1String("StudentsEnrolled")) && !sql.startsWith(QLatin1String("INSERT"))) {
                EXPECT_TRUE(sql.contains(QLatin1String(" IN ")) || sql.contains(QLatin1String(" = ANY(")))
                    << sql.toStdString();
            }
        }
        QList<qint32> expected = stay + come;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(students(c), expected);
        // The concession of 50 is held by the new students only. The count equals the size of the
        // group when each of them was priced and those who stayed were left as they were.
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ? AND Discount = 50"), {c}),
            many);
        return statements;
    };
    // 120 new students take one statement, as 2 do.
    const QStringList few = statementsFor(2);
    const QStringList many = statementsFor(120);
    EXPECT_EQ(few.filter(QStringLiteral("INSERT INTO StudentsEnrolled")).size(), 1);
    // The texts are compared in full and in order, so neither the number of statements nor the
    // wording of any of them may depend on the number of students.
    EXPECT_EQ(many, few) << many.join(u'\n').toStdString();
}

// What the screen is told of the hand-back is read with the insert; a failure there fails the
// hand-back as one: nothing is written and no change is told.
TEST_P(EnrolmentPickerTest, AFailureOfAReadSentWithTheInsertWritesNothing)
{
    const qint32 c = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("100"));
    const qint32 ann = contact(QStringLiteral("Ann"));
    ctl::FastListModel list;
    tbtest::choose(list, {ann});
    dlg::Responder responder;
    // The insert is not the statement that fails here. A row it has already written must be undone
    // along with the read that failed.
    failStatementsStartingWith(QStringLiteral("SELECT ChangeStamp"), responder);
    EnrolmentChange change;
    EXPECT_FALSE(Course_EnrollStudents(c, 0, list, {}, &change));
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")), 0);
    // The caller's structure must look as if nothing had happened, since a screen that acted on a
    // half-filled change would show a student who is not enrolled.
    EXPECT_TRUE(change.added.isEmpty());
    EXPECT_EQ(change.stampAfter, -1);
}

// Students deleted while the picker was open are named, and nothing at all is written.
TEST_P(EnrolmentPickerTest, ThePickerNamesTheStudentsDeletedMeanwhileAndWritesNothing)
{
    const qint32 c = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("100"));
    const qint32 ann = contact(QStringLiteral("Ann")), bob = contact(QStringLiteral("Bob")),
                 cat = contact(QStringLiteral("Cat")), dan = contact(QStringLiteral("Dan"));
    enrol(c, ann);
    exec(QStringLiteral("DELETE FROM Contacts WHERE ContactRef IN (?, ?)"), {dan, bob});
    QList<qint32> missing;
    // Cat still exists and could be enrolled, and Ann was due to go, yet neither is done. The
    // missing list holds Bob and Dan, not Cat, so the user can be told exactly who is gone.
    EXPECT_EQ(ADO_Course_EnrollStudents(c, 0, {bob, cat, dan}, {ann}, &missing), EnrolOutcome::NoContact);
    EXPECT_EQ(missing, (QList<qint32>{bob, dan}));
    EXPECT_EQ(students(c), QList<qint32>{ann});
    // Two of the contacts are still missing in this call, so the answer also shows that a missing
    // course is reported ahead of a missing contact.
    EXPECT_EQ(ADO_Course_EnrollStudents(c + 1000, 0, {bob, cat, dan}, {ann}, &missing), EnrolOutcome::NoCourse);
}

// A contact enrolled meanwhile by another copy keeps that enrolment, untouched, and one listed
// twice is enrolled once: the change names only those written, whether the places are counted
// or not.
TEST_P(EnrolmentPickerTest, OneEnrolledMeanwhileKeepsThatEnrolmentAndOnlyTheWrittenAreNamed)
{
    // With 0 the places need no counting and with 10 they do; both ways must pass over the same
    // students.
    for (const qint32 limit : {0, 10}) {
        const qint32 c = pricedCourse(QStringLiteral("Course %1").arg(limit), QStringLiteral("100"));
        const qint32 ann = contact(QStringLiteral("Ann %1").arg(limit)),
                     bob = contact(QStringLiteral("Bob %1").arg(limit)),
                     cat = contact(QStringLiteral("Cat %1").arg(limit));
        enrol(c, ann);
        // A mark on the existing row: if Ann's enrolment were deleted and written again, the text
        // would be gone.
        exec(QStringLiteral("UPDATE StudentsEnrolled SET ReceiptNo = 'kept' WHERE CourseRef = ?"), {c});
        EnrolmentChange change;
        EXPECT_EQ(ADO_Course_EnrollStudents(c, limit, {cat, ann, bob, cat}, {}, nullptr, &change),
                  EnrolOutcome::Enrolled)
            << limit;
        // The names keep the order in which they were handed over, not that of the keys. Ann is
        // left out as already enrolled, and the second Cat as a repeat.
        EXPECT_EQ(change.added, (QList<qint32>{cat, bob})) << limit;
        QList<qint32> all{ann, bob, cat};
        std::sort(all.begin(), all.end());
        EXPECT_EQ(students(c), all) << limit;
        EXPECT_EQ(value(QStringLiteral("SELECT ReceiptNo FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"),
                        {c, ann})
                      .toString(),
                  QStringLiteral("kept"))
            << limit;
    }
}

// An older database holding a pair twice has no unique index of the pairs to pass over those
// enrolled meanwhile: the insert's own look at the course's students does, and each new
// student is written once.
TEST_P(EnrolmentPickerTest, WithoutThePairsIndexOneEnrolledMeanwhileIsPassedOverAllTheSame)
{
    exec(QStringLiteral("DROP INDEX ux_StudentsEnrolled_Pair"));
    const qint32 c = pricedCourse(QStringLiteral("Course"), QStringLiteral("100"));
    const qint32 ann = contact(QStringLiteral("Ann")), bob = contact(QStringLiteral("Bob"));
    enrol(c, ann);
    exec(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef, ReceiptNo) VALUES (?, ?, 'twice')"),
         {c, ann});
    EnrolmentChange change;
    // Bob is passed twice and no index would stop a second row, so the repeat has to be dropped
    // before or within the insert. Ann's two old rows must neither grow nor shrink.
    EXPECT_EQ(ADO_Course_EnrollStudents(c, 0, {bob, ann, bob}, {}, nullptr, &change), EnrolOutcome::Enrolled);
    EXPECT_EQ(change.added, QList<qint32>{bob});
    const QString pairs = QStringLiteral(
        "SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?");
    EXPECT_EQ(count(pairs, {c, ann}), 2);
    EXPECT_EQ(count(pairs, {c, bob}), 1);
}

// Fractional fees, discounts and rates: the preview's cash, the stored enrolment and the list
// all work from one amount due, so paying it in full reads "Yes" everywhere.
TEST_P(EnrolmentTest, EveryPlaceOwesTheSameAmount)
{
    struct Case {
        const char* fee;
        const char* percent;
        const char* taxRate;
        const char* due; // the net fee rounded to cents, then its tax
    };
    // First case: 125.10 less 12.5% is 109.4625, rounded to 109.46; with 20% tax that is 131.352,
    // so 131.35. Taxing 109.4625 directly gives 131.355, a cent more. Second case: 45.50 less 33%
    // is 30.485, and the half cent goes up to 30.49; with tax that is 36.588, so 36.59.
    const Case cases[] = {
        {"125.10", "12.5", "20", "131.35"}, // 131.36 from the unrounded net fee
        {"45.50", "33", "20", "36.59"},     // 36.58 from the unrounded net fee
        {"100", "33.3333", "0", "66.67"},   // a discount of four places
        {"19.99", "7.5", "17.5", "21.73"},  // a rate of one place
        {"33.33", "15", "5", "29.75"},      // a net fee of four places
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.fee) + " less " + k.percent + "% with " + k.taxRate + "%");
        SetSystemValue(17, QString::fromLatin1(k.taxRate));
        // Serves as the course's title and the concession's name, and differs from case to case,
        // so the rows left by earlier cases can be told apart.
        const QString name = QLatin1String(k.fee) + QLatin1Char('/') + QLatin1String(k.percent);
        const qint32 c = pricedCourse(name, QString::fromLatin1(k.fee));
        const qint32 student = contact(QStringLiteral("Student"));
        holds(student, concession(name, QString::fromLatin1(k.percent), QStringLiteral("0")));
        EXPECT_EQ(AmountDue(m(k.fee), m(k.percent), m(k.taxRate)), m(k.due));

        ctl::ListView rows;
        ctl::ListItem* item = rows.addItem(FastEnrolKey(c, student), QStringLiteral("Student"));
        FastEnrolRow row;
        row.courseRef = c;
        row.contactRef = student;
        // Puts the two keys on the list item before it is priced. The preview then adds the fee,
        // the discount and the cash to pay, and Course_FastEnroll works from the same item.
        SetFastEnrolRow(*item, row);
        ADO_Course_DummyEnrollStudent(c, student, *item);
        // The preview proposes the whole amount due as cash, which is why the enrolment below
        // counts as paid in full without further input.
        EXPECT_EQ(FastEnrolRowOf(*item).paid.cash, m(k.due));
        // Paid in full by fast enrolment: stored exactly, listed as paid.
        dlg::Responder responder;
        EXPECT_TRUE(Course_FastEnroll(rows));
        EXPECT_TRUE(responder.messages().isEmpty()) << shown(responder).join(u'\n').toStdString();
        EXPECT_EQ(money(QStringLiteral("SELECT AmountPaid FROM StudentsEnrolled WHERE CourseRef = ?"), {c}), m(k.due));
        ctl::ListView students;
        Course_ShowEnrolledStudents(c, students);
        ASSERT_EQ(students.count(), 1);
        // The list works out for itself whether the student has paid. A difference of one cent in
        // its calculation would be enough to lose the "Yes".
        EXPECT_EQ(students.itemAt(1)->subItem(1), QStringLiteral("Yes"));
    }
}

struct PreviewCase {
    const char* locale;
    const char* taxLabel;
    const char* taxRate;
    const char* fee;
    const char* discount;
    const char* tax;
    const char* cash;
};

// 1500 less 10% is 1350, and 17.5% tax on that is 236.25, which makes 1586.25. An empty rate
// counts as 0, so the cash is then 1350 and the tax text has no name before the @.
TEST_P(EnrolmentTest, ThePreviewPricesARowWithoutWriting)
{
    const qint32 c = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("1500"));
    const qint32 ann = contact(QStringLiteral("Lee"));
    holds(ann, concession(QStringLiteral("Student"), QStringLiteral("10"), QStringLiteral("0")));
    const PreviewCase cases[] = {
        {"en_GB", "Tax", "17.5", "1,500.00", "10.00%, 150.00 (Student)", "Tax @ 17.50%", "1,586.25"},
        {"en_GB", "", "", "1,500.00", "10.00%, 150.00 (Student)", " @ 0.00%", "1,350.00"},
        {"de_DE", "Tax", "17.5", "1.500,00", "10,00%, 150,00 (Student)", "Tax @ 17,50%", "1.586,25"},
    };
    // A default-made QLocale is the current default. The loop uses only expectations that carry on
    // after a failure, so a failed check does not skip the line that puts it back.
    const QLocale previous;
    for (const PreviewCase& k : cases) {
        SCOPED_TRACE(k.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(k.locale)));
        SetSystemValue(16, QString::fromLatin1(k.taxLabel));
        SetSystemValue(17, QString::fromLatin1(k.taxRate));
        ctl::ListView list;
        ctl::ListItem* item = list.addItem(FastEnrolKey(c, ann), QStringLiteral("Lee, Ann"));
        ADO_Course_DummyEnrollStudent(c, ann, *item);
        EXPECT_EQ(item->subItem(2), QString::fromLatin1(k.fee));
        EXPECT_EQ(item->subItem(3), QString::fromLatin1(k.discount));
        EXPECT_EQ(item->subItem(4), QString::fromLatin1(k.tax));
        EXPECT_EQ(item->subItem(5), QString::fromLatin1(k.cash));
        // The values travel with the row whatever the texts look like.
        const FastEnrolRow row = FastEnrolRowOf(*item);
        EXPECT_EQ(row.courseRef, c);
        EXPECT_EQ(row.contactRef, ann);
        // Compared as amounts, because 1,500.00 and 1.500,00 stand for the same fee and reading
        // either text back would depend on the locale.
        EXPECT_EQ(row.fee, m("1500"));
        EXPECT_EQ(row.discount, m("10"));
        EXPECT_EQ(row.concessionType, QStringLiteral("Student"));
        EXPECT_EQ(row.taxName, QString::fromLatin1(k.taxLabel));
    }
    QLocale::setDefault(previous);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")), 0);

    // A course without a fee leaves the row as its caller made it.
    const qint32 free = pricedCourse(QStringLiteral("Free"), QStringLiteral("0"));
    ctl::ListView list;
    ctl::ListItem* item = list.addItem(FastEnrolKey(free, ann), QStringLiteral("Lee, Ann"));
    // Fills the columns as a caller would beforehand. The texts must still be there afterwards and
    // the item must carry no values, which shows that the preview left early and did not write
    // zeros of its own.
    for (int i = 2; i <= 12; ++i)
        item->setSubItem(i, QStringLiteral("0.00"));
    ADO_Course_DummyEnrollStudent(free, ann, *item);
    EXPECT_EQ(item->subItem(3), QStringLiteral("0.00"));
    EXPECT_EQ(item->subItem(5), QStringLiteral("0.00"));
    EXPECT_FALSE(item->tag().isValid());
}

TEST_P(EnrolmentTest, TheAcceptedPreviewTextsOfTheRule)
{
    ctl::ListView list;
    // The item was given no values, so the course and the contact are read from its key: the
    // number after the ? and the one after the !. What follows the @ is not taken over as a card
    // number.
    const FastEnrolRow bare = FastEnrolRowOf(*list.addItem(QStringLiteral("?12!34@4111"), QString()));
    EXPECT_EQ(bare.courseRef, 12);
    EXPECT_EQ(bare.contactRef, 34);
    EXPECT_TRUE(bare.card.number.isEmpty());

    EXPECT_EQ(DiscountText(m("150"), m("10"), QStringLiteral("Student")), QStringLiteral("10.00%, 15.00 (Student)"));
    // Without a concession the text ends after the amount, with no empty brackets.
    EXPECT_EQ(DiscountText(m("150"), m("0"), QString()), QStringLiteral("0.00%, 0.00"));
    EXPECT_EQ(TaxText(QStringLiteral("Tax"), m("17.5")), QStringLiteral("Tax @ 17.50%"));
}

TB_ENGINE_TESTS(EnrolmentTest);
// A TEST_P case runs only for a suite that has been given its parameters. The picker's fixture
// derives from EnrolmentTest but is a suite of its own, so it needs its own line.
TB_ENGINE_TESTS(EnrolmentPickerTest);

} // namespace
