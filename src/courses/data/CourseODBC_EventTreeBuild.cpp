// The course editor's event tree, built: its nodes made from the rows read, checked as they
// are made, and the events' captions renumbered in place after a delete.
#include "courses/data/CourseODBC_EventTree_p.h"

#include "core/DecodeDateFunc.h"
#include "core/EventTreeKey.h"
#include "courses/data/CourseODBC_p.h"

#include <QStringBuilder>

#include <algorithm>
#include <optional>
#include <utility>

using namespace coursedb;
using evtree::AttendanceRow;
using evtree::BookingRow;
using evtree::EventRow;
using evtree::PersonRow;
using evtree::ReadSteps;
using evtree::RoleRow;
using evtree::TreeRows;

namespace {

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

// A key written into a buffer kept from node to node: thousands of keys are made without a
// text of their own.
class KeyText {
public:
    QStringView of(const restree::NodeKey& key) { return QStringView(m_text, key.writeTo(m_text)); }

private:
    char16_t m_text[restree::NodeKey::kMaxSize];
};

// The nodes of the tree in the order they are added. What makes each node's parent and key
// is known by its numbers, so a node is checked by them, without its key text: one whose
// parent is missing or whose key is taken is logged and skipped.
class TreeBuild {
public:
    TreeBuild(const QString& proc, const TreeRows& rows) : m_proc(proc), m_rows(rows) {}
    // The steps in order, each once: the events' frame once the events, roles and staff are
    // read, the students' nodes once their attendance is too, and all the rest (what a step
    // before it needs made first).
    void buildFrame();
    void buildStudents();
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
    // The nodes first: it takes the storage the last batch left, which the tree's held batch
    // leaves when it goes (150,000 entries' worth, not allocated and faulted in anew).
    ctl::NodeBatch m_nodes, m_frame;
    KeyText m_key, m_parent;
    QList<EventKeys> m_keys;
    // The position among the built events of each event's key.
    QHash<qint32, qsizetype> m_eventAt;
    // The role nodes made, by role and event.
    QSet<qint64> m_roleNodes;
    // Whether each attendance row, at an event built, is a student's (ticks the student's node):
    // found by addStudents, for addVisitors.
    QList<bool> m_studentRows;
    bool m_passedOver = false;
    int m_stepsDone = 0;
};

// A key, its parent's and a name take some forty characters.
void TreeBuild::buildFrame()
{
    if (m_stepsDone >= 1)
        return;
    m_stepsDone = 1;
    const qsizetype frame = m_rows.events.size() * 5 + m_rows.staff.size();
    m_frame.reserve(frame, 40 * frame);
    addEvents();
}

void TreeBuild::buildStudents()
{
    buildFrame();
    if (m_stepsDone >= 2)
        return;
    m_stepsDone = 2;
    // The bookings may still be on their way: the storage the last build left holds them.
    const TreeRows& r = m_rows;
    const qsizetype nodes = r.events.size() * r.students.size() + r.attendance.size() + r.facilities.size()
                            + r.venues.size() + r.staff.size();
    m_nodes.reserve(nodes, 40 * nodes);
    addStudents();
}

void TreeBuild::build()
{
    buildStudents();
    if (m_stepsDone >= 3)
        return;
    m_stepsDone = 3;
    addVisitors();
    addBookings(m_rows.facilities, QLatin1Char('F'), ImgFacility);
    addBookings(m_rows.venues, QLatin1Char('V'), ImgVenue);
    addStaff();
}

void TreeBuild::addEvents()
{
    m_keys.reserve(m_rows.events.size());
    m_eventAt.reserve(m_rows.events.size());
    int n = 1;
    for (const EventRow& e : m_rows.events) {
        QString text = QStringLiteral("Event ") + QString::number(n++);
        if (e.date != 0)
            text += QStringLiteral(" on ") + LongToDateString(QVariant(e.date));
        using restree::NodeKey;
        const QString event = NodeKey::event(e.eventRef).text();
        if (m_eventAt.contains(e.eventRef)) {
            passedOver(event);
            continue;
        }
        m_eventAt.insert(e.eventRef, m_keys.size());
        const EventKeys k{e.eventRef, NodeKey::group(QLatin1Char('A'), e.eventRef).text(),
                          NodeKey::group(QLatin1Char('F'), e.eventRef).text(),
                          NodeKey::group(QLatin1Char('S'), e.eventRef).text(),
                          NodeKey::group(QLatin1Char('V'), e.eventRef).text()};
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
            const QStringView key = m_key.of(restree::NodeKey::role(r.roleTypeRef, k.eventRef));
            if (m_roleNodes.contains(pair)) {
                passedOver(key);
                continue;
            }
            m_roleNodes.insert(pair);
            m_frame.add(k.staff, key, r.name, ImgRoleType);
        }
}

void TreeBuild::addStudents()
{
    // What a student attended is ticked as the student's nodes are made: a tick for each
    // student and event, found by their places (thousands of students, a few dozen events).
    const QList<PersonRow>& students = m_rows.students;
    const qsizetype events = m_keys.size();
    // The students by contact, the first place of a contact given twice first: each event's
    // attendance, which comes by contact, is walked alongside them with no lookup for each row.
    QList<std::pair<qint32, qsizetype>> byContact;
    byContact.reserve(students.size());
    for (qsizetype i = 0; i < students.size(); ++i)
        byContact.append({students.at(i).contactRef, i});
    std::sort(byContact.begin(), byContact.end());
    QList<bool> ticked(students.size() * events, false);
    const QList<AttendanceRow>& attendance = m_rows.attendance;
    m_studentRows = QList<bool>(attendance.size(), false);
    // Attendance comes event by event; out of its order the walk starts again.
    qint32 lastEvent = 0;
    qint32 lastContact = 0;
    qsizetype event = -1;
    qsizetype next = 0;
    for (qsizetype r = 0; r < attendance.size(); ++r) {
        const AttendanceRow& a = attendance.at(r);
        if (a.eventRef != lastEvent || event < 0) {
            lastEvent = a.eventRef;
            event = m_eventAt.value(a.eventRef, -1);
            next = 0;
        } else if (a.contactRef < lastContact) {
            next = 0;
        }
        lastContact = a.contactRef;
        if (event < 0)
            continue;
        while (next < byContact.size() && byContact.at(next).first < a.contactRef)
            ++next;
        if (next < byContact.size() && byContact.at(next).first == a.contactRef) {
            ticked[byContact.at(next).second * events + event] = true;
            m_studentRows[r] = true;
        }
    }
    QList<qint32> eventRefs;
    eventRefs.reserve(events);
    for (const EventKeys& k : std::as_const(m_keys))
        eventRefs.append(k.eventRef);
    restree::AttendanceKeys keys(eventRefs);
    // Each event's group key and each student's name stored once for all their nodes, and a
    // student's keys at every event written together and stored in one go.
    QList<ctl::NodeBatch::Text> groups;
    groups.reserve(events);
    for (const EventKeys& k : std::as_const(m_keys))
        groups.append(m_nodes.storeText(k.attendance));
    QList<char16_t> keyChars(events * restree::NodeKey::kMaxSize);
    QList<qint32> keyEnds(events);
    QSet<qint32> made;
    made.reserve(students.size());
    for (qsizetype i = 0; i < students.size(); ++i) {
        const PersonRow& s = students.at(i);
        const bool taken = made.contains(s.contactRef);
        made.insert(s.contactRef);
        keys.setContact(s.contactRef);
        if (taken) {
            for (qsizetype e = 0; e < events; ++e)
                passedOver(keys.at(e));
            continue;
        }
        const ctl::NodeBatch::Text name = m_nodes.storeText(s.text);
        char16_t* out = keyChars.data();
        for (qsizetype e = 0; e < events; ++e) {
            out = keys.writeAt(e, out);
            keyEnds[e] = qint32(out - keyChars.constData());
        }
        const ctl::NodeBatch::Text all = m_nodes.storeText(QStringView(keyChars.constData(), out));
        const bool* tick = ticked.constData() + i * events;
        qint32 from = 0;
        for (qsizetype e = 0; e < events; ++e) {
            const qint32 to = keyEnds.at(e);
            m_nodes.addStored(groups.at(e), all.sliced(from, to - from), name, tick[e] ? ImgCheck : ImgUncheck,
                              ImgUser);
            from = to;
        }
    }
}

// Attendees not enrolled, each once under the event they attended.
void TreeBuild::addVisitors()
{
    QSet<qint64> made;
    // Attendance comes event by event.
    qint32 lastEvent = 0;
    qsizetype event = -1;
    bool first = true;
    for (qsizetype r = 0; r < m_rows.attendance.size(); ++r) {
        const AttendanceRow& a = m_rows.attendance.at(r);
        if (first || a.eventRef != lastEvent) {
            first = false;
            lastEvent = a.eventRef;
            event = m_eventAt.value(a.eventRef, -1);
        }
        if (m_studentRows.at(r))
            continue;
        const qint64 pair = pairOf(a.contactRef, a.eventRef);
        if (made.contains(pair))
            continue;
        const restree::NodeKey node = restree::NodeKey::attendance(a.contactRef, a.eventRef);
        const QStringView key = m_key.of(node);
        if (event < 0) {
            passedOver(key, m_parent.of(node.parentKey()));
            continue;
        }
        made.insert(pair);
        m_nodes.add(m_keys.at(event).attendance, key,
                    QString(m_rows.visitorNames.value(a.contactRef) % evtree::kNotEnrolled), ImgCheck, ImgUser);
    }
}

void TreeBuild::addBookings(const QList<BookingRow>& bookings, QChar letter, int image)
{
    QSet<qint64> booked;
    booked.reserve(bookings.size());
    for (const BookingRow& b : bookings) {
        const restree::NodeKey node = restree::NodeKey::item(letter, b.resourceRef, b.eventRef);
        const QStringView key = m_key.of(node);
        const qsizetype event = m_eventAt.value(b.eventRef, -1);
        if (event < 0) {
            passedOver(key, m_parent.of(node.parentKey()));
            continue;
        }
        const qint64 pair = pairOf(b.resourceRef, b.eventRef);
        if (booked.contains(pair)) {
            passedOver(key);
            continue;
        }
        booked.insert(pair);
        const EventKeys& k = m_keys.at(event);
        m_nodes.add(letter == QLatin1Char('F') ? k.facilities : k.venues, key, b.text, image);
    }
}

void TreeBuild::addStaff()
{
    QSet<StaffKey> booked;
    booked.reserve(m_rows.staff.size());
    for (const BookingRow& s : m_rows.staff) {
        const restree::NodeKey node = restree::NodeKey::staff(s.resourceRef, s.roleTypeRef, s.eventRef);
        const QStringView key = m_key.of(node);
        const QStringView parent = m_parent.of(node.parentKey());
        if (!m_roleNodes.contains(pairOf(s.roleTypeRef, s.eventRef))) {
            passedOver(key, parent);
            continue;
        }
        const StaffKey staff{s.resourceRef, s.roleTypeRef, s.eventRef};
        if (booked.contains(staff)) {
            passedOver(key);
            continue;
        }
        booked.insert(staff);
        m_nodes.add(parent, key, s.text, ImgUser);
    }
}

} // namespace

