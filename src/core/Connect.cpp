#include "core/Connect.h"
#include "core/DbRetry.h"
#include "core/File_Tools.h"
#include "core/GlobalCode.h"
#include "core/RefTable.h"
#include "core/Registry.h"
#include "core/Schema.h"
#include "core/Seams.h"
#include "core/Security.h"
#include "platform/ado/Dialect.h"
#include "platform/ado/ServerWait.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <memory>

namespace {

enum class Outcome { Connected, Failed, Restart };

// Host or host:port, as DBQName holds a server.
void splitServer(const QString& server, QString& host, int& port)
{
    host = server;
    port = 0;
    const int colon = server.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const int p = server.mid(colon + 1).toInt(&ok);
        if (ok) {
            host = server.left(colon);
            port = p;
        }
    }
}

void discard()
{
    try {
        DiscardDBConnection();
    } catch (...) {
    }
}

bool g_databaseRefused = false;

// The program's own tables, or none at all (offered to be set up): anything else is some
// other program's database and is left exactly as it was found.
bool acceptDatabase()
{
    ado::Connection& c = DBConnection();
    const QString name = DBQUseODBC ? DBQName : DBQFileName;
    try {
        if (ado::tableExists(c, QStringLiteral("Contacts")))
            return true;
        if (ado::userTableCount(c) == 0) {
            const QString script = SchemaScript();
            if (script.isEmpty()) {
                dlg::messageBox(QStringLiteral("The database '") + name
                                    + QStringLiteral("' holds no tables yet, and the template to set it up is "
                                                     "missing."),
                                dlg::OkOnly | dlg::Exclamation, QStringLiteral("Invalid Database"));
                return false;
            }
            if (dlg::messageBox(QStringLiteral("The database '") + name
                                    + QStringLiteral("' holds no tables yet.\nSet it up as a new Tolvenbrook "
                                                     "database?"),
                                dlg::YesNo | dlg::Question, QStringLiteral("New Database"))
                == dlg::Yes) {
                CreateSchema(c, script);
                return true;
            }
            return false;
        }
    } catch (const ado::DbError& e) {
        dlg::messageBox(QStringLiteral("Tolvenbrook couldn't connect to an datasource.\n")
                            + (e.items().isEmpty() ? QString() : e.items().first().description),
                        dlg::OkOnly | dlg::Critical, QStringLiteral("ODBC"));
        return false;
    }
    dlg::messageBox(QStringLiteral("The database '") + name
                        + QStringLiteral("' holds none of Tolvenbrook's tables, so it cannot be used."),
                    dlg::OkOnly | dlg::Exclamation, QStringLiteral("Invalid Database"));
    return false;
}

// The schema upgrade and this connection's own selection table. Without that table the
// connection is given up: the shared one would mix two users' selections.
bool afterOpen()
{
    if (!acceptDatabase()) {
        g_databaseRefused = true;
        discard();
        return false;
    }
    // A database the upgrade could not bring to this layout is never used as it is.
    if (!UpgradeDatabaseSchema()) {
        g_databaseRefused = true;
        discard();
        return false;
    }
    if (CreateSessionTables())
        return true;
    discard();
    return false;
}

// A file named without its folder is looked for in folder too; a full path is not.
void lookInFolder(QString& file, const QString& folder)
{
    if (FileExists(file) || QDir::isAbsolutePath(file) || file.isEmpty())
        return;
    const QString there = folder + QLatin1Char('/') + file;
    if (FileExists(there))
        file = there;
}

// The refused-login path: stored credentials once, then the logon prompt.
bool loginRefused(bool retry, bool direct, bool serverKind)
{
    if (!retry) {
        const QString key = direct ? DBQFileName : DBQName;
        const QString stored = ReadSecureSetting(AppFile(QStringLiteral("key.dat")), key);
        if (direct)
            DecodeStoredLogin(stored, DBUserID, DBPassword);
        else
            DBPassword = stored;
        const bool ok = ConnectDatabase(true);
        if (ok)
            DialogResult = 1;
        else
            discard();
        return ok;
    }
    dlg::messageBox(serverKind ? QStringLiteral("PostgreSQL requires password")
                               : QStringLiteral("SQLite Database requires a password"),
                    dlg::OkOnly);
    DialogResult = 0;
    if (seams::ShowDBLogon)
        seams::ShowDBLogon();
    if (DialogResult == 1)
        return ConnectDatabase(true);
    discard();
    return false;
}

