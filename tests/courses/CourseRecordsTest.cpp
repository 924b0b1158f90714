/*
 * Checks the functions that add, update, rename and look up course records, by calling them
 * directly and reading the stored rows back with SQL. Add and update return the course key on
 * success and 0 when the title and reference pair is taken; a failed insert gives -1. A
 * dlg::Responder created before the calls records the messages they show, so the tests can tell a
 * silent success from a refusal. Where one test makes several calls, the responder is cleared in
 * between to keep their messages apart.
 */
#include "CourseTestSupport.h"

using namespace coursetest;

namespace {

// Apostrophes and backticks would break or change an SQL statement that pasted the text in
// unescaped, so reading them back unchanged shows they are stored as typed.
const QString kTitle = QStringLiteral("O'Neil's `Welding`");
const QString kRef = QStringLiteral("W'1`");
const QString kCourseExists = QStringLiteral("Course already exists in database.");

class CourseRecordsTest : public CourseDbTest {};

// A duplicate is the same title together with the same reference, ignoring letter case. Two empty
// references count as equal, but an empty one differs from FA.
TEST_P(CourseRecordsTest, AddStoresAsTypedAndRefusesTheSameTitleAndReference)
{
    dlg::Responder responder;
    const qint32 key = Course_AddCourse(kTitle, QStringLiteral("Bob's \"day\""),
                                        Currency::fromText(QStringLiteral("1234.5678")), 12, kRef);
    ASSERT_GT(key, 0);
    EXPECT_TRUE(responder.messages().isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT Title FROM Courses WHERE CourseRef = ?"), {key}).toString(), kTitle);
    EXPECT_EQ(value(QStringLiteral("SELECT ReferenceID FROM Courses WHERE CourseRef = ?"), {key}).toString(), kRef);
    EXPECT_EQ(value(QStringLiteral("SELECT Description FROM Courses WHERE CourseRef = ?"), {key}).toString(),
              QStringLiteral("Bob's \"day\""));
    // A raw Currency value counts ten-thousandths, so 1234.5678 is 12345678 and all four decimals
    // must survive the trip through the database.
    EXPECT_EQ(Currency::fromVariant(value(QStringLiteral("SELECT Fee FROM Courses WHERE CourseRef = ?"), {key})),
              Currency::fromRaw(12345678));
    EXPECT_EQ(value(QStringLiteral("SELECT \"Limit\" FROM Courses WHERE CourseRef = ?"), {key}).toInt(), 12);

    // This course has no reference, which the cases with an empty and a newly given reference
    // below depend on.
    const qint32 plain = Course_AddCourse(QStringLiteral("First Aid"), QString(), Currency(), 0, QString());
    ASSERT_GT(plain, 0);

    struct Case {
        const char* what;
        QString title, reference;
        bool duplicate;
    };
    const Case cases[] = {
        {"same title and reference", kTitle, kRef, true},
        {"other letter case", QStringLiteral("o'NEIL'S `welding`"), QStringLiteral("w'1`"), true},
        {"empty reference again", QStringLiteral("FIRST AID"), QString(), true},
        {"another reference", kTitle, QStringLiteral("W2"), false},
        {"reference where the other has none", QStringLiteral("First Aid"), QStringLiteral("FA"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        responder.clear();
        // Counted anew on each pass, because the accepted cases leave their rows behind for the
        // later ones.
        const qint64 before = count(QStringLiteral("SELECT COUNT(*) FROM Courses"));
        const qint32 result = Course_AddCourse(c.title, QString(), Currency(), 0, c.reference);
        if (c.duplicate) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(shown(responder), QStringList{QStringLiteral("Add Course|") + kCourseExists});
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Courses")), before);
        } else {
            EXPECT_GT(result, 0);
            EXPECT_TRUE(responder.messages().isEmpty());
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Courses")), before + 1);
        }
    }
}

// The helper's second insert differs from the first only in letter case and still throws, so
// uniqueness does not rest on the check in Course_AddCourse alone.
TEST_P(CourseRecordsTest, TheDatabaseRefusesADuplicateTheCheckMissed)
{
    course(QStringLiteral("Welding"), QStringLiteral("W1"));
    EXPECT_THROW(course(QStringLiteral("WELDING"), QStringLiteral("w1")), ado::DbError);
}

TEST_P(CourseRecordsTest, UpdateKeepsItsOwnTitleAndRefusesAnothersPair)
{
    const qint32 welding = course(QStringLiteral("Welding"), QStringLiteral("W1"));
    course(QStringLiteral("Brazing"), QStringLiteral("B1"));
    dlg::Responder responder;

    // The duplicate check must leave out the course being updated, or saving it under its own
    // title and reference would be refused. The braces take title, description, reference, fee and
    // limit, an order that differs from the arguments of Course_AddCourse.
    EXPECT_EQ(Course_UpdateCourse(welding, {QStringLiteral("Welding"), QStringLiteral("It's new"), QStringLiteral("W1"),
                                            Currency::fromText(QStringLiteral("99.99")), 8}),
              welding);
    EXPECT_TRUE(responder.messages().isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT Description FROM Courses WHERE CourseRef = ?"), {welding}).toString(),
              QStringLiteral("It's new"));
    EXPECT_EQ(Currency::fromVariant(value(QStringLiteral("SELECT Fee FROM Courses WHERE CourseRef = ?"), {welding})),
              Currency::fromText(QStringLiteral("99.99")));

    // Title and reference both match Brazing apart from letter case, so the update returns 0 and
    // the row keeps its old title.
    EXPECT_EQ(Course_UpdateCourse(welding, {QStringLiteral("brazing"), QString(), QStringLiteral("b1"), Currency(), 0}),
              0);
    EXPECT_EQ(shown(responder), QStringList{QStringLiteral("Update Course|") + kCourseExists});
    EXPECT_EQ(value(QStringLiteral("SELECT Title FROM Courses WHERE CourseRef = ?"), {welding}).toString(),
              QStringLiteral("Welding"));
}

// Renaming is stricter than adding: the title alone decides. BRAZING is refused although the two
// courses have different references, W1 and B1.
TEST_P(CourseRecordsTest, RenameRefusesAnyOtherCoursesTitle)
{
    const qint32 welding = course(QStringLiteral("Welding"), QStringLiteral("W1"), QStringLiteral("kept"));
    course(QStringLiteral("Brazing"), QStringLiteral("B1"));
    dlg::Responder responder;

    EXPECT_EQ(Course_RenameCourse(QStringLiteral("BRAZING"), welding), 0);
    EXPECT_EQ(shown(responder), QStringList{QStringLiteral("Rename Course|Course with this name already.")});

    responder.clear();
    EXPECT_EQ(Course_RenameCourse(QStringLiteral("Welding & Cutting's"), welding), welding);
    EXPECT_TRUE(responder.messages().isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT Title FROM Courses WHERE CourseRef = ?"), {welding}).toString(),
              QStringLiteral("Welding & Cutting's"));
    // Only the title may change, so the description and reference set at the start must still be
    // there.
    EXPECT_EQ(value(QStringLiteral("SELECT Description FROM Courses WHERE CourseRef = ?"), {welding}).toString(),
              QStringLiteral("kept"));
    EXPECT_EQ(value(QStringLiteral("SELECT ReferenceID FROM Courses WHERE CourseRef = ?"), {welding}).toString(),
              QStringLiteral("W1"));
}

// -1 tells a database failure from the 0 of a refused duplicate, so callers must not treat every
// result other than 0 as a key.
TEST_P(CourseRecordsTest, AFailedAddReportsMinusOneAndWritesNothing)
{
    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("INSERT INTO Courses"), responder);
    EXPECT_EQ(Course_AddCourse(QStringLiteral("Welding"), QString(), Currency(), 0, QString()), -1);
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(responder.messages().size(), 1); // the retry-or-cancel question, no duplicate message
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Courses")), 0);
}

TEST_P(CourseRecordsTest, CheckTellsWhetherTheCourseExists)
{
    const qint32 welding = course(QStringLiteral("Welding"));
    EXPECT_TRUE(Course_CheckCourse(welding));
    // Only one course was created here, so a key 100 higher belongs to no row.
    EXPECT_FALSE(Course_CheckCourse(welding + 100));
}

TB_ENGINE_TESTS(CourseRecordsTest);

} // namespace
