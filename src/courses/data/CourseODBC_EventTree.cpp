// The course editor's event tree: built from the events, attendance and bookings of a
// course, and written back as the difference from what is stored; with the editor's save of
// which it is a part.
#include "contacts/ContactODBC.h"
#include "core/DecodeDateFunc.h"
#include "platform/ado/Dialect.h"
#include "courses/data/CourseODBC.h"
#include "courses/data/CourseODBC_p.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QStringBuilder>

using namespace coursedb;

namespace {

// Events numbered a statement.
constexpr qsizetype kEventsPerUpdate = 200;

QString marks(qsizetype count, QStringView one)
{
    QString out;
    out.reserve(count * (one.size() + 2));
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            out += QLatin1String(", ");
        out += one;
    }
    return out;
}

// The rows grouped by event, each event's contacts in the order given.
QMap<qint32, QList<qint32>> byEvent(const QList<Attendee>& rows)
{
    QMap<qint32, QList<qint32>> out;
    for (const Attendee& a : rows)
        out[a.eventRef].append(a.contactRef);
    return out;
}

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
// The name of an attendee is read only for one not enrolled: the rest tick a student's node.
struct AttendanceRow {
    qint32 contactRef, eventRef;
    QString text;
};
struct BookingRow {
    qint32 resourceRef, eventRef, roleTypeRef;
    QString text;
};

// What the build reads, each query's rows in full.
struct TreeRows {
    QList<EventRow> events;
    QList<RoleRow> roles;
    QList<PersonRow> students;
    // The contacts of students.
    QSet<qint32> enrolled;
    QList<AttendanceRow> attendance;
    QList<BookingRow> facilities, venues, staff;
};

QString num(qint32 n)
{
    return QString::number(n);
}

// Rows are read as the engine hands them over, their columns by position: the build reads
// thousands of rows.
qint32 intAt(const ado::RowView& row, int column)
{
    return qint32(row.integer(column));
}

QString personText(const ado::RowView& row, int surname, int forename)
{
    return row.text(surname) % QLatin1String(", ") % row.text(forename);
}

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

void readRows(qint32 courseRef, TreeRows& rows)
{
    ado::Connection& db = DBConnection();
    const QVariantList course{courseRef};
    using Row = const ado::RowView&;
    db.readColumns(kEvents, course, [&](Row q) { rows.events.append({intAt(q, 0), intAt(q, 1)}); });
    if (rows.events.isEmpty())
        return;
    db.readColumns(kRoles, {}, [&](Row q) { rows.roles.append({intAt(q, 1), q.text(0)}); });
    db.readColumns(studentsQuery(), course, [&](Row q) {
        const qint32 contactRef = intAt(q, 0);
        if (!rows.students.isEmpty() && rows.students.constLast().contactRef == contactRef)
            return;
        rows.enrolled.insert(contactRef);
        rows.students.append({contactRef, personText(q, 2, 1)});
    });
    QList<qint32> visitors;
    QSet<qint32> visiting;
    db.readColumns(kAttendance, course, [&](Row q) {
        const qint32 contactRef = intAt(q, 0);
        rows.attendance.append({contactRef, intAt(q, 1), QString()});
        if (!rows.enrolled.contains(contactRef) && !visiting.contains(contactRef)) {
            visiting.insert(contactRef);
            visitors.append(contactRef);
        }
    });
    if (!visitors.isEmpty()) {
        QHash<qint32, QString> names;
        ReadRowsByKeys(kAttendeeNames, visitors, [&](const QSqlQuery& q) {
            names.insert(q.value(0).toInt(), q.value(1).toString() % QLatin1String(", ") % q.value(2).toString());
        });
        // An attendee whose contact is gone is not shown.
        QList<AttendanceRow> shown;
        shown.reserve(rows.attendance.size());
        for (AttendanceRow& a : rows.attendance) {
            if (!rows.enrolled.contains(a.contactRef)) {
                const auto name = names.constFind(a.contactRef);
                if (name == names.constEnd())
                    continue;
                a.text = *name;
            }
            shown.append(std::move(a));
        }
        rows.attendance = std::move(shown);
    }
    db.readColumns(kFacilities, course, [&](Row q) {
        rows.facilities.append({intAt(q, 2), intAt(q, 1), 0, q.text(0)});
    });
    db.readColumns(kVenues, course, [&](Row q) { rows.venues.append({intAt(q, 2), intAt(q, 1), 0, q.text(0)}); });
    // Places to be appointed have no contact: they are read too, so a save keeps them.
    db.readColumns(kStaff, course, [&](Row q) {
        const qint32 contactRef = intAt(q, 0);
        rows.staff.append({contactRef, intAt(q, 4), intAt(q, 3),
                           contactRef < 0 ? ToBeAppointedText(contactRef) : personText(q, 2, 1)});
    });
}

qint64 pairOf(qint32 a, qint32 b)
{
    return (qint64(a) << 32) | quint32(b);
}

// A staff booking: the same contact, role and event make the same node.
struct StaffKey {
    qint32 contactRef, roleTypeRef, eventRef;
    friend bool operator==(const StaffKey&, const StaffKey&) = default;
    friend size_t qHash(const StaffKey& k, size_t seed = 0)
    {
        return qHashMulti(seed, k.contactRef, k.roleTypeRef, k.eventRef);
    }
};

