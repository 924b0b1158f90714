// Event bookings of venues, facilities and staff with their clash test, and the
// available and used resource lists of the event editor.
#include "contacts/ContactODBC.h"
#include "courses/data/CourseODBC.h"
#include "courses/data/CourseODBC_p.h"
#include "core/ListKinds.h"
#include "core/RefLists.h"
#include "platform/ado/Dialect.h"

#include <QStringBuilder>
#include <functional>

using namespace coursedb;

namespace {

const BookingTable kVenueBookings{"VenuesEmployed", "VenueRef", false, "Venues"};
const BookingTable kFacilityBookings{"FacilitiesEmployed", "FacilityRef", false, "Facilities"};

QString sql(std::initializer_list<QString> parts)
{
    QString out;
    for (const QString& p : parts)
        out += p;
    return out;
}

BookingResult runBooking(const QString& proc, const BookingTable& t, qint32 courseRef, qint32 eventRef,
                         qint32 resourceRef, qint32 roleTypeRef, qint32& date, qint32& timeFrom, qint32& timeTo)
{
    BookingResult result;
    // The caller's values change only when the booking went through to its end.
    qint32 d = date, from = timeFrom, to = timeTo;
    const bool ok = RunInTransaction(proc, [&] {
        d = date;
        from = timeFrom;
        to = timeTo;
        result = book(t, courseRef, eventRef, resourceRef, roleTypeRef, d, from, to);
    });
    if (!ok)
        return {};
    date = d;
    timeFrom = from;
    timeTo = to;
    return result;
}

// The staff text of a contact: "surname, forename". The lists read their columns by
// position: a staff list holds every holder of a role.
// Made in one allocation, each name decoded into a spare kept from row to row.
QString staffText(const ado::RowView& row, int forename, int surname, QString& spareSurname, QString& spareForename)
{
    return row.text(surname, spareSurname) % QLatin1String(", ") % row.text(forename, spareForename);
}

QString staffText(const ado::RowView& row, int forename, int surname)
{
    QString spareSurname, spareForename;
    return staffText(row, forename, surname, spareSurname, spareForename);
}

const QString kStaffList = QStringLiteral(
    "SELECT DISTINCT Contacts.ContactRef, Contacts.Cust_Forename, Contacts.Cust_Surname "
    "FROM Contacts INNER JOIN ContactRoles ON Contacts.ContactRef = ContactRoles.ContactRef "
    "WHERE ContactRoles.RoleTypeRef = ? "
    "ORDER BY Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.ContactRef");
const QString kUsedStaffOrder = QStringLiteral(
    "ORDER BY COALESCE(c.Cust_Surname, ''), COALESCE(c.Cust_Forename, ''), s.ContactRef");
const QString kUsedEventStaff = QStringLiteral(
                                    "SELECT s.ContactRef, c.Cust_Forename, c.Cust_Surname "
                                    "FROM StaffEmployed s LEFT JOIN Contacts c ON c.ContactRef = s.ContactRef "
                                    "WHERE s.CourseRef = ? AND s.RoleTypeRef = ? AND s.EventNo = ? ")
                                + kUsedStaffOrder;
const QString kUsedCourseStaff = QStringLiteral(
                                     "SELECT s.ContactRef, c.Cust_Forename, c.Cust_Surname "
                                     "FROM CourseStaff s LEFT JOIN Contacts c ON c.ContactRef = s.ContactRef "
                                     "WHERE s.CourseRef = ? AND s.RoleTypeRef = ? ")
                                 + kUsedStaffOrder;
const QString kUsedVenues = QStringLiteral(
    "SELECT b.VenueRef, v.Description, v.ReferenceID FROM VenuesEmployed b "
    "LEFT JOIN Venues v ON v.VenueRef = b.VenueRef WHERE b.CourseRef = ? AND b.EventNo = ? "
    "ORDER BY COALESCE(v.Description, ''), b.VenueRef");
const QString kUsedFacilities = QStringLiteral(
    "SELECT b.FacilityRef, f.Name, f.ReferenceID FROM FacilitiesEmployed b "
    "LEFT JOIN Facilities f ON f.FacilityRef = b.FacilityRef "
    "WHERE b.CourseRef = ? AND b.EventNo = ? ORDER BY COALESCE(f.Name, ''), b.FacilityRef");

// A used list's query reads the resource key first, then what names it.
QString codedName(const ado::RowView& row)
{
    return FormatCodedName(row.text(2), row.text(1));
}

// A used list's row, kept for moveBooked: its key and the text it shows when the available
// list lacks it.
using Booked = QList<std::pair<QString, QString>>;
void appendBooked(const ado::RowView& row, QString (*fallback)(const ado::RowView&), Booked& booked)
{
    const qint32 key = qint32(row.integer(0));
    if (key < 0)
        booked.append({QLatin1Char('-') + QString::number(key), ToBeAppointedText(key)});
    else
        booked.append({itemKey(key), fallback(row)});
}

// Each booked item leaves the available list for the used one, which takes them in one
// insertion; one the available list lacks comes under its own text. A key already used is
// left alone.
void moveBooked(ctl::ListView& avail, ctl::ListView& used, const Booked& booked)
{
    QList<ctl::ListItem*> moved;
    QSet<QString> keys;
    for (const auto& [key, text] : booked) {
        if (keys.contains(key))
            continue;
        keys.insert(key);
        if (ctl::ListItem* found = avail.findItem(key)) {
            moved.append(used.makeItem(key, found->text()));
            avail.removeItem(key);
        } else {
            moved.append(used.makeItem(key, text));
        }
    }
    used.addItems(moved);
}

void showUsed(const QString& proc, ctl::ListView& avail, ctl::ListView& used, const QString& query,
              const QVariantList& params, QString (*fallback)(const ado::RowView&))
{
    RunWithRetry(proc, [&] {
        used.clearItems();
        // Read whole before any row moves: a retry then starts from the lists as they were.
        Booked booked;
        DBConnection().readColumns(query, params,
                                   [&](const ado::RowView& row) { appendBooked(row, fallback, booked); });
        moveBooked(avail, used, booked);
    });
    selectFirst(avail);
    selectFirst(used);
}

QString usedStaffText(const ado::RowView& row)
{
    return staffText(row, 1, 2);
}

} // namespace

