#include "TransferTestSupport.h"
#include "platform/ado/Dialect.h"
#include "platform/dialogs/Dialogs.h"

namespace {

using namespace tbtest;

const QByteArray Header = "\"Forename\",\"Surname\",\"City\",\"Notes\",\"Date of Birth\",\"Sex\"\r\n";

class CsvImport : public DbTest {
protected:
    QString path() const { return m_folder->file(QStringLiteral("in.csv")); }
    CsvImportTotals import(const QByteArray& bytes, const std::function<bool(const CsvImportPreview&)>& confirm = {},
                           const CsvProgress& progress = {})
    {
        writeFile(path(), bytes);
        const CsvSet set = shippedSet(QStringLiteral("Contacts"));
        CsvReader reader(CsvTextFromBytes(bytes));
        QStringList header;
        reader.next(header);
        return Import_CSV_File(path(), mapByTitle(set, header), set.selectText, set.keyColumn, set.table, progress,
                               confirm, requiredTitles(set));
    }
    QStringList contacts()
    {
        QStringList out;
        auto rs = db().openRecordset(QStringLiteral(
            "SELECT c.Cust_Forename, c.Cust_Surname, ci.City, c.Cust_Notes, c.Cust_DOB, c.Cust_Sex FROM Contacts c "
            "JOIN City ci ON ci.City_ID = c.Cust_City WHERE c.ContactRef > 1 ORDER BY c.ContactRef"));
        for (; !rs->eof(); rs->moveNext()) {
            QStringList row;
            for (int i = 0; i < rs->fieldCount(); ++i)
                row << rs->value(i).toString();
            out << row.join(u'|');
        }
        return out;
    }
};

TEST_P(CsvImport, AHeaderAloneHasNothingToImport)
{
    if (!m_ready)
        return;
    dlg::Responder r;
    const QStringList before = tablesPicture(db());
    for (const QByteArray& bytes : {Header, Header + "\r\n\r\n"}) {
        r.clear();
        EXPECT_FALSE(import(bytes).committed);
        EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("No Records found to import.")});
        EXPECT_EQ(r.messages()[0].title, QStringLiteral("CSV Import"));
    }
    EXPECT_EQ(tablesPicture(db()), before);
}

TEST_P(CsvImport, DuplicatesUpdatesLookupsAndRefusedLines)
{
    if (!m_ready)
        return;
    db().execute(QStringLiteral("INSERT INTO City (City) VALUES ('Leeds')"));
    // An older contact without a forename is no business of the import.
    db().execute(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname) VALUES ('', 'Older')"));
    dlg::Responder r;
    const CsvImportTotals first = import(Header
                                         + "\"Ann\",\"Lee\",\"leeds\",\"n1\",\"29/02/2000\",\"Female\"\r\n"
                                           "\"Bob\",\"\",\"York\",\"\",\"\",\"m\"\r\n"
                                           "\"Cy\",\"Day\",\"\",\"\",\"31/02/2000\",\"\"\r\n"
                                           "\"Dee\",\"Eve\",\"YORK\",\"\",\"20010101\",\"x\"\r\n");
    EXPECT_TRUE(first.committed);
    EXPECT_EQ(first.imported, 2);
    EXPECT_EQ(first.refused, 2);
    EXPECT_EQ(contacts(), (QStringList{"|Older|||0|0", "Ann|Lee|Leeds|n1|20000229|1", "Dee|Eve|YORK||20010101|0"}));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM City WHERE City = 'Leeds'")).toInt(), 1);
    const QString errors = path() + QStringLiteral(".errors.csv");
    EXPECT_EQ(first.errorFile, errors);
    EXPECT_EQ(
        QString::fromUtf8(readFile(errors)),
        QStringLiteral("\"Line\",\"Reason\",\"Forename\",\"Surname\",\"City\",\"Notes\",\"Date of Birth\",\"Sex\"\r\n"
                       "3,\"Surname is empty.\",\"Bob\",\"\",\"York\",\"\",\"\",\"m\"\r\n"
                       "4,\"Date of Birth: '31/02/2000' is no date (DD/MM/YYYY).\",\"Cy\",\"Day\",\"\",\"\","
                       "\"31/02/2000\",\"\"\r\n"));
    ASSERT_FALSE(r.messageTexts().isEmpty());
    EXPECT_EQ(r.messageTexts().last(), QStringLiteral("Import complete:\n2 Records where imported.\n0 Records where "
                                                      "updated.\n0 Records where skipped.\n2 Records where refused; "
                                                      "each is listed with its reason in '")
                                           + errors + QStringLiteral("'."));

    // The same line again is skipped; the same keys with other fields ask, and Yes updates.
    r.clear();
    r.answerMessage(dlg::Yes);
    r.answerMessage(dlg::No);
    const CsvImportTotals second = import(Header
                                          + "\"ann\",\"LEE\",\"Leeds\",\"N1\",\"29/02/2000\",\"f\"\r\n"
                                            "\"Ann\",\"Lee\",\"Leeds\",\"n2\",\"29/02/2000\",\"Female\"\r\n"
                                            "\"Dee\",\"Eve\",\"York\",\"other\",\"\",\"\"\r\n");
    EXPECT_EQ(second.skipped, 1);
    EXPECT_EQ(second.updated, 1);
    EXPECT_EQ(second.imported, 0);
    const QStringList asked = r.messageTexts();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], QStringLiteral("Ann,Lee already exists.\nOkay to update?"));
    EXPECT_EQ(r.messages()[0].style, dlg::YesNo + dlg::Question);
    EXPECT_EQ(asked[1], QStringLiteral("Dee,Eve already exists.\nOkay to update?"));
    EXPECT_EQ(contacts(), (QStringList{"|Older|||0|0", "Ann|Lee|Leeds|n2|20000229|1", "Dee|Eve|YORK||20010101|0"}));
}

