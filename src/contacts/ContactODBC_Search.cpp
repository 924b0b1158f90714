// The contact search: one query from the dialog's criteria and marks, read row by row so
// that the window stays alive and a stop ends it.
#include "contacts/ContactODBC.h"
#include "contacts/ContactSearchResults.h"
#include "contacts/ContactSearchView.h"
#include "contacts/CustomAttribModule.h"
#include "core/DbRetry.h"
#include "core/DecodeDateFunc.h"
#include "core/GlobalCode.h"
#include "platform/ado/Dialect.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

const QChar LF = u'\n';
const QChar Quote = u'"';

// The criteria in the order they are applied; the column fragments are the only SQL they add.
enum class Kind { Lookup, Text, Sex, Age };
struct Criterion {
    Kind kind;
    const char* column;
    int label;
    int toggle; // -1: no operator toggle
};
constexpr Criterion kCriteria[] = {
    {Kind::Lookup, "Contacts.Cust_Designation", 1, 0},
    {Kind::Text, "Contacts.Cust_Forename", 2, 1},
    {Kind::Text, "Contacts.Cust_Surname", 3, 2},
    {Kind::Sex, "Contacts.Cust_Sex", 0, -1},
    {Kind::Age, "Contacts.Cust_DOB", 9, 8},
    {Kind::Text, "Contacts.Cust_Addr1", 4, 3},
    {Kind::Lookup, "Contacts.Cust_City", 5, 4},
    {Kind::Lookup, "Contacts.Cust_County", 6, 5},
    {Kind::Lookup, "Contacts.Cust_Country", 8, 7},
    {Kind::Text, "Contacts.Cust_Postcode", 7, 6},
    {Kind::Lookup, "Contacts.Cust_Ethnicgroup", 10, 9},
    {Kind::Text, "Organisations.Addr1", 11, 10},
    {Kind::Lookup, "Organisations.City", 12, 11},
    {Kind::Lookup, "Organisations.County", 13, 12},
    {Kind::Lookup, "Organisations.Country", 15, 14},
    {Kind::Text, "Organisations.Postcode", 14, 13},
};

// The control of each criterion, in the order of kCriteria.
ctl::ComboBox* comboOf(ContactSearchView& d, int index)
{
    switch (index) {
    case 0: return &d.SearchDesList();
    case 6: return &d.SearchCityList();
    case 7: return &d.SearchCountyList();
    case 8: return &d.SearchCountryList();
    case 10: return &d.SearchEthnicList();
    case 12: return &d.SearchOrgCityList();
    case 13: return &d.SearchOrgCountyList();
    case 14: return &d.SearchOrgCountryList();
    default: return nullptr;
    }
}

QLineEdit* textOf(ContactSearchView& d, int index)
{
    switch (index) {
    case 1: return &d.SearchForename();
    case 2: return &d.SearchSurname();
    case 5: return &d.SearchAddr1();
    case 9: return &d.SearchPostcode();
    case 11: return &d.SearchOrgAddr1();
    case 15: return &d.SearchOrgPostcode();
    default: return nullptr;
    }
}

struct Statement {
    QStringList conditions;
    QVariantList params;
};

QString quoted(const QString& text)
{
    return Quote + text + Quote;
}

