// A course deleted by one copy of the program while another saves it in the course editor.
// The other copy is this test program started again; each copy runs the real procedure on
// its own connection, and this one holds its unit at a chosen statement until the other is
// waiting for it (or, on SQLite, has had the moment to), so each order is met every time.
#include "CourseTestSupport.h"

#include "core/MiscODBC.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace coursetest;

namespace {

// The tables that hang on a course, whose rows must go with it.
const char* const kCourseChildren[] = {
    "CourseExams",      "StudentExams",         "StaffEmployed", "FacilitiesEmployed", "VenuesEmployed",
    "AttendanceRecord", "StudentsEnrolled",     "CourseVenues",  "CourseFacilities",   "CourseStaff",
    "CourseEvents",     "CoursesRelationships", "CourseChar",
};

// One change of a copy: "save" (the course editor's save, filed in the folder and with the
// characteristic given) or "delete"; its result and the messages it showed.
QJsonObject deleteRaceChange(const QJsonObject& change)
{
    dlg::Responder responder;
    responder.answerMessage(dlg::Ok);
    const qint32 courseRef = change.value(QLatin1String("course")).toInt();
    qint32 result = 0;
    if (change.value(QLatin1String("op")).toString() == QLatin1String("delete")) {
        result = Course_DeleteCourse(courseRef) ? 1 : -1;
    } else {
        ctl::ListView usedChar;
        usedChar.addItem(QStringLiteral("!%1").arg(change.value(QLatin1String("char")).toInt()),
                         QStringLiteral("Evening"));
        ctl::TreeView catList;
        catList.addNode(QString(), QStringLiteral("!0"), QStringLiteral("Courses"), ImgUncheck);
        catList.addNode(QStringLiteral("!0"), QStringLiteral("!%1").arg(change.value(QLatin1String("folder")).toInt()),
                        QStringLiteral("Metal"), ImgCheck);
        CourseEditorSave save;
        save.courseRef = courseRef;
        save.title = change.value(QLatin1String("title")).toString();
        save.usedChar = &usedChar;
        save.catList = &catList;
        result = Course_SaveCourseEditor(save);
    }
    return QJsonObject{{QStringLiteral("result"), result},
                       {QStringLiteral("messages"), QJsonArray::fromStringList(responder.messageTexts())}};
}

// The other copy: started by CourseDeleteRaceTest with its connection and barrier folder, it
// runs round after round until told to end. Run alone it skips.
TEST(CourseDeleteRaceOtherCopy, RunsTheChangesItIsGiven)
{
    tbtest::runAsOtherCopy("TB_COURSE_DELETE_RACE", deleteRaceChange);
}

class CourseDeleteRaceTest : public CourseDbTest {
protected:
    void TearDown() override
    {
        if (m_other.running())
            m_other.end(m_round);
        CourseDbTest::TearDown();
    }
    void startOtherCopy()
    {
        m_other.start("TB_COURSE_DELETE_RACE", m_settings, QStringLiteral("CourseDeleteRaceOtherCopy.*"));
    }
    // Once this copy's unit reaches a statement starting with holdAt, the other copy starts
    // its change, and this one goes on when the other waits for it: on PostgreSQL when the
    // other's session waits for a lock, on SQLite (whose write lock the other waits for
    // without a trace) after a moment. The other copy's outcome.
    QJsonObject race(const QString& holdAt, const QJsonObject& theirs, const std::function<void()>& mine)
    {
        const int round = m_round++;
        const bool held = tbtest::raceAtStatement(
            m_settings, holdAt, [&] { m_other.give(round, theirs); }, mine);
        EXPECT_TRUE(held) << "never reached " << holdAt.toStdString();
        return m_other.outcome(round);
    }
    // A course with a row in every table that hangs on it.
    qint32 fullCourse(const QString& title)
    {
        const qint32 c = course(title);
        const qint32 who = contact(QStringLiteral("Lee"));
        const qint32 ev = event(c, 1, 20260105);
        enrol(c, who);
        attended(c, who, ev);
        for (const char* row :
             {"CourseExams (CourseRef, ExamRef) VALUES (?, 1)",
              "StudentExams (CourseRef, ExamRef, ContactRef) VALUES (?, 1, 1)",
              "StaffEmployed (CourseRef, EventNo, ContactRef, RoleTypeRef) VALUES (?, 1, 1, 1)",
              "FacilitiesEmployed (CourseRef, EventNo, FacilityRef) VALUES (?, 1, 1)",
              "VenuesEmployed (CourseRef, EventNo, VenueRef) VALUES (?, 1, 1)",
              "CourseVenues (CourseRef, VenueRef) VALUES (?, 1)",
              "CourseFacilities (CourseRef, FacilityRef) VALUES (?, 1)",
              "CourseStaff (CourseRef, ContactRef, RoleTypeRef) VALUES (?, 1, 1)",
              "CoursesRelationships (CourseRef) VALUES (?)", "CourseChar (CourseRef, ConcessionRef) VALUES (?, 1)"})
            exec(QStringLiteral("INSERT INTO ") + QLatin1String(row), {c});
        return c;
    }
    qint64 rowsOf(qint32 courseRef)
    {
        qint64 n = count(QStringLiteral("SELECT COUNT(*) FROM Courses WHERE CourseRef = ?"), {courseRef});
        for (const char* table : kCourseChildren)
            n += count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)
                           + QStringLiteral(" WHERE CourseRef = ?"),
                       {courseRef});
        return n;
    }

    tbtest::OtherCopy m_other;
    int m_round = 0;
};

