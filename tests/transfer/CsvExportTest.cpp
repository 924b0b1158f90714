/*
 * Exports database rows to CSV files and compares what was written with what was stored. A test
 * inserts its rows, takes the shipped Contacts set or spells out its own fields and statement, and
 * calls Export_CSV_File while a Responder collects the messages. The file is then checked as raw
 * bytes, through CsvReader, through Python's csv module or by importing it again. Other tests put
 * a known file in place first and check that an empty, refused or cancelled export does not touch
 * it.
 */
#include "TransferTestSupport.h"
#include "core/Currency.h"
#include "platform/dialogs/Dialogs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

namespace {

using namespace tbtest;

class CsvExport : public DbTest {
protected:
    // Dates of birth are whole numbers in year, month, day order, so the default is 29 February
    // 1980. The default sex, 2, is exported as "Male".
    void addContact(const QString& forename, const QString& surname, const QString& notes, const QVariant& sex = 2,
                    const QVariant& dob = 19800229)
    {
        db().execute(
            QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, Cust_Notes, Cust_Sex, Cust_DOB) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {forename, surname, notes, sex, dob});
    }
    QString path(const char* name = "out.csv") const { return m_folder->file(QString::fromLatin1(name)); }
    // Reads the file back through CsvReader and joins each record's fields with a bar, the header
    // record included. A one-column file therefore gives the plain values.
    QStringList records(const QString& file)
    {
        CsvReader reader(CsvTextFromBytes(readFile(file)));
        QStringList out;
        for (QStringList f; reader.next(f);)
            out << f.join(u'|');
        return out;
    }
};

TEST_P(CsvExport, TwelveRowsAreCountedInTheCompletionMessage)
{
    if (!m_ready)
        return;
    for (int i = 1; i <= 12; ++i)
        addContact(QStringLiteral("F%1").arg(i), QStringLiteral("S%1").arg(i), QString());
    const CsvSet set = shippedSet(QStringLiteral("Contacts"));
    dlg::Responder r;
    // The result is the number of rows written, without the header.
    EXPECT_EQ(Export_CSV_File(path(), everyField(set), set.selectText, false), 12);
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_EQ(r.messages()[0].title, QStringLiteral("CSV Export"));
    EXPECT_EQ(r.messages()[0].text, QStringLiteral("Export complete:\n12 Records where exported."));
    const QByteArray bytes = readFile(path());
    EXPECT_TRUE(bytes.startsWith("\"Forename\",\"Surname\",\"Title\","));
    // Twelve rows and the header make 13 line ends. The next check finds the same number of bare
    // line feeds, so each one belongs to a CR LF pair.
    EXPECT_EQ(bytes.count("\r\n"), 13);
    EXPECT_EQ(bytes.count('\n'), 13);
}

TEST_P(CsvExport, NothingToWriteOrARefusedStatementLeavesTheFileAsItWas)
{
    if (!m_ready)
        return;
    const CsvSet set = shippedSet(QStringLiteral("Contacts"));
    // The first statement is valid but finds no rows. The others must be refused: one reads the
    // Users table, one has the word users just inside a quoted text, one deletes, and one puts a
    // DELETE after a harmless SELECT.
    const struct {
        QString sql;
        QString message;
    } cases[] = {
        {set.selectText, QStringLiteral("No Records found in database.")},
        {QStringLiteral("SELECT UserName AS Cust_Forename FROM Users"),
         QStringLiteral("Export failed, maybe an invalid SQL query was passed.")},
        {QStringLiteral("select c.Cust_Forename from Contacts c where c.Cust_Notes <> 'users'"),
         QStringLiteral("Export failed, maybe an invalid SQL query was passed.")},
        {QStringLiteral("DELETE FROM Contacts"),
         QStringLiteral("Export failed, maybe an invalid SQL query was passed.")},
        {QStringLiteral(" SELECT 1; DELETE FROM Contacts"),
         QStringLiteral("Export failed, maybe an invalid SQL query was passed.")},
    };
    // The known content shows afterwards whether an export opened or replaced the file.
    writeFile(path(), "kept");
    for (const auto& c : cases) {
        dlg::Responder r;
        EXPECT_EQ(Export_CSV_File(path(), everyField(set), c.sql, false), -1);
        // Comparing the whole list also proves that a single message came up.
        EXPECT_EQ(r.messageTexts(), QStringList{c.message}) << c.sql.toStdString();
        EXPECT_EQ(readFile(path()), QByteArray("kept"));
    }
    // The one contact that is there from the start is still present, so neither DELETE was carried
    // out.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts")).toInt(), 1);
}