// The simple criteria as conditions with their values bound, and their summary lines.
void addCriteria(ContactSearchView& d, Statement& st, QString& summary, qint32 today, ado::Dialect dialect)
{
    for (int i = 0; i < int(std::size(kCriteria)); ++i) {
        const Criterion& c = kCriteria[i];
        const QString column = QLatin1String(c.column);
        const QString caption = d.Label(c.label).text();
        const bool equal = c.toggle < 0 || d.LblEquals(c.toggle).text() != QLatin1String("<>");
        const QString op = equal ? QStringLiteral("=") : QStringLiteral("<>");
        switch (c.kind) {
        case Kind::Lookup: {
            ctl::ComboBox* combo = comboOf(d, i);
            if (combo->listIndex() < 0 || combo->currentText().isEmpty())
                continue;
            st.conditions << column + QLatin1Char(' ') + op + QStringLiteral(" ?");
            st.params << combo->currentData32();
            summary += caption + QLatin1Char(' ') + op + QLatin1Char(' ') + quoted(combo->currentText()) + LF;
            break;
        }
        case Kind::Text: {
            const QString text = textOf(d, i)->text();
            if (text.isEmpty())
                continue;
            // The typed text starts the value; % and _ stay wildcards, nothing else is special.
            st.conditions << column + (equal ? QStringLiteral(" ") : QStringLiteral(" NOT "))
                                 + ado::likeWithoutEscape(dialect);
            st.params << text + QLatin1Char('%');
            summary += caption + QLatin1Char(' ') + op + QLatin1Char(' ') + quoted(text) + LF;
            break;
        }
        case Kind::Sex: {
            const qint32 key = d.SearchSexList().listIndex() < 0 ? -1 : d.SearchSexList().currentData32();
            if (key <= -1)
                continue;
            st.conditions << column + QStringLiteral(" = ?");
            st.params << key;
            summary += caption + QStringLiteral(" = ") + quoted(d.SearchSexList().currentText()) + LF;
            break;
        }
        case Kind::Age: {
            const qint32 to = LeadingNumber(d.AgeTo().text());
            if (to <= 0)
                continue;
            const qint32 from = LeadingNumber(d.AgeFrom().text());
            const qint32 x = today - from * 10000, y = today - to * 10000;
            st.conditions << (equal ? QStringLiteral("(%1 <= ? AND %1 >= ?)") : QStringLiteral("(%1 >= ? OR %1 <= ?)"))
                                 .arg(column);
            st.params << x << y;
            summary += caption + QLatin1Char(' ') + op + QLatin1Char(' ') + d.AgeFrom().text() + QStringLiteral(" - ")
                       + d.AgeTo().text() + LF;
            break;
        }
        }
    }
}

// One list of marked nodes of a tree.
struct Marks {
    QList<qint32> keys;
    int count() const { return int(keys.size()); }
};

void collectMarks(ctl::TreeView& tree, Marks& included, Marks& excluded, QString& summary, const QString& what,
                  const QString& prefix)
{
    for (ctl::TreeNode* node : tree.nodes()) {
        if (node->image() <= 6)
            continue;
        const bool equal = node->image() == 7;
        (equal ? included : excluded).keys.append(LeadingNumber(node->key().mid(1)));
        summary += prefix + what + (equal ? QStringLiteral(" = ") : QStringLiteral(" <> ")) + node->text() + LF;
    }
}

// The rule of one list as a condition on the contact, its holders counted by rows as stored:
// "=" keeps a contact holding all (AND) or any (OR) of the included, "<>" drops one holding
// all (AND) or any (OR) of the excluded.
void addMarkCondition(Statement& st, const Marks& marks, bool included, bool andMode, const QString& holder,
                      const QString& from)
{
    if (marks.keys.isEmpty())
        return;
    QStringList places;
    for (qint32 k : marks.keys) {
        places << QStringLiteral("?");
        st.params << k;
    }
    QString holders = QStringLiteral("SELECT %1 FROM %2 IN (%3)").arg(holder, from, places.join(QLatin1Char(',')));
    if (andMode) {
        holders += QStringLiteral(" GROUP BY %1 HAVING COUNT(*) = ?").arg(holder);
        st.params << marks.count();
    }
    st.conditions << QStringLiteral("Contacts.ContactRef %1 (%2)")
                         .arg(included ? QStringLiteral("IN") : QStringLiteral("NOT IN"), holders);
}

struct Stopped {};

} // namespace

QString ADO_Contact_SearchConnector(ContactSearchView& dialog)
{
    return dialog.Opt_AndOr(0).isChecked() ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
}