bool connectFailed(const ado::DbError& e, bool retry, bool direct, bool serverKind)
{
    if (e.items().isEmpty()) {
        discard();
        return false;
    }
    if (serverKind && e.isLoginRefused())
        return loginRefused(retry, direct, serverKind);
    dlg::messageBox(QStringLiteral("Tolvenbrook couldn't connect to an datasource.\n") + e.items().first().description,
                    dlg::OkOnly | dlg::Critical, QStringLiteral("ODBC"));
    discard();
    return false;
}

bool connectDirect(bool retry)
{
    ado::ConnectionSettings s;
    if (DBQType == DBQTypeSqlite) {
        lookInFolder(DBQFileName, AppPath());
        s = ado::ConnectionSettings::sqliteFile(DBQFileName);
        s.info = {{QStringLiteral("DBQ"), DBQFileName},
                  {QStringLiteral("Driver"), QStringLiteral("SQLite3")},
                  {QStringLiteral("PWD"), DBPassword}};
    } else if (DBQType == DBQTypePostgres) {
        s.engine = ado::Engine::Postgres;
        s.dialect = ado::Dialect::Postgres;
        splitServer(DBQName, s.host, s.port);
        s.database = DBQFileName;
        s.user = DBUserID;
        s.password = DBPassword;
        s.info = {{QStringLiteral("Provider"), QStringLiteral("PostgreSQL")},
                  {QStringLiteral("Data Source"), DBQName},
                  {QStringLiteral("Initial Catalog"), DBQFileName},
                  {QStringLiteral("User id"), DBUserID},
                  {QStringLiteral("Password"), DBPassword}};
    } else {
        // Neither kind of direct database: nothing can be opened.
        dlg::messageBox(QStringLiteral("Tolvenbrook couldn't connect to an datasource.\n")
                            + QStringLiteral("Only SQLite and PostgreSQL databases are supported!"),
                        dlg::OkOnly | dlg::Critical, QStringLiteral("ODBC"));
        discard();
        return false;
    }
    try {
        DBConnection().open(s);
    } catch (const ado::DbError& e) {
        return connectFailed(e, retry, true, DBQType == DBQTypePostgres);
    }
    return afterOpen();
}

Outcome connectDataSource(bool retry, bool mayRegister, bool& result)
{
    result = false;
    if (DBQName.isEmpty())
        return Outcome::Failed;
    if (CheckDSNKey(DBQName) == 0) {
        DBQType = GetDSNType(DBQName);
        if (DBQType != DBQTypeSqlite && DBQType != DBQTypePostgres) {
            dlg::messageBox(QStringLiteral("Only SQLite and PostgreSQL databases are supported!"),
                            dlg::OkOnly | dlg::Critical, QStringLiteral("Invalid Data Source"));
            discard();
            return Outcome::Failed;
        }
        ado::ConnectionSettings s;
        s.engine = ado::Engine::Odbc;
        s.database = DBQName;
        // The file or database the data source names, read before opening: the values the
        // connection opens with are kept, never read back out of the connection text.
        const QString target = DBQType == DBQTypeSqlite ? GetDSNDatabaseFile(DBQName) : GetDSNDatabaseName(DBQName);
        if (DBQType == DBQTypeSqlite) {
            s.dialect = ado::Dialect::Sqlite;
            s.password = DBPassword;
            s.info = {
                {QStringLiteral("DSN"), DBQName}, {QStringLiteral("DBQ"), target}, {QStringLiteral("PWD"), DBPassword}};
        } else {
            s.dialect = ado::Dialect::Postgres;
            s.user = DBUserID.isEmpty() ? DataSourceDefaultUser() : DBUserID;
            s.password = DBPassword;
            s.info = {{QStringLiteral("DSN"), DBQName},
                      {QStringLiteral("DATABASE"), target},
                      {QStringLiteral("UID"), s.user},
                      {QStringLiteral("PWD"), DBPassword}};
        }
        try {
            DBConnection().open(s);
        } catch (const ado::DbError& e) {
            result = connectFailed(e, retry, false, DBQType == DBQTypePostgres);
            return result ? Outcome::Connected : Outcome::Failed;
        }
        DBQFileName = target;
        result = afterOpen();
        return result ? Outcome::Connected : Outcome::Failed;
    }
    lookInFolder(DBQFileName, AppPath() + QStringLiteral("/database"));
    if (!FileExists(DBQFileName))
        return Outcome::Failed;
    if (mayRegister && RegisterAccessDSN(DBQName, DBQFileName, DBDescription, QString(), QString()))
        return Outcome::Restart;
    discard();
    return Outcome::Failed;
}