TEST_P(CsvExport, ACancelledExportLeavesTheFileAsItWas)
{
    if (!m_ready)
        return;
    // There must be enough rows for the progress callback to be called at least twice, because the
    // second call is the one that cancels.
    for (int i = 0; i < 600; ++i)
        addContact(QStringLiteral("F%1").arg(i), QStringLiteral("S"), QString());
    const CsvSet set = shippedSet(QStringLiteral("Contacts"));
    writeFile(path(), "kept");
    dlg::Responder r;
    qint64 calls = 0;
    EXPECT_EQ(Export_CSV_File(path(), everyField(set), set.selectText, false,
                              [&](qint64 done, qint64 total) {
                                  EXPECT_EQ(total, 0); // the number of rows is known only at the end
                                  // The first call gives 1 < 2 and, with rows done, returns true
                                  // to go on. The second gives 2 < 2, which is false, and that
                                  // stops the export.
                                  return ++calls < 2 && done > 0;
                              }),
              -1);
    EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("The export was cancelled; no file was written.")});
    EXPECT_EQ(readFile(path()), QByteArray("kept"));
}

TEST_P(CsvExport, CodesDatesAndNumbersAreWrittenPlainly)
{
    if (!m_ready)
        return;
    // German writes a decimal comma, so a number formatted by the user's locale would show up in
    // the expected texts below.
    LocaleScope german(QStringLiteral("de_DE"));
    // No sex is written as "Not Specified", and a date of 0 as an empty text. The next contact has
    // NULL for the date, which must come out the same way.
    addContact(QStringLiteral("A"), QStringLiteral("None"), QString(), QVariant(), 0);
    addContact(QStringLiteral("B"), QStringLiteral("Female"), QString(), 1, QVariant());
    addContact(QStringLiteral("C"), QStringLiteral("Male"), QString(), 2, 20011231);
    db().execute(QStringLiteral("INSERT INTO Organisations (OrganName, Board) VALUES ('Org', -3)"));
    db().execute(QStringLiteral("INSERT INTO Organisations (OrganName, Board) VALUES ('Empty', NULL)"));
    // The last value says whether the field is exported. Forename is off, so it appears neither in
    // the header nor in the rows, although the statement selects it.
    QList<CsvExportField> fields = {{"CUST_SURNAME", "Surname", true},
                                    {"CUST_SEX", "Sex", true},
                                    {"CUST_DOB", "Date of Birth", true},
                                    {"CUST_FORENAME", "Forename", false}};
    dlg::Responder r;
    const CsvSet set = shippedSet(QStringLiteral("Contacts"));
    ASSERT_EQ(Export_CSV_File(path(), fields, set.selectText, false), 3);
    EXPECT_EQ(QString::fromUtf8(readFile(path())), QStringLiteral("\"Surname\",\"Sex\",\"Date of Birth\"\r\n"
                                                                  "\"None\",\"Not Specified\",\"\"\r\n"
                                                                  "\"Female\",\"Female\",\"\"\r\n"
                                                                  "\"Male\",\"Male\",\"31/12/2001\"\r\n"));
    // The statement also yields Half, which is not in the field list and so is not written.
    // OrganRef > 1 leaves out the organisation that was there before the test.
    ASSERT_EQ(Export_CSV_File(path("org.csv"), {{"ORGANNAME", "Name", true}, {"BOARD", "Board", true}},
                              QStringLiteral("SELECT OrganName, Board, 1.5 AS Half FROM Organisations "
                                             "WHERE OrganRef > 1 ORDER BY OrganRef"),
                              false),
              2);
    // Texts are quoted and numbers are not, and NULL in a number column becomes 0.
    EXPECT_EQ(readFile(path("org.csv")), QByteArray("\"Name\",\"Board\"\r\n\"Org\",-3\r\n\"Empty\",0\r\n"));
    // A number column whose first value is empty is still a number column.
    ASSERT_EQ(Export_CSV_File(path("org.csv"), {{"ORGANNAME", "Name", true}, {"BOARD", "Board", true}},
                              QStringLiteral("SELECT OrganName, Board FROM Organisations WHERE OrganRef > 1 "
                                             "ORDER BY OrganRef DESC"),
                              false),
              2);
    // The descending order puts the NULL row first, so the column's kind cannot be taken from the
    // first value.
    EXPECT_EQ(readFile(path("org.csv")), QByteArray("\"Name\",\"Board\"\r\n\"Empty\",0\r\n\"Org\",-3\r\n"));
    ASSERT_EQ(Export_CSV_File(path("num.csv"), {{"HALF", "Half", true}, {"WHOLE", "Whole", true}},
                              QStringLiteral("SELECT 1.5 AS Half, 2.0 AS Whole FROM Organisations WHERE OrganRef = 2"),
                              false),
              1);
    // The decimal point stays a point under the German locale, and 2.0 keeps its zero.
    EXPECT_EQ(readFile(path("num.csv")), QByteArray("\"Half\",\"Whole\"\r\n1.5,2.0\r\n"));
}

