// A course deleted by one copy of the program while another saves it in the course editor.
// The other copy is this test program started again; each copy runs the real procedure on
// its own connection, and this one holds its unit at a chosen statement until the other is
// waiting for it (or, on SQLite, has had the moment to), so each order is met every time.
#include "CourseTestSupport.h"

#include "core/MiscODBC.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

using namespace coursetest;

namespace {

// The tables that hang on a course, whose rows must go with it.
const char* const kCourseChildren[] = {
    "CourseExams",      "StudentExams",         "StaffEmployed", "FacilitiesEmployed", "VenuesEmployed",
    "AttendanceRecord", "StudentsEnrolled",     "CourseVenues",  "CourseFacilities",   "CourseStaff",
    "CourseEvents",     "CoursesRelationships", "CourseChar",
};

bool deleteRaceWaitForFile(const QString& path)
{
    QDeadlineTimer deadline(60000);
    while (!QFile::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::usleep(200);
    }
    return true;
}

// Written whole and then renamed, so the other side never reads half of it.
void deleteRaceWriteFile(const QString& path, const QJsonObject& content)
{
    QFile f(path + QStringLiteral(".part"));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(content).toJson());
        f.close();
        QFile::rename(f.fileName(), path);
    }
}

QJsonObject deleteRaceReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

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
// runs round after round until told to end. Run alone it does nothing.
TEST(CourseDeleteRaceOtherCopy, RunsTheChangesItIsGiven)
{
    const QJsonObject start = QJsonDocument::fromJson(qgetenv("TB_COURSE_DELETE_RACE")).object();
    if (start.isEmpty())
        return;
    ado::ConnectionSettings s;
    s.engine = ado::Engine(start.value(QLatin1String("engine")).toInt());
    s.dialect = ado::Dialect(start.value(QLatin1String("dialect")).toInt());
    s.database = start.value(QLatin1String("database")).toString();
    s.host = start.value(QLatin1String("host")).toString();
    s.port = start.value(QLatin1String("port")).toInt();
    s.user = start.value(QLatin1String("user")).toString();
    s.password = start.value(QLatin1String("password")).toString();
    const QString dir = start.value(QLatin1String("dir")).toString();
    DiscardDBConnection();
    DBConnection().open(s);
    for (int round = 0;; ++round) {
        const QString spec = dir + QStringLiteral("/round-%1").arg(round);
        ASSERT_TRUE(deleteRaceWaitForFile(spec));
        const QJsonObject change = deleteRaceReadFile(spec);
        if (change.value(QLatin1String("end")).toBool())
            break;
        deleteRaceWriteFile(dir + QStringLiteral("/done-%1").arg(round), deleteRaceChange(change));
    }
    DiscardDBConnection();
}

class CourseDeleteRaceTest : public CourseDbTest {
protected:
    void TearDown() override
    {
        if (m_other.state() != QProcess::NotRunning) {
            deleteRaceWriteFile(m_barrier.filePath(QStringLiteral("round-%1").arg(m_round)),
                                {{QStringLiteral("end"), true}});
            EXPECT_TRUE(m_other.waitForFinished(60000));
            EXPECT_EQ(m_other.exitCode(), 0);
        }
        CourseDbTest::TearDown();
    }
    void startOtherCopy()
    {
        const QJsonObject start{
            {QStringLiteral("engine"), int(m_settings.engine)}, {QStringLiteral("dialect"), int(m_settings.dialect)},
            {QStringLiteral("database"), m_settings.database},  {QStringLiteral("host"), m_settings.host},
            {QStringLiteral("port"), m_settings.port},          {QStringLiteral("user"), m_settings.user},
            {QStringLiteral("password"), m_settings.password},  {QStringLiteral("dir"), m_barrier.path()}};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TB_COURSE_DELETE_RACE"), QString::fromUtf8(QJsonDocument(start).toJson()));
        m_other.setProcessEnvironment(env);
        m_other.setProcessChannelMode(QProcess::ForwardedChannels);
        m_other.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=CourseDeleteRaceOtherCopy.*")});
        ASSERT_TRUE(m_other.waitForStarted());
    }
    // Once this copy's unit reaches a statement starting with holdAt, the other copy starts
    // its change, and this one goes on when the other waits for it: on PostgreSQL when the
    // other's session waits for a lock, on SQLite (whose write lock the other waits for
    // without a trace) after a moment. The other copy's outcome.
    QJsonObject race(const QString& holdAt, const QJsonObject& theirs, const std::function<void()>& mine)
    {
        const int round = m_round++;
        bool held = false;
        bool inside = false;
        ado::Connection watcher;
        watcher.open(m_settings);
        ado::Connection::setFaultInjector([&](const QString& sql) {
            if (held || inside || !sql.startsWith(holdAt))
                return false;
            held = true;
            inside = true;
            deleteRaceWriteFile(m_barrier.filePath(QStringLiteral("round-%1").arg(round)), theirs);
            waitUntilTheOtherWaits(watcher);
            inside = false;
            return false;
        });
        mine();
        ado::Connection::setFaultInjector({});
        EXPECT_TRUE(held) << "never reached " << holdAt.toStdString();
        const QString done = m_barrier.filePath(QStringLiteral("done-%1").arg(round));
        if (!deleteRaceWaitForFile(done)) {
            ADD_FAILURE() << "the other copy did not finish its change";
            return {};
        }
        return deleteRaceReadFile(done);
    }
    void waitUntilTheOtherWaits(ado::Connection& watcher)
    {
        if (!isPostgres()) {
            QThread::msleep(300);
            return;
        }
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()
               && watcher.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                "current_database() AND wait_event_type = 'Lock'"))
                          .toInt()
                      == 0)
            QThread::msleep(5);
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

    QTemporaryDir m_barrier;
    QProcess m_other;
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
