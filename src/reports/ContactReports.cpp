#include "reports/ContactReports.h"

#include "core/GlobalCode.h"
#include "core/System.h"
#include "platform/dialogs/Progress.h"
#include "reports/HTMLscript.h"

#include <QHash>
#include <QVector>

namespace {

const QString kNbsp = QStringLiteral("&nbsp;");
const QString kRefSelection = QStringLiteral("Contacts.ContactRef IN (SELECT ContactRef FROM Ref)");

bool ticked(int code)
{
    return ContactReportFields[size_t(code)] > 0;
}

bool orgTicked(int code)
{
    return OrgReportFields[size_t(code)] > 0;
}

// ---------------------------------------------------------------- the layout query

struct LayoutQuery {
    QString columns; // "SELECT ..." less " FROM "
    QString joins;   // the FROM part
};

LayoutQuery layoutQuery(const std::array<QString, 4>& altRefLabels)
{
    QString c = QStringLiteral(
        "SELECT Contacts.ContactRef, Designation.Title, Contacts.Cust_Forename, Contacts.Cust_Surname");
    QString j = QStringLiteral(
        "Contacts LEFT JOIN Designation ON Contacts.Cust_Designation = Designation.Designation_ID");
    const auto join = [&](const char* text) { j += QLatin1String(text); };
    if (ticked(16)) {
        c += QStringLiteral(", Contacts.ReferenceID");
        for (int k = 0; k < 4; ++k)
            if (!altRefLabels[size_t(k)].isEmpty())
                c += QStringLiteral(", Contacts.AltRef%1").arg(k + 1);
    }
    if (ticked(0))
        c += QStringLiteral(", Contacts.Cust_Sex");
    if (ticked(1))
        c += QStringLiteral(", Contacts.Cust_DOB");
    if (ticked(2))
        c += QStringLiteral(", Contacts.Cust_Addr1, Contacts.Cust_Addr2, Contacts.Cust_Addr3, Contacts.Cust_Addr4");
    if (ticked(3)) {
        c += QStringLiteral(", City.City");
        join(" LEFT JOIN City ON Contacts.Cust_City = City.City_ID");
    }
    if (ticked(4)) {
        c += QStringLiteral(", County.County");
        join(" LEFT JOIN County ON Contacts.Cust_County = County.County_ID");
    }
    if (ticked(5))
        c += QStringLiteral(", Contacts.Cust_Postcode");
    if (ticked(6)) {
        c += QStringLiteral(", Country.Country");
        join(" LEFT JOIN Country ON Contacts.Cust_Country = Country.Country_ID");
    }
    if (ticked(7))
        c += QStringLiteral(", Contacts.Cust_TelDay, Contacts.Cust_TelEve");
    if (ticked(17))
        c += QStringLiteral(", Contacts.Cust_Fax");
    if (ticked(18))
        c += QStringLiteral(", Contacts.Cust_Email");
    if (ticked(19))
        c += QStringLiteral(", Contacts.Cust_URL");
    bool organisation = ticked(8);
    for (int code = 21; code <= 32; ++code)
        organisation = organisation || ticked(code);
    if (organisation)
        join(" LEFT JOIN Organisations ON Contacts.OrganRef = Organisations.OrganRef");
    if (ticked(8))
        c += QStringLiteral(", Organisations.OrganName");
    if (ticked(21))
        c += QStringLiteral(", Organisations.Addr1 AS OrgAddr1, Organisations.Addr2 AS OrgAddr2, "
                            "Organisations.Addr3 AS OrgAddr3, Organisations.Addr4 AS OrgAddr4");
    if (ticked(22)) {
        c += QStringLiteral(", City2.City AS OrgCity");
        join(" LEFT JOIN City AS City2 ON Organisations.City = City2.City_ID");
    }
    if (ticked(23)) {
        c += QStringLiteral(", County2.County AS OrgCounty");
        join(" LEFT JOIN County AS County2 ON Organisations.County = County2.County_ID");
    }
    if (ticked(24))
        c += QStringLiteral(", Organisations.Postcode AS OrgPostcode");
    if (ticked(25)) {
        c += QStringLiteral(", Country2.Country AS OrgCountry");
        join(" LEFT JOIN Country AS Country2 ON Organisations.Country = Country2.Country_ID");
    }
    if (ticked(26))
        c += QStringLiteral(", Organisations.TelDay AS OrgTel");
    if (ticked(27))
        c += QStringLiteral(", Organisations.Fax AS OrgFax");
    if (ticked(28))
        c += QStringLiteral(", Organisations.Email AS OrgEmail");
    if (ticked(29))
        c += QStringLiteral(", Organisations.URL AS OrgWebsite");
    if (ticked(30))
        c += QStringLiteral(", Organisations.TelOut AS OrgOOHTel");
    if (ticked(32))
        c += QStringLiteral(", Organisations.ReferenceID AS OrgRefID");
    if (ticked(31))
        c += QStringLiteral(", Organisations.Notes AS OrgNotes");
    if (ticked(20))
        c += QStringLiteral(", Contacts.JobTitle");
    if (ticked(9)) {
        c += QStringLiteral(", EthnicGroup.Type");
        join(" LEFT JOIN EthnicGroup ON Contacts.Cust_Ethnicgroup = EthnicGroup.Ethnic_ID");
    }
    if (ticked(10)) {
        c += QStringLiteral(", Contacts_1.Cust_Forename AS Contact_Fname, Contacts_1.Cust_Surname AS Contact_Sname, "
                            "Contacts_1.Cust_TelDay AS ContactTel");
        join(" LEFT JOIN Contacts AS Contacts_1 ON Contacts.ContactContactRef = Contacts_1.ContactRef");
    }
    if (ticked(11))
        c += QStringLiteral(", Contacts.Cust_Notes");
    return {c, j};
}

QString mainSql(const LayoutQuery& q, const QString& where)
{
    return q.columns + QStringLiteral(" FROM ") + q.joins + QLatin1Char(' ') + where
           + QStringLiteral(" ORDER BY Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.ContactRef");
}

// The selection with the placeholder contact left out, wherever it would sort.
QString whereWithoutPlaceholder(const QString& selection)
{
    return selection.isEmpty() ? QStringLiteral("WHERE Contacts.ContactRef <> 1")
                               : selection + QStringLiteral(" AND Contacts.ContactRef <> 1");
}

// ---------------------------------------------------------------- sub-lists, read once for all

struct Enrolment {
    QString title; // escaped, with its date range
    Currency fee, discount, taxRate, cash, cheque, card;
    std::array<Currency, 5> vouchers{};
    QString concession, taxName; // escaped
};

struct Staffed {
    QString role, title, date; // escaped
};

struct SubLists {
    QHash<qint32, QStringList> characteristics;
    QHash<qint32, QVector<Enrolment>> enrolments;
    QHash<qint32, QVector<Staffed>> staffed;
};

QString characteristicsSql(const QString& contactSet)
{
    return QStringLiteral("SELECT ContactConcession.ContactRef, Concessions.Name FROM ContactConcession INNER JOIN "
                          "Concessions ON ContactConcession.ConcessionRef = Concessions.ConcessionRef WHERE "
                          "ContactConcession.ContactRef IN (")
           + contactSet
           + QStringLiteral(") ORDER BY ContactConcession.ContactRef, Concessions.Name, Concessions.ConcessionRef");
}

QString enrolmentsSql(const QString& contactSet)
{
    return QStringLiteral(
               "SELECT StudentsEnrolled.ContactRef, Courses.Title, StudentsEnrolled.BasicFee, StudentsEnrolled.Discount, "
               "StudentsEnrolled.ConcessionType, StudentsEnrolled.TaxName, StudentsEnrolled.TaxRate, "
               "StudentsEnrolled.AmountPaid, StudentsEnrolled.ChequePaid, StudentsEnrolled.CCardPaid, "
               "StudentsEnrolled.Vouchers, StudentsEnrolled.Vouchers2, StudentsEnrolled.Vouchers3, "
               "StudentsEnrolled.Vouchers4, StudentsEnrolled.Vouchers5, Span.FirstDate, Span.LastDate FROM "
               "StudentsEnrolled INNER JOIN Courses ON StudentsEnrolled.CourseRef = Courses.CourseRef LEFT JOIN (SELECT "
               "CourseRef, MIN(EDate) AS FirstDate, MAX(EDate) AS LastDate FROM CourseEvents GROUP BY CourseRef) Span "
               "ON Span.CourseRef = StudentsEnrolled.CourseRef WHERE StudentsEnrolled.ContactRef IN (")
           + contactSet
           + QStringLiteral(") ORDER BY StudentsEnrolled.ContactRef, Courses.Title, StudentsEnrolled.CourseRef");
}

QString staffedSql(const QString& contactSet)
{
    return QStringLiteral("SELECT DISTINCT CourseStaff.ContactRef, RoleTypes.Name, Courses.Title, CourseEvents.EDate "
                          "FROM CourseStaff INNER JOIN Courses ON CourseStaff.CourseRef = Courses.CourseRef "
                          "INNER JOIN CourseEvents ON Courses.CourseRef = CourseEvents.CourseRef "
                          "LEFT JOIN RoleTypes ON CourseStaff.RoleTypeRef = RoleTypes.RoleTypeRef "
                          "WHERE CourseEvents.EventNo = 1 AND CourseStaff.ContactRef IN (")
           + contactSet
           + QStringLiteral(") ORDER BY CourseStaff.ContactRef, CourseEvents.EDate, Courses.Title, RoleTypes.Name");
}

QString contactSetOf(const QString& where)
{
    return QStringLiteral("SELECT Contacts.ContactRef FROM Contacts ") + where;
}

// Each sub-list in one query over every contact of the report, not one per contact.
SubLists readSubLists(const QString& contactSet)
{
    SubLists out;
    if (ticked(12))
        ReadReportRows(characteristicsSql(contactSet), {}, [&](const ReportRow& r) {
            out.characteristics[qint32(r.number(QStringLiteral("ContactRef")))].append(r.html(QStringLiteral("Name")));
        });
    if (ticked(13))
        ReadReportRows(enrolmentsSql(contactSet), {}, [&](const ReportRow& r) {
            Enrolment e;
            e.title = r.html(QStringLiteral("Title"));
            if (!r.value(QStringLiteral("FirstDate")).isNull())
                e.title += QStringLiteral(" (") + ReportDate(r.value(QStringLiteral("FirstDate")))
                           + QStringLiteral(" to ") + ReportDate(r.value(QStringLiteral("LastDate")))
                           + QLatin1Char(')');
            e.fee = r.money(QStringLiteral("BasicFee"));
            e.discount = r.money(QStringLiteral("Discount"));
            e.taxRate = r.money(QStringLiteral("TaxRate"));
            e.cash = r.money(QStringLiteral("AmountPaid"));
            e.cheque = r.money(QStringLiteral("ChequePaid"));
            e.card = r.money(QStringLiteral("CCardPaid"));
            e.vouchers = {r.money(QStringLiteral("Vouchers")), r.money(QStringLiteral("Vouchers2")),
                          r.money(QStringLiteral("Vouchers3")), r.money(QStringLiteral("Vouchers4")),
                          r.money(QStringLiteral("Vouchers5"))};
            e.concession = r.html(QStringLiteral("ConcessionType"));
            e.taxName = r.text(QStringLiteral("TaxName"));
            out.enrolments[qint32(r.number(QStringLiteral("ContactRef")))].append(e);
        });
    if (ticked(15))
        ReadReportRows(staffedSql(contactSet), {}, [&](const ReportRow& r) {
            out.staffed[qint32(r.number(QStringLiteral("ContactRef")))].append(
                {r.html(QStringLiteral("Name")), r.html(QStringLiteral("Title")),
                 ReportDate(r.value(QStringLiteral("EDate")))});
        });
    return out;
}

// ---------------------------------------------------------------- a contact's course statement

struct StatementLine {
    QString label, value;
};

// The lines of one enrolment after its heading, and what is still owed on it.
QList<StatementLine> statementLines(const Enrolment& e, const QString& symbol, Currency& owing)
{
    QList<StatementLine> lines;
    const Currency zero;
    lines.append({QStringLiteral("Course Fee:"), symbol + AmountColumn(e.fee)});
    const Currency net = NetFee(e.fee, e.discount);
    const Currency due = TotalDue(net, e.taxRate);
    if (e.discount > zero)
        lines.append({QStringLiteral("Discount %:"),
                      AmountColumn(e.discount) + QStringLiteral("% (") + e.concession + QLatin1Char(')')});
    if (e.taxRate > zero)
        lines.append(
            {HtmlText(PadToWidth(e.taxName + QLatin1Char(':'), 15, 1)),
             AmountColumn(due - net.rounded(2)) + QStringLiteral(" (") + RateText(e.taxRate) + QStringLiteral("%)")});
    if (e.taxRate > zero || e.discount > zero)
        lines.append({QStringLiteral("Amount Due:"), symbol + AmountColumn(due)});
    Currency left = due;
    if (e.cash > zero) {
        lines.append({QStringLiteral("Amount Paid in Cash:"), symbol + AmountColumn(e.cash, true)});
        left -= e.cash;
    }
    if (e.cheque > zero) {
        lines.append({QStringLiteral("Amount Paid by Cheque:"), symbol + AmountColumn(e.cheque)});
        left -= e.cheque;
    }
    if (e.card > zero) {
        lines.append({QStringLiteral("Amount Paid by Credit Card:"), symbol + AmountColumn(e.card)});
        left -= e.card;
    }
    for (int k = 0; k < 5; ++k) {
        if (e.vouchers[size_t(k)] > zero) {
            lines.append({QStringLiteral("Amount Paid by ") + HtmlText(PadToWidth(GetSystemValue(10 + k), 20, 1))
                              + QLatin1Char(':'),
                          symbol + AmountColumn(e.vouchers[size_t(k)])});
            left -= e.vouchers[size_t(k)];
        }
    }
    lines.append({QStringLiteral("Amount Owing:"), symbol + AmountColumn(left)});
    owing += left;
    return lines;
}

// ---------------------------------------------------------------- names and cells

QString contactName(int option, const QString& title, const QString& forename, const QString& surname)
{
    switch (option) {
    case 0: return title + QLatin1Char(' ') + forename + QLatin1Char(' ') + surname;
    case 1: return forename + QLatin1Char(' ') + surname;
    case 2:
        return surname + QStringLiteral(", ") + forename
               + (title.isEmpty() ? QString() : QStringLiteral(" (") + title + QLatin1Char(')'));
    default: return surname + QStringLiteral(", ") + forename;
    }
}

QString rowName(const ReportRow& r, int option)
{
    return contactName(option, r.html(QStringLiteral("Title")), r.html(QStringLiteral("Cust_Forename")),
                       r.html(QStringLiteral("Cust_Surname")));
}

QString genderText(const ReportRow& r)
{
    switch (r.number(QStringLiteral("Cust_Sex"))) {
    case 2: return QStringLiteral("Male");
    case 1: return QStringLiteral("Female");
    default: return QStringLiteral("Not Known");
    }
}

// The first line, then each further line that holds something after a break.
QString addressText(const ReportRow& r, const char* const (&columns)[4])
{
    QString value = r.html(QLatin1String(columns[0]));
    for (int i = 1; i < 4; ++i) {
        const QString line = r.html(QLatin1String(columns[i]));
        if (!line.isEmpty())
            value += QStringLiteral("<BR>") + line;
    }
    return value;
}

const char* const kContactAddress[4] = {"Cust_Addr1", "Cust_Addr2", "Cust_Addr3", "Cust_Addr4"};
const char* const kOrgAddress[4] = {"OrgAddr1", "OrgAddr2", "OrgAddr3", "OrgAddr4"};

void indentCell()
{
    WriteHtmlCell(1, 1, 0, 0, 0, 0, kNbsp);
}

void textCell(const QString& text, bool bold = false)
{
    WriteHtmlCell(1, 2, 0, 0, bold ? 1 : 0, 0, text);
}

void plainRow(const QString& label, const QString& value)
{
    if (!value.isEmpty())
        WriteLabelValueRow(label, value);
}

// ---------------------------------------------------------------- one item per line

void writeContactBlock(const ReportRow& r, const ContactReportChoices& choices, const SubLists& subs)
{
    const qint32 contact = qint32(r.number(QStringLiteral("ContactRef")));
    WriteHtmlRule();
    WriteHtmlPara(4, 1, rowName(r, choices.nameFormat));
    WriteHtmlPara(0, 0, QStringLiteral("<br>"));
    OpenHtmlTable();
    if (ticked(16)) {
        plainRow(QStringLiteral("Reference ID:"), r.html(QStringLiteral("ReferenceID")));
        for (int k = 0; k < 4; ++k)
            if (!choices.altRefLabels[size_t(k)].isEmpty())
                plainRow(HtmlText(choices.altRefLabels[size_t(k)]), r.html(QStringLiteral("AltRef%1").arg(k + 1)));
    }
    if (ticked(0))
        WriteLabelValueRow(QStringLiteral("Gender:"), genderText(r));
    if (ticked(1))
        WriteLabelValueRow(QStringLiteral("Date of Birth:"), ReportDate(r.value(QStringLiteral("Cust_DOB"))));
    if (ticked(2))
        plainRow(QStringLiteral("Address:"), addressText(r, kContactAddress));
    if (ticked(3))
        plainRow(QStringLiteral("City:"), r.html(QStringLiteral("City")));
    if (ticked(4))
        plainRow(QStringLiteral("County:"), r.html(QStringLiteral("County")));
    if (ticked(5))
        plainRow(QStringLiteral("Postcode:"), r.html(QStringLiteral("Cust_Postcode")));
    if (ticked(6))
        plainRow(QStringLiteral("Country:"), r.html(QStringLiteral("Country")));
    if (ticked(7)) {
        plainRow(QStringLiteral("Tel (Daytime):"), r.html(QStringLiteral("Cust_TelDay")));
        plainRow(QStringLiteral("Tel (Evenings):"), r.html(QStringLiteral("Cust_TelEve")));
    }
    if (ticked(17))
        plainRow(QStringLiteral("Fax:"), r.html(QStringLiteral("Cust_Fax")));
    if (ticked(18))
        plainRow(QStringLiteral("Email:"), r.html(QStringLiteral("Cust_Email")));
    if (ticked(19))
        plainRow(QStringLiteral("Website:"), r.html(QStringLiteral("Cust_URL")));
    if (ticked(9))
        plainRow(QStringLiteral("Ethnic:"), r.html(QStringLiteral("Type")));
    if (ticked(10)) {
        const QString name = r.html(QStringLiteral("Contact_Fname")) + QLatin1Char(' ')
                             + r.html(QStringLiteral("Contact_Sname"));
        if (name != QLatin1String(" "))
            WriteLabelValueRow(QStringLiteral("Emergency Contact:"), name);
        plainRow(QStringLiteral("Emergency Contact Tel:"), r.html(QStringLiteral("ContactTel")));
    }
    if (ticked(11))
        plainRow(QStringLiteral("Notes:"), HtmlLines(r.text(QStringLiteral("Cust_Notes"))));
    if (ticked(12)) {
        const QStringList names = subs.characteristics.value(contact);
        if (!names.isEmpty()) {
            OpenHtmlRow();
            indentCell();
            textCell(QStringLiteral("Characteristics:"), true);
            CloseHtmlRow();
            for (const QString& name : names) {
                OpenHtmlRow();
                indentCell();
                indentCell();
                textCell(name);
                CloseHtmlRow();
            }
        }
    }
    if (ticked(13)) {
        Currency owing;
        const QVector<Enrolment> enrolments = subs.enrolments.value(contact);
        if (!enrolments.isEmpty()) {
            OpenHtmlRow();
            indentCell();
            textCell(QStringLiteral("Courses Attended:"), true);
            CloseHtmlRow();
        }
        for (const Enrolment& e : enrolments) {
            OpenHtmlRow();
            indentCell();
            indentCell();
            textCell(e.title, true);
            CloseHtmlRow();
            for (const StatementLine& line : statementLines(e, choices.currencySymbol, owing)) {
                OpenHtmlRow();
                indentCell();
                textCell(line.label);
                textCell(line.value);
                CloseHtmlRow();
            }
        }
        if (owing > Currency()) {
            OpenHtmlRow();
            indentCell();
            textCell(kNbsp, true);
            CloseHtmlRow();
            OpenHtmlRow();
            indentCell();
            textCell(QStringLiteral("Total Amount Owing:"), true);
            textCell(choices.currencySymbol + AmountColumn(owing), true);
            CloseHtmlRow();
        }
    }
    if (ticked(15)) {
        const QVector<Staffed> staffed = subs.staffed.value(contact);
        // A course staffed in several roles is listed once.
        QStringList courses;
        QString last;
        for (const Staffed& s : staffed) {
            const QString key = s.title + QLatin1Char('\n') + s.date;
            if (key != last)
                courses.append(s.title);
            last = key;
        }
        if (!courses.isEmpty()) {
            OpenHtmlRow();
            indentCell();
            textCell(QStringLiteral("Courses Staffed:"), true);
            CloseHtmlRow();
            for (const QString& course : courses) {
                OpenHtmlRow();
                indentCell();
                indentCell();
                textCell(course);
                CloseHtmlRow();
            }
        }
    }
    if (ticked(20))
        plainRow(QStringLiteral("Position:"), r.html(QStringLiteral("JobTitle")));
    if (ticked(8))
        plainRow(QStringLiteral("Organisation:"), r.html(QStringLiteral("OrganName")));
    if (ticked(32))
        plainRow(QStringLiteral("Org. Reference ID:"), r.html(QStringLiteral("OrgRefID")));
    if (ticked(21))
        plainRow(QStringLiteral("Org. Address:"), addressText(r, kOrgAddress));
    if (ticked(22))
        plainRow(QStringLiteral("Org. City:"), r.html(QStringLiteral("OrgCity")));
    if (ticked(23))
        plainRow(QStringLiteral("Org. County:"), r.html(QStringLiteral("OrgCounty")));
    if (ticked(24))
        plainRow(QStringLiteral("Org. Postcode:"), r.html(QStringLiteral("OrgPostcode")));
    if (ticked(25))
        plainRow(QStringLiteral("Org. Country:"), r.html(QStringLiteral("OrgCountry")));
    if (ticked(26))
        plainRow(QStringLiteral("Org. Telephone:"), r.html(QStringLiteral("OrgTel")));
    if (ticked(30))
        plainRow(QStringLiteral("Org. Out-of-Hours Tel:"), r.html(QStringLiteral("OrgOOHTel")));
    if (ticked(27))
        plainRow(QStringLiteral("Org. Fax:"), r.html(QStringLiteral("OrgFax")));
    if (ticked(28))
        plainRow(QStringLiteral("Org. Email:"), r.html(QStringLiteral("OrgEmail")));
    if (ticked(29))
        plainRow(QStringLiteral("Org. Website:"), r.html(QStringLiteral("OrgWebsite")));
    if (ticked(31))
        plainRow(QStringLiteral("Org. Notes:"), HtmlLines(r.text(QStringLiteral("OrgNotes"))));
    CloseHtmlTable();
    WriteHtmlPara(0, 0, QStringLiteral("<br><br>"));
}

// ---------------------------------------------------------------- tabular

struct Heading {
    QString text;
    qint16 width;
};

QList<Heading> tabularHeadings(const ContactReportChoices& choices)
{
    QList<Heading> h;
    if (ticked(16)) {
        h.append({QStringLiteral("Reference ID"), 100});
        for (int k = 0; k < 4; ++k)
            if (!choices.altRefLabels[size_t(k)].isEmpty())
                h.append({HtmlText(choices.altRefLabels[size_t(k)]), 100});
    }
    const auto add = [&](int code, const char* text, qint16 width) {
        if (ticked(code))
            h.append({QLatin1String(text), width});
    };
    add(0, "Gender", 100);
    add(1, "DoB", 100);
    add(2, "Address", 200);
    add(3, "City", 100);
    add(4, "State/County", 100);
    add(5, "ZIP/Postcode", 100);
    add(6, "Country", 100);
    add(7, "Telephone", 200);
    add(17, "Fax", 200);
    add(18, "Email", 200);
    add(19, "Website", 200);
    add(9, "Ethnicity", 100);
    if (ticked(10)) {
        h.append({QStringLiteral("Emergency<BR>Contact"), 200});
        h.append({QStringLiteral("Contact<BR>Telephone"), 200});
    }
    add(11, "Notes", 300);
    add(12, "Characteristics", 200);
    add(14, "Groups", 100);
    add(13, "Courses<br>Attended", 200);
    if (ticked(15)) {
        h.append({QStringLiteral("Role"), 200});
        h.append({QStringLiteral("on Courses"), 200});
        h.append({QStringLiteral("Start Date"), 100});
    }
    add(20, "Position", 200);
    add(8, "Organisation", 200);
    add(32, "Org. Ref ID", 100);
    add(21, "Address", 200);
    add(22, "City", 100);
    add(23, "County", 100);
    add(24, "ZIP/Postcode", 100);
    add(25, "Country", 100);
    add(26, "Telephone", 200);
    add(30, "Out-of-Hours<BR>Telephone", 200);
    add(27, "Fax", 200);
    add(28, "Email", 200);
    add(29, "Website", 200);
    add(31, "Notes", 300);
    return h;
}

QString orNbsp(const QString& text)
{
    return text.isEmpty() ? kNbsp : text;
}

// The cells of one contact row, in the order of the headings.
QStringList tabularCells(const ReportRow& r, const ContactReportChoices& choices, const SubLists& subs)
{
    const qint32 contact = qint32(r.number(QStringLiteral("ContactRef")));
    QStringList c;
    const auto f = [&](const char* column) { return r.html(QLatin1String(column)); };
    if (ticked(16)) {
        c << f("ReferenceID");
        for (int k = 0; k < 4; ++k)
            if (!choices.altRefLabels[size_t(k)].isEmpty())
                c << r.html(QStringLiteral("AltRef%1").arg(k + 1));
    }
    if (ticked(0))
        c << genderText(r);
    if (ticked(1))
        c << ReportDate(r.value(QStringLiteral("Cust_DOB")));
    if (ticked(2))
        c << addressText(r, kContactAddress);
    if (ticked(3))
        c << f("City");
    if (ticked(4))
        c << f("County");
    if (ticked(5))
        c << f("Cust_Postcode");
    if (ticked(6))
        c << f("Country");
    if (ticked(7))
        c << f("Cust_TelDay");
    if (ticked(17))
        c << f("Cust_Fax");
    if (ticked(18))
        c << f("Cust_Email");
    if (ticked(19))
        c << f("Cust_URL");
    if (ticked(9))
        c << f("Type");
    if (ticked(10))
        c << f("Contact_Fname") + QLatin1Char(' ') + f("Contact_Sname") << f("ContactTel");
    if (ticked(11))
        c << HtmlLines(r.text(QStringLiteral("Cust_Notes")));
    if (ticked(12))
        c << orNbsp(subs.characteristics.value(contact).join(QStringLiteral("<BR>")));
    if (ticked(14))
        c << kNbsp;
    if (ticked(13)) {
        QString cell;
        Currency owing;
        for (const Enrolment& e : subs.enrolments.value(contact)) {
            if (!cell.isEmpty())
                cell += QStringLiteral("<br>");
            cell += QString(e.title).replace(QLatin1Char(' '), kNbsp);
            for (const StatementLine& line : statementLines(e, choices.currencySymbol, owing))
                cell += QStringLiteral("<br>") + line.label + line.value;
        }
        if (!cell.isEmpty() && owing > Currency())
            cell += QStringLiteral("<br>Total Amount Owing:") + choices.currencySymbol + AmountColumn(owing);
        c << orNbsp(cell);
    }
    if (ticked(15)) {
        QStringList roles, courses, dates;
        for (const Staffed& s : subs.staffed.value(contact)) {
            roles << s.role;
            courses << s.title;
            dates << s.date;
        }
        c << orNbsp(roles.join(QStringLiteral("<BR>"))) << orNbsp(courses.join(QStringLiteral("<BR>")))
          << orNbsp(dates.join(QStringLiteral("<BR>")));
    }
    if (ticked(20))
        c << f("JobTitle");
    if (ticked(8))
        c << f("OrganName");
    if (ticked(32))
        c << f("OrgRefID");
    if (ticked(21))
        c << addressText(r, kOrgAddress);
    if (ticked(22))
        c << f("OrgCity");
    if (ticked(23))
        c << f("OrgCounty");
    if (ticked(24))
        c << f("OrgPostcode");
    if (ticked(25))
        c << f("OrgCountry");
    if (ticked(26))
        c << f("OrgTel");
    if (ticked(30))
        c << f("OrgOOHTel");
    if (ticked(27))
        c << f("OrgFax");
    if (ticked(28))
        c << f("OrgEmail");
    if (ticked(29))
        c << f("OrgWebsite");
    if (ticked(31))
        c << HtmlLines(r.text(QStringLiteral("OrgNotes")));
    return c;
}

void cell(qint16 width, const QString& text, bool bold = false)
{
    WriteHtmlCell(1, 2, 0, 0, bold ? 1 : 0, width, text);
}

// The group cells of a grouped row: a new block starts after a one-cell "&nbsp;" row.
struct GroupBreaks {
    QString characteristic, linkName, groupName;
    bool first = true;

