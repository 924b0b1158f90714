// What a user of the contact manager waits for, each beside the plain SQL that reads the
// same rows and columns on the same engine:
//   open    the manager made and shown until its available list is filled and painted;
//   narrow  the list narrowed to the holders of one characteristic (the most held one);
//   find    a contact found by typing the start of its surname, one key at a time (the
//           search, the selection, the scrolling and the painting each key causes), beside
//           one query per key for the first contact whose surname starts with the text;
//   select all  Select All over every listed contact, then Add (the selection list filled
//           and Ref written), beside the plain SQL reading the same rows by key and
//           writing the same Ref rows;
//   remove  Remove with 5,000 contacts in the selection, all selected, beside the plain SQL
//           checking the same contacts and emptying Ref.
// Each figure is the median of --runs runs (default 7) after one warm-up run, the manager's
// and the plain query's runs taken in turn. The peak memory is the whole process's
// (getrusage) over the run, with every contact listed. On PostgreSQL the server's own time
// for the list query (EXPLAIN ANALYZE) follows the open; with --beside naming a SQLite file
// of the same generated data, the open on each engine is taken in turn and shown side by side.
//
//   tbbench_contacts --sqlite FILE [--runs N]
//   tbbench_contacts --pg "host=H port=P user=U password=W" --database NAME [--runs N] [--beside FILE]
#include "BenchSupport.h"

#include "contacts/ContactListModel.h"
#include "contacts/frmContact.h"
#include "core/GlobalCode.h"
#include "core/RefTable.h"
#include "platform/ado/Dialect.h"
#include "platform/controls/Controls.h"
#include "shell/UsersModule.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <limits>
#include <functional>
#include <sys/resource.h>

namespace {

using bench::measure;
using bench::median;
using bench::milliseconds;
using bench::peakMegabytes;
using bench::plainQuery;
using bench::report;

// The manager's own queries, run bare. The find's in the engine's best form: read in the
// order of the listed names' index from where the typed text would lie (on PostgreSQL LIKE
// alone cannot use the index of a case-blind column, and sorted the whole table for each key).
const QString kFirstBySurname = QStringLiteral(
    "SELECT ContactRef, Cust_Surname, Cust_Forename, ReferenceID FROM Contacts "
    "WHERE Cust_Surname >= ? AND Cust_Surname LIKE ? AND Cust_Surname <> '' AND Cust_Forename <> '' "
    "ORDER BY Cust_Surname, Cust_Forename, ContactRef LIMIT 1");

// Takes "--beside FILE" out of the arguments, so the shared options never see it.
QString takeBeside(int& argc, char** argv)
{
    QString file;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--beside") == 0 && i + 1 < argc)
            file = QString::fromLocal8Bit(argv[++i]);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return file;
}

// Puts the program's connection on another database, as a new start would.
void connectTo(const ado::ConnectionSettings& settings)
{
    DiscardDBConnection();
    DBConnection().open(settings);
    DBQType = settings.engine == ado::Engine::Postgres ? 2 : 1;
    CreateSessionTables();
}

// Runs head, then mark for each key joined by ", ", then tail: 500 keys a statement, as the
// program reads and writes a selection.
void inBatches(const QList<qint32>& keys, const QString& head, QStringView mark, QStringView tail,
               const std::function<void(const QString& sql, const QVariantList& params)>& run)
{
    constexpr qsizetype batch = 500;
    for (qsizetype start = 0; start < keys.size(); start += batch) {
        const qsizetype n = qMin(batch, keys.size() - start);
        QString sql = head;
        QVariantList params;
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0)
                sql += u", ";
            sql += mark;
            params.append(keys[start + i]);
        }
        sql += tail;
        run(sql, params);
    }
}

} // namespace

