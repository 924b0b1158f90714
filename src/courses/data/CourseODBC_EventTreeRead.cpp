// The course editor's event tree, read: every row the build needs, each query's rows in full.
#include "courses/data/CourseODBC_EventTree_p.h"

#include "contacts/ContactODBC.h"
#include "courses/data/CourseODBC_p.h"

#include <QStringBuilder>

#include <algorithm>
#include <limits>
#include <span>

using namespace coursedb;
using evtree::AttendanceRow;
using evtree::TreeRows;

namespace {

// Rows are read as the engine hands them over, their columns by position: the build reads
// thousands of rows.
qint32 intAt(const ado::RowView& row, int column)
{
    return qint32(row.integer(column));
}

// A person's "surname, forename", read through texts kept from row to row: the name alone is
// made, once, for each of thousands of students.
class PersonText {
public:
    QString operator()(const ado::RowView& row, int surname, int forename)
    {
        return row.text(surname, m_surname) % QLatin1String(", ") % row.text(forename, m_forename);
    }

private:
    QString m_surname, m_forename;
};

const QString kStamp = QStringLiteral("SELECT ChangeStamp FROM Courses WHERE CourseRef = ?");
const QString kEvents = QStringLiteral("SELECT EventRef, EDate FROM CourseEvents WHERE CourseRef = ? "
                                       "ORDER BY EDate, TimeFrom, EventRef");
const QString kRoles = QStringLiteral("SELECT Name, RoleTypeRef FROM RoleTypes ORDER BY Name, RoleTypeRef");
// The enrolled students in list order; a pair stored twice by an older database comes twice
// in a row and is taken once.
QString studentsQuery()
{
    return QStringLiteral("SELECT StudentsEnrolled.ContactRef, Contacts.Cust_Forename, Contacts.Cust_Surname "
                          "FROM StudentsEnrolled ")
           + contactNamesJoin(QStringLiteral("StudentsEnrolled.ContactRef"))
           + QStringLiteral(" WHERE StudentsEnrolled.CourseRef = ? ORDER BY ")
           + byNamesOrder(QStringLiteral("Contacts.ContactRef"));
}
// Attendance in the order of its index, with no name: the names of the students are known
// already, those of attendees not enrolled are read after it by key (kAttendeeNames).
const QString kAttendance = QStringLiteral("SELECT ContactRef, EventNo FROM AttendanceRecord WHERE CourseRef = ? "
                                           "ORDER BY EventNo, ContactRef");
const QString kAttendeeNames = QStringLiteral("SELECT ContactRef, Cust_Surname, Cust_Forename FROM Contacts "
                                              "WHERE ContactRef ");
const QString kFacilities = QStringLiteral(
    "SELECT Facilities.Name, FacilitiesEmployed.EventNo, FacilitiesEmployed.FacilityRef "
    "FROM Facilities INNER JOIN FacilitiesEmployed "
    "ON Facilities.FacilityRef = FacilitiesEmployed.FacilityRef "
    "WHERE FacilitiesEmployed.CourseRef = ? "
    "ORDER BY Facilities.Name, FacilitiesEmployed.FacilityRef, "
    "FacilitiesEmployed.EventNo");
const QString kVenues = QStringLiteral(
    "SELECT Venues.Description, VenuesEmployed.EventNo, VenuesEmployed.VenueRef "
    "FROM Venues INNER JOIN VenuesEmployed ON Venues.VenueRef = VenuesEmployed.VenueRef "
    "WHERE VenuesEmployed.CourseRef = ? "
    "ORDER BY Venues.Description, VenuesEmployed.VenueRef, VenuesEmployed.EventNo");
const QString kStaff = QStringLiteral("SELECT StaffEmployed.ContactRef, Contacts.Cust_Forename, Contacts.Cust_Surname, "
                                      "StaffEmployed.RoleTypeRef, StaffEmployed.EventNo "
                                      "FROM StaffEmployed LEFT JOIN Contacts "
                                      "ON Contacts.ContactRef = StaffEmployed.ContactRef "
                                      "WHERE StaffEmployed.CourseRef = ? "
                                      "AND (StaffEmployed.ContactRef < 0 OR Contacts.ContactRef IS NOT NULL) "
                                      "ORDER BY COALESCE(Contacts.Cust_Surname, ''), "
                                      "COALESCE(Contacts.Cust_Forename, ''), StaffEmployed.ContactRef, "
                                      "StaffEmployed.EventNo, StaffEmployed.RoleTypeRef");

} // namespace