    void write(int type, const ReportRow& r)
    {
        if (type == 2) {
            const QString name = r.html(QStringLiteral("CharName"));
            if (first || name != characteristic) {
                cell(100, kNbsp);
                CloseHtmlRow();
                OpenHtmlRow();
                cell(100, orNbsp(name));
            } else {
                cell(100, kNbsp);
            }
            characteristic = name;
        } else if (type == 3 || type == 4) {
            const QString link = r.html(QStringLiteral("LinkName"));
            const QString group = r.html(QStringLiteral("GroupName"));
            const QString outer = type == 3 ? link : group;
            const QString inner = type == 3 ? group : link;
            const QString lastOuter = type == 3 ? linkName : groupName;
            const QString lastInner = type == 3 ? groupName : linkName;
            if (first || outer != lastOuter) {
                cell(100, kNbsp);
                CloseHtmlRow();
                OpenHtmlRow();
                cell(100, orNbsp(outer));
                CloseHtmlRow();
                OpenHtmlRow();
                cell(100, kNbsp);
                cell(100, orNbsp(inner));
            } else {
                cell(100, kNbsp);
                if (inner != lastInner) {
                    CloseHtmlRow();
                    OpenHtmlRow();
                    cell(100, kNbsp);
                    cell(100, orNbsp(inner));
                } else {
                    cell(100, kNbsp);
                }
            }
            linkName = link;
            groupName = group;
        }
        first = false;
    }
};

// The currency symbol as page text.
ContactReportChoices forThePage(const ContactReportChoices& choices)
{
    ContactReportChoices page = choices;
    page.currencySymbol = HtmlText(choices.currencySymbol);
    return page;
}

} // namespace

