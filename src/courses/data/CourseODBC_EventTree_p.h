#pragma once
// What the course editor's event tree is built from and what its save takes from it, shared by
// the read, the build, the comparison with what is stored, and the save.
#include "courses/data/CourseODBC.h"
#include "courses/data/CourseODBC_p.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

namespace ctl {
class TreeView;
}

namespace evtree {

using coursedb::Attendee;

struct EventRow {
    qint32 eventRef, date;
};
struct RoleRow {
    qint32 roleTypeRef;
    QString name;
};
struct PersonRow {
    qint32 contactRef;
    QString text;
};
// The name of an attendee is read only for one not enrolled (TreeRows::visitorNames): the rest
// tick a student's node.
struct AttendanceRow {
    qint32 contactRef, eventRef;
};
struct BookingRow {
    qint32 resourceRef, eventRef, roleTypeRef;
    QString text;
};

// What the build reads, each query's rows in full.
struct TreeRows {
    qint64 stamp = -1; // the course's change stamp, read before the rows; -1 when gone
    // The events' numbers, read first, are their places in order (else they are numbered
    // again and the rows read anew: the numbering moves the stamp).
    bool numbered = true;

    QList<EventRow> events;
    QList<RoleRow> roles;
    QList<PersonRow> students;
    // The contacts of students.
    QSet<qint32> enrolled;
    QList<AttendanceRow> attendance;
    // The names of attendees not enrolled, by contact.
    QHash<qint32, QString> visitorNames;
    QList<BookingRow> facilities, venues, staff;
};

// What the build does as the rows come in, while the server still works on those after them.
struct ReadSteps {
    std::function<void()> sent;     // the reads are sent, no answer in yet
    std::function<void()> frame;    // the events, roles and staff are in
    std::function<void()> students; // the students and their attendance are in, none of it
                                    // an attendee not enrolled
};

// Reads what the build needs, the steps run as their rows are in; raises the engine's error.
void readRows(qint32 courseRef, TreeRows& rows, const ReadSteps& steps = {});

// Shown after the name of an attendee who is not enrolled.
inline constexpr QLatin1StringView kNotEnrolled(" [not enrolled]");

// A booking as the tree's key gives it: the resource, the role (staff) and the event.
struct TreeBooking {
    QChar letter;
    qint32 resourceRef, roleTypeRef, eventRef;
    friend bool operator==(const TreeBooking&, const TreeBooking&) = default;
    friend size_t qHash(const TreeBooking& b, size_t seed = 0)
    {
        return qHashMulti(seed, b.letter, b.resourceRef, b.roleTypeRef, b.eventRef);
    }
};
struct BookingNode {
    TreeBooking booking;
    QString text;
};

// What a save takes from the tree, read before the unit starts so that a retry repeats the
// same work: the nodes edited since the tree was built, each compared with what is stored.
// What another copy stored meanwhile under nodes nobody edited here is left as it is.
struct TreeWrite {
    // An event node was added or removed: the events are numbered again.
    bool eventsEdited = false;
    QList<qint32> events;        // the tree's events in node order, when eventsEdited
    QList<qint32> removedEvents; // the events whose node the user removed
    QList<Attendee> scope;       // attendance compared
    QSet<Attendee> ticked;       // of the scope, the rows the tree holds
    QSet<TreeBooking> bookingScope;
    QList<BookingNode> booked; // of the booking scope, those the tree holds, in node order
    // Something the save writes shows otherwise once the tree is read again.
    bool showsOtherwise = false;
};

// The nodes edited since the build. A tree whose edits are not known counts every node it
// holds as edited, and no event as removed.
TreeWrite editedTree(const ctl::TreeView& tree);

} // namespace evtree

// Moved as bytes as their lists grow: the attendance of a large course comes a row at a time.
Q_DECLARE_TYPEINFO(evtree::RoleRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(evtree::PersonRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(evtree::AttendanceRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(evtree::BookingRow, Q_RELOCATABLE_TYPE);
