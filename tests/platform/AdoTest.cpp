/*
 * Exercises the database layer on PostgreSQL and SQLite. The AdoTest cases work on a small Probe
 * table through the fixture's connection, and isPostgres() picks the SQL and the expectations
 * where the engines differ. Two of them install the connection's fault injector, a static hook
 * that is handed SQL texts, and must clear it before the variables it captures go away. The
 * AdoOpen cases do without that fixture: they check version numbers or open SQLite files in a
 * temporary folder of their own.
 */
#include "EngineSupport.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Dialect.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

using namespace ado;

namespace {

class AdoTest : public tbtest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (!m_ready)
            return;
        // Both column types compare without case, citext on PostgreSQL and NOCASE on SQLite, which
        // lets one expectation serve both engines.
        db().execute(QStringLiteral("CREATE TABLE Probe (Id INTEGER NOT NULL PRIMARY KEY, Name %1 NOT NULL DEFAULT '')")
                         .arg(isPostgres() ? QStringLiteral("citext") : QStringLiteral("TEXT COLLATE NOCASE")));
    }
    qint64 count() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM Probe")).toLongLong(); }
};

TEST_P(AdoTest, BoundTextsComeBackUnchanged)
{
    // Quotes, a statement separator and letters outside ASCII show that values are bound and not
    // pasted into the SQL: pasted, O'Brien would close its literal after the O. The last entry is
    // a null QString.
    const QStringList texts = {
        QStringLiteral("O'Brien"), QStringLiteral("back`quote"), QStringLiteral("a; DROP TABLE Probe; --"),
        QStringLiteral("''"),      QStringLiteral("Zoë ü €"),    QString()};
    for (int i = 0; i < texts.size(); ++i)
        db().execute(QStringLiteral("INSERT INTO Probe (Id, Name) VALUES (?, ?)"), {i + 1, texts[i]});
    auto rs = db().openRecordset(QStringLiteral("SELECT Id, Name FROM Probe ORDER BY Id"));
    ASSERT_EQ(rs->recordCount(), texts.size());
    for (const QString& t : texts) {
        ASSERT_FALSE(rs->eof());
        // A null text is stored as '' and never as NULL.
        EXPECT_FALSE(rs->isNull(QStringLiteral("name")));
        // The field is asked for as "name" above and "NAME" here though it was selected as Name,
        // so the lookup must ignore case.
        EXPECT_EQ(rs->text(QStringLiteral("NAME")), t.isNull() ? QStringLiteral("") : t);
        rs->moveNext();
    }
    EXPECT_TRUE(rs->eof());
}

