/*
 * Starts two processes of this test executable that import the same CSV file into one database,
 * and checks that their rows are stored once. The parent passes file, database and barrier through
 * environment variables; each child prepares its import, writes a ready file and polls for the
 * barrier file. Once both are ready the parent writes the barrier, then reads the children's
 * messages from their standard output and counts the rows and towns. This is repeated for three
 * rounds, each with its own file, barrier and names, in the same database.
 */
#include "TransferTestSupport.h"
#include "platform/dialogs/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

namespace {

using namespace tbtest;

// Another copy of the program, run as this test executable: it opens the database named in
// its environment, waits at the barrier (a file) and imports the file, then writes every
// message it was shown to its output, one a line. Run alone it skips.
TEST(CsvImportRaceCopy, ImportsTheFileAtTheBarrier)
{
    const QString file = qEnvironmentVariable("TB_RACE_FILE");
    if (file.isEmpty())
        GTEST_SKIP() << "runs only as a copy CsvImportRace starts (TB_RACE_FILE not set)";
    ado::ConnectionSettings s;
    // Any value other than "pg" selects SQLite, and the dialect follows the engine.
    s.engine = qEnvironmentVariable("TB_RACE_ENGINE") == QLatin1String("pg") ? ado::Engine::Postgres
                                                                             : ado::Engine::Sqlite;
    s.dialect = s.engine == ado::Engine::Postgres ? ado::Dialect::Postgres : ado::Dialect::Sqlite;
    s.database = qEnvironmentVariable("TB_RACE_DB");
    s.host = qEnvironmentVariable("TB_RACE_HOST");
    s.port = qEnvironmentVariableIntValue("TB_RACE_PORT");
    s.user = qEnvironmentVariable("TB_RACE_USER");
    s.password = qEnvironmentVariable("TB_RACE_PASSWORD");
    ProgramFolder folder;
    DBConnection().open(s);
    dlg::Responder r;
    const CsvSet set = shippedSet(QStringLiteral("Contacts"));
    QStringList header;
    // The header is read and mapped before the barrier, so that little but the import itself is
    // left to do after it and the two copies really overlap.
    CsvReader(CsvTextFromBytes(readFile(file))).next(header);
    const QList<CsvImportItem> items = mapByTitle(set, header);
    const QString barrier = qEnvironmentVariable("TB_RACE_BARRIER");
    // The ready file is the barrier's name with the copy's number added, such as go0.1 for the
    // second copy in round 0.
    writeFile(barrier + QStringLiteral(".") + qEnvironmentVariable("TB_RACE_COPY"), "ready");
    QElapsedTimer waited;
    waited.start();
    // Short sleeps keep the two starts close together. After 30 seconds the wait ends and the
    // import runs even without the barrier.
    while (!QFile::exists(barrier) && waited.elapsed() < 30000)
        QThread::usleep(200);
    Import_CSV_File(file, items, set.selectText, set.keyColumn, set.table);
    // The parent splits the output at line ends, so a message must fit on one line; the prefix
    // tells it from the test framework's own output.
    for (const QString& text : r.messageTexts())
        std::printf("shown: %s\n", qPrintable(QString(text).replace(u'\n', u' ')));
    DiscardDBConnection();
}

using CsvImportRace = DbTest;

// Two copies import one file at the same moment: the second waits for the first's rows and
// skips every line as a copy; no row or look-up name is stored twice and nobody reads the
// engine's text.
TEST_P(CsvImportRace, TwoCopiesImportingOneFileStoreEachRowOnce)
{
    if (!m_ready)
        return;
    constexpr int Lines = 300;
    for (int round = 0; round < 3; ++round) {
        QByteArray bytes = "Forename,Surname,City,Notes\r\n";
        for (int i = 0; i < Lines; ++i)
            bytes += QStringLiteral("F%1,S%2,Town%1-%3,n\r\n").arg(round).arg(i).arg(i % 40).toUtf8();
        const QString file = m_folder->file(QStringLiteral("race%1.csv").arg(round));
        writeFile(file, bytes);
        const QString barrier = m_folder->file(QStringLiteral("go%1").arg(round));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TB_RACE_FILE"), file);
        env.insert(QStringLiteral("TB_RACE_BARRIER"), barrier);
        env.insert(QStringLiteral("TB_RACE_ENGINE"), isPostgres() ? QStringLiteral("pg") : QStringLiteral("sqlite"));
        env.insert(QStringLiteral("TB_RACE_DB"), m_settings.database);
        env.insert(QStringLiteral("TB_RACE_HOST"), m_settings.host);
        env.insert(QStringLiteral("TB_RACE_PORT"), QString::number(m_settings.port));
        env.insert(QStringLiteral("TB_RACE_USER"), m_settings.user);
        env.insert(QStringLiteral("TB_RACE_PASSWORD"), m_settings.password);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess copies[2];
        for (int c = 0; c < 2; ++c) {
            // Each process keeps the environment it was given, so changing the number for the
            // second copy leaves the first one's alone.
            env.insert(QStringLiteral("TB_RACE_COPY"), QString::number(c));
            copies[c].setProcessEnvironment(env);
            copies[c].start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--gtest_filter=CsvImportRaceCopy.ImportsTheFileAtTheBarrier")});
        }
        QElapsedTimer waited;
        waited.start();
        while (!(QFile::exists(barrier + QStringLiteral(".0")) && QFile::exists(barrier + QStringLiteral(".1")))
               && waited.elapsed() < 60000)
            QThread::msleep(2);
        writeFile(barrier, "go");
        QStringList shown;
        for (QProcess& p : copies) {
            ASSERT_TRUE(p.waitForFinished(120000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
            for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
                if (line.startsWith("shown: "))
                    shown << QString::fromUtf8(line.mid(7));
            }
        }
        // Either copy may win, so the messages are sorted: the one with 0 imported comes before
        // the one with 300. Any further message, such as a question or an engine error, breaks the
        // comparison.
        shown.sort();
        const QString done = QStringLiteral("Import complete: %1 Records where imported. 0 Records where updated. %2 "
                                            "Records where skipped.");
        EXPECT_EQ(shown, (QStringList{done.arg(0).arg(Lines), done.arg(Lines).arg(0)})) << "round " << round;
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Cust_Forename = ?"),
                              {QStringLiteral("F%1").arg(round)})
                      .toInt(),
                  Lines);
        // Looks at the contacts of all rounds so far, not only this one's.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT Cust_Forename, Cust_Surname FROM Contacts "
                                             "GROUP BY Cust_Forename, Cust_Surname HAVING COUNT(*) > 1) d"))
                      .toInt(),
                  0);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM City WHERE City LIKE ?"),
                              {QStringLiteral("Town%1-%").arg(round)})
                      .toInt(),
                  40);
    }
}

TB_ENGINE_TESTS(CsvImportRace);

} // namespace
