/*
 * Builds the course reports as HTML pages: details, accounts, attendance, use of venues,
 * facilities and staff, resource lists and payments. Each report hands RunHtmlReport a callback
 * that opens the page, reads its rows and writes them out as tables, counting progress as it goes.
 * The details, accounts and attendance reports cover the courses listed in the CourseSubset table;
 * they read each section in one query over all those courses and match the rows to their course in
 * memory. The other reports read their tables whole, some of them cut by the period. The chosen
 * dates reach the queries as bound values through Period, so a query's text and its parameter list
 * must be made from the same Period.
 */
#include "reports/CourseReports.h"

#include "core/DecodeDateFunc.h"
#include "core/GlobalCode.h"
#include "core/System.h"
#include "platform/dialogs/Progress.h"
#include "reports/HTMLscript.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QVector>
#include <cmath>
#include <span>

namespace {

// Goes after IN in the queries below. As a subquery rather than a join it gives a course once even
// if CourseSubset lists it twice. It must stay defined above kCoursesSql, which is put together
// from it at start-up in the order of definition.
const QString kSubset = QStringLiteral("(SELECT CourseRef FROM CourseSubset)");

// The period as bound values, and the condition on a date column it adds.
struct Period {
    bool on = false;
    qint32 from = 0, to = 0;

    // Dates are whole numbers of the form yyyymmdd, so comparing numbers compares days. Both ends
    // are converted even when the period is off, but then neither condition() nor params() makes
    // use of them.
    explicit Period(const CourseReportChoices& c)
        : on(!c.noDates), from(DateToLong(c.fromDate)), to(DateToLong(c.toDate))
    {
    }
    // The text begins with AND, so it can only follow a WHERE that already has a condition;
    // queries with none of their own say WHERE 1 = 1. Both ends count as inside the period. Each
    // use adds two question marks, to be filled by one params().
    QString condition(const QString& column) const
    {
        return on ? QStringLiteral(" AND ") + column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" <= ?")
                  : QString();
    }
    // From comes before to, the order of the question marks in condition(). With the period off
    // both the text and this list are empty, so a caller can pass them on without testing.
    QVariantList params() const { return on ? QVariantList{from, to} : QVariantList{}; }
};

// The text is written as markup, since callers pass line breaks and "&nbsp;" through it, so plain
// text must be escaped before it comes here. An empty text becomes a non-breaking space, so the
// cell is not left without content.
void cell(qint16 align, bool bold, qint16 width, const QString& text, qint16 size = 2)
{
    WriteHtmlCell(1, size, align, 0, bold ? 1 : 0, width, text.isEmpty() ? HtmlNbsp : text);
}

QString fullName(const ReportRow& r, const QString& between = QStringLiteral(" "))
{
    return r.html(QStringLiteral("Cust_Forename")) + between + r.html(QStringLiteral("Cust_Surname"));
}

// Times are stored as hours times 100 plus minutes: 930 is half past nine. They are no count of
// minutes, so they must not be subtracted from one another directly; HoursBetween does that.
QString timesText(const ReportRow& r)
{
    return FormatHHMM(qint32(r.number(QStringLiteral("TimeFrom")))) + QStringLiteral(" - ")
           + FormatHHMM(qint32(r.number(QStringLiteral("TimeTo"))));
}

// The courses of the subset, in title order.
const QString kCoursesSql = QStringLiteral(
                                "SELECT CourseRef, Title, ReferenceID, Description, Fee, \"Limit\" FROM Courses "
                                "WHERE CourseRef IN ")
                            + kSubset + QStringLiteral(" ORDER BY Title, CourseRef");

// The texts are page text already and can go to the writers as they stand; escaping them a second
// time would show the entities to the reader.
struct Course {
    qint32 ref = 0;
    QString title, reference, description, fee, limit;
};

// Holds all the subset's courses at once, for the accounts and attendance reports, which need
// their number for the progress bar before the first course is written. The course key breaks ties
// between equal titles, so the order is the same from run to run.
QVector<Course> subsetCourses()
{
    QVector<Course> out;
    ReadReportRows(kCoursesSql, {}, [&](const ReportRow& r) {
        Course c;
        c.ref = qint32(r.number(QStringLiteral("CourseRef")));
        c.title = r.html(QStringLiteral("Title"));
        c.reference = r.html(QStringLiteral("ReferenceID"));
        c.description = r.html(QStringLiteral("Description"));
        c.fee = AmountText(r.money(QStringLiteral("Fee")), true);
        c.limit = r.html(QStringLiteral("Limit"));
        out.append(c);
    });
    return out;
}

// ---------------------------------------------------------------- course details

const QString kStudentsSql = QStringLiteral(
    "SELECT StudentsEnrolled.CourseRef, Contacts.Cust_Forename, Contacts.Cust_Surname, StudentsEnrolled.BasicFee, "
    "StudentsEnrolled.Discount, StudentsEnrolled.AmountPaid, StudentsEnrolled.ChequePaid, StudentsEnrolled.CCardPaid, "
    "StudentsEnrolled.Vouchers, StudentsEnrolled.Vouchers2, StudentsEnrolled.Vouchers3, StudentsEnrolled.Vouchers4, "
    "StudentsEnrolled.Vouchers5, StudentsEnrolled.ReceiptNo FROM StudentsEnrolled INNER JOIN Contacts ON "
    "StudentsEnrolled.ContactRef = Contacts.ContactRef WHERE StudentsEnrolled.CourseRef IN (SELECT CourseRef FROM "
    "CourseSubset) ORDER BY StudentsEnrolled.CourseRef, Contacts.Cust_Forename, Contacts.Cust_Surname, "
    "Contacts.ContactRef");
// Sorted by course first because CourseRuns needs a course's rows together. The reader takes
// columns by position, so a change to the SELECT list must be matched in the callback that reads
// it. The same holds for the student and staff queries.
const QString kCharsSql = QStringLiteral(
    "SELECT CourseChar.CourseRef, CourseCharNames.Name FROM CourseChar INNER JOIN CourseCharNames ON "
    "CourseChar.ConcessionRef = CourseCharNames.ConcessionRef WHERE CourseChar.CourseRef IN (SELECT CourseRef FROM "
    "CourseSubset) ORDER BY CourseChar.CourseRef, CourseCharNames.Name");
// Staff go by surname first, whereas the students above go by forename first. The inner joins drop
// a row whose contact or role type no longer exists.
const QString kStaffSql = QStringLiteral(
    "SELECT CourseStaff.CourseRef, Contacts.Cust_Forename, Contacts.Cust_Surname, RoleTypes.Name FROM (CourseStaff "
    "INNER JOIN Contacts ON CourseStaff.ContactRef = Contacts.ContactRef) INNER JOIN RoleTypes ON "
    "CourseStaff.RoleTypeRef = RoleTypes.RoleTypeRef WHERE CourseStaff.CourseRef IN (SELECT CourseRef FROM "
    "CourseSubset) ORDER BY CourseStaff.CourseRef, Contacts.Cust_Surname, Contacts.Cust_Forename, RoleTypes.Name");

// Two reports read this query in different ways: the details report by column position, the
// attendance report by column name. Neither the order nor the names of the columns can change
// without looking at both.
QString eventsSql(const Period& p)
{
    return QStringLiteral("SELECT EventRef, CourseRef, EventNo, EDate, TimeFrom, TimeTo, Description FROM CourseEvents "
                          "WHERE CourseRef IN (SELECT CourseRef FROM CourseSubset)")
           + p.condition(QStringLiteral("EDate")) + QStringLiteral(" ORDER BY CourseRef, EventNo, EventRef");
}

// EventNo in the booking tables holds the key of the event, CourseEvents.EventRef, and not the
// event number printed on the page. No period is applied: names for events outside it are read as
// well, but no listed event asks for them. Table and column names cannot be bound values, so they
// are set into the text and callers pass literals.
QString bookedNamesSql(const char* table, const char* resources, const char* key, const char* name)
{
    return QStringLiteral("SELECT %1.EventNo, %2.%4 AS BookedName FROM %1 INNER JOIN %2 ON %1.%3 = %2.%3 WHERE "
                          "%1.CourseRef IN (SELECT CourseRef FROM CourseSubset) ORDER BY %1.EventNo, %2.%4")
        .arg(QLatin1String(table), QLatin1String(resources), QLatin1String(key), QLatin1String(name));
}

// A column as page text: a text from the engine's own UTF-8, anything else as its text.
void appendField(QByteArray& to, const ado::RowView& row, int column)
{
    QByteArrayView utf8;
    if (row.utf8(column, utf8))
        AppendHtmlUtf8(to, utf8);
    else
        AppendHtmlText(to, row.text(column));
}