// A key made in a buffer kept from node to node, of a letter, numbers and ";" between them:
// thousands of keys are made without a text of their own.
class KeyText {
public:
    KeyText& start(QChar letter)
    {
        m_text.truncate(0);
        m_text += letter;
        return *this;
    }
    KeyText& number(qint32 n)
    {
        char16_t digits[12];
        int at = 12;
        quint32 rest = n < 0 ? 0u - quint32(n) : quint32(n);
        do {
            digits[--at] = char16_t(u'0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        if (n < 0)
            digits[--at] = u'-';
        m_text.append(reinterpret_cast<const QChar*>(digits + at), 12 - at);
        return *this;
    }
    KeyText& then()
    {
        m_text += QLatin1Char(';');
        return *this;
    }
    KeyText& then(qint32 n) { return then().number(n); }
    // Back to the first size characters, to make another key of the same start.
    void keep(qsizetype size) { m_text.truncate(size); }
    qsizetype size() const { return m_text.size(); }
    QStringView view() const { return m_text; }

private:
    QString m_text;
};

// The nodes of the tree in the order they are added. What makes each node's parent and key
// is known by its numbers, so a node is checked by them, without its key text: one whose
// parent is missing or whose key is taken is logged and skipped.
class TreeBuild {
public:
    TreeBuild(const QString& proc, const TreeRows& rows) : m_proc(proc), m_rows(rows) {}
    void build();
    // The events with their groups and roles, then what hangs under them: added to a lazy
    // tree in that order, the second batch's nodes are made only as their group is opened.
    ctl::NodeBatch& frame() { return m_frame; }
    ctl::NodeBatch& under() { return m_nodes; }
    // Some row was passed over: the tree does not show everything stored.
    bool passedOverAny() const { return m_passedOver; }

private:
    // The event keys and folders, made once: thousands of nodes hang under them.
    struct EventKeys {
        qint32 eventRef;
        QString attendance, facilities, staff, venues;
    };
    void passedOver(QStringView key, QStringView missingParent = {})
    {
        m_passedOver = true;
        QString note = QStringLiteral("Node ");
        note += key;
        if (missingParent.isEmpty()) {
            note += QLatin1String(" passed over: its key is taken");
        } else {
            note += QLatin1String(" passed over: no node ");
            note += missingParent;
        }
        LogNote(m_proc, note);
    }
    void addEvents();
    void addStudents();
    void addVisitors();
    void addBookings(const QList<BookingRow>& bookings, QChar letter, int image);
    void addStaff();

    QString m_proc;
    const TreeRows& m_rows;
    ctl::NodeBatch m_frame, m_nodes;
    KeyText m_key, m_parent;
    QList<EventKeys> m_keys;
    // The position among the built events of each event's key.
    QHash<qint32, qsizetype> m_eventAt;
    // The role nodes made, by role and event.
    QSet<qint64> m_roleNodes;
    bool m_passedOver = false;
};

void TreeBuild::build()
{
    const TreeRows& r = m_rows;
    const qsizetype frame = r.events.size() * 5 + r.staff.size();
    const qsizetype nodes = r.events.size() * r.students.size() + r.attendance.size() + r.facilities.size()
                            + r.venues.size() + r.staff.size();
    // A key, its parent's and a name take some forty characters.
    m_frame.reserve(frame, 40 * frame);
    m_nodes.reserve(nodes, 40 * nodes);
    addEvents();
    addStudents();
    addVisitors();
    addBookings(r.facilities, QLatin1Char('F'), ImgFacility);
    addBookings(r.venues, QLatin1Char('V'), ImgVenue);
    addStaff();
}

void TreeBuild::addEvents()
{
    m_keys.reserve(m_rows.events.size());
    m_eventAt.reserve(m_rows.events.size());
    int n = 1;
    for (const EventRow& e : m_rows.events) {
        QString text = QStringLiteral("Event ") + num(n++);
        if (e.date != 0)
            text += QStringLiteral(" on ") + LongToDateString(QVariant(e.date));
        const QString ev = num(e.eventRef);
        const QString event = QLatin1Char('?') % ev;
        if (m_eventAt.contains(e.eventRef)) {
            passedOver(event);
            continue;
        }
        m_eventAt.insert(e.eventRef, m_keys.size());
        const EventKeys k{e.eventRef, QLatin1Char('A') % ev, QLatin1Char('F') % ev, QLatin1Char('S') % ev,
                          QLatin1Char('V') % ev};
        m_frame.add({}, event, text, ImgOpen);
        m_frame.add(event, k.attendance, u"Attendance", ImgAttendance);
        m_frame.add(event, k.facilities, u"Facilities", ImgFacilities);
        m_frame.add(event, k.staff, u"Staff", ImgStaff);
        m_frame.add(event, k.venues, u"Venues", ImgVenues);
        m_keys.append(k);
    }

    // Only the roles somebody is booked in, in the order of the role types.
    QSet<qint64> rolesInUse;
    for (const BookingRow& s : m_rows.staff)
        rolesInUse.insert(pairOf(s.roleTypeRef, s.eventRef));
    for (const EventKeys& k : std::as_const(m_keys))
        for (const RoleRow& r : m_rows.roles) {
            const qint64 pair = pairOf(r.roleTypeRef, k.eventRef);
            if (!rolesInUse.contains(pair))
                continue;
            m_key.start(QLatin1Char('R')).number(r.roleTypeRef).then(k.eventRef);
            if (m_roleNodes.contains(pair)) {
                passedOver(m_key.view());
                continue;
            }
            m_roleNodes.insert(pair);
            m_frame.add(k.staff, m_key.view(), r.name, ImgRoleType);
        }
}

void TreeBuild::addStudents()
{
    // What a student attended is ticked as the student's nodes are made: a tick for each
    // student and event, found by their places (thousands of students, a few dozen events).
    const QList<PersonRow>& students = m_rows.students;
    const qsizetype events = m_keys.size();
    QHash<qint32, qsizetype> studentAt;
    studentAt.reserve(students.size());
    for (qsizetype i = 0; i < students.size(); ++i)
        if (!studentAt.contains(students.at(i).contactRef))
            studentAt.insert(students.at(i).contactRef, i);
    QList<bool> ticked(students.size() * events, false);
    // Attendance comes event by event.
    qint32 lastEvent = 0;
    qsizetype event = -1;
    for (const AttendanceRow& a : m_rows.attendance) {
        if (a.eventRef != lastEvent || event < 0) {
            lastEvent = a.eventRef;
            event = m_eventAt.value(a.eventRef, -1);
        }
        const auto student = studentAt.constFind(a.contactRef);
        if (event >= 0 && student != studentAt.constEnd())
            ticked[*student * events + event] = true;
    }
    QSet<qint32> made;
    made.reserve(students.size());
    for (qsizetype i = 0; i < students.size(); ++i) {
        const PersonRow& s = students.at(i);
        m_key.start(QLatin1Char('A')).number(s.contactRef).then();
        const qsizetype prefix = m_key.size();
        const bool taken = made.contains(s.contactRef);
        made.insert(s.contactRef);
        for (qsizetype e = 0; e < events; ++e) {
            const EventKeys& k = m_keys.at(e);
            m_key.keep(prefix);
            m_key.number(k.eventRef);
            if (taken)
                passedOver(m_key.view());
            else
                m_nodes.add(k.attendance, m_key.view(), s.text, ticked.at(i * events + e) ? ImgCheck : ImgUncheck,
                            ImgUser);
        }
    }
}

// Attendees not enrolled, each once under the event they attended.
void TreeBuild::addVisitors()
{
    QSet<qint64> made;
    for (const AttendanceRow& a : m_rows.attendance) {
        const qsizetype event = m_eventAt.value(a.eventRef, -1);
        if (event >= 0 && m_rows.enrolled.contains(a.contactRef))
            continue;
        const qint64 pair = pairOf(a.contactRef, a.eventRef);
        if (made.contains(pair))
            continue;
        m_key.start(QLatin1Char('A')).number(a.contactRef).then(a.eventRef);
        if (event < 0) {
            m_parent.start(QLatin1Char('A')).number(a.eventRef);
            passedOver(m_key.view(), m_parent.view());
            continue;
        }
        made.insert(pair);
        m_nodes.add(m_keys.at(event).attendance, m_key.view(), QString(a.text % QLatin1String(" [not enrolled]")),
                    ImgCheck, ImgUser);
    }
}

void TreeBuild::addBookings(const QList<BookingRow>& bookings, QChar letter, int image)
{
    QSet<qint64> booked;
    booked.reserve(bookings.size());
    for (const BookingRow& b : bookings) {
        m_key.start(letter).number(b.resourceRef).then(b.eventRef);
        const qsizetype event = m_eventAt.value(b.eventRef, -1);
        if (event < 0) {
            m_parent.start(letter).number(b.eventRef);
            passedOver(m_key.view(), m_parent.view());
            continue;
        }
        const qint64 pair = pairOf(b.resourceRef, b.eventRef);
        if (booked.contains(pair)) {
            passedOver(m_key.view());
            continue;
        }
        booked.insert(pair);
        const EventKeys& k = m_keys.at(event);
        m_nodes.add(letter == QLatin1Char('F') ? k.facilities : k.venues, m_key.view(), b.text, image);
    }
}

void TreeBuild::addStaff()
{
    QSet<StaffKey> booked;
    booked.reserve(m_rows.staff.size());
    for (const BookingRow& s : m_rows.staff) {
        m_parent.start(QLatin1Char('R')).number(s.roleTypeRef).then(s.eventRef);
        m_key.start(QLatin1Char('S')).number(s.resourceRef).then(s.roleTypeRef).then(s.eventRef);
        if (!m_roleNodes.contains(pairOf(s.roleTypeRef, s.eventRef))) {
            passedOver(m_key.view(), m_parent.view());
            continue;
        }
        const StaffKey staff{s.resourceRef, s.roleTypeRef, s.eventRef};
        if (booked.contains(staff)) {
            passedOver(m_key.view());
            continue;
        }
        booked.insert(staff);
        m_nodes.add(m_parent.view(), m_key.view(), s.text, ImgUser);
    }
}

// The number after position from in key, with its sign; 0 when none starts there.
qint32 numberAt(QStringView key, qsizetype from)
{
    return from < key.size() ? LeadingNumber(key.mid(from)) : 0;
}

const QLatin1String kNotEnrolled(" [not enrolled]");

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
// same work. Rows are compared with the stored ones within a scope: the whole course when the
// tree's edits are not known, else the nodes edited since the tree was built.
struct TreeWrite {
    bool whole = false;
    // The events: written when the tree's events were edited (or always, numbered by position).
    bool eventsEdited = false;
    QList<qint32> events;  // in node order
    QList<int> positions;  // their node positions; empty: numbered by date
    QList<Attendee> scope; // attendance compared (whole: every stored row too)
    QSet<Attendee> ticked; // of the scope, the rows the tree holds
    QSet<TreeBooking> bookingScope;
    QList<BookingNode> booked; // of the booking scope, those the tree holds, in node order
    // Something the save writes shows otherwise once the tree is read again.
    bool showsOtherwise = false;
};

// A node's key read by the grammar of the tree; None for a branch, a role or another key.
enum class NodeKind { None, Event, Attendance, Booking };
struct ParsedKey {
    NodeKind kind = NodeKind::None;
    qint32 eventRef = 0;
    Attendee attendee{};
    TreeBooking booking{};
};

ParsedKey parseKey(QStringView key)
{
    ParsedKey out;
    if (key.isEmpty())
        return out;
    const QChar letter = key.at(0);
    const qsizetype sep = key.indexOf(QLatin1Char(';'));
    if (sep < 0) {
        if (letter == QLatin1Char('?')) {
            out.kind = NodeKind::Event;
            out.eventRef = numberAt(key, 1);
        }
        return out;
    }
    const qint32 first = numberAt(key, 1);
    if (letter == QLatin1Char('A')) {
        out.kind = NodeKind::Attendance;
        out.eventRef = numberAt(key, sep + 1);
        out.attendee = {first, out.eventRef};
    } else if (letter == QLatin1Char('F') || letter == QLatin1Char('V')) {
        out.kind = NodeKind::Booking;
        out.eventRef = numberAt(key, sep + 1);
        out.booking = {letter, first, 0, out.eventRef};
    } else if (letter == QLatin1Char('S')) {
        // "S" contact ";" role ";" event; a key without the role part books nothing.
        const qsizetype second = key.indexOf(QLatin1Char(';'), sep + 1);
        out.kind = NodeKind::Booking;
        out.eventRef = second < 0 ? 0 : numberAt(key, second + 1);
        out.booking = {letter, first, numberAt(key, sep + 1), out.eventRef};
    }
    return out;
}

// One node of the scope into the write: it holds its row when present (and, for a student,
// ticked). A node of no event is passed over.
void takeNode(TreeWrite& w, const ParsedKey& k, const ctl::TreeNode* node)
{
    if (k.kind == NodeKind::Attendance && k.eventRef > 0) {
        w.scope.append(k.attendee);
        if (node && node->image() == ImgCheck)
            w.ticked.insert(k.attendee);
        else if (node && node->text().endsWith(kNotEnrolled))
            w.showsOtherwise = true; // an attendee not enrolled is shown only while attending
    } else if (k.kind == NodeKind::Booking && k.eventRef > 0) {
        w.bookingScope.insert(k.booking);
        if (node)
            w.booked.append({k.booking, node->text()});
    }
}

TreeWrite wholeTree(const ctl::TreeView& tree)
{
    TreeWrite w;
    w.whole = true;
    w.eventsEdited = true;
    w.showsOtherwise = true;
    const QList<ctl::TreeNode*> nodes = tree.nodesInAddOrder();
    for (int i = 0; i < nodes.size(); ++i) {
        const ParsedKey k = parseKey(nodes.at(i)->keyView());
        if (k.kind == NodeKind::Event) {
            w.events.append(k.eventRef);
            w.positions.append(i + 1);
        } else {
            takeNode(w, k, nodes.at(i));
        }
    }
    return w;
}

// The nodes edited since the build; events numbered by position (the service's save) or by
// date (the editor's, which shows them so).
TreeWrite editedTree(const ctl::TreeView& tree, bool byPosition)
{
    if (!tree.editsKnown())
        return wholeTree(tree);
    TreeWrite w;
    QList<const ctl::TreeNode*> bookingNodes;
    for (const QString& key : tree.editedKeys()) {
        const ParsedKey k = parseKey(key);
        const ctl::TreeNode* node = tree.findNode(key);
        if (node && node->addOrder() > tree.editMark())
            w.showsOtherwise = true; // a node the build did not make: the next build shows it its way
        if (k.kind == NodeKind::Event)
            w.eventsEdited = true;
        else if (k.kind == NodeKind::Booking && node && k.eventRef > 0)
            bookingNodes.append(node);
        else
            takeNode(w, k, node);
    }
    // Bookings are tested in node order, as the refusals are told.
    std::sort(bookingNodes.begin(), bookingNodes.end(),
              [](const ctl::TreeNode* a, const ctl::TreeNode* b) { return a->addOrder() < b->addOrder(); });
    for (const ctl::TreeNode* node : std::as_const(bookingNodes))
        takeNode(w, parseKey(node->keyView()), node);
    for (const QString& key : tree.editedKeys())
        if (const ParsedKey k = parseKey(key); k.kind == NodeKind::Booking && k.eventRef > 0 && !tree.findNode(key))
            w.bookingScope.insert(k.booking);
    if (byPosition) {
        // Every event is numbered by its node's position: the tree is read whole for them.
        const QList<ctl::TreeNode*> nodes = tree.nodesInAddOrder();
        for (int i = 0; i < nodes.size(); ++i)
            if (const ParsedKey k = parseKey(nodes.at(i)->keyView()); k.kind == NodeKind::Event) {
                w.events.append(k.eventRef);
                w.positions.append(i + 1);
            }
        w.eventsEdited = true;
    } else if (w.eventsEdited) {
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            if (const ParsedKey k = parseKey(tree.topLevelItem(i)->keyView()); k.kind == NodeKind::Event)
                w.events.append(k.eventRef);
    }
    return w;
}

struct EventTimes {
    qint32 date, timeFrom, timeTo;
    qint64 eventNo; // -1 for none
};

const BookingTable& bookingTableFor(QChar letter)
{
    if (letter == QLatin1Char('F'))
        return *bookingTableOf(5);
    if (letter == QLatin1Char('V'))
        return *bookingTableOf(4);
    return kStaffBookings;
}

// The course's stored bookings of the three tables.
QSet<TreeBooking> storedBookings(qint32 courseRef)
{
    QSet<TreeBooking> out;
    ado::Connection& db = DBConnection();
    for (const QChar letter : {QLatin1Char('F'), QLatin1Char('V'), QLatin1Char('S')}) {
        const BookingTable& t = bookingTableFor(letter);
        const QString role = t.staff ? QStringLiteral("RoleTypeRef") : QStringLiteral("0");
        db.readColumns(QStringLiteral("SELECT %1, %2, EventNo FROM %3 WHERE CourseRef = ?")
                           .arg(QLatin1String(t.column), role, QLatin1String(t.table)),
                       {courseRef}, [&](const ado::RowView& r) {
                           out.insert({letter, qint32(r.integer(0)), qint32(r.integer(1)), qint32(r.integer(2))});
                       });
    }
    return out;
}

// The bookings deleted a statement for each table, event and role, however many resources.
void deleteBookings(qint32 courseRef, const QList<TreeBooking>& bookings)
{
    QMap<std::tuple<QChar, qint32, qint32>, QList<qint32>> groups;
    for (const TreeBooking& b : bookings)
        groups[{b.letter, b.eventRef, b.roleTypeRef}].append(b.resourceRef);
    for (auto g = groups.cbegin(); g != groups.cend(); ++g) {
        const auto& [letter, eventRef, roleTypeRef] = g.key();
        const BookingTable& t = bookingTableFor(letter);
        QString where
            = QStringLiteral("DELETE FROM %1 WHERE CourseRef = ? AND EventNo = ? AND").arg(QLatin1String(t.table));
        QVariantList fixed{courseRef, eventRef};
        if (t.staff) {
            where += QStringLiteral(" RoleTypeRef = ? AND");
            fixed << roleTypeRef;
        }
        deleteWhereIn(where, fixed, QLatin1String(t.column), g.value());
    }
}

// The events in the order the editor shows them: by date and start, then key.
void sortByDate(QList<qint32>& eventRefs, const QHash<qint32, EventTimes>& events)
{
    std::sort(eventRefs.begin(), eventRefs.end(), [&](qint32 a, qint32 b) {
        const EventTimes &x = events[a], &y = events[b];
        return std::tuple(x.date, x.timeFrom, a) < std::tuple(y.date, y.timeFrom, b);
    });
}

// The events numbered: by the given positions, or 1, 2, 3 by date and start; only those
// whose number changes are written.
void numberEvents(const QHash<qint32, EventTimes>& events, const QList<std::pair<qint32, qint32>>& byPosition)
{
    QList<std::pair<qint32, qint32>> numbers;
    if (byPosition.isEmpty()) {
        QList<qint32> order = events.keys();
        sortByDate(order, events);
        for (qsizetype i = 0; i < order.size(); ++i)
            if (events[order.at(i)].eventNo != i + 1)
                numbers.append({order.at(i), qint32(i + 1)});
    } else {
        numbers = byPosition;
    }
    for (qsizetype at = 0; at < numbers.size(); at += kEventsPerUpdate) {
        const qsizetype n = std::min(kEventsPerUpdate, numbers.size() - at);
        QString sql = QStringLiteral("UPDATE CourseEvents SET EventNo = CASE EventRef ");
        QVariantList values;
        for (qsizetype i = at; i < at + n; ++i) {
            sql += QLatin1String("WHEN ? THEN ? ");
            values << numbers.at(i).first << numbers.at(i).second;
        }
        sql += QLatin1String("ELSE EventNo END WHERE EventRef IN (") + marks(n, u"?") + QLatin1Char(')');
        for (qsizetype i = at; i < at + n; ++i)
            values << numbers.at(i).first;
        DBConnection().execute(sql, values);
    }
}

struct TreeSaved {
    bool booked = false;    // a booking was made or refused
    bool reordered = false; // the tree's events stand in another order than by date
};

// Writes what the tree holds inside the caller's transaction, as the difference from what is
// stored; raises the engine's error.
TreeSaved saveTree(qint32 courseRef, const TreeWrite& w, QStringList& refusals)
{
    TreeSaved out;
    refusals.clear();
    ado::Connection& db = DBConnection();
    // Ticks alone need no event read: their statements test that the event is the course's.
    const bool eventsRead = w.whole || w.eventsEdited || !w.bookingScope.isEmpty();
    QHash<qint32, EventTimes> events;
    if (eventsRead)
        db.readColumns(QStringLiteral("SELECT EventRef, EDate, TimeFrom, TimeTo, EventNo FROM CourseEvents "
                                      "WHERE CourseRef = ?"),
                       {courseRef}, [&](const ado::RowView& r) {
                           events.insert(qint32(r.integer(0)), {qint32(r.integer(1)), qint32(r.integer(2)),
                                                                qint32(r.integer(3)), r.isNull(4) ? -1 : r.integer(4)});
                       });

    // The events whose node is gone go, with everything hung on them.
    QSet<qint32> kept;
    if (w.eventsEdited) {
        for (qint32 eventRef : w.events)
            if (events.contains(eventRef))
                kept.insert(eventRef);
        QList<qint32> gone;
        for (auto e = events.cbegin(); e != events.cend(); ++e)
            if (!kept.contains(e.key()))
                gone.append(e.key());
        if (!gone.isEmpty()) {
            for (const char* table : {"AttendanceRecord", "StaffEmployed", "FacilitiesEmployed", "VenuesEmployed"})
                deleteWhereIn(QStringLiteral("DELETE FROM %1 WHERE CourseRef = ? AND").arg(QLatin1String(table)),
                              {courseRef}, QStringLiteral("EventNo"), gone);
            deleteWhereIn(QStringLiteral("DELETE FROM CourseEvents WHERE CourseRef = ? AND"), {courseRef},
                          QStringLiteral("EventRef"), gone);
        }
        for (qint32 eventRef : std::as_const(gone))
            events.remove(eventRef);
        QList<std::pair<qint32, qint32>> byPosition;
        for (qsizetype i = 0; i < w.positions.size(); ++i)
            if (events.contains(w.events.at(i)))
                byPosition.append({w.events.at(i), w.positions.at(i)});
        numberEvents(events, byPosition);
        QList<qint32> treeOrder;
        for (qint32 eventRef : w.events)
            if (events.contains(eventRef))
                treeOrder.append(eventRef);
        QList<qint32> dateOrder = treeOrder;
        sortByDate(dateOrder, events);
        // A node of an event the course does not hold goes at the next build too.
        out.reordered = treeOrder != dateOrder || treeOrder.size() != w.events.size();
    }

    // Attendance: the stored rows of the scope that the tree does not hold go, the rest come.
    QList<Attendee> went, came;
    if (w.whole) {
        QSet<Attendee> stored;
        db.readColumns(QStringLiteral("SELECT ContactRef, EventNo FROM AttendanceRecord WHERE CourseRef = ?"),
                       {courseRef}, [&](const ado::RowView& r) {
                           const Attendee a{qint32(r.integer(0)), qint32(r.integer(1))};
                           if (events.contains(a.eventRef) && !stored.contains(a))
                               stored.insert(a);
                           else
                               went.append(a); // a row of no event, or a second copy
                       });
        for (const Attendee& a : stored)
            if (!w.ticked.contains(a))
                went.append(a);
        for (const Attendee& a : w.ticked)
            if (events.contains(a.eventRef) && !stored.contains(a))
                came.append(a);
        // A second copy went with its first: the first comes again when the tree holds it.
        QSet<Attendee> twice;
        for (const Attendee& a : std::as_const(went))
            if (stored.contains(a))
                twice.insert(a);
        for (const Attendee& a : std::as_const(went))
            if (twice.contains(a) && w.ticked.contains(a) && !came.contains(a))
                came.append(a);
    } else {
        // Within the scope a row the tree does not hold goes, whether stored or not, and one
        // it holds comes unless stored.
        for (const Attendee& a : w.scope) {
            if (eventsRead && !events.contains(a.eventRef))
                continue;
            (w.ticked.contains(a) ? came : went).append(a);
        }
    }
    // In the order of the table's key: the engine walks its index once.
    const auto keyOrder = [](const Attendee& a, const Attendee& b) {
        return std::pair(a.eventRef, a.contactRef) < std::pair(b.eventRef, b.contactRef);
    };
    std::sort(went.begin(), went.end(), keyOrder);
    std::sort(came.begin(), came.end(), keyOrder);
    deleteAttendance(courseRef, went);
    if (w.whole)
        insertAttendance(courseRef, came);
    else
        insertMissingAttendance(courseRef, came);

    // Bookings: those that went are deleted; those that came pass the clash test in node order.
    if (w.bookingScope.isEmpty() && !w.whole)
        return out;
    const QSet<TreeBooking> stored = storedBookings(courseRef);
    QSet<TreeBooking> held;
    for (const BookingNode& b : w.booked)
        if (events.contains(b.booking.eventRef))
            held.insert(b.booking);
    QList<TreeBooking> unbooked;
    for (const TreeBooking& b : stored)
        if ((w.whole || w.bookingScope.contains(b)) && !held.contains(b))
            unbooked.append(b);
    deleteBookings(courseRef, unbooked);
    QSet<TreeBooking> made;
    for (const BookingNode& node : w.booked) {
        const TreeBooking& b = node.booking;
        if (!events.contains(b.eventRef) || stored.contains(b) || made.contains(b))
            continue;
        made.insert(b);
        out.booked = true;
        EventTimes t = events.value(b.eventRef);
        const BookingResult result = book(bookingTableFor(b.letter), courseRef, b.eventRef, b.resourceRef,
                                          b.roleTypeRef, t.date, t.timeFrom, t.timeTo);
        const BookedResource resource = b.letter == QLatin1Char('F')   ? BookedResource::Facility
                                        : b.letter == QLatin1Char('V') ? BookedResource::Venue
                                                                       : BookedResource::Staff;
        if (!result.booked())
            refusals.append(BookingRefusalText(resource, node.text, result));
    }
    return out;
}

bool isIncomplete(const ctl::TreeView* tree)
{
    return tree && tree->tag().toString() == QLatin1String(kIncompleteEventTree);
}

} // namespace

QStringList EventTreeQueries()
{
    return {kEvents, kRoles, studentsQuery(), kAttendance, kFacilities, kVenues, kStaff};
}

void ADO_Course_ShowStaffEvents(qint32 courseRef, ctl::TreeView& tree)
{
    const QString proc = QStringLiteral("ADO_Course_ShowStaffEvents");
    ADO_Course_RenumberEvents(courseRef);
    TreeRows rows;
    const bool whole = RunWithRetry(proc, [&] {
        rows = TreeRows();
        readRows(courseRef, rows);
    });
    TreeBuild build(proc, rows);
    build.build();

    tree.setUpdatesEnabled(false);
    tree.clearNodes();
    // Every node was checked as it was built.
    tree.addBatch(std::as_const(build.frame()), ctl::TreeView::BadNodes::PassOver);
    tree.addBatch(std::move(build.under()), ctl::TreeView::BadNodes::PassOver);
    // A save rewrites every booking of the course: one of a row passed over would be lost.
    tree.setTag(whole && !build.passedOverAny() ? QStringLiteral("0") : QString::fromLatin1(kIncompleteEventTree));
    // What the user changes from here on is what a save writes.
    tree.markUnedited();
    tree.setUpdatesEnabled(true);
}

EventTreeSave ADO_Course_SaveEventTree(qint32 courseRef, const ctl::TreeView& tree)
{
    EventTreeSave out;
    if (isIncomplete(&tree)) {
        out.incomplete = true;
        return out;
    }
    const TreeWrite w = editedTree(tree, true);
    out.saved = RunInTransaction(QStringLiteral("ADO_Course_SaveEventTree"),
                                 [&] { saveTree(courseRef, w, out.refusals); });
    out.reread = out.saved;
    if (!out.saved)
        out.refusals.clear();
    return out;
}

CourseEditorSaveResult ADO_Course_SaveCourseEditor(const CourseEditorSave& save)
{
    CourseEditorSaveResult out;
    // A tree that does not show every stored row is not written: the events stay as stored,
    // and the rest of the course is saved. Nor is a tree the user left as it was built.
    const ctl::TreeView* eventTree = save.masterResourceList;
    if (isIncomplete(eventTree)) {
        // The editor said so when the course opened and let nothing be changed there.
        out.events.incomplete = eventTree->isEdited();
        eventTree = nullptr;
    } else if (eventTree && !eventTree->isEdited()) {
        eventTree = nullptr;
    }
    // The screen's lists are read before the unit starts, so a retry repeats the same work.
    QList<qint32> chars;
    if (save.usedChar)
        for (const ctl::ListItem* item : save.usedChar->items()) {
            const qint32 key = LeadingNumber(item->key().mid(1));
            if (!chars.contains(key))
                chars.append(key);
        }
    QList<qint32> folders;
    if (save.catList)
        for (const ctl::TreeNode* node : save.catList->nodes())
            if (node->image() == ImgCheck && node->key().startsWith(QLatin1Char('!')))
                folders.append(LeadingNumber(node->key().mid(1)));
    TreeWrite tree;
    if (eventTree)
        tree = editedTree(*eventTree, false);

    const QString proc = QStringLiteral("ADO_Course_SaveCourseEditor");
    qint32 result = -1;
    TreeSaved saved;
    const bool ok = RunInTransaction(proc, [&] {
        result = -1;
        saved = TreeSaved();
        if (!OpenRecordset(QStringLiteral("SELECT CourseRef FROM Courses WHERE Title = ? AND ReferenceID = ? "
                                          "AND CourseRef <> ?"),
                           {save.title, save.reference, save.courseRef})
                 ->eof()) {
            result = 0;
            return; // nothing written: the commit ends an empty unit
        }
        UpdateByKey(QStringLiteral("UPDATE Courses SET Title = ?, Description = ?, Fee = ?, \"Limit\" = ?, "
                                   "ReferenceID = ? WHERE CourseRef = ?"),
                    {save.title, save.description, save.fee.toVariant(), save.limit, save.reference, save.courseRef});
        if (save.usedChar)
            writeCourseChars(save.courseRef, chars);
        if (save.catList)
            writeCourseLinks(save.courseRef, folders);
        // Events kept in an order of the user's are numbered by date all the same.
        if (eventTree)
            saved = saveTree(save.courseRef, tree, out.events.refusals);
        result = save.courseRef;
    });
    out.result = ok ? result : KeyAfterFailure();
    out.events.saved = ok && result > 0 && eventTree;
    if (out.events.saved) {
        out.events.reread = tree.whole || tree.showsOtherwise || saved.booked || saved.reordered;
        out.events.renumbered = tree.eventsEdited && !out.events.reread;
    }
    // Told only when the rest was saved.
    out.events.incomplete = out.events.incomplete && out.result > 0;
    if (!out.events.saved)
        out.events.refusals.clear();
    return out;
}

void RenumberEventNodes(ctl::TreeView& tree, const QList<ctl::TreeView*>& shownIn)
{
    int n = 0;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        ctl::TreeNode* event = tree.topLevelItem(i);
        if (!event->key().startsWith(QLatin1Char('?')))
            continue;
        // "Event " n, then the date as built.
        const QString text = event->text();
        qsizetype digits = 6;
        while (digits < text.size() && text.at(digits).isDigit())
            ++digits;
        const QString renamed = QStringLiteral("Event ") + QString::number(++n) + text.mid(digits);
        if (renamed == text)
            continue;
        event->setText(renamed);
        for (ctl::TreeView* other : shownIn)
            if (ctl::TreeNode* shown = other->findNode(event->key()))
                shown->setText(renamed);
    }
}