QString ADO_Contact_Search(ContactSearchView& dialog)
{
    ContactSearchResults& results = dialog.ContactInfo();
    const qint32 today = DateToLong(QDate::currentDate());
    const QString conn = ADO_Contact_SearchConnector(dialog);
    const bool andMode = conn == QLatin1String(" AND ");

    Statement criteria;
    QString summary;
    addCriteria(dialog, criteria, summary, today, DBConnection().dialect());
    Marks charsIn, charsOut, attribsIn, attribsOut;
    collectMarks(dialog.SearchCharList(), charsIn, charsOut, summary, QStringLiteral("Characteristic"),
                 andMode ? QStringLiteral(" AND ") : QString());
    collectMarks(dialog.AttribList(), attribsIn, attribsOut, summary, QStringLiteral("Attribute"),
                 andMode ? QString() : conn);
    const bool marked = charsIn.count() + charsOut.count() + attribsIn.count() + attribsOut.count() > 0;

    // The marks narrow what the criteria select, whichever the connector: they join the
    // statement as conditions of their own, each list counted in one subquery.
    Statement st;
    QString sql = QStringLiteral(
        "SELECT Contacts.ContactRef, Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.Cust_Addr1, City.City, "
        "Contacts.Cust_Postcode FROM Contacts LEFT JOIN Organisations ON Contacts.OrganRef = Organisations.OrganRef "
        "LEFT JOIN City ON Contacts.Cust_City = City.City_ID WHERE ");
    // Unnamed contacts and the placeholder are never listed, so they are not read either.
    st.conditions << QStringLiteral(
        "Contacts.ContactRef > 1 AND Contacts.Cust_Surname <> '' AND Contacts.Cust_Forename <> ''");
    if (!criteria.conditions.isEmpty()) {
        st.conditions << QLatin1Char('(') + criteria.conditions.join(conn) + QLatin1Char(')');
        st.params << criteria.params;
        summary = QStringLiteral("Searching on the following fields:") + LF + LF + summary + LF + LF;
    } else {
        summary = marked ? QStringLiteral("Searching on the following fields:") + LF + LF + summary
                         : QStringLiteral("Nothing selected, All records shown") + LF;
    }
    const QString chars = QStringLiteral("ContactConcession WHERE ConcessionRef");
    const QString applied
        = QStringLiteral("AppliedAttributes WHERE RefSection = %1 AND AttributeValueRef").arg(AttributeSectionContacts);
    addMarkCondition(st, charsOut, false, andMode, QStringLiteral("ContactRef"), chars);
    addMarkCondition(st, charsIn, true, andMode, QStringLiteral("ContactRef"), chars);
    addMarkCondition(st, attribsOut, false, andMode, QStringLiteral("AppliesToRef"), applied);
    addMarkCondition(st, attribsIn, true, andMode, QStringLiteral("AppliesToRef"), applied);
    sql += st.conditions.join(QStringLiteral(" AND "))
           + QStringLiteral(" ORDER BY Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.ContactRef");

    const bool ok = RunWithRetry(QStringLiteral("ADO_Contact_Search"), [&] {
        results.clear();
        QElapsedTimer clock;
        clock.start();
        qint64 nextYield = 25;
        int rowsRead = 0;
        QString s1, s2, s3, s4, s5;
        try {
            DBConnection().readColumns(
                sql, st.params,
                [&](const ado::RowView& row) {
                    if (SearchStopFlag != 0)
                        throw Stopped{};
                    ++rowsRead;
                    results.append(qint32(row.integer(0)), row.heldText(1, s1), row.heldText(2, s2),
                                   row.heldText(3, s3), row.heldText(4, s4), row.heldText(5, s5));
                    // Keep the window alive and the stop button working: every few dozen milliseconds
                    // (a short search is over before the window could be drawn once).
                    if (clock.elapsed() >= nextYield) {
                        results.publish();
                        dialog.SearchProgress(rowsRead);
                        QCoreApplication::processEvents();
                        nextYield = clock.elapsed() + 40;
                    }
                },
                ado::RowsHeld::One); // the rows come as the server finds them, so Stop works meanwhile
        } catch (const Stopped&) {
        }
        results.publish();
    });
    results.publish();
    if (!ok)
        return QStringLiteral("Search Error!");
    const QString result = summary + LF + QStringLiteral("Number of records found = ")
                           + QString::number(results.count());
    dialog.SearchProgress(results.count()); // the rows in sight under the summary
    dlg::messageBox(result, dlg::OkOnly);
    return result;
}