// ---------------------------------------------------------------- builders

QString BuildWhereString(bool selectedOnly)
{
    return selectedOnly ? QStringLiteral("WHERE ") + kRefSelection : QString();
}

QString BuildStaffWhereString(bool selectedOnly)
{
    QString clause = QStringLiteral("WHERE Contacts.ContactRef IN (SELECT ContactRef FROM ContactRoles)");
    if (selectedOnly)
        clause += QStringLiteral(" AND ") + kRefSelection;
    return clause;
}

QString BuildTitleString(int kind, bool selectedOnly)
{
    const QString what = kind == 1 ? QStringLiteral("Staff Details") : QStringLiteral("Contact Details");
    return selectedOnly ? QStringLiteral("Selected ") + what : what;
}

QString BuildLayoutSqlString(const std::array<QString, 4>& altRefLabels)
{
    const LayoutQuery q = layoutQuery(altRefLabels);
    return q.columns + QStringLiteral(" FROM ") + q.joins;
}

QString BuildOrgSqlString()
{
    QString c = QStringLiteral("SELECT Organisations.OrganRef, Organisations.OrganName");
    QString j = QStringLiteral("Organisations");
    if (orgTicked(11))
        c += QStringLiteral(", Organisations.ReferenceID");
    if (orgTicked(0))
        c += QStringLiteral(", Organisations.Addr1, Organisations.Addr2, Organisations.Addr3, Organisations.Addr4");
    if (orgTicked(1)) {
        c += QStringLiteral(", City.City");
        j += QStringLiteral(" LEFT JOIN City ON Organisations.City = City.City_ID");
    }
    if (orgTicked(2)) {
        c += QStringLiteral(", County.County");
        j += QStringLiteral(" LEFT JOIN County ON Organisations.County = County.County_ID");
    }
    if (orgTicked(3))
        c += QStringLiteral(", Organisations.Postcode");
    if (orgTicked(4)) {
        c += QStringLiteral(", Country.Country");
        j += QStringLiteral(" LEFT JOIN Country ON Organisations.Country = Country.Country_ID");
    }
    if (orgTicked(5))
        c += QStringLiteral(", Organisations.TelDay");
    if (orgTicked(10))
        c += QStringLiteral(", Organisations.TelOut");
    if (orgTicked(6))
        c += QStringLiteral(", Organisations.Fax");
    if (orgTicked(7))
        c += QStringLiteral(", Organisations.Email");
    if (orgTicked(8))
        c += QStringLiteral(", Organisations.URL");
    return c + QStringLiteral(" FROM ") + j;
}

