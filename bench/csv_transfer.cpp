// What a user of the CSV wizards waits for, each beside plain SQL on the same engine:
//   export  the "Contacts" set with every field ticked written to a file, beside the plain
//           SQL reading the same rows and columns (through Connection::readColumns);
//   import  that file imported into a database without those contacts, with the duplicate
//           and key tests and the look-ups, beside the same writes as prepared statements
//           in one transaction (an INSERT of each new row, an UPDATE of every column where
//           a line repeats an earlier one's forename, surname and reference; on PostgreSQL
//           256 rows a statement, each sent without waiting, as the import writes them
//           there), all through ado::Statement; with the rows a second.
// The import's target is emptied before each run (untimed). Each figure is the median of
// --runs runs (default 5) after one warm-up run.
//
//   tbbench_csv --sqlite FILE [--runs N]
//   tbbench_csv --pg "host=H port=P user=U password=W" --database NAME [--runs N]
// The database is one made by tbgenerate; the import runs in a copy of it (SQLite) or in a
// database of its own made beside it (PostgreSQL), so the generated one is left as it was.
#include "BenchSupport.h"

#include "core/Schema.h"
#include "platform/ado/Dialect.h"
#include "platform/dialogs/Dialogs.h"
#include "transfer/CSV_Text_Support.h"
#include "transfer/CsvMap.h"
#include "transfer/frmImportPreview.h"
#include "transfer/frmImportWiz.h"
#include "shell/SSWizardNavBar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <memory>
#include <map>

