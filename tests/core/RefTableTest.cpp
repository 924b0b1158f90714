/*
 * Checks how a list of chosen keys becomes rows in the Ref table and lines in a text file, and how
 * reference entries are read from the database into an editor's boxes. The first fixture compares
 * table and file after FillRefTable, also when statements fail, the temp folder is missing or a
 * second connection is at work. The second fixture has a small editor with two named boxes and
 * calls the lookup functions on it. Both steer the database layer through one static fault
 * injector, which sees the SQL text and makes a statement fail by returning true. It has to be
 * cleared again after use.
 */
#include "TestSupport.h"

#include "core/Connect.h"
#include "core/GlobalCode.h"
#include "core/RefTable.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

namespace {

// A bare file name: FillRefTable takes it as it stands, while the checks look for it in the temp
// folder.
const QString kSelectionFile = QStringLiteral("CurrentContactSelection.txt");

class RefTableTest : public tbtest::DbTest {
protected:
    void TearDown() override
    {
        // The injector belongs to the class and not to one connection, so it would outlive a test
        // that stopped early. It is cleared before the base teardown, whose own statements could
        // otherwise be made to fail.
        ado::Connection::setFaultInjector({});
        tbtest::DbTest::TearDown();
    }

    // Takes the connection as an argument so that the same read can be made on a second one. The
    // rows come back sorted, so tests compare contents and not the order of insertion.
    static QList<qint32> refRows(ado::Connection& c)
    {
        QList<qint32> out;
        auto rs = c.openRecordset(QStringLiteral("SELECT ContactRef FROM Ref ORDER BY ContactRef"));
        for (; !rs->eof(); rs->moveNext())
            out << rs->integer(QStringLiteral("ContactRef"));
        return out;
    }
    QList<qint32> refRows() { return refRows(db()); }

