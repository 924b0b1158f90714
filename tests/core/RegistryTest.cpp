/*
 * Tests how data sources are written to and read from the ODBC configuration files, and that
 * connections can be opened through what was written. Every test gets its own sandbox in place of
 * the machine's configuration, set up by the fixture with a chosen set of drivers. The first group
 * calls the registration functions and compares the result through OdbcIni or the raw file text.
 * The last group uses the registered names to open real SQLite and PostgreSQL connections through
 * the drivers.
 */
#include "TestSupport.h"
#include "platform/OdbcSandbox.h"

#include "core/GlobalCode.h"
#include "core/Registry.h"
#include "platform/ado/Connection.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/registry/OdbcIni.h"

#include <QFile>
#include <memory>

using reg::OdbcIni;

namespace {

// The same text is expected for a missing driver and for values that are refused.
const QString kRegError = QStringLiteral("ODBC32 registration error");

// Owns the sandbox. Tests start with both drivers, and one that needs a different set calls
// start() again.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { start(tbtest::OdbcSandbox::BothDrivers); }
    // Can be called again within a test to change the drivers. It returns nothing because a fatal
    // assertion needs a void function. Such a failure leaves only this function, so a test body
    // that calls it would carry on.
    void start(int drivers)
    {
        // The old sandbox has to be gone before the next is built. With the assignment alone, the
        // new one would be constructed first and the old one's destructor would run after it.
        sandbox.reset();
        sandbox = std::make_unique<tbtest::OdbcSandbox>(drivers);
        ASSERT_TRUE(sandbox->ready()) << "unixODBC was bound to another ODBCSYSINI before the sandbox";
    }
    // Lists the keys of one data source's section. Comparing the full list also catches keys that
    // should not have been written.
    QStringList keysOf(const QString& dsn) { return OdbcIni::keys(OdbcIni::DataSources, dsn); }

    std::unique_ptr<tbtest::OdbcSandbox> sandbox;
};

TEST_F(RegistryTest, RegistersASqliteDataSource)
{
    dlg::Responder r;
    // The arguments are the name, the file, the description, the user and the password, the last
    // two empty here.
    ASSERT_TRUE(RegisterAccessDSN(QStringLiteral("Accounts 2024"), QStringLiteral("/data/accounts.db"),
                                  QStringLiteral("Year end"), QStringLiteral(""), QStringLiteral("")));
    EXPECT_TRUE(r.messages().isEmpty());
    // A registration has two parts: an entry in the common list, which names the driver, and a
    // section of its own, which is checked next.
    EXPECT_EQ(
        OdbcIni::value(OdbcIni::DataSources, QStringLiteral("ODBC Data Sources"), QStringLiteral("Accounts 2024")),
        QStringLiteral("SQLite3"));
    EXPECT_EQ(keysOf(QStringLiteral("Accounts 2024")),
              (QStringList{QStringLiteral("Driver"), QStringLiteral("Database"), QStringLiteral("Description")}));
    // Zero means that the name was found. The kind on the next line is 1 for SQLite, 2 for
    // PostgreSQL and 0 for neither.
    EXPECT_EQ(CheckDSNKey(QStringLiteral("Accounts 2024")), 0);
    EXPECT_EQ(GetDSNType(QStringLiteral("Accounts 2024")), 1);
    EXPECT_EQ(GetDSNDatabaseFile(QStringLiteral("Accounts 2024")), QStringLiteral("/data/accounts.db"));
    EXPECT_EQ(GetDSNDescription(QStringLiteral("Accounts 2024")), QStringLiteral("Year end"));
    EXPECT_EQ(SystemDataSourceNames(), QStringList{QStringLiteral("Accounts 2024")});
}

TEST_F(RegistryTest, EmptyValuesAreNotWrittenAndAPasswordNever)
{
    ASSERT_TRUE(RegisterAccessDSN(QStringLiteral("Plain"), QStringLiteral("/data/plain.db"), QStringLiteral(""),
                                  QStringLiteral(""), QStringLiteral("")));
    EXPECT_EQ(keysOf(QStringLiteral("Plain")), (QStringList{QStringLiteral("Driver"), QStringLiteral("Database")}));

    ASSERT_TRUE(RegisterAccessDSN(QStringLiteral("Secured"), QStringLiteral("/data/s.db"), QStringLiteral(""),
                                  QStringLiteral("clerk"), QStringLiteral("s3cret")));
    EXPECT_EQ(OdbcIni::value(OdbcIni::DataSources, QStringLiteral("Secured"), QStringLiteral("UID")),
              QStringLiteral("clerk"));
    // Looks for the key in any letter case, and then for the password itself anywhere in the file,
    // so it can't have been stored under another key either.
    EXPECT_FALSE(keysOf(QStringLiteral("Secured")).contains(QStringLiteral("PWD"), Qt::CaseInsensitive));
    EXPECT_FALSE(sandbox->odbcIni().contains(QStringLiteral("s3cret")));
}