namespace {

using bench::measure;
using bench::plainQuery;
using bench::report;

const char* const kEmpty[] = {
    "DELETE FROM Contacts WHERE ContactRef > 1",  "DELETE FROM Organisations WHERE OrganRef > 1",
    "DELETE FROM City WHERE City_ID > 1",         "DELETE FROM County WHERE County_ID > 1",
    "DELETE FROM Country WHERE Country_ID > 1",   "DELETE FROM Designation WHERE Designation_ID > 1",
    "DELETE FROM EthnicGroup WHERE Ethnic_ID > 1"};

// The rows deleted are cleared from PostgreSQL's tables and indexes, as in a database that has
// not just lost 100,000 rows: left, every run would write into indexes growing with the dead
// entries of the runs before.
void clearDeleted()
{
    if (DBConnection().dialect() == ado::Dialect::Postgres)
        DBConnection().execute(QStringLiteral("VACUUM Contacts, Organisations, City, County, Country, Designation, "
                                              "EthnicGroup"));
}

void emptyTarget()
{
    ado::Transaction tx(DBConnection());
    for (const char* sql : kEmpty)
        DBConnection().execute(QString::fromLatin1(sql));
    tx.commit();
    clearDeleted();
}

// What the import writes for one line: a new row, or the values of a row an earlier line
// made (the file repeats a forename, surname and empty reference, and the import is told
// Yes to "Okay to update?").
struct PlainWrite {
    QVariantList values;
    int updates = -1; // the earlier new row, counted from 0
};

// The import's writes made ready for the plain statements beside it: the file's texts, each
// name of a look-up as the key the import left for it, codes and dates converted; lines
// without a forename or surname left out, as the import refuses them, and exact repeats too.
QList<PlainWrite> plainWrites(const QString& file, const CsvSet& set)
{
    QHash<QString, QHash<QString, int>> keys;
    for (const CsvSetField& f : set.fields) {
        const CsvTargetColumn* c = CsvImportColumn(set.table, f.key);
        if (c->kind != CsvColumnKind::Lookup || keys.contains(c->lookupTable))
            continue;
        QHash<QString, int>& names = keys[c->lookupTable];
        DBConnection().readRows(
            QStringLiteral("SELECT %1, %2 FROM %3").arg(c->lookupKey, c->lookupName, c->lookupTable), {},
            [&](const ado::RowView& row) {
                names.insert(row.value(1).toString().toCaseFolded(), row.value(0).toInt());
            });
    }
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    CsvReader reader(CsvTextFromBytes(in.readAll()));
    QStringList fields;
    reader.next(fields);
    QList<PlainWrite> writes;
    QHash<QString, int> byKeys; // folded forename, surname and reference: the new row (from 0)
    QList<QVariantList> rows;   // each new row's values as last written
    while (reader.next(fields)) {
        QVariantList row;
        QString key;
        bool named = true;
        for (int i = 0; i < set.fields.size(); ++i) {
            const CsvTargetColumn* c = CsvImportColumn(set.table, set.fields[i].key);
            const QString text = fields.value(i);
            if (set.fields[i].isKey || c->field == QLatin1String("REFERENCEID"))
                key += QString::number(text.size()) + QLatin1Char(':') + text.toCaseFolded();
            named = named && (!set.fields[i].isKey || !text.isEmpty());
            switch (c->kind) {
            case CsvColumnKind::Lookup:
                row << (text.isEmpty() ? 1 : keys[c->lookupTable].value(text.toCaseFolded(), 1));
                break;
            case CsvColumnKind::Sex: row << (text.startsWith(u'M') ? 2 : text.startsWith(u'F') ? 1 : 0); break;
            case CsvColumnKind::Date:
                row << (text.size() == 10
                            ? text.mid(6).toInt() * 10000 + text.mid(3, 2).toInt() * 100 + text.left(2).toInt()
                            : 0);
                break;
            default: row << (text.isNull() ? QStringLiteral("") : text); break;
            }
        }
        if (!named)
            continue;
        if (const auto earlier = byKeys.constFind(key); earlier != byKeys.constEnd()) {
            if (rows[earlier.value()] == row)
                continue;
            rows[earlier.value()] = row;
            writes << PlainWrite{row, earlier.value()};
        } else {
            byKeys.insert(key, int(rows.size()));
            rows << row;
            writes << PlainWrite{row, -1};
        }
    }
    return writes;
}

// On PostgreSQL, which pays a round trip for each statement, the writes go as the import
// sends them: 256 rows a statement, each new row with its key taken ahead from the identity
// sequence, a row met again written with its batch (once however often it is met). Each
// batch's statement is prepared once and sent without waiting (Statement::send), the server
// writing it while the next batch is made.
void plainBatches(const QList<PlainWrite>& writes, const QStringList& columns)
{
    constexpr int Batch = 256;
    ado::Connection& db = DBConnection();
    QStringList set;
    for (const QString& c : columns)
        set << c + QStringLiteral("=EXCLUDED.") + c;
    std::map<int, std::unique_ptr<ado::Statement>> statements; // by the rows they write
    QList<qint64> made;                                        // each new row's key, 0 until its batch
    QList<QVariantList> values;                                // each new row's values as last written
    QList<int> held;                                           // the new rows (from 0) of the next batch
    QSet<int> isHeld;
    QVariantList params;
    const auto flush = [&] {
        if (held.isEmpty())
            return;
        int fresh = 0;
        for (int r : held)
            fresh += made[r] == 0 ? 1 : 0;
        if (fresh > 0) {
            QList<qint64> keys;
            db.readColumns(QStringLiteral("SELECT nextval(pg_get_serial_sequence('contacts', 'contactref')) FROM "
                                          "generate_series(1, CAST(? AS INTEGER)) ORDER BY 1"),
                           {fresh}, [&](const ado::RowView& row) { keys << row.integer(0); });
            qsizetype k = 0;
            for (int r : held) {
                if (made[r] == 0 && k < keys.size())
                    made[r] = keys[k++];
            }
        }
        auto it = statements.find(int(held.size()));
        if (it == statements.end()) {
            const QString row = u'(' + QStringList(columns.size() + 1, QStringLiteral("?")).join(u',') + u')';
            const QString sql = QStringLiteral("INSERT INTO Contacts (ContactRef,%1) VALUES %2 ON CONFLICT "
                                               "(ContactRef) DO UPDATE SET %3")
                                    .arg(columns.join(u','), QStringList(held.size(), row).join(u','), set.join(u','));
            it = statements.emplace(int(held.size()), db.prepareStatement(sql)).first;
        }
        params.clear();
        for (int r : held) {
            params << made[r];
            params << values[r];
        }
        it->second->send(params);
        held.clear();
        isHeld.clear();
    };
    for (const PlainWrite& w : writes) {
        int r = w.updates;
        if (r < 0) {
            r = int(made.size());
            made << 0;
            values << w.values;
        } else {
            values[r] = w.values;
        }
        if (!isHeld.contains(r)) {
            isHeld.insert(r);
            held << r;
        }
        if (held.size() >= Batch)
            flush();
    }
    flush();
    db.awaitSent();
}

// What the duplicate test and the look-ups read once, before the writes: the target's rows
// with the file's columns, and each look-up's names.
QList<std::pair<QString, QVariantList>> plainReads(const CsvSet& set)
{
    QStringList columns;
    QList<std::pair<QString, QVariantList>> reads;
    QSet<QString> tables;
    for (const CsvSetField& f : set.fields) {
        const CsvTargetColumn* c = CsvImportColumn(set.table, f.key);
        columns << c->column;
        if (c->kind == CsvColumnKind::Lookup && !tables.contains(c->lookupTable)) {
            tables.insert(c->lookupTable);
            reads.append({QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 > 1 ORDER BY %1")
                              .arg(c->lookupKey, c->lookupName, c->lookupTable),
                          {}});
        }
    }
    reads.prepend({QStringLiteral("SELECT ContactRef, %1 FROM Contacts WHERE ContactRef > 1 ORDER BY ContactRef")
                       .arg(columns.join(QStringLiteral(", "))),
                   {}});
    return reads;
}

// The same reads and writes through the driver itself (QSqlQuery on a data source): the INSERTs
// prepared once in one transaction, a new row's key read back only where a later line updates it.
void driverStatements(bench::DriverConnection& driver, const QList<PlainWrite>& writes, const CsvSet& set, bool pg)
{
    QStringList columns;
    for (const CsvSetField& f : set.fields)
        columns << CsvImportColumn(set.table, f.key)->column;
    const QStringList marks(columns.size(), QStringLiteral("?"));
    for (const auto& [sql, params] : plainReads(set))
        driver.run(sql, params);
    QSet<int> updated;
    for (const PlainWrite& w : writes) {
        if (w.updates >= 0)
            updated.insert(w.updates);
    }
    QSqlDatabase& db = driver.db();
    db.transaction();
    QSqlQuery insert(db), update(db), key(db);
    insert.prepare(QStringLiteral("INSERT INTO Contacts (%1) VALUES (%2)").arg(columns.join(u','), marks.join(u','))
                   + (pg ? QStringLiteral(" RETURNING ContactRef") : QString()));
    update.prepare(QStringLiteral("UPDATE Contacts SET %1 = ? WHERE ContactRef = ?").arg(columns.join(u"= ?,")));
    key.prepare(QStringLiteral("SELECT last_insert_rowid()"));
    QList<qint64> made;
    for (const PlainWrite& w : writes) {
        QSqlQuery& q = w.updates < 0 ? insert : update;
        for (const QVariant& v : w.values)
            q.addBindValue(v);
        if (w.updates >= 0)
            q.addBindValue(made.value(w.updates));
        if (!q.exec())
            bench::DriverConnection::fail(q, q.lastQuery());
        if (w.updates >= 0)
            continue;
        qint64 made1 = 0;
        if (pg && insert.next())
            made1 = insert.value(0).toLongLong();
        else if (!pg && updated.contains(int(made.size())) && key.exec() && key.next())
            made1 = key.value(0).toLongLong();
        made << made1;
    }
    db.commit();
}

// The import wizard on the file's mapping page, as the person leaves it before Finish.
std::unique_ptr<frmImportWiz> wizardAt(const QString& file)
{
    auto wiz = std::make_unique<frmImportWiz>();
    wiz->show();
    wiz->SSWizardNavBar1->cmdNav(SSWizardNavBar::Next)->click();
    wiz->Filename->setText(file);
    wiz->SSWizardNavBar1->cmdNav(SSWizardNavBar::Next)->click();
    bench::untilIdle();
    return wiz;
}

// Finish clicked until the import is stored and the wizard idle again: the preview worked out and
// shown (the responder paints it and presses "&Commit" at once), then the import and its commit.
void finish(frmImportWiz& wiz)
{
    QTest::mouseClick(wiz.SSWizardNavBar1->cmdNav(SSWizardNavBar::Finish), Qt::LeftButton);
    bench::untilIdle();
}

// The writes as prepared statements in one transaction, through the program's own writer
// (ado::Statement): an INSERT of each new row (its key read back for the UPDATEs that
// follow) and an UPDATE of every column of a row met again; on PostgreSQL in batches, as the
// import writes them there.
void plainStatements(const QList<PlainWrite>& writes, const CsvSet& set)
{
    QStringList columns;
    for (const CsvSetField& f : set.fields)
        columns << CsvImportColumn(set.table, f.key)->column;
    QStringList marks(columns.size(), QStringLiteral("?"));
    ado::Connection& db = DBConnection();
    const bool pg = db.engine() == ado::Engine::Postgres;
    for (const auto& [sql, params] : plainReads(set))
        plainQuery(sql, params);
    db.beginTransaction();
    if (pg) {
        plainBatches(writes, columns);
        db.commitTransaction();
        return;
    }
    const auto insert = db.prepareStatement(QStringLiteral("INSERT INTO Contacts (%1) VALUES (%2) RETURNING "
                                                           "ContactRef")
                                                .arg(columns.join(u','), marks.join(u',')));
    const auto update = db.prepareStatement(
        QStringLiteral("UPDATE Contacts SET %1 = ? WHERE ContactRef = ?").arg(columns.join(u"= ?,")));
    QList<qint64> made;
    for (const PlainWrite& w : writes) {
        if (w.updates < 0)
            made << insert->insertReturning(w.values).toLongLong();
        else
            update->execute(w.values + QVariantList{made[w.updates]});
    }
    db.commitTransaction();
}

// With TB_BENCH_PAGES set, what the import left (every column but the keys, the look-ups by
// name) and its list of refused lines are kept there, to be compared across changes.
void keepImported(const QString& select, const QString& errors)
{
    const QString folder = qEnvironmentVariable("TB_BENCH_PAGES");
    if (folder.isEmpty())
        return;
    QFile out(QDir(folder).filePath(QStringLiteral("imported.txt")));
    if (!out.open(QIODevice::WriteOnly))
        return;
    DBConnection().readRows(select, {}, [&](const ado::RowView& row) {
        QStringList cells;
        for (int c = 1; c < row.count(); ++c)
            cells << (row.isNull(c) ? QStringLiteral("<null>") : row.value(c).toString());
        out.write(cells.join(u'|').toUtf8() + '\n');
    });
    bench::lastOpenedPage() = errors;
    bench::keepPage(QStringLiteral("contacts.csv.errors.csv"));
}

} // namespace