void evtree::readRows(qint32 courseRef, TreeRows& rows, const ReadSteps& steps)
{
    ado::Connection& db = DBConnection();
    const QVariantList course{courseRef};
    using Row = const ado::RowView&;
    PersonText personText;
    QList<qint32> visitors;
    QSet<qint32> visiting;
    // Attendance comes event by event, each by contact: the students, by contact too, are
    // walked alongside it, with no lookup for each of a hundred thousand rows.
    QList<qint32> byContact;
    qsizetype next = 0;
    qint32 lastContact = std::numeric_limits<qint32>::min();
    EventNumbers numbers;
    const auto run = [](const std::function<void()>& step) {
        return [&step] {
            if (step)
                step();
        };
    };
    // Sent together, in one round trip on a server, which works on them while the build
    // starts and on the later ones while the earlier ones' rows are taken and built. The stamp
    // is read before the rows: a change another copy makes while they are read moves it past
    // this. The staff come before the students: the events' frame (the roles in use) is built
    // while the rest is still read.
    const ado::Connection::Read reads[] = {
        {kEventNumbers, course, [&](Row q) { numbers(q); }, [&] { rows.numbered = numbers.renumbered.isEmpty(); }},
        {kStamp, course, [&](Row q) { rows.stamp = q.isNull(0) ? 0 : q.integer(0); }, {}},
        {kEvents,
         course,
         [&](Row q) {
             rows.events.append({intAt(q, 0), intAt(q, 1)});
         },
         {}},
        {kRoles,
         {},
         [&](Row q) {
             rows.roles.append({intAt(q, 1), q.text(0)});
         },
         {}},
        // Places to be appointed have no contact: they are read too, so a save keeps them.
        {kStaff, course,
         [&](Row q) {
             const qint32 contactRef = intAt(q, 0);
             rows.staff.append({contactRef, intAt(q, 4), intAt(q, 3),
                                contactRef < 0 ? ToBeAppointedText(contactRef) : personText(q, 2, 1)});
         },
         run(steps.frame)},
        {studentsQuery(), course,
         [&](Row q) {
             const qint32 contactRef = intAt(q, 0);
             if (!rows.students.isEmpty() && rows.students.constLast().contactRef == contactRef)
                 return;
             rows.enrolled.insert(contactRef);
             rows.students.append({contactRef, personText(q, 2, 1)});
         },
         [&] {
             byContact = QList<qint32>(rows.enrolled.cbegin(), rows.enrolled.cend());
             std::sort(byContact.begin(), byContact.end());
         }},
        {kAttendance, course,
         [&](Row q) {
             const qint32 contactRef = intAt(q, 0);
             rows.attendance.append({contactRef, intAt(q, 1)});
             if (contactRef < lastContact)
                 next = 0;
             lastContact = contactRef;
             while (next < byContact.size() && byContact.at(next) < contactRef)
                 ++next;
             const bool enrolled = next < byContact.size() && byContact.at(next) == contactRef;
             if (!enrolled && !visiting.contains(contactRef)) {
                 visiting.insert(contactRef);
                 visitors.append(contactRef);
             }
         },
         [&] {
             // Attendees not enrolled wait for their names, read after these.
             if (visitors.isEmpty())
                 run(steps.students)();
         }},
        {kFacilities,
         course,
         [&](Row q) {
             rows.facilities.append({intAt(q, 2), intAt(q, 1), 0, q.text(0)});
         },
         {}},
        {kVenues,
         course,
         [&](Row q) {
             rows.venues.append({intAt(q, 2), intAt(q, 1), 0, q.text(0)});
         },
         {}},
    };
    db.readColumns(std::span<const ado::Connection::Read>(reads), steps.sent);
    // A course without events shows nothing else.
    if (rows.events.isEmpty()) {
        TreeRows none;
        none.stamp = rows.stamp;
        none.numbered = rows.numbered;
        rows = std::move(none);
        return;
    }
    if (!visitors.isEmpty()) {
        QHash<qint32, QString>& names = rows.visitorNames;
        ReadRowsByKeys(kAttendeeNames, visitors, [&](const ado::RowView& q) {
            names.insert(q.value(0).toInt(), q.value(1).toString() % QLatin1String(", ") % q.value(2).toString());
        });
        // An attendee whose contact is gone is not shown.
        rows.attendance.removeIf([&](const AttendanceRow& a) {
            return !rows.enrolled.contains(a.contactRef) && !names.contains(a.contactRef);
        });
    }
}

QStringList EventTreeQueries()
{
    return {kEvents, kRoles, kStaff, studentsQuery(), kAttendance, kFacilities, kVenues};
}