// ---------------------------------------------------------------- statement helpers

void coursedb::studentAttended(qint32 courseRef, qint32 eventRef, qint32 contactRef)
{
    if (!OpenRecordset(QStringLiteral("SELECT ContactRef FROM AttendanceRecord WHERE CourseRef = ? AND ContactRef = ? "
                                      "AND EventNo = ?"),
                       {courseRef, contactRef, eventRef})
             ->eof())
        return;
    DBConnection().execute(
        QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) VALUES (?, ?, ?)"),
        {courseRef, contactRef, eventRef});
}

namespace {

// A statement an event; with onlyMissing, the rows already stored and those of an event that
// is not the course's are left out.
void writeAttendance(qint32 courseRef, const QList<Attendee>& rows, bool onlyMissing)
{
    ado::Connection& db = DBConnection();
    const QString insert = QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) "
                                          "SELECT CAST(? AS INTEGER), l.n, CAST(? AS INTEGER) FROM ")
                           + ado::numberListSql(db.dialect()) + QStringLiteral(" AS l");
    const QString missing = QStringLiteral(" WHERE EXISTS (SELECT 1 FROM CourseEvents WHERE EventRef = ? AND "
                                           "CourseRef = ?) AND NOT EXISTS (SELECT 1 FROM AttendanceRecord r "
                                           "WHERE r.CourseRef = ? AND r.EventNo = ? AND r.ContactRef = l.n)");
    const QMap<qint32, QList<qint32>> events = byEvent(rows);
    for (auto e = events.cbegin(); e != events.cend(); ++e) {
        QVariantList values{courseRef, e.key(), ado::numberListValue(db.dialect(), e.value())};
        if (onlyMissing)
            values << e.key() << courseRef << courseRef << e.key();
        db.execute(onlyMissing ? insert + missing : insert, values);
    }
}

} // namespace