TEST_P(AdoTest, TextsCompareAndSortWithoutCase)
{
    db().execute(QStringLiteral("INSERT INTO Probe (Id, Name) VALUES (1, 'beta'), (2, 'Alpha'), (3, 'ALPHA2')"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Id FROM Probe WHERE Name = ?"), {QStringLiteral("BETA")}).toInt(), 1);
    auto rs = db().openRecordset(QStringLiteral("SELECT Name FROM Probe ORDER BY Name"));
    QStringList order;
    for (; !rs->eof(); rs->moveNext())
        order << rs->text(QStringLiteral("Name"));
    // By character code ALPHA2 would come before Alpha, since "L" sorts below "l". Without case,
    // Alpha is the beginning of ALPHA2 and so comes first.
    EXPECT_EQ(order, (QStringList{QStringLiteral("Alpha"), QStringLiteral("ALPHA2"), QStringLiteral("beta")}));
}

TEST_P(AdoTest, CursorMovesAndReportsEnds)
{
    db().execute(QStringLiteral("INSERT INTO Probe (Id, Name) VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
    auto rs = db().openRecordset(QStringLiteral("SELECT Id FROM Probe ORDER BY Id"));
    EXPECT_FALSE(rs->bof());
    rs->moveLast();
    EXPECT_EQ(rs->integer(QStringLiteral("id")), 3);
    rs->movePrevious();
    EXPECT_EQ(rs->value(0).toInt(), 2);
    // From row 2 the first step reaches row 1 and the second moves before it, where bof() holds
    // and reading a value throws.
    rs->movePrevious();
    rs->movePrevious();
    EXPECT_TRUE(rs->bof());
    EXPECT_THROW(rs->value(0), PlatformError);
    // Puts the cursor back on a real row, so that the next throw comes from the unknown field name
    // and not from the cursor's place.
    rs->moveFirst();
    EXPECT_THROW(rs->value(QStringLiteral("NoSuchField")), PlatformError);

    auto empty = db().openRecordset(QStringLiteral("SELECT Id FROM Probe WHERE Id > 10"));
    EXPECT_TRUE(empty->eof());
    EXPECT_TRUE(empty->bof());
    EXPECT_EQ(empty->recordCount(), 0);
}

TEST_P(AdoTest, EngineErrorCarriesItsCode)
{
    db().execute(QStringLiteral("INSERT INTO Probe (Id, Name) VALUES (1, 'a')"));
    try {
        db().execute(QStringLiteral("INSERT INTO Probe (Id, Name) VALUES (1, 'b')"));
        FAIL() << "duplicate key accepted";
    } catch (const DbError& e) {
        ASSERT_EQ(e.items().size(), 1);
        // The same duplicate key has a different code on each engine, so the expected code has to
        // be chosen by engine.
        EXPECT_EQ(e.items().first().nativeCode, isPostgres() ? QStringLiteral("23505") : QStringLiteral("1555"));
        EXPECT_FALSE(e.items().first().description.isEmpty());
        EXPECT_EQ(db().errors().size(), 1);
    }
    EXPECT_THROW(db().openRecordset(QStringLiteral("SELECT Nope FROM Missing")), DbError);
}

TEST_P(AdoTest, AWriteCountsTheRowsItChangedAndRunsAlone)
{
    EXPECT_EQ(db().execute(QStringLiteral("INSERT INTO Probe (Id, Name) VALUES (?, ?), (?, ?), (?, ?)"),
                           {1, QStringLiteral("a"), 2, QStringLiteral("b"), 3, QStringLiteral("c")}),
              3);
    // Ids 2 and 3 are above 1, so two rows count. The delete after it matches nothing, which gives
    // 0 and is not an error.
    EXPECT_EQ(db().execute(QStringLiteral("UPDATE Probe SET Name = ? WHERE Id > ?"), {QStringLiteral("x"), 1}), 2);
    EXPECT_EQ(db().execute(QStringLiteral("DELETE FROM Probe WHERE Id = ?"), {9}), 0);
    // A second statement after the first is refused, and neither runs, however often it is sent.
    for (int run = 0; run < 2; ++run)
        EXPECT_THROW(db().execute(QStringLiteral("DELETE FROM Probe WHERE Id = ?; DELETE FROM Probe"), {1}), DbError);
    // All three rows are still there, so the refused text did not run even its first DELETE, which
    // would have removed Id 1.
    EXPECT_EQ(count(), 3);
}

TEST_P(AdoTest, TransactionRollsBackOnFailureAndCommitsOtherwise)
{
    {
        Transaction tx(db());
        db().execute(QStringLiteral("INSERT INTO Probe (Id, Name) VALUES (1, 'kept')"));
        tx.commit();
    }
    int statements = 0;
    // The count rises only for texts that start with INSERT, because && stops before ++statements
    // otherwise. The first INSERT makes it 1 and passes, the second makes it 2 and fails, so Id 2
    // is written and then rolled back with its unit.
    Connection::setFaultInjector(
        [&](const QString& sql) { return sql.startsWith(QLatin1String("INSERT")) && ++statements == 2; });
    try {
        Transaction tx(db());
        db().execute(QStringLiteral("INSERT INTO Probe (Id, Name) VALUES (2, 'lost')"));
        db().execute(QStringLiteral("INSERT INTO Probe (Id, Name) VALUES (3, 'failed')"));
        tx.commit();
        ADD_FAILURE() << "injected fault did not fire";
    } catch (const DbError&) {
    }
    // The hook is static and captures statements by reference, so it must be removed before that
    // variable goes away.
    Connection::setFaultInjector({});
    EXPECT_EQ(count(), 1);
    // Nested units join the outer one: an inner failure dooms the whole.
    EXPECT_THROW(
        {
            Transaction outer(db());
            db().execute(QStringLiteral("INSERT INTO Probe (Id, Name) VALUES (4, 'x')"));
            {
                Transaction inner(db());
                db().execute(QStringLiteral("INSERT INTO Probe (Id, Name) VALUES (5, 'y')"));
            }
            outer.commit();
        },
        DbError);
    // Neither 4 nor 5 was kept: inner went out of scope without commit(), so outer.commit() threw
    // although both inserts had worked.
    EXPECT_EQ(count(), 1);
}

TEST_P(AdoTest, InsertReturningGivesTheNewKey)
{
    db().execute(QStringLiteral("CREATE TABLE Keyed (K %1, Name TEXT NOT NULL DEFAULT '')")
                     .arg(isPostgres() ? QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                                       : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")));
    const int a
        = db().scalar(QStringLiteral("INSERT INTO Keyed (Name) VALUES (?) RETURNING K"), {QStringLiteral("a")}).toInt();
    const int b
        = db().scalar(QStringLiteral("INSERT INTO Keyed (Name) VALUES (?) RETURNING K"), {QStringLiteral("b")}).toInt();
    // The first key need only be positive. The second must follow it directly, which shows that
    // each call gave the key of its own row.
    EXPECT_GT(a, 0);
    EXPECT_EQ(b, a + 1);
}

// Rows held against a delete by their keys: each key found once, however often it is asked
// and in whatever order, and a key of no row left out.
TEST_P(AdoTest, RowsHeldAgainstADeleteAreTheKeysFoundEachOnce)
{
    for (int id = 1; id <= 5; ++id)
        db().execute(QStringLiteral("INSERT INTO Probe (Id, Name) VALUES (?, 'row')"), {id});
    db().execute(QStringLiteral("DELETE FROM Probe WHERE Id = 4"));
    Transaction tx(db());
    // Id 4 was deleted, 99 was never stored, and 5 and 3 are asked for twice, so the seven keys
    // come down to 1, 3 and 5.
    QList<qint32> found = lockRowsAgainstDelete(db(), QStringLiteral("Probe"), QStringLiteral("Id"),
                                                {5, 3, 5, 4, 99, 1, 3});
    // The test does not rely on the order in which the keys come back, so they are sorted before
    // the comparison.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (QList<qint32>{1, 3, 5}));
    // Empty, not compared with an empty list: Qt's compare hands memcmp a null pointer.
    EXPECT_TRUE(lockRowsAgainstDelete(db(), QStringLiteral("Probe"), QStringLiteral("Id"), {4, 99}).isEmpty());
    tx.commit();
}

// Before a COMMIT on PostgreSQL the transaction's id is noted, so that a COMMIT whose answer
// is lost can be asked about; a unit that changed nothing has no id and sends no note, however
// it read (a unit holding rows against a delete stores nothing either). The engine's word
// counts, not the text's first one.
TEST_P(AdoTest, OnlyAUnitThatWroteIsNotedBeforeItsCommit)
{
    db().execute(QStringLiteral("INSERT INTO Probe (Id, Name) VALUES (1, 'kept')"));
    // The hook below compares with ==, so this must match the text the connection sends character
    // for character.
    const QString note = QStringLiteral("SELECT pg_current_xact_id_if_assigned()::text, pg_backend_pid()");
    const struct {
        const char* name;
        bool writes;
        std::function<void()> work;
    } units[] = {
        {"a query", false, [&] { db().scalar(QStringLiteral("SELECT COUNT(*) FROM Probe")); }},
        {"a held row and a list read by column", false,
         [&] {
             db().openRecordset(QStringLiteral("SELECT Id FROM Probe WHERE Id = 1")
                                + (isPostgres() ? QStringLiteral(" FOR KEY SHARE") : QString()));
             db().readColumns(QStringLiteral("SELECT Id, Name FROM Probe"), {}, [](const RowView&) {});
         }},
        {"a query run through execute", false, [&] { db().execute(QStringLiteral("SELECT Id FROM Probe")); }},
        {"an insert", true, [&] { db().execute(QStringLiteral("INSERT INTO Probe (Id, Name) VALUES (2, 'b')")); }},
        {"an update that finds no row", true,
         [&] { db().execute(QStringLiteral("UPDATE Probe SET Name = 'x' WHERE Id = ?"), {99}); }},
        {"an insert after a comment, its key returned", true,
         [&] {
             db().scalar(QStringLiteral("/* the next */ INSERT INTO Probe (Id, Name) VALUES (3, 'c') RETURNING Id"));
         }},
        {"an insert behind a WITH", true,
         [&] {
             db().execute(
                 QStringLiteral("WITH n AS (SELECT 4 AS Id) INSERT INTO Probe (Id, Name) SELECT Id, 'd' FROM n"));
         }},
        {"a prepared delete sent ahead", true,
         [&] {
             auto remove = db().prepareStatement(QStringLiteral("DELETE FROM Probe WHERE Id = ?"));
             remove->send({4});
         }},
    };
    for (const auto& unit : units) {
        SCOPED_TRACE(unit.name);
        int notes = 0;
        // Here the hook only listens: it adds 1 for the note and returns false, so no statement is
        // made to fail.
        Connection::setFaultInjector([&](const QString& sql) {
            notes += sql == note;
            return false;
        });
        Transaction tx(db());
        unit.work();
        tx.commit();
        Connection::setFaultInjector({});
        // This groups as (isPostgres() && unit.writes) ? 1 : 0. The update of Id 99 changes no row
        // but still expects one note, because it is a writing statement.
        EXPECT_EQ(notes, isPostgres() && unit.writes ? 1 : 0);
    }
    // Id 1 from the start plus 2, 3 and 4 from the units, less the 4 that the last unit deletes,
    // leaves three. The units therefore depend on their order.
    EXPECT_EQ(count(), 3);
}

TEST(AdoOpen, APostgresServerOlderThanTheLowestIsRefusedWithItsVersion)
{
    const struct {
        int version;
        const char* shown; // "" where the server will do
    } cases[] = {{90624, "9.6.24"}, {120005, "12.5"}, {130000, ""}, {150004, ""}, {0, ""}};
    // Two numbering schemes are covered. 90624 splits into 9, 06 and 24 and shows as 9.6.24, while
    // from version 10 on the last four digits are the minor version, so 120005 shows as 12.5.
    // 130000 is already accepted, and 0 is not refused either.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const QString refusal = Connection::postgresRefusal(c.version);
        if (*c.shown == 0) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            continue;
        }
        EXPECT_TRUE(refusal.contains(QStringLiteral("runs version %1.").arg(QLatin1String(c.shown))));
        EXPECT_TRUE(refusal.contains(QStringLiteral("needs PostgreSQL 13 or later")));
    }
}

TB_ENGINE_TESTS(AdoTest);

TEST(AdoOpen, ASqliteFileKeepsItsJournalBetweenCommitsButOneInWalStaysInWal)
{
    QTemporaryDir folder;
    // The inner block closes the first connection before the second opens, so the second sees only
    // what the file holds and what its own open sets. It must also write, because SQLite makes a
    // rollback journal only for a write.
    const auto journalAfterAWrite = [&](const QString& name, const QString& setBefore) {
        const QString path = folder.filePath(name);
        {
            Connection c;
            c.open(ConnectionSettings::sqliteFile(path, true));
            c.execute(QStringLiteral("CREATE TABLE Probe (Id INTEGER PRIMARY KEY)"));
            if (!setBefore.isEmpty())
                c.execute(QStringLiteral("PRAGMA journal_mode = ") + setBefore);
        }
        Connection c;
        c.open(ConnectionSettings::sqliteFile(path));
        {
            Transaction tx(c);
            c.execute(QStringLiteral("INSERT INTO Probe (Id) VALUES (1)"));
            tx.commit();
        }
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Probe")).toInt(), 1);
        return std::make_pair(c.scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
                              QFileInfo::exists(path + QStringLiteral("-journal")));
    };
    // SQLite does not store the persist mode in the database file, so the second open must have
    // set it. In this mode the -journal file stays on disk after the commit.
    EXPECT_EQ(journalAfterAWrite(QStringLiteral("plain.db"), QString()),
              std::make_pair(QStringLiteral("persist"), true));
    // WAL mode is stored in the file and survives the reopening. Its writes go to a separate log,
    // so no -journal file appears.
    EXPECT_EQ(journalAfterAWrite(QStringLiteral("wal.db"), QStringLiteral("WAL")),
              std::make_pair(QStringLiteral("wal"), false));
}

TEST(AdoOpen, GarbageSqliteFileIsRefusedAndLeftUntouched)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("garbage.db"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray junk(4096, 'x');
    f.write(junk);
    // Closing writes out the buffered junk, so the connection meets the full 4096 bytes, and lets
    // the same QFile be opened again for reading below.
    f.close();
    Connection c;
    const ConnectionSettings s = ConnectionSettings::sqliteFile(path);
    EXPECT_THROW(c.open(s), DbError);
    EXPECT_FALSE(c.isOpen());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A refused open must not have put a database header or anything else into the file, so its
    // bytes are compared whole.
    EXPECT_EQ(f.readAll(), junk);
}

} // namespace