// Where a piece of page text lies in a PageBuffer.
struct Piece {
    // An offset and not a pointer, because the buffer moves in memory as it grows. The default,
    // size 0, is an empty text.
    qsizetype at = 0;
    qint32 size = 0;
};

// Page text made from the rows read, escaped UTF-8 in one buffer: a report of every course
// keeps hundreds of thousands of names until their course's turn comes, without a text each.
class PageBuffer {
public:
    // Lets the caller append straight to the buffer and takes the growth as the new piece: with 40
    // bytes held and 12 appended the result is {40, 12}. The function passed in may only append;
    // removing or changing earlier bytes would spoil the pieces already handed out.
    template <typename Add>
    Piece add(Add add)
    {
        const qsizetype at = m_bytes.size();
        add(m_bytes);
        return {at, qint32(m_bytes.size() - at)};
    }
    Piece field(const ado::RowView& row, int column)
    {
        return add([&](QByteArray& to) { appendField(to, row, column); });
    }
    // The view points into the buffer, so the next add() may leave it dangling. The details report
    // therefore finishes all its reading before it takes the first view.
    QByteArrayView operator[](Piece p) const { return QByteArrayView(m_bytes.constData() + p.at, qsizetype(p.size)); }

private:
    QByteArray m_bytes;
};

// A section's rows in the order of its query, which reads them by course key, and each
// course's run of them by the course's place on the page, where the courses go by title.
template <typename T>
class CourseRuns {
public:
    // Makes one empty run for each course, so places must be complete before this is built. The
    // map is kept by reference and has to outlive the object. Places must run from 0 without gaps,
    // which holds as long as each course key was read once.
    explicit CourseRuns(const QHash<qint32, qint32>& places) : m_places(places), m_runs(places.size()) {}

    // Rows of one course must arrive one after another; a course that came back later would start
    // its run anew and lose the earlier rows. Example: with course 7 at place 1 and course 9 at
    // place 0, rows for 7, 7, 9 give run 1 = {0, 2} and run 0 = {2, 1}.
    void add(qint32 course, T row)
    {
        // m_course starts at 0, which could also be a key, so m_started tells the first row from a
        // row that continues a run.
        if (!m_started || course != m_course) {
            m_started = true;
            m_course = course;
            const auto place = m_places.constFind(course);
            // A key in CourseSubset with no row in Courses has no place; its rows are then dropped
            // until the next course begins. The pointer into m_runs stays good because that list
            // is not resized after construction.
            m_open = place == m_places.constEnd() ? nullptr : &m_runs[*place];
            if (m_open)
                *m_open = {qint32(m_rows.size()), 0};
        }
        if (!m_open)
            return;
        m_rows.append(std::move(row));
        ++m_open->count;
    }
    // A course without rows gives an empty span, which the page loop takes as a section to leave
    // out. The place is not checked against the list, so it must be an index the map has handed
    // out. A later add() may move the rows and end the span's use.
    std::span<const T> of(qint32 place) const
    {
        const Run& run = m_runs[place];
        return std::span<const T>(m_rows.constData() + run.first, size_t(run.count));
    }

private:
    struct Run {
        qint32 first = 0, count = 0;
    };
    const QHash<qint32, qint32>& m_places;
    QList<T> m_rows;
    QList<Run> m_runs;
    Run* m_open = nullptr;
    qint32 m_course = 0;
    bool m_started = false;
};

// Page texts made once for each distinct value (an amount, a date, a pair of times): most
// values repeat from row to row.
class MadeOnce {
public:
    // make runs on the first sight of a value and its result is given back from then on, so it
    // must depend on nothing but the value and things fixed for the whole report. Two formats of
    // the same number need two objects.
    template <typename Make>
    QByteArrayView operator()(qint64 value, Make make)
    {
        auto found = m_made.constFind(value);
        if (found == m_made.constEnd())
            found = m_made.insert(value, make());
        // The bytes stay where they are when the table grows: only the array's handle moves.
        return *found;
    }

private:
    QHash<qint64, QByteArray> m_made;
};

// The replacement is a view of a string literal, which lives as long as the program, so the result
// can be kept as long as the view passed in.
QByteArrayView orNbsp(QByteArrayView text)
{
    return text.isEmpty() ? QByteArrayView("&nbsp;") : text;
}

// Holds the fee as a number and the texts as pieces of the shared PageBuffer, so a DetailCourse
// can be shown only together with the buffer its pieces came from.
struct DetailCourse {
    qint32 ref = 0;
    Piece title, description, limit;
    Currency fee;
};

// The discount and net are worked out when the row is read, and paid is already the sum of all
// ways of paying. What is still to pay is left to the page, as net less paid.
struct DetailStudent {
    Piece name, receipt;
    Currency discount, net, paid;
};

struct DetailStaff {
    Piece name, role;
};

// ref finds the booked venues and facilities, while number is the event number as the reader sees
// it. The two are different columns and must not be exchanged.
struct DetailEvent {
    qint32 ref = 0, date = 0, from = 0, to = 0;
    Piece number, description;
};

// A name of forename, "&nbsp;" and surname, as the students and staff sections show it.
Piece nbspName(PageBuffer& text, const ado::RowView& row, int forename, int surname)
{
    // Everything is appended within one add(), so the whole name is a single piece. Calling
    // field() twice would give two pieces and leave out the space between them.
    return text.add([&](QByteArray& to) {
        appendField(to, row, forename);
        to += "&nbsp;";
        appendField(to, row, surname);
    });
}

// A list of the report read a row at a time, however long it is.
int readSection(const QString& sql, const QVariantList& params, const std::function<void(const ado::RowView&)>& onRow)
{
    // Callers copy what they keep into the PageBuffer or into numbers before their callback
    // returns, so the memory used grows with the kept text and not with the rows as the database
    // holds them.
    return DBConnection().readColumns(sql, params, onRow, ado::RowsHeld::One);
}

// The names booked for each event (by the event's key), each followed by "<BR>", in the
// order read.
QHash<qint32, Piece> readBookedNames(const QString& sql, PageBuffer& text)
{
    // Joins an event's names without copying them. From an empty buffer, bookings of event 5
    // "Hall" and "Room" and of event 8 "Pool" give 5 = {0, 16} and 8 = {16, 8}, each name being
    // four letters and a four-character line break.
    QHash<qint32, Piece> out;
    qint32 current = 0;
    Piece names;
    bool open = false;
    readSection(sql, {}, [&](const ado::RowView& row) {
        const qint32 key = qint32(row.integer(0)); // EventNo
        const Piece added = text.add([&](QByteArray& to) {
            appendField(to, row, 1); // BookedName
            to += "<BR>";
        });
        // The query reads an event's bookings together, so they follow one another.
        if (open && key == current) {
            // Stretching the piece is enough because the new name lies directly behind the last
            // one. That holds only while nothing else is added to the buffer during this read.
            names.size += added.size;
            return;
        }
        // An event's names are stored when the next event begins; open keeps the first row from
        // storing an empty entry under key 0.
        if (open)
            out.insert(current, names);
        open = true;
        current = key;
        names = added;
    });
    // No later row closes the last event, so it is stored here. With no rows at all open is still
    // false and the map stays empty.
    if (open)
        out.insert(current, names);
    return out;
}

// The student rows and the totals row write six cells in this same order. They pass 0 for the
// widths, so the widths of the table are set here alone.
void moneyHeader()
{
    WriteHtmlRowUtf8({{0, 1, 130, "Name"},
                      {2, 1, 100, "Discount"},
                      {2, 1, 100, "Net Fee"},
                      {2, 1, 100, "Amount Paid"},
                      {1, 1, 100, "Receipt"},
                      {2, 1, 100, "To Pay"}});
}

} // namespace

// Follows the same choices and order as the reads in Course_Report_HTML, and a section added to
// one belongs in the other. Item 0 adds no query because its description, fee and limit come with
// the courses. The booked names carry no parameters, as their text has no question marks.
QList<QPair<QString, QVariantList>> CourseDetailsQueries(const CourseReportChoices& choices)
{
    const Period period(choices);
    QList<QPair<QString, QVariantList>> out;
    out.append({kCoursesSql, {}});
    if (CourseReportFields[1])
        out.append({kCharsSql, {}});
    if (CourseReportFields[2])
        out.append({kStudentsSql, {}});
    if (CourseReportFields[3])
        out.append({kStaffSql, {}});
    if (CourseReportFields[4]) {
        out.append({eventsSql(period), period.params()});
        out.append({bookedNamesSql("VenuesEmployed", "Venues", "VenueRef", "Description"), {}});
        out.append({bookedNamesSql("FacilitiesEmployed", "Facilities", "FacilityRef", "Name"), {}});
    }
    return out;
}

