/*
 * Builds the HTML reports on contacts, organisations and characteristics. For contacts, one table
 * of items drives both the query (layoutQuery) and the page (ContactRowReader), so the two have to
 * see the same ticks. A contact report counts its rows, reads the sub-lists of its contacts into
 * memory through startRows, then runs the main query and writes each row as it arrives. Buffers
 * are kept from row to row, so a view handed out is good until the next call that fills the same
 * buffer. The organisation and characteristics reports follow the same course with plain strings.
 */
#include "reports/ContactReports.h"

#include "core/GlobalCode.h"
#include "core/System.h"
#include "platform/dialogs/Progress.h"
#include "reports/HTMLscript.h"

#include <QHash>
#include <QVector>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace {

const QString kRefSelection = QStringLiteral("Contacts.ContactRef IN (SELECT ContactRef FROM Ref)");

// Appends a piece to a buffer kept from row to row by growing it and copying: QByteArray's
// own append goes through its general insert, which costs several times as much for the
// short pieces a report joins millions of.
void put(QByteArray& to, QByteArrayView piece)
{
    // An empty piece may have a null pointer, which memcpy must not be given. The piece must not
    // point into the buffer itself, since resize can move the bytes it refers to.
    if (piece.isEmpty())
        return;
    const qsizetype at = to.size();
    to.resize(at + piece.size());
    std::memcpy(to.data() + at, piece.data(), size_t(piece.size()));
}

void put(QByteArray& to, char c)
{
    const qsizetype at = to.size();
    to.resize(at + 1);
    to.data()[at] = c;
}

bool ticked(int code)
{
    // The code is used as an index without a check, so each code in kContactItems and each number
    // passed here must lie inside ContactReportFields.
    return ContactReportFields[size_t(code)] > 0;
}

bool orgTicked(int code)
{
    return OrgReportFields[size_t(code)] > 0;
}

// ---------------------------------------------------------------- the items

// How an item's value is made from its row.
enum class Shown : quint8 {
    Field,   // the column as page text
    Gender,  // "Male", "Female" or "Not Known"
    Date,    // DD/MM/YYYY; one item per line gives its line even when it is empty
    Lines,   // notes, each line break kept
    Address, // four lines, the empty ones after the first left out
    Own,     // made by its own code (writeOwnLines, writeOwnCells)
};

// One item of the contact reports, in the order the page shows them: what it reads, and
// its label (one item per line) and columns (tabular).
struct ContactItem {
    // The index in ContactReportFields that holds this item's tick. It also selects the branch in
    // writeOwnLines and writeOwnCells, and has nothing to do with the item's place in the table.
    int code;
    const char* columns; // added to the SELECT
    // May be null, as may the columns. A join that refers to the organisation relies on
    // layoutQuery having added Organisations before it.
    const char* join;    // added to the FROM
    bool organisation;   // read through the contact's organisation
    const char* label;   // one item per line
    // Filled from the front: the first null ends the list, and the width at the same position
    // belongs to the heading.
    std::array<const char*, 3> headings;
    std::array<qint16, 3> widths;
    Shown shown;
    // Result column names or aliases, up to the first null. Their positions matter, as at[0] to
    // at[4] in Located follow this order.
    std::array<const char*, 5> fields; // the result columns read
};

// The order of the rows is the order on the page and of the tabular columns, so moving a row moves
// both its heading and its cells. The organisation's columns carry aliases such as OrgCity, and
// the second joins of City, County and Country are named City2, County2 and Country2, because a
// contact and its organisation can both be in one query.
const ContactItem kContactItems[] = {
    {16,
     ", Contacts.ReferenceID",
     nullptr,
     false,
     "Reference ID:",
     {"Reference ID"},
     {100},
     Shown::Own,
     {"ReferenceID", "AltRef1", "AltRef2", "AltRef3", "AltRef4"}},
    {0, ", Contacts.Cust_Sex", nullptr, false, "Gender:", {"Gender"}, {100}, Shown::Gender, {"Cust_Sex"}},
    {1, ", Contacts.Cust_DOB", nullptr, false, "Date of Birth:", {"DoB"}, {100}, Shown::Date, {"Cust_DOB"}},
    {2,
     ", Contacts.Cust_Addr1, Contacts.Cust_Addr2, Contacts.Cust_Addr3, Contacts.Cust_Addr4",
     nullptr,
     false,
     "Address:",
     {"Address"},
     {200},
     Shown::Address,
     {"Cust_Addr1", "Cust_Addr2", "Cust_Addr3", "Cust_Addr4"}},
    {3,
     ", City.City",
     " LEFT JOIN City ON Contacts.Cust_City = City.City_ID",
     false,
     "City:",
     {"City"},
     {100},
     Shown::Field,
     {"City"}},
    {4,
     ", County.County",
     " LEFT JOIN County ON Contacts.Cust_County = County.County_ID",
     false,
     "County:",
     {"State/County"},
     {100},
     Shown::Field,
     {"County"}},
    {5,
     ", Contacts.Cust_Postcode",
     nullptr,
     false,
     "Postcode:",
     {"ZIP/Postcode"},
     {100},
     Shown::Field,
     {"Cust_Postcode"}},
    {6,
     ", Country.Country",
     " LEFT JOIN Country ON Contacts.Cust_Country = Country.Country_ID",
     false,
     "Country:",
     {"Country"},
     {100},
     Shown::Field,
     {"Country"}},
    {7,
     ", Contacts.Cust_TelDay, Contacts.Cust_TelEve",
     nullptr,
     false,
     "Tel (Daytime):",
     {"Telephone"},
     {200},
     Shown::Own,
     {"Cust_TelDay", "Cust_TelEve"}},
    {17, ", Contacts.Cust_Fax", nullptr, false, "Fax:", {"Fax"}, {200}, Shown::Field, {"Cust_Fax"}},
    {18, ", Contacts.Cust_Email", nullptr, false, "Email:", {"Email"}, {200}, Shown::Field, {"Cust_Email"}},
    {19, ", Contacts.Cust_URL", nullptr, false, "Website:", {"Website"}, {200}, Shown::Field, {"Cust_URL"}},
    {9,
     ", EthnicGroup.Type",
     " LEFT JOIN EthnicGroup ON Contacts.Cust_Ethnicgroup = EthnicGroup.Ethnic_ID",
     false,
     "Ethnic:",
     {"Ethnicity"},
     {100},
     Shown::Field,
     {"Type"}},
    {10,
     ", Contacts_1.Cust_Forename AS Contact_Fname, Contacts_1.Cust_Surname AS Contact_Sname, "
     "Contacts_1.Cust_TelDay AS ContactTel",
     " LEFT JOIN Contacts AS Contacts_1 ON Contacts.ContactContactRef = Contacts_1.ContactRef",
     false,
     "Emergency Contact:",
     {"Emergency<BR>Contact", "Contact<BR>Telephone"},
     {200, 200},
     Shown::Own,
     {"Contact_Fname", "Contact_Sname", "ContactTel"}},
    {11, ", Contacts.Cust_Notes", nullptr, false, "Notes:", {"Notes"}, {300}, Shown::Lines, {"Cust_Notes"}},
    {12, nullptr, nullptr, false, nullptr, {"Characteristics"}, {200}, Shown::Own, {}},
    {14, nullptr, nullptr, false, nullptr, {"Groups"}, {100}, Shown::Own, {}},
    {13, nullptr, nullptr, false, nullptr, {"Courses<br>Attended"}, {200}, Shown::Own, {}},
    {15, nullptr, nullptr, false, nullptr, {"Role", "on Courses", "Start Date"}, {200, 200, 100}, Shown::Own, {}},
    {20, ", Contacts.JobTitle", nullptr, false, "Position:", {"Position"}, {200}, Shown::Field, {"JobTitle"}},
    {8,
     ", Organisations.OrganName",
     nullptr,
     true,
     "Organisation:",
     {"Organisation"},
     {200},
     Shown::Field,
     {"OrganName"}},
    {32,
     ", Organisations.ReferenceID AS OrgRefID",
     nullptr,
     true,
     "Org. Reference ID:",
     {"Org. Ref ID"},
     {100},
     Shown::Field,
     {"OrgRefID"}},
    {21,
     ", Organisations.Addr1 AS OrgAddr1, Organisations.Addr2 AS OrgAddr2, Organisations.Addr3 AS OrgAddr3, "
     "Organisations.Addr4 AS OrgAddr4",
     nullptr,
     true,
     "Org. Address:",
     {"Address"},
     {200},
     Shown::Address,
     {"OrgAddr1", "OrgAddr2", "OrgAddr3", "OrgAddr4"}},
    {22,
     ", City2.City AS OrgCity",
     " LEFT JOIN City AS City2 ON Organisations.City = City2.City_ID",
     true,
     "Org. City:",
     {"City"},
     {100},
     Shown::Field,
     {"OrgCity"}},
    {23,
     ", County2.County AS OrgCounty",
     " LEFT JOIN County AS County2 ON Organisations.County = County2.County_ID",
     true,
     "Org. County:",
     {"County"},
     {100},
     Shown::Field,
     {"OrgCounty"}},
    {24,
     ", Organisations.Postcode AS OrgPostcode",
     nullptr,
     true,
     "Org. Postcode:",
     {"ZIP/Postcode"},
     {100},
     Shown::Field,
     {"OrgPostcode"}},
    {25,
     ", Country2.Country AS OrgCountry",
     " LEFT JOIN Country AS Country2 ON Organisations.Country = Country2.Country_ID",
     true,
     "Org. Country:",
     {"Country"},
     {100},
     Shown::Field,
     {"OrgCountry"}},
    {26,
     ", Organisations.TelDay AS OrgTel",
     nullptr,
     true,
     "Org. Telephone:",
     {"Telephone"},
     {200},
     Shown::Field,
     {"OrgTel"}},
    {30,
     ", Organisations.TelOut AS OrgOOHTel",
     nullptr,
     true,
     "Org. Out-of-Hours Tel:",
     {"Out-of-Hours<BR>Telephone"},
     {200},
     Shown::Field,
     {"OrgOOHTel"}},
    {27, ", Organisations.Fax AS OrgFax", nullptr, true, "Org. Fax:", {"Fax"}, {200}, Shown::Field, {"OrgFax"}},
    {28,
     ", Organisations.Email AS OrgEmail",
     nullptr,
     true,
     "Org. Email:",
     {"Email"},
     {200},
     Shown::Field,
     {"OrgEmail"}},
    {29,
     ", Organisations.URL AS OrgWebsite",
     nullptr,
     true,
     "Org. Website:",
     {"Website"},
     {200},
     Shown::Field,
     {"OrgWebsite"}},
    {31,
     ", Organisations.Notes AS OrgNotes",
     nullptr,
     true,
     "Org. Notes:",
     {"Notes"},
     {300},
     Shown::Lines,
     {"OrgNotes"}},
};

