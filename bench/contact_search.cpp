// What a user of the contact search waits for: the search dialog's search run until its
// result list is painted and the dialog idle again, beside the plain SQL of the same criteria
// (one SELECT, the marks as subqueries) reading the same columns on the same engine:
//   search all       no criterion;
//   search surname   the start of a surname with a town;
//   search marks     two characteristics "=" with AND, and an attribute value "<>".
// Each figure is the median of --runs runs (default 7) after one warm-up run, the dialog's
// and the plain query's runs taken in turn.
//
//   tbbench_search --sqlite FILE [--runs N]
//   tbbench_search --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "BenchSupport.h"

#include "contacts/ContactSearchResults.h"
#include "contacts/frmSearchContact.h"
#include "core/GlobalCode.h"
#include "platform/ado/Dialect.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <functional>

namespace {

using bench::median;
using bench::milliseconds;
using bench::plainQuery;

const QString kSelect = QStringLiteral(
    "SELECT Contacts.ContactRef, Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.Cust_Addr1, City.City, "
    "Contacts.Cust_Postcode FROM Contacts LEFT JOIN Organisations ON Contacts.OrganRef = Organisations.OrganRef "
    "LEFT JOIN City ON Contacts.Cust_City = City.City_ID WHERE Contacts.ContactRef > 1 AND Contacts.Cust_Surname <> '' "
    "AND Contacts.Cust_Forename <> ''");
const QString kOrder = QStringLiteral(" ORDER BY Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.ContactRef");

qint32 scalar(const QString& sql, const QVariantList& params = {})
{
    return DBConnection().scalar(sql, params).toInt();
}

} // namespace

int main(int argc, char** argv)
{
    bench::prepareScreenBench();
    QApplication app(argc, argv);
    bench::ScreenBench setup;
    if (const int failed = bench::startScreenBench("tbbench_search", setup))
        return failed;
    const int runs = setup.runs;
    const ado::ConnectionSettings& db = setup.db;
    // The summary message of each search is answered at once.
    dlg::Responder responder;

    // The criteria: a surname start and town of a contact far down the list; the two most
    // held characteristics; the most applied attribute value.
    const qint32 sample = scalar(QStringLiteral("SELECT ContactRef FROM Contacts WHERE Cust_Forename <> '' AND "
                                                "Cust_City > 1 ORDER BY ContactRef LIMIT 1 OFFSET 70000"));
    const QString surname = DBConnection()
                                .scalar(QStringLiteral("SELECT Cust_Surname FROM Contacts WHERE ContactRef = ?"),
                                        {sample})
                                .toString()
                                .left(3);
    const qint32 town = scalar(QStringLiteral("SELECT Cust_City FROM Contacts WHERE ContactRef = ?"), {sample});
    QList<qint32> chars;
    {
        auto rs = DBConnection().openRecordset(QStringLiteral(
            "SELECT ConcessionRef, COUNT(*) AS n FROM ContactConcession GROUP BY ConcessionRef ORDER BY n DESC, "
            "ConcessionRef LIMIT 2"));
        for (; !rs->eof(); rs->moveNext())
            chars.append(rs->integer(QStringLiteral("ConcessionRef")));
    }
    const qint32 value = scalar(QStringLiteral("SELECT AttributeValueRef FROM AppliedAttributes GROUP BY "
                                               "AttributeValueRef ORDER BY COUNT(*) DESC, AttributeValueRef LIMIT 1"));
    if (chars.size() < 2 || value == 0) {
        std::fprintf(stderr, "tbbench_search: the database has too few characteristics or attribute values\n");
        return 1;
    }

    frmSearchContact dialog;
    dialog.resize(900, 700);
    dialog.show();
    bench::untilIdle();

    struct Case {
        QString name;
        std::function<void()> set;
        QString plainSql;
        QVariantList params;
    };
    const QString townName
        = DBConnection().scalar(QStringLiteral("SELECT City FROM City WHERE City_ID = ?"), {town}).toString();
    const QList<Case> cases = {
        {QStringLiteral("search all"), [] {}, kSelect + kOrder, {}},
        {QStringLiteral("search surname \"%1\" in %2").arg(surname, townName),
         [&] {
             dialog.SearchSurname().setText(surname);
             ctl::ComboBox& city = dialog.SearchCityList();
             city.setListIndex(city.findEntryData(town));
         },
         kSelect + QStringLiteral(" AND (Contacts.Cust_Surname ") + ado::likeWithoutEscape(DBConnection().dialect())
             + QStringLiteral(" AND Contacts.Cust_City = ?)") + kOrder,
         {surname + QLatin1Char('%'), town}},
        {QStringLiteral("search marks (2 characteristics, 1 value <>)"),
         [&] {
             dialog.SearchCharList().node(QStringLiteral("!%1").arg(chars[0]))->setImage(7);
             dialog.SearchCharList().node(QStringLiteral("!%1").arg(chars[1]))->setImage(7);
             dialog.AttribList().node(QStringLiteral("?%1").arg(value))->setImage(8);
             dialog.Opt_AndOr(0).setChecked(true);
         },
         kSelect
             + QStringLiteral(
                 " AND Contacts.ContactRef IN (SELECT ContactRef FROM ContactConcession WHERE ConcessionRef "
                 "IN (?, ?) GROUP BY ContactRef HAVING COUNT(*) = 2) AND Contacts.ContactRef NOT IN "
                 "(SELECT AppliesToRef FROM AppliedAttributes WHERE RefSection = 1 AND AttributeValueRef "
                 "= ? GROUP BY AppliesToRef HAVING COUNT(*) = 1)")
             + kOrder,
         {chars[0], chars[1], value}},
    };

    std::printf("Contact search on %s (%s), median of %d runs\n", bench::engineName(db), qPrintable(db.database), runs);
    bench::reportHeading("dialog", 40);
    for (const Case& c : cases) {
        dialog.ClearBtn_Click();
        c.set();
        QList<double> d, p;
        int plainRows = 0;
        for (int i = 0; i <= runs; ++i) {
            // Until the result is painted and the dialog idle again.
            const double a = milliseconds([&] {
                dialog.FindBtn->click();
                bench::untilIdle();
            });
            const double b = milliseconds([&] { plainRows = plainQuery(c.plainSql, c.params); });
            if (i > 0) {
                d.append(a);
                p.append(b);
            }
        }
        bench::report(QStringLiteral("%1 (%2 found)").arg(c.name).arg(dialog.ContactInfo().count()),
                      {median(d), median(p)}, 40);
        if (plainRows != dialog.ContactInfo().count())
            std::printf("  (the plain SQL read %d rows)\n", plainRows);
    }
    DiscardDBConnection();
    return 0;
}