// ---------------------------------------------------------------- contact reports

QStringList ContactReportQueries(const ContactReportChoices& choices, const QString& selection)
{
    const QString where = whereWithoutPlaceholder(selection);
    QStringList out{mainSql(layoutQuery(choices.altRefLabels), where)};
    if (ticked(12))
        out << characteristicsSql(contactSetOf(where));
    if (ticked(13))
        out << enrolmentsSql(contactSetOf(where));
    if (ticked(15))
        out << staffedSql(contactSetOf(where));
    return out;
}

bool Contact_Rep_HTML(bool tabular, const QString& selection, const QString& title, const ContactReportChoices& choices,
                      const ReportRun& run)
{
    if (tabular)
        return Contact_Rep_Tabular_HTML(1, selection, title, choices, run);
    const ContactReportChoices page = forThePage(choices);
    return RunHtmlReport(QStringLiteral("Contact_Rep_HTML"), run, [&](dlg::Progress& progress) {
        const LayoutQuery q = layoutQuery(choices.altRefLabels);
        const QString where = whereWithoutPlaceholder(selection);
        OpenHtmlReport(title, QStringLiteral("Contacts"));
        const qint64 count = CountReportRows(QStringLiteral("SELECT COUNT(*) FROM Contacts ") + where);
        if (count == 0) {
            ShowNoReportInformation();
            return;
        }
        progress.setMaximum(int(count) + 1);
        ReportStep(progress);
        const SubLists subs = readSubLists(contactSetOf(where));
        ReadReportRows(mainSql(q, where), {}, [&](const ReportRow& r) {
            writeContactBlock(r, page, subs);
            ReportStep(progress);
        });
    });
}

