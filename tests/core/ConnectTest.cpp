/*
 * Tests of opening a database through ConnectDatabase, against real SQLite files, a live
 * PostgreSQL server and ODBC data sources in a sandbox. A test puts its target into the global DBQ
 * and login variables, scripts the dialogs with a dlg::Responder, calls ConnectDatabase(false),
 * and then checks the globals, the dialogs asked and the database itself. Those globals and the
 * one shared connection outlive a test, so ConnectGlobals or the PostgreSQL fixture resets them.
 * The upgrade tests build an old layout by hand and share their checks between both engines.
 */
#include "TestSupport.h"

#include "core/Connect.h"
#include "core/GlobalCode.h"
#include "core/Registry.h"
#include "core/Schema.h"
#include "core/Security.h"
#include "platform/ado/Dialect.h"
#include "platform/OdbcSandbox.h"
#include "platform/dialogs/Dialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <future>
#include <thread>

namespace {

// Start of the text shown when a connection fails; the reason follows it. The tests compare it
// character for character, so its wording has to stay equal to the program's.
const QString kCouldNot = QStringLiteral("Tolvenbrook couldn't connect to an datasource.\n");

// Puts the connection globals into a known state for one test. Declare it after the ProgramFolder:
// locals are destroyed in reverse order, so the connection is then discarded before the folder
// object goes.
struct ConnectGlobals {
    ConnectGlobals()
    {
        // The connection is shared by the whole process, so one left by an earlier test would
        // otherwise still be open here.
        DiscardDBConnection();
        DBQUseODBC = false;
        DBQType = 0;
        DBQName.clear();
        DBQFileName.clear();
        DBUserID.clear();
        DBPassword.clear();
        DialogResult = 0;
    }
    ~ConnectGlobals() { DiscardDBConnection(); }
};

// Gives an empty array when the file cannot be opened, the same as for an empty file, so a caller
// that relies on the content has to check for emptiness first.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ConnectSqlite, TemplateCopyConnectsAndIsVersionThree)
{
    tbtest::ProgramFolder folder;
    ConnectGlobals g;
    const QString db = folder.file(QStringLiteral("database/a.db"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TB_BINARY_DIR "/system/blank"), db));
    // QFile::copy carries the permissions of the source over, so a copy of a read-only template
    // would be read-only too. The owner's write right is set explicitly to make the copy usable as
    // a database.
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    DBQType = 1;
    // A bare name is looked for in the program folder.
    DBQFileName = QStringLiteral("database/a.db");
    dlg::Responder r;
    ASSERT_TRUE(ConnectDatabase(false));
    // The bare name given above has been replaced in the global by the full path, and the
    // connection text holds that same path.
    EXPECT_EQ(DBQFileName, db);
    EXPECT_EQ(GetConnectionStringValue(QStringLiteral("DBQ")), db);
    EXPECT_EQ(DBConnection().scalar(QStringLiteral("SELECT DBVersion FROM Version")).toDouble(), 3.0);
    // A second connection changes nothing.
    DiscardDBConnection();
    ASSERT_TRUE(ConnectDatabase(false));
    // Opening a current file a second time must not add another row to Version; one row is what
    // the first open left.
    EXPECT_EQ(DBConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM Version")).toInt(), 1);
    EXPECT_TRUE(r.asked().isEmpty());
}

// The tables SQLite builds while inserting an enrolment: a stamp trigger of the earlier form
// ("IN (NEW.CourseRef)") built one for every row written.
int tablesBuiltByAnEnrolment(ado::Connection& c)
{
    // EXPLAIN lists the program SQLite would run, one instruction per row with the opcode in
    // column 1, and does not run the insert, so counting leaves the database as it was. The
    // comparison yields 0 or 1, which is added to the total.
    int built = 0;
    c.readColumns(QStringLiteral("EXPLAIN INSERT INTO StudentsEnrolled (CourseRef, ContactRef) VALUES (1, 5)"), {},
                  [&](const ado::RowView& row) { built += row.text(1) == QLatin1String("OpenEphemeral"); });
    return built;
}

TEST(ConnectSqlite, StampTriggersOfAnEarlierFormAreMadeAgain)
{
    tbtest::ProgramFolder folder;
    ConnectGlobals g;
    // Two copies of the template: earlier.db gets the old trigger and goes through
    // ConnectDatabase, while fresh.db is never passed to it and serves as the pattern to compare
    // with at the end.
    const QString fresh = folder.file(QStringLiteral("database/fresh.db"));
    const QString db = folder.file(QStringLiteral("database/earlier.db"));
    for (const QString& file : {fresh, db}) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(TB_BINARY_DIR "/system/blank"), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }
    const QString name = QStringLiteral("tb_touch_studentsenrolled_ins");
    {
        // The block ends this connection before ConnectDatabase opens the same file.
        ado::Connection c;
        c.open(ado::ConnectionSettings::sqliteFile(db));
        EXPECT_EQ(tablesBuiltByAnEnrolment(c), 0);
        c.execute(QStringLiteral("DROP TRIGGER ") + name);
        c.execute(QStringLiteral("CREATE TRIGGER ") + name
                  + QStringLiteral(" AFTER INSERT ON StudentsEnrolled BEGIN UPDATE Courses SET ChangeStamp = "
                                   "COALESCE(ChangeStamp, 0) + 1 WHERE CourseRef IN (NEW.CourseRef); END"));
        // Shows that the measure can tell the two forms apart. Were the count 0 for the old
        // trigger as well, the 0 expected after the connection would prove nothing.
        EXPECT_GT(tablesBuiltByAnEnrolment(c), 0);
    }
    DBQType = 1;
    DBQFileName = db;
    dlg::Responder r;
    ASSERT_TRUE(ConnectDatabase(false));
    EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(tablesBuiltByAnEnrolment(DBConnection()), 0);
    ado::Connection c;
    c.open(ado::ConnectionSettings::sqliteFile(fresh));
    // A count of 0 would also come from a trigger that was merely dropped; equal text shows that
    // it was made again just as the template has it.
    EXPECT_EQ(ado::sqliteTriggerSql(DBConnection(), name), ado::sqliteTriggerSql(c, name));
}