// Each step looks for its change with reads and, told to make it, makes it where it is
// missing; it says whether it was missing. So a database at this layout is found so by reads
// alone, and no statement fails on a database already upgraded (a failed statement would end
// PostgreSQL's transaction).
using UpgradeStep = std::function<bool(ado::Connection&, bool make)>;

bool addColumn(ado::Connection& c, bool make, const QString& table, const QString& column, const QString& type)
{
    const QStringList cols = ado::tableColumns(c, table);
    const bool missing = !cols.isEmpty() && !cols.contains(column, Qt::CaseInsensitive);
    if (missing && make)
        c.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, type));
    return missing;
}

// A table of the schema script that a database made by an earlier build lacks, with its
// indexes. Only a database of this program (one holding Contacts) is touched.
bool addMissingTable(ado::Connection& c, bool make, const QString& table)
{
    if (!ado::tableExists(c, QStringLiteral("Contacts")) || ado::tableExists(c, table))
        return false;
    if (!make)
        return true;
    const QRegularExpression mine(
        QStringLiteral("^CREATE\\s+(TABLE\\s+%1\\b|(UNIQUE\\s+)?INDEX\\s+\\w+\\s+ON\\s+%1\\b)").arg(table),
        QRegularExpression::CaseInsensitiveOption);
    ado::Transaction tx(c);
    for (const QString& s : ado::schemaStatements(SchemaScript(), c.dialect())) {
        if (mine.match(s).hasMatch())
            c.execute(s);
    }
    tx.commit();
    return true;
}

// An index of the schema script that a database made by an earlier build lacks; whether it
// was missing (one for the other engine only never is).
bool addMissingIndex(ado::Connection& c, bool make, const QString& index)
{
    if (!ado::tableExists(c, QStringLiteral("Contacts")) || ado::indexExists(c, index))
        return false;
    const QRegularExpression mine(
        QStringLiteral("^CREATE\\s+INDEX\\s+%1\\s+ON\\s+(\\w+)\\s*([^;]*?)(\\sWHERE\\s|$)").arg(index),
        QRegularExpression::CaseInsensitiveOption);
    // The columns named: every word but those of a function or clause, which an opening
    // bracket follows (lower, INCLUDE).
    static const QRegularExpression column(QStringLiteral("\\b([A-Za-z_]\\w*)\\b(?!\\s*\\()"));
    bool missing = false;
    for (const QString& s : ado::schemaStatements(SchemaScript(), c.dialect())) {
        const QRegularExpressionMatch m = mine.match(s);
        if (!m.hasMatch())
            continue;
        // A table of another layout, lacking a column the index names, is left alone.
        const QStringList have = ado::tableColumns(c, m.captured(1));
        bool complete = !have.isEmpty();
        for (auto it = column.globalMatch(m.captured(2)); complete && it.hasNext();)
            complete = have.contains(it.next().captured(1), Qt::CaseInsensitive);
        if (complete) {
            if (make)
                c.execute(s);
            missing = true;
        }
    }
    return missing;
}

} // namespace

bool ConnectDatabase(bool retry)
{
    if (!retry)
        g_databaseRefused = false;
    if (!DBQUseODBC)
        return connectDirect(retry);
    // A data source is registered at most once per call.
    bool mayRegister = true;
    for (;;) {
        bool result = false;
        const Outcome o = connectDataSource(retry, mayRegister, result);
        if (o != Outcome::Restart)
            return result;
        mayRegister = false;
    }
}

bool DatabaseRefused()
{
    return g_databaseRefused;
}

QString GetConnectionStringValue(const QString& key)
{
    if (!DBConnectionOpen())
        return QStringLiteral("");
    for (const auto& [name, value] : ado::parseConnectionString(DBConnection().connectionString()))
        if (name == key)
            return value;
    return QStringLiteral("");
}

void SaveConnectionCredentials()
{
    // A connection without a name has nothing to be found under later.
    const QString key = DBQUseODBC ? DBQName : DBQFileName;
    if (key.isEmpty())
        return;
    WriteSecureSetting(AppFile(QStringLiteral("key.dat")), key,
                       DBQUseODBC ? DBPassword : EncodeStoredLogin(DBUserID, DBPassword));
}

QString DataSourceDefaultUser()
{
    return QStringLiteral("sa");
}