TEST_F(RegistryTest, ReRegisteringOverwritesValueByValue)
{
    ASSERT_TRUE(RegisterAccessDSN(QStringLiteral("Main"), QStringLiteral("/data/old.db"), QStringLiteral("Old"),
                                  QStringLiteral(""), QStringLiteral("")));
    // Registers the same name with a new file and no description. The section is updated in place
    // and not rebuilt, which is why the old description is still there.
    ASSERT_TRUE(RegisterAccessDSN(QStringLiteral("Main"), QStringLiteral("/data/new.db"), QStringLiteral(""),
                                  QStringLiteral(""), QStringLiteral("")));
    EXPECT_EQ(GetDSNDatabaseFile(QStringLiteral("Main")), QStringLiteral("/data/new.db"));
    // A value skipped for being empty keeps what it held.
    EXPECT_EQ(GetDSNDescription(QStringLiteral("Main")), QStringLiteral("Old"));
    EXPECT_EQ(SystemDataSourceNames(), QStringList{QStringLiteral("Main")});
}

TEST_F(RegistryTest, MissingDriverWritesNothing)
{
    // Starts over without the SQLite driver, which this kind of registration needs.
    start(tbtest::OdbcSandbox::PostgresDriver);
    dlg::Responder r;
    EXPECT_FALSE(RegisterAccessDSN(QStringLiteral("Accounts"), QStringLiteral("/data/a.db"), QStringLiteral("d"),
                                   QStringLiteral(""), QStringLiteral("")));
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_EQ(r.messages()[0].text, kRegError);
    EXPECT_EQ(r.messages()[0].title, QStringLiteral("ODBC32 Connect"));
    EXPECT_EQ(r.messages()[0].style, dlg::OkOnly | dlg::Critical);
    // The raw text is checked, so a half-written entry in the list would show up as well as a
    // section.
    EXPECT_TRUE(sandbox->odbcIni().trimmed().isEmpty());
}

TEST_F(RegistryTest, TextsThatWouldBreakTheFileAreRefused)
{
    struct Case {
        const char* what;
        QString dsn, file, description, uid;
    };
    // Each text would change the structure of the file if it were written as given. A name of
    // "Acc\nDriver=x" would add a line of its own, "A=B" would be cut at the equals sign in the
    // list, and a bracket could be taken for the start of a section. The list's own name would mix
    // a data source with the list itself.
    const QList<Case> cases = {
        {"name with bracket", QStringLiteral("Acc[1]"), QStringLiteral("/d/a.db"), QStringLiteral(""),
         QStringLiteral("")},
        {"name with line break", QStringLiteral("Acc\nDriver=x"), QStringLiteral("/d/a.db"), QStringLiteral(""),
         QStringLiteral("")},
        {"name with equals", QStringLiteral("A=B"), QStringLiteral("/d/a.db"), QStringLiteral(""), QStringLiteral("")},
        {"the list's own name", QStringLiteral("ODBC Data Sources"), QStringLiteral("/d/a.db"), QStringLiteral(""),
         QStringLiteral("")},
        {"empty name", QStringLiteral(""), QStringLiteral("/d/a.db"), QStringLiteral(""), QStringLiteral("")},
        {"file with line break", QStringLiteral("Acc"), QStringLiteral("/d/a.db\n[Evil]"), QStringLiteral(""),
         QStringLiteral("")},
        {"description with bracket", QStringLiteral("Acc"), QStringLiteral("/d/a.db"), QStringLiteral("see [x]"),
         QStringLiteral("")},
        {"user with carriage return", QStringLiteral("Acc"), QStringLiteral("/d/a.db"), QStringLiteral(""),
         QStringLiteral("u\rPWD=x")},
    };
    for (const Case& c : cases) {
        dlg::Responder r;
        EXPECT_FALSE(RegisterAccessDSN(c.dsn, c.file, c.description, c.uid, QStringLiteral(""))) << c.what;
        EXPECT_EQ(r.messageTexts(), QStringList{kRegError}) << c.what;
        // Checked after each case, so the first text that gets written is the one named in the
        // failure.
        EXPECT_TRUE(sandbox->odbcIni().trimmed().isEmpty()) << c.what;
    }
}