// Three files that cannot be used as a database: bytes that are no SQLite file, the template cut
// off after 1500 bytes, and a whole template that may not be written. Each must give exactly one
// message, leave no connection open and keep its bytes.
TEST(ConnectSqlite, BadFilesGiveAMessageAndStayUntouched)
{
    tbtest::ProgramFolder folder;
    const QString blank = QStringLiteral(TB_BINARY_DIR "/system/blank");
    const QByteArray good = fileBytes(blank);
    // fileBytes answers a failed read with an empty array; without this check the truncated and
    // read-only cases would silently turn into empty files.
    ASSERT_FALSE(good.isEmpty());
    const struct {
        const char* name;
        QByteArray bytes;
        bool readOnly;
    } cases[] = {
        {"garbage.db", QByteArray(8192, '\x5a'), false},
        {"truncated.db", good.left(1500), false},
        {"readonly.db", good, true},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so that no global or connection is carried from one file to the
        // next.
        ConnectGlobals g;
        const QString path = folder.file(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        // Set only after the content is written and the file closed, since the read-only case
        // could not be filled afterwards.
        QFile::setPermissions(path, c.readOnly ? QFile::ReadOwner : (QFile::ReadOwner | QFile::WriteOwner));
        DBQType = 1;
        DBQFileName = path;
        dlg::Responder r;
        EXPECT_FALSE(ConnectDatabase(false)) << c.name;
        // An assertion rather than an expectation, because the next lines index the first message.
        ASSERT_EQ(r.messages().size(), 1) << c.name;
        EXPECT_TRUE(r.messages()[0].text.startsWith(kCouldNot)) << c.name;
        // Longer than the fixed start means that some reason follows it.
        EXPECT_GT(r.messages()[0].text.size(), kCouldNot.size()) << c.name;
        EXPECT_FALSE(DBConnectionOpen());
        EXPECT_EQ(fileBytes(path), c.bytes) << c.name;
        // Gives the write right back so that the read-only file does not stand in the way of
        // clearing the folder.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
}

TEST(ConnectSqlite, UnknownDirectKindFailsWithAMessage)
{
    tbtest::ProgramFolder folder;
    ConnectGlobals g;
    // The direct kinds used elsewhere here are 1 for a SQLite file and 2 for a PostgreSQL server;
    // 3 is neither, so the call has to fail before the file name matters.
    DBQType = 3;
    DBQFileName = QStringLiteral("whatever");
    dlg::Responder r;
    EXPECT_FALSE(ConnectDatabase(false));
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_TRUE(r.messages()[0].text.startsWith(kCouldNot));
    EXPECT_EQ(r.messages()[0].title, QStringLiteral("ODBC"));
}

// A database of an earlier build: the tables and columns added since, all in one go.
void makeOldLayout(const ado::ConnectionSettings& settings)
{
    // Local to this function, so it is closed on return and holds nothing when the upgrade begins.
    ado::Connection c;
    c.open(settings);
    // Earlier builds made a PostgreSQL database with the same prologue as now.
    for (const QString& sql : ado::schemaPrologue(c.dialect()))
        c.execute(sql);
    // The rows are chosen for the checks in expectUpgraded. Course 1 is the one whose stamp is
    // watched, the Awards link (1, 2) is there twice so that a unique index cannot be built on it,
    // and contact 5 has award 2 on two dates, entered later date first, so that numbering by date
    // differs from numbering by row order.
    for (const char* sql : {"CREATE TABLE AwardNames (AwardRef INTEGER PRIMARY KEY, AwardName TEXT, ExamBoard INTEGER)",
                            "CREATE TABLE Organisations (OrganRef INTEGER PRIMARY KEY, OrganName TEXT)",
                            "CREATE TABLE GroupNames (GroupRef INTEGER PRIMARY KEY, Name TEXT)",
                            "CREATE TABLE CreditCardTransaction (CreditCardRef INTEGER PRIMARY KEY)",
                            "CREATE TABLE Contacts (ContactRef INTEGER PRIMARY KEY)",
                            "CREATE TABLE CourseExams (CourseRef INTEGER, ExamRef INTEGER)",
                            "CREATE TABLE Courses (CourseRef INTEGER PRIMARY KEY, Title TEXT)",
                            "INSERT INTO Courses (CourseRef, Title) VALUES (1, 'Glass')",
                            "CREATE TABLE StudentsEnrolled (CourseRef INTEGER, ContactRef INTEGER)",
                            "CREATE TABLE Awards (ExamRef INTEGER, AwardRef INTEGER)",
                            "INSERT INTO Awards (ExamRef, AwardRef) VALUES (1, 2), (1, 2)",
                            "CREATE TABLE IssuedAwards (ContactRef INTEGER, AwardRef INTEGER, IssueDate INTEGER)",
                            "INSERT INTO IssuedAwards (ContactRef, AwardRef, IssueDate) VALUES (5, 2, 20240301), "
                            "(5, 2, 20240101), (6, 2, 20240101)"})
        c.execute(QLatin1String(sql));
}

// Compares without regard to case because PostgreSQL folds unquoted names to lower case:
// ChangeStamp is listed there as changestamp, while SQLite keeps it as written.
bool hasColumn(ado::Connection& c, const char* table, const char* column)
{
    return ado::tableColumns(c, QLatin1String(table)).contains(QLatin1String(column), Qt::CaseInsensitive);
}

// What the upgrade refused says to do.
const QString kOwnerAdvice = QStringLiteral("Open it once with a login that owns its tables");

qint64 courseStamp(ado::Connection& c)
{
    return c.scalar(QStringLiteral("SELECT ChangeStamp FROM Courses WHERE CourseRef = 1")).toLongLong();
}

// Checks an upgraded database by writing to it, so it can run only once on each: a second run
// would insert 'Diet' again and that statement would throw. It relies on the rows of
// makeOldLayout, course 1 above all, and on a login that may write to these tables.
void expectUpgraded(ado::Connection& c)
{
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT DBVersion FROM Version")).toDouble(), 3.0);
    // The course's change stamp, moved on by the database itself at every write of its rows.
    ASSERT_TRUE(hasColumn(c, "Courses", "ChangeStamp"));
    // Writes to two different tables, neither of them Courses, and expects the stamp of course 1
    // to rise after each. No statement here touches ChangeStamp, so only the database's own
    // triggers can have moved it.
    for (const char* sql : {"INSERT INTO StudentsEnrolled (CourseRef, ContactRef) VALUES (1, 5)",
                            "INSERT INTO CourseExams (CourseRef, ExamRef) VALUES (1, 9)"}) {
        const qint64 before = courseStamp(c);
        c.execute(QLatin1String(sql));
        EXPECT_GT(courseStamp(c), before) << sql;
    }
    EXPECT_TRUE(hasColumn(c, "AwardNames", "Board"));
    EXPECT_FALSE(hasColumn(c, "AwardNames", "ExamBoard"));
    EXPECT_TRUE(hasColumn(c, "Organisations", "Board"));
    EXPECT_TRUE(hasColumn(c, "GroupNames", "LinkRef"));
    EXPECT_TRUE(hasColumn(c, "CreditCardTransaction", "VCode"));
    // Tables added since, with their constraints.
    c.execute(QStringLiteral("INSERT INTO CustomAttributes (AttributeName) VALUES ('Diet')"));
    // 'DIET' differs from 'Diet' in case only, so the refusal shows that the unique rule ignores
    // case.
    EXPECT_THROW(c.execute(QStringLiteral("INSERT INTO CustomAttributes (AttributeName) VALUES ('DIET')")),
                 ado::DbError);
    c.execute(QStringLiteral("INSERT INTO CustomAttributeValues (AttributeValue, AttributeRef) VALUES ('Vegan', 1)"));
    // The upgrade is expected to leave report 1 with a blank name. The links further down use
    // report 2, the next number after it.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Reports WHERE ReportRef = 1 AND ReportName = ''")).toInt(),
              1);
    c.execute(QStringLiteral("INSERT INTO Reports (ReportName) VALUES ('Certificate')"));
    EXPECT_TRUE(hasColumn(c, "Reports", "Filename"));
    EXPECT_TRUE(hasColumn(c, "Reports", "SQLstring"));
    EXPECT_THROW(c.execute(QStringLiteral("INSERT INTO Reports (ReportName) VALUES ('CERTIFICATE')")), ado::DbError);
    c.execute(QStringLiteral("INSERT INTO ReportHierarchy (Label, Parent) VALUES ('Forms', 0)"));
    // Accepted once and refused the second time: the pair of report and hierarchy is what must be
    // unique, not either number alone.
    c.execute(QStringLiteral("INSERT INTO ReportRelationships (ReportRef, ReportHierarchyRef) VALUES (2, 0)"));
    EXPECT_THROW(
        c.execute(QStringLiteral("INSERT INTO ReportRelationships (ReportRef, ReportHierarchyRef) VALUES (2, 0)")),
        ado::DbError);
    // A link held once gains its unique index; one already held twice is left as it was.
    c.execute(QStringLiteral("INSERT INTO CourseExams (CourseRef, ExamRef) VALUES (1, 2)"));
    // The same pair (1, 2) entered a line earlier. CourseExams had no doubles in the old layout,
    // so it could be given its unique index.
    EXPECT_THROW(c.execute(QStringLiteral("INSERT INTO CourseExams (CourseRef, ExamRef) VALUES (1, 2)")), ado::DbError);
    // The old layout already holds this link twice. A third one going in shows that the upgrade
    // neither removed the doubles nor failed over them, but left the table without a unique index.
    c.execute(QStringLiteral("INSERT INTO Awards (ExamRef, AwardRef) VALUES (1, 2)"));
    // Issued awards numbered by date, each pair's numbers unique.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT IssueNo FROM IssuedAwards WHERE ContactRef = 5 AND IssueDate = 20240301"))
                  .toInt(),
              2);
    // Contact 5 has award 2 on 20240101 and 20240301, numbered 1 and 2; contact 6 has it once,
    // numbered 1. That makes 1 + 2 + 1 = 4, so the numbering starts again for each pair of contact
    // and award.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT SUM(IssueNo) FROM IssuedAwards")).toInt(), 4);
    // Number 2 is already taken for contact 5 and award 2, so a new date alone does not make the
    // row acceptable.
    EXPECT_THROW(c.execute(QStringLiteral(
                     "INSERT INTO IssuedAwards (ContactRef, AwardRef, IssueDate, IssueNo) VALUES (5, 2, 20250101, 2)")),
                 ado::DbError);
}