const BookingTable coursedb::kStaffBookings{"StaffEmployed", "ContactRef", true, "Contacts"};

const BookingTable* coursedb::bookingTableOf(qint32 listKind)
{
    if (listKind == 4)
        return &kVenueBookings;
    if (listKind == 5)
        return &kFacilityBookings;
    return nullptr;
}

BookingResult coursedb::book(const BookingTable& t, qint32 courseRef, qint32 eventRef, qint32 resourceRef,
                             qint32 roleTypeRef, qint32& date, qint32& timeFrom, qint32& timeTo)
{
    const QString table = QLatin1String(t.table);
    const QString column = QLatin1String(t.column);
    const bool placeholder = t.staff && resourceRef < 0;
    // The booking's course and event stay until it is committed. Taken first: a write lock
    // sought after a read can fail at once on SQLite, and the hold begins with a write there.
    touchCourse(courseRef);
    holdEvent(courseRef, eventRef);
    // Two copies of the program booking the same resource at once take turns here, so the
    // second sees the first's booking in its clash test; a resource deleted meanwhile is not
    // booked.
    if (!placeholder && !ado::lockRowForUpdate(DBConnection(), QLatin1String(t.resourceTable), column, resourceRef))
        return {BookingResult::NoResource, {}};
    // The role is held against its delete until the booking is committed: the role-type
    // delete tests for bookings with the same row held, so neither slips past the other.
    if (t.staff && HeldRecords(records::RoleType, {roleTypeRef}).isEmpty())
        return {BookingResult::NoRole, {}};
    RecordsetPtr ev = OpenRecordset(
        QStringLiteral("SELECT EDate, TimeFrom, TimeTo FROM CourseEvents WHERE EventRef = ?"), {eventRef});
    if (ev->eof())
        return {BookingResult::Failed, {}};
    if (date == 0) {
        date = ev->integer(QStringLiteral("EDate"));
        timeFrom = ev->integer(QStringLiteral("TimeFrom"));
        timeTo = ev->integer(QStringLiteral("TimeTo"));
    }
    if (!placeholder && timeTo < timeFrom)
        return {BookingResult::BadTimes, {}};

    // Booked already for this event (and role): nothing to add.
    QString self = sql({QStringLiteral("SELECT EventNo FROM "), table, QStringLiteral(" WHERE EventNo = ? AND "),
                        column, QStringLiteral(" = ?")});
    QVariantList selfParams{eventRef, resourceRef};
    if (t.staff) {
        self += QStringLiteral(" AND RoleTypeRef = ?");
        selfParams << roleTypeRef;
    }
    if (!OpenRecordset(self, selfParams)->eof())
        return {BookingResult::Booked, {}};

    // A booking holds the resource for its event's own date and times: its copy of them may
    // be older (an event moved by an older version or another tool keeps its bookings'
    // copies). An event that ends as it starts holds it for no time: it overlaps nothing, and
    // nothing overlaps it. A booking whose event or course is gone holds nothing either.
    // The events of the day are read first, each one's bookings by its key: "+" keeps SQLite
    // from walking every booking the resource ever had instead.
    if (!placeholder && timeFrom < timeTo) {
        RecordsetPtr clash = OpenRecordset(
            sql({QStringLiteral("SELECT Courses.Title FROM CourseEvents e INNER JOIN "), table,
                 QStringLiteral(" b ON b.EventNo = e.EventRef AND b.CourseRef = e.CourseRef "
                                "INNER JOIN Courses ON Courses.CourseRef = b.CourseRef WHERE e.EDate = ? AND +b."),
                 column,
                 QStringLiteral(" = ? AND e.TimeFrom < ? AND ? < e.TimeTo AND e.TimeFrom < e.TimeTo "
                                "ORDER BY e.TimeFrom, b.CourseRef, b.EventNo LIMIT 1")}),
            {date, resourceRef, timeTo, timeFrom});
        if (!clash->eof())
            return {BookingResult::Clash, clash->text(QStringLiteral("Title"))};
    }

    if (t.staff)
        DBConnection().execute(QStringLiteral("INSERT INTO StaffEmployed (CourseRef, EventNo, ContactRef, RoleTypeRef, "
                                              "EDate, TimeFrom, TimeTo) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                               {courseRef, eventRef, resourceRef, roleTypeRef, date, timeFrom, timeTo});
    else
        DBConnection().execute(sql({QStringLiteral("INSERT INTO "), table, QStringLiteral(" (CourseRef, EventNo, "),
                                    column, QStringLiteral(", EDate, TimeFrom, TimeTo) VALUES (?, ?, ?, ?, ?, ?)")}),
                               {courseRef, eventRef, resourceRef, date, timeFrom, timeTo});
    return {BookingResult::Booked, {}};
}

QString BookingRefusalText(BookedResource resource, const QString& name, const BookingResult& result)
{
    const QString what = resource == BookedResource::Venue      ? QStringLiteral("venue")
                         : resource == BookedResource::Facility ? QStringLiteral("facility")
                                                                : QStringLiteral("staff member");
    const QString start = QStringLiteral("Unable to book ") + what + QStringLiteral(" '") + name;
    switch (result.outcome) {
    case BookingResult::Booked: return QString();
    case BookingResult::Clash:
        return start + QStringLiteral("' already booked in '") + result.title + QStringLiteral("'.");
    case BookingResult::BadTimes: return start + QStringLiteral("': its end time is before its start time.");
    case BookingResult::NoRole: return start + QStringLiteral("': its role has been deleted.");
    case BookingResult::NoResource: return start + QStringLiteral("': it has been deleted by another user.");
    case BookingResult::Failed: break;
    }
    return start + QStringLiteral("' already booked in '<ERROR>'.");
}

BookingResult ADO_Course_EventBooking(qint32 courseRef, qint32 eventRef, qint32 resourceRef, qint32& date,
                                      qint32& timeFrom, qint32& timeTo, qint32 listKind)
{
    const BookingTable* t = bookingTableOf(listKind);
    if (!t)
        return {};
    return runBooking(QStringLiteral("ADO_Course_EventBooking"), *t, courseRef, eventRef, resourceRef, 0, date,
                      timeFrom, timeTo);
}

BookingResult ADO_Course_StaffBooking(qint32 courseRef, qint32 eventRef, qint32 contactRef, qint32 roleTypeRef,
                                      qint32& date, qint32& timeFrom, qint32& timeTo)
{
    return runBooking(QStringLiteral("ADO_Course_StaffBooking"), kStaffBookings, courseRef, eventRef, contactRef,
                      roleTypeRef, date, timeFrom, timeTo);
}

bool ADO_Course_EventWipe(qint32 courseRef, qint32 eventRef, qint32 listKind)
{
    QString table;
    if (listKind == 1)
        table = QStringLiteral("AttendanceRecord");
    else if (const BookingTable* t = bookingTableOf(listKind))
        table = QLatin1String(t->table);
    else
        return false;
    return RunInTransaction(QStringLiteral("ADO_Course_EventWipe"), [&] {
        touchCourse(courseRef, false);
        DBConnection().execute(QStringLiteral("DELETE FROM ") + table
                                   + QStringLiteral(" WHERE CourseRef = ? AND EventNo = ?"),
                               {courseRef, eventRef});
    });
}

bool ADO_Course_WipeStaff(qint32 eventRef, qint32 courseRef, qint32 roleTypeRef)
{
    return RunInTransaction(QStringLiteral("ADO_Course_WipeStaff"), [&] {
        touchCourse(courseRef, false);
        DBConnection().execute(
            QStringLiteral("DELETE FROM StaffEmployed WHERE EventNo = ? AND CourseRef = ? AND RoleTypeRef = ?"),
            {eventRef, courseRef, roleTypeRef});
    });
}

// ---------------------------------------------------------------- resource lists

QString ToBeAppointedText(qint32 contactRef)
{
    return QStringLiteral("[ To Be Appointed ") + QString::number(qAbs(contactRef)) + QStringLiteral(" ]");
}

namespace {
void appendStaffItem(const ado::RowView& row, const ctl::ListView& list, QList<ctl::ListItem*>& items, QString& surname,
                     QString& forename)
{
    items.append(list.makeItem(itemKey(row.integer(0)), staffText(row, 1, 2, surname, forename)));
}
} // namespace

void ADO_Course_FillStaffList(ctl::ListView& list, qint32 roleTypeRef)
{
    RunWithRetry(QStringLiteral("ADO_Course_FillStaffList"), [&] {
        list.clearItems();
        // Added in one insertion; a failure part way still shows the rows read before it.
        QList<ctl::ListItem*> items;
        QString surname, forename;
        try {
            DBConnection().readColumns(kStaffList, {roleTypeRef}, [&](const ado::RowView& row) {
                appendStaffItem(row, list, items, surname, forename);
            });
        } catch (...) {
            list.addItems(items);
            throw;
        }
        list.addItems(items);
    });
}

void ADO_Course_ShowUsedStaff(ctl::ListView& avail, ctl::ListView& used, qint32 courseRef, qint32 roleTypeRef,
                              qint32 eventRef)
{
    QVariantList params{courseRef, roleTypeRef};
    if (eventRef != 0)
        params << eventRef;
    showUsed(QStringLiteral("ADO_Course_ShowUsedStaff"), avail, used,
             eventRef != 0 ? kUsedEventStaff : kUsedCourseStaff, params, usedStaffText);
}

void ADO_Course_ShowUsedVenues(ctl::ListView& avail, ctl::ListView& used, qint32 courseRef, qint32 eventRef)
{
    showUsed(QStringLiteral("ADO_Course_ShowUsedVenues"), avail, used, kUsedVenues, {courseRef, eventRef}, codedName);
}

void ADO_Course_ShowUsedFacilities(ctl::ListView& avail, ctl::ListView& used, qint32 courseRef, qint32 eventRef)
{
    showUsed(QStringLiteral("ADO_Course_ShowUsedFacilities"), avail, used, kUsedFacilities, {courseRef, eventRef},
             codedName);
}

void ADO_Course_ShowEventLists(const EventLists& lists, qint32 courseRef, qint32 eventRef, qint32 roleTypeRef)
{
    // Each pair's available list read and filled, then its used list read and moved out of it,
    // as the fills one after another do them.
    struct Pair {
        ctl::ListView* avail;
        ctl::ListView* used;
        QString availQuery, usedQuery;
        QVariantList availParams, usedParams;
        QString (*fallback)(const ado::RowView&);
        QList<ctl::ListItem*> items;
        Booked booked;
    };
    std::vector<Pair> pairs;
    pairs.reserve(3);
    // The venues (kind 4) and facilities (kind 5), each with the event's.
    const auto byKind = [&](ctl::ListView* avail, ctl::ListView* used, int kind, const QString& usedQuery) {
        if (avail)
            pairs.push_back({avail,
                             used,
                             RefListQuery(*CourseListKindOf(kind)),
                             usedQuery,
                             {},
                             {courseRef, eventRef},
                             codedName,
                             {},
                             {}});
    };
    byKind(lists.venueAvail, lists.venueUsed, 4, kUsedVenues);
    byKind(lists.facAvail, lists.facUsed, 5, kUsedFacilities);
    if (lists.staffAvail) {
        QVariantList params{courseRef, roleTypeRef};
        if (eventRef != 0)
            params << eventRef;
        pairs.push_back({lists.staffAvail,
                         lists.staffUsed,
                         kStaffList,
                         eventRef != 0 ? kUsedEventStaff : kUsedCourseStaff,
                         {roleTypeRef},
                         params,
                         usedStaffText,
                         {},
                         {}});
    }
    if (pairs.empty())
        return;
    QString surname, forename;
    RunWithRetry(QStringLiteral("ADO_Course_ShowEventLists"), [&] {
        std::vector<ado::Connection::Read> reads;
        reads.reserve(pairs.size() * 2);
        for (Pair& p : pairs) {
            p.avail->clearItems();
            p.used->clearItems();
            p.items.clear();
            p.booked.clear();
            const bool staff = p.avail == lists.staffAvail;
            reads.push_back({p.availQuery, p.availParams,
                             [&p, staff, &surname, &forename](const ado::RowView& row) {
                                 if (staff)
                                     appendStaffItem(row, *p.avail, p.items, surname, forename);
                                 else
                                     AppendRefListItem(row, *p.avail, QLatin1Char('!'), p.items);
                             },
                             // Added in one insertion: the view then lays itself out once.
                             [&p] { p.avail->addItems(std::exchange(p.items, {})); }});
            reads.push_back({p.usedQuery, p.usedParams,
                             [&p](const ado::RowView& row) { appendBooked(row, p.fallback, p.booked); },
                             [&p] { moveBooked(*p.avail, *p.used, p.booked); }});
        }
        try {
            DBConnection().readColumns(std::span<const ado::Connection::Read>(reads));
        } catch (...) {
            // A failure part way still shows the available rows read before it.
            for (Pair& p : pairs)
                if (!p.items.isEmpty())
                    p.avail->addItems(std::exchange(p.items, {}));
            throw;
        }
    });
    for (const Pair& p : pairs) {
        selectFirst(*p.avail);
        selectFirst(*p.used);
    }
}

QStringList EventListQueries()
{
    return {RefListQuery(*CourseListKindOf(4)),
            kUsedVenues,
            RefListQuery(*CourseListKindOf(5)),
            kUsedFacilities,
            kStaffList,
            kUsedEventStaff};
}

// ---------------------------------------------------------------- a run of new events

EventRunResult ADO_Course_AddEventRun(qint32 courseRef, bool replace, const QList<RunEvent>& events,
                                      const QList<RunResource>& resources,
                                      const std::function<void(qsizetype)>& progress)
{
    const QString proc = QStringLiteral("ADO_Course_AddEventRun");
    EventRunResult result;
    result.written = RunInTransaction(proc, [&] {
        result.refused.clear();
        // Held before its events are locked for the delete, as the course's delete takes them,
        // and against another copy's run: a replace deletes just the events that stood when it
        // began, and another run either went whole before it or adds to its events after it.
        touchCourse(courseRef);
        if (replace)
            deleteEvents(courseRef);
        for (qsizetype i = 0; i < events.size(); ++i) {
            const RunEvent& e = events[i];
            const qint32 eventRef = addEvent(proc, courseRef, qint32(99999 + i), e.date, e.timeFrom, e.timeTo);
            QList<qsizetype> refused;
            for (qsizetype r = 0; r < resources.size(); ++r) {
                const RunResource& res = resources[r];
                const BookingTable* table = res.kind == BookedResource::Staff   ? &kStaffBookings
                                            : res.kind == BookedResource::Venue ? &kVenueBookings
                                                                                : &kFacilityBookings;
                qint32 date = e.date, from = e.timeFrom, to = e.timeTo;
                if (!book(*table, courseRef, eventRef, res.ref, res.roleTypeRef, date, from, to).booked())
                    refused.append(r);
            }
            result.refused.append(refused);
            if (progress)
                progress(i);
        }
    });
    if (!result.written) {
        result.refused.clear();
        result.mayBeStored = ChangeMayBeStored();
    }
    return result;
}
