/*
 * Reads the calendar's days from the database, for events and for the three kinds of booking on
 * them. ADO_Schedule_DisplayEvents takes its statement from dayQuery, turns the rows into list
 * items through dayRow and ends with the first row selected. The two date checks go to the single
 * table named by bookingTable instead, with no joins. dayQuery and dayRow must agree on the column
 * positions, since dayRow reads by number. The database work runs inside RunWithRetry, so a block
 * must give the same result when it is run again.
 */
#include "events/ScheduleODBC.h"

#include "core/DbRetry.h"
#include "core/DecodeDateFunc.h"
#include "core/MiscODBC.h"
#include "platform/controls/Controls.h"

#include <QSet>

namespace {

// The day's events with their course's title, then what each kind adds to them. The title is
// looked up for each of the day's events by the course's key (NULL for a course gone, whose
// events are not listed): joined, PostgreSQL reads and hashes every course for a day's few.
const QString kEventColumns = QStringLiteral("SELECT ")
                              + QStringLiteral("(SELECT c.Title FROM Courses c WHERE c.CourseRef = e.CourseRef), ")
                              + QStringLiteral(
                                  "e.CourseRef, e.EventNo, e.TimeFrom, e.TimeTo, e.Description, e.EventRef");
const QString kDayEvents = QStringLiteral(" FROM CourseEvents e");
// Sorts by the title, column 1 of the select. A missing start time counts as -1 and so comes
// before midnight, which is 0.
const QString kEventOrder = QStringLiteral(" ORDER BY 1, COALESCE(e.TimeFrom, -1), e.EventRef");

// Columns 0 to 6 as above, then the booking's name and keys.
QString dayQuery(qint32 showType)
{
    // An unknown kind gives an empty statement, which the caller takes as an empty day.
    switch (showType) {
    case 1: return kEventColumns + kDayEvents + QStringLiteral(" WHERE e.EDate = ?") + kEventOrder;
    case 2:
        // A booking's EventNo column holds the event's EventRef, not the number shown as EventNo,
        // so the join pairs those two.
        return kEventColumns + QStringLiteral(", v.Description, b.VenueRef") + kDayEvents
               + QStringLiteral(" INNER JOIN VenuesEmployed b ON b.CourseRef = e.CourseRef AND b.EventNo = e.EventRef"
                                " INNER JOIN Venues v ON v.VenueRef = b.VenueRef WHERE e.EDate = ?")
               + kEventOrder + QStringLiteral(", b.VenueRef");
    // A negative ContactRef marks a place to be appointed. The CASE puts these after the named
    // staff, and ABS orders them 1, 2, 3 instead of -3, -2, -1.
    case 3:
        // A booked contact must still exist; a place to be appointed has none.
        return kEventColumns + QStringLiteral(", p.Cust_Forename, p.Cust_Surname, s.ContactRef, s.RoleTypeRef, r.Name")
               + kDayEvents
               + QStringLiteral(" INNER JOIN StaffEmployed s ON s.CourseRef = e.CourseRef AND s.EventNo = e.EventRef"
                                " INNER JOIN RoleTypes r ON r.RoleTypeRef = s.RoleTypeRef"
                                " LEFT JOIN Contacts p ON p.ContactRef = s.ContactRef"
                                " WHERE e.EDate = ? AND (s.ContactRef < 0 OR p.ContactRef IS NOT NULL)")
               + kEventOrder
               + QStringLiteral(", CASE WHEN s.ContactRef < 0 THEN 1 ELSE 0 END, ABS(s.ContactRef), s.RoleTypeRef");
    case 4:
        return kEventColumns + QStringLiteral(", f.Name, b.FacilityRef") + kDayEvents
               + QStringLiteral(" INNER JOIN FacilitiesEmployed b ON b.CourseRef = e.CourseRef"
                                " AND b.EventNo = e.EventRef INNER JOIN Facilities f ON f.FacilityRef = b.FacilityRef"
                                " WHERE e.EDate = ?")
               + kEventOrder + QStringLiteral(", b.FacilityRef");
    default: return QString();
    }
}

// The name goes into the SQL text itself, as a table cannot be bound to a question mark, so it
// comes from this fixed list. The date checks rely on each of these tables having its own EDate
// column.
const char* bookingTable(qint32 showType)
{
    switch (showType) {
    case 1: return "CourseEvents";
    case 2: return "VenuesEmployed";
    case 3: return "StaffEmployed";
    case 4: return "FacilitiesEmployed";
    default: return nullptr;
    }
}

// A null becomes an empty part of the key, so it stays distinct from a real 0.
QString plain(const QVariant& v)
{
    return v.isNull() ? QString() : QString::number(v.toLongLong());
}

// One row of the day list: key, text and the further columns.
struct DayRow {
    QString key;
    QStringList columns;
    qint32 eventRef;
};

// With CourseRef 12 and EventNo 3 an event's key is ?12,3. Venue 8 on it makes ?12,3,8, and
// ContactRef -2 in role 5 makes ?12,3,-2,5, shown as [ To Be Appointed 2 ].
DayRow dayRow(const ado::RowView& rs, qint32 showType)
{
    const QString title = rs.value(0).toString();
    const QString eventKey = QLatin1Char('?') + plain(rs.value(1)) + QLatin1Char(',') + plain(rs.value(2));
    const QString eventNo = plain(rs.value(2));
    const QString time = ScheduleTimeText(rs.value(3), rs.value(4));
    const QString description = rs.value(5).toString();
    const qint32 eventRef = rs.value(6).toInt();
    switch (showType) {
    case 1: return {eventKey, {title, time, eventNo, description}, eventRef};
    case 3: {
        const qint32 contactRef = rs.value(9).toInt();
        const QString name = contactRef < 0 ? QStringLiteral("[ To Be Appointed ") + QString::number(qAbs(contactRef))
                                                  + QStringLiteral(" ]")
                                            : rs.value(7).toString() + QLatin1Char(' ') + rs.value(8).toString();
        return {eventKey + QLatin1Char(',') + QString::number(contactRef) + QLatin1Char(',') + plain(rs.value(10)),
                {name, rs.value(11).toString(), time, title, eventNo, description},
                eventRef};
    }
    default: // venues and facilities
        return {eventKey + QLatin1Char(',') + plain(rs.value(8)),
                {rs.value(7).toString(), time, title, eventNo, description},
                eventRef};
    }
}

} // namespace