namespace {

const QList<UpgradeStep>& upgradeSteps()
{
    // Each change of the layout since the first, in the order they were made.
    static const QList<UpgradeStep> steps = {
        [](ado::Connection& c, bool make) {
            const bool missing = ado::tableColumns(c, QStringLiteral("AwardNames"))
                                     .contains(QStringLiteral("ExamBoard"), Qt::CaseInsensitive);
            if (missing && make)
                c.execute(QStringLiteral("ALTER TABLE AwardNames DROP COLUMN ExamBoard"));
            return missing;
        },
        [](ado::Connection& c, bool make) {
            return addColumn(c, make, QStringLiteral("AwardNames"), QStringLiteral("Board"),
                             QStringLiteral("INTEGER DEFAULT 0"));
        },
        [](ado::Connection& c, bool make) {
            return addColumn(c, make, QStringLiteral("Organisations"), QStringLiteral("Board"),
                             QStringLiteral("INTEGER DEFAULT 0"));
        },
        [](ado::Connection& c, bool make) {
            const bool missing = !ado::tableExists(c, QStringLiteral("Version"));
            if (missing && make)
                c.execute(QStringLiteral("CREATE TABLE Version (DBVersion DOUBLE PRECISION)"));
            return missing;
        },
        [](ado::Connection& c, bool make) {
            return addColumn(c, make, QStringLiteral("Version"), QStringLiteral("DBVersion"),
                             QStringLiteral("DOUBLE PRECISION"));
        },
        [](ado::Connection& c, bool make) {
            return addColumn(c, make, QStringLiteral("GroupNames"), QStringLiteral("LinkRef"),
                             QStringLiteral("INTEGER"));
        },
        [](ado::Connection& c, bool make) {
            return addColumn(c, make, QStringLiteral("CreditCardTransaction"), QStringLiteral("VCode"),
                             ado::textColumnType(c.dialect()));
        },
        [](ado::Connection& c, bool make) { return addMissingTable(c, make, QStringLiteral("CustomAttributes")); },
        [](ado::Connection& c, bool make) { return addMissingTable(c, make, QStringLiteral("CustomAttributeValues")); },
        [](ado::Connection& c, bool make) {
            if (!ado::tableExists(c, QStringLiteral("Contacts")) || ado::tableExists(c, QStringLiteral("Reports")))
                return false;
            if (!make)
                return true;
            addMissingTable(c, make, QStringLiteral("Reports"));
            c.execute(QStringLiteral("INSERT INTO Reports (ReportRef, ReportName) VALUES (1, '')"));
            for (const QString& s : ado::schemaEpilogue(SchemaScript(), c.dialect()))
                if (s.contains(QStringLiteral("'reports'")))
                    c.execute(s);
            return true;
        },
        // The document library: the file of each document, its folders and its links.
        [](ado::Connection& c, bool make) {
            const QString text = ado::textColumnType(c.dialect()) + QStringLiteral(" NOT NULL DEFAULT ''");
            const bool file = addColumn(c, make, QStringLiteral("Reports"), QStringLiteral("Filename"), text);
            return addColumn(c, make, QStringLiteral("Reports"), QStringLiteral("SQLstring"), text) || file;
        },
        [](ado::Connection& c, bool make) { return addMissingTable(c, make, QStringLiteral("ReportHierarchy")); },
        [](ado::Connection& c, bool make) { return addMissingTable(c, make, QStringLiteral("ReportRelationships")); },
        // Each issue of an award to a contact is numbered; earlier issues by their dates (those
        // of one day share a number, and the unique index below then waits for them).
        [](ado::Connection& c, bool make) {
            const QStringList cols = ado::tableColumns(c, QStringLiteral("IssuedAwards"));
            if (cols.isEmpty() || cols.contains(QStringLiteral("IssueNo"), Qt::CaseInsensitive))
                return false;
            if (!make)
                return true;
            c.execute(QStringLiteral("ALTER TABLE IssuedAwards ADD COLUMN IssueNo INTEGER DEFAULT 1"));
            c.execute(QStringLiteral("UPDATE IssuedAwards SET IssueNo = 1 + (SELECT COUNT(*) FROM IssuedAwards b "
                                     "WHERE b.ContactRef = IssuedAwards.ContactRef AND b.AwardRef = "
                                     "IssuedAwards.AwardRef AND COALESCE(b.IssueDate, 0) < "
                                     "COALESCE(IssuedAwards.IssueDate, 0))"));
            return true;
        },
        // The duplicate tests of organisation characteristics, assessments, enrolments,
        // attendance, the waiting list and the links are backed by unique indexes, left out
        // while an older database holds a pair twice (the add still tests first).
        [](ado::Connection& c, bool make) {
            const struct {
                const char* table;
                const char* columns;
                const char* index;
            } pairs[] = {{"OrganChars", "OrganRef, ConcessionRef", "ux_OrganChars_Pair"},
                         {"Exam", "ExamName, ReferenceID", "ux_Exam_ExamName"},
                         {"CourseExams", "CourseRef, ExamRef", "ux_CourseExams_Pair"},
                         {"StudentExams", "CourseRef, ExamRef, ContactRef", "ux_StudentExams_Candidate"},
                         {"Awards", "ExamRef, AwardRef", "ux_Awards_Pair"},
                         {"StudentsEnrolled", "CourseRef, ContactRef", "ux_StudentsEnrolled_Pair"},
                         {"AttendanceRecord", "CourseRef, EventNo, ContactRef", "ux_AttendanceRecord_Row"},
                         {"WaitingList", "CourseRef, ContactRef", "ux_WaitingList_Pair"},
                         {"Reports", "ReportName", "ux_Reports_ReportName"},
                         {"IssuedAwards", "ContactRef, AwardRef, IssueNo", "ux_IssuedAwards_Issue"}};
            bool missing = false;
            for (const auto& p : pairs) {
                const QString table = QLatin1String(p.table);
                const QString columns = QLatin1String(p.columns);
                if (!ado::tableExists(c, table) || ado::indexExists(c, QLatin1String(p.index)))
                    continue;
                const qint64 twice = c.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 GROUP BY %2 "
                                                             "HAVING COUNT(*) > 1) AS d")
                                                  .arg(table, columns))
                                         .toLongLong();
                if (twice != 0)
                    continue;
                if (!make)
                    return true;
                c.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                              .arg(QLatin1String(p.index), table, columns));
                missing = true;
            }
            return missing;
        },
        // Card amounts are kept exactly, no longer in whole units.
        [](ado::Connection& c, bool make) {
            const QString table = QStringLiteral("CreditCardTransaction"), column = QStringLiteral("AmountPaid");
            const bool missing = ado::tableExists(c, table) && ado::holdsWholeUnits(c, table, column);
            if (missing && make)
                ado::widenToMoney(c, table, column);
            return missing;
        },
        // The long lists read in their order from an index.
        [](ado::Connection& c, bool make) {
            bool missing = false;
            for (const char* index : {"ix_Contacts_Listed", "ix_Contacts_Holders", "ix_ContactConcession_Holders",
                                      "ix_Courses_Title", "ix_Reports_Listed"})
                missing = addMissingIndex(c, make, QLatin1String(index)) || missing;
            return missing;
        },
        // The lists of a course's people read their names by key from an index; the planner
        // knows its folded names once the table is analysed.
        [](ado::Connection& c, bool make) {
            const bool missing = addMissingIndex(c, make, QStringLiteral("ix_Contacts_NameKeys"));
            if (missing && make)
                ado::analyzeTable(c, QStringLiteral("Contacts"));
            return missing;
        },
        // The calendar marks the days of a month's staff bookings from an index of their date.
        [](ado::Connection& c, bool make) {
            return addMissingIndex(c, make, QStringLiteral("ix_StaffEmployed_EDate"));
        },
        [](ado::Connection& c, bool make) {
            return addColumn(c, make, QStringLiteral("Courses"), QStringLiteral("ChangeStamp"),
                             QStringLiteral("INTEGER DEFAULT 0"));
        },
        [](ado::Connection& c, bool make) {
            const bool missing = CourseStampTriggersMissing(c);
            if (missing && make)
                AddCourseStampTriggers(c);
            return missing;
        },
        // The version, written only where it is not this one.
        [](ado::Connection& c, bool make) {
            if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Version")).toLongLong() == 0) {
                if (make)
                    c.execute(QStringLiteral("INSERT INTO Version (DBVersion) VALUES (3)"));
                return true;
            }
            if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Version WHERE DBVersion <> 3")).toLongLong() == 0)
                return false;
            if (make)
                c.execute(QStringLiteral("UPDATE Version SET DBVersion = 3"));
            return true;
        },
    };
    return steps;
}