    // Returns a marker text when the file can't be opened, because an empty selection is expected
    // to leave an empty file and the two must not look alike.
    static QByteArray selectionFile()
    {
        QFile f(AppFile(QStringLiteral("temp/") + kSelectionFile));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_P(RefTableTest, SelectionReplacesTableAndFile)
{
    struct Case {
        const char* name;
        QStringList keys;
        QByteArray file; // in list order
    };
    // Contacts start with "?" and organisations with "!", and only contacts are handed over. In
    // the last case "?" has no digits, "?abc", "?1.5" and "?12x" are not whole numbers, and
    // "?99999999999" is beyond 32 bits, so just 7 remains. The file keeps the order of the list.
    const Case cases[] = {
        {"empty list", {}, ""},
        {"organisation rows only", {"!1", "!2"}, ""},
        {"three contacts among others", {"?30", "!5", "?10", "?20"}, "30\r\n10\r\n20\r\n"},
        {"keys that are not whole numbers", {"?", "?abc", "?1.5", "?12x", "?99999999999", "?7"}, "7\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Plants a row that no case selects. It has to be gone afterwards, even when the new
        // selection is empty.
        db().execute(QStringLiteral("INSERT INTO Ref (ContactRef) VALUES (999)"));
        dlg::Responder responder;
        FillRefTable(c.keys, kSelectionFile);
        EXPECT_TRUE(responder.asked().isEmpty());
        EXPECT_EQ(selectionFile(), c.file);
        QList<qint32> expected;
        // The expected rows are derived from the expected file. "30\r\n10\r\n20\r\n" splits into
        // "30\r", "10\r", "20\r" and an empty piece; trimming removes the carriage returns, the
        // empty piece is skipped, and sorting gives 10, 20, 30 to match refRows().
        for (const QByteArray& line : c.file.split('\n')) {
            if (!line.trimmed().isEmpty())
                expected << line.trimmed().toInt();
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(refRows(), expected);
    }
    // Who was chosen is for this user's eyes only.
    const QFile::Permissions p = QFile::permissions(AppFile(QStringLiteral("temp/") + kSelectionFile));
    EXPECT_TRUE(p.testFlags(QFile::ReadOwner | QFile::WriteOwner));
    // The mask is tested as a whole, so a single group or other bit is enough to fail.
    EXPECT_FALSE(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

TEST_P(RefTableTest, LongSelectionIsHandedOverWhole)
{
    // More rows than a 16-bit counter reaches.
    QStringList keys;
    // A signed 16-bit counter ends at 32767, so 33000 goes past it by a little.
    for (int i = 1; i <= 33000; ++i)
        keys << QStringLiteral("?%1").arg(i);
    FillRefTable(keys, kSelectionFile);
    // The count shows that no row was dropped, and the maximum below shows that the last key
    // arrived with its value intact.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Ref")).toInt(), 33000);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MAX(ContactRef) FROM Ref")).toInt(), 33000);
    EXPECT_EQ(selectionFile().count('\n'), 33000);
}

TEST_P(RefTableTest, DatabaseFailureIsReportedAndKeepsOldSelection)
{
    // Leaves rows 1 and 2 as the old selection, which the failed replacement must not lose.
    FillRefTable({QStringLiteral("?1"), QStringLiteral("?2")}, kSelectionFile);
    {
        dlg::Responder responder;
        responder.answerMessage(dlg::Cancel);
        // Only the insert fails, so any removal of the old rows before it must be undone for them
        // to survive.
        ado::Connection::setFaultInjector([](const QString& sql) { return sql.startsWith(QLatin1String("INSERT")); });
        FillRefTable({QStringLiteral("?7")}, kSelectionFile);
        ado::Connection::setFaultInjector({});
        EXPECT_EQ(responder.messages().size(), 1);
        EXPECT_EQ(refRows(), (QList<qint32>{1, 2}));
        // The file already holds the new selection although the table kept the old one. After a
        // cancelled failure the two can differ.
        EXPECT_EQ(selectionFile(), QByteArray("7\r\n"));
    }
    {
        // Retry runs the whole replacement again.
        dlg::Responder responder;
        responder.answerMessage(dlg::Retry);
        int inserts = 0;
        ado::Connection::setFaultInjector(
            [&](const QString& sql) { return sql.startsWith(QLatin1String("INSERT")) && ++inserts == 1; });
        FillRefTable({QStringLiteral("?8"), QStringLiteral("?9")}, kSelectionFile);
        ado::Connection::setFaultInjector({});
        EXPECT_EQ(responder.messages().size(), 1);
        // Exactly 8 and 9: the second attempt left neither rows from the first one nor the 1 and 2
        // from before.
        EXPECT_EQ(refRows(), (QList<qint32>{8, 9}));
    }
}

TEST_P(RefTableTest, MissingTempFolderStillFillsTable)
{
    ASSERT_TRUE(QDir(AppFile(QStringLiteral("temp"))).removeRecursively());
    dlg::Responder responder;
    FillRefTable({QStringLiteral("?4")}, kSelectionFile);
    // A file that can't be written is passed over without a message, and the table is filled all
    // the same. The folder is not made again, as the last check shows.
    EXPECT_TRUE(responder.asked().isEmpty());
    EXPECT_EQ(refRows(), QList<qint32>{4});
    EXPECT_FALSE(QFile::exists(AppFile(QStringLiteral("temp/") + kSelectionFile)));
}

TEST_P(RefTableTest, SessionTableKeepsEachConnectionsSelection)
{
    ASSERT_TRUE(CreateSessionTables());
    FillRefTable({QStringLiteral("?5")}, kSelectionFile);
    {
        ado::Connection other;
        other.open(m_settings);
        // The second connection can read a table called Ref but sees nothing of the selection made
        // on the first.
        EXPECT_TRUE(refRows(other).isEmpty());
        // The reverse direction: a row added over there must not turn up in this connection's
        // selection, which is read again below.
        other.execute(QStringLiteral("INSERT INTO Ref (ContactRef) VALUES (?)"), {42});
        other.close();
    }
    EXPECT_EQ(refRows(), QList<qint32>{5});
    // Running it again on the same connection keeps the selection.
    EXPECT_TRUE(CreateSessionTables());
    EXPECT_EQ(refRows(), QList<qint32>{5});
}

TEST_P(RefTableTest, ConnectionWithoutItsOwnSelectionTableIsGivenUp)
{
    // The open connection has to go first, so that ConnectDatabase makes a new one and has to
    // create the selection table for it.
    DiscardDBConnection();
    dlg::Responder responder;
    responder.answerMessage(dlg::Cancel);
    ado::Connection::setFaultInjector(
        [](const QString& sql) { return sql.startsWith(QLatin1String("CREATE TEMP TABLE")); });
    EXPECT_FALSE(ConnectDatabase(false));
    ado::Connection::setFaultInjector({});
    // Reported like any failed statement, and no shared table stands in.
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].style & dlg::RetryCancel, dlg::RetryCancel);
    EXPECT_FALSE(DBConnectionOpen());

    // Retry makes it and the connection stands.
    responder.clear();
    responder.answerMessage(dlg::Retry);
    int failures = 1;
    ado::Connection::setFaultInjector(
        [&](const QString& sql) { return sql.startsWith(QLatin1String("CREATE TEMP TABLE")) && failures-- > 0; });
    EXPECT_TRUE(ConnectDatabase(false));
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(responder.messages().size(), 1);
    // Filling the table shows that the connection made after the retry is usable and has its
    // selection table.
    FillRefTable({QStringLiteral("?3")}, kSelectionFile);
    EXPECT_EQ(refRows(), QList<qint32>{3});
}

// Gives the lookup functions an editor to fill. They receive only the parent widget, so the two
// boxes must be its children and carry the object names set here. CatName takes the entry's name
// and RefName its reference text. The starting text "before" makes an untouched box recognisable.
class RefLookupTest : public tbtest::DbTest {
protected:
    void SetUp() override
    {
        tbtest::DbTest::SetUp();
        m_name = new QLineEdit(QStringLiteral("before"), &m_editor);
        m_name->setObjectName(QStringLiteral("CatName"));
        m_ref = new QLineEdit(QStringLiteral("before"), &m_editor);
        m_ref->setObjectName(QStringLiteral("RefName"));
    }
    void TearDown() override
    {
        ado::Connection::setFaultInjector({});
        tbtest::DbTest::TearDown();
    }

    // Adds an entry and returns its key. Table and column names are put into the SQL as text, so
    // pass fixed names only, while name and ref are bound as parameters. For cities it gives
    // INSERT INTO City (City, ReferenceID) VALUES (?, ?) RETURNING City_ID.
    qint32 addEntry(const QString& table, const QString& keyColumn, const QString& nameColumn, const QString& name,
                    const QString& ref)
    {
        return db()
            .scalar(QStringLiteral("INSERT INTO %1 (%2, ReferenceID) VALUES (?, ?) RETURNING %3")
                        .arg(table, nameColumn, keyColumn),
                    {name, ref})
            .toInt();
    }

    // Records every statement run while f runs.
    template <typename F>
    QStringList statementsOf(F f)
    {
        QStringList sql;
        // The injector serves as a recorder here: it notes the text and returns false, so the
        // statement still runs. It holds a reference to the local list and must be cleared before
        // the function returns. Any injector set earlier is replaced and not put back.
        ado::Connection::setFaultInjector([&](const QString& s) {
            sql << s;
            return false;
        });
        f();
        ado::Connection::setFaultInjector({});
        return sql;
    }

    QWidget m_editor;
    // Both boxes are owned by m_editor and go with it, so they are not deleted here.
    QLineEdit* m_name = nullptr;
    QLineEdit* m_ref = nullptr;
};

// One reference list and how to reach it. The flag chooses the exam or the contact function, and
// the number has a meaning only together with it: 3 is County for contacts but CourseCharNames for
// exams.
struct Lookup {
    bool course;
    qint32 kind;
    const char* table;
    const char* keyColumn;
    const char* nameColumn;
};

TEST_P(RefLookupTest, EachKindLoadsItsEntry)
{
    const Lookup lookups[] = {
        {false, 1, "Designation", "Designation_ID", "Title"},  {false, 2, "City", "City_ID", "City"},
        {false, 3, "County", "County_ID", "County"},           {false, 4, "Country", "Country_ID", "Country"},
        {false, 5, "EthnicGroup", "Ethnic_ID", "Type"},        {false, 6, "Concessions", "ConcessionRef", "Name"},
        {false, 7, "LinkNames", "LinkRef", "LinkName"},        {false, 8, "GroupNames", "GroupRef", "Name"},
        {true, 3, "CourseCharNames", "ConcessionRef", "Name"}, {true, 7, "ExamType", "ExamTypeRef", "Type"},
        {true, 8, "ExamName", "ExamNameRef", "Name"},
    };
    dlg::Responder responder;
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(l.table);
        // Quotes in the name and in the reference must come back unchanged, for City as O'Neil's
        // "City" and R'2.
        const QString name = QStringLiteral("O'Neil's \"%1\"").arg(QLatin1String(l.table));
        const qint32 key = addEntry(QLatin1String(l.table), QLatin1String(l.keyColumn), QLatin1String(l.nameColumn),
                                    name, QStringLiteral("R'%1").arg(l.kind));
        ASSERT_GT(key, 0);
        // Both boxes are reset, so values loaded for the list before can't pass for this one.
        m_name->setText(QStringLiteral("before"));
        m_ref->setText(QStringLiteral("before"));
        if (l.course)
            GetExamRefListTable(l.kind, key, &m_editor);
        else
            GetContactRefListTable(l.kind, key, &m_editor);
        EXPECT_EQ(m_name->text(), name);
        EXPECT_EQ(m_ref->text(), QStringLiteral("R'%1").arg(l.kind));

        // A key with no row leaves the boxes as they are.
        m_name->setText(QStringLiteral("kept"));
        if (l.course)
            GetExamRefListTable(l.kind, key + 1000, &m_editor);
        else
            GetContactRefListTable(l.kind, key + 1000, &m_editor);
        EXPECT_EQ(m_name->text(), QStringLiteral("kept"));
    }
    EXPECT_TRUE(responder.asked().isEmpty());
}

TEST_P(RefLookupTest, OtherKindsAndTablesReadNothing)
{
    for (qint32 kind : {0, 9, 10, 11, -1}) {
        EXPECT_TRUE(statementsOf([&] { GetContactRefListTable(kind, 1, &m_editor); }).isEmpty()) << kind;
    }
    // The exam function answers to 3, 7 and 8 alone. Numbers such as 1 and 2, which are valid for
    // contacts, must not read anything here.
    for (qint32 kind : {0, 1, 2, 4, 5, 6, 9, 10}) {
        EXPECT_TRUE(statementsOf([&] { GetExamRefListTable(kind, 1, &m_editor); }).isEmpty()) << kind;
    }
    // The general reader must send no statement for a table and column outside the reference
    // lists, nor for a table name with further SQL attached.
    EXPECT_TRUE(statementsOf([&] {
                    ADO_ViewItem(1, &m_editor, QStringLiteral("Users"), QStringLiteral("Password"),
                                 QStringLiteral("UserID"));
                    ADO_ViewItem(1, &m_editor, QStringLiteral("City WHERE 1=1 --"), QStringLiteral("City"),
                                 QStringLiteral("City_ID"));
                }).isEmpty());
    EXPECT_EQ(m_name->text(), QStringLiteral("before"));
    EXPECT_EQ(m_ref->text(), QStringLiteral("before"));
}

TEST_P(RefLookupTest, ReadFailureGoesThroughRetry)
{
    const qint32 key = addEntry(QStringLiteral("City"), QStringLiteral("City_ID"), QStringLiteral("City"),
                                QStringLiteral("Leeds"), QStringLiteral("LDS"));
    {
        dlg::Responder responder;
        responder.answerMessage(dlg::Cancel);
        // Set after the entry has been added, so the failure hits the lookup's own read. Cancel
        // then leaves the box as it was.
        ado::Connection::setFaultInjector([](const QString& sql) { return sql.startsWith(QLatin1String("SELECT")); });
        GetContactRefListTable(2, key, &m_editor);
        ado::Connection::setFaultInjector({});
        ASSERT_EQ(responder.messages().size(), 1);
        EXPECT_EQ(m_name->text(), QStringLiteral("before"));
    }
    {
        dlg::Responder responder;
        responder.answerMessage(dlg::Retry);
        int selects = 0;
        ado::Connection::setFaultInjector(
            [&](const QString& sql) { return sql.startsWith(QLatin1String("SELECT")) && ++selects == 1; });
        GetContactRefListTable(2, key, &m_editor);
        ado::Connection::setFaultInjector({});
        EXPECT_EQ(responder.messages().size(), 1);
        EXPECT_EQ(m_name->text(), QStringLiteral("Leeds"));
        EXPECT_EQ(m_ref->text(), QStringLiteral("LDS"));
    }
}

TB_ENGINE_TESTS(RefTableTest);
TB_ENGINE_TESTS(RefLookupTest);

} // namespace