QString ScheduleTimeText(const QVariant& timeFrom, const QVariant& timeTo)
{
    const auto valid = [](const QVariant& v) {
        bool ok = false;
        const qint64 t = v.toLongLong(&ok);
        // Reads HHMM by division: 905 is 9 and 5 and passes, 1260 fails on its minutes and 2400 on
        // its hours. 0 is midnight and passes.
        return !v.isNull() && ok && t >= 0 && t / 100 <= 23 && t % 100 <= 59;
    };
    if (!valid(timeFrom) || !valid(timeTo))
        return QString();
    return FormatHHMM(timeFrom.toInt()) + QStringLiteral(" - ") + FormatHHMM(timeTo.toInt());
}

void ADO_Schedule_DisplayEvents(qint32 eventDate, ctl::ListView& eventList, qint32 showType)
{
    // Cleared before the kind is looked at, so an unknown one leaves the list empty rather than
    // showing the previous day.
    eventList.clearItems();
    const QString sql = dayQuery(showType);
    if (!sql.isEmpty()) {
        RunWithRetry(QStringLiteral("ADO_Schedule_DisplayEvents"), [&] {
            eventList.clearItems();
            // Gathered first and added in one call once the whole day has been read.
            QList<ctl::ListItem*> items;
            QSet<QString> keys;
            DBConnection().readColumns(sql, {eventDate}, [&](const ado::RowView& rs) {
                if (rs.isNull(0))
                    return;
                DayRow row = dayRow(rs, showType);
                // A row whose key repeats an earlier one is still shown, without a key.
                if (keys.contains(row.key))
                    row.key.clear();
                keys.insert(row.key);
                ctl::ListItem* item = eventList.makeItem(row.key, row.columns.value(0));
                for (int i = 1; i < row.columns.size(); ++i)
                    item->setSubItem(i, row.columns[i]);
                // The event is opened by its key: its number may change under the list.
                item->setTag(row.eventRef);
                items.append(item);
            });
            eventList.addItems(items);
        });
    }
    if (eventList.count() > 0) {
        ctl::ListItem* first = eventList.itemAt(1);
        eventList.setSelectedItem(first);
        eventList.scrollToItem(first);
    }
}

qint32 ADO_Schedule_EventToday(qint32 eventDate, qint32 showType)
{
    const char* table = bookingTable(showType);
    if (!table)
        return 0;
    qint32 result = 0;
    RunWithRetry(QStringLiteral("ADO_Schedule_EventToday"), [&] {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT EDate FROM ") + QLatin1String(table)
                                            + QStringLiteral(" WHERE EDate = ? LIMIT 1"),
                                        {eventDate});
        // One row is enough to answer, so the day's entries are not counted.
        result = rs->eof() ? 0 : 1;
    });
    return result;
}

QSet<qint32> ADO_Schedule_EventDays(qint32 firstDate, qint32 lastDate, qint32 showType)
{
    // Holds dates as YYYYMMDD numbers; a firstDate after lastDate leaves it empty.
    QSet<qint32> days;
    const char* table = bookingTable(showType);
    if (!table)
        return days;
    RunWithRetry(QStringLiteral("ADO_Schedule_EventDays"), [&] {
        // A second attempt must not keep days from a first that broke off.
        days.clear();
        DBConnection().readColumns(QStringLiteral("SELECT DISTINCT EDate FROM ") + QLatin1String(table)
                                       + QStringLiteral(" WHERE EDate >= ? AND EDate <= ?"),
                                   {firstDate, lastDate},
                                   [&](const ado::RowView& row) { days.insert(qint32(row.integer(0))); });
    });
    return days;
}
