// An import under way when the database server stops: one Retry after the server is back
// imports the file once.
#include "PrivateServer.h"
#include "TransferTestSupport.h"
#include "core/DbRetry.h"
#include "platform/dialogs/Dialogs.h"

namespace {

using namespace tbtest;

TEST(CsvImportOutage, AnImportStoppedMidWayByTheServerCommitsOnceAfterOneRetry)
{
    TB_NEEDS_PG_SERVER();
    PrivateServer server;
    ASSERT_TRUE(server.start()) << "a private PostgreSQL server could not be started";
    ProgramFolder folder;
    ASSERT_TRUE(server.openProgramDatabase(QStringLiteral("interrupted")));

    constexpr int Lines = 3000;
    QByteArray bytes = "Forename,Surname,City,Notes\r\n";
    // Every surname is different, Stopped0 to Stopped2999, so a lost or doubled row shows in the
    // counts at the end. The remainder by 7 gives seven town names, Town0 to Town6, shared by all
    // the lines.
    for (int i = 0; i < Lines; ++i)
        bytes += "Ann,Stopped" + QByteArray::number(i) + ",Town" + QByteArray::number(i % 7) + ",\r\n";
    const QString file = folder.file(QStringLiteral("in.csv"));
    writeFile(file, bytes);
    const CsvSet set = shippedSet(QStringLiteral("Contacts"));
    QStringList header;
    CsvReader(CsvTextFromBytes(bytes)).next(header);

    // The server stops once the import has written some of its rows.
    bool stopped = false;
    const CsvProgress progress = [&](qint64 done, qint64 total) {
        // Stops the server at most once, and only at a report that still has lines to go: with
        // done equal to total there would be no interruption left to test.
        if (!stopped && done < total)
            stopped = server.stop();
        // True lets the import go on; the interruption must come from the server, not from a
        // cancel.
        return true;
    };
    dlg::Responder r;
    bool back = false;
    r.answerMessageWith([&](const dlg::Asked&) {
        // The server is brought back before Retry is returned, so the repeated attempt finds it
        // running.
        back = server.resume();
        return dlg::Retry;
    });
    const CsvImportTotals totals = Import_CSV_File(file, mapByTitle(set, header), set.selectText, set.keyColumn,
                                                   set.table, progress);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(back);
    EXPECT_TRUE(totals.committed);
    EXPECT_EQ(totals.imported, Lines);
    // Asked once, in the program's words; then told the import is complete.
    ASSERT_EQ(r.messages().size(), 2) << r.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(r.messages()[0].text, QStringLiteral("Unable to perform requested database operation, you can retry "
                                                   "the pending operation or cancel.\n\n")
                                        + ConnectionLostText());
    EXPECT_TRUE(r.messages()[1].text.startsWith(QLatin1String("Import complete:")))
        << r.messages()[1].text.toStdString();
    ado::Connection& db = DBConnection();
    // Rows kept from the stopped attempt would lift this count above 3000. The distinct count
    // after it rules out a doubled row hiding a missing one.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Cust_Surname LIKE 'Stopped%'")).toInt(),
              Lines);
    EXPECT_EQ(db.scalar(QStringLiteral(
                            "SELECT COUNT(DISTINCT Cust_Surname) FROM Contacts WHERE Cust_Surname LIKE 'Stopped%'"))
                  .toInt(),
              Lines);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM City WHERE City LIKE 'Town%'")).toInt(), 7);
}

} // namespace