// PostgreSQL writes 256 rows a statement, each sent while the next lines are read: a refused
// line just before the boundary, and updates of rows already sent, still pending or written
// in the same batch, leave each row as its last line wrote it.
TEST_P(CsvImport, LinesAcrossWriteBatchesKeepTheirOrderAndLastValues)
{
    if (!m_ready)
        return;
    const auto line = [](int i, const QString& notes = {}) {
        return QStringLiteral("\"F%1\",\"S%1\",\"Town%2\",\"%3\",\"\",\"\"\r\n").arg(i).arg(i % 3).arg(notes).toUtf8();
    };
    QByteArray bytes = Header;
    for (int i = 1; i <= 255; ++i)
        bytes += line(i);
    bytes += "\"F256\",\"\",\"Town0\",\"\",\"\",\"\"\r\n"; // refused
    bytes += line(257);                                    // the first batch is full
    bytes += line(1, QStringLiteral("n1")) + line(257, QStringLiteral("n257")) + line(2);
    for (int i = 261; i <= 600; ++i)
        bytes += line(i);
    bytes += line(300, QStringLiteral("n300")) + line(600, QStringLiteral("n600"));
    dlg::Responder r;
    for (int i = 0; i < 4; ++i)
        r.answerMessage(dlg::Yes);
    const CsvImportTotals totals = import(bytes);
    EXPECT_TRUE(totals.committed);
    EXPECT_EQ(totals.imported, 596);
    EXPECT_EQ(totals.updated, 4);
    EXPECT_EQ(totals.skipped, 1);
    EXPECT_EQ(totals.refused, 1);
    QStringList expected;
    for (int i = 1; i <= 600; ++i) {
        if (i == 256 || (i > 257 && i < 261))
            continue;
        const QString notes = i == 1 || i == 257 || i == 300 || i == 600 ? QStringLiteral("n%1").arg(i) : QString();
        expected << QStringLiteral("F%1|S%1|Town%2|%3|0|0").arg(i).arg(i % 3).arg(notes);
    }
    EXPECT_EQ(contacts(), expected); // in the order of their keys: the order of their lines
    EXPECT_EQ(
        QString::fromUtf8(readFile(totals.errorFile)),
        QStringLiteral("\"Line\",\"Reason\",\"Forename\",\"Surname\",\"City\",\"Notes\",\"Date of "
                       "Birth\",\"Sex\"\r\n257,\"Surname is empty.\",\"F256\",\"\",\"Town0\",\"\",\"\",\"\"\r\n"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM City")).toInt(), 4);
}

// The import after its preview, by the engine's mark (SQLite), makes only the preview's writes
// where nothing was written since it read the database: what is stored, new names in the order
// met, is what working every line out again stores. A write meanwhile, of this copy's own
// connection too, has every line worked out again, and where a line's outcome moved the preview
// is shown again.
TEST_P(CsvImport, AfterThePreviewTheImportStoresWhatWorkingItOutAgainStores)
{
    if (!m_ready)
        return;
    const QByteArray bytes = Header
                             + "\"Ann\",\"Lee\",\"Leeds\",\"a\",\"\",\"\"\r\n"
                               "\"Bob\",\"Roe\",\"york\",\"\",\"\",\"\"\r\n"
                               "\"Cy\",\"Day\",\"LEEDS\",\"\",\"\",\"\"\r\n"
                               "\"Ann\",\"Lee\",\"Hull\",\"b\",\"\",\"F\"\r\n"
                               "\"Dee\",\"\",\"Leeds\",\"\",\"\",\"\"\r\n"
                               "\"Bob\",\"Roe\",\"York\",\"\",\"\",\"\"\r\n"
                               "\"Old\",\"Timer\",\"Wick\",\"n\",\"\",\"\"\r\n"
                               "\"Cy\",\"Day\",\"Leeds\",\"x\",\"\",\"\"\r\n"
                               "\"Eve\",\"Fox\",\"York\",\"\",\"\",\"\"\r\n";
    const bool marked = !ado::writeMark(db()).isEmpty();
    const QStringList stored{"Old|Timer|Wick|n|0|0", "Ann|Lee|Hull|b|0|1", "Bob|Roe|York||0|0", "Cy|Day|Leeds||0|0",
                             "Eve|Fox|York||0|0"};
    const struct {
        const char* name;
        const char* meanwhile; // run by this copy while the first preview is open
        QList<bool> previews;  // each preview's changedMeanwhile
        QStringList changed;   // the lines the last preview marks: line, before, now
        qint64 imported, skipped;
        QStringList contacts;
        int reads; // of the contacts' rows, by the preview and the import
    } cases[] = {
        {"nothing written", "", {false}, {}, 4, 1, stored, marked ? 1 : 2},
        {"a write changing nothing", "UPDATE Version SET DBVersion = DBVersion", {false}, {}, 4, 1, stored, 2},
        {"a line's contact stored",
         "INSERT INTO Contacts (Cust_Forename, Cust_Surname, Cust_City) SELECT 'Eve', 'Fox', City_ID FROM City WHERE "
         "City = 'York'",
         {false, true},
         {"10|Imported|Skipped"},
         3,
         2,
         {"Old|Timer|Wick|n|0|0", "Eve|Fox|York||0|0", "Ann|Lee|Hull|b|0|1", "Bob|Roe|York||0|0", "Cy|Day|Leeds||0|0"},
         marked ? 3 : 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM Contacts WHERE ContactRef > 1"));
        db().execute(QStringLiteral("DELETE FROM City WHERE City_ID > 1"));
        db().execute(QStringLiteral("INSERT INTO City (City) VALUES ('York')"));
        db().execute(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, Cust_City) SELECT 'Old', "
                                    "'Timer', City_ID FROM City WHERE City = 'York'"));
        dlg::Responder r;
        r.answerMessage(dlg::Yes); // Ann Lee
        r.answerMessage(dlg::Yes); // Old Timer
        r.answerMessage(dlg::No);  // Cy Day
        QList<bool> previews;
        QStringList changed;
        int reads = 0;
        ado::Connection::setFaultInjector([&](const QString& sql) {
            reads += sql.contains(QLatin1String("FROM Contacts WHERE ContactRef > 1")) ? 1 : 0;
            return false;
        });
        const CsvImportTotals t = import(bytes, [&](const CsvImportPreview& p) {
            previews << p.changedMeanwhile;
            changed.clear();
            for (const QStringList& line : p.changedLines)
                changed << line.join(u'|');
            if (previews.size() == 1 && *c.meanwhile)
                db().execute(QString::fromLatin1(c.meanwhile));
            return true;
        });
        ado::Connection::setFaultInjector({});
        EXPECT_TRUE(t.committed);
        EXPECT_EQ(previews, c.previews);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(t.imported, c.imported);
        EXPECT_EQ(t.updated, 2);
        EXPECT_EQ(t.skipped, c.skipped);
        EXPECT_EQ(t.refused, 1);
        EXPECT_EQ(contacts().join(u','), c.contacts.join(u',')); // in the order of their keys
        QStringList towns;
        auto rs = db().openRecordset(QStringLiteral("SELECT City FROM City WHERE City_ID > 1 ORDER BY City_ID"));
        for (; !rs->eof(); rs->moveNext())
            towns << rs->value(0).toString();
        EXPECT_EQ(towns, (QStringList{"York", "Leeds", "Hull", "Wick"}));
        EXPECT_EQ(reads, c.reads);
    }
}

TEST_P(CsvImport, DatesAreReadAsDayMonthYearFirst)
{
    if (!m_ready)
        return;
    const struct {
        const char* text;
        int stored; // -1: the line is refused
    } cases[] = {
        {"29/02/2000", 20000229}, {"1/2/2003", 20030201}, {"20240131", 20240131}, {"", 0},         {"29/02/2001", -1},
        {"2000-02-29", -1},       {"31/12/99", -1},       {"1/2/3/2004", -1},     {"2024013", -1}, {"x", -1},
    };
    dlg::Responder r;
    QByteArray bytes = Header;
    for (int i = 0; i < int(std::size(cases)); ++i)
        bytes += QStringLiteral("\"F%1\",\"S\",\"\",\"\",\"%2\",\"\"\r\n")
                     .arg(i)
                     .arg(QLatin1String(cases[i].text))
                     .toUtf8();
    const CsvImportTotals t = import(bytes);
    int refused = 0;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QVariant dob = db().scalar(QStringLiteral("SELECT Cust_DOB FROM Contacts WHERE Cust_Forename = ?"),
                                         {QStringLiteral("F%1").arg(i)});
        if (cases[i].stored < 0) {
            ++refused;
            EXPECT_FALSE(dob.isValid()) << cases[i].text;
        } else {
            EXPECT_EQ(dob.toInt(), cases[i].stored) << cases[i].text;
        }
    }
    EXPECT_EQ(t.refused, refused);
}