// Works in three stages: the courses are read to fix their places on the page, each ticked section
// is read into runs by place, and then the courses are written in title order. The items of
// CourseReportFields are 0 the course's own details, 1 characteristics, 2 students, 3 staff and 4
// events with their venues and facilities.
bool Course_Report_HTML(const QString& heading, const CourseReportChoices& choices, const ReportRun& run)
{
    return RunHtmlReport(QStringLiteral("Course_Report_HTML"), run, [&](dlg::Progress& progress) {
        const Period period(choices);
        const QByteArray symbol = HtmlText(choices.currencySymbol).toUtf8();
        // Amounts in the system's way of writing numbers, its locale found once.
        const QLocale locale;
        // Amounts and fees are kept apart because they are formatted by different functions: in
        // one table a fee of the same value as a payment would show in whichever form was made
        // first.
        MadeOnce amounts, fees, dates, times;
        const auto money = [&](Currency amount) {
            // The key is the raw value, a count of ten-thousandths, so 12.50 is looked up as
            // 125000. The currency symbol was escaped beforehand and becomes part of the stored
            // text.
            return amounts(amount.raw(), [&] { return symbol + amount.toLocaleText(2, locale).toUtf8(); });
        };
        // Opened before the courses are read, so an empty subset still gives a page with its
        // heading and nothing below it.
        OpenHtmlReport(heading, QStringLiteral("Courses"));

        PageBuffer text;
        QList<DetailCourse> courses;
        QHash<qint32, qint32> places; // a course's place on the page by its key
        // Columns by their place in each query.
        readSection(kCoursesSql, {}, [&](const ado::RowView& row) {
            DetailCourse c;
            c.ref = qint32(row.integer(0));
            c.title = text.field(row, 1);
            c.description = text.field(row, 3);
            c.fee = Currency::fromColumn(row, 4);
            c.limit = text.field(row, 5);
            // The size before the append is the index the course is about to get: 0 for the first,
            // 1 for the second. Appending first would put every place one too high.
            places.insert(c.ref, qint32(courses.size()));
            courses.append(c);
        });
        if (courses.isEmpty())
            return;
        // One step for having read the courses and one for each course written, so three courses
        // make a maximum of 4.
        progress.setMaximum(int(courses.size()) + 1);
        ReportStep(progress);

        // Each section in one query over every course.
        CourseRuns<Piece> characteristics(places);
        // An unticked item leaves its runs empty, and the page loop leaves out a section with an
        // empty run. That is why the loop below tests CourseReportFields for item 0 alone.
        if (CourseReportFields[1])
            readSection(kCharsSql, {}, [&](const ado::RowView& row) {
                // The page later shows a course's characteristics as one stretch of the buffer, so
                // this callback must not add other text between two names.
                characteristics.add(qint32(row.integer(0)), text.add([&](QByteArray& to) {
                    appendField(to, row, 1);
                    to += "<BR>";
                }));
            });
        CourseRuns<DetailStudent> students(places);
        if (CourseReportFields[2])
            readSection(kStudentsSql, {}, [&](const ado::RowView& row) {
                DetailStudent s;
                // Column numbers follow kStudentsSql: 1 and 2 the name, 3 the basic fee, 4 the
                // discount, 5 to 12 the payments, 13 the receipt number.
                s.name = nbspName(text, row, 1, 2);
                s.receipt = text.field(row, 13);
                const Currency fee = Currency::fromColumn(row, 3);
                // The net fee is rounded to two places first and the discount taken as the rest,
                // so that the two add up to the fee on the page. With a fee of 100.00 and a net of
                // 66.6667 the row shows 66.67 and 33.33.
                s.net = NetFee(fee, Currency::fromColumn(row, 4)).rounded(2);
                s.discount = fee - s.net;
                // Every way of paying counts as paid: AmountPaid to Vouchers5.
                for (int column = 5; column <= 12; ++column)
                    s.paid += Currency::fromColumn(row, column);
                students.add(qint32(row.integer(0)), s);
            });
        CourseRuns<DetailStaff> staff(places);
        if (CourseReportFields[3])
            readSection(kStaffSql, {}, [&](const ado::RowView& row) {
                staff.add(qint32(row.integer(0)), {nbspName(text, row, 1, 2), text.field(row, 3)});
            });
        CourseRuns<DetailEvent> events(places);
        QHash<qint32, Piece> venues, facilities;
        if (CourseReportFields[4]) {
            // The one section here cut by the period; characteristics, students and staff are
            // listed whole whatever the dates are.
            readSection(eventsSql(period), period.params(), [&](const ado::RowView& row) {
                DetailEvent e;
                e.ref = qint32(row.integer(0));
                e.number = text.field(row, 2);
                e.date = qint32(row.integer(3));
                e.from = qint32(row.integer(4));
                e.to = qint32(row.integer(5));
                e.description = text.field(row, 6);
                events.add(qint32(row.integer(1)), e);
            });
            venues = readBookedNames(bookedNamesSql("VenuesEmployed", "Venues", "VenueRef", "Description"), text);
            facilities = readBookedNames(bookedNamesSql("FacilitiesEmployed", "Facilities", "FacilityRef", "Name"),
                                         text);
        }
        // The same for every course, so it is made once. The dates come in as text from the
        // choices and are escaped before they enter the heading.
        const QByteArray eventsHeading = choices.noDates ? QByteArray("Events")
                                                         : (QStringLiteral("Events from ") + HtmlText(choices.fromDate)
                                                            + QStringLiteral(" to ") + HtmlText(choices.toDate))
                                                               .toUtf8();
        // An event without a booking gives an empty view, which orNbsp turns into a blank cell.
        const auto booked = [&](const QHash<qint32, Piece>& names, qint32 event) {
            const auto found = names.constFind(event);
            return found == names.constEnd() ? QByteArrayView() : text[*found];
        };

        Currency grandDiscount, grandNet, grandPaid;
        for (qint32 place = 0; place < qint32(courses.size()); ++place) {
            const DetailCourse& c = courses[place];
            WriteHtmlRule();
            WriteHtmlParaUtf8(4, 1, text[c.title]);
            WriteHtmlParaUtf8(0, 0, "<br>");
            if (CourseReportFields[0]) {
                OpenHtmlTable();
                WriteHtmlRowUtf8({{0, 1, 130, "Description:"}, {0, 0, 200, orNbsp(text[c.description])}});
                const QByteArrayView fee = fees(c.fee.raw(), [&] { return symbol + AmountText(c.fee, true).toUtf8(); });
                WriteHtmlRowUtf8({{0, 1, 200, "Fee:"}, {0, 0, 200, orNbsp(fee)}});
                WriteHtmlRowUtf8({{0, 1, 130, "Limit:"}, {0, 0, 200, orNbsp(text[c.limit])}});
                CloseHtmlTable();
            }
            // The piece runs from the start of the first name to the end of the last. With {100,
            // 10} and {110, 14} that is 110 + 14 - 100 = 24 bytes, so {100, 24}; a single name
            // gives its own piece back.
            if (const auto names = characteristics.of(place); !names.empty()) {
                // A course's names follow one another in the buffer, each with its "<BR>".
                const Piece all{names.front().at, qint32(names.back().at + names.back().size - names.front().at)};
                OpenHtmlTable();
                WriteHtmlRowUtf8({{0, 1, 200, "Course Characteristics:"}, {0, 0, 200, orNbsp(text[all])}});
                CloseHtmlTable();
            }
            if (const auto list = students.of(place); !list.empty()) {
                Currency discount, net, paid;
                WriteHtmlParaUtf8(2, 0, "<BR>");
                WriteHtmlParaUtf8(3, 1, "Students Enrolled");
                OpenHtmlTable();
                moneyHeader();
                for (const DetailStudent& s : list) {
                    discount += s.discount;
                    net += s.net;
                    paid += s.paid;
                    // The last amount is what the student still owes. It turns negative when more
                    // was paid than the net fee, and such a row lowers the course's total to pay.
                    WriteHtmlRowUtf8({{0, 0, 0, orNbsp(text[s.name])},
                                      {2, 0, 0, money(s.discount)},
                                      {2, 0, 0, money(s.net)},
                                      {2, 0, 0, money(s.paid)},
                                      {1, 0, 0, orNbsp(text[s.receipt])},
                                      {2, 0, 0, money(s.net - s.paid)}});
                }
                // The net and discount totals are sums of figures rounded for each student, so
                // they agree with the rows above them.
                WriteHtmlRowUtf8({{0, 1, 0, "TOTALS"},
                                  {2, 1, 0, money(discount)},
                                  {2, 1, 0, money(net)},
                                  {2, 1, 0, money(paid)},
                                  {0, 1, 0, "&nbsp;"},
                                  {2, 1, 0, money(net - paid)}});
                CloseHtmlTable();
                grandDiscount += discount;
                grandNet += net;
                grandPaid += paid;
            }
            if (const auto list = staff.of(place); !list.empty()) {
                WriteHtmlParaUtf8(2, 0, "<BR>");
                WriteHtmlParaUtf8(3, 1, "Staff Employed");
                OpenHtmlTable();
                for (const DetailStaff& person : list)
                    WriteHtmlRowUtf8({{0, 0, 0, orNbsp(text[person.name])}, {0, 0, 0, orNbsp(text[person.role])}});
                CloseHtmlTable();
            }
            if (const auto list = events.of(place); !list.empty()) {
                WriteHtmlParaUtf8(2, 0, "<BR>");
                WriteHtmlParaUtf8(3, 1, eventsHeading);
                OpenHtmlTable();
                WriteHtmlRowUtf8({{0, 1, 20, "Event"},
                                  {2, 1, 80, "Date"},
                                  {0, 1, 120, "&nbsp;&nbsp;Time"},
                                  {0, 1, 200, "Venue"},
                                  {0, 1, 200, "Facilities"},
                                  {0, 1, 200, "Description"}});
                for (const DetailEvent& e : list) {
                    const QByteArrayView date = dates(e.date, [&] { return ReportDate(e.date).toUtf8(); });
                    // Two times share one key: the start in the upper 32 bits and the end in the
                    // lower. The end goes through quint32 so that a negative number could not
                    // spread its sign bits over the start.
                    const QByteArrayView hours = times((qint64(e.from) << 32) | quint32(e.to), [&] {
                        return (QStringLiteral("&nbsp;&nbsp;") + FormatHHMM(e.from) + QStringLiteral(" - ")
                                + FormatHHMM(e.to))
                            .toUtf8();
                    });
                    // The venue and facility lists are found by the event's key. The time text
                    // starts with fixed spaces and so is not empty, which is why it alone goes
                    // without orNbsp.
                    WriteHtmlRowUtf8({{0, 0, 20, orNbsp(text[e.number])},
                                      {0, 0, 80, orNbsp(date)},
                                      {0, 0, 120, hours},
                                      {0, 0, 200, orNbsp(booked(venues, e.ref))},
                                      {0, 0, 200, orNbsp(booked(facilities, e.ref))},
                                      {0, 0, 200, orNbsp(text[e.description])}});
                }
                CloseHtmlTable();
            }
            WriteHtmlParaUtf8(0, 0, "<br>");
            ReportStep(progress);
        }
        // The overall table needs a net total above zero. It is left out when the students item is
        // not ticked, when nobody is enrolled and when all the enrolments are free.
        if (grandNet > Currency()) {
            WriteHtmlParaUtf8(2, 0, "<BR>");
            OpenHtmlTable();
            OpenHtmlRow();
            cell(0, true, 0, QStringLiteral("Overall Cash Status"), 3);
            CloseHtmlRow();
            CloseHtmlTable();
            OpenHtmlTable();
            WriteHtmlRowUtf8({{0, 0, 130, "&nbsp;"},
                              {2, 1, 100, "Discount"},
                              {2, 1, 100, "Net Fee"},
                              {2, 1, 100, "Amount Paid"},
                              {0, 0, 100, "&nbsp;"},
                              {2, 1, 100, "Amount Unpaid"}});
            WriteHtmlRowUtf8({{0, 1, 130, "GRAND TOTALS"},
                              {2, 1, 100, money(grandDiscount)},
                              {2, 1, 100, money(grandNet)},
                              {2, 1, 100, money(grandPaid)},
                              {0, 1, 100, "&nbsp;"},
                              {2, 1, 100, money(grandNet - grandPaid)}});
            CloseHtmlTable();
        }
    });
}