void installSchema(const QString& folder)
{
    // The program folder holds the shipped schema, as after a start.
    QDir().mkpath(folder + QStringLiteral("/system"));
    QFile::copy(QStringLiteral(TB_BINARY_DIR "/system/schema.sql"), folder + QStringLiteral("/system/schema.sql"));
}

// Refused: one message saying the upgrade failed, no connection, the database as it was. The
// advice to change the login only to a login that does not own the tables.
void expectRefusedUpgrade(const dlg::Responder& r, bool loginAdvice)
{
    EXPECT_FALSE(DBConnectionOpen());
    EXPECT_TRUE(DatabaseRefused());
    // Stops this helper when the count is wrong, since the lines below index the first message. It
    // returns only from the helper; the calling test goes on.
    ASSERT_EQ(r.messages().size(), 1) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(r.messages()[0].text.contains(QStringLiteral("must be brought up to this version")))
        << r.messages()[0].text.toStdString();
    EXPECT_EQ(r.messages()[0].text.contains(kOwnerAdvice), loginAdvice) << r.messages()[0].text.toStdString();
}

// The upgrade on the engine of settings (already named in the connection globals), by a
// login owning the tables: a failure anywhere in it (an index, the stamp's column, its
// triggers) refuses the database, left exactly as it was, with no word of logins; the next
// connection upgrades.
void checkOldLayoutUpgrade(const ado::ConnectionSettings& settings, const QString& folder)
{
    // The settings and the connection globals must name the same database: these helpers open it
    // through the settings, ConnectDatabase through the globals.
    makeOldLayout(settings);
    installSchema(folder);
    for (const char* failing :
         {"CREATE UNIQUE INDEX", "ALTER TABLE Courses ADD COLUMN ChangeStamp", "CREATE TRIGGER"}) {
        SCOPED_TRACE(failing);
        dlg::Responder r;
        // The injector is set on the class, not on one connection, so it reaches the connection
        // ConnectDatabase makes for itself. It picks out statements by how they begin, so the
        // prefixes above have to match the upgrade's SQL exactly.
        ado::Connection::setFaultInjector(
            [failing](const QString& sql) { return sql.startsWith(QLatin1String(failing)); });
        EXPECT_FALSE(ConnectDatabase(false));
        // Taken off before anything else is opened; otherwise it would stay in force for later
        // connections too, the last and successful one included.
        ado::Connection::setFaultInjector({});
        expectRefusedUpgrade(r, false);
        // A separate connection sees only what was committed. The checks cover additions (columns,
        // tables, triggers) and the old ExamBoard column, which must still be there under its old
        // name. It closes at the end of each pass, before the next attempt.
        ado::Connection c;
        c.open(settings);
        EXPECT_FALSE(hasColumn(c, "Courses", "ChangeStamp"));
        EXPECT_FALSE(hasColumn(c, "GroupNames", "LinkRef"));
        EXPECT_TRUE(hasColumn(c, "AwardNames", "ExamBoard"));
        EXPECT_FALSE(ado::tableExists(c, QStringLiteral("CustomAttributes")));
        EXPECT_FALSE(ado::tableExists(c, QStringLiteral("Version")));
        EXPECT_TRUE(ado::tableTriggers(c, QStringLiteral("CourseExams")).isEmpty());
    }
    // The same database again, after three refused upgrades and without any repair in between: a
    // step left half done by one of them would show up here.
    dlg::Responder r;
    ASSERT_TRUE(ConnectDatabase(false));
    EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    expectUpgraded(DBConnection());
}