// Amounts read the same from both engines, every digit kept: the money type's four places
// without the zeros after the last digit, as the value's own text has them.
TEST_P(CsvExport, AmountsAreWrittenAlikeOnEveryEngine)
{
    if (!m_ready)
        return;
    LocaleScope german(QStringLiteral("de_DE"));
    // Each pair is a percentage and a discount. They cover large values, the full four decimal
    // places, negative amounts and, as a null pointer, NULL.
    const char* const amounts[][2] = {{"12345678.99", "0"},
                                      {"123456789012.3456", "-0.5"},
                                      {"1.0001", "0.0001"},
                                      {"100", "-987654321.1234"},
                                      {"99999999999.9999", nullptr}};
    char name = 'a';
    for (const auto& a : amounts) {
        const auto amount = [](const char* text) {
            // A text that Currency cannot read fails the test at once instead of storing a wrong
            // amount. A null text is never parsed, so ok stays false and the check lets it
            // through.
            bool ok = false;
            const QVariant value = text ? Currency::fromText(QLatin1String(text), &ok).toVariant() : QVariant();
            EXPECT_TRUE(ok || !text) << text;
            return value;
        };
        // The names run from a to e, so ORDER BY Name returns the rows in the order of the list
        // above.
        db().execute(QStringLiteral("INSERT INTO Concessions (Name, Percentage, HardDiscount) VALUES (?, ?, ?)"),
                     {QString(QLatin1Char(name++)), amount(a[0]), amount(a[1])});
    }
    dlg::Responder r;
    ASSERT_EQ(Export_CSV_File(
                  path(),
                  {{"NAME", "Name", true}, {"PERCENTAGE", "Percentage", true}, {"HARDDISCOUNT", "Discount", true}},
                  QStringLiteral("SELECT Name, Percentage, HardDiscount FROM Concessions ORDER BY Name"), false),
              5);
    // Every engine is compared with the same stored file, so two engines that differ cannot both
    // pass.
    EXPECT_EQ(QString::fromUtf8(readFile(path())),
              QString::fromUtf8(readFile(QStringLiteral(TB_SOURCE_DIR "/tests/fixtures/csv/export_amounts.csv"))));
}

// Texts a spreadsheet or a careless reader would break.
const char* const HostileTexts[] = {"a, b", "O\"Brien", "two\r\nlines", "=SUM(A1)", "Zo\xC3\xAB",
                                    "1.5",  "-2",       "@x",           " spaced "};