int main(int argc, char** argv)
{
    bench::prepareDataSources();
    bench::prepareScreenBench();
    QApplication app(argc, argv);
    bench::ScreenBench setup;
    setup.runs = 5;
    if (const int failed = bench::startScreenBench("tbbench_csv", setup))
        return failed;
    dlg::Responder quiet; // answers the engines' messages: completion, "Okay to update?" Yes
    // The preview is painted as the person sees it, and committed at once.
    quiet.onModal(QStringLiteral("frmImportPreview"), [](QDialog* d) {
        bench::untilIdle();
        static_cast<frmImportPreview*>(d)->CommitBtn->click();
    });
    QDir(setup.folder.path()).mkpath(QStringLiteral("system"));
    QFile::copy(QStringLiteral(TB_SOURCE_DIR "/data/system/csvmap.dat"),
                setup.folder.filePath(QStringLiteral("system/csvmap.dat")));
    const ado::ConnectionSettings source = setup.db;
    QList<CsvSet> sets;
    QString problem;
    if (!ReadCsvMap(QStringLiteral(TB_SOURCE_DIR "/data/system/csvmap.dat"), QStringLiteral("English"), sets, problem))
        qFatal("%s", qPrintable(problem));
    const CsvSet set = sets.value(0);
    QList<CsvExportField> fields;
    for (const CsvSetField& f : set.fields)
        fields << CsvExportField{f.key, f.title, true};
    const QString file = setup.folder.filePath(QStringLiteral("contacts.csv"));

    qint64 rows = 0;
    const bench::Pair exported = measure(
        setup.runs, [] {}, [&] { rows = Export_CSV_File(file, fields, set.selectText, false); },
        [&] { plainQuery(set.selectText, {}); });
    std::printf("CSV transfer on %s (%s): %lld contacts, median of %d runs\n", bench::engineName(source),
                qPrintable(source.database), rows, setup.runs);
    bench::reportHeading();
    report(QStringLiteral("export (every field)"), exported);
    bench::lastOpenedPage() = file;
    bench::keepPage(QStringLiteral("contacts.csv"));

    // The import's own database.
    ado::ConnectionSettings target = source;
    if (source.engine == ado::Engine::Postgres) {
        target.database = source.database + QStringLiteral("_csv");
        DBConnection().execute(QStringLiteral("DROP DATABASE IF EXISTS ") + target.database);
        DBConnection().execute(QStringLiteral("CREATE DATABASE ") + target.database);
    } else {
        target.database = setup.folder.filePath(QStringLiteral("import.db"));
        QFile::copy(source.database, target.database);
    }
    DiscardDBConnection();
    DBConnection().open(target);
    CreateSessionTables();
    if (source.engine == ado::Engine::Postgres) {
        QFile script(QStringLiteral(TB_SOURCE_DIR "/data/schema/schema.sql"));
        script.open(QIODevice::ReadOnly);
        CreateSchema(DBConnection(), QString::fromUtf8(script.readAll()));
    }
    // Each run of either starts from the emptied target, untimed; the wizard is brought to its
    // mapping page untimed too, and Finish is timed until the import is stored.
    const auto importRuns = [&](const QString& csv, const std::function<void(const QList<PlainWrite>&)>& plainWork,
                                bool keep) {
        QList<double> program, plain;
        for (int i = 0; i <= setup.runs; ++i) {
            emptyTarget();
            const std::unique_ptr<frmImportWiz> wiz = wizardAt(csv);
            const double a = bench::milliseconds([&] { finish(*wiz); });
            if (keep && i == setup.runs)
                keepImported(set.selectText, csv + QStringLiteral(".errors.csv"));
            const QList<PlainWrite> writes = plainWrites(csv, set);
            DBConnection().execute(QStringLiteral("DELETE FROM Contacts WHERE ContactRef > 1"));
            clearDeleted();
            const double b = bench::milliseconds([&] { plainWork(writes); });
            if (i > 0) {
                program << a;
                plain << b;
            }
        }
        return bench::Pair{bench::median(program), bench::median(plain)};
    };
    const auto stored = [] {
        return DBConnection().scalar(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE ContactRef > 1")).toLongLong();
    };
    const bench::Pair imported = importRuns(
        file, [&](const QList<PlainWrite>& writes) { plainStatements(writes, set); }, true);
    emptyTarget();
    {
        const std::unique_ptr<frmImportWiz> wiz = wizardAt(file);
        finish(*wiz);
    }
    const qint64 lines = rows;
    report(QStringLiteral("import (preview, duplicate test)"), imported);
    std::printf("  import: %lld contacts stored from %lld lines; %.0f lines a second\n", stored(), lines,
                imported.program > 0 ? lines / (imported.program / 1000.0) : 0.0);

    // The same through a data source of the target, on the file's first 5,000 lines, beside the
    // same statements through the driver itself.
    const QString part = setup.folder.filePath(QStringLiteral("contacts-5000.csv"));
    {
        QFile in(file), out(part);
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        for (int n = 0; n <= 5000 && !in.atEnd(); ++n)
            out.write(in.readLine());
    }
    const ado::ConnectionSettings viaSource = bench::dataSource(target, QStringLiteral("TbBenchImport"));
    DiscardDBConnection();
    DBConnection().open(viaSource);
    DBQUseODBC = true;
    CreateSessionTables();
    {
        bench::DriverConnection driver(viaSource);
        const bool pg = target.engine == ado::Engine::Postgres;
        const bench::Pair throughSource = importRuns(
            part, [&](const QList<PlainWrite>& writes) { driverStatements(driver, writes, set, pg); }, false);
        std::printf("  through a data source (%s); plain: the driver itself\n", bench::driverName(target));
        report(QStringLiteral("import of 5000 lines"), throughSource);
    }
    DBQUseODBC = false;
    DiscardDBConnection();
    DBConnection().open(target);
    std::printf("  peak memory %ld MB\n", bench::peakMegabytes());
    DiscardDBConnection();
    if (source.engine == ado::Engine::Postgres) {
        DBConnection().open(source);
        DBConnection().execute(QStringLiteral("DROP DATABASE IF EXISTS ") + target.database);
        DiscardDBConnection(); // before the application's end, which the driver needs
    }
    return 0;
}