TEST(ConnectSqlite, OldLayoutIsUpgradedWholeOrNotAtAll)
{
    tbtest::ProgramFolder folder;
    ConnectGlobals g;
    const QString path = folder.file(QStringLiteral("old.db"));
    DBQType = 1;
    DBQFileName = path;
    checkOldLayoutUpgrade(ado::ConnectionSettings::sqliteFile(path, true), folder.path());
}

// Another copy upgrading the same database when this one starts: this one waits for it, then
// finds its changes made, with no error (a column it added is not added again).
void checkUpgradeBesideAnother(const ado::ConnectionSettings& settings, const QString& folder)
{
    makeOldLayout(settings);
    installSchema(folder);
    // Lets the main thread start only once the other has its changes under way; without it
    // ConnectDatabase might come first and never have to wait.
    std::promise<void> begun;
    std::thread other([&] {
        ado::Connection o;
        o.open(settings);
        ado::Transaction tx(o);
        // As the upgrade holds the database (a direct SQLite connection begins immediate).
        if (o.dialect() == ado::Dialect::Postgres)
            o.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(1952539, hashtext('schema upgrade'))"));
        // Two of the changes the upgrade itself makes. When this copy gets its turn it must notice
        // both columns and still do the rest, as expectUpgraded checks; adding either again would
        // be a duplicate column error.
        o.execute(QStringLiteral("ALTER TABLE GroupNames ADD COLUMN LinkRef INTEGER"));
        o.execute(QStringLiteral("ALTER TABLE Courses ADD COLUMN ChangeStamp INTEGER DEFAULT 0"));
        begun.set_value();
        // Keeps the transaction open after the signal, so that ConnectDatabase meets an upgrade
        // that is not yet committed and really has to wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        tx.commit();
    });
    begun.get_future().wait();
    dlg::Responder r;
    // The result is kept and asserted only after the join. A failed ASSERT returns at once, and
    // destroying a std::thread that has not been joined ends the whole process.
    const bool connected = ConnectDatabase(false);
    other.join();
    ASSERT_TRUE(connected);
    EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    expectUpgraded(DBConnection());
}

TEST(ConnectSqlite, UpgradeBesideAnotherCopyWaitsAndFindsItDone)
{
    tbtest::ProgramFolder folder;
    ConnectGlobals g;
    const QString path = folder.file(QStringLiteral("old.db"));
    DBQType = 1;
    DBQFileName = path;
    checkUpgradeBesideAnother(ado::ConnectionSettings::sqliteFile(path, true), folder.path());
}