bool Contact_Rep_Tabular_HTML(int type, const QString& selection, const QString& title,
                              const ContactReportChoices& choices, const ReportRun& run)
{
    const ContactReportChoices page = forThePage(choices);
    return RunHtmlReport(QStringLiteral("Contact_Rep_Tabular_HTML"), run, [&](dlg::Progress& progress) {
        const LayoutQuery q = layoutQuery(choices.altRefLabels);
        const QString where = whereWithoutPlaceholder(selection);
        QString columns = q.columns;
        QString joins = q.joins;
        QString order = QStringLiteral(" ORDER BY Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.ContactRef");
        if (type == 2) {
            columns.insert(7, QStringLiteral("Concessions.Name AS CharName, "));
            joins += QStringLiteral(
                " INNER JOIN ContactConcession ON Contacts.ContactRef = ContactConcession.ContactRef"
                " INNER JOIN Concessions ON ContactConcession.ConcessionRef = "
                "Concessions.ConcessionRef");
            order = QStringLiteral(" ORDER BY Concessions.Name, Concessions.ConcessionRef, Contacts.Cust_Surname, "
                                   "Contacts.Cust_Forename, Contacts.ContactRef");
        } else if (type == 3 || type == 4) {
            columns.insert(7, QStringLiteral("LinkNames.LinkName, GroupNames.Name AS GroupName, "));
            joins += QStringLiteral(" INNER JOIN Groups ON Contacts.ContactRef = Groups.ContactRef"
                                    " INNER JOIN LinkNames ON Groups.LinkRef = LinkNames.LinkRef"
                                    " INNER JOIN GroupNames ON Groups.GroupRef = GroupNames.GroupRef");
            order = type == 3 ? QStringLiteral(" ORDER BY LinkNames.LinkName, LinkNames.LinkRef, GroupNames.Name, "
                                               "GroupNames.GroupRef, Contacts.Cust_Surname, Contacts.Cust_Forename, "
                                               "Contacts.ContactRef")
                              : QStringLiteral(" ORDER BY GroupNames.Name, GroupNames.GroupRef, LinkNames.LinkName, "
                                               "LinkNames.LinkRef, Contacts.Cust_Surname, Contacts.Cust_Forename, "
                                               "Contacts.ContactRef");
        }
        OpenHtmlReport(title, QStringLiteral("ContactsTable"));
        WriteHtmlRule();
        const qint64 count = CountReportRows(QStringLiteral("SELECT COUNT(*) FROM ") + joins + QLatin1Char(' ')
                                             + where);
        if (count == 0) {
            ShowNoReportInformation();
            return;
        }
        progress.setMaximum(int(count) + 1);
        ReportStep(progress);
        const SubLists subs = readSubLists(contactSetOf(where));

        const QList<Heading> headings = tabularHeadings(choices);
        OpenHtmlTable();
        OpenHtmlRow();
        if (type == 2) {
            cell(100, QStringLiteral("Characteristic"), true);
        } else if (type == 3) {
            cell(100, QStringLiteral("Group Type"), true);
            cell(100, QStringLiteral("Group"), true);
        } else if (type == 4) {
            cell(100, QStringLiteral("Group"), true);
            cell(100, QStringLiteral("Group Type"), true);
        }
        cell(200, QStringLiteral("Name"), true);
        for (const Heading& h : headings)
            cell(h.width, h.text, true);
        CloseHtmlRow();

        GroupBreaks breaks;
        ReadReportRows(columns + QStringLiteral(" FROM ") + joins + QLatin1Char(' ') + where + order, {},
                       [&](const ReportRow& r) {
                           OpenHtmlRow();
                           breaks.write(type, r);
                           cell(200, orNbsp(rowName(r, choices.nameFormat)));
                           const QStringList cells = tabularCells(r, page, subs);
                           for (int i = 0; i < cells.size(); ++i)
                               cell(headings[i].width, orNbsp(cells[i]));
                           CloseHtmlRow();
                           ReportStep(progress);
                       });
        CloseHtmlTable();
        WriteHtmlPara(0, 0, QStringLiteral("<br><br>"));
    });
}

