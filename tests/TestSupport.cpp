/*
 * Gives tests a program folder, a database with the program's schema and global settings that are
 * put back afterwards, and lets a race test run a second process of the same executable. DbTest
 * builds the folder, the database and the connection globals in that order and undoes them in
 * TearDown, while a listener around each test restores the wider global state. OtherCopy and
 * runAsOtherCopy are the two ends of the second process: they exchange numbered JSON files in a
 * shared folder, one order and one answer a round. The remaining helpers read string literals from
 * the sources and look in the database for rows whose record is gone.
 */
#include "TestSupport.h"

#include "core/DeleteOrders.h"
#include "core/GlobalCode.h"
#include "core/Schema.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>

#include <memory>

namespace tbtest {

// Finds the string literals in the .cpp files under src by pattern, not by parsing, so quotes in
// comments are matched as well. With wrapped only those inside QStringLiteral( ) are returned,
// otherwise each quoted run. An empty wanted takes all files; one that cannot be opened is passed
// over.
QList<SourceLiteral> sourceLiterals(const std::function<bool(const QString& path)>& wanted, bool wrapped)
{
    static const QRegularExpression inWrapper(
        QStringLiteral(R"re(QStringLiteral\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\))re"));
    // Unlike the wrapped pattern this one lets no literal cross a line end, so a stray quote
    // cannot pair with one on a later line.
    static const QRegularExpression bare(QStringLiteral(R"re(((?:"(?:[^"\\\n]|\\.)*"\s*)+))re"));
    static const QRegularExpression piece(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    const QString top = QStringLiteral(TB_SOURCE_DIR);
    QList<SourceLiteral> out;
    QDirIterator it(top + QStringLiteral("/src"), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (wanted && !wanted(path))
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = (wrapped ? inWrapper : bare).globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            SourceLiteral literal;
            literal.file = path.mid(top.size() + 1);
            literal.line = int(text.left(match.capturedStart()).count(QLatin1Char('\n'))) + 1;
            // Adjacent pieces are joined as the compiler joins them: "SELECT " "1" becomes SELECT
            // 1.
            for (auto p = piece.globalMatch(match.captured(1)); p.hasNext();)
                literal.text += p.next().captured(1);
            // Only escaped quotes are resolved; other escapes, such as \n, stay as two characters.
            literal.text.replace(QLatin1String("\\\""), QLatin1String("\""));
            // The nearest character that is not white space on each side of the match, or a null
            // QChar at either end of the file. For a wrapped literal these lie outside the
            // QStringLiteral call.
            const QString before = text.left(match.capturedStart()).trimmed();
            const QString after = text.mid(match.capturedEnd()).trimmed();
            literal.before = before.isEmpty() ? QChar() : before.back();
            literal.after = after.isEmpty() ? QChar() : after.front();
            out.append(literal);
        }
    }
    return out;
}

// m_previous is read before the body changes the path, so the destructor can put the old one back.
// Folders nested in each other must therefore be destroyed in reverse order.
ProgramFolder::ProgramFolder() : m_previous(AppPath())
{
    SetAppPath(m_dir.path());
    QDir(m_dir.path()).mkpath(QStringLiteral("system"));
    QDir(m_dir.path()).mkpath(QStringLiteral("database"));
    QDir(m_dir.path()).mkpath(QStringLiteral("temp"));
}

ProgramFolder::~ProgramFolder()
{
    SetAppPath(m_previous);
}

// The build folder's copy comes first and the source tree's is the fallback. When neither opens
// the result is a null string, on which DbTest makes no schema.
QString schemaScript()
{
    for (const QString& p : {QStringLiteral(TB_BINARY_DIR "/system/schema.sql"),
                             QStringLiteral(TB_SOURCE_DIR "/data/schema/schema.sql")}) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            return QString::fromUtf8(f.readAll());
    }
    return {};
}

void setConnectionGlobals(const ado::ConnectionSettings& s)
{
    DBQUseODBC = false;
    if (s.engine == ado::Engine::Sqlite) {
        DBQType = 1;
        DBQName.clear();
        DBQFileName = s.database;
    } else {
        DBQType = 2;
        DBQName = s.host + QLatin1Char(':') + QString::number(s.port);
        DBQFileName = s.database;
        DBUserID = s.user;
        DBPassword = s.password;
    }
    DBConnected = true;
}

void DbTest::SetUp()
{
    // Saved before anything can fail or skip, since TearDown writes these back in either case.
    m_showIds = ShowIDs;
    m_rights = CurrentSecurityRights;
    m_folder = std::make_unique<ProgramFolder>();
    // Without the engine the test is skipped, but the fixtures built on this one go on with
    // their own set-up after this returns: they get a SQLite file to do it on, so that the skip
    // is the whole outcome.
    const bool available = makeEmptyDatabase(GetParam(), m_folder->path(), m_settings);
    if (!available)
        m_settings = ado::ConnectionSettings::sqliteFile(m_folder->file(QStringLiteral("database/skipped.db")), true);
    const bool sqlite = !available || GetParam() == ado::Engine::Sqlite;
    const QString blank = QStringLiteral(TB_BINARY_DIR "/system/blank");
    if (sqlite && QFile::exists(blank))
        QFile::copy(blank, m_settings.database);
    // A copied file takes on its source's permissions, so a copy of a read-only blank must be made
    // writable before it is opened.
    QFile::setPermissions(m_settings.database, QFile::ReadOwner | QFile::WriteOwner);
    DiscardDBConnection();
    DBConnection().open(m_settings);
    // The blank file brings its tables with it; PostgreSQL, or a build without that file, has the
    // schema made here.
    if (!sqlite || !QFile::exists(blank)) {
        const QString script = schemaScript();
        if (!script.isEmpty())
            CreateSchema(DBConnection(), script);
    }
    setConnectionGlobals(m_settings);
    // The macro returns, so it comes only after the connection is open and the globals are set;
    // m_ready stays false.
    if (!available) {
        TB_ENGINE_UNAVAILABLE();
    }
    m_ready = true;
}

void DbTest::TearDown()
{
    // What a test may leave behind is put back here, not by each fixture.
    ado::Connection::setFaultInjector({});
    ShowIDs = m_showIds;
    CurrentSecurityRights = m_rights;
    // The connection goes before its database is dropped and before the folder holding a SQLite
    // file is removed.
    DiscardDBConnection();
    DBConnected = false;
    dropDatabase(m_settings);
    m_folder.reset();
}

namespace {

// Every setting of the program's global state, as a test found it.
struct GlobalSettings {
    // The initialisers read the globals, so constructing an object takes the snapshot. A new
    // global needs a member here and a line in restore; with only one of them it leaks from test
    // to test.
    qint16 searchStopFlag = SearchStopFlag;
    QString docDir = DocDir;
    qint32 noTextCol = NoTextCol;
    QVector<qint32> exportFieldMasks = ExportFieldMasks;
    std::array<qint16, 34> contactReportFields = ContactReportFields;
    std::array<qint16, 13> orgReportFields = OrgReportFields;
    std::array<qint16, 7> courseReportFields = CourseReportFields;
    QString reportFromDate = ReportFromDate;
    QString reportToDate = ReportToDate;
    std::array<QString, 2> codedNameParts = CodedNameParts;
    QString dialogResultText = DialogResultText;
    qint32 dialogResult = DialogResult;
    qint32 showIds = ShowIDs;
    qint32 htmlTableBorder = HtmlTableBorder;
    QString htmlHeaderFile = HtmlHeaderFile;
    QString currentUserName = CurrentUserName;
    QString currentUserPassword = CurrentUserPassword;
    QString currentSecurityRights = CurrentSecurityRights;
    QString dbqFileName = DBQFileName;
    QString dbqName = DBQName;
    QString dbDescription = DBDescription;
    QString dbPassword = DBPassword;
    QString dbUserId = DBUserID;
    qint16 dbqType = DBQType;
    bool dbqUseOdbc = DBQUseODBC;
    bool dbConnected = DBConnected;
    quint8 duplicateOptions = DuplicateOptions;
    QString appPath = AppPath();
    // A default-constructed QLocale is the default locale of that moment, which restore sets
    // again.
    QLocale locale;

