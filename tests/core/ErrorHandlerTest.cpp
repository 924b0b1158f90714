/*
 * Checks how failures are logged, reported to the user and retried, from plain log writes up to
 * whole database transactions. The first tests hand-build an ErrorInfo, pass it to HandleError and
 * compare the return code, the recorded dialogs and the text of log.txt. The later ones run real
 * SQL through RunWithRetry and RunInTransaction while a fault injector makes chosen statements
 * fail. Dialog answers are queued on a dlg::Responder before the call that will ask, and the
 * injector is shared by all connections, so each test removes it when done.
 */
#include "TestSupport.h"

#include "core/DbRetry.h"
#include "core/ErrorHandler.h"
#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"

#include <QFile>

namespace {

// Opens the log afresh on each call, so a test can compare its content before and after a step.
// The file is read without text mode, which keeps the \r\n pairs the tests match on. A log that
// can't be opened reads as an empty string.
QString readLog()
{
    QFile f(AppFile(QStringLiteral("log.txt")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Carries two engine errors so that tests can tell what the user sees from what is logged: the
// dialog shows only the first text without its "[Driver] " prefix, while LastErrorText keeps the
// prefix and both entries.
ErrorInfo engineError()
{
    ErrorInfo e;
    e.number = 1555;
    e.source = QStringLiteral("SQLite");
    e.description = QStringLiteral("[Driver] UNIQUE constraint failed");
    e.engineErrors = {
        {1555, QStringLiteral("1555"), QStringLiteral("SQLite"), QStringLiteral("[Driver] UNIQUE constraint failed")},
        {19, QStringLiteral("19"), QStringLiteral("SQLite"), QStringLiteral("second")}};
    return e;
}

TEST(ErrorLog, StartWritesHeaderAndEndAppendsFooter)
{
    tbtest::ProgramFolder folder;
    QFile old(AppFile(QStringLiteral("log.txt")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("entries of an earlier run\r\n");
    // Closing flushes the old text to disk before StartErrorLog opens the same file; otherwise the
    // check that earlier entries vanish would prove nothing.
    old.close();

    StartErrorLog();
    QString log = readLog();
    EXPECT_TRUE(log.startsWith(QStringLiteral("Tolvenbrook Version ") + FullVersionText()
                               + QStringLiteral(" - Error Log started at ")));
    EXPECT_TRUE(log.endsWith(QStringLiteral("\r\n")));
    EXPECT_FALSE(log.contains(QStringLiteral("earlier run")));
    // One line break means the header is the sole line, so the footer checked below must be
    // section 1, counting from zero.
    EXPECT_EQ(log.count(QStringLiteral("\r\n")), 1);

    EndErrorLog();
    log = readLog();
    EXPECT_TRUE(log.section(QStringLiteral("\r\n"), 1, 1).startsWith(QStringLiteral("Error Log finished at ")));
}

TEST(ErrorLog, UnwritableFolderIsPassedOver)
{
    tbtest::ProgramFolder folder;
    // Opening a file for writing doesn't create missing parent folders, so each log call below
    // meets a file it can't open. The test passes if none of them throws or crashes.
    SetAppPath(folder.path() + QStringLiteral("/no/such/folder"));
    StartErrorLog();
    LastErrorText = QStringLiteral("x");
    LogError(QStringLiteral("Proc"));
    EndErrorLog();
    SUCCEED();
}

TEST(HandleError, IgnoredErrorReturnsFiveSilently)
{
    tbtest::ProgramFolder folder;
    StartErrorLog();
    const QString before = readLog();
    dlg::Responder r;
    ErrorInfo e;
    e.number = 35601;
    e.source = QStringLiteral("TreeView");
    e.description = QStringLiteral("Element not found");
    // The second argument is the error number the caller is willing to ignore. It equals e.number
    // here, so there is no dialog and no log entry.
    EXPECT_EQ(HandleError(QStringLiteral("ADO_Fill"), 35601, e), ErrIgnored);
    EXPECT_TRUE(r.asked().isEmpty());
    EXPECT_EQ(readLog(), before);
}

TEST(HandleError, ProgramErrorShowsSupportMessageAndLogsThreeLines)
{
    tbtest::ProgramFolder folder;
    StartErrorLog();
    dlg::Responder r;
    ErrorInfo e;
    // engineErrors stays empty, unlike in engineError(). The user then gets an OK-only box with a
    // general text, the real description goes to the log alone, and the result is ErrCancel.
    e.number = 13;
    e.source = QStringLiteral("Tolvenbrook");
    e.description = QStringLiteral("Type mismatch");
    EXPECT_EQ(HandleError(QStringLiteral("ADO_ViewItem"), 0, e), ErrCancel);
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_EQ(r.messages()[0].text,
              QStringLiteral("A number of errors have been detected, please seek technical support."));
    EXPECT_EQ(r.messages()[0].title, QStringLiteral("Tolvenbrook"));
    EXPECT_EQ(r.messages()[0].style, dlg::OkOnly | dlg::Critical);
    const QString log = readLog();
    EXPECT_TRUE(log.endsWith(QStringLiteral("\r\n   Module = Tolvenbrook - Error number: 13 - Type mismatch\r\n"
                                            "    Located in:ADO_ViewItem\r\n\r\n")))
        << log.toStdString();
}

TEST(HandleError, EngineErrorOffersRetryAndLogsOnlyOnCancel)
{
    tbtest::ProgramFolder folder;
    StartErrorLog();
    const QString header = readLog();
    dlg::Responder r;
    // Answers are used up in the order queued: the first HandleError call gets Retry, the second
    // Cancel.
    r.answerMessage(dlg::Retry);
    r.answerMessage(dlg::Cancel);
    EXPECT_EQ(HandleError(QStringLiteral("ADO_Contact_AddContact"), 0, engineError()), ErrRetry);
    // A retried error must leave the log exactly as it was, still only the header; the entry is
    // written once the user cancels.
    EXPECT_EQ(readLog(), header);
    EXPECT_EQ(HandleError(QStringLiteral("ADO_Contact_AddContact"), 0, engineError()), ErrCancel);
    ASSERT_EQ(r.messages().size(), 2);
    EXPECT_EQ(r.messages()[0].text,
              QStringLiteral(
                  "Unable to perform requested database operation, you can retry the pending operation or cancel.\n\n"
                  "UNIQUE constraint failed"));
    EXPECT_EQ(r.messages()[0].style, dlg::RetryCancel | dlg::Critical);
    EXPECT_EQ(r.messages()[0].title, QStringLiteral("SQLite"));
    // The entries are joined in list order with no separator, so "failed" runs straight into the
    // second "Module".
    EXPECT_EQ(LastErrorText, QStringLiteral("Module = SQLite - Error number: 1555 - [Driver] UNIQUE constraint failed"
                                            "Module = SQLite - Error number: 19 - second"));
    EXPECT_TRUE(readLog().endsWith(QStringLiteral("    Located in:ADO_Contact_AddContact\r\n\r\n")));
}

TEST(HandleError, ErrorNumberZeroIsNotMistakenForTheNoneToIgnore)
{
    tbtest::ProgramFolder folder;
    dlg::Responder r;
    ErrorInfo e;
    // Both the error number and the number to ignore are 0. Zero as the second argument means
    // nothing is ignored, so the error must still be reported. The log text takes the engine's own
    // code, 42P01, rather than the numeric 0.
    e.number = 0;
    e.source = QStringLiteral("PostgreSQL");
    e.description = QStringLiteral("relation does not exist");
    e.engineErrors = {
        {0, QStringLiteral("42P01"), QStringLiteral("PostgreSQL"), QStringLiteral("relation does not exist")}};
    r.answerMessage(dlg::Cancel);
    EXPECT_EQ(HandleError(QStringLiteral("ADO_X"), 0, e), ErrCancel);
    EXPECT_EQ(r.messages().size(), 1);
    EXPECT_TRUE(LastErrorText.contains(QStringLiteral("Error number: 42P01")));
}

class RetryTest : public tbtest::DbTest {};

TEST_P(RetryTest, RetryRerunsTheFailedStatementAndCancelGivesUp)
{
    db().execute(QStringLiteral("CREATE TABLE Probe (Id INTEGER NOT NULL PRIMARY KEY)"));
    db().execute(QStringLiteral("INSERT INTO Probe (Id) VALUES (1)"));
    StartErrorLog();
    int failures = 1;
    ado::Connection::setFaultInjector([&](const QString& sql) {
        // Returning true makes the statement fail. The && stops early for other statements, so
        // only an INSERT or SELECT uses up a failure: with failures at 1 the first match fails and
        // later ones pass.
        return (sql.startsWith(QLatin1String("INSERT")) || sql.startsWith(QLatin1String("SELECT"))) && failures-- > 0;
    });
    dlg::Responder r;
    r.answerMessage(dlg::Retry);
    int runs = 0;
    int rows = 0;
    EXPECT_TRUE(RunWithRetry(QStringLiteral("ADO_Probe"), [&] {
        ++runs;
        // The first run fails inside scalar(), before rows is assigned, so the value 1 can only
        // come from the second run.
        rows = db().scalar(QStringLiteral("SELECT COUNT(*) FROM Probe")).toInt();
    }));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(r.messages().size(), 1);

    // Inside a transaction the whole unit runs again, and Cancel leaves nothing behind.
    failures = 1;
    r.answerMessage(dlg::Retry);
    runs = 0;
    EXPECT_TRUE(RunInTransaction(QStringLiteral("ADO_Probe"), [&] {
        ++runs;
        // The UPDATE gets past the injector and the INSERT after it fails, so the first run breaks
        // off halfway. After the rerun the ids are 2 and 3, which gives the sum of 5 below.
        db().execute(QStringLiteral("UPDATE Probe SET Id = 2 WHERE Id = 1"));
        db().execute(QStringLiteral("INSERT INTO Probe (Id) VALUES (3)"));
    }));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SUM(Id) FROM Probe")).toInt(), 5);

    failures = 1;
    r.answerMessage(dlg::Cancel);
    EXPECT_FALSE(RunInTransaction(QStringLiteral("ADO_Probe"), [&] {
        db().execute(QStringLiteral("DELETE FROM Probe"));
        db().execute(QStringLiteral("INSERT INTO Probe (Id) VALUES (9)"));
    }));
    // The injector holds a reference to the local failures, so it must be removed before the test
    // returns. The count of 2 then shows that the cancelled DELETE was rolled back.
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Probe")).toInt(), 2);
    EXPECT_TRUE(QFile(AppFile(QStringLiteral("log.txt"))).size() > 0);
}

// The engine ends one of two clashing units (a deadlock, a serialisation failure): that unit
// runs once more without a question; a second clash is asked about in the program's words.
TEST_P(RetryTest, AClashWithAnotherUserRunsTheUnitOnceMoreUnasked)
{
    db().execute(QStringLiteral("CREATE TABLE Probe (Id INTEGER NOT NULL PRIMARY KEY)"));
    const struct {
        const char* code;
        const char* text;
    } clashes[] = {{"40P01", "deadlock detected"}, {"40001", "could not serialize access due to concurrent update"}};
    for (const auto& c : clashes) {
        SCOPED_TRACE(c.code);
        db().execute(QStringLiteral("DELETE FROM Probe"));
        int clashesLeft = 1;
        ado::Connection::setFaultInjector([&](const QString& sql) {
            // Throwing here, instead of returning true, lets the test choose the engine code that
            // marks the failure as a clash.
            if (sql.startsWith(QLatin1String("INSERT")) && clashesLeft-- > 0)
                throw ado::DbError({{0, QLatin1String(c.code), QStringLiteral("PostgreSQL"), QLatin1String(c.text)}});
            return false;
        });
        dlg::Responder r;
        int runs = 0;
        const auto unit = [&] {
            ++runs;
            db().execute(QStringLiteral("INSERT INTO Probe (Id) VALUES (1)"));
            db().execute(QStringLiteral("INSERT INTO Probe (Id) VALUES (2)"));
        };
        EXPECT_TRUE(RunInTransaction(QStringLiteral("ADO_Probe"), unit));
        EXPECT_EQ(runs, 2);
        EXPECT_TRUE(r.asked().isEmpty());
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Probe")).toInt(), 2);

        db().execute(QStringLiteral("DELETE FROM Probe"));
        // Two clashes use up the first run and the unasked rerun, so the question comes after run
        // 2. Cancel then ends the unit without a third run, and the table stays empty.
        clashesLeft = 2;
        runs = 0;
        r.answerMessage(dlg::Cancel);
        EXPECT_FALSE(RunInTransaction(QStringLiteral("ADO_Probe"), unit));
        EXPECT_EQ(runs, 2);
        ASSERT_EQ(r.messages().size(), 1);
        EXPECT_TRUE(r.messages()[0].text.contains(
            QStringLiteral("Another user was changing the same records at the same moment")));
        // The engine's own wording must not reach the user for a clash.
        EXPECT_FALSE(r.messages()[0].text.contains(QLatin1String(c.text)));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Probe")).toInt(), 0);
        ado::Connection::setFaultInjector({});
    }
}

// TEST_P bodies run only once their suite is instantiated, so this has to stay after the RetryTest
// fixture.
TB_ENGINE_TESTS(RetryTest);

} // namespace