// ---------------------------------------------------------------- accounts

double HoursBetween(qint32 start, qint32 end)
{
    // Turns hours times 100 plus minutes into minutes since midnight: 930 becomes 9 * 60 + 30 =
    // 570 and 1115 becomes 675. The difference of 105 minutes gives 1.75 hours. Both times are
    // taken to be on the same day.
    const qint32 startMinutes = (start / 100) * 60 + start % 100;
    const qint32 endMinutes = (end / 100) * 60 + end % 100;
    return (endMinutes - startMinutes) / 60.0;
}

namespace {

// rate an hour for the booked time, to the ten-thousandth.
Currency costOf(Currency rate, qint32 from, qint32 to)
{
    // HoursBetween returns a fraction that a double may not hold exactly, such as 20 minutes as a
    // third of an hour. Rounding back to whole minutes removes that error before it is multiplied
    // by the rate.
    const qint32 minutes = qint32(std::lround(HoursBetween(from, to) * 60));
    // Works on the raw ten-thousandths: a rate of 25.00 is 250000, and for 105 minutes 250000 *
    // 105 / 60 = 437500, which is 43.75. A half is rounded away from zero.
    return Currency::fromRaw(qint64(std::llround(double(rate.raw()) * minutes / 60.0)));
}

// The figures of one course, or of all of them for the summary. Income is the full fees before any
// discount, and places counts enrolments. A new kind of cost has to go into add(), expenses() and
// the list in accountTables, or the totals will not agree.
struct Account {
    Currency income, discounts, staff, venues, facilities;
    qint64 places = 0;

    void add(const Account& o)
    {
        income += o.income;
        discounts += o.discounts;
        staff += o.staff;
        venues += o.venues;
        facilities += o.facilities;
        places += o.places;
    }
    Currency expenses() const { return staff + venues + facilities; }
};

// A start or end of 0 means that side is open, so a role with both at 0 covers every date.
struct RoleRate {
    Currency rate;
    qint32 start = 0, end = 0;
};

QString amount(Currency value)
{
    return AmountText(value, true);
}

// Writes a course's account as separate income and expenses tables, or the summary as one table.
// In the summary the caller has already opened that table and this function closes it at the end;
// for a course it opens and closes its own.
void accountTables(const Account& a, const QString& symbol, bool summary)
{
    const auto lead = [&](qint16 width = 100) { cell(0, false, width, QStringLiteral("&nbsp;&nbsp;&nbsp;")); };
    const auto title = [&](const QString& text) {
        if (summary)
            WriteHtmlCell(3, 3, 0, 0, 1, 0, text);
        else
            cell(0, true, 100, text, 3);
    };
    // A course without enrolments shows no income part, while the summary shows it even at zero
    // places.
    if (a.places > 0 || summary) {
        if (!summary)
            OpenHtmlTable();
        OpenHtmlRow();
        title(QStringLiteral("Income"));
        CloseHtmlRow();
        OpenHtmlRow();
        lead();
        cell(0, false, 200, QStringLiteral("Student Fee income, %1 places").arg(a.places));
        cell(2, false, 80, amount(a.income));
        CloseHtmlRow();
        OpenHtmlRow();
        lead();
        cell(0, false, 200, QStringLiteral("Less: Total Discounts"));
        cell(2, false, 80, amount(a.discounts));
        CloseHtmlRow();
        OpenHtmlRow();
        lead(summary ? 120 : 100);
        cell(0, true, 200, QStringLiteral("Total Income"));
        cell(0, false, 80, HtmlNbsp);
        cell(2, true, 80, symbol + amount(a.income - a.discounts));
        CloseHtmlRow();
        if (!summary)
            CloseHtmlTable();
    }
    if (!summary)
        OpenHtmlTable();
    OpenHtmlRow();
    title(QStringLiteral("Expenses"));
    CloseHtmlRow();
    const std::pair<const char*, Currency> costs[] = {
        {"Staff Costs", a.staff}, {"Venue Costs", a.venues}, {"Facility Costs", a.facilities}};
    for (const auto& [label, cost] : costs) {
        // A course lists just the costs above zero; the summary lists all three kinds. Total
        // Expenses below is taken from the account itself and does not depend on which lines are
        // shown.
        if (!summary && cost <= Currency())
            continue;
        OpenHtmlRow();
        lead();
        cell(0, false, 200, QLatin1String(label));
        cell(2, false, 80, amount(cost));
        CloseHtmlRow();
    }
    OpenHtmlRow();
    lead();
    cell(0, true, 200, QStringLiteral("Total Expenses"));
    cell(0, false, 80, HtmlNbsp);
    cell(2, true, 80, symbol + amount(a.expenses()));
    CloseHtmlRow();
    OpenHtmlRow();
    cell(0, true, 100, QStringLiteral("Contribution"), 3);
    cell(0, false, 200, HtmlNbsp);
    cell(0, false, 80, HtmlNbsp);
    // Fees less discounts less all costs: 1000 in fees, 100 in discounts and 600 in costs leave
    // 300. The figure is negative when the course costs more than it brings in.
    cell(2, true, 80, symbol + amount(a.income - a.discounts - a.expenses()), summary ? 3 : 2);
    CloseHtmlRow();
    CloseHtmlTable();
}

// Bookings of the subset's events in the period, with their course, rate and times.
QString bookingCostsSql(const char* table, const char* resources, const char* key, const Period& p)
{
    // The period is tested on the date of the event and the hours are those of the booking. The
    // inner join to CourseEvents leaves out a booking whose event no longer exists, so it costs
    // nothing.
    return QStringLiteral("SELECT %1.CourseRef, %2.ChargeRate, %1.TimeFrom, %1.TimeTo FROM (%1 INNER JOIN %2 ON "
                          "%1.%3 = %2.%3) INNER JOIN CourseEvents ON %1.EventNo = CourseEvents.EventRef WHERE "
                          "%1.CourseRef IN (SELECT CourseRef FROM CourseSubset)")
               .arg(QLatin1String(table), QLatin1String(resources), QLatin1String(key))
           + p.condition(QStringLiteral("CourseEvents.EDate"));
}

} // namespace