TEST_F(RegistryTest, KindComesFromTheDriverWhateverItsLetterCase)
{
    // The first names have their driver in the common list, in varying letter case. From "old" on,
    // the driver stands in the section itself, as a name or as a library file, and most of those
    // sections are not listed at all. "listedonly" is the reverse, a list entry with no section.
    // "nodriver" has neither a list entry nor a driver line.
    sandbox->writeOdbcIni(QStringLiteral(
        "[ODBC Data Sources]\nlower=sqlite3\nlowerpg=postgresql unicode\nansi=PostgreSQL ANSI\nold=SQLite\n"
        "listedonly=Microsoft Access Driver (*.mdb)\n\n"
        "[lower]\nDatabase=/d/a.db\n\n[lowerpg]\nDatabase=cat\n\n[ansi]\nDatabase=cat\n\n[old]\nDriver=SQLite\n\n"
        "[bylibrary]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n\n"
        "[bypglibrary]\nDriver=psqlodbcw.so\n\n"
        "[bysection]\nDriver=PostgreSQL Unicode\n\n"
        "[custom]\nDriver=Our Postgres\n\n"
        "[nodriver]\nDatabase=/d/x.db\n\n[ODBC]\nTrace=No\n"));
    // Adds a driver whose name says nothing certain about its kind. For "custom" the path is:
    // section, driver "Our Postgres", its library psqlodbca.so, kind 2.
    OdbcIni::setValue(OdbcIni::Drivers, QStringLiteral("Our Postgres"), QStringLiteral("Driver"),
                      QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so"));
    // Names match in any letter case. "old" gives 0 because the driver name "SQLite" is not taken
    // for "SQLite3", and "listedonly" gives 0 because its driver is neither kind. Unknown and
    // empty names give 0 as well.
    const QList<QPair<QString, int>> cases = {
        {QStringLiteral("lower"), 1},     {QStringLiteral("LOWER"), 1},
        {QStringLiteral("lowerpg"), 2},   {QStringLiteral("ansi"), 2},
        {QStringLiteral("old"), 0},       {QStringLiteral("listedonly"), 0},
        {QStringLiteral("bylibrary"), 1}, {QStringLiteral("bypglibrary"), 2},
        {QStringLiteral("bysection"), 2}, {QStringLiteral("custom"), 2},
        {QStringLiteral("nodriver"), 0},  {QStringLiteral("unknown"), 0},
        {QStringLiteral(""), 0},          {QStringLiteral("ODBC Data Sources"), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDSNType(c.first), c.second) << c.first.toStdString();

    // The names come from the sections, in file order, and not from the common list: "bylibrary"
    // is there without being listed, and "listedonly" is missing. The list's own section and
    // [ODBC] are not data sources and are left out.
    EXPECT_EQ(SystemDataSourceNames(),
              (QStringList{QStringLiteral("lower"), QStringLiteral("lowerpg"), QStringLiteral("ansi"),
                           QStringLiteral("old"), QStringLiteral("bylibrary"), QStringLiteral("bypglibrary"),
                           QStringLiteral("bysection"), QStringLiteral("custom"), QStringLiteral("nodriver")}));
    EXPECT_EQ(CheckDSNKey(QStringLiteral("BySection")), 0);
    // An entry in the list is not enough for a name to count as present; it needs a section.
    EXPECT_NE(CheckDSNKey(QStringLiteral("listedonly")), 0);
    EXPECT_NE(CheckDSNKey(QStringLiteral("unknown")), 0);
    EXPECT_NE(CheckDSNKey(QStringLiteral("")), 0);
}

TEST_F(RegistryTest, ReadersAndTheDatabaseFileWriter)
{
    sandbox->writeOdbcIni(QStringLiteral("[Pg]\nDriver=PostgreSQL Unicode\nServername=db.example\nPort=5433\n"
                                         "Database=courses\n"));
    // The section is written as "Pg" and asked for as "pg", so this also covers letter case.
    EXPECT_EQ(GetDSNDatabaseName(QStringLiteral("pg")), QStringLiteral("courses"));
    EXPECT_EQ(GetDSNValue(QStringLiteral("Pg"), QStringLiteral("Servername")), QStringLiteral("db.example"));
    EXPECT_EQ(GetDSNValue(QStringLiteral("Pg"), QStringLiteral("Port")), QStringLiteral("5433"));
    // Missing values read as empty texts.
    EXPECT_EQ(GetDSNDescription(QStringLiteral("Pg")), QStringLiteral(""));
    // A null QString compares equal to an empty one, so the line before can't tell them apart and
    // this one has to.
    EXPECT_FALSE(GetDSNDescription(QStringLiteral("Pg")).isNull());
    EXPECT_EQ(GetDSNDatabaseFile(QStringLiteral("Nothing")), QStringLiteral(""));

    ASSERT_TRUE(RegisterAccessDSN(QStringLiteral("Lite"), QStringLiteral("/d/one.db"), QStringLiteral(""),
                                  QStringLiteral(""), QStringLiteral("")));
    EXPECT_EQ(GetDSNDatabaseFile(QStringLiteral("Lite")), QStringLiteral("/d/one.db"));
    ASSERT_TRUE(SetDSNDatabaseFile(QStringLiteral("Lite"), QStringLiteral("/d/two.db")));
    EXPECT_EQ(GetDSNDatabaseFile(QStringLiteral("Lite")), QStringLiteral("/d/two.db"));
    // The line break would start a section of its own. The call reports failure, and the path set
    // before stays in place.
    EXPECT_FALSE(SetDSNDatabaseFile(QStringLiteral("Lite"), QStringLiteral("/d/x.db\n[y]")));
    EXPECT_EQ(GetDSNDatabaseFile(QStringLiteral("Lite")), QStringLiteral("/d/two.db"));

    EXPECT_EQ(GetMsInfoPath(), QStringLiteral(""));
}

// ---- connections through the drivers, as the connection module makes them

TEST_F(RegistryTest, RegisteredSqliteDataSourceOpensThroughOdbc)
{
    tbtest::ProgramFolder folder;
    const QString file = folder.file(QStringLiteral("database/accounts.db"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TB_BINARY_DIR "/system/blank"), file));
    // QFile::copy carries the source's permissions over, so write access for the owner is set
    // explicitly before the test adds a table and rows.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(RegisterAccessDSN(QStringLiteral("Accounts Lite"), file, QStringLiteral(""), QStringLiteral(""),
                                  QStringLiteral("")));

    ado::Connection c;
    ado::ConnectionSettings s;
    s.engine = ado::Engine::Odbc;
    s.dialect = ado::Dialect::Sqlite;
    // Through ODBC this field holds the data source name and not a path; the driver finds the file
    // from the registered section.
    s.database = QStringLiteral("Accounts Lite");
    ASSERT_NO_THROW(c.open(s));
    // The row comes with the copied database. Finding it shows that the registered file was opened
    // and not a new, empty one.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Version")).toInt(), 1);
    c.execute(QStringLiteral("CREATE TABLE Probe (Id INTEGER PRIMARY KEY, Name TEXT COLLATE NOCASE NOT NULL)"));
    c.execute(QStringLiteral("INSERT INTO Probe (Id, Name) VALUES (?, ?)"), {1, QStringLiteral("O'Brien Zoë")});
    // The column compares without regard to case, so "o'BRIEN" finds "O'Brien". NOCASE folds ASCII
    // letters only, which is why the ë is the same on both sides. The apostrophe travels as a
    // parameter.
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT Name FROM Probe WHERE Name = ?"), {QStringLiteral("o'BRIEN Zoë")}).toString(),
        QStringLiteral("O'Brien Zoë"));
    // The driver returns no row for RETURNING; new keys still come back, one after another.
    const QString add = QStringLiteral("INSERT INTO City (City, ReferenceID) VALUES (?, ?) RETURNING City_ID");
    const int leeds = c.insertReturning(add, {QStringLiteral("Leeds"), QString()}).toInt();
    const int york = c.insertReturning(add, {QStringLiteral("York"), QString()}).toInt();
    EXPECT_GT(leeds, 1);
    // Two inserts in a row tell a new key from a repeated one: a key left over from the first
    // insert would make both equal.
    EXPECT_EQ(york, leeds + 1);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT City FROM City WHERE City_ID = ?"), {york}).toString(),
              QStringLiteral("York"));
}

