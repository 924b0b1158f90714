// The event editor's save: the event row with its bookings and attendance as one change.
#include "courses/data/CourseODBC.h"

#include "courses/data/CourseODBC_p.h"

#include <QMap>

using namespace coursedb;

namespace {

const QString kProc = QStringLiteral("ADO_Course_SaveEvent");

void wipe(const char* table, qint32 courseRef, qint32 eventRef)
{
    DBConnection().execute(
        QStringLiteral("DELETE FROM %1 WHERE CourseRef = ? AND EventNo = ?").arg(QLatin1String(table)),
        {courseRef, eventRef});
}

// Books each item; a clash or an event whose times allow none is a refusal for after the
// commit, any other failure ends the whole save.
void bookAll(const BookingTable& t, const EventSave& save, const QList<EventSave::Item>& items, qint32 roleTypeRef,
             BookedResource resource, const QString& title, QList<EventSave::Refusal>& refusals)
{
    for (const EventSave::Item& item : items) {
        qint32 date = save.date, from = save.timeFrom, to = save.timeTo;
        const BookingResult result = book(t, save.courseRef, save.eventRef, item.key, roleTypeRef, date, from, to);
        if (result.outcome == BookingResult::Failed)
            throw AppError(0, kProc, QStringLiteral("The event is no longer in the database."));
        if (!result.booked())
            refusals.append({title, BookingRefusalText(resource, item.text, result)});
    }
}

// The event's staff bookings of the roles not shown whose date or times are not those saved:
// the move carries them, so each is taken off here and booked again through the clash test.
// By role, each role's members in key order.
QMap<qint32, QList<EventSave::Item>> takeCarriedStaff(const EventSave& save)
{
    const auto where = [&](const QString& p) {
        QString out = QStringLiteral(" WHERE %1EventNo = ? AND %1CourseRef = ? AND NOT (COALESCE(%1EDate, -1) = ? AND "
                                     "COALESCE(%1TimeFrom, -1) = ? AND COALESCE(%1TimeTo, -1) = ?)")
                          .arg(p);
        if (save.roleTypeRef != 0)
            out += QStringLiteral(" AND %1RoleTypeRef <> ?").arg(p);
        return out;
    };
    QVariantList params{save.eventRef, save.courseRef, save.date, save.timeFrom, save.timeTo};
    if (save.roleTypeRef != 0)
        params << save.roleTypeRef;
    QMap<qint32, QList<EventSave::Item>> carried;
    RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT s.ContactRef, s.RoleTypeRef, c.Cust_Forename, "
                                                   "c.Cust_Surname FROM StaffEmployed s LEFT JOIN Contacts c "
                                                   "ON c.ContactRef = s.ContactRef")
                                        + where(QStringLiteral("s."))
                                        + QStringLiteral(" ORDER BY s.RoleTypeRef, s.ContactRef"),
                                    params);
    for (; !rs->eof(); rs->moveNext()) {
        const qint32 contactRef = rs->integer(QStringLiteral("ContactRef"));
        // Named as the staff lists name it.
        const QString text = contactRef < 0 ? ToBeAppointedText(contactRef)
                                            : rs->text(QStringLiteral("Cust_Surname")) + QStringLiteral(", ")
                                                  + rs->text(QStringLiteral("Cust_Forename"));
        carried[rs->integer(QStringLiteral("RoleTypeRef"))].append({contactRef, text});
    }
    if (!carried.isEmpty())
        DBConnection().execute(QStringLiteral("DELETE FROM StaffEmployed") + where(QString()), params);
    return carried;
}

// The event's columns as edited, each beside its value as shown (none shown: every column is a
// change). A description is stored as text, empty for none.
QList<ColumnEdit> eventEdits(const EventSave& save)
{
    const auto text = [](const QString& description) {
        return description.isNull() ? QStringLiteral("") : description;
    };
    const EventFields was = save.shown.value_or(EventFields());
    const auto as = [&](const QVariant& value) { return save.shown ? value : QVariant(); };
    return {{"Description", as(text(was.description)), text(save.description)},
            {"EDate", as(was.date), save.date},
            {"TimeFrom", as(was.timeFrom), save.timeFrom},
            {"TimeTo", as(was.timeTo), save.timeTo}};
}

} // namespace