// ---------------------------------------------------------------- organisations

namespace {

// Every organisation's contacts, in one query: "title forename surname, job" joined by breaks.
QHash<qint32, QString> organisationContacts()
{
    QHash<qint32, QString> lists;
    ReadReportRows(
        QStringLiteral("SELECT Contacts.OrganRef, Designation.Title, Contacts.Cust_Forename, "
                       "Contacts.Cust_Surname, Contacts.JobTitle FROM Contacts LEFT JOIN Designation ON "
                       "Contacts.Cust_Designation = Designation.Designation_ID WHERE Contacts.ContactRef <> 1 "
                       "ORDER BY Contacts.OrganRef, Contacts.Cust_Surname, Contacts.Cust_Forename, "
                       "Contacts.ContactRef"),
        {}, [&](const ReportRow& r) {
            QString& list = lists[qint32(r.number(QStringLiteral("OrganRef")))];
            if (!list.isEmpty())
                list += QStringLiteral("<BR>");
            list += r.html(QStringLiteral("Title")) + QLatin1Char(' ') + r.html(QStringLiteral("Cust_Forename"))
                    + QLatin1Char(' ') + r.html(QStringLiteral("Cust_Surname")) + QStringLiteral(", ")
                    + r.html(QStringLiteral("JobTitle"));
        });
    return lists;
}

struct OrgItem {
    int code;
    const char* label;   // one item per line
    const char* heading; // tabular
    qint16 width;
};

const OrgItem kOrgItems[] = {
    {11, "Reference ID", "Reference ID", 100},
    {0, "Address:", "Address", 200},
    {1, "City:", "City", 100},
    {2, "State/County:", "County", 100},
    {3, "Zip/Postcode:", "Postcode", 100},
    {4, "Country:", "Country", 100},
    {5, "Telephone:", "Telephone", 200},
    {10, "Tel (Out of Hours):", "Out-of-Hours<BR>Telephone", 200},
    {6, "Fax:", "Fax", 200},
    {7, "Email:", "Email", 200},
    {8, "Website:", "Website", 200},
    {9, "Contacts", "Contacts", 300},
};

QString orgValue(int code, const ReportRow& r, const QHash<qint32, QString>& contacts)
{
    const auto f = [&](const char* column) { return r.html(QLatin1String(column)); };
    switch (code) {
    case 11: return f("ReferenceID");
    case 0:
        return f("Addr1") + QStringLiteral("<BR>") + f("Addr2") + QStringLiteral("<BR>") + f("Addr3")
               + QStringLiteral("<BR>") + f("Addr4");
    case 1: return f("City");
    case 2: return f("County");
    case 3: return f("Postcode");
    case 4: return f("Country");
    case 5: return f("TelDay");
    case 10: return f("TelOut");
    case 6: return f("Fax");
    case 7: return f("Email");
    case 8: return f("URL");
    case 9: return contacts.value(qint32(r.number(QStringLiteral("OrganRef"))));
    default: return QString();
    }
}

bool organisationReport(bool tabular, const ReportRun& run)
{
    return RunHtmlReport(
        tabular ? QStringLiteral("Org_Report_Tabular_HTML") : QStringLiteral("Org_Report_HTML"), run,
        [&](dlg::Progress& progress) {
            OpenHtmlReport(QStringLiteral("Organisations"),
                           tabular ? QStringLiteral("OrganisationsTable") : QStringLiteral("Organisations"));
            WriteHtmlRule();
            const QString where = QStringLiteral(" WHERE Organisations.OrganRef <> 1");
            const qint64 count = CountReportRows(QStringLiteral("SELECT COUNT(*) FROM Organisations") + where);
            if (count == 0)
                return;
            progress.setMaximum(int(count) + 1);
            ReportStep(progress);
            const QHash<qint32, QString> contacts = orgTicked(9) ? organisationContacts() : QHash<qint32, QString>();
            if (tabular) {
                OpenHtmlTable();
                OpenHtmlRow();
                cell(200, QStringLiteral("Name"), true);
                for (const OrgItem& item : kOrgItems)
                    if (orgTicked(item.code))
                        cell(item.width, QLatin1String(item.heading), true);
                CloseHtmlRow();
            }
            ReadReportRows(BuildOrgSqlString() + where
                               + QStringLiteral(" ORDER BY Organisations.OrganName, Organisations.OrganRef"),
                           {}, [&](const ReportRow& r) {
                               const QString name = r.html(QStringLiteral("OrganName"));
                               if (tabular) {
                                   OpenHtmlRow();
                                   cell(200, orNbsp(name));
                                   for (const OrgItem& item : kOrgItems)
                                       if (orgTicked(item.code))
                                           cell(item.width, orNbsp(orgValue(item.code, r, contacts)));
                                   CloseHtmlRow();
                               } else {
                                   WriteHtmlPara(4, 1, name);
                                   WriteHtmlPara(0, 0, QStringLiteral("<br>"));
                                   OpenHtmlTable();
                                   for (const OrgItem& item : kOrgItems) {
                                       if (!orgTicked(item.code))
                                           continue;
                                       const QString value = orgValue(item.code, r, contacts);
                                       if (item.code == 9) {
                                           OpenHtmlRow();
                                           WriteHtmlCell(1, 2, 0, 0, 1, 100, kNbsp);
                                           WriteHtmlCell(1, 2, 0, 0, 1, 150, QStringLiteral("Contacts"));
                                           WriteHtmlCell(1, 2, 0, 0, 0, 300, value);
                                           CloseHtmlRow();
                                       } else {
                                           WriteLabelValueRow(QLatin1String(item.label), value);
                                       }
                                   }
                                   WriteEmptyHtmlRow();
                                   CloseHtmlTable();
                                   WriteHtmlRule();
                               }
                               ReportStep(progress);
                           });
            if (tabular)
                CloseHtmlTable();
        });
}

} // namespace