int main(int argc, char** argv)
{
    bench::prepareScreenBench();
    const QString beside = takeBeside(argc, argv);
    QApplication app(argc, argv);
    bench::ScreenBench setup;
    if (const int failed = bench::startScreenBench("tbbench_contacts", setup))
        return failed;
    const int runs = setup.runs;
    const ado::ConnectionSettings& db = setup.db;

    const int listed = plainQuery(ContactListQuery(), {});
    std::printf("Contact manager on %s (%s): %d contacts listed, median of %d runs\n", bench::engineName(db),
                qPrintable(db.database), listed, runs);
    bench::reportHeading("manager");

    // Opening.
    frmContact* window = nullptr;
    report(QStringLiteral("open"), measure(
                                       runs,
                                       [&] {
                                           delete window;
                                           window = nullptr;
                                           bench::untilIdle();
                                       },
                                       [&] {
                                           window = new frmContact();
                                           window->resize(1000, 700);
                                           window->show();
                                           bench::untilIdle();
                                       },
                                       [] { plainQuery(ContactListQuery(), {}); }));

    if (db.engine == ado::Engine::Postgres) {
        QList<double> server;
        QString plan;
        for (int i = 0; i <= runs; ++i) {
            const bench::ServerRun r = bench::explainAnalyze(ContactListQuery());
            plan = r.plan;
            if (i > 0)
                server.append(r.ms);
        }
        std::printf("  %-30s %10.2f ms (%s)\n", "list query on the server", median(server), qPrintable(plan));
    }
    if (!beside.isEmpty()) {
        // The open on each engine in turn, each engine's connection made afresh for its run.
        const ado::ConnectionSettings other = ado::ConnectionSettings::sqliteFile(beside);
        QList<double> here, there;
        for (int i = 0; i <= runs; ++i) {
            for (const ado::ConnectionSettings* s : {&db, &other}) {
                delete window;
                window = nullptr;
                bench::untilIdle();
                connectTo(*s);
                const auto open = [&] {
                    window = new frmContact();
                    window->resize(1000, 700);
                    window->show();
                    bench::untilIdle();
                };
                // The first open on a new connection warms the server's caches of it, untimed.
                open();
                delete window;
                bench::untilIdle();
                const double ms = milliseconds(open);
                if (i > 0)
                    (s == &db ? here : there).append(ms);
            }
        }
        delete window;
        window = nullptr;
        bench::untilIdle();
        connectTo(db);
        window = new frmContact();
        window->resize(1000, 700);
        window->show();
        bench::untilIdle();
        // SQLite's open in the plain SQL's column: the same target, the other engine beside.
        report(QStringLiteral("open %1 / SQLite").arg(bench::engineName(db)), {median(here), median(there)});
    }

    // Narrowing to the characteristic held most.
    auto* filter = window->findChild<ctl::ComboBox*>(QStringLiteral("ConcessionList"));
    qint32 busiest = 0;
    int holders = -1;
    for (int i = 1; i < filter->count(); ++i) {
        const int n = plainQuery(ContactHoldersQuery(), {filter->entryData(i)});
        if (n > holders) {
            holders = n;
            busiest = filter->entryData(i);
        }
    }
    const int busiestIndex = filter->findEntryData(busiest);
    // The engine's best reads, as the manager's: the holders sorted where the engine sorts them
    // well; elsewhere their keys, then the holders sorted or every contact in order.
    const int sortedUpTo = ado::caseBlindSortRowsUpTo(DBConnection());
    const auto plainNarrow = [&] {
        if (sortedUpTo == std::numeric_limits<int>::max()) {
            plainQuery(ContactHoldersQuery(), {busiest});
            return;
        }
        plainQuery(ContactHolderKeysQuery(), {busiest});
        if (holders <= sortedUpTo)
            plainQuery(ContactHoldersQuery(), {busiest});
        else
            plainQuery(ContactsInOrderQuery(), {});
    };
    const QString narrowText = QStringLiteral("narrow (%1 holders)").arg(holders);
    report(narrowText, measure(
                           runs,
                           [&] {
                               filter->setCurrentIndex(0);
                               bench::untilIdle();
                           },
                           [&] {
                               filter->setCurrentIndex(busiestIndex);
                               bench::untilIdle();
                           },
                           plainNarrow));
    filter->setCurrentIndex(0);
    bench::untilIdle();

    // Finding: a surname far down the list, typed a key at a time, each key's wait timed whole:
    // the search, selection and scrolling into view it causes, and the painting after it.
    const ContactListModel& contacts = window->availableList().contacts();
    QString surname = contacts.count() ? contacts.textAt(contacts.count() * 17 / 20) : QStringLiteral("Smith");
    surname = surname.left(surname.indexOf(QLatin1Char(','))).left(5);
    auto* search = window->findChild<QLineEdit*>(QStringLiteral("SearchBox"));
    const auto clearSearch = [&] {
        search->clear();
        bench::untilIdle();
    };
    const auto plainFind = [&] {
        for (int k = 1; k <= surname.size(); ++k)
            plainQuery(kFirstBySurname, {surname.left(k), surname.left(k) + QLatin1Char('%')});
    };
    const QString findText = QStringLiteral("find \"%1\" (%2 keys)").arg(surname).arg(surname.size());
    report(findText, measure(
                         runs, clearSearch,
                         [&] {
                             for (int k = 1; k <= surname.size(); ++k) {
                                 search->setText(surname.left(k));
                                 bench::untilIdle();
                             }
                         },
                         plainFind));
    clearSearch();
    // Before the selection list takes every contact too.
    std::printf("  peak memory with every contact listed: %ld MB (limit 200)\n", peakMegabytes());
    std::fflush(stdout);

    // Select All over the available list, then Add: every listed contact read into the
    // selection list and written to Ref, beside the plain SQL reading the same rows by key
    // and writing the same Ref rows.
    const QList<qint32> keys = contacts.keys();
    const auto tool = [&](const char* id) { return window->findChild<QAction*>(QLatin1String(id)); };
    const auto plainSelectAll = [&] {
        ado::Connection& db = DBConnection();
        inBatches(keys,
                  QStringLiteral("SELECT Contacts.ContactRef, Contacts.Cust_Surname, Contacts.Cust_Forename, "
                                 "Contacts.Cust_Addr1, City.City, Contacts.Cust_Postcode FROM Contacts LEFT JOIN City "
                                 "ON Contacts.Cust_City = City.City_ID WHERE Contacts.ContactRef IN ("),
                  u"?", u")", [](const QString& sql, const QVariantList& params) { plainQuery(sql, params); });
        ado::Transaction t(db);
        db.execute(QStringLiteral("DELETE FROM Ref"));
        // Every key in one statement, as one value the engine reads itself.
        db.execute(QStringLiteral("INSERT INTO Ref (ContactRef) SELECT l.n FROM ") + ado::numberListSql(db.dialect())
                       + QStringLiteral(" AS l"),
                   {ado::numberListValue(db.dialect(), keys)});
        t.commit();
    };
    report(QStringLiteral("select all (%1 contacts)").arg(keys.size()),
           measure(
               runs,
               [&] {
                   window->selectionList().rows().clear();
                   bench::untilIdle();
               },
               [&] {
                   tool("ID_Add")->setEnabled(true); // the menu as opened over the available list
                   tool("ID_SelectAll")->trigger();
                   tool("ID_Add")->trigger();
                   bench::untilIdle();
               },
               plainSelectAll));
    if (window->selectionList().count() != keys.size())
        std::printf("  (the selection holds %d of %lld contacts)\n", window->selectionList().count(),
                    static_cast<long long>(keys.size()));
    std::printf("  peak memory with every contact selected: %ld MB\n", peakMegabytes());
    std::fflush(stdout);

    // Remove with the first 5,000 listed contacts in the selection, all selected: each
    // checked, the rows taken out and Ref written, beside the plain SQL checking the same
    // contacts a few hundred a statement and emptying Ref.
    const QList<qint32> removed = keys.mid(0, 5000);
    QList<int> firstRows;
    for (int r = 0; r < removed.size(); ++r)
        firstRows.append(r);
    auto* removeButton = window->findChild<QPushButton*>(QStringLiteral("RemCBtn"));
    const auto plainRemove = [&] {
        inBatches(removed, QStringLiteral("SELECT ContactRef FROM Contacts WHERE ContactRef IN ("), u"?", u")",
                  [](const QString& sql, const QVariantList& params) { plainQuery(sql, params); });
        ado::Connection& db = DBConnection();
        ado::Transaction t(db);
        db.execute(QStringLiteral("DELETE FROM Ref"));
        t.commit();
    };
    report(QStringLiteral("remove (%1 selected)").arg(removed.size()),
           measure(
               runs,
               [&] {
                   window->selectionList().rows().clear();
                   window->availableList().deselectAll();
                   window->availableList().selectRows(firstRows);
                   tool("ID_Add")->trigger();
                   window->selectionList().selectAllRows();
                   bench::untilIdle();
               },
               [&] {
                   removeButton->click();
                   bench::untilIdle();
               },
               plainRemove));
    if (window->selectionList().count() != 0)
        std::printf("  (the selection still holds %d contacts)\n", window->selectionList().count());
    std::printf("  peak memory of the whole run: %ld MB\n", peakMegabytes());

    delete window;
    bench::untilIdle();
    DiscardDBConnection();
    return 0;
}
