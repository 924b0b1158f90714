/*
 * Runs OdbcIni against unixODBC itself, with a temporary folder as the system configuration, and
 * compares what was written, refused or removed with what reads back. The fixture makes a new
 * sandbox for each test, which empties odbc.ini and lists both drivers again, so the tests do not
 * see each other's data sources. Text put straight into odbc.ini goes through the sandbox's
 * writeOdbcIni, which also makes unixODBC drop the values it keeps.
 */
#include "platform/OdbcSandbox.h"
#include "platform/registry/OdbcIni.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <odbcinst.h>

using reg::OdbcIni;

namespace {

class OdbcIniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sandbox = std::make_unique<tbtest::OdbcSandbox>();
        // A fatal failure in SetUp makes googletest skip the test body, so no test writes to a
        // configuration outside the sandbox.
        ASSERT_TRUE(sandbox->ready()) << "unixODBC was bound to another ODBCSYSINI before the sandbox";
    }
    std::unique_ptr<tbtest::OdbcSandbox> sandbox;
};

TEST_F(OdbcIniTest, WrittenValuesReadBackAtOnce)
{
    ASSERT_TRUE(OdbcIni::setValue(OdbcIni::DataSources, QStringLiteral("Accounts"), QStringLiteral("Database"),
                                  QStringLiteral("/data/one.db")));
    // This read also gives unixODBC a value to keep; without it the read after the second write
    // could not come back stale.
    EXPECT_EQ(OdbcIni::value(OdbcIni::DataSources, QStringLiteral("Accounts"), QStringLiteral("Database")),
              QStringLiteral("/data/one.db"));
    // unixODBC keeps values it has read; a change made through it must not read stale.
    ASSERT_TRUE(OdbcIni::setValue(OdbcIni::DataSources, QStringLiteral("Accounts"), QStringLiteral("Database"),
                                  QStringLiteral("/data/two.db")));
    EXPECT_EQ(OdbcIni::value(OdbcIni::DataSources, QStringLiteral("Accounts"), QStringLiteral("Database")),
              QStringLiteral("/data/two.db"));
    EXPECT_TRUE(sandbox->odbcIni().contains(QStringLiteral("Database=/data/two.db")));

    ASSERT_TRUE(OdbcIni::removeKey(OdbcIni::DataSources, QStringLiteral("Accounts"), QStringLiteral("Database")));
    // Tests for null, not empty: a key left behind with no value would pass isEmpty.
    EXPECT_TRUE(OdbcIni::value(OdbcIni::DataSources, QStringLiteral("Accounts"), QStringLiteral("Database")).isNull());
}

TEST_F(OdbcIniTest, ListsSectionsAndKeysInFileOrder)
{
    // Zeta stands before Alpha so that a sorted list would fail, and Database has no value so that
    // present but empty can be told from missing.
    sandbox->writeOdbcIni(QStringLiteral("[ODBC Data Sources]\nZeta=SQLite3\nAlpha=SQLite3\n\n"
                                         "[Zeta]\nDriver=SQLite3\nDatabase=\nDescription=Last\n\n"
                                         "[Alpha]\nDriver=SQLite3\n"));
    // unixODBC leaves its list of data sources out of the sections.
    EXPECT_EQ(OdbcIni::sections(OdbcIni::DataSources), (QStringList{QStringLiteral("Zeta"), QStringLiteral("Alpha")}));
    EXPECT_EQ(OdbcIni::keys(OdbcIni::DataSources, QStringLiteral("ODBC Data Sources")),
              (QStringList{QStringLiteral("Zeta"), QStringLiteral("Alpha")}));
    // Names match whatever their case, but only whole: zeta finds [Zeta], while Alph below does
    // not find [Alpha].
    EXPECT_EQ(OdbcIni::keys(OdbcIni::DataSources, QStringLiteral("zeta")),
              (QStringList{QStringLiteral("Driver"), QStringLiteral("Database"), QStringLiteral("Description")}));
    EXPECT_TRUE(OdbcIni::keys(OdbcIni::DataSources, QStringLiteral("Nothing")).isEmpty());
    EXPECT_TRUE(OdbcIni::hasSection(OdbcIni::DataSources, QStringLiteral("ALPHA")));
    EXPECT_FALSE(OdbcIni::hasSection(OdbcIni::DataSources, QStringLiteral("Alph")));

    // Present but empty differs from missing.
    const QString empty = OdbcIni::value(OdbcIni::DataSources, QStringLiteral("Zeta"), QStringLiteral("Database"));
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(OdbcIni::value(OdbcIni::DataSources, QStringLiteral("Zeta"), QStringLiteral("UID")).isNull());
    EXPECT_TRUE(OdbcIni::value(OdbcIni::DataSources, QStringLiteral("Nothing"), QStringLiteral("Driver")).isNull());
    EXPECT_EQ(OdbcIni::value(OdbcIni::DataSources, QStringLiteral("ZETA"), QStringLiteral("description")),
              QStringLiteral("Last"));

    ASSERT_TRUE(OdbcIni::removeSection(OdbcIni::DataSources, QStringLiteral("Zeta")));
    EXPECT_FALSE(OdbcIni::hasSection(OdbcIni::DataSources, QStringLiteral("Zeta")));
    EXPECT_TRUE(OdbcIni::value(OdbcIni::DataSources, QStringLiteral("Zeta"), QStringLiteral("Description")).isNull());
}