// Adds up all the figures in one map by course key before it writes anything, then goes through
// the courses in title order. The period limits the booking costs, by the date of the event; the
// enrolment income is counted whole.
bool Course_Accounts_Report_HTML(const QString& heading, const CourseReportChoices& choices, const ReportRun& run)
{
    return RunHtmlReport(QStringLiteral("Course_Accounts_Report_HTML"), run, [&](dlg::Progress& progress) {
        const Period period(choices);
        const QString symbol = HtmlText(choices.currencySymbol);
        OpenHtmlReport(heading, QStringLiteral("IncomeExpenses"));
        const QVector<Course> courses = subsetCourses();
        if (courses.isEmpty())
            return;
        progress.setMaximum(int(courses.size()) + 1);
        ReportStep(progress);

        QHash<qint32, Account> accounts;
        ReadReportRows(QStringLiteral("SELECT StudentsEnrolled.CourseRef, StudentsEnrolled.BasicFee, "
                                      "StudentsEnrolled.Discount FROM StudentsEnrolled INNER JOIN Contacts ON "
                                      "StudentsEnrolled.ContactRef = Contacts.ContactRef WHERE "
                                      "StudentsEnrolled.CourseRef IN ")
                           + kSubset,
                       {}, [&](const ReportRow& r) {
                           // The first row of a course creates its account with all figures at
                           // zero. The reference is used just within this call, since a later
                           // insertion into the map may move the accounts.
                           Account& a = accounts[qint32(r.number(QStringLiteral("CourseRef")))];
                           const Currency fee = r.money(QStringLiteral("BasicFee"));
                           a.income += fee;
                           // The discount is whatever NetFee takes off the fee, so income less
                           // discounts is the sum of the net fees.
                           a.discounts += fee - NetFee(fee, r.money(QStringLiteral("Discount")));
                           ++a.places;
                       });
        ReadReportRows(bookingCostsSql("VenuesEmployed", "Venues", "VenueRef", period), period.params(),
                       [&](const ReportRow& r) {
                           accounts[qint32(r.number(QStringLiteral("CourseRef")))].venues += costOf(
                               r.money(QStringLiteral("ChargeRate")), qint32(r.number(QStringLiteral("TimeFrom"))),
                               qint32(r.number(QStringLiteral("TimeTo"))));
                       });
        ReadReportRows(bookingCostsSql("FacilitiesEmployed", "Facilities", "FacilityRef", period), period.params(),
                       [&](const ReportRow& r) {
                           accounts[qint32(r.number(QStringLiteral("CourseRef")))].facilities += costOf(
                               r.money(QStringLiteral("ChargeRate")), qint32(r.number(QStringLiteral("TimeFrom"))),
                               qint32(r.number(QStringLiteral("TimeTo"))));
                       });
        // A booking costs once, at the person's rate in the booked role: the role row covering
        // the booking's date, else the first.
        QHash<QPair<qint32, qint32>, QVector<RoleRate>> rates;
        // Sorted by start date, so the vector for a person and role runs from the earliest period
        // to the latest. Both the fallback to the first row and the choice between overlapping
        // periods rest on this order. The roles are read before the bookings because each booking
        // looks its rate up at once.
        ReadReportRows(
            QStringLiteral("SELECT ContactRef, RoleTypeRef, ChargeRate, StartDate, EndDate FROM ContactRoles "
                           "WHERE ContactRef IN (SELECT ContactRef FROM StaffEmployed WHERE CourseRef IN ")
                + kSubset + QStringLiteral(") ORDER BY ContactRef, RoleTypeRef, StartDate, EndDate"),
            {}, [&](const ReportRow& r) {
                rates[{qint32(r.number(QStringLiteral("ContactRef"))), qint32(r.number(QStringLiteral("RoleTypeRef")))}]
                    .append({r.money(QStringLiteral("ChargeRate")), qint32(r.number(QStringLiteral("StartDate"))),
                             qint32(r.number(QStringLiteral("EndDate")))});
            });
        ReadReportRows(
            QStringLiteral("SELECT StaffEmployed.CourseRef, StaffEmployed.ContactRef, StaffEmployed.RoleTypeRef, "
                           "StaffEmployed.EDate, StaffEmployed.TimeFrom, StaffEmployed.TimeTo FROM StaffEmployed "
                           "INNER JOIN CourseEvents ON StaffEmployed.EventNo = CourseEvents.EventRef WHERE "
                           "StaffEmployed.CourseRef IN ")
                + kSubset + period.condition(QStringLiteral("CourseEvents.EDate")),
            period.params(), [&](const ReportRow& r) {
                // Looks for the person in the booked role, not in any other role they hold. With
                // no such role there is no rate, and the booking adds nothing to the staff costs.
                const auto found = rates.constFind(
                    {qint32(r.number(QStringLiteral("ContactRef"))), qint32(r.number(QStringLiteral("RoleTypeRef")))});
                if (found == rates.constEnd() || found->isEmpty())
                    return;
                const qint32 day = qint32(r.number(QStringLiteral("EDate")));
                Currency rate = found->first().rate;
                for (const RoleRate& held : *found) {
                    // Both ends count, and 0 leaves an end open. With a rate of 20 from 20230101
                    // to 20231231 and 22 from 20240101 to 0, a booking on 20240315 fails the first
                    // and takes 22. If two periods cover the day, the break leaves the one that
                    // comes first in the sort.
                    if ((held.start == 0 || held.start <= day) && (held.end == 0 || day <= held.end)) {
                        rate = held.rate;
                        break;
                    }
                }
                accounts[qint32(r.number(QStringLiteral("CourseRef")))].staff += costOf(
                    rate, qint32(r.number(QStringLiteral("TimeFrom"))), qint32(r.number(QStringLiteral("TimeTo"))));
            });

        Account grand;
        for (const Course& c : courses) {
            // value() gives an all-zero account for a course with no enrolments and no bookings,
            // so it still gets its heading and totals.
            const Account a = accounts.value(c.ref);
            WriteHtmlPara(0, 0, QStringLiteral("<br>"));
            WriteHtmlRule();
            WriteHtmlPara(4, 1,
                          c.title
                              + (c.reference.isEmpty()
                                     ? QString()
                                     : QStringLiteral("&nbsp;&nbsp;[") + c.reference + QLatin1Char(']')));
            WriteHtmlPara(2, 0, QStringLiteral("<br>"));
            accountTables(a, symbol, false);
            WriteHtmlPara(0, 0, QStringLiteral("<br>"));
            grand.add(a);
            ReportStep(progress);
        }
        // With a single course the summary would just repeat the figures above it.
        if (courses.size() > 1) {
            WriteHtmlPara(0, 0, QStringLiteral("<br>"));
            WriteHtmlRule();
            WriteHtmlPara(4, 1, QStringLiteral("Summary"));
            WriteHtmlPara(2, 0, QStringLiteral("<br>"));
            // Left open on purpose: accountTables closes it when it writes the summary.
            OpenHtmlTable();
            accountTables(grand, symbol, true);
        }
    });
}

// ---------------------------------------------------------------- attendance