TEST_P(CsvImport, CancelledImportsLeaveEveryTableAsItWas)
{
    if (!m_ready)
        return;
    db().execute(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname) VALUES ('Ann', 'Lee')"));
    QByteArray bytes = Header;
    for (int i = 0; i < 600; ++i)
        bytes += QStringLiteral("\"F%1\",\"S%1\",\"Town%1\",\"\",\"\",\"\"\r\n").arg(i).toUtf8();
    const QStringList before = tablesPicture(db());

    { // "&Cancel" in the preview, after seeing the totals and the first rows
        dlg::Responder r;
        CsvImportPreview seen;
        EXPECT_FALSE(import(bytes, [&](const CsvImportPreview& p) {
                         seen = p;
                         return false;
                     }).committed);
        EXPECT_EQ(seen.imported, 600);
        EXPECT_EQ(seen.rows.size(), CsvPreviewRows);
        EXPECT_EQ(seen.columns, (QStringList{"Forename", "Surname", "City", "Notes", "Date of Birth", "Sex"}));
        EXPECT_EQ(seen.rows[2], (QStringList{"F2", "S2", "Town2", "", "", ""}));
        EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("The import was cancelled; nothing was changed.")});
        EXPECT_EQ(tablesPicture(db()), before);
    }
    { // Cancel in the progress dialog
        dlg::Responder r;
        EXPECT_FALSE(import(bytes, {}, [](qint64 done, qint64 total) { return done < total / 2; }).committed);
        EXPECT_EQ(tablesPicture(db()), before);
    }
    { // Cancel in the progress dialog once the preview was accepted, amid the import's writes
        dlg::Responder r;
        bool accepted = false;
        int inserts = 0; // of contacts, each stopping the import's writes no later than it should
        ado::Connection::setFaultInjector([&](const QString& sql) {
            inserts += sql.startsWith(QLatin1String("INSERT INTO Contacts")) ? 1 : 0;
            return false;
        });
        EXPECT_FALSE(import(
                         bytes, [&](const CsvImportPreview&) { return accepted = true; },
                         [&](qint64, qint64) { return !accepted; })
                         .committed);
        ado::Connection::setFaultInjector({});
        EXPECT_TRUE(accepted);
        EXPECT_LE(inserts, 256);
        EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("The import was cancelled; nothing was changed.")});
        EXPECT_EQ(tablesPicture(db()), before);
    }
    { // a failure at line 3, answered Cancel
        dlg::Responder r;
        r.answerMessage(dlg::Cancel);
        int inserts = 0;
        ado::Connection::setFaultInjector([&](const QString& sql) {
            return sql.startsWith(QLatin1String("INSERT INTO Contacts")) && ++inserts == 3;
        });
        EXPECT_FALSE(import(bytes).committed);
        ado::Connection::setFaultInjector({});
        ASSERT_FALSE(r.messages().isEmpty());
        EXPECT_EQ(r.messages()[0].style & dlg::RetryCancel, dlg::RetryCancel);
        EXPECT_EQ(tablesPicture(db()), before);
    }
    { // the same failure answered Retry imports everything once
        dlg::Responder r;
        r.answerMessage(dlg::Retry);
        int inserts = 0;
        ado::Connection::setFaultInjector([&](const QString& sql) {
            return sql.startsWith(QLatin1String("INSERT INTO Contacts")) && ++inserts == 3;
        });
        EXPECT_TRUE(import(bytes).committed);
        ado::Connection::setFaultInjector({});
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts")).toInt(), 602);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM City")).toInt(), 601);
    }
}