    void restore() const
    {
        SearchStopFlag = searchStopFlag;
        DocDir = docDir;
        NoTextCol = noTextCol;
        ExportFieldMasks = exportFieldMasks;
        ContactReportFields = contactReportFields;
        OrgReportFields = orgReportFields;
        CourseReportFields = courseReportFields;
        ReportFromDate = reportFromDate;
        ReportToDate = reportToDate;
        CodedNameParts = codedNameParts;
        DialogResultText = dialogResultText;
        DialogResult = dialogResult;
        ShowIDs = showIds;
        HtmlTableBorder = htmlTableBorder;
        HtmlHeaderFile = htmlHeaderFile;
        CurrentUserName = currentUserName;
        CurrentUserPassword = currentUserPassword;
        CurrentSecurityRights = currentSecurityRights;
        DBQFileName = dbqFileName;
        DBQName = dbqName;
        DBDescription = dbDescription;
        DBPassword = dbPassword;
        DBUserID = dbUserId;
        DBQType = dbqType;
        DBQUseODBC = dbqUseOdbc;
        DBConnected = dbConnected;
        DuplicateOptions = duplicateOptions;
        SetAppPath(appPath);
        QLocale::setDefault(locale);
        // These two are not saved but switched off, which also ends the rule OnTestStart turns on
        // for each test.
        ado::Connection::setFaultInjector({});
        ado::Connection::setWritesNeedTransaction(false);
    }
};

// Puts every global setting back after each test, so that no test sees what an earlier one
// in the same process left (CTest runs each test alone and would hide it).
class GlobalSettingsReset : public ::testing::EmptyTestEventListener {
    // Runs before the fixture is constructed, so the snapshot holds nothing of the fixture's own
    // changes; OnTestEnd comes after TearDown. Setting writes to need a transaction here makes the
    // rule hold during a fixture's SetUp too.
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_saved = std::make_unique<GlobalSettings>();
        ado::Connection::setWritesNeedTransaction(true);
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (m_saved)
            m_saved->restore();
        m_saved.reset();
    }
    std::unique_ptr<GlobalSettings> m_saved;
};

} // namespace