bool Attend_Report_HTML(const CourseReportChoices& choices, const ReportRun& run)
{
    // Writes two tables a course: the share of events each enrolled student attended, and a
    // register with a column for each event. Both count just the events in the period, because
    // attendance is compared with the event list that the period has already cut.
    return RunHtmlReport(QStringLiteral("Attend_Report_HTML"), run, [&](dlg::Progress& progress) {
        const Period period(choices);
        OpenHtmlReport(QStringLiteral("Course Attendance"), QStringLiteral("CourseAttendance"));
        const QVector<Course> courses = subsetCourses();
        if (courses.isEmpty())
            return;
        progress.setMaximum(int(courses.size()) + 1);
        ReportStep(progress);

        struct Event {
            qint32 ref = 0, date = 0;
        };
        QHash<qint32, QVector<Event>> events;
        ReadReportRows(eventsSql(period), period.params(), [&](const ReportRow& r) {
            events[qint32(r.number(QStringLiteral("CourseRef")))].append(
                {qint32(r.number(QStringLiteral("EventRef"))), qint32(r.number(QStringLiteral("EDate")))});
        });
        // Who attended what, by course and contact; the register lists contacts by name.
        struct Attendee {
            qint32 contact = 0;
            QString name;
            QSet<qint32> events;
        };
        // Built from the attendance records and not from the enrolments, so the register can also
        // show someone who came without being enrolled. The attended map below holds the same
        // facts by course and contact, for quick lookup from the enrolled students.
        QHash<qint32, QVector<Attendee>> register_;
        QHash<QPair<qint32, qint32>, QSet<qint32>> attended;
        ReadReportRows(QStringLiteral("SELECT AttendanceRecord.CourseRef, AttendanceRecord.ContactRef, "
                                      "AttendanceRecord.EventNo, Contacts.Cust_Forename, Contacts.Cust_Surname FROM "
                                      "AttendanceRecord INNER JOIN Contacts ON AttendanceRecord.ContactRef = "
                                      "Contacts.ContactRef WHERE AttendanceRecord.CourseRef IN ")
                           + kSubset
                           + QStringLiteral(" ORDER BY AttendanceRecord.CourseRef, Contacts.Cust_Surname, "
                                            "Contacts.Cust_Forename, AttendanceRecord.ContactRef"),
                       {}, [&](const ReportRow& r) {
                           const qint32 course = qint32(r.number(QStringLiteral("CourseRef")));
                           const qint32 contact = qint32(r.number(QStringLiteral("ContactRef")));
                           const qint32 event = qint32(r.number(QStringLiteral("EventNo")));
                           QVector<Attendee>& list = register_[course];
                           // Comparing with the last entry is enough because the query sorts by
                           // contact key after the names, so two people with the same name do not
                           // alternate. The events go into a set, so a record stored twice counts
                           // once.
                           if (list.isEmpty() || list.last().contact != contact)
                               list.append({contact, fullName(r), {}});
                           list.last().events.insert(event);
                           attended[{course, contact}].insert(event);
                       });
        QHash<qint32, QVector<QPair<qint32, QString>>> students;
        ReadReportRows(QStringLiteral("SELECT StudentsEnrolled.CourseRef, Contacts.ContactRef, Contacts.Cust_Forename, "
                                      "Contacts.Cust_Surname FROM StudentsEnrolled INNER JOIN Contacts ON "
                                      "StudentsEnrolled.ContactRef = Contacts.ContactRef WHERE "
                                      "StudentsEnrolled.CourseRef IN ")
                           + kSubset
                           + QStringLiteral(" ORDER BY StudentsEnrolled.CourseRef, Contacts.Cust_Forename, "
                                            "Contacts.Cust_Surname, Contacts.ContactRef"),
                       {}, [&](const ReportRow& r) {
                           students[qint32(r.number(QStringLiteral("CourseRef")))].append(
                               {qint32(r.number(QStringLiteral("ContactRef"))), fullName(r)});
                       });

        // QString::number writes a point whatever the locale is, so it is replaced with the
        // system's own decimal sign when the percentage is written.
        const QChar point = QLocale().decimalPoint().at(0);
        for (const Course& c : courses) {
            WriteHtmlPara(0, 0, QStringLiteral("<br><hr>"));
            WriteHtmlPara(4, 1, c.title);
            const QVector<Event> list = events.value(c.ref);
            const int count = int(list.size());
            const QVector<QPair<qint32, QString>> enrolled = students.value(c.ref);
            // Besides leaving out an empty table, this keeps the percentage below from dividing by
            // zero events.
            if (count > 0 && !enrolled.isEmpty()) {
                WriteHtmlPara(3, 1, QStringLiteral("<BR>Attendance by Student"));
                OpenHtmlTable();
                OpenHtmlRow();
                cell(0, true, 150, QStringLiteral("Name"));
                cell(2, true, 50, QStringLiteral("Attendance"));
                cell(2, true, 50, HtmlNbsp);
                CloseHtmlRow();
                for (const auto& s : enrolled) {
                    // A student with no attendance record gets an empty set and so 0 present.
                    // Three of eight listed events give 37.5% and 3/8.
                    const QSet<qint32> mine = attended.value({c.ref, s.first});
                    int present = 0;
                    for (const Event& e : list)
                        if (mine.contains(e.ref))
                            ++present;
                    OpenHtmlRow();
                    cell(0, false, 150, s.second);
                    cell(2, false, 50,
                         QString::number(100.0 * present / count, 'f', 1).replace(QLatin1Char('.'), point)
                             + QLatin1Char('%'));
                    cell(2, false, 50, QLocale().toString(present) + QLatin1Char('/') + QLocale().toString(count));
                    CloseHtmlRow();
                }
                CloseHtmlTable();
            }
            // One register row a contact, an "X" under each listed event attended.
            QVector<Attendee> rows;
            // Keeps the people who attended at least one listed event; the break adds each of them
            // once. Someone who came only on days outside the period gets no row.
            for (const Attendee& a : register_.value(c.ref)) {
                for (const Event& e : list) {
                    if (a.events.contains(e.ref)) {
                        rows.append(a);
                        break;
                    }
                }
            }
            if (count > 0 && !rows.isEmpty()) {
                WriteHtmlPara(0, 0, QStringLiteral("<BR>"));
                WriteHtmlPara(3, 1, QStringLiteral("Attendance Register"));
                OpenHtmlTable();
                OpenHtmlRow();
                cell(0, true, 150, QStringLiteral("Name"));
                // Columns are numbered by their place in the list, not by the stored event number.
                // The number row, the date row and the marks all walk the same list, which is what
                // keeps them in line.
                for (int n = 1; n <= count; ++n)
                    cell(1, true, 30, QString::number(n));
                CloseHtmlRow();
                // Dates are yyyymmdd, so dividing by 10000 leaves the year: 20240315 gives 2024.
                // First and last follow the order of the event numbers. The list cannot be empty
                // here, as count was tested above.
                const QString firstYear = QString::number(list.first().date / 10000);
                const QString lastYear = QString::number(list.last().date / 10000);
                OpenHtmlRow();
                cell(2, false, 150,
                     (firstYear == lastYear ? firstYear : firstYear + QLatin1Char('/') + lastYear) + QLatin1Char(':'),
                     1);
                // The narrow columns take just the first five characters of the date; the year
                // stands once in the label at the start of the row.
                for (const Event& e : list)
                    cell(1, false, 30, ReportDate(e.date).left(5), 1);
                CloseHtmlRow();
                for (const Attendee& a : rows) {
                    OpenHtmlRow();
                    cell(0, false, 150, a.name);
                    for (const Event& e : list)
                        cell(1, false, 30, a.events.contains(e.ref) ? QStringLiteral("X") : HtmlNbsp, 1);
                    CloseHtmlRow();
                }
                CloseHtmlTable();
            }
            WriteHtmlPara(0, 0, QStringLiteral("<br><br>"));
            ReportStep(progress);
        }
    });
}

// ---------------------------------------------------------------- utilisation