// ---------------------------------------------------------------- the layout query

struct LayoutQuery {
    QString columns; // "SELECT ..." less " FROM "
    QString joins;   // the FROM part
};

// Starts from the contact's key and the parts of the name, which every contact report needs, and
// adds the columns and joins of each ticked item. The joins are LEFT JOINs, so a contact without a
// city or an organisation keeps its row.
LayoutQuery layoutQuery(const std::array<QString, 4>& altRefLabels)
{
    LayoutQuery q{QStringLiteral("SELECT Contacts.ContactRef, Designation.Title, Contacts.Cust_Forename, "
                                 "Contacts.Cust_Surname"),
                  QStringLiteral("Contacts LEFT JOIN Designation ON Contacts.Cust_Designation = "
                                 "Designation.Designation_ID")};
    bool organisation = false;
    for (const ContactItem& item : kContactItems) {
        if (!ticked(item.code))
            continue;
        // Organisations is joined once, in front of the first organisation item's own join, since
        // joins such as City2 compare with its columns.
        if (item.organisation && !organisation) {
            q.joins += QStringLiteral(" LEFT JOIN Organisations ON Contacts.OrganRef = Organisations.OrganRef");
            organisation = true;
        }
        if (item.columns)
            q.columns += QLatin1String(item.columns);
        if (item.join)
            q.joins += QLatin1String(item.join);
        // Alternate references without a label are not selected. The writers test the same labels
        // before they read those values, so with labels for 1 and 3 just AltRef1 and AltRef3 are
        // added and shown.
        if (item.code == 16)
            for (int k = 0; k < 4; ++k)
                if (!altRefLabels[size_t(k)].isEmpty())
                    q.columns += QStringLiteral(", Contacts.AltRef%1").arg(k + 1);
    }
    return q;
}

QString mainSql(const LayoutQuery& q, const QString& where)
{
    // The key at the end of the ORDER BY gives two contacts of the same name a fixed order.
    return q.columns + QStringLiteral(" FROM ") + q.joins + QLatin1Char(' ') + where
           + QStringLiteral(" ORDER BY Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.ContactRef");
}

// The selection with the placeholder contact left out, wherever it would sort.
QString whereWithoutPlaceholder(const QString& selection)
{
    // A selection that is not empty must begin with WHERE, because a condition is added to it with
    // AND; an OR at its outer level needs brackets to keep its meaning.
    return selection.isEmpty() ? QStringLiteral("WHERE Contacts.ContactRef <> 1")
                               : selection + QStringLiteral(" AND Contacts.ContactRef <> 1");
}

// ---------------------------------------------------------------- sub-lists, read once for all

// Texts a sub-list meets many times (a characteristic's name, a course's title) made page
// text once each, as UTF-8, and named by their number.
template <typename Key>
class PageTexts {
public:
    // The text of a key is made at the first meeting and kept, so the key alone has to decide the
    // text; make is not called again for it. Numbers run from 0 in the order of first meeting.
    template <typename Make>
    qint32 id(const Key& key, Make make)
    {
        // A text often repeats the one before (most enrolments have no concession).
        if (m_last >= 0 && key == m_lastKey)
            return m_last;
        auto found = m_ids.constFind(key);
        if (found == m_ids.constEnd()) {
            QByteArray text;
            make(text);
            // The span is noted before the bytes are added, so the current size is where the text
            // starts: a first text of 3 bytes gets {0, 3} and the next one starts at 3.
            m_spans.push_back({m_bytes.size(), text.size()});
            m_bytes += text;
            found = m_ids.insert(key, qint32(m_spans.size() - 1));
        }
        m_lastKey = key;
        m_last = *found;
        return m_last;
    }
    QByteArrayView operator[](qint32 id) const
    {
        // The number must come from id() of the same object. The view points into the shared
        // buffer, which another new text can move; the reports look texts up after the lists are
        // complete.
        const Span& span = m_spans[size_t(id)];
        return QByteArrayView(m_bytes.constData() + span.at, span.size);
    }

private:
    // The texts one after the other in one buffer, where a row's few are read close together.
    struct Span {
        qsizetype at, size;
    };
    QHash<Key, qint32> m_ids;
    QByteArray m_bytes;
    std::vector<Span> m_spans;
    Key m_lastKey{};
    // Below zero until the first text, so that a first key equal to Key's default value is not
    // taken for a repeat.
    qint32 m_last = -1;
};