// Whether the database lacks anything of this layout, found by reads alone.
bool upgradeMissing(ado::Connection& c)
{
    for (const UpgradeStep& step : upgradeSteps())
        if (step(c, false))
            return true;
    return false;
}

// The database was held by another copy's write past the wait (SQLite's busy and locked
// results, with their extended codes).
bool heldElsewhere(const ado::DbError& e)
{
    if (DBConnection().dialect() != ado::Dialect::Sqlite)
        return false;
    for (const ado::DbErrorItem& item : e.items()) {
        bool ok = false;
        const int code = item.nativeCode.toInt(&ok);
        if (ok && ((code & 0xff) == 5 || (code & 0xff) == 6))
            return true;
    }
    return false;
}

// Runs work again while another copy's write holds the SQLite file, waiting in sight with the
// progress window and its Cancel, as for any wait; false at Cancel. Each try waits a moment
// only, so Cancel is answered at once.
bool waitWhileHeld(ado::Connection& c, const std::function<void()>& work)
{
    const int before = ado::setLockWait(c, ado::ServerWait::kSlice);
    const auto restore = qScopeGuard([&] {
        if (before >= 0 && DBConnectionOpen()) {
            try {
                ado::setLockWait(c, before);
            } catch (const ado::DbError&) {
                // a connection failing here fails its next statement too, where it is told
            }
        }
    });
    std::unique_ptr<ado::ServerWait> wait;
    for (;;) {
        try {
            work();
            return true;
        } catch (const ado::DbError& e) {
            if (!heldElsewhere(e))
                throw;
        }
        if (!wait)
            wait = std::make_unique<ado::ServerWait>(
                QStringLiteral("Another copy of Tolvenbrook is writing to the database: waiting for it to finish."));
        if (!wait->pause(ado::ServerWait::kSlice))
            return false;
    }
}