bool Org_Report_HTML(const ReportRun& run)
{
    return organisationReport(false, run);
}

bool Org_Report_Tabular_HTML(const ReportRun& run)
{
    return organisationReport(true, run);
}

// ---------------------------------------------------------------- characteristics

bool Concession_Rep_HTML(const QString& currencySymbol, const ReportRun& run)
{
    return RunHtmlReport(QStringLiteral("Concession_Rep_HTML"), run, [&](dlg::Progress& progress) {
        OpenHtmlReport(QStringLiteral("Characteristics & Discounts"), QStringLiteral("Characteristics"));
        WriteHtmlRule();
        const qint64 count = CountReportRows(QStringLiteral("SELECT COUNT(*) FROM Concessions"));
        if (count == 0)
            return;
        progress.setMaximum(int(count) + 1);
        ReportStep(progress);
        OpenHtmlTable();
        OpenHtmlRow();
        WriteHtmlCell(1, 2, 0, 0, 1, 300, QStringLiteral("Name"));
        WriteHtmlCell(1, 2, 2, 0, 1, 100, QStringLiteral("Discount<br>%"));
        WriteHtmlCell(1, 2, 2, 0, 1, 100, QStringLiteral("Discount<br>Value"));
        CloseHtmlRow();
        const QString symbol = HtmlText(currencySymbol);
        ReadReportRows(QStringLiteral("SELECT Name, Percentage, HardDiscount FROM Concessions ORDER BY Name, "
                                      "ConcessionRef"),
                       {}, [&](const ReportRow& r) {
                           OpenHtmlRow();
                           WriteHtmlCell(1, 2, 0, 0, 0, 300, orNbsp(r.html(QStringLiteral("Name"))));
                           WriteHtmlCell(1, 2, 2, 0, 0, 100,
                                         AmountText(r.money(QStringLiteral("Percentage")), true) + QLatin1Char('%'));
                           WriteHtmlCell(1, 2, 2, 0, 0, 100,
                                         symbol + AmountText(r.money(QStringLiteral("HardDiscount")), true));
                           CloseHtmlRow();
                           ReportStep(progress);
                       });
        CloseHtmlTable();
    });
}