// A sub-list's entries one after the other, each contact's together: its query is read in
// the order of the contacts' keys. A contact's range is found by its key, in an array indexed
// by the key for the keys a database numbers from 1 (hashing one for every row of a report
// costs more), in a hash for the rest.
template <typename T>
class ByContact {
public:
    void add(qint32 contact, T entry)
    {
        // A new contact opens an empty range at the current end: contacts 7, 7, 9 give 7 the range
        // {0, 2} and 9 the range {2, 1}. If a contact came back after another, its range would
        // start afresh and lose the earlier entries, which is why the queries sort by ContactRef
        // first.
        if (!m_open || contact != m_contact) {
            m_open = &rangeFor(contact);
            *m_open = {qint32(m_entries.size()), 0};
            m_contact = contact;
        }
        m_entries.append(std::move(entry));
        ++m_open->count;
    }
    std::span<const T> of(qint32 contact) const
    {
        Range found;
        if (contact >= 0 && contact < qint32(m_dense.size()))
            found = m_dense[size_t(contact)];
        // A contact can lie inside the array and still be kept in the hash. Contact 20000, met
        // before there are entries, goes to the hash, as the limit is then 4 * 4096 = 16384. After
        // 1000 entries the limit is 20384, so contact 20001 stretches the array over 20000 with an
        // empty range.
        if (found.count == 0 && !m_sparse.isEmpty())
            found = m_sparse.value(contact);
        // A contact without entries gets the range {0, 0} and so an empty span.
        return std::span<const T>(m_entries.constData() + found.first, size_t(found.count));
    }

private:
    struct Range {
        qint32 first = 0, count = 0;
    };
    Range& rangeFor(qint32 contact)
    {
        // The array stays within a few times the entries, however far apart the keys are. Each
        // contact's range is taken before the next one's, so no pointer into it is kept while
        // it grows.
        if (contact >= 0 && qsizetype(contact) < 4 * (m_entries.size() + 4096)) {
            // Growing by at least half keeps the copying down when keys rise one by one; the
            // places in between start with a count of 0.
            if (size_t(contact) >= m_dense.size())
                m_dense.resize(std::max(size_t(contact) + 1, m_dense.size() * 3 / 2));
            return m_dense[size_t(contact)];
        }
        return m_sparse[contact];
    }

    QList<T> m_entries;
    std::vector<Range> m_dense;
    QHash<qint32, Range> m_sparse;
    // The range being filled. It is good until rangeFor is called for the next contact, as that
    // can move the array's contents.
    Range* m_open = nullptr;
    qint32 m_contact = 0;
};

// The texts are held as numbers into the PageTexts of SubLists, so an enrolment stays small and a
// title shared by hundreds of contacts is stored once.
struct Enrolment {
    qint32 title; // page text, with its date range
    Currency fee, discount, taxRate, cash, cheque, card;
    std::array<Currency, 5> vouchers{};
    qint32 concession, taxLabel; // page text
};

struct Staffed {
    QString role, title, date; // escaped
};

// Filled by readSubLists before a ContactRowReader starts to use it, and read but not changed
// after that. A list whose item is not ticked stays empty.
struct SubLists {
    ByContact<qint32> characteristics;
    ByContact<Enrolment> enrolments;
    ByContact<Staffed> staffed;
    PageTexts<QString> concessions, taxLabels;
    // By key: a characteristic's name, a course's title with the days of its first and last events.
    PageTexts<qint32> names, titles;
};
// The contact set is a sub-select, so the database picks the contacts itself and no list of keys
// is built here. ContactRef leads the ORDER BY because ByContact needs each contact's rows
// together.
QString characteristicsSql(const QString& contactSet)
{
    return QStringLiteral(
               "SELECT ContactConcession.ContactRef, Concessions.ConcessionRef, Concessions.Name FROM ContactConcession INNER JOIN "
               "Concessions ON ContactConcession.ConcessionRef = Concessions.ConcessionRef WHERE "
               "ContactConcession.ContactRef IN (")
           + contactSet
           + QStringLiteral(") ORDER BY ContactConcession.ContactRef, Concessions.Name, Concessions.ConcessionRef");
}