// "The database 'name'", as the user named it.
QString databaseNamed()
{
    return QStringLiteral("The database '") + (DBQUseODBC ? DBQName : DBQFileName) + QLatin1Char('\'');
}

} // namespace

bool UpgradeDatabaseSchema()
{
    if (!DBConnectionOpen())
        return true;
    ado::Connection& c = DBConnection();
    bool missing = false;
    try {
        // Found by reads, without the write lock: a database at this layout opens while another
        // copy writes to it.
        if (!waitWhileHeld(c, [&] { missing = upgradeMissing(c); }))
            return false;
    } catch (const ado::WaitCancelled&) {
        // The user stopped waiting for the server: nothing was written.
        return false;
    } catch (const ado::DbError& e) {
        dlg::messageBox(databaseNamed() + QStringLiteral(" could not be read, so it cannot be used:\n")
                            + (e.items().isEmpty() ? QString() : e.items().first().description),
                        dlg::OkOnly | dlg::Exclamation, QStringLiteral("Database"));
        return false;
    }
    if (!missing)
        return true;
    try {
        // Whole or not at all: a database half upgraded would pass the next start's tests.
        return waitWhileHeld(c, [&] {
            ado::Transaction tx(c);
            // One copy upgrades at a time; the next waits here, then finds each step done.
            if (c.dialect() == ado::Dialect::Postgres)
                c.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(1952539, hashtext('schema upgrade'))"));
            else if (c.engine() == ado::Engine::Odbc)
                // The driver begins deferred: a write that changes nothing takes the write lock
                // now (a direct connection begins immediate).
                c.execute(QStringLiteral("UPDATE Contacts SET ContactRef = ContactRef WHERE 1 = 0"));
            for (const UpgradeStep& step : upgradeSteps())
                step(c, true);
            tx.commit();
        });
    } catch (const ado::WaitCancelled&) {
        // The user stopped waiting for another copy's upgrade: nothing was written.
        return false;
    } catch (const ado::DbError& e) {
        const QString why = e.items().isEmpty() ? QString() : e.items().first().description;
        // Only a login of a server can own the tables; the owner is told nothing of logins.
        bool notOwner = false;
        try {
            notOwner = !ado::ownsEveryTable(c);
        } catch (const ado::DbError&) {
        }
        dlg::messageBox(databaseNamed()
                            + QStringLiteral(" must be brought up to this version of Tolvenbrook, and that could "
                                             "not be done, so it cannot be used:\n")
                            + why
                            + (notOwner ? QStringLiteral("\nOpen it once with a login that owns its tables; "
                                                         "after that any login may use it.")
                                        : QString()),
                        dlg::OkOnly | dlg::Exclamation, QStringLiteral("Database Upgrade"));
        return false;
    }
}