// Another copy holds a long write (an import) on a SQLite file: a file of this layout is found
// so by reads, which that write does not hold up, so it opens at once, with no word and no wait.
TEST(ConnectSqlite, ACurrentFileOpensWhileAnotherCopyHoldsALongWrite)
{
    tbtest::ProgramFolder folder;
    ConnectGlobals g;
    const QString path = folder.file(QStringLiteral("held.db"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TB_BINARY_DIR "/system/blank"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    DBQType = 1;
    DBQFileName = path;
    // Two signals in opposite directions: held says that the write has begun, done tells the other
    // thread that it may commit. The write thus lasts as long as this test needs, with no timing
    // involved.
    std::promise<void> held, done;
    std::thread other([&] {
        ado::Connection o;
        o.open(ado::ConnectionSettings::sqliteFile(path));
        ado::Transaction tx(o);
        o.execute(QStringLiteral("INSERT INTO Contacts (Cust_Surname) VALUES ('Importing')"));
        held.set_value();
        done.get_future().wait();
        tx.commit();
    });
    held.get_future().wait();
    dlg::Responder r;
    r.cancelProgressAt(0); // a wait shown would be given up at once
    const bool connected = ConnectDatabase(false);
    // Read while the other transaction is still open, and -1 when there is no connection, so that
    // a failed open cannot pass for the expected count of 0. After the commit the same query would
    // give 1.
    const qint64 seen = connected ? DBConnection()
                                        .scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE "
                                                               "Cust_Surname = 'Importing'"))
                                        .toLongLong()
                                  : -1;
    // Must come before the join, as the other thread commits and ends only after this signal. The
    // expectations follow the join so that no outcome leaves the thread running.
    done.set_value();
    other.join();
    EXPECT_TRUE(connected);
    EXPECT_TRUE(r.asked().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(seen, 0); // read beside the write, which was not yet stored
}

// An older SQLite file while another copy holds a long write: the upgrade waits for it in sight,
// the progress window saying why; Cancel gives the open up with nothing written and no message.
// Once the write is done, the open upgrades.
TEST(ConnectSqlite, AnOlderFileHeldByAnotherCopysWriteIsWaitedForInSight)
{
    tbtest::ProgramFolder folder;
    ConnectGlobals g;
    const QString path = folder.file(QStringLiteral("old.db"));
    DBQType = 1;
    DBQFileName = path;
    const ado::ConnectionSettings settings = ado::ConnectionSettings::sqliteFile(path, true);
    makeOldLayout(settings);
    installSchema(folder.path());
    std::promise<void> held, done;
    std::thread other([&] {
        ado::Connection o;
        o.open(settings);
        ado::Transaction tx(o);
        o.execute(QStringLiteral("INSERT INTO Courses (Title) VALUES ('Pottery')"));
        held.set_value();
        done.get_future().wait();
        tx.commit();
    });
    held.get_future().wait();
    {
        dlg::Responder r;
        // Unlike the 0 used for a current file, this lets the wait go on for a while before it is
        // cancelled, so the progress window is really there to be checked.
        r.cancelProgressAt(1500);
        EXPECT_FALSE(ConnectDatabase(false));
        EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
        // asked() lists everything put to the user, message boxes and windows alike, while
        // messages() holds the message boxes alone. One entry in the first and none in the second
        // means that only the progress window appeared.
        ASSERT_EQ(r.asked().size(), 1);
        EXPECT_EQ(r.asked()[0].kind, QStringLiteral("progress"));
        EXPECT_TRUE(r.asked()[0].text.contains(QStringLiteral("Another copy of Tolvenbrook is writing")))
            << r.asked()[0].text.toStdString();
    }
    EXPECT_FALSE(DBConnectionOpen());
    done.set_value();
    other.join();
    {
        ado::Connection c;
        c.open(settings);
        EXPECT_FALSE(hasColumn(c, "Courses", "ChangeStamp"));
        // 'Glass' from the old layout and 'Pottery' from the other copy: giving up the wait did
        // not disturb the other's write, and the missing ChangeStamp above shows that nothing was
        // upgraded meanwhile.
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Courses")).toInt(), 2);
    }
    dlg::Responder r;
    ASSERT_TRUE(ConnectDatabase(false));
    EXPECT_TRUE(r.asked().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    expectUpgraded(DBConnection());
}

// PostgreSQL logins: a fresh database with a login of its own, refused or accepted.
class ConnectPostgres : public ::testing::Test {
protected:
    // Makes a new database for each test and points the globals at it with a password that is
    // wrong on purpose. The tests of refused logins build on that; a test that should simply
    // connect sets the right password first.
    void SetUp() override
    {
        m_server = tbtest::testPgServer();
        if (!m_server.valid) {
            // On a build server a missing PostgreSQL is a failure, so that these tests cannot drop
            // out unnoticed; elsewhere they are skipped.
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "TB_TEST_PG names no reachable PostgreSQL server";
            GTEST_SKIP() << "PostgreSQL is not available";
        }
        ASSERT_TRUE(tbtest::makeEmptyDatabase(ado::Engine::Postgres, m_folder.path(), m_settings));
        if (withSchema()) {
            ado::Connection admin;
            admin.open(m_settings);
            CreateSchema(admin, tbtest::schemaScript());
        }
        DBQUseODBC = false;
        DBQType = 2;
        // For a direct PostgreSQL connection the server goes into DBQName as host:port and the
        // database into DBQFileName, which holds a path for SQLite.
        DBQName = m_server.host + QLatin1Char(':') + QString::number(m_server.port);
        DBQFileName = m_settings.database;
        DBUserID = m_server.user;
        DBPassword = QStringLiteral("wrong;password");
        DialogResult = 0;
    }
    // GoogleTest runs this even when SetUp skipped or failed, so the settings may still be as
    // constructed. The connection goes first because PostgreSQL will not drop a database that has
    // sessions open.
    void TearDown() override
    {
        DiscardDBConnection();
        tbtest::dropDatabase(m_settings);
    }
    // Called from SetUp, when the object is fully built, so the override in a derived fixture
    // takes effect; from a constructor it would not.
    virtual bool withSchema() const { return true; }
    tbtest::ProgramFolder m_folder;
    tbtest::PgServer m_server;
    ado::ConnectionSettings m_settings;
};

// Starts from an empty database, as makeOldLayout creates its tables itself and would clash with a
// schema already in place.
class ConnectPostgresOld : public ConnectPostgres {
protected:
    bool withSchema() const override { return false; }
};

TEST_F(ConnectPostgresOld, OldLayoutIsUpgradedWholeOrNotAtAll)
{
    DBPassword = m_server.password;
    checkOldLayoutUpgrade(m_settings, m_folder.path());
}

TEST_F(ConnectPostgresOld, UpgradeBesideAnotherCopyWaitsAndFindsItDone)
{
    DBPassword = m_server.password;
    checkUpgradeBesideAnother(m_settings, m_folder.path());
}

// A clerk's login, made by the owner, that may read and write every table but owns none: it
// cannot upgrade a database of the previous layout (nor one lacking the stamp's triggers), so
// the database is refused with what to do; once the owner opened it, the clerk uses it, and
// the clerk's writes move the stamp.
TEST_F(ConnectPostgresOld, ALoginNotOwningTheTablesIsRefusedUntilTheOwnerUpgrades)
{
    makeOldLayout(m_settings);
    installSchema(m_folder.path());
    ado::Connection admin;
    admin.open(m_settings);
    // Roles belong to the whole PostgreSQL server, not to one database, so the name carries the
    // process id and the time to keep parallel or repeated runs apart.
    const QString clerk = QStringLiteral("tb_clerk_%1_%2")
                              .arg(QCoreApplication::applicationPid())
                              .arg(QDateTime::currentMSecsSinceEpoch());
    const QString clerkPassword = QStringLiteral("clerk-pw");
    admin.execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(clerk, clerkPassword));
    // GRANT ... ON ALL TABLES covers the tables that exist at that moment and not those made
    // later, which is why it is a lambda that runs again after the upgrade.
    const auto grant = [&] {
        admin.execute(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(clerk));
        admin.execute(QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1").arg(clerk));
    };
    grant();
    // Changes the user for the next ConnectDatabase. The open connection belongs to the previous
    // login, so it is discarded first.
    const auto as = [&](const QString& user, const QString& password) {
        DiscardDBConnection();
        DBUserID = user;
        DBPassword = password;
    };
    {
        as(clerk, clerkPassword);
        dlg::Responder r;
        EXPECT_FALSE(ConnectDatabase(false));
        expectRefusedUpgrade(r, true);
        EXPECT_FALSE(hasColumn(admin, "Courses", "ChangeStamp"));
    }
    {
        as(m_server.user, m_server.password);
        dlg::Responder r;
        ASSERT_TRUE(ConnectDatabase(false));
        EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    }
    grant(); // the tables the upgrade made
    {
        as(clerk, clerkPassword);
        dlg::Responder r;
        ASSERT_TRUE(ConnectDatabase(false));
        EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
        expectUpgraded(DBConnection());
    }
    // A database of this layout but for the stamp's triggers (an earlier build's).
    for (const QString& table : {QStringLiteral("StudentsEnrolled"), QStringLiteral("CourseExams")})
        for (const QString& trigger : ado::tableTriggers(admin, table))
            admin.execute(QStringLiteral("DROP TRIGGER %1 ON %2").arg(trigger, table));
    {
        // The layout is already upgraded and the clerk has rights on all of it; the dropped
        // triggers are all that differs. Making triggers takes ownership of the table, so the
        // clerk is refused once more.
        as(clerk, clerkPassword);
        dlg::Responder r;
        EXPECT_FALSE(ConnectDatabase(false));
        expectRefusedUpgrade(r, true);
    }
    {
        as(m_server.user, m_server.password);
        dlg::Responder r;
        ASSERT_TRUE(ConnectDatabase(false));
        EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
        // The owner's connection alone put the triggers back, without any other step.
        EXPECT_EQ(ado::tableTriggers(DBConnection(), QStringLiteral("StudentsEnrolled")).size(), 3);
    }
    DiscardDBConnection();
    // PostgreSQL refuses to drop a role that still holds privileges. DROP OWNED takes back those
    // granted in the current database, so it has to run on a connection to this one.
    admin.execute(QStringLiteral("DROP OWNED BY %1").arg(clerk));
    admin.execute(QStringLiteral("DROP ROLE %1").arg(clerk));
}

// Another copy upgrading an older database holds the upgrade's lock: a database of this layout
// is found so by reads and opens without waiting for it.
TEST_F(ConnectPostgres, ACurrentDatabaseOpensWhileAnotherCopyHoldsTheUpgradesLock)
{
    DBPassword = m_server.password;
    ado::Connection other;
    other.open(m_settings);
    // pg_advisory_xact_lock lasts until its transaction ends. Without this transaction the lock
    // would be gone as soon as the SELECT finished; left uncommitted, it is held throughout
    // ConnectDatabase.
    ado::Transaction tx(other);
    other.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(1952539, hashtext('schema upgrade'))"));
    dlg::Responder r;
    r.cancelProgressAt(0); // a wait shown would be given up at once
    EXPECT_TRUE(ConnectDatabase(false));
    EXPECT_TRUE(r.asked().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
}

// A clerk's login on a database of this layout (made whole by the owner): nothing to upgrade,
// so it opens with no DDL, and its writes move the course's stamp.
TEST_F(ConnectPostgres, ALoginNotOwningTheTablesOpensACurrentDatabase)
{
    // SetUp gave this database the full schema through the owner's login, so there is nothing left
    // that would need the owner's rights.
    ado::Connection admin;
    admin.open(m_settings);
    const QString clerk = QStringLiteral("tb_clerk_%1_%2")
                              .arg(QCoreApplication::applicationPid())
                              .arg(QDateTime::currentMSecsSinceEpoch());
    admin.execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'clerk-pw'").arg(clerk));
    admin.execute(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(clerk));
    admin.execute(QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1").arg(clerk));
    const qint32 course
        = admin.scalar(QStringLiteral("INSERT INTO Courses (Title) VALUES ('Glass') RETURNING CourseRef")).toInt();
    DBUserID = clerk;
    DBPassword = QStringLiteral("clerk-pw");
    {
        dlg::Responder r;
        ASSERT_TRUE(ConnectDatabase(false));
        EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
        const auto stamp = [&] {
            return DBConnection()
                .scalar(QStringLiteral("SELECT ChangeStamp FROM Courses WHERE CourseRef = ?"), {course})
                .toLongLong();
        };
        const qint64 before = stamp();
        // An event is written, not the course, yet the stamp of that course must rise, and it must
        // do so under the clerk's login.
        DBConnection().execute(QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate) VALUES (?, 1, ?)"),
                               {course, 20270301});
        EXPECT_GT(stamp(), before);
    }
    DiscardDBConnection();
    admin.execute(QStringLiteral("DROP OWNED BY %1").arg(clerk));
    admin.execute(QStringLiteral("DROP ROLE %1").arg(clerk));
}

TEST_F(ConnectPostgres, RefusedLoginTriesTheStoredCredentialsSilently)
{
    // The credentials are stored under the database name in upper case, as user@password. An @
    // inside the password is written as %40 so that it cannot be taken for the separator: user ann
    // with password p@q gives ann@p%40q.
    WriteSecureSetting(m_folder.file(QStringLiteral("key.dat")), DBQFileName.toUpper(),
                       m_server.user + QLatin1Char('@')
                           + QString(m_server.password).replace(QLatin1String("@"), QLatin1String("%40")));
    dlg::Responder r;
    ASSERT_TRUE(ConnectDatabase(false));
    // SetUp left 0 here, so the 1 comes from this call, although no dialog was shown.
    EXPECT_EQ(DialogResult, 1);
    EXPECT_EQ(DBPassword, m_server.password);
    // The refused first login and the second try with the stored credentials both stay out of the
    // user's sight.
    EXPECT_TRUE(r.asked().isEmpty());
    EXPECT_EQ(DBConnection().scalar(QStringLiteral("SELECT DBVersion FROM Version")).toDouble(), 3.0);
    EXPECT_EQ(GetConnectionStringValue(QStringLiteral("Initial Catalog")), DBQFileName);
}

TEST_F(ConnectPostgres, WithoutStoredCredentialsThePromptAsksAndCancelGivesUp)
{
    dlg::Responder r;
    // Answers the logon window as its Cancel would. Nothing is stored for this database, so the
    // prompt is the only way left.
    r.onModal(QStringLiteral("frmDBLogon"), [](QDialog* d) { d->reject(); });
    EXPECT_FALSE(ConnectDatabase(false));
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_EQ(r.messages()[0].text, QStringLiteral("PostgreSQL requires password"));
    EXPECT_EQ(r.messages()[0].title, dlg::defaultTitle());
    // The message that a password is needed comes first, then the logon window at index 1.
    // Cancelling brings no further message.
    ASSERT_EQ(r.asked().size(), 2);
    EXPECT_EQ(r.asked()[1].kind, QStringLiteral("modal"));
    EXPECT_FALSE(DBConnectionOpen());
}

TEST_F(ConnectPostgres, ThePromptsPasswordIsTriedAndAWrongOneAsksAgain)
{
    dlg::Responder r;
    int prompts = 0;
    const QString good = m_server.password;
    // Runs each time the logon window opens. The child widgets are found by object name, so
    // renaming them in the dialog breaks these tests. An ASSERT in here leaves only the lambda,
    // not the test.
    r.onModal(QStringLiteral("frmDBLogon"), [&](QDialog* d) {
        ++prompts;
        auto* pwd = d->findChild<QLineEdit*>(QStringLiteral("txtPWD"));
        ASSERT_NE(pwd, nullptr);
        // Second prompt: the right password.
        pwd->setText(prompts == 1 ? QStringLiteral("still wrong") : good);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    });
    ASSERT_TRUE(ConnectDatabase(false));
    EXPECT_EQ(prompts, 2);
    // One message for each refusal: the password from SetUp leads to the first prompt, "still
    // wrong" to the second, and the right one connects without another.
    EXPECT_EQ(r.messages().size(), 2);
    EXPECT_TRUE(DBConnectionOpen());
}

// Whatever the server refuses the login for, the user is asked for one: the stored
// credentials first (none here), then the logon prompt, whose answer connects.
TEST_F(ConnectPostgres, ALoginRefusedForAnyReasonLeadsToTheLogonPrompt)
{
    // Unknown roles and known ones, with and without a password. The cases count on a server that
    // demands passwords; one that let local users in without would never refuse the last two.
    const struct {
        const char* name;
        QString user, password;
    } cases[] = {
        {"no such role", QStringLiteral("tb_no_such_role"), QString()},
        {"no such role, with a password", QStringLiteral("tb_no_such_role"), QStringLiteral("anything")},
        {"wrong password", m_server.user, QStringLiteral("wrong")},
        {"no password", m_server.user, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiscardDBConnection();
        DBUserID = c.user;
        DBPassword = c.password;
        // SetUp runs once per test, not per case, so what the previous case left in the globals is
        // reset here by hand.
        DialogResult = 0;
        dlg::Responder r;
        int prompts = 0;
        r.onModal(QStringLiteral("frmDBLogon"), [&](QDialog* d) {
            ++prompts;
            auto* uid = d->findChild<QLineEdit*>(QStringLiteral("txtUID"));
            auto* pwd = d->findChild<QLineEdit*>(QStringLiteral("txtPWD"));
            ASSERT_TRUE(uid && pwd);
            uid->setText(m_server.user);
            pwd->setText(m_server.password);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        });
        EXPECT_TRUE(ConnectDatabase(false)) << r.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(prompts, 1);
        EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("PostgreSQL requires password")});
        EXPECT_TRUE(DBConnectionOpen());
        // The user typed into the prompt has replaced the one given, which in the first two cases
        // is a role that does not exist.
        EXPECT_EQ(DBUserID, m_server.user);
    }
}

TEST_F(ConnectPostgres, ServerThatIsDownGivesItsOwnDescription)
{
    // Same host but port 1, where no PostgreSQL is expected to listen. The password is right, so
    // the failure concerns the connection and not the login, and no logon prompt may follow.
    DBQName = m_server.host + QStringLiteral(":1");
    DBPassword = m_server.password;
    dlg::Responder r;
    EXPECT_FALSE(ConnectDatabase(false));
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_TRUE(r.messages()[0].text.startsWith(kCouldNot));
    // Leaves out the first letter so that both "Connect" and "connect" match.
    EXPECT_TRUE(r.messages()[0].text.contains(QStringLiteral("onnect"))) << r.messages()[0].text.toStdString();
    EXPECT_FALSE(DBConnectionOpen());
}

// A data source's login and file reach the driver whole, whatever they hold, and are kept
// as they were given rather than read back out of the connection text.
TEST_F(ConnectPostgres, DataSourceLoginWithAnyCharacterConnectsAndIsStoredWhole)
{
    tbtest::OdbcSandbox sandbox;
    ASSERT_TRUE(sandbox.ready());
    // Built on the test's own database name, which keeps the role apart from those of other tests
    // on the same server.
    const QString role = m_settings.database + QStringLiteral("_odbc");
    // Holds characters with a meaning somewhere along the way: the semicolon ends a pair in a
    // connection string, braces quote a value, the equals sign parts key from value, and % and @
    // matter in stored credentials. There is no single quote, since the password also goes into an
    // SQL literal as it stands.
    const QString password = QStringLiteral("a;b}c{d=e %f@g}");
    {
        ado::Connection admin;
        admin.open(m_settings);
        admin.execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, password));
        // A login that may use the tables, not change their layout.
        admin.execute(
            QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    }
    sandbox.writeOdbcIni(QStringLiteral("[ODBC Data Sources]\nCourses Login=PostgreSQL Unicode\n\n[Courses Login]\n"
                                        "Driver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=%3\n")
                             .arg(m_server.host)
                             .arg(m_server.port)
                             .arg(m_settings.database));
    DBQUseODBC = true;
    DBQName = QStringLiteral("Courses Login");
    // Only a placeholder: the database comes from the data source, and its name is expected in
    // this global after the connection.
    DBQFileName = QStringLiteral("whatever");
    DBUserID = role;
    DBPassword = password;
    dlg::Responder r;
    const bool connected = ConnectDatabase(false);
    EXPECT_TRUE(r.asked().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(connected);
    // Asks the server itself who is logged in, which shows that the driver passed on this login
    // and not some default.
    EXPECT_EQ(DBConnection().scalar(QStringLiteral("SELECT current_user")).toString(), role);
    EXPECT_EQ(DBPassword, password);
    EXPECT_EQ(DBQFileName, m_settings.database);
    EXPECT_EQ(GetConnectionStringValue(QStringLiteral("PWD")), password);
    SaveConnectionCredentials();
    // For a data source the password is kept under the source's name, and it must come back with
    // every special character in place.
    EXPECT_EQ(ReadSecureSetting(AppFile(QStringLiteral("key.dat")), DBQName), password);
    DiscardDBConnection();
    ado::Connection admin;
    admin.open(m_settings);
    admin.execute(QStringLiteral("DROP OWNED BY ") + role);
    // Closed first because PostgreSQL will not drop a database while a session is using it.
    admin.close();
    tbtest::dropDatabase(m_settings);
    // The database is already gone, so TearDown must not be handed its name again.
    m_settings.database.clear();
    ado::Connection drop;
    ado::ConnectionSettings s = m_settings;
    // The role outlives the dropped database, so removing it takes a session on another database
    // of the same server.
    s.database = QStringLiteral("postgres");
    drop.open(s);
    drop.execute(QStringLiteral("DROP ROLE IF EXISTS ") + role);
}

TEST(ConnectDataSource, FileWithSemicolonIsKeptWhole)
{
    tbtest::ProgramFolder folder;
    ConnectGlobals g;
    tbtest::OdbcSandbox sandbox;
    ASSERT_TRUE(sandbox.ready());
    // The semicolon is legal in a file name but ends a value in a connection string. Cut there,
    // the path would read database/a, and SQLite creates a missing file when it opens one, which
    // is why the last check looks for it.
    const QString db = folder.file(QStringLiteral("database/a;b.db"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TB_BINARY_DIR "/system/blank"), db));
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    sandbox.writeOdbcIni(QStringLiteral("[ODBC Data Sources]\nSemi File=SQLite3\n\n[Semi File]\nDriver=SQLite3\n"
                                        "Database=%1\n")
                             .arg(db));
    DBQUseODBC = true;
    DBQName = QStringLiteral("Semi File");
    DBQFileName = QStringLiteral("a;b.db");
    dlg::Responder r;
    ASSERT_TRUE(ConnectDatabase(false));
    EXPECT_TRUE(r.asked().isEmpty());
    // The bare name has given way to the full path that the data source holds.
    EXPECT_EQ(DBQFileName, db);
    EXPECT_EQ(GetDSNDatabaseFile(DBQName), db);
    EXPECT_EQ(GetConnectionStringValue(QStringLiteral("DBQ")), db);
    EXPECT_EQ(DBConnection().scalar(QStringLiteral("SELECT DBVersion FROM Version")).toDouble(), 3.0);
    // No empty file was made where the path was cut.
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("database/a"))));
}

