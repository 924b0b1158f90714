/*
 * Checks how ReadCsvMap turns a map file into CsvSet records, and how it refuses a bad one. Most
 * cases write a small map into a temporary directory, read its English section and compare either
 * the parsed sets or the line number and text in the problem string. The refusal cases start from
 * one good text, so its line order is tied to the numbers they expect. The last test reads the map
 * in the source tree and runs each set's selectText through db(), which shows that the declared
 * fields match real result columns.
 */
#include "TestSupport.h"
#include "core/GlobalCode.h"
#include "transfer/CsvMap.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString shippedMap()
{
    return QStringLiteral(TB_SOURCE_DIR "/data/system/csvmap.dat");
}

// The directory must outlive the returned path, because QTemporaryDir removes its contents when
// destroyed. A second call with the same directory overwrites the first map.
QString writeMap(const QTemporaryDir& dir, const QString& body)
{
    const QString path = dir.filePath(QStringLiteral("csvmap.dat"));
    QFile f(path);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns QString. Without QIODevice::Text the \r\n endings reach the
    // disk unchanged.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(body.toUtf8());
    return path;
}

// A set that passes every check; the cases below change one line of it.
const char* const GoodSet
    = "; remark\r\n"
      "[other]\r\n[!9]=Not read\r\n"
      "  [English]  \r\n"
      "[!1]=People\r\n"
      "[*CUST_SURNAME]=Surname\r\n"
      "remark without the mark\r\n"
      "[?CITY]=City\r\n"
      "[$]=SELECT c.Cust_Surname, ci.City AS City FROM Contacts c LEFT JOIN City ci ON ci.City_ID = "
      "c.Cust_City\r\n"
      "[#]=Contacts\r\n"
      "[%]=ContactRef\r\n"
      "[&]=5\r\n"
      "[END]\r\n"
      "[EndEnglish]\r\n"
      "[!2]=After the section\r\n";

// The text also holds [!9] under another section and [!2] after [EndEnglish], so a size of 1 shows
// that neither leaked in. The padded section line must still be recognised.
TEST(CsvMap, ReadsSetsOfTheSectionOnly)
{
    QTemporaryDir dir;
    QList<CsvSet> sets;
    QString problem;
    ASSERT_TRUE(ReadCsvMap(writeMap(dir, QString::fromLatin1(GoodSet)), QStringLiteral("English"), sets, problem))
        << problem.toStdString();
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets[0].number, 1);
    EXPECT_EQ(sets[0].name, QStringLiteral("People"));
    ASSERT_EQ(sets[0].fields.size(), 2);
    EXPECT_EQ(sets[0].fields[0].key, QStringLiteral("CUST_SURNAME"));
    // The mark before the name decides this: [*CUST_SURNAME] gives a key field, [?CITY] an
    // ordinary one.
    EXPECT_TRUE(sets[0].fields[0].isKey);
    EXPECT_EQ(sets[0].fields[1].title, QStringLiteral("City"));
    EXPECT_FALSE(sets[0].fields[1].isKey);
    EXPECT_EQ(sets[0].table, QStringLiteral("Contacts"));
    EXPECT_EQ(sets[0].keyColumn, QStringLiteral("ContactRef"));
    EXPECT_EQ(sets[0].defaultMask, 5);
    // Lines count from 1 over the whole file, remarks and other sections included: [!1]=People is
    // the fifth line.
    EXPECT_EQ(sets[0].line, 5);
}