QString enrolmentsSql(const QString& contactSet)
{
    // Span brings the first and last event day of each course. Being a LEFT JOIN, it leaves an
    // enrolment on a course without events in the list, with null dates.
    return QStringLiteral(
               "SELECT StudentsEnrolled.ContactRef, StudentsEnrolled.CourseRef, Courses.Title, StudentsEnrolled.BasicFee, StudentsEnrolled.Discount, "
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
    // EventNo = 1 takes the date of that one event and leaves out a course that has no such event.
    // Role names come through a LEFT JOIN, so staff without a role type remain. Sorting by date
    // and title before role puts the rows of one course next to each other, which writeOwnLines
    // relies on to list it once.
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
    // The condition must be empty or begin with WHERE, and may name columns of Contacts alone,
    // since no other table is joined here.
    return QStringLiteral("SELECT Contacts.ContactRef FROM Contacts ") + where;
}

// The page text of a text column that mostly repeats the row before (most enrolments name no
// concession): the same stored bytes give the same text, found without decoding them again.
class SameAsLast {
public:
    template <typename Find>
    qint32 id(const ReportRow& r, int column, Find find)
    {
        QByteArrayView utf8;
        const bool stored = r.utf8(column, utf8);
        // Compares the stored bytes with the last row's. When they match, find is not run, so its
        // number has to depend on nothing but the text.
        if (stored && m_known && utf8 == QByteArrayView(m_bytes))
            return m_id;
        m_id = find(r.text(column));
        // When the row cannot give its stored bytes, the next comparison is switched off too,
        // since m_bytes would still hold an older text than m_id stands for.
        m_known = stored;
        if (stored)
            m_bytes = utf8.toByteArray();
        return m_id;
    }

private:
    QByteArray m_bytes;
    qint32 m_id = -1;
    bool m_known = false;
};

// Each sub-list in one query over every contact of the report, not one per contact.
void readSubLists(const QString& contactSet, SubLists& out)
{
    // The function returned refers to the caller's string, so it has to run while that string
    // lives; PageTexts::id calls it at once and does not keep it.
    const auto pageText = [](const QString& text) { return [&text](QByteArray& to) { AppendHtmlText(to, text); }; };
    if (ticked(12)) {
        int contact = -1, key = -1, name = -1;
        ReadReportRows(characteristicsSql(contactSet), {}, [&](const ReportRow& r) {
            // Column positions are looked up at the first row and reused, as they are the same for
            // the whole query.
            if (contact < 0) {
                contact = r.column(QStringLiteral("ContactRef"));
                key = r.column(QStringLiteral("ConcessionRef"));
                name = r.column(QStringLiteral("Name"));
            }
            const qint32 id = out.names.id(qint32(r.number(key)), [&](QByteArray& to) { r.appendHtml(to, name); });
            out.characteristics.add(qint32(r.number(contact)), id);
        });
    }
    if (ticked(13)) {
        struct Columns {
            int contact, course, title, first, last, fee, discount, taxRate, cash, cheque, card, concession, taxName;
            std::array<int, 5> vouchers;
        };
        std::optional<Columns> c;
        SameAsLast concessions, taxLabels;
        ReadReportRows(enrolmentsSql(contactSet), {}, [&](const ReportRow& r) {
            if (!c) {
                const auto at = [&](const char* name) { return r.column(QLatin1String(name)); };
                c = Columns{at("ContactRef"),
                            at("CourseRef"),
                            at("Title"),
                            at("FirstDate"),
                            at("LastDate"),
                            at("BasicFee"),
                            at("Discount"),
                            at("TaxRate"),
                            at("AmountPaid"),
                            at("ChequePaid"),
                            at("CCardPaid"),
                            at("ConcessionType"),
                            at("TaxName"),
                            {at("Vouchers"), at("Vouchers2"), at("Vouchers3"), at("Vouchers4"), at("Vouchers5")}};
            }
            Enrolment e;
            // Keyed by the course, so the text is escaped once per course and not per enrolment. A
            // course with events from 1 March to 5 April 2024 reads "Title (01/03/2024 to
            // 05/04/2024)"; one without event dates shows its title alone.
            e.title = out.titles.id(qint32(r.number(c->course)), [&](QByteArray& to) {
                r.appendHtml(to, c->title);
                if (!r.value(c->first).isNull())
                    to += (QStringLiteral(" (") + ReportDate(r.value(c->first)) + QStringLiteral(" to ")
                           + ReportDate(r.value(c->last)) + QLatin1Char(')'))
                              .toUtf8();
            });
            e.fee = r.money(c->fee);
            e.discount = r.money(c->discount);
            e.taxRate = r.money(c->taxRate);
            e.cash = r.money(c->cash);
            e.cheque = r.money(c->cheque);
            e.card = r.money(c->card);
            for (size_t k = 0; k < 5; ++k)
                e.vouchers[k] = r.money(c->vouchers[k]);
            // Two savings in a row: SameAsLast skips the decoding when the bytes repeat, and
            // PageTexts keeps one copy of each name that does get through.
            e.concession = concessions.id(r, c->concession, [&](const QString& concession) {
                return out.concessions.id(concession, pageText(concession));
            });
            e.taxLabel = taxLabels.id(r, c->taxName, [&](const QString& taxName) {
                // Keyed by the plain tax name; the colon and the padding belong to the text that
                // is made, not to the key.
                return out.taxLabels.id(taxName, [&](QByteArray& to) {
                    AppendHtmlText(to, PadToWidth(taxName + QLatin1Char(':'), 15, 1));
                });
            });
            out.enrolments.add(qint32(r.number(c->contact)), std::move(e));
        });
    }
    if (ticked(15))
        ReadReportRows(staffedSql(contactSet), {}, [&](const ReportRow& r) {
            out.staffed.add(qint32(r.number(QStringLiteral("ContactRef"))),
                            {r.html(QStringLiteral("Name")), r.html(QStringLiteral("Title")),
                             ReportDate(r.value(QStringLiteral("EDate")))});
        });
}

// ---------------------------------------------------------------- a contact's course statement

// The lines of an enrolment's statement, made into one buffer kept from contact to contact,
// with each amount written once however many enrolments show it.
class Statement {
public:
    struct Line {
        // The label can be a view, as it points at a literal, at m_vouchers or at the tax labels,
        // none of which change during make. The value is held as positions, because m_values can
        // move while later lines are added.
        QByteArrayView label;
        qsizetype from, to; // the value in values()
    };

    explicit Statement(const QString& symbol) : m_symbol(symbol.toUtf8())
    {
        // The five voucher names come from system values 10 to 14 and are read once, when the
        // statement is set up for a report.
        for (int k = 0; k < 5; ++k)
            m_vouchers[size_t(k)] = (QStringLiteral("Amount Paid by ")
                                     + HtmlText(PadToWidth(GetSystemValue(10 + k), 20, 1)) + QLatin1Char(':'))
                                        .toUtf8();
    }

    QByteArrayView symbol() const { return m_symbol; }
    const QList<Line>& lines() const { return m_lines; }
    QByteArrayView value(const Line& line) const
    {
        return QByteArrayView(m_values.constData() + line.from, line.to - line.from);
    }

    // The lines of one enrolment after its heading, and what is still owed on it.
    void make(const Enrolment& e, const SubLists& subs, Currency& owing)
    {
        // Replaces the lines of the enrolment before, so those have to be written out first. The
        // amount owing is added to, so the caller starts it at zero for each contact.
        m_lines.clear();
        m_values.truncate(0);
        const Currency zero;
        line("Course Fee:", e.fee);
        const Currency net = NetFee(e.fee, e.discount);
        const Currency due = AmountDue(e.fee, e.discount, e.taxRate);
        // The line shows the percentage and the concession's name, as in "10% (Name)"; the money
        // it takes off is not shown on its own.
        if (e.discount > zero) {
            start(QByteArrayView("Discount %:"));
            amount(e.discount, false);
            put(m_values, "% (");
            put(m_values, subs.concessions[e.concession]);
            put(m_values, ')');
            end();
        }
        if (e.taxRate > zero) {
            start(subs.taxLabels[e.taxLabel]);
            // The tax amount is the difference between the amount due and the net fee rounded to 2
            // places: with 108.00 due and a net fee of 90.00 the line shows 18.00.
            amount(due - net.rounded(2), false);
            put(m_values, " (");
            put(m_values, RateText(e.taxRate).toUtf8());
            put(m_values, "%)");
            end();
        }
        // Written just when tax or a discount applies; otherwise the course fee stands alone
        // before the payments.
        if (e.taxRate > zero || e.discount > zero)
            line("Amount Due:", due);
        // Each payment above zero gets a line and is taken off: 108.00 due, 50.00 in cash and
        // 30.00 by cheque leave 28.00.
        Currency left = due;
        if (e.cash > zero) {
            line("Amount Paid in Cash:", e.cash, true);
            left -= e.cash;
        }
        if (e.cheque > zero) {
            line("Amount Paid by Cheque:", e.cheque);
            left -= e.cheque;
        }
        if (e.card > zero) {
            line("Amount Paid by Credit Card:", e.card);
            left -= e.card;
        }
        for (size_t k = 0; k < 5; ++k) {
            if (e.vouchers[k] > zero) {
                line(m_vouchers[k], e.vouchers[k]);
                left -= e.vouchers[k];
            }
        }
        // Written for a fully paid enrolment as well. An overpaid one gives a negative figure,
        // which lowers the contact's total through owing.
        line("Amount Owing:", left);
        owing += left;
    }

    // The symbol and an amount, lined up as statements show them.
    QByteArrayView money(Currency value)
    {
        // Built in a buffer of its own, so the lines from make stay readable; the next call
        // replaces it.
        m_money = m_symbol;
        put(m_money, column(value, false));
        return m_money;
    }

private:
    // Opens a line at the end of m_values. Where it stops is unknown until end() sets it, so each
    // start needs its end before the next start.
    void start(QByteArrayView label) { m_lines.append({label, m_values.size(), 0}); }
    void end() { m_lines.last().to = m_values.size(); }
    void amount(Currency value, bool leadingZero) { put(m_values, column(value, leadingZero)); }
    void line(QByteArrayView label, Currency value, bool leadingZero = false)
    {
        start(label);
        put(m_values, m_symbol);
        amount(value, leadingZero);
        end();
    }
    const QByteArray& column(Currency value, bool leadingZero)
    {
        // One cache for each way of writing, keyed by the raw amount. The reference returned may
        // not survive the next insertion, so callers copy the bytes at once.
        QHash<qint64, QByteArray>& made = m_columns[leadingZero ? 1 : 0];
        auto found = made.constFind(value.raw());
        if (found == made.constEnd())
            found = made.insert(value.raw(), AmountColumn(value, leadingZero).toUtf8());
        return *found;
    }

    QByteArray m_symbol;
    std::array<QByteArray, 5> m_vouchers;
    std::array<QHash<qint64, QByteArray>, 2> m_columns;
    QList<Line> m_lines;
    QByteArray m_values;
    QByteArray m_money;
};
// ---------------------------------------------------------------- names and cells

const char* genderText(qint64 code)
{
    switch (code) {
    case 2: return "Male";
    case 1: return "Female";
    default: return "Not Known";
    }
}

QString orNbsp(const QString& text)
{
    return text.isEmpty() ? HtmlNbsp : text;
}

void indentCell()
{
    WriteHtmlCellUtf8(1, 1, 0, 0, 0, 0, QByteArrayView("&nbsp;"));
}

void textCell(const QString& text, bool bold = false)
{
    WriteHtmlCell(1, 2, 0, 0, bold ? 1 : 0, 0, text);
}

void textCell(QByteArrayView utf8, bool bold = false)
{
    WriteHtmlCellUtf8(1, 2, 0, 0, bold ? 1 : 0, 0, utf8);
}

void cell(qint16 width, const QString& text, bool bold = false)
{
    WriteHtmlCell(1, 2, 0, 0, bold ? 1 : 0, width, text);
}

// A cell of page text in UTF-8, "&nbsp;" when empty.
void cell(qint16 width, QByteArrayView utf8)
{
    WriteHtmlCellUtf8(1, 2, 0, 0, 0, width, utf8.isEmpty() ? QByteArrayView("&nbsp;") : utf8);
}

struct Heading {
    QString text;
    qint16 width;
};

// A ticked item with the positions of the columns it reads.
struct Located {
    const ContactItem* item;
    QByteArray label; // made once, not at every contact
    // -1 marks a place for which the item names no column, and each place until locate has run.
    std::array<int, 5> at{-1, -1, -1, -1, -1};
};

// What a contact row of a report is read by: its name's columns and the ticked items, each
// found once, at the query's first row.
class ContactRowReader {
public:
    // The choices and the sub-lists are kept by reference and must outlive the reader. The
    // currency symbol is written into the page as it stands, so the choices have to come from
    // forThePage.
    ContactRowReader(const ContactReportChoices& choices, const SubLists& subs)
        : m_choices(choices), m_subs(subs), m_statement(choices.currencySymbol)
    {
        // The ticked items are chosen once here, while the query's columns come from the same
        // ticks in layoutQuery. A tick changed between the two would make an item look for a
        // column that was not selected.
        for (const ContactItem& item : kContactItems)
            if (ticked(item.code))
                m_items.append({&item, QByteArray(item.label)});
        for (size_t k = 0; k < 4; ++k)
            m_altLabels[k] = HtmlText(choices.altRefLabels[k]).toUtf8();
    }

    void locate(const ReportRow& r)
    {
        // Has to run before a row is read in any other way, since the positions are -1 until then.
        // Callers call it at each row, and the work is done at the first.
        if (m_located)
            return;
        m_ref = r.column(QStringLiteral("ContactRef"));
        m_title = r.column(QStringLiteral("Title"));
        m_forename = r.column(QStringLiteral("Cust_Forename"));
        m_surname = r.column(QStringLiteral("Cust_Surname"));
        for (Located& l : m_items)
            for (size_t i = 0; i < l.item->fields.size() && l.item->fields[i]; ++i)
                l.at[i] = r.column(QLatin1String(l.item->fields[i]));
        m_located = true;
    }

    // The contact's name as page text, as the name format lays it out.
    QByteArrayView name(const ReportRow& r) const
    {
        QByteArray& to = m_name;
        to.truncate(0);
        // 0 gives "Title Forename Surname", 1 the same without the title, 2 "Surname, Forename
        // (Title)" and any other number "Surname, Forename".
        switch (m_choices.nameFormat) {
        case 0:
            r.appendHtml(to, m_title);
            put(to, ' ');
            [[fallthrough]];
        case 1:
            r.appendHtml(to, m_forename);
            put(to, ' ');
            r.appendHtml(to, m_surname);
            break;
        default: {
            r.appendHtml(to, m_surname);
            put(to, ", ");
            r.appendHtml(to, m_forename);
            const qsizetype before = to.size();
            if (m_choices.nameFormat == 2) {
                put(to, " (");
                r.appendHtml(to, m_title);
                // Just the two bytes of " (" were added, so the title is empty and the opening
                // bracket is taken back.
                if (to.size() == before + 2)
                    to.truncate(before);
                else
                    put(to, ')');
            }
            break;
        }
        }
        return to;
    }

    // One item per line: the contact's heading and its table of items.
    void writeBlock(const ReportRow& r) const
    {
        WriteHtmlRule();
        WriteHtmlParaUtf8(4, 1, name(r));
        WriteHtmlParaUtf8(0, 0, QByteArrayView("<br>"));
        OpenHtmlTable();
        const qint32 contact = qint32(r.number(m_ref));
        for (const Located& l : m_items) {
            // Items with their own code can write several rows or none and decide that themselves.
            // The others give one row, left out when the value is empty, except for dates.
            if (l.item->shown == Shown::Own) {
                writeOwnLines(l, r, contact);
                continue;
            }
            const QByteArrayView value = valueOf(l, r);
            if (!value.isEmpty() || l.item->shown == Shown::Date)
                WriteLabelValueRowUtf8(l.label, value);
        }
        CloseHtmlTable();
        WriteHtmlParaUtf8(0, 0, QByteArrayView("<br><br>"));
    }

    QList<Heading> headings() const
    {
        // Must give as many headings as writeCells gives cells, in the same order. Item 16 adds
        // one of width 100 for each alternate reference that has a label, matching the test in
        // writeOwnCells.
        QList<Heading> h;
        for (const Located& l : m_items) {
            for (size_t i = 0; i < l.item->headings.size() && l.item->headings[i]; ++i)
                h.append({QLatin1String(l.item->headings[i]), l.item->widths[i]});
            if (l.item->code == 16)
                for (const QString& label : m_choices.altRefLabels)
                    if (!label.isEmpty())
                        h.append({HtmlText(label), 100});
        }
        return h;
    }

    // Tabular: the contact's cells after its name, in the order of the headings.
    void writeCells(const ReportRow& r) const
    {
        const qint32 contact = qint32(r.number(m_ref));
        // Empty values still get a cell, otherwise the cells after them would slide under the
        // wrong heading.
        for (const Located& l : m_items) {
            if (l.item->shown == Shown::Own)
                writeOwnCells(l, r, contact);
            else
                cell(l.item->widths[0], valueOf(l, r));
        }
    }

private:
    // An item's value as page text, made in a buffer kept from row to row.
    QByteArrayView valueOf(const Located& l, const ReportRow& r) const
    {
        // The buffer is shared with field and emergencyName, so a value has to be written out
        // before the next one is made.
        QByteArray& to = m_value;
        to.truncate(0);
        switch (l.item->shown) {
        case Shown::Field: r.appendHtml(to, l.at[0]); break;
        case Shown::Gender: put(to, genderText(r.number(l.at[0]))); break;
        case Shown::Date: put(to, dateOf(r, l.at[0])); break;
        case Shown::Lines:
            // Mostly blank: nothing to lay out then.
            if (!r.isBlank(l.at[0]))
                put(to, HtmlLines(r.text(l.at[0])).toUtf8());
            break;
        case Shown::Address:
            // The first line, then each further line that holds something after a break.
            r.appendHtml(to, l.at[0]);
            // The lines "A", "", "C", "" become "A<BR>C": a break is put in first and cut off
            // again when the line adds nothing, which shows as a growth of just 4 bytes.
            for (size_t i = 1; i < 4; ++i) {
                const qsizetype before = to.size();
                put(to, "<BR>");
                r.appendHtml(to, l.at[i]);
                if (to.size() == before + 4)
                    to.truncate(before);
            }
            break;
        case Shown::Own: break;
        }
        return to;
    }

    // A date as page text, written as ReportDate writes it: DD/MM/YYYY, nothing for none.
    QByteArrayView dateOf(const ReportRow& r, int column) const
    {
        // The number is the date as YYYYMMDD: 20240305 gives day 05, month 03 and year 2024, so
        // "05/03/2024".
        const qint64 day = r.number(column);
        // Zero, negative and larger numbers are left to ReportDate. The limit also keeps the year
        // to 6 digits, so the text needs at most 12 of the 24 bytes of m_day.
        if (day <= 0 || day > std::numeric_limits<qint32>::max()) {
            m_date = ReportDate(r.value(column)).toLatin1();
            return m_date;
        }
        const auto pad2 = [](char* at, qint64 n) {
            at[0] = char('0' + n / 10);
            at[1] = char('0' + n % 10);
        };
        pad2(m_day, day % 100);
        m_day[2] = '/';
        pad2(m_day + 3, day / 100 % 100);
        m_day[5] = '/';
        const char* end = std::to_chars(m_day + 6, m_day + sizeof m_day, day / 10000).ptr;
        // Points into m_day, which the next date overwrites; valueOf copies it straight away.
        return QByteArrayView(m_day, end - m_day);
    }

    // An enrolment's title with its spaces kept from breaking, made once for each title.
    QByteArrayView nbspTitle(qint32 id) const
    {
        // Titles are numbered from 0, so the number is the index, and the list grows to the
        // highest number met.
        if (size_t(id) >= m_nbspTitles.size())
            m_nbspTitles.resize(size_t(id) + 1);
        QByteArray& made = m_nbspTitles[size_t(id)];
        if (made.isNull()) {
            // The runs between the spaces appended whole.
            const QByteArrayView title = m_subs.titles[id];
            qsizetype from = 0;
            // For "Art A" the space is at 3: "Art" is added, then the entity, and from becomes 4,
            // so the last put adds "A".
            for (qsizetype at = title.indexOf(' '); at >= 0; at = title.indexOf(' ', from)) {
                put(made, title.sliced(from, at - from));
                put(made, "&nbsp;");
                from = at + 1;
            }
            put(made, title.sliced(from));
        }
        return made;
    }

    // A field as page text, made in the same buffer.
    QByteArrayView field(const ReportRow& r, int column) const
    {
        m_value.truncate(0);
        r.appendHtml(m_value, column);
        return m_value;
    }

    // A label and its field, when the field holds something.
    void plainRow(QByteArrayView label, const ReportRow& r, int column) const
    {
        const QByteArrayView value = field(r, column);
        if (!value.isEmpty())
            WriteLabelValueRowUtf8(label, value);
    }

    // A heading in bold, then its list one entry a row.
    template <typename Entries, typename Text>
    static void listRows(QByteArrayView heading, const Entries& entries, Text text)
    {
        if (entries.empty())
            return;
        OpenHtmlRow();
        indentCell();
        textCell(heading, true);
        CloseHtmlRow();
        for (const auto& entry : entries) {
            OpenHtmlRow();
            indentCell();
            indentCell();
            textCell(text(entry));
            CloseHtmlRow();
        }
    }

    void writeOwnLines(const Located& l, const ReportRow& r, qint32 contact) const
    {
        switch (l.item->code) {
        case 16:
            // at[0] is the main reference and at[k + 1] is AltRef1 for k = 0 and so on, as in the
            // item's fields.
            plainRow(l.label, r, l.at[0]);
            for (size_t k = 0; k < 4; ++k)
                if (!m_choices.altRefLabels[k].isEmpty())
                    plainRow(m_altLabels[k], r, l.at[k + 1]);
            break;
        case 7:
            plainRow(l.label, r, l.at[0]);
            plainRow("Tel (Evenings):", r, l.at[1]);
            break;
        case 10: {
            const QByteArrayView name = emergencyName(l, r);
            // With both names empty the text is the single space between them, and then no row is
            // written.
            if (name != " ")
                WriteLabelValueRowUtf8(l.label, name);
            // Reuses the buffer that name points into, so it has to follow the name's row.
            plainRow("Emergency Contact Tel:", r, l.at[2]);
            break;
        }
        case 12:
            listRows(QByteArrayView("Characteristics:"), m_subs.characteristics.of(contact),
                     [&](qint32 name) { return m_subs.names[name]; });
            break;
        case 13: writeEnrolmentLines(contact); break;
        case 15: {
            // A course staffed in several roles is listed once.
            QStringList courses;
            QString last;
            for (const Staffed& s : m_subs.staffed.of(contact)) {
                // Two roles on one course give two rows with the same title and date, next to each
                // other by the query's order, so comparing with the row before is enough. The line
                // break keeps title and date apart, and makes the first key differ from the empty
                // last.
                const QString key = s.title + QLatin1Char('\n') + s.date;
                if (key != last)
                    courses.append(s.title);
                last = key;
            }
            listRows(QByteArrayView("Courses Staffed:"), courses, [](const QString& title) { return title; });
            break;
        }
        default: break;
        }
    }

    void writeEnrolmentLines(qint32 contact) const
    {
        Currency owing;
        const std::span<const Enrolment> enrolments = m_subs.enrolments.of(contact);
        if (!enrolments.empty()) {
            OpenHtmlRow();
            indentCell();
            textCell(QByteArrayView("Courses Attended:"), true);
            CloseHtmlRow();
        }
        for (const Enrolment& e : enrolments) {
            OpenHtmlRow();
            indentCell();
            indentCell();
            textCell(m_subs.titles[e.title], true);
            CloseHtmlRow();
            // The lines live until the next make, so they are written inside this turn of the
            // loop.
            m_statement.make(e, m_subs, owing);
            for (const Statement::Line& line : m_statement.lines()) {
                OpenHtmlRow();
                indentCell();
                textCell(line.label);
                textCell(m_statement.value(line));
                CloseHtmlRow();
            }
        }
        // A contact who owes nothing or has overpaid in all gets no total. The row with a blank
        // cell sets the total off from the last statement.
        if (owing > Currency()) {
            OpenHtmlRow();
            indentCell();
            textCell(QByteArrayView("&nbsp;"), true);
            CloseHtmlRow();
            OpenHtmlRow();
            indentCell();
            textCell(QByteArrayView("Total Amount Owing:"), true);
            textCell(m_statement.money(owing), true);
            CloseHtmlRow();
        }
    }

    QByteArrayView emergencyName(const Located& l, const ReportRow& r) const
    {
        m_value.truncate(0);
        r.appendHtml(m_value, l.at[0]);
        put(m_value, ' ');
        r.appendHtml(m_value, l.at[1]);
        return m_value;
    }

    void writeOwnCells(const Located& l, const ReportRow& r, qint32 contact) const
    {
        // Here a list becomes one cell with breaks between its entries, where writeOwnLines uses a
        // row for each.
        const auto widths = l.item->widths;
        switch (l.item->code) {
        case 16:
            cell(widths[0], field(r, l.at[0]));
            for (size_t k = 0; k < 4; ++k)
                if (!m_choices.altRefLabels[k].isEmpty())
                    cell(100, field(r, l.at[k + 1]));
            break;
        case 7: cell(widths[0], field(r, l.at[0])); break;
        case 10:
            cell(widths[0], emergencyName(l, r));
            cell(widths[1], field(r, l.at[2]));
            break;
        case 12: {
            QByteArray& text = m_cellText;
            text.truncate(0);
            for (const qint32 name : m_subs.characteristics.of(contact)) {
                if (!text.isEmpty())
                    put(text, "<BR>");
                put(text, m_subs.names[name]);
            }
            cell(widths[0], QByteArrayView(text));
            break;
        }
        case 14: cell(widths[0], QByteArrayView("&nbsp;")); break;
        case 13: {
            QByteArray& text = m_cellText;
            text.truncate(0);
            Currency owing;
            // One cell holds everything: titles, statement lines and, last, the total, with a
            // break in front of each piece but the first.
            for (const Enrolment& e : m_subs.enrolments.of(contact)) {
                if (!text.isEmpty())
                    put(text, "<br>");
                put(text, nbspTitle(e.title));
                m_statement.make(e, m_subs, owing);
                for (const Statement::Line& line : m_statement.lines()) {
                    put(text, "<br>");
                    put(text, line.label);
                    put(text, m_statement.value(line));
                }
            }
            // As in writeEnrolmentLines, a total that is zero or below is left out.
            if (!text.isEmpty() && owing > Currency()) {
                put(text, "<br>Total Amount Owing:");
                text += m_statement.money(owing);
            }
            cell(widths[0], QByteArrayView(text));
            break;
        }
        case 15: {
            // The three cells have the same number of lines, so a role, its course and its start
            // date stand side by side. For that reason a course with two roles is repeated here
            // and not merged.
            QStringList roles, courses, dates;
            for (const Staffed& s : m_subs.staffed.of(contact)) {
                roles << s.role;
                courses << s.title;
                dates << s.date;
            }
            cell(widths[0], orNbsp(roles.join(QStringLiteral("<BR>"))));
            cell(widths[1], orNbsp(courses.join(QStringLiteral("<BR>"))));
            cell(widths[2], orNbsp(dates.join(QStringLiteral("<BR>"))));
            break;
        }
        default: break;
        }
    }

    const ContactReportChoices& m_choices;
    const SubLists& m_subs;
    // Kept from contact to contact, so a contact's lines and cells need no allocation of their own.
    mutable Statement m_statement;
    // Emptied by truncate, which keeps their room (clear would free it).
    mutable QByteArray m_cellText, m_value, m_name, m_date;
    mutable char m_day[24];
    mutable std::vector<QByteArray> m_nbspTitles;
    std::array<QByteArray, 4> m_altLabels; // page text
    QList<Located> m_items;
    bool m_located = false;
    int m_ref = -1, m_title = -1, m_forename = -1, m_surname = -1;
};

// The group cells of a grouped row: a new block starts after a one-cell "&nbsp;" row.
struct GroupBreaks {
    // The texts of the row before, compared to find where a group changes.
    QString characteristic, linkName, groupName;
    bool first = true;

    // Has to be called straight after a row is opened, because at a new group it closes that row
    // as a spacer and opens another. On return a row is open, with one group cell written for type
    // 2 and two for types 3 and 4; type 1 writes none.
    void write(int type, const ReportRow& r)
    {
        if (type == 2) {
            const QString name = r.html(QStringLiteral("CharName"));
            if (first || name != characteristic) {
                cell(100, HtmlNbsp);
                CloseHtmlRow();
                OpenHtmlRow();
                cell(100, orNbsp(name));
            } else {
                cell(100, HtmlNbsp);
            }
            characteristic = name;
        } else if (type == 3 || type == 4) {
            const QString link = r.html(QStringLiteral("LinkName"));
            const QString group = r.html(QStringLiteral("GroupName"));
            // Type 3 groups by LinkName and then GroupName, type 4 the other way round; the code
            // below knows just outer and inner.
            const QString outer = type == 3 ? link : group;
            const QString inner = type == 3 ? group : link;
            const QString lastOuter = type == 3 ? linkName : groupName;
            const QString lastInner = type == 3 ? groupName : linkName;
            // A new outer group takes three rows: a spacer, the outer name alone, and the
            // contact's own row, whose second cell names the inner group. The inner name is
            // written here even if it equals the last one.
            if (first || outer != lastOuter) {
                cell(100, HtmlNbsp);
                CloseHtmlRow();
                OpenHtmlRow();
                cell(100, orNbsp(outer));
                CloseHtmlRow();
                OpenHtmlRow();
                cell(100, HtmlNbsp);
                cell(100, orNbsp(inner));
            } else {
                cell(100, HtmlNbsp);
                // A change of the inner group alone costs one spacer row and leaves the outer name
                // out.
                if (inner != lastInner) {
                    CloseHtmlRow();
                    OpenHtmlRow();
                    cell(100, HtmlNbsp);
                    cell(100, orNbsp(inner));
                } else {
                    cell(100, HtmlNbsp);
                }
            }
            linkName = link;
            groupName = group;
        }
        first = false;
    }
};

// Counts a contact report's rows (none: the message, and a page of its heading alone), sets the
// progress to them and reads the contacts' sub-lists. False when there is nothing to list.
bool startRows(dlg::Progress& progress, const QString& countSql, const QString& where, SubLists& subs)
{
    const qint64 count = CountReportRows(countSql);
    if (count == 0) {
        ShowNoReportInformation();
        return false;
    }
    // One step for the work before the rows and one for each row: 200 rows give a maximum of 201.
    progress.setMaximum(int(count) + 1);
    ReportStep(progress);
    // Read with the plain condition and without the grouping, as a contact shown in several groups
    // has the same lists each time.
    readSubLists(contactSetOf(where), subs);
    return true;
}

// The currency symbol as page text.
ContactReportChoices forThePage(const ContactReportChoices& choices)
{
    // The labels of the alternate references stay plain text here, because ContactRowReader
    // escapes them itself; escaping them twice would show the entities on the page.
    ContactReportChoices page = choices;
    page.currencySymbol = HtmlText(choices.currencySymbol);
    return page;
}

} // namespace