EventSaveResult ADO_Course_SaveEvent(const EventSave& save)
{
    EventSaveResult out;
    QList<qint32> gone;
    out.saved = RunInTransaction(kProc, [&] {
        out.refusals.clear();
        gone.clear();
        // The event and its attendees are held before any row of theirs is touched; an
        // attendee another copy removed meanwhile is passed over, and the rest saved.
        QList<Attendee> wanted;
        QSet<qint32> seen;
        for (qint32 contactRef : save.attended)
            if (!seen.contains(contactRef)) {
                seen.insert(contactRef);
                wanted.append({contactRef, save.eventRef});
            }
        touchCourse(save.courseRef);
        holdEvent(save.courseRef, save.eventRef);
        const QList<Attendee> attendees = holdAttendees(save.courseRef, wanted);
        if (attendees.size() != wanted.size()) {
            const QSet<Attendee> found(attendees.cbegin(), attendees.cend());
            for (const Attendee& a : std::as_const(wanted))
                if (!found.contains(a))
                    gone.append(a.contactRef);
        }
        // The event as stored: where the person left a date or time as shown, another copy's
        // stands, and the bookings take it.
        std::optional<EventFields> stored;
        DBConnection().readColumns(
            QStringLiteral("SELECT EDate, TimeFrom, TimeTo FROM CourseEvents WHERE EventRef "
                           "= ? AND CourseRef = ?"),
            {save.eventRef, save.courseRef}, [&](const ado::RowView& row) {
                stored = EventFields{QString(), qint32(row.integer(0)), qint32(row.integer(1)), qint32(row.integer(2))};
            });
        if (!stored)
            throw RecordMissingError(records::Event.table, {save.eventRef});
        EventSave saved = save;
        for (qint32 EventFields::*field : {&EventFields::date, &EventFields::timeFrom, &EventFields::timeTo})
            if (save.shown && (*save.shown).*field == save.*field)
                saved.*field = (*stored).*field;
        wipe("VenuesEmployed", save.courseRef, save.eventRef);
        wipe("AttendanceRecord", save.courseRef, save.eventRef);
        wipe("FacilitiesEmployed", save.courseRef, save.eventRef);
        // Taken off before any booking, so none is tested against the event's own old times.
        const QMap<qint32, QList<EventSave::Item>> carried = takeCarriedStaff(saved);
        UpdateChangedColumns(records::Event, save.eventRef, eventEdits(save));
        bookAll(*bookingTableOf(4), saved, save.venues, 0, BookedResource::Venue, QStringLiteral("Venue Event Booking"),
                out.refusals);
        bookAll(*bookingTableOf(5), saved, save.facilities, 0, BookedResource::Facility,
                QStringLiteral("Facility Event Booking"), out.refusals);
        if (save.roleTypeRef != 0) {
            // Only the role shown: the event's other roles keep their staff.
            DBConnection().execute(
                QStringLiteral("DELETE FROM StaffEmployed WHERE EventNo = ? AND CourseRef = ? AND RoleTypeRef = ?"),
                {save.eventRef, save.courseRef, save.roleTypeRef});
            bookAll(kStaffBookings, saved, save.staff, save.roleTypeRef, BookedResource::Staff,
                    QStringLiteral("Staff Event Booking"), out.refusals);
        }
        // The roles not shown keep their staff at the event's new date and times unless that
        // double-books a member, as the role shown does.
        for (auto it = carried.cbegin(); it != carried.cend(); ++it)
            bookAll(kStaffBookings, saved, it.value(), it.key(), BookedResource::Staff,
                    QStringLiteral("Staff Event Booking"), out.refusals);
        // The event's attendance was wiped above: its attendees are written at once, each once.
        insertAttendance(save.courseRef, attendees);
    });
    if (!out.saved) {
        out.refusals.clear();
        return out;
    }
    for (qint32 contactRef : std::as_const(gone))
        out.removed.names.append(RemovedStudentName(save.attendedNames.value(contactRef)));
    out.removed.attendance = !gone.isEmpty();
    return out;
}