TEST_P(CsvImport, OrganisationsGetTheirLookupsAndSignedNumbers)
{
    if (!m_ready)
        return;
    const CsvSet set = shippedSet(QStringLiteral("Organisations"));
    writeFile(path(),
              "\"Name\",\"City\",\"Board\"\r\n\"Acme\",\"Leeds\",-3\r\n\"\",\"York\",1\r\n\"Beta\",\"\",\"x\"\r\n");
    dlg::Responder r;
    const CsvImportTotals t = Import_CSV_File(path(), {{"*1-ORGANNAME", true}, {"?2-CITY5", true}, {"?3-BOARD", true}},
                                              set.selectText, set.keyColumn, set.table);
    EXPECT_EQ(t.imported, 1);
    EXPECT_EQ(t.refused, 2);
    auto rs = db().openRecordset(QStringLiteral(
        "SELECT o.OrganName, ci.City, o.Board FROM Organisations o JOIN City ci ON ci.City_ID = o.City WHERE o.OrganRef > 1"));
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->text("OrganName"), QStringLiteral("Acme"));
    EXPECT_EQ(rs->value(1).toString(), QStringLiteral("Leeds"));
    EXPECT_EQ(rs->value(2).toInt(), -3);
    EXPECT_EQ(rs->recordCount(), 1);
    // A set may not write beyond its table, whatever the list says.
    r.clear();
    const QStringList before = tablesPicture(db());
    EXPECT_FALSE(Import_CSV_File(path(), {{"*1-ORGANNAME", true}}, set.selectText, QStringLiteral("UserRef"),
                                 QStringLiteral("Users"))
                     .committed);
    EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("Import failed, maybe an invalid SQL query was passed.")});
    EXPECT_EQ(tablesPicture(db()), before);
}