// A missing data source is registered for the file and opened in the same call; one of
// another driver is refused.
TEST(ConnectDataSource, MissingSourceIsRegisteredAndOpenedOtherDriversAreRefused)
{
    tbtest::ProgramFolder folder;
    ConnectGlobals g;
    tbtest::OdbcSandbox sandbox;
    ASSERT_TRUE(sandbox.ready());
    const QString db = folder.file(QStringLiteral("database/fresh.db"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TB_BINARY_DIR "/system/blank"), db));
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    DBQUseODBC = true;
    DBQName = QStringLiteral("Fresh Source");
    // No data source is written before this call, so everything ConnectDatabase registers has to
    // come from this name, which it finds in the database folder.
    DBQFileName = QStringLiteral("fresh.db");
    {
        dlg::Responder r;
        ASSERT_TRUE(ConnectDatabase(false));
        EXPECT_TRUE(r.asked().isEmpty());
        EXPECT_EQ(DBConnection().engine(), ado::Engine::Odbc);
        // ConnectGlobals set this to 0; for a data source the kind of database is found out while
        // connecting.
        EXPECT_EQ(DBQType, DBQTypeSqlite);
        EXPECT_EQ(GetDSNDatabaseFile(DBQName), db);
        EXPECT_EQ(DBQFileName, db);
    }
    DiscardDBConnection();
    // A data source that does exist but names a driver for neither SQLite nor PostgreSQL. It must
    // be refused with its own message, not registered anew like the missing one.
    sandbox.writeOdbcIni(QStringLiteral("[ODBC Data Sources]\nOther=Other Driver\n\n[Other]\nDriver=Other Driver\n"));
    DBQName = QStringLiteral("Other");
    dlg::Responder r;
    EXPECT_FALSE(ConnectDatabase(false));
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_EQ(r.messages()[0].text, QStringLiteral("Only SQLite and PostgreSQL databases are supported!"));
    EXPECT_EQ(r.messages()[0].title, QStringLiteral("Invalid Data Source"));
    EXPECT_FALSE(DBConnectionOpen());
}