TEST_F(RegistryTest, ARepointedDataSourceOpensItsNewFileAtOnce)
{
    tbtest::ProgramFolder folder;
    // Builds a database with a one-row table that tells it apart. It is opened directly as a file
    // and not through ODBC, so the data source is not used before the test registers it. The
    // connection closes when the lambda returns.
    auto makeDb = [&](const QString& name, int marker) {
        const QString file = folder.file(QStringLiteral("database/") + name);
        QFile::copy(QStringLiteral(TB_BINARY_DIR "/system/blank"), file);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        ado::Connection c;
        const ado::ConnectionSettings s = ado::ConnectionSettings::sqliteFile(file);
        c.open(s);
        c.execute(QStringLiteral("CREATE TABLE Marker (Value INTEGER)"));
        c.execute(QStringLiteral("INSERT INTO Marker (Value) VALUES (?)"), {marker});
        return file;
    };
    const QString first = makeDb(QStringLiteral("first.db"), 1);
    const QString second = makeDb(QStringLiteral("second.db"), 2);
    ado::ConnectionSettings s;
    s.engine = ado::Engine::Odbc;
    s.dialect = ado::Dialect::Sqlite;
    s.database = QStringLiteral("Moving");
    // Opens a new connection on every call, because the file is chosen at the time of opening.
    auto marker = [&] {
        ado::Connection c;
        c.open(s);
        return c.scalar(QStringLiteral("SELECT Value FROM Marker")).toInt();
    };
    ASSERT_TRUE(RegisterAccessDSN(s.database, first, QStringLiteral(""), QStringLiteral(""), QStringLiteral("")));
    EXPECT_EQ(marker(), 1);
    ASSERT_TRUE(SetDSNDatabaseFile(s.database, second));
    // The name and the settings are the same as before and only the registered path has changed.
    // Getting 2 means that the new path was read again in the same process and no earlier value
    // was reused.
    EXPECT_EQ(marker(), 2);
}