// ---------------------------------------------------------------- builders

QString BuildWhereString(bool selectedOnly)
{
    // Ref supplies the keys of the selected contacts; without a selection the text is empty and
    // sets no condition.
    return selectedOnly ? QStringLiteral("WHERE ") + kRefSelection : QString();
}

QString BuildStaffWhereString(bool selectedOnly)
{
    // A contact counts as staff by having a row in ContactRoles. As this is an IN test, several
    // roles do not repeat the contact.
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
    // Key and name are selected whatever is ticked: the name heads each entry and the key finds
    // its list of contacts. Tick 9, the contacts, adds no column, as organisationContacts reads
    // them in a query of its own.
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
    // Builds the same texts as the ungrouped reports use, the main query first and then the ticked
    // sub-lists, without running them.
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
        // Declared before the reader, which keeps a reference to it, and filled by startRows
        // before the first row is written.
        SubLists subs;
        if (!startRows(progress, QStringLiteral("SELECT COUNT(*) FROM Contacts ") + where, where, subs))
            return;
        ContactRowReader reader(page, subs);
        ReadReportRows(mainSql(q, where), {}, [&](const ReportRow& r) {
            reader.locate(r);
            reader.writeBlock(r);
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
        // The looked-up names are each joined by a key of its own table, so only the grouping's
        // joins change how many rows there are.
        QString grouping;
        QString order = QStringLiteral(" ORDER BY Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.ContactRef");
        if (type == 2) {
            // Position 7 is right after "SELECT ", so the text becomes "SELECT Concessions.Name AS
            // CharName, Contacts.ContactRef" and so on.
            columns.insert(7, QStringLiteral("Concessions.Name AS CharName, "));
            // These are inner joins: a contact without characteristics drops out of this report,
            // and one with three is listed three times.
            grouping = QStringLiteral(
                " INNER JOIN ContactConcession ON Contacts.ContactRef = ContactConcession.ContactRef"
                " INNER JOIN Concessions ON ContactConcession.ConcessionRef = "
                "Concessions.ConcessionRef");
            // Sorting by the group first lets GroupBreaks find a new group by looking at the row
            // before. The key after the name keeps the rows of two characteristics with one name
            // from mixing.
            order = QStringLiteral(" ORDER BY Concessions.Name, Concessions.ConcessionRef, Contacts.Cust_Surname, "
                                   "Contacts.Cust_Forename, Contacts.ContactRef");
        } else if (type == 3 || type == 4) {
            columns.insert(7, QStringLiteral("LinkNames.LinkName, GroupNames.Name AS GroupName, "));
            // A row in Groups ties a contact to both a LinkNames and a GroupNames entry, and the
            // contact appears once for each such row.
            grouping = QStringLiteral(" INNER JOIN Groups ON Contacts.ContactRef = Groups.ContactRef"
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
        SubLists subs;
        const QString joins = q.joins + grouping;
        // The count includes the grouping's joins, so the progress allows for contacts that are
        // listed more than once.
        if (!startRows(progress, QStringLiteral("SELECT COUNT(*) FROM Contacts") + grouping + QLatin1Char(' ') + where,
                       where, subs))
            return;

        ContactRowReader reader(page, subs);
        const QList<Heading> headings = reader.headings();
        OpenHtmlTable();
        OpenHtmlRow();
        // The group headings stand before the name, one for type 2 and two for types 3 and 4, as
        // many as the cells GroupBreaks writes.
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
                           reader.locate(r);
                           OpenHtmlRow();
                           breaks.write(type, r);
                           cell(200, reader.name(r));
                           reader.writeCells(r);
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
    // Keyed by OrganRef. An organisation without contacts has no entry, and orgValue then gives an
    // empty text.
    QHash<qint32, QString> lists;
    ReadReportRows(
        QStringLiteral("SELECT Contacts.OrganRef, Designation.Title, Contacts.Cust_Forename, "
                       "Contacts.Cust_Surname, Contacts.JobTitle FROM Contacts LEFT JOIN Designation ON "
                       "Contacts.Cust_Designation = Designation.Designation_ID WHERE Contacts.ContactRef <> 1 "
                       "ORDER BY Contacts.OrganRef, Contacts.Cust_Surname, Contacts.Cust_Forename, "
                       "Contacts.ContactRef"),
        {}, [&](const ReportRow& r) {
            // The lookup makes an empty list at the first contact of an organisation; a break goes
            // before each later one.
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
    // The index in OrgReportFields; orgValue turns it into the item's text.
    int code;
    const char* label;   // one item per line
    const char* heading; // tabular
    qint16 width;
};

// The order here is the order on the page. BuildOrgSqlString has to select the columns for each
// code that orgValue reads, apart from 9.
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
    // Columns are found by name at each call, so a value should be asked for just when its item is
    // ticked and its column therefore selected.
    const auto f = [&](const char* column) { return r.html(QLatin1String(column)); };
    switch (code) {
    case 11: return f("ReferenceID");
    case 0:
        // The three breaks stay even where lines are empty, so the address takes up four lines,
        // unlike Shown::Address in the contact reports.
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
            // Organisation 1 is left out, and the count and the listing share the condition so
            // that the progress agrees with the rows.
            const QString where = QStringLiteral(" WHERE Organisations.OrganRef <> 1");
            const qint64 count = CountReportRows(QStringLiteral("SELECT COUNT(*) FROM Organisations") + where);
            // Without organisations the page ends after its heading and rule.
            if (count == 0)
                return;
            progress.setMaximum(int(count) + 1);
            ReportStep(progress);
            // The contacts of the organisations are read in one go before the main query starts,
            // and just when item 9 is ticked.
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
                                   // The same table and test as for the heading row, so cells and
                                   // headings match; an empty value still fills its cell.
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
                                       // The list of contacts gets cells with set widths of 100,
                                       // 150 and 300; the label in the item is not used here.
                                       if (item.code == 9) {
                                           OpenHtmlRow();
                                           WriteHtmlCell(1, 2, 0, 0, 1, 100, HtmlNbsp);
                                           WriteHtmlCell(1, 2, 0, 0, 1, 150, QStringLiteral("Contacts"));
                                           WriteHtmlCell(1, 2, 0, 0, 0, 300, value);
                                           CloseHtmlRow();
                                       } else {
                                           // Called for an empty value too, unlike the contact
                                           // report, which leaves out most empty rows.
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
        // Without characteristics the page holds its heading and rule but no table.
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
        // Turned into page text once, since it goes in front of each discount value as it is.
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