void resetGlobalSettingsAfterEachTest()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new GlobalSettingsReset);
}

ado::Connection& DbTest::db()
{
    return DBConnection();
}

namespace {

// Looks every 0.2 ms, so that the two processes start close together, and gives up after 60 s.
bool waitForBarrierFile(const QString& path)
{
    QDeadlineTimer deadline(60000);
    while (!QFile::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::usleep(200);
    }
    return true;
}

// Written under another name and then renamed, so a process polling for the path finds the whole
// content, not half a file. QFile::rename does not replace an existing file, so each round needs a
// number of its own.
void writeBarrierFile(const QString& path, const QJsonObject& content)
{
    QFile f(path + QStringLiteral(".part"));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(content).toJson());
        f.close();
        QFile::rename(f.fileName(), path);
    }
}

// A file that is missing or holds no JSON object gives an empty object.
QJsonObject readBarrierFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

QString roundFile(const QString& dir, int round)
{
    return dir + QStringLiteral("/round-%1").arg(round);
}

QString doneFile(const QString& dir, int round)
{
    return dir + QStringLiteral("/done-%1").arg(round);
}

} // namespace

// Starts this same executable with a filter naming the test that calls runAsOtherCopy. The
// connection settings and the shared folder travel as JSON in the environment variable, whose name
// must be the one that test reads; its keys must match those read there.
void OtherCopy::start(const char* variable, const ado::ConnectionSettings& settings, const QString& filter)
{
    const QJsonObject start{
        {QStringLiteral("engine"), int(settings.engine)}, {QStringLiteral("dialect"), int(settings.dialect)},
        {QStringLiteral("database"), settings.database},  {QStringLiteral("host"), settings.host},
        {QStringLiteral("port"), settings.port},          {QStringLiteral("user"), settings.user},
        {QStringLiteral("password"), settings.password},  {QStringLiteral("dir"), m_barrier.path()}};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(variable), QString::fromUtf8(QJsonDocument(start).toJson()));
    m_process.setProcessEnvironment(env);
    // The other copy's output appears among this process's own, so its failure messages can be
    // read.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    // A failed ASSERT returns from this method only; the calling test goes on unless it checks for
    // the failure.
    ASSERT_TRUE(m_process.waitForStarted());
}

// Rounds must be given as 0, 1, 2 and so on without a gap, since the other copy counts them up
// itself and waits for the next number.
void OtherCopy::give(int round, const QJsonObject& change)
{
    writeBarrierFile(roundFile(m_barrier.path(), round), change);
}

// Blocks until the round's answer is there. After 60 s it records a failure and returns an empty
// object.
QJsonObject OtherCopy::outcome(int round)
{
    const QString done = doneFile(m_barrier.path(), round);
    if (!waitForBarrierFile(done)) {
        ADD_FAILURE() << "the other copy did not finish its change";
        return {};
    }
    return readBarrierFile(done);
}

// Does not wait, so a test can check that the other copy is still held up, for instance by a lock.
bool OtherCopy::finished(int round) const
{
    return QFile::exists(doneFile(m_barrier.path(), round));
}

// Takes the next unused number: after rounds 0 and 1 it is end(2). The exit code is 0 only when
// the other copy's test did not fail, so a failure over there fails this test too.
void OtherCopy::end(int round)
{
    give(round, {{QStringLiteral("end"), true}});
    EXPECT_TRUE(m_process.waitForFinished(60000));
    EXPECT_EQ(m_process.exitCode(), 0);
}