namespace {

struct UtilisationColumn {
    const char* heading;
    qint16 width;
};

// The bookings of one kind of resource grouped by it: a heading and a table per run of rows.
bool utilisation(const QString& procName, const QString& heading, const QString& title, const QString& sql,
                 const QVariantList& params, const QList<UtilisationColumn>& columns,
                 const std::function<QString(const ReportRow&)>& groupKey,
                 const std::function<QString(const ReportRow&)>& groupName,
                 const std::function<QStringList(const ReportRow&)>& cells, const ReportRun& run)
{
    // Shared by the venue, facility and staff reports, which supply the query, columns and three
    // functions on a row. A new heading starts whenever the group key changes, so the query must
    // sort each group's rows together or a group would appear twice. A row with an empty key is
    // passed over.
    return RunHtmlReport(procName, run, [&](dlg::Progress& progress) {
        OpenHtmlReport(heading, title);
        // Counts the rows by wrapping the whole query, so the count cannot drift from what is
        // read. The parameters are bound twice, once here and once for the reading.
        const qint64 count = CountReportRows(QStringLiteral("SELECT COUNT(*) FROM (") + sql + QStringLiteral(") Q"),
                                             params);
        if (count == 0)
            return;
        progress.setMaximum(int(count) + 1);
        ReportStep(progress);
        QString current;
        bool open = false;
        ReadReportRows(sql + QString(), params, [&](const ReportRow& r) {
            const QString key = groupKey(r);
            if (!key.isEmpty()) {
                // open marks that a table has been started. It makes the first row start one, and
                // keeps the code from closing a table before any exists.
                if (!open || key != current) {
                    current = key;
                    if (open)
                        CloseHtmlTable();
                    WriteHtmlRule();
                    WriteHtmlPara(4, 1, groupName(r));
                    WriteHtmlPara(0, 0, QStringLiteral("<br>"));
                    OpenHtmlTable();
                    OpenHtmlRow();
                    for (const UtilisationColumn& c : columns)
                        cell(0, true, c.width, QLatin1String(c.heading));
                    CloseHtmlRow();
                    open = true;
                }
                // Each value takes its width from the column at the same index, so cells must not
                // return more values than there are columns.
                const QStringList values = cells(r);
                OpenHtmlRow();
                for (int i = 0; i < values.size(); ++i)
                    cell(0, false, columns[i].width, values[i]);
                CloseHtmlRow();
            }
            // Rows that were passed over count as well, because the maximum was set from the
            // number of all rows.
            ReportStep(progress);
        });
        // The last group has no successor to close its table. If every row was passed over, none
        // was opened and there is nothing to close.
        if (open)
            CloseHtmlTable();
    });
}

// A booking stands with its event's course; the bookings of an event since deleted are not listed.
QString bookingsSql(const char* table, const char* resources, const char* key, const char* name, const Period& p)
{
    // The period is tested here on the booking's own date. Sorting by name and then by key keeps
    // two resources of the same name in separate groups, and the date and start time put the
    // bookings within a group in order.
    return QStringLiteral(
               "SELECT %1.%3 AS ResourceRef, %2.%4 AS ResourceName, %1.EDate, %1.TimeFrom, %1.TimeTo, "
               "Courses.Title FROM (%1 INNER JOIN %2 ON %1.%3 = %2.%3) INNER JOIN (CourseEvents INNER JOIN "
               "Courses ON CourseEvents.CourseRef = Courses.CourseRef) ON %1.EventNo = CourseEvents.EventRef "
               "WHERE 1 = 1")
               .arg(QLatin1String(table), QLatin1String(resources), QLatin1String(key), QLatin1String(name))
           + p.condition(QLatin1String(table) + QStringLiteral(".EDate"))
           + QStringLiteral(" ORDER BY %2.%4, %1.%3, %1.EDate, %1.TimeFrom")
                 .arg(QLatin1String(table), QLatin1String(resources), QLatin1String(key), QLatin1String(name));
}

} // namespace

bool Venue_Report_HTML(const QString& heading, const CourseReportChoices& choices, const ReportRun& run)
{
    const Period period(choices);
    return utilisation(
        QStringLiteral("Venue_Report_HTML"), heading, QStringLiteral("VenueUtilisation"),
        bookingsSql("VenuesEmployed", "Venues", "VenueRef", "Description", period), period.params(),
        {{"Date", 150}, {"Times", 150}, {"Course", 150}},
        // The placeholder venue's bookings are not listed.
        [](const ReportRow& r) {
            // An empty key makes utilisation() skip the row, so a booking whose venue key is 1 or
            // less gets neither a heading nor a line.
            const qint64 venue = r.number(QStringLiteral("ResourceRef"));
            return venue > 1 ? QString::number(venue) : QString();
        },
        [](const ReportRow& r) { return r.html(QStringLiteral("ResourceName")); },
        [](const ReportRow& r) {
            return QStringList{ReportDate(r.value(QStringLiteral("EDate"))), timesText(r),
                               r.html(QStringLiteral("Title"))};
        },
        run);
}

bool Fac_Report_HTML(const QString& heading, const CourseReportChoices& choices, const ReportRun& run)
{
    const Period period(choices);
    return utilisation(
        QStringLiteral("Fac_Report_HTML"), heading, QStringLiteral("FacilitiesReport"),
        bookingsSql("FacilitiesEmployed", "Facilities", "FacilityRef", "Name", period), period.params(),
        {{"Date", 100}, {"Times", 150}, {"Course", 300}},
        [](const ReportRow& r) { return QString::number(r.number(QStringLiteral("ResourceRef"))); },
        [](const ReportRow& r) { return r.html(QStringLiteral("ResourceName")); },
        [](const ReportRow& r) {
            return QStringList{ReportDate(r.value(QStringLiteral("EDate"))), timesText(r),
                               r.html(QStringLiteral("Title"))};
        },
        run);
}

bool Staff_Report_HTML(const CourseReportChoices& choices, const ReportRun& run)
{
    const Period period(choices);
    // A person booked in two roles stands under a heading in each role's run; within a run the
    // bookings follow the stored event key, not the date.
    const QString sql = QStringLiteral(
                            "SELECT Contacts.ContactRef, Contacts.Cust_Forename, Contacts.Cust_Surname, "
                            "StaffEmployed.RoleTypeRef, RoleTypes.Name AS RoleTypeName, StaffEmployed.EDate, "
                            "StaffEmployed.TimeFrom, StaffEmployed.TimeTo, StaffEmployed.EventNo, "
                            "Courses.Title FROM ((StaffEmployed INNER JOIN Contacts ON "
                            "StaffEmployed.ContactRef = Contacts.ContactRef) INNER JOIN RoleTypes ON "
                            "StaffEmployed.RoleTypeRef = RoleTypes.RoleTypeRef) LEFT JOIN Courses ON "
                            "StaffEmployed.CourseRef = Courses.CourseRef WHERE 1 = 1")
                        + period.condition(QStringLiteral("StaffEmployed.EDate"))
                        + QStringLiteral(" ORDER BY RoleTypes.Name, StaffEmployed.RoleTypeRef, Contacts.Cust_Surname, "
                                         "Contacts.Cust_Forename, Contacts.ContactRef, StaffEmployed.EventNo, "
                                         "StaffEmployed.EDate, StaffEmployed.TimeFrom");
    // Unlike the two reports above, a booking whose course is gone is still listed, with a blank
    // course, because Courses is joined with LEFT JOIN.
    return utilisation(
        QStringLiteral("Staff_Report_HTML"), QStringLiteral("Staff Utilisation"), QStringLiteral("StaffUtilisation"),
        sql, period.params(), {{"Date", 100}, {"Times", 100}, {"Role", 150}, {"Course", 250}},
        [](const ReportRow& r) {
            // The key joins role and person, so a new heading starts when either changes. The
            // colon keeps pairs apart that would read alike without it: role 1 with person 23 is
            // 1:23, role 12 with person 3 is 12:3.
            return QString::number(r.number(QStringLiteral("RoleTypeRef"))) + QLatin1Char(':')
                   + QString::number(r.number(QStringLiteral("ContactRef")));
        },
        [](const ReportRow& r) { return fullName(r); },
        [](const ReportRow& r) {
            return QStringList{ReportDate(r.value(QStringLiteral("EDate"))), timesText(r),
                               r.html(QStringLiteral("RoleTypeName")), r.html(QStringLiteral("Title"))};
        },
        run);
}

// ---------------------------------------------------------------- lists