void coursedb::insertAttendance(qint32 courseRef, const QList<Attendee>& rows)
{
    writeAttendance(courseRef, rows, false);
}

void coursedb::deleteWhereIn(const QString& deleteWhere, const QVariantList& fixed, const QString& column,
                             const QList<qint32>& keys)
{
    if (keys.isEmpty())
        return;
    ado::Connection& db = DBConnection();
    QVariantList values = fixed;
    values << ado::numberListValue(db.dialect(), keys);
    db.execute(deleteWhere + QLatin1Char(' ') + column + QLatin1String(" IN ") + ado::numberListSql(db.dialect()),
               values);
}

void coursedb::deleteAttendance(qint32 courseRef, const QList<Attendee>& rows)
{
    const QMap<qint32, QList<qint32>> events = byEvent(rows);
    for (auto e = events.cbegin(); e != events.cend(); ++e)
        deleteWhereIn(QStringLiteral("DELETE FROM AttendanceRecord WHERE CourseRef = ? AND EventNo = ? AND"),
                      {courseRef, e.key()}, QStringLiteral("ContactRef"), e.value());
}

void coursedb::insertMissingAttendance(qint32 courseRef, const QList<Attendee>& rows)
{
    writeAttendance(courseRef, rows, true);
}

void coursedb::writeCourseChars(qint32 courseRef, const QList<qint32>& concessionRefs)
{
    DBConnection().execute(QStringLiteral("DELETE FROM CourseChar WHERE CourseRef = ?"), {courseRef});
    for (qint32 key : concessionRefs)
        DBConnection().execute(QStringLiteral("INSERT INTO CourseChar (CourseRef, ConcessionRef) VALUES (?, ?)"),
                               {courseRef, key});
}

void coursedb::writeCourseLinks(qint32 courseRef, const QList<qint32>& folderRefs)
{
    folders::writeLinks(courseFolders(), courseRef, folderRefs);
}