// What Python's csv module reads from the file, as JSON rows.
QList<QStringList> pythonRecords(const QString& file)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // An empty list means that there was nothing to read from Python; the caller decides whether
    // that is a failure.
    if (python.isEmpty())
        return {};
    QProcess p;
    // newline='' keeps the line breaks inside quoted values as they are, and utf-8-sig accepts the
    // file with or without a byte-order mark.
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import csv,json,sys\n"
                                    "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                    "    print(json.dumps(list(csv.reader(f))))\n"),
                     file});
    p.waitForFinished(30000);
    QList<QStringList> out;
    // If the script fails or prints nothing, the output is not valid JSON, and the loop runs over
    // an empty array.
    for (const QJsonValue& row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue& v : row.toArray())
            fields << v.toString();
        out << fields;
    }
    return out;
}

TEST_P(CsvExport, HostileTextsSurviveExportAndImportAndPythonReadsThem)
{
    if (!m_ready)
        return;
    LocaleScope german(QStringLiteral("de_DE"));
    QStringList texts;
    for (const char* t : HostileTexts)
        texts << QString::fromUtf8(t);
    // A long value with a quote near its end, so that the quote must be doubled and read back far
    // into the field.
    texts << QString(5000, u'x') + QStringLiteral("\"end");
    for (int i = 0; i < texts.size(); ++i) {
        // The text is stored as a city as well, and the contact picks it up as the highest
        // City_ID, so the same text also passes through a look-up.
        db().execute(QStringLiteral("INSERT INTO City (City) VALUES (?)"), {texts[i]});
        db().execute(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, Cust_Notes, Cust_City, "
                                    "Cust_DOB) VALUES (?, ?, ?, (SELECT MAX(City_ID) FROM City), 20240131)"),
                     {QStringLiteral("F%1").arg(i), texts[i], texts[i]});
    }
    // ContactRef is used for the filter and the order but is not selected. Imported contacts may
    // get new numbers, and the pictures can still be compared.
    const QString contactsSql = QStringLiteral(
        "SELECT c.Cust_Forename, c.Cust_Surname, c.Cust_Notes, ci.City, c.Cust_DOB, c.Cust_Sex FROM "
        "Contacts c JOIN City ci ON ci.City_ID = c.Cust_City WHERE c.ContactRef > 1 ORDER BY c.ContactRef");
    // Takes the stored rows as one text per contact, so that the state before the export and after
    // each import can be compared as lists.
    auto picture = [&] {
        QStringList rows;
        auto rs = db().openRecordset(contactsSql);
        for (; !rs->eof(); rs->moveNext())
            rows << QStringList{rs->text("Cust_Forename"), rs->text("Cust_Surname"), rs->text("Cust_Notes"),
                                rs->value(3).toString(),   rs->value(4).toString(),  rs->value(5).toString()}
                        .join(u'|');
        return rows;
    };
    const QStringList before = picture();
    const CsvSet set = shippedSet(QStringLiteral("Contacts"));
    dlg::Responder r;
    ASSERT_EQ(Export_CSV_File(path(), everyField(set), set.selectText, false), texts.size());

    // Python's csv module reads the same values.
    const QList<QStringList> py = pythonRecords(path());
    // On a build server a missing Python is a failure; elsewhere this part of the check is
    // skipped.
    if (py.isEmpty() && qEnvironmentVariableIsSet("CI"))
        FAIL() << "python3 is needed to cross-check the CSV files";
    if (!py.isEmpty()) {
        // The first record is the header, so text i is found in record i + 1.
        ASSERT_EQ(py.size(), texts.size() + 1);
        // The columns are found by title, so the test does not depend on the order of the set's
        // fields.
        const int surname = int(py[0].indexOf(QStringLiteral("Surname")));
        const int notes = int(py[0].indexOf(QStringLiteral("Notes")));
        const int city = int(py[0].indexOf(QStringLiteral("City")));
        const int dob = int(py[0].indexOf(QStringLiteral("Date of Birth")));
        for (int i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(py[i + 1][surname], texts[i]) << i;
            EXPECT_EQ(py[i + 1][notes], texts[i]) << i;
            EXPECT_EQ(py[i + 1][city], texts[i]) << i;
            EXPECT_EQ(py[i + 1][dob], QStringLiteral("31/01/2024"));
        }
    }

    // Read back, with a byte-order mark or LF line ends alike.
    const QByteArray crlf = readFile(path());
    QByteArray lf = crlf;
    // This also changes the line break inside the quoted value "two\r\nlines", which is why the
    // last round expects a different text.
    lf.replace("\r\n", "\n");
    for (const QByteArray& bytes : {crlf, QByteArray("\xEF\xBB\xBF") + crlf, QByteArray("\xEF\xBB\xBF") + lf}) {
        // Each round starts without the exported contacts; otherwise the picture would hold the
        // earlier rows as well.
        db().execute(QStringLiteral("DELETE FROM Contacts WHERE ContactRef > 1"));
        writeFile(path("in.csv"), bytes);
        CsvReader reader(CsvTextFromBytes(bytes));
        // This reader supplies the titles for mapByTitle and nothing more; the import is given the
        // file's path.
        QStringList header;
        reader.next(header);
        r.clear();
        const CsvImportTotals totals = Import_CSV_File(path("in.csv"), mapByTitle(set, header), set.selectText,
                                                       set.keyColumn, set.table);
        EXPECT_TRUE(totals.committed);
        EXPECT_EQ(totals.imported, texts.size());
        QStringList after = picture();
        // The first two forms still contain CR LF and must give back the stored rows unchanged.
        // The third has LF alone.
        if (bytes.contains("\r\n")) {
            EXPECT_EQ(after, before);
        } else { // the line break inside the quoted value came as LF too
            QStringList expected = before;
            expected.replaceInStrings(QStringLiteral("\r\n"), QStringLiteral("\n"));
            EXPECT_EQ(after, expected);
        }
    }
    // No look-up was added twice: every name was found again, but for the one that came back
    // with LF inside instead of CR LF.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM City")).toInt(), texts.size() + 2);
}