// Files as other programs write them, or broken (each a file of tests/fixtures/csv): what is
// stored, what is refused and why, and what the user is told.
TEST_P(CsvImport, MalformedAndForeignFilesStoreNothingWrong)
{
    if (!m_ready)
        return;
    const QString complete = QStringLiteral(
        "Import complete:\n%1 Records where imported.\n%2 Records where updated.\n0 "
        "Records where skipped.");
    const QString refused = QStringLiteral("\n%1 Records where refused; each is listed with its reason in '");
    const QString cannot = QStringLiteral("The file cannot be imported: ");
    const QString nothing = QStringLiteral("\nNothing was imported.");
    const QString notUtf8 = QStringLiteral("' holds bytes that are not UTF-8 (each shown as \uFFFD).");
    const QString notUtf16 = QStringLiteral("' holds bytes that are not UTF-16 (each shown as \uFFFD).");
    const QString not1252 = QStringLiteral(
        "' holds bytes that are neither UTF-8 nor Windows-1252 (each shown as \uFFFD).");
    const QString separated = QStringLiteral(
        "it is not comma-separated. Its header line holds no comma, and its fields seem to be separated by ");
    const QString nulHeader = QStringLiteral(
        "its header line holds NUL characters; a UTF-16 file must begin with its byte-order mark.");
    const struct {
        const char* file;
        QStringList existing; // forename|surname|city|notes, stored before the import
        QStringList stored;   // forename|surname|city|notes afterwards
        QStringList errors;   // line and reason of each refused line
        QString encoding;     // as the preview names it; empty: the file is refused whole
        QString message;      // the last message, up to the errors file's name
    } cases[] = {
        {"unclosed_quote.csv",
         {},
         {},
         {},
         {},
         cannot
             + QStringLiteral("the quoted field that starts on line 2 is never closed, so the lines after it cannot "
                              "be read.")
             + nothing},
        // Refused before "Ann,Lee already exists. Okay to update?" is asked: no answer is thrown away.
        {"question_then_unclosed_quote.csv",
         {"Ann|Lee|Leeds|n1"},
         {"Ann|Lee|Leeds|n1"},
         {},
         {},
         cannot
             + QStringLiteral("the quoted field that starts on line 4 is never closed, so the lines after it cannot "
                              "be read.")
             + nothing},
        {"semicolons.csv", {}, {}, {}, {}, cannot + separated + QStringLiteral("semicolons.") + nothing},
        {"tabs.csv", {}, {}, {}, {}, cannot + separated + QStringLiteral("tabs.") + nothing},
        // Read with commas, the quoted title's comma gives two fields and no required name.
        {"semicolons_with_a_comma_in_a_title.csv",
         {},
         {},
         {},
         {},
         cannot
             + QStringLiteral("it is not comma-separated. Its header line gives Forename and Surname only when its "
                              "fields are read as separated by semicolons.")
             + nothing},
        // More fields by semicolons, but the required names by commas: comma-separated.
        {"commas_with_semicolons_in_a_title.csv",
         {},
         {"Ann|Lee|Leeds|n1"},
         {},
         QStringLiteral("UTF-8"),
         complete.arg(1).arg(0)},
        {"header_not_utf8.csv",
         {},
         {},
         {},
         {},
         cannot + QStringLiteral("it is read as UTF-8, but its header line holds bytes that are not UTF-8.") + nothing},
        {"text_after_quote.csv",
         {},
         {"Bob|Day|York|n2"},
         {"2,A closing quote is followed by other text before the next comma."},
         QStringLiteral("UTF-8"),
         complete.arg(1).arg(0) + refused.arg(1)},
        {"windows_1252.csv", {}, {"Zoë|Müller|Köln|€ 5"}, {}, QStringLiteral("Windows-1252"), complete.arg(1).arg(0)},
        // Windows-1252 whose É», É… and Â’ are well-formed UTF-8 by chance: the whole file decides.
        {"windows_1252_with_utf8_pairs.csv",
         {},
         {"Ann|Dupré|«CAFÉ»|été", "Bob|PÂ’s|Leeds|CAFÉ…"},
         {},
         QStringLiteral("Windows-1252"),
         complete.arg(2).arg(0)},
        // Well-formed UTF-8 throughout by chance (É…, É and a no-break space, ß“): in UTF-8 rare
        // letters (Ʌ, ɠ, an NKo letter), in Windows-1252 capitals before symbols.
        {"windows_1252_capitals_before_symbols.csv",
         {},
         {"Ann|CAFÉ…|Leeds|n1", "Bob|JOSÉ\u00A0DAY|York|Gruß“ n2"},
         {},
         QStringLiteral("Windows-1252"),
         complete.arg(2).arg(0)},
        {"utf8_without_mark.csv", {}, {"Zoë|Müller|Köln|n"}, {}, QStringLiteral("UTF-8"), complete.arg(1).arg(0)},
        {"utf16_with_mark.csv", {}, {"Zoë|Müller|Köln|n"}, {}, QStringLiteral("UTF-16"), complete.arg(1).arg(0)},
        // A surrogate without its other half: each engine would store something else of it.
        {"utf16_lone_surrogates.csv",
         {},
         {"Di|Fay|Hull|\U0001F600"},
         {"2,Notes: 'x\uFFFDy" + notUtf16, "3,Surname: 'Da\uFFFDy" + notUtf16},
         QStringLiteral("UTF-16"),
         complete.arg(1).arg(0) + refused.arg(2)},
        // The five bytes Windows-1252 leaves undefined: a file of another code page ("M\x81ller"
        // is an MS-DOS "Müller"), refused line by line rather than stored as control characters.
        {"windows_1252_undefined_bytes.csv",
         {},
         {"Bob|Day|York|€ 5"},
         {"2,Surname: 'M\uFFFDller" + not1252, "4,Notes: 'a\uFFFD" + not1252, "5,Notes: 'b\uFFFD" + not1252,
          "6,Notes: 'c\uFFFD" + not1252, "7,Notes: 'd\uFFFD" + not1252},
         QStringLiteral("Windows-1252"),
         complete.arg(1).arg(0) + refused.arg(5)},
        // Marked as UTF-8, or holding UTF-8 elsewhere: a byte that is not UTF-8 refuses its line
        // rather than being stored as a replacement character or turning the whole file into
        // Windows-1252 ("ZoÃ«").
        {"utf8_mark_with_bytes_not_utf8.csv",
         {},
         {"Bob|Day|York|n2"},
         {"2,Notes: 'caf\uFFFD" + notUtf8},
         QStringLiteral("UTF-8"),
         complete.arg(1).arg(0) + refused.arg(1)},
        {"utf8_with_a_stray_windows_1252_byte.csv",
         {},
         {"Zoë|Lee|Köln|n1", "Bob|Day|York|n4"},
         {"3,Surname: 'M\uFFFDller" + notUtf8, "4,Surname: 'Day \uFFFD" + notUtf8},
         QStringLiteral("UTF-8"),
         complete.arg(2).arg(0) + refused.arg(2)},
        {"utf8_with_one_windows_1252_line.csv",
         {},
         {"Zoë|Müller|Köln|n1", "Renée|François|Orléans|n2"},
         {"4,Surname: 'Dupr\uFFFD" + notUtf8},
         QStringLiteral("UTF-8"),
         complete.arg(2).arg(0) + refused.arg(1)},
        // One good line outweighs two broken ones: the good is stored, the broken refused.
        {"utf8_with_two_windows_1252_lines.csv",
         {},
         {"Zoë|Lee|Leeds|n1"},
         {"3,Surname: 'M\uFFFDller" + notUtf8, "4,Surname: 'Dupr\uFFFD" + notUtf8},
         QStringLiteral("UTF-8"),
         complete.arg(1).arg(0) + refused.arg(2)},
        {"field_counts.csv",
         {},
         {"Di|Fay|two\r\nlines|n4"},
         {"2,The line has 5 fields where the header has 4.", "3,The line has 2 fields where the header has 4.",
          "4,The line has 5 fields where the header has 4.", "7,The line has 3 fields where the header has 4."},
         QStringLiteral("UTF-8"),
         complete.arg(1).arg(0) + refused.arg(4)},
        {"nul_character.csv",
         {},
         {"Bob|Day|York|n2"},
         {"2,Forename holds a NUL character."},
         QStringLiteral("UTF-8"),
         complete.arg(1).arg(0) + refused.arg(1)},
        // Control characters that arrive as well-formed UTF-8: ESC of a terminal's colour, the
        // C1 controls, a bell; tab and a no-break space are text.
        {"control_characters.csv",
         {},
         {"Cy|Day|Hull|a\tb", "Fi|Ho\u00A0Ng|Leeds|\u00E9"},
         {"2,Surname holds the control character U+001B.", "3,Surname holds the control character U+0081.",
          "5,Notes holds the control character U+009F.", "6,City holds the control character U+0007."},
         QStringLiteral("UTF-8"),
         complete.arg(2).arg(0) + refused.arg(4)},
        // DEL is a control character too.
        {"del_character.csv",
         {},
         {"Bob|Day|York|n2"},
         {"2,Surname holds the control character U+007F.", "4,Notes holds the control character U+007F."},
         QStringLiteral("UTF-8"),
         complete.arg(1).arg(0) + refused.arg(2)},
        // A header holding NUL: a UTF-16 file without its mark, or a NUL inside one title.
        {"utf16_without_mark.csv", {}, {}, {}, {}, cannot + nulHeader + nothing},
        {"nul_in_a_title.csv", {}, {}, {}, {}, cannot + nulHeader + nothing},
        // Its column would match no field and be left out unsaid.
        {"control_character_in_a_title.csv",
         {},
         {},
         {},
         {},
         cannot + QStringLiteral("the title of column 3 holds the control character U+001B.") + nothing},
        // So would a quoted title's tab or line break.
        {"tab_in_a_title.csv",
         {},
         {},
         {},
         {},
         cannot + QStringLiteral("the title of column 3 holds the control character U+0009.") + nothing},
        {"line_break_in_a_title.csv",
         {},
         {},
         {},
         {},
         cannot + QStringLiteral("the title of column 4 holds the control character U+000D.") + nothing},
    };
    const auto storedRows = [&] {
        QStringList stored;
        auto rs = db().openRecordset(QStringLiteral(
            "SELECT c.Cust_Forename, c.Cust_Surname, ci.City, c.Cust_Notes FROM Contacts c JOIN City ci ON "
            "ci.City_ID = c.Cust_City WHERE c.ContactRef > 1 ORDER BY c.ContactRef"));
        for (; !rs->eof(); rs->moveNext())
            stored << QStringList{rs->value(0).toString(), rs->value(1).toString(), rs->value(2).toString(),
                                  rs->value(3).toString()}
                          .join(u'|');
        return stored;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        db().execute(QStringLiteral("DELETE FROM Contacts WHERE ContactRef > 1"));
        for (const QString& row : c.existing) {
            const QStringList f = row.split(u'|');
            QHash<QString, qint32> cities;
            const qint32 city = Table_Fix(cities, f[2], QStringLiteral("City"), QStringLiteral("City"),
                                          QStringLiteral("City_ID"), QString());
            db().execute(QStringLiteral("INSERT INTO Contacts (Cust_Forename, Cust_Surname, Cust_City, Cust_Notes) "
                                        "VALUES (?, ?, ?, ?)"),
                         {f[0], f[1], city, f[3]});
        }
        QFile::remove(path() + QStringLiteral(".errors.csv"));
        const QStringList before = tablesPicture(db());
        dlg::Responder r; // asks no question: one would fail the test
        CsvImportPreview seen;
        bool previewed = false;
        const CsvImportTotals t = import(
            readFile(QStringLiteral(TB_SOURCE_DIR "/tests/fixtures/csv/") + QLatin1String(c.file)),
            [&](const CsvImportPreview& p) {
                seen = p;
                previewed = true;
                return true;
            });
        EXPECT_EQ(storedRows(), c.stored);
        EXPECT_EQ(t.committed, previewed);
        EXPECT_EQ(previewed ? seen.encoding : QString(), c.encoding);
        if (c.encoding.isEmpty()) {
            EXPECT_EQ(tablesPicture(db()), before); // no look-up either
        }
        QStringList errors;
        CsvReader errorsFile(QString::fromUtf8(readFile(path() + QStringLiteral(".errors.csv"))));
        for (QStringList fields; errorsFile.next(fields);) {
            if (errorsFile.recordNumber() > 1 && fields.size() > 1)
                errors << fields[0] + QLatin1Char(',') + fields[1];
        }
        EXPECT_EQ(errors, c.errors);
        QStringList previewErrors;
        for (const QStringList& e : seen.refusals)
            previewErrors << e.join(u',');
        EXPECT_EQ(previewErrors, c.errors); // the same, before Commit
        ASSERT_FALSE(r.messageTexts().isEmpty());
        EXPECT_TRUE(r.messageTexts().last().startsWith(c.message)) << r.messageTexts().last().toStdString();
        EXPECT_EQ(r.messages().size(), 1) << r.messageTexts().join(u'/').toStdString();
    }
}

TB_ENGINE_TESTS(CsvImport);

} // namespace
