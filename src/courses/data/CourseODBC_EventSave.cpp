// The event editor's save: the event row with its bookings and attendance as one change.
#include "courses/data/CourseODBC.h"

#include "courses/data/CourseODBC_p.h"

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

} // namespace

EventSaveResult ADO_Course_SaveEvent(const EventSave& save)
{
    EventSaveResult out;
    out.saved = RunInTransaction(kProc, [&] {
        out.refusals.clear();
        RecordsetPtr ev = OpenRecordset(QStringLiteral("SELECT EventRef FROM CourseEvents WHERE EventRef = ? AND "
                                                       "CourseRef = ?"),
                                        {save.eventRef, save.courseRef});
        if (ev->eof())
            throw RecordMissingError();
        wipe("VenuesEmployed", save.courseRef, save.eventRef);
        wipe("AttendanceRecord", save.courseRef, save.eventRef);
        wipe("FacilitiesEmployed", save.courseRef, save.eventRef);
        UpdateByKey(QStringLiteral("UPDATE CourseEvents SET EventNo = ?, Description = ?, EDate = ?, "
                                   "TimeFrom = ?, TimeTo = ? WHERE EventRef = ?"),
                    {save.eventNo, save.description.isNull() ? QStringLiteral("") : save.description, save.date,
                     save.timeFrom, save.timeTo, save.eventRef});
        bookAll(*bookingTableOf(4), save, save.venues, 0, BookedResource::Venue, QStringLiteral("Venue Event Booking"),
                out.refusals);
        bookAll(*bookingTableOf(5), save, save.facilities, 0, BookedResource::Facility,
                QStringLiteral("Facility Event Booking"), out.refusals);
        if (save.roleTypeRef != 0) {
            // Only the role shown: the event's other roles keep their staff.
            DBConnection().execute(
                QStringLiteral("DELETE FROM StaffEmployed WHERE EventNo = ? AND CourseRef = ? AND RoleTypeRef = ?"),
                {save.eventRef, save.courseRef, save.roleTypeRef});
            bookAll(kStaffBookings, save, save.staff, save.roleTypeRef, BookedResource::Staff,
                    QStringLiteral("Staff Event Booking"), out.refusals);
        }
        // The roles not shown keep their staff, at the event's date and times as saved: the
        // calendar and later clash tests read them there.
        DBConnection().execute(QStringLiteral("UPDATE StaffEmployed SET EDate = ?, TimeFrom = ?, TimeTo = ? "
                                              "WHERE EventNo = ? AND CourseRef = ?"),
                               {save.date, save.timeFrom, save.timeTo, save.eventRef, save.courseRef});
        // The event's attendance was wiped above: its attendees are written at once, each once.
        QList<Attendee> attendees;
        QSet<qint32> seen;
        for (qint32 contactRef : save.attended)
            if (!seen.contains(contactRef)) {
                seen.insert(contactRef);
                attendees.append({contactRef, save.eventRef});
            }
        insertAttendance(save.courseRef, attendees);
    });
    if (!out.saved)
        out.refusals.clear();
    return out;
}