// Puts each value between two other pairs and parses the text again. Exactly three pairs must come
// back: a value cut at its own semicolon would give more, and the trailing semicolon must not add
// an empty one.
TEST(ConnectionString, QuotedValuesReadBackWhole)
{
    for (const QString& v : {QStringLiteral("plain"), QStringLiteral("a;b"), QStringLiteral("{x}"),
                             QStringLiteral("}}"), QStringLiteral(" lead"), QStringLiteral("k=v"), QString()}) {
        const QString text = QStringLiteral("DSN=x;PWD=") + ado::odbcQuoted(v) + QStringLiteral(";UID=u;");
        const auto pairs = ado::parseConnectionString(text);
        ASSERT_EQ(pairs.size(), 3) << text.toStdString();
        EXPECT_EQ(pairs[1].second, v) << text.toStdString();
        EXPECT_EQ(pairs[2].second, QStringLiteral("u"));
    }
    // The value is wrapped in braces and a closing brace inside is doubled, so a}b; becomes
    // {a}}b;} and the semicolon no longer ends the pair.
    EXPECT_EQ(ado::odbcQuoted(QStringLiteral("a}b;")), QStringLiteral("{a}}b;}"));
}

TEST(ConnectionString, ValueUpToTheNextSemicolon)
{
    tbtest::ProgramFolder folder;
    ConnectGlobals g;
    const QString db = folder.file(QStringLiteral("database/a.db"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TB_BINARY_DIR "/system/blank"), db));
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    DBQType = 1;
    DBQFileName = db;
    // A SQLite file opens here with a password set as well; it is set only so that there is a PWD
    // value to read back.
    DBPassword = QStringLiteral("abc");
    ASSERT_TRUE(ConnectDatabase(false));
    EXPECT_EQ(GetConnectionStringValue(QStringLiteral("PWD")), QStringLiteral("abc"));
    // No user was given, so UID reads as an empty text. QString compares null and empty as equal,
    // so this does not tell a missing key from an empty value.
    EXPECT_EQ(GetConnectionStringValue(QStringLiteral("UID")), QString());
}

} // namespace