namespace {

// "table.column -> record: count" for each relation of the kinds asked whose rows naming a
// record name one that is not there.
QStringList rowsOfMissingRecords(ado::Connection& db, const std::function<bool(const ChildRows&)>& asked)
{
    QStringList out;
    for (const ChildRows& c : ChildRowTables()) {
        if (!asked(c))
            continue;
        const QString column = QLatin1String(c.column);
        QStringList naming;
        // The brackets keep an OR inside the condition from escaping the ANDs joined to it.
        if (c.naming)
            naming << QStringLiteral("(%1)").arg(QLatin1String(c.naming));
        if (c.when != WhenRecordGoes::Deleted && c.when != WhenRecordGoes::Refuses) {
            // Keys of 0 or less name none; the placeholder stands for none.
            naming << QStringLiteral("c.%1 > 0").arg(column);
            if (c.fallback)
                naming << QStringLiteral("c.%1 <> %2").arg(column, QLatin1String(c.fallback));
        }
        // For a column k with fallback 1 the conditions read c.k > 0 AND c.k <> 1 AND NOT EXISTS
        // (...): a row with k = 7 counts when record 7 is missing, one with 0, 1 or NULL does not.
        // For the kinds Deleted and Refuses those two tests are left out, so a NULL or 0 key
        // counts as well unless the relation's own condition excludes it.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 c WHERE %2NOT EXISTS (SELECT 1 FROM %3 p WHERE "
                                           "p.%4 = c.%5)")
                                .arg(QLatin1String(c.table),
                                     naming.isEmpty() ? QString()
                                                      : naming.join(QStringLiteral(" AND ")) + QStringLiteral(" AND "),
                                     QLatin1String(c.record.table), QLatin1String(c.record.key), column);
        if (const qint64 n = db.scalar(sql).toLongLong(); n > 0)
            out << QStringLiteral("%1.%2 -> %3: %4")
                       .arg(QLatin1String(c.table), column, QLatin1String(c.record.table))
                       .arg(n);
    }
    return out;
}

} // namespace

int deadlocksBroken(ado::Connection& db)
{
    if (db.dialect() != ado::Dialect::Postgres)
        return 0;
    // The server gathers statistics per session and publishes them with a delay. This call makes
    // the session's next flush immediate, and the pause gives it time to show.
    db.scalar(QStringLiteral("SELECT pg_stat_force_next_flush()"));
    QThread::msleep(200);
    // The count runs on over the life of the database, so a test that did not start with a fresh
    // one must compare two readings.
    return db.scalar(QStringLiteral("SELECT deadlocks FROM pg_stat_database WHERE datname = current_database()"))
        .toInt();
}

// Together with keptRows this divides the relations by whether their rows stay when the record
// goes; a relation is reported by one of the two only. An empty list means no such row was found.
QStringList orphanRows(ado::Connection& db)
{
    return rowsOfMissingRecords(db, [](const ChildRows& c) { return c.when != WhenRecordGoes::Stay; });
}

QStringList keptRows(ado::Connection& db)
{
    return rowsOfMissingRecords(db, [](const ChildRows& c) { return c.when == WhenRecordGoes::Stay; });
}

// The other copy's end of OtherCopy. It opens the same database, then for each round waits for the
// order, passes it to run and writes what run returns as the answer, until an order holds "end".
void runAsOtherCopy(const char* variable, const std::function<QJsonObject(const QJsonObject&)>& run)
{
    const QJsonObject start = QJsonDocument::fromJson(qgetenv(variable)).object();
    // An ordinary run of the whole suite reaches this test without the variable; the parsed object
    // is then empty and the test is skipped.
    if (start.isEmpty())
        GTEST_SKIP() << "runs only as the other copy a race test starts (" << variable << " not set)";
    ado::ConnectionSettings s;
    // The enums travel as numbers, which agree on both sides because both are the same executable.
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
        const QString spec = roundFile(dir, round);
        // After 60 s without an order the test fails and returns, so a copy whose starter has died
        // does not linger.
        ASSERT_TRUE(waitForBarrierFile(spec));
        const QJsonObject change = readBarrierFile(spec);
        if (change.value(QLatin1String("end")).toBool())
            break;
        // Written only after run has returned, so finished() stays false while the change is still
        // waiting for a lock.
        writeBarrierFile(doneFile(dir, round), run(change));
    }
    DiscardDBConnection();
}

} // namespace tbtest