TEST_P(CsvExport, SafeCellsKeepsFormulasFromRunning)
{
    if (!m_ready)
        return;
    for (const char* t : HostileTexts)
        addContact(QStringLiteral("F"), QString::fromUtf8(t), QString());
    // A leading tab or carriage return is tested besides the signs in HostileTexts.
    addContact(QStringLiteral("F"), QStringLiteral("\tcmd"), QString());
    addContact(QStringLiteral("F"), QStringLiteral("\rcmd"), QString());
    const CsvSet set = shippedSet(QStringLiteral("Contacts"));
    dlg::Responder r;
    // The last argument, true, turns the safe cells on; the other tests pass false and get their
    // texts unchanged.
    ASSERT_GT(Export_CSV_File(path(), {{"CUST_SURNAME", "Surname", true}}, set.selectText, true), 0);
    const QStringList rows = records(path());
    // An apostrophe is put before a text that starts with a tab, a carriage return, =, - or @. A
    // quote further inside, as in O"Brien, does not call for one.
    EXPECT_TRUE(rows.contains(QStringLiteral("'\tcmd")));
    EXPECT_TRUE(rows.contains(QStringLiteral("'\rcmd")));
    EXPECT_TRUE(rows.contains(QStringLiteral("'=SUM(A1)")));
    EXPECT_TRUE(rows.contains(QStringLiteral("'-2")));
    EXPECT_TRUE(rows.contains(QStringLiteral("'@x")));
    EXPECT_TRUE(rows.contains(QStringLiteral("O\"Brien")));
    // The apostrophe stands inside the quotes, so it is part of the value that a reader gets.
    EXPECT_TRUE(readFile(path()).contains("\"'=SUM(A1)\""));
}

// Instantiates the parameterised tests above, which gtest would otherwise not run.
TB_ENGINE_TESTS(CsvExport);

} // namespace