TEST(CsvMap, RefusesAnySetThatReachesBeyondContactsAndOrganisations)
{
    const struct {
        const char* from;
        const char* to;
        int line;
    } cases[] = {
        {"[#]=Contacts", "[#]=Users", 10},
        {"[%]=ContactRef", "[%]=SecurityRights", 11},
        {"[?CITY]=City", "[*SECURITYRIGHTS]=Rights", 8},
        {"[?CITY]=City", "[?CUST_CITY]=City number", 8},
        {"[?CITY]=City", "[?CONTACTREF]=Key", 8},
        {"[?CITY]=City", "[?CUST_SURNAME]=Twice", 8},
        {"[?CITY]=City", "[?123]=Digits", 8},
        {"[$]=SELECT c.Cust_Surname", "[$]=SELECT u.UserName AS Cust_Surname FROM Users u --", 9},
        {"[$]=SELECT c.Cust_Surname", "[$]=select name AS Cust_Surname from sqlite_master --", 9},
        {"[$]=SELECT c.Cust_Surname", "[$]=SELECT tablename AS Cust_Surname FROM pg_tables --", 9},
        {"[$]=SELECT c.Cust_Surname", "[$]=DELETE FROM Contacts --", 9},
        {"[$]=SELECT c.Cust_Surname", "[$]=SELECT 1; DELETE FROM Contacts; SELECT c.Cust_Surname", 9},
        {"[#]=Contacts\r\n", "", 12},
        {"[%]=ContactRef\r\n", "", 12},
        {"[&]=5", "[&]=2147483647", 12},
        {"[END]\r\n", "", 5},
        {"[!1]=People", "[!2]=People", 5},
    };
    for (const auto& c : cases) {
        QString body = QString::fromLatin1(GoodSet);
        const QString from = QString::fromLatin1(c.from);
        // Guards the table against edits to GoodSet: without a match, indexOf would give -1 and
        // the case would no longer test its change.
        ASSERT_TRUE(body.contains(from)) << c.from;
        body.replace(body.indexOf(from), from.size(), QString::fromLatin1(c.to));
        QTemporaryDir dir;
        QList<CsvSet> sets;
        QString problem;
        EXPECT_FALSE(ReadCsvMap(writeMap(dir, body), QStringLiteral("English"), sets, problem)) << c.to;
        EXPECT_TRUE(sets.isEmpty());
        EXPECT_TRUE(
            problem.startsWith(QStringLiteral("csvmap.dat, line ") + QString::number(c.line) + QStringLiteral(": ")))
            << c.to << " -> " << problem.toStdString();
        EXPECT_TRUE(problem.endsWith(QStringLiteral(" cannot be used."))) << problem.toStdString();
    }
}

TEST(CsvMap, RefusesMoreThanThirtyFields)
{
    QString body = QStringLiteral("[english]\r\n[!1]=Wide\r\n");
    const QStringList cols = {"CUST_FORENAME", "CUST_SURNAME", "CUST_ADDR1",  "CUST_ADDR2",  "CUST_ADDR3", "CUST_ADDR4",
                              "CUST_POSTCODE", "CUST_TELEVE",  "CUST_TELDAY", "CUST_TELEXT", "CUST_FAX",   "CUST_EMAIL",
                              "CUST_URL",      "CUST_NOTES",   "JOBTITLE",    "REFERENCEID", "ALTREF1",    "ALTREF2",
                              "ALTREF3",       "ALTREF4",      "CUST_DOB",    "CUST_SEX",    "TITLE",      "CITY",
                              "COUNTY",        "COUNTRY",      "TYPE",        "ORGANNAME"};
    for (const QString& c : cols)
        body += QStringLiteral("[?") + c + QStringLiteral("]=") + c + QStringLiteral("\r\n");
    // The table comes last, so only the count can refuse the 31st field.
    body += QStringLiteral("[?X1]=a\r\n[?X2]=b\r\n[?X3]=c\r\n[#]=Contacts\r\n[%]=ContactRef\r\n[END]\r\n");
    QTemporaryDir dir;
    QList<CsvSet> sets;
    QString problem;
    EXPECT_FALSE(ReadCsvMap(writeMap(dir, body), QStringLiteral("English"), sets, problem));
    EXPECT_TRUE(problem.startsWith(QStringLiteral("csvmap.dat, line 33: [?X3]=c"))) << problem.toStdString();
}

// With no line to point at, the message must carry the full path instead. The directory exists but
// nothing is written into it.
TEST(CsvMap, AMissingFileIsNamed)
{
    QTemporaryDir dir;
    QList<CsvSet> sets;
    QString problem;
    const QString path = dir.filePath(QStringLiteral("csvmap.dat"));
    EXPECT_FALSE(ReadCsvMap(path, QStringLiteral("English"), sets, problem));
    EXPECT_TRUE(problem.contains(path)) << problem.toStdString();
}

class ShippedCsvMap : public tbtest::DbTest {};

TEST_P(ShippedCsvMap, EverySetPassesAndItsStatementRuns)
{
    if (!m_ready)
        return;
    QList<CsvSet> sets;
    QString problem;
    ASSERT_TRUE(ReadCsvMap(shippedMap(), QStringLiteral("English"), sets, problem)) << problem.toStdString();
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[0].name, QStringLiteral("Contacts"));
    EXPECT_EQ(sets[1].name, QStringLiteral("Organisations"));
    for (const CsvSet& set : sets) {
        // Opening the recordset runs the statement against the test database, so a wrong table or
        // column name shows up here.
        auto rs = db().openRecordset(set.selectText);
        for (const CsvSetField& f : set.fields) {
            bool found = false;
            // Only the column name is upper-cased, as engines may report it in a different case.
            // Field keys must therefore already be upper case to match.
            for (int i = 0; i < rs->fieldCount(); ++i)
                found = found || rs->fieldName(i).toUpper() == f.key;
            EXPECT_TRUE(found) << set.name.toStdString() << " " << f.key.toStdString();
        }
    }
}

TB_ENGINE_TESTS(ShippedCsvMap);

} // namespace
