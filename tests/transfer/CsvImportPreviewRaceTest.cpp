// Another copy of the program at work while the import's preview is open: nothing waits for the
// person reading it, and the import stores what the preview showed, or shows it again.
#include "TransferTestSupport.h"
#include "contacts/ContactODBC.h"
#include "organisations/OrganisationODBC.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "transfer/frmImportPreview.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

namespace {

using namespace tbtest;

// The other copy's side: adds an organisation or deletes a town as the program does, with
// every message it was shown (on SQLite, "database is locked" would be one).
QJsonObject previewOtherCopy(const QJsonObject& change)
{
    dlg::Responder responder;
    const QString op = change.value(QLatin1String("op")).toString();
    const QString name = change.value(QLatin1String("name")).toString();
    const auto town = [](const QString& city) {
        return DBConnection().scalar(QStringLiteral("SELECT City_ID FROM City WHERE City = ?"), {city}).toInt();
    };
    bool done = false;
    if (op == QLatin1String("organisation")) {
        OrganisationRecord o;
        o.organName = name;
        o.city = town(change.value(QLatin1String("city")).toString());
        done = ADO_Organisation_AddOrganisation(o) > 0;
    } else if (op == QLatin1String("town")) {
        done = ADO_Contact_DeleteCity(town(name));
    }
    return {{QStringLiteral("done"), done},
            {QStringLiteral("messages"), QJsonArray::fromStringList(responder.messageTexts())}};
}

TEST(CsvImportPreviewOtherCopy, RunsTheChangesItIsGiven)
{
    runAsOtherCopy("TB_CSV_PREVIEW_OTHER_COPY", previewOtherCopy);
}

using CsvImportPreviewRace = DbTest;

TEST_P(CsvImportPreviewRace, AnotherCopyWorksWhileThePreviewIsOpen)
{
    if (!m_ready)
        return;
    const auto totals = [](int imported, int updated, int skipped) {
        return QStringLiteral("%1 Records will be imported.\n%2 Records will be updated.\n%3 Records will be "
                              "skipped.\n0 Records are refused.")
            .arg(imported)
            .arg(updated)
            .arg(skipped);
    };
    const auto complete = [](int imported, int updated, int skipped) {
        return QStringLiteral("Import complete:\n%1 Records where imported.\n%2 Records where updated.\n%3 Records "
                              "where skipped.")
            .arg(imported)
            .arg(updated)
            .arg(skipped);
    };
    const QJsonObject deleteYork{{QStringLiteral("op"), QStringLiteral("town")}, {QStringLiteral("name"), "York"}};
    const auto organisation = [](const char* name, const char* town) {
        return QJsonObject{{QStringLiteral("op"), QStringLiteral("organisation")},
                           {QStringLiteral("name"), QLatin1String(name)},
                           {QStringLiteral("city"), QLatin1String(town)}};
    };
    const struct {
        const char* name;
        QList<QJsonObject> changes; // the other copy's, while the first preview is open
        QStringList previews;       // the totals of each preview shown, and whether it says why
        QStringList messages;       // every message box, questions included
        QStringList stored;         // every organisation afterwards: name|town
    } cases[] = {
        // Nothing a line would do changes: the town is added again, as the preview showed.
        {"another organisation and a town deleted",
         {organisation("Gamma", "Leeds"), deleteYork},
         {totals(2, 0, 0)},
         {complete(2, 0, 0)},
         {"Acme Ltd|York", "Beta plc|Leeds", "Gamma|Leeds"}},
        // A line's organisation is stored meanwhile: the line now skips it, so nothing is
        // written until the person has seen the new preview.
        {"a line's organisation added",
         {organisation("Beta plc", "Leeds"), deleteYork},
         {totals(2, 0, 0), totals(1, 0, 1) + QStringLiteral(" (shown again) line 3: Imported -> Skipped")},
         {complete(1, 0, 1)},
         {"Acme Ltd|York", "Beta plc|Leeds"}},
        // Stored otherwise: the line's question is asked, with nothing held, before the new
        // preview; Yes updates it.
        {"a line's organisation added in another town",
         {organisation("Beta plc", "York"), deleteYork},
         {totals(2, 0, 0), totals(1, 1, 0) + QStringLiteral(" (shown again) line 3: Imported -> Updated")},
         {QStringLiteral("Beta plc already exists.\nOkay to update?"), complete(1, 1, 0)},
         {"Acme Ltd|York", "Beta plc|Leeds"}},
    };
    const CsvSet set = shippedSet(QStringLiteral("Organisations"));
    const QByteArray bytes = "Name,City\r\nAcme Ltd,York\r\nBeta plc,Leeds\r\n";
    const QString file = m_folder->file(QStringLiteral("organisations.csv"));
    writeFile(file, bytes);
    OtherCopy other;
    other.start("TB_CSV_PREVIEW_OTHER_COPY", m_settings, QStringLiteral("CsvImportPreviewOtherCopy.*"));
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM Organisations WHERE OrganRef > 1"));
        for (const char* town : {"York", "Leeds"}) {
            if (!db().scalar(QStringLiteral("SELECT COUNT(*) FROM City WHERE City = ?"), {QLatin1String(town)}).toInt())
                db().execute(QStringLiteral("INSERT INTO City (City) VALUES (?)"), {QLatin1String(town)});
        }
        dlg::Responder r;
        QStringList previews;
        r.onModal(QStringLiteral("frmImportPreview"), [&](QDialog* d) {
            auto* preview = static_cast<frmImportPreview*>(d);
            QString again;
            if (preview->Changed) { // and the lines that now do otherwise, each marked
                again = QStringLiteral(" (shown again)");
                for (const ctl::ListItem* item :
                     preview->ChangedLines ? preview->ChangedLines->items() : QList<ctl::ListItem*>{})
                    again += QStringLiteral(" line ") + item->text() + QStringLiteral(": ") + item->subItem(1)
                             + QStringLiteral(" -> ") + item->subItem(2);
            }
            previews << preview->Totals->text() + again;
            // Nothing of the import is written while its preview is open.
            EXPECT_EQ(
                db().scalar(QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE OrganName = 'Acme Ltd'")).toInt(),
                0);
            if (previews.size() == 1) {
                for (const QJsonObject& change : c.changes) {
                    other.give(round, change);
                    const QJsonObject done = other.outcome(round++);
                    EXPECT_TRUE(done.value(QLatin1String("done")).toBool())
                        << change.value(QLatin1String("op")).toString().toStdString();
                    const QJsonArray shown = done.value(QLatin1String("messages")).toArray();
                    EXPECT_TRUE(shown.isEmpty()) << QJsonDocument(shown).toJson().toStdString();
                }
            }
            QTest::mouseClick(preview->CommitBtn, Qt::LeftButton);
        });
        QStringList header;
        CsvReader(CsvTextFromBytes(bytes)).next(header);
        const CsvImportTotals t = Import_CSV_File(file, mapByTitle(set, header), set.selectText, set.keyColumn,
                                                  set.table, {}, ConfirmImport, requiredTitles(set));
        EXPECT_TRUE(t.committed);
        EXPECT_EQ(previews, c.previews) << previews.join(QStringLiteral(" / ")).toStdString();
        EXPECT_EQ(r.messageTexts(), c.messages) << r.messageTexts().join(QStringLiteral(" / ")).toStdString();
        QStringList stored;
        auto rs = db().openRecordset(
            QStringLiteral("SELECT o.OrganName, ci.City FROM Organisations o JOIN City ci ON ci.City_ID = o.City "
                           "WHERE o.OrganRef > 1 ORDER BY o.OrganName"));
        for (; !rs->eof(); rs->moveNext())
            stored << rs->value(0).toString() + QLatin1Char('|') + rs->value(1).toString();
        EXPECT_EQ(stored, c.stored) << stored.join(u',').toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM City WHERE City = 'York'")).toInt(), 1);
    }
    other.end(round);
}

TB_ENGINE_TESTS(CsvImportPreviewRace);

} // namespace