TEST_F(RegistryTest, PostgresDataSourceOpensWithTheLoginGivenAtConnect)
{
    const tbtest::PgServer pg = tbtest::testPgServer();
    if (!pg.valid) {
        // Without a server the test is skipped, but in a CI run it fails, so the PostgreSQL path
        // can't drop out there unnoticed.
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "TB_TEST_PG names no PostgreSQL server";
        GTEST_SKIP() << "PostgreSQL is not available (set TB_TEST_PG)";
    }
    // The entry is written by hand because RegisterAccessDSN registers SQLite sources. As there,
    // it takes the list entry as well as the section, and no user or password is stored.
    ASSERT_TRUE(OdbcIni::setValue(OdbcIni::DataSources, QStringLiteral("ODBC Data Sources"),
                                  QStringLiteral("Courses Pg"), QStringLiteral("PostgreSQL Unicode")));
    for (const auto& kv :
         QList<QPair<QString, QString>>{{QStringLiteral("Driver"), QStringLiteral("PostgreSQL Unicode")},
                                        {QStringLiteral("Servername"), pg.host},
                                        {QStringLiteral("Port"), QString::number(pg.port)},
                                        {QStringLiteral("Database"), QStringLiteral("postgres")}})
        ASSERT_TRUE(OdbcIni::setValue(OdbcIni::DataSources, QStringLiteral("Courses Pg"), kv.first, kv.second));
    EXPECT_EQ(GetDSNType(QStringLiteral("Courses Pg")), 2);
    EXPECT_EQ(GetDSNDatabaseName(QStringLiteral("Courses Pg")), QStringLiteral("postgres"));

    ado::ConnectionSettings s;
    s.engine = ado::Engine::Odbc;
    s.dialect = ado::Dialect::Postgres;
    s.database = QStringLiteral("Courses Pg");
    // The login goes with the connection settings and not with the data source.
    s.user = pg.user;
    s.password = pg.password;
    {
        // The inner scope closes this connection before the refused login is tried.
        ado::Connection c;
        ASSERT_NO_THROW(c.open(s));
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT current_database()")).toString(), QStringLiteral("postgres"));
        // Joins two bound values, "a'" and "b". Getting "a'b" shows that the quote needs no
        // escaping by the caller.
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT ? || ?"), {QStringLiteral("a'"), QStringLiteral("b")}).toString(),
                  QStringLiteral("a'b"));
    }
    // A wrong password is refused as a login, which takes the logon prompt's path.
    s.password = pg.password + QStringLiteral("-wrong");
    ado::Connection refused;
    try {
        refused.open(s);
        // Reached only if the connection opened. FAIL records the failure and returns from the
        // test; it does not throw, so the handler below is not involved.
        FAIL() << "a wrong password was accepted";
    } catch (const ado::DbError& e) {
        // Any DbError lands here, so the kind has to be checked: a server that can't be reached
        // must not pass for a refused login.
        EXPECT_TRUE(e.isLoginRefused()) << e.what();
    }
    // Every text contains the empty text, so with a server that needs no password the check would
    // fail for no reason.
    if (!pg.password.isEmpty()) {
        EXPECT_FALSE(sandbox->odbcIni().contains(pg.password));
    }
}

} // namespace
