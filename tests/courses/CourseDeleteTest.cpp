/*
 * Runs the deletion of a whole course and of all its events against real rows, then counts what is
 * left table by table. The fixture fills two courses, Welding and Brazing, with the same rows;
 * only Welding is deleted, so Brazing's counts show that a delete stays within its own course. Two
 * further tests make one DELETE statement fail and expect each checked table to hold its row as
 * before. The injected fault is set on the connection class, not on one object, so each such test
 * clears it before it goes on.
 */
#include "CourseTestSupport.h"

using namespace coursetest;

namespace {

// Every table a course delete empties of the course's rows, with a row to put there.
struct Child {
    const char* table;
    // Takes the course as its single parameter; the other values are literals, so one loop can run
    // every entry for either course.
    const char* insert;
};
const Child kChildren[] = {
    {"CourseExams", "INSERT INTO CourseExams (CourseRef, ExamRef) VALUES (?, 3)"},
    {"StudentExams", "INSERT INTO StudentExams (CourseRef, ExamRef, ContactRef) VALUES (?, 3, 1)"},
    {"StaffEmployed", "INSERT INTO StaffEmployed (CourseRef, EventNo, ContactRef, RoleTypeRef) VALUES (?, 7, 1, 2)"},
    {"FacilitiesEmployed", "INSERT INTO FacilitiesEmployed (CourseRef, EventNo, FacilityRef) VALUES (?, 7, 4)"},
    {"VenuesEmployed", "INSERT INTO VenuesEmployed (CourseRef, EventNo, VenueRef) VALUES (?, 7, 1)"},
    {"AttendanceRecord", "INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) VALUES (?, 1, 7)"},
    {"StudentsEnrolled", "INSERT INTO StudentsEnrolled (CourseRef, ContactRef) VALUES (?, 1)"},
    {"CourseVenues", "INSERT INTO CourseVenues (CourseRef, VenueRef) VALUES (?, 1)"},
    {"CourseFacilities", "INSERT INTO CourseFacilities (CourseRef, FacilityRef) VALUES (?, 4)"},
    {"CourseStaff", "INSERT INTO CourseStaff (CourseRef, ContactRef, RoleTypeRef) VALUES (?, 1, 2)"},
    {"CourseEvents", "INSERT INTO CourseEvents (CourseRef, EventNo, EDate) VALUES (?, 1, 20250101)"},
    {"CoursesRelationships", "INSERT INTO CoursesRelationships (CourseRef, CourseHierarchyRef) VALUES (?, 0)"},
    {"CourseChar", "INSERT INTO CourseChar (CourseRef, ConcessionRef) VALUES (?, 5)"},
};
// The money record of a course: kept when the course goes.
const Child kKept[] = {
    {"Transactions", "INSERT INTO Transactions (CourseRef, ContactRef) VALUES (?, 1)"},
    {"CreditCardTransaction", "INSERT INTO CreditCardTransaction (CourseRef, ContactRef) VALUES (?, 1)"},
    {"WaitingList", "INSERT INTO WaitingList (CourseRef, ContactRef) VALUES (?, 1)"},
};

class CourseDeleteTest : public CourseDbTest {
protected:
    void SetUp() override
    {
        CourseDbTest::SetUp();
        if (!m_ready)
            return;
        welding = course(QStringLiteral("Welding"));
        brazing = course(QStringLiteral("Brazing"));
        // Each table gets exactly one row per course, which is why the tests below compare with 0
        // or 1.
        for (qint32 c : {welding, brazing}) {
            for (const Child& child : kChildren)
                exec(QLatin1String(child.insert), {c});
            for (const Child& child : kKept)
                exec(QLatin1String(child.insert), {c});
        }
    }

    qint64 rowsOf(const char* table, qint32 courseRef)
    {
        // The table name is joined into the text because an SQL parameter can stand for a value
        // but not for a table.
        return count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)
                         + QStringLiteral(" WHERE CourseRef = ?"),
                     {courseRef});
    }

    qint32 welding = 0;
    qint32 brazing = 0;
};

TEST_P(CourseDeleteTest, TakesEverythingButTheMoneyRecord)
{
    EXPECT_TRUE(Course_DeleteCourse(welding));

    for (const Child& child : kChildren) {
        SCOPED_TRACE(child.table);
        EXPECT_EQ(rowsOf(child.table, welding), 0);
        EXPECT_EQ(rowsOf(child.table, brazing), 1);
    }
    // These rows still carry the deleted course's number, so a CourseRef found here need not have
    // a row in Courses.
    for (const Child& child : kKept) {
        SCOPED_TRACE(child.table);
        EXPECT_EQ(rowsOf(child.table, welding), 1);
    }
    EXPECT_EQ(rowsOf("Courses", welding), 0);
    EXPECT_EQ(rowsOf("Courses", brazing), 1);
    EXPECT_FALSE(Course_CheckCourse(welding));
}

TEST_P(CourseDeleteTest, AFailureBeforeTheLastStatementLeavesEveryRow)
{
    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("DELETE FROM Courses"), responder);
    // For the rows to be all there afterwards, any delete that ran before the failing one has to
    // be undone with it.
    EXPECT_FALSE(Course_DeleteCourse(welding));
    // Reached even when the line above fails, since EXPECT, unlike ASSERT, does not leave the
    // test.
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(responder.messages().size(), 1);

    for (const Child& child : kChildren) {
        SCOPED_TRACE(child.table);
        EXPECT_EQ(rowsOf(child.table, welding), 1);
    }
    EXPECT_TRUE(Course_CheckCourse(welding));
}

TEST_P(CourseDeleteTest, DeletingAllEventsTakesTheirBookingsAndAttendanceOnly)
{
    EXPECT_TRUE(Course_DeleteEvent_ALL(welding));
    for (const char* table :
         {"StaffEmployed", "AttendanceRecord", "FacilitiesEmployed", "VenuesEmployed", "CourseEvents"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(rowsOf(table, welding), 0);
        EXPECT_EQ(rowsOf(table, brazing), 1);
    }
    // These rows belong to the course itself and not to its events, so they have to outlive them.
    for (const char* table : {"Courses", "CoursesRelationships", "CourseChar", "StudentsEnrolled", "CourseExams"})
        EXPECT_EQ(rowsOf(table, welding), 1) << table;

    // A course without events: nothing to do, and no error.
    dlg::Responder responder;
    // The first call emptied this course of events, so the second one meets none.
    EXPECT_TRUE(Course_DeleteEvent_ALL(welding));
    EXPECT_TRUE(responder.messages().isEmpty());
}

TEST_P(CourseDeleteTest, AFailedDeleteOfAllEventsLeavesEveryRow)
{
    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("DELETE FROM CourseEvents"), responder);
    EXPECT_FALSE(Course_DeleteEvent_ALL(welding));
    ado::Connection::setFaultInjector({});
    for (const char* table :
         {"StaffEmployed", "AttendanceRecord", "FacilitiesEmployed", "VenuesEmployed", "CourseEvents"})
        EXPECT_EQ(rowsOf(table, welding), 1) << table;
}

TB_ENGINE_TESTS(CourseDeleteTest);

} // namespace