namespace {

bool resourceList(bool venues, const CourseReportChoices& choices, const ReportRun& run)
{
    // Serves as the page heading and also as the table name in the count query below, so it must
    // stay spelled like the table.
    const QString what = venues ? QStringLiteral("Venues") : QStringLiteral("Facilities");
    return RunHtmlReport(
        venues ? QStringLiteral("ListVenue_Rep_HTML") : QStringLiteral("ListFac_Rep_HTML"), run,
        [&](dlg::Progress& progress) {
            OpenHtmlReport(what, what);
            WriteHtmlRule();
            // A venue's name is kept in Description and a facility's in Name. Both are read as
            // ItemName so that one callback serves the two lists; Description is selected
            // separately for facilities alone, where it fills a fourth column.
            const QString sql = venues ? QStringLiteral("SELECT Description AS ItemName, ReferenceID, ChargeRate FROM "
                                                        "Venues ORDER BY Description, VenueRef")
                                       : QStringLiteral("SELECT Name AS ItemName, ReferenceID, ChargeRate, Description "
                                                        "FROM Facilities ORDER BY Name, FacilityRef");
            const qint64 count = CountReportRows(QStringLiteral("SELECT COUNT(*) FROM ") + what);
            if (count == 0)
                return;
            progress.setMaximum(int(count) + 1);
            ReportStep(progress);
            const QString symbol = HtmlText(choices.currencySymbol);
            OpenHtmlTable();
            OpenHtmlRow();
            cell(0, true, 150, QStringLiteral("Item"));
            cell(0, true, 150, QStringLiteral("Reference ID"));
            cell(2, true, 100, QStringLiteral("Charge Rate<br>per hour "));
            if (!venues)
                cell(0, true, 300, QStringLiteral("Description"));
            CloseHtmlRow();
            ReadReportRows(sql, {}, [&](const ReportRow& r) {
                const QString name = r.html(QStringLiteral("ItemName"));
                // An item with a blank name gets no row, but it still takes its progress step
                // because it was part of the count.
                if (!name.trimmed().isEmpty()) {
                    const Currency rate = r.money(QStringLiteral("ChargeRate"));
                    OpenHtmlRow();
                    cell(0, false, 150, name);
                    cell(0, false, 150, r.html(QStringLiteral("ReferenceID")));
                    // A rate of zero is shown as an empty cell, not as an amount of 0.
                    cell(2, false, 100, rate == Currency() ? QString() : symbol + AmountText(rate));
                    if (!venues)
                        cell(0, false, 300, r.html(QStringLiteral("Description")));
                    CloseHtmlRow();
                }
                ReportStep(progress);
            });
            CloseHtmlTable();
        });
}

} // namespace

bool ListVenue_Rep_HTML(const CourseReportChoices& choices, const ReportRun& run)
{
    return resourceList(true, choices, run);
}

bool ListFac_Rep_HTML(const CourseReportChoices& choices, const ReportRun& run)
{
    return resourceList(false, choices, run);
}

// ---------------------------------------------------------------- transactions

bool Transactions_HTML(const CourseReportChoices& choices, const ReportRun& run)
{
    // Collects all payments first and writes them afterwards, because the header can be written
    // only once it is known which voucher kinds occur. It does not look at CourseSubset: all
    // payments in the period are listed.
    return RunHtmlReport(QStringLiteral("Transactions_HTML"), run, [&](dlg::Progress& progress) {
        const Period period(choices);
        const QString heading = choices.noDates ? QStringLiteral("Transactions")
                                                : QStringLiteral("Transactions,  ") + HtmlText(choices.fromDate)
                                                      + QStringLiteral(" to ") + HtmlText(choices.toDate);
        OpenHtmlReport(heading, QStringLiteral("CashTransactions"));
        WriteHtmlRule();
        // A payment whose contact, course or town is gone still counts.
        struct Payment {
            QString date, contact, course;
            std::array<Currency, 8> amounts{};
        };
        QVector<Payment> payments;
        std::array<bool, 5> voucherUsed{};
        // The order fixes the meaning of the index in amounts and totals: 0 cash, 1 cheque, 2
        // card, 3 to 7 the five kinds of voucher. Voucher kind k is therefore found at 3 + k
        // throughout.
        static const char* const columns[] = {"MoneyPaid",     "ChequePaid",    "CCardPaid",     "VouchersPaid",
                                              "Vouchers2Paid", "Vouchers3Paid", "Vouchers4Paid", "Vouchers5Paid"};
        ReadReportRows(QStringLiteral("SELECT Transactions.DateTrn, Transactions.MoneyPaid, Transactions.ChequePaid, "
                                      "Transactions.CCardPaid, Transactions.VouchersPaid, Transactions.Vouchers2Paid, "
                                      "Transactions.Vouchers3Paid, Transactions.Vouchers4Paid, "
                                      "Transactions.Vouchers5Paid, Designation.Title AS ContactTitle, "
                                      "Contacts.Cust_Forename, Contacts.Cust_Surname, Courses.Title AS CourseTitle "
                                      "FROM Transactions LEFT JOIN Contacts ON Transactions.ContactRef = "
                                      "Contacts.ContactRef LEFT JOIN Courses ON Transactions.CourseRef = "
                                      "Courses.CourseRef LEFT JOIN Designation ON Contacts.Cust_Designation = "
                                      "Designation.Designation_ID WHERE 1 = 1")
                           + period.condition(QStringLiteral("Transactions.DateTrn"))
                           + QStringLiteral(" ORDER BY Transactions.DateTrn, Contacts.Cust_Surname, "
                                            "Contacts.Cust_Forename, Transactions.ContactRef, Courses.Title"),
                       period.params(), [&](const ReportRow& r) {
                           Payment p;
                           p.date = ReportDate(r.value(QStringLiteral("DateTrn")));
                           // The blanks between the parts are added even when the contact is gone,
                           // which leaves a text of two spaces. The trimmed test at the writing
                           // turns that into an empty cell.
                           p.contact = r.html(QStringLiteral("ContactTitle")) + QLatin1Char(' ')
                                       + r.html(QStringLiteral("Cust_Forename")) + QLatin1Char(' ')
                                       + r.html(QStringLiteral("Cust_Surname"));
                           p.course = r.html(QStringLiteral("CourseTitle"));
                           for (int i = 0; i < 8; ++i)
                               p.amounts[size_t(i)] = r.money(QLatin1String(columns[i]));
                           for (int k = 0; k < 5; ++k)
                               voucherUsed[size_t(k)] = voucherUsed[size_t(k)]
                                                        || p.amounts[size_t(3 + k)] != Currency();
                           payments.append(p);
                       });
        if (payments.isEmpty())
            return;
        progress.setMaximum(int(payments.size()) + 1);
        ReportStep(progress);
        // A voucher kind shows when it has a label, or amounts under a label of its own.
        QStringList labels;
        QList<int> kinds;
        for (int k = 0; k < 5; ++k) {
            // The labels of the five voucher kinds are the system values 10 to 14.
            const QString label = GetSystemValue(10 + k);
            // A kind that is left out has neither a label nor any amount other than zero, so
            // leaving it out of the sums below loses no money. A used kind without a label is
            // named by its number: k = 2 becomes "Vouchers 3".
            if (!label.isEmpty() || voucherUsed[size_t(k)]) {
                kinds.append(k);
                labels.append(label.isEmpty() ? QStringLiteral("Vouchers %1").arg(k + 1) : HtmlText(label));
            }
        }
        OpenHtmlTable();
        OpenHtmlRow();
        cell(0, true, 80, QStringLiteral("Date"));
        cell(0, true, 200, QStringLiteral("Contact"));
        cell(0, true, 250, QStringLiteral("Course"));
        cell(2, true, 80, QStringLiteral("Cash"));
        cell(2, true, 80, QStringLiteral("Cheque"));
        cell(2, true, 80, QStringLiteral("Credit"));
        for (const QString& label : labels)
            cell(2, true, 80, label);
        cell(2, true, 80, QStringLiteral("Total"));
        CloseHtmlRow();
        std::array<Currency, 8> totals{};
        for (const Payment& p : payments) {
            OpenHtmlRow();
            cell(0, false, 80, p.date);
            cell(0, false, 200, p.contact.trimmed().isEmpty() ? QString() : p.contact);
            cell(0, false, 250, p.course);
            Currency rowTotal;
            // The three fixed ways of paying come first, then the voucher kinds in the order of
            // their headings. Each amount goes into its row's total and into its column's total in
            // the same step.
            for (int i = 0; i < 3; ++i) {
                cell(2, false, 80, AmountText(p.amounts[size_t(i)], true));
                rowTotal += p.amounts[size_t(i)];
                totals[size_t(i)] += p.amounts[size_t(i)];
            }
            for (int k : kinds) {
                cell(2, false, 80, AmountText(p.amounts[size_t(3 + k)], true));
                rowTotal += p.amounts[size_t(3 + k)];
                totals[size_t(3 + k)] += p.amounts[size_t(3 + k)];
            }
            cell(2, false, 80, AmountText(rowTotal, true));
            CloseHtmlRow();
            ReportStep(progress);
        }
        OpenHtmlRow();
        cell(0, true, 80, HtmlNbsp);
        cell(0, true, 200, HtmlNbsp);
        cell(0, true, 250, HtmlNbsp);
        Currency grand;
        // The grand total is added up from the column totals. These hold the same amounts as the
        // row totals, so it is also the sum of the last column.
        for (int i = 0; i < 3; ++i) {
            cell(2, true, 80, AmountText(totals[size_t(i)], true));
            grand += totals[size_t(i)];
        }
        for (int k : kinds) {
            cell(2, true, 80, AmountText(totals[size_t(3 + k)], true));
            grand += totals[size_t(3 + k)];
        }
        cell(2, true, 80, AmountText(grand, true));
        CloseHtmlRow();
        CloseHtmlTable();
    });
}