// Whichever copy reaches the course first, the delete leaves no row naming the course: a save
// that came first has its links and characteristics deleted with it, and a save that comes
// second finds the course gone, says so and writes nothing.
TEST_P(CourseDeleteRaceTest, ASaveRacingTheDeleteLeavesNothingOfTheCourse)
{
    if (!m_ready)
        return;
    const qint32 folder = insert(
        QStringLiteral("INSERT INTO CoursesHierarchy (Label, Parent) VALUES ('Metal', 0) RETURNING HRef"));
    const qint32 evening = insert(
        QStringLiteral("INSERT INTO CourseCharNames (Name) VALUES ('Evening') RETURNING ConcessionRef"));
    startOtherCopy();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        {
            SCOPED_TRACE("the save holds the course when the delete comes");
            const qint32 c = fullCourse(QStringLiteral("Welding %1").arg(round));
            QJsonObject save{{QStringLiteral("op"), QStringLiteral("save")},
                             {QStringLiteral("course"), c},
                             {QStringLiteral("title"), QStringLiteral("Welding %1 II").arg(round)},
                             {QStringLiteral("folder"), folder},
                             {QStringLiteral("char"), evening}};
            qint32 saved = 0;
            const QJsonObject theirs = race(
                QStringLiteral("INSERT INTO CoursesRelationships"),
                {{QStringLiteral("op"), QStringLiteral("delete")}, {QStringLiteral("course"), c}},
                [&] { saved = deleteRaceChange(save).value(QLatin1String("result")).toInt(); });
            EXPECT_EQ(saved, c);
            EXPECT_EQ(theirs.value(QLatin1String("result")).toInt(), 1);
            EXPECT_TRUE(theirs.value(QLatin1String("messages")).toArray().isEmpty());
            EXPECT_EQ(rowsOf(c), 0);
        }
        {
            SCOPED_TRACE("the delete holds the course when the save comes");
            const qint32 c = fullCourse(QStringLiteral("Turning %1").arg(round));
            bool deleted = false;
            const QJsonObject theirs = race(QStringLiteral("DELETE FROM CourseExams"),
                                            {{QStringLiteral("op"), QStringLiteral("save")},
                                             {QStringLiteral("course"), c},
                                             {QStringLiteral("title"), QStringLiteral("Turning %1 II").arg(round)},
                                             {QStringLiteral("folder"), folder},
                                             {QStringLiteral("char"), evening}},
                                            [&] { deleted = Course_DeleteCourse(c); });
            EXPECT_TRUE(deleted);
            EXPECT_EQ(theirs.value(QLatin1String("result")).toInt(), RecordMissing);
            EXPECT_EQ(theirs.value(QLatin1String("messages")).toArray(), QJsonArray{RecordMissingText()});
            EXPECT_EQ(rowsOf(c), 0);
        }
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CoursesRelationships r WHERE NOT EXISTS "
                                   "(SELECT 1 FROM Courses c WHERE c.CourseRef = r.CourseRef)")),
              0);
}

TB_ENGINE_TESTS(CourseDeleteRaceTest);

} // namespace