void ADO_Course_ShowStaffEvents(qint32 courseRef, ctl::TreeView& tree)
{
    const QString proc = QStringLiteral("ADO_Course_ShowStaffEvents");
    TreeRows rows;
    std::optional<TreeBuild> build;
    tree.setUpdatesEnabled(false);
    bool framed = false; // the events' frame is in the tree
    // The old nodes go while the server works on the reads (nothing listens to the tree then),
    // before the build's batch, which takes the storage they leave.
    const auto start = [&] {
        if (build)
            return;
        tree.clearNodes();
        framed = false;
        build.emplace(proc, rows);
    };
    // Every node was checked as it was built. The frame goes in as soon as it is made: nothing
    // after it adds to it.
    const auto frame = [&] {
        build->buildFrame();
        if (!std::exchange(framed, true))
            tree.addBatch(std::as_const(build->frame()), ctl::TreeView::BadNodes::PassOver);
    };
    const ReadSteps steps{start, frame, [&] { build->buildStudents(); }};
    bool whole = false;
    for (bool renumbered = false;;) {
        whole = RunWithRetry(proc, [&] {
            rows = TreeRows();
            build.reset();
            readRows(courseRef, rows, steps);
        });
        if (!whole || rows.numbered || renumbered)
            break;
        // Events numbered out of their order are numbered again, which moves the stamp: the
        // rows are read anew.
        renumbered = true;
        ADO_Course_RenumberEvents(courseRef);
    }
    start();
    frame();
    build->build();
    tree.addBatch(std::move(build->under()), ctl::TreeView::BadNodes::PassOver);
    // A save rewrites every booking of the course: one of a row passed over would be lost.
    tree.setTag(whole && !build->passedOverAny() ? QStringLiteral("0") : QString::fromLatin1(kIncompleteEventTree));
    SetEventTreeStamp(tree, whole ? rows.stamp : -1);
    // What the user changes from here on is what a save writes.
    tree.markUnedited();
    tree.setUpdatesEnabled(true);
}

void RenumberEventNodes(ctl::TreeView& tree, const QList<ctl::TreeView*>& shownIn)
{
    int n = 0;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        ctl::TreeNode* event = tree.topLevelItem(i);
        if (restree::NodeKey::parse(event->keyView()).kind != restree::NodeKey::Kind::Event)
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