TEST_F(OdbcIniTest, LongListsAreComplete)
{
    QString text;
    // The names take 70,890 bytes with a terminator each (57,000 for the fixed text, 10,890 for
    // the digits, 3,000 terminators), so a single 64 KiB buffer would cut the list short.
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("[Data source number %1]\nDriver=SQLite3\n").arg(i);
    sandbox->writeOdbcIni(text);
    const QStringList names = OdbcIni::sections(OdbcIni::DataSources);
    ASSERT_EQ(names.size(), 3000);
    EXPECT_EQ(names.last(), QStringLiteral("Data source number 2999"));
}

TEST_F(OdbcIniTest, RefusesTextsTheFileWouldReadOtherwise)
{
    const QString before = sandbox->odbcIni();
    struct Case {
        QString section, key, value;
    };
    // Written as they stand, these would change the file's structure: "x.db\n[Other]" would end
    // the value at x.db and open a section Other, and the key "Key=Value" with x gives the line
    // Key=Value=x, which reads as Key holding "Value=x". The file must come out unchanged from all
    // the refusals.
    const QList<Case> cases = {
        {QStringLiteral("A"), QStringLiteral("Database"), QStringLiteral("x.db\n[Other]")},
        {QStringLiteral("A"), QStringLiteral("Database"), QStringLiteral("x.db\rDriver=evil")},
        {QStringLiteral("A"), QStringLiteral("Description"), QStringLiteral("a [b]")},
        {QStringLiteral("A]"), QStringLiteral("Driver"), QStringLiteral("SQLite3")},
        {QStringLiteral("[A"), QStringLiteral("Driver"), QStringLiteral("SQLite3")},
        {QStringLiteral("A"), QStringLiteral("Key=Value"), QStringLiteral("x")},
        {QStringLiteral("A"), QStringLiteral("Key\nMore"), QStringLiteral("x")},
        {QStringLiteral(""), QStringLiteral("Driver"), QStringLiteral("x")},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(OdbcIni::setValue(OdbcIni::DataSources, c.section, c.key, c.value))
            << c.section.toStdString() << "/" << c.key.toStdString();
        EXPECT_FALSE(OdbcIni::lastError().isEmpty());
    }
    EXPECT_EQ(sandbox->odbcIni(), before);
    // The other side of the rule: a check that banned punctuation or letters beyond ASCII
    // wholesale would fail here.
    EXPECT_TRUE(OdbcIni::isStorable(QStringLiteral("Zoë's file; (copy) {1} @home?")));
}

TEST_F(OdbcIniTest, KeepsTextsBeyondAscii)
{
    // The euro sign is not in Latin-1 and takes three bytes in UTF-8, so a conversion through
    // Latin-1 or a mix-up of bytes and letters shows.
    const QString file = QStringLiteral("/home/zoë/Données/cours €.db");
    ASSERT_TRUE(OdbcIni::setValue(OdbcIni::DataSources, QStringLiteral("Cours Zoë"), QStringLiteral("Database"), file));
    EXPECT_EQ(OdbcIni::value(OdbcIni::DataSources, QStringLiteral("Cours Zoë"), QStringLiteral("Database")), file);
    EXPECT_TRUE(OdbcIni::sections(OdbcIni::DataSources).contains(QStringLiteral("Cours Zoë")));
}

TEST_F(OdbcIniTest, ListsInstalledDriversAndRestoresTheConfigMode)
{
    const QStringList drivers = OdbcIni::installedDrivers();
    EXPECT_TRUE(drivers.contains(QStringLiteral("SQLite3")));
    EXPECT_TRUE(drivers.contains(QStringLiteral("PostgreSQL Unicode")));
    EXPECT_TRUE(OdbcIni::value(OdbcIni::Drivers, QStringLiteral("SQLite3"), QStringLiteral("Driver"))
                    .endsWith(QStringLiteral("/libsqlite3odbc.so")));
    OdbcIni::setValue(OdbcIni::DataSources, QStringLiteral("A"), QStringLiteral("Driver"), QStringLiteral("SQLite3"));
    // ODBC_BOTH_DSN is 0, so a start at 0 would pass even if the call left the variable alone.
    UWORD mode = 99;
    ASSERT_TRUE(SQLGetConfigMode(&mode));
    EXPECT_EQ(mode, ODBC_BOTH_DSN);
}

TEST_F(OdbcIniTest, UserDataSourcesAreNotSeen)
{
    // The sandbox set ODBCINI to this path, so a lookup that took in the user's file could find
    // [Mine]. The next sandbox empties it.
    QFile user(sandbox->folder() + QStringLiteral("/user-odbc.ini"));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("[Mine]\nDriver=SQLite3\nDatabase=/tmp/mine.db\n");
    user.close();
    EXPECT_FALSE(OdbcIni::hasSection(OdbcIni::DataSources, QStringLiteral("Mine")));
    EXPECT_TRUE(OdbcIni::value(OdbcIni::DataSources, QStringLiteral("Mine"), QStringLiteral("Database")).isNull());
}

} // namespace
