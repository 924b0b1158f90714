// The course editor's event tree: built from the events, attendance and bookings of a
// course, and written back whole; with the editor's save of which it is a part.
#include "contacts/ContactODBC.h"
#include "core/DecodeDateFunc.h"
#include "courses/data/CourseODBC.h"
#include "courses/data/CourseODBC_p.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QStringBuilder>

using namespace coursedb;

namespace {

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
    QList<AttendanceRow> attendance;
    QList<BookingRow> facilities, venues, staff;
};

QString num(qint32 n)
{
    return QString::number(n);
}

// Rows are read straight from the query and their columns by position: the build reads
// thousands of rows.
qint32 intAt(const QSqlQuery& q, int column)
{
    return q.value(column).toInt();
}

QString personText(const QSqlQuery& q, int surname, int forename)
{
    return q.value(surname).toString() % QLatin1String(", ") % q.value(forename).toString();
}

const QString kEvents = QStringLiteral("SELECT EventRef, EDate FROM CourseEvents WHERE CourseRef = ? "
                                       "ORDER BY EDate, TimeFrom, EventRef");
const QString kRoles = QStringLiteral("SELECT Name, RoleTypeRef FROM RoleTypes ORDER BY Name, RoleTypeRef");
const QString kStudents = QStringLiteral(
    "SELECT DISTINCT Contacts.ContactRef, Contacts.Cust_Forename, Contacts.Cust_Surname "
    "FROM StudentsEnrolled INNER JOIN Contacts "
    "ON StudentsEnrolled.ContactRef = Contacts.ContactRef "
    "WHERE StudentsEnrolled.CourseRef = ? "
    "ORDER BY Contacts.Cust_Surname, Contacts.Cust_Forename, Contacts.ContactRef");
const QString kAttendance = QStringLiteral("SELECT AttendanceRecord.ContactRef, AttendanceRecord.EventNo, "
                                           "Contacts.Cust_Surname, Contacts.Cust_Forename "
                                           "FROM AttendanceRecord INNER JOIN Contacts "
                                           "ON AttendanceRecord.ContactRef = Contacts.ContactRef "
                                           "WHERE AttendanceRecord.CourseRef = ? "
                                           "ORDER BY AttendanceRecord.EventNo, AttendanceRecord.ContactRef");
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
    db.readRows(kEvents, course, [&](const QSqlQuery& q) { rows.events.append({intAt(q, 0), intAt(q, 1)}); });
    if (rows.events.isEmpty())
        return;
    db.readRows(kRoles, {}, [&](const QSqlQuery& q) { rows.roles.append({intAt(q, 1), q.value(0).toString()}); });
    db.readRows(kStudents, course, [&](const QSqlQuery& q) {
        rows.students.append({intAt(q, 0), personText(q, 2, 1)});
    });
    db.readRows(kAttendance, course, [&](const QSqlQuery& q) {
        rows.attendance.append({intAt(q, 0), intAt(q, 1), personText(q, 2, 3)});
    });
    db.readRows(kFacilities, course, [&](const QSqlQuery& q) {
        rows.facilities.append({intAt(q, 2), intAt(q, 1), 0, q.value(0).toString()});
    });
    db.readRows(kVenues, course, [&](const QSqlQuery& q) {
        rows.venues.append({intAt(q, 2), intAt(q, 1), 0, q.value(0).toString()});
    });
    // Places to be appointed have no contact: they are read too, so a save keeps them.
    db.readRows(kStaff, course, [&](const QSqlQuery& q) {
        const qint32 contactRef = intAt(q, 0);
        rows.staff.append({contactRef, intAt(q, 4), intAt(q, 3),
                           contactRef < 0 ? ToBeAppointedText(contactRef) : personText(q, 2, 1)});
    });
}

// The nodes of the tree in the order they are added, with their keys checked as they come.
class TreeBuild {
public:
    explicit TreeBuild(const QString& proc, qsizetype expected) : m_proc(proc)
    {
        m_index.reserve(expected);
        m_specs.reserve(expected);
    }
    // The position of the node of key in the list, or -1.
    qsizetype find(const QString& key) const { return m_index.value(key, 0) - 1; }
    // Adds the node; one whose parent is missing or whose key is taken is logged and skipped.
    bool add(const QString& parent, const QString& key, const QString& text, int image, int second = 0)
    {
        if (!parent.isEmpty() && !m_index.contains(parent)) {
            LogNote(m_proc, QStringLiteral("Node ") + key + QStringLiteral(" passed over: no node ") + parent);
            return false;
        }
        // One look-up both tests and takes the key: positions are held from 1, so 0 is free.
        qsizetype& slot = m_index[key];
        if (slot != 0) {
            LogNote(m_proc, QStringLiteral("Node ") + key + QStringLiteral(" passed over: its key is taken"));
            return false;
        }
        slot = m_specs.size() + 1;
        m_specs.append({parent, key, text, image, second});
        return true;
    }
    void setImage(qsizetype at, int image) { m_specs[at].image = image; }
    // The nodes, for the tree to take.
    QList<ctl::NodeSpec> takeSpecs() { return std::move(m_specs); }

private:
    QString m_proc;
    QList<ctl::NodeSpec> m_specs;
    QHash<QString, qsizetype> m_index;
};

qint64 pairOf(qint32 a, qint32 b)
{
    return (qint64(a) << 32) | quint32(b);
}

void buildNodes(const TreeRows& rows, TreeBuild& b)
{
    // Each event's own texts made once: thousands of nodes hang under them.
    struct EventKeys {
        QString number, event, attendance, facilities, staff, venues;
    };
    QList<EventKeys> keys;
    keys.reserve(rows.events.size());
    int n = 1;
    for (const EventRow& e : rows.events) {
        const QString ev = num(e.eventRef);
        const EventKeys k{ev,
                          QLatin1Char('?') % ev,
                          QLatin1Char('A') % ev,
                          QLatin1Char('F') % ev,
                          QLatin1Char('S') % ev,
                          QLatin1Char('V') % ev};
        keys.append(k);
        QString text = QStringLiteral("Event ") + num(n++);
        if (e.date != 0)
            text += QStringLiteral(" on ") + LongToDateString(QVariant(e.date));
        b.add(QString(), k.event, text, ImgOpen);
        b.add(k.event, k.attendance, QStringLiteral("Attendance"), ImgAttendance);
        b.add(k.event, k.facilities, QStringLiteral("Facilities"), ImgFacilities);
        b.add(k.event, k.staff, QStringLiteral("Staff"), ImgStaff);
        b.add(k.event, k.venues, QStringLiteral("Venues"), ImgVenues);
    }

    // Only the roles somebody is booked in, in the order of the role types.
    QSet<qint64> rolesInUse;
    for (const BookingRow& s : rows.staff)
        rolesInUse.insert(pairOf(s.roleTypeRef, s.eventRef));
    for (qsizetype i = 0; i < rows.events.size(); ++i)
        for (const RoleRow& r : rows.roles)
            if (rolesInUse.contains(pairOf(r.roleTypeRef, rows.events.at(i).eventRef)))
                b.add(keys.at(i).staff, QLatin1Char('R') % num(r.roleTypeRef) % QLatin1Char(';') % keys.at(i).number,
                      r.name, ImgRoleType);

    for (const PersonRow& s : rows.students) {
        const QString student = QLatin1Char('A') % num(s.contactRef) % QLatin1Char(';');
        for (const EventKeys& k : keys)
            b.add(k.attendance, student + k.number, s.text, ImgUncheck, ImgUser);
    }

    for (const AttendanceRow& a : rows.attendance) {
        const QString ev = num(a.eventRef);
        const QString key = QLatin1Char('A') % num(a.contactRef) % QLatin1Char(';') % ev;
        const qsizetype at = b.find(key);
        if (at >= 0)
            b.setImage(at, ImgCheck);
        else
            b.add(QLatin1Char('A') % ev, key, a.text % QLatin1String(" [not enrolled]"), ImgCheck, ImgUser);
    }

    for (const BookingRow& f : rows.facilities) {
        const QString ev = num(f.eventRef);
        b.add(QLatin1Char('F') % ev, QLatin1Char('F') % num(f.resourceRef) % QLatin1Char(';') % ev, f.text,
              ImgFacility);
    }
    for (const BookingRow& v : rows.venues) {
        const QString ev = num(v.eventRef);
        b.add(QLatin1Char('V') % ev, QLatin1Char('V') % num(v.resourceRef) % QLatin1Char(';') % ev, v.text, ImgVenue);
    }
    for (const BookingRow& s : rows.staff) {
        const QString tail = num(s.roleTypeRef) % QLatin1Char(';') % num(s.eventRef);
        b.add(QLatin1Char('R') % tail, QLatin1Char('S') % num(s.resourceRef) % QLatin1Char(';') % tail, s.text,
              ImgUser);
    }
}

// A node of the tree as the save reads it.
struct SavedNode {
    QString key, text;
    bool ticked;
};

// The number after position from in key, with its sign; 0 when none starts there.
qint32 numberAt(const QString& key, int from)
{
    return from < key.size() ? LeadingNumber(key.mid(from)) : 0;
}

struct EventTimes {
    qint32 date, timeFrom, timeTo;
};

// Writes the tree inside the caller's transaction; raises the engine's error.
void saveTree(qint32 courseRef, const QList<SavedNode>& nodes, QStringList& refusals)
{
    refusals.clear();
    QHash<qint32, EventTimes> events;
    {
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT EventRef, EDate, TimeFrom, TimeTo FROM CourseEvents WHERE CourseRef = ?"),
            {courseRef});
        for (; !rs->eof(); rs->moveNext())
            events.insert(rs->integer(QStringLiteral("EventRef")),
                          {rs->integer(QStringLiteral("EDate")), rs->integer(QStringLiteral("TimeFrom")),
                           rs->integer(QStringLiteral("TimeTo"))});
    }
    ado::Connection& db = DBConnection();
    db.execute(QStringLiteral("UPDATE CourseEvents SET EventNo = 0 WHERE CourseRef = ?"), {courseRef});
    db.execute(QStringLiteral("DELETE FROM AttendanceRecord WHERE CourseRef = ?"), {courseRef});
    db.execute(QStringLiteral("DELETE FROM StaffEmployed WHERE CourseRef = ?"), {courseRef});
    db.execute(QStringLiteral("DELETE FROM FacilitiesEmployed WHERE CourseRef = ?"), {courseRef});
    db.execute(QStringLiteral("DELETE FROM VenuesEmployed WHERE CourseRef = ?"), {courseRef});

    for (int i = 0; i < nodes.size(); ++i) {
        const SavedNode& node = nodes.at(i);
        const QString& key = node.key;
        if (key.isEmpty())
            continue;
        const QChar letter = key.at(0);
        const int sep = key.indexOf(QLatin1Char(';'));
        if (sep < 0) {
            if (letter == QLatin1Char('?')) {
                const qint32 eventRef = numberAt(key, 1);
                if (events.contains(eventRef))
                    db.execute(QStringLiteral("UPDATE CourseEvents SET EventNo = ? WHERE EventRef = ?"),
                               {i + 1, eventRef});
            }
            continue;
        }
        qint32 eventRef = numberAt(key, sep + 1);
        qint32 roleTypeRef = 0;
        if (letter == QLatin1Char('S')) {
            // "S" contact ";" role ";" event; a key without the role part books nothing.
            const int second = key.indexOf(QLatin1Char(';'), sep + 1);
            roleTypeRef = numberAt(key, sep + 1);
            eventRef = second < 0 ? 0 : numberAt(key, second + 1);
        }
        // A node of an event the course no longer has is passed over.
        if (eventRef <= 0 || !events.contains(eventRef))
            continue;
        const qint32 resourceRef = numberAt(key, 1);
        if (letter == QLatin1Char('A')) {
            if (node.ticked)
                studentAttended(courseRef, eventRef, resourceRef);
            continue;
        }
        EventTimes t = events.value(eventRef);
        BookingResult result;
        BookedResource resource;
        if (letter == QLatin1Char('F')) {
            resource = BookedResource::Facility;
            result = book(*bookingTableOf(5), courseRef, eventRef, resourceRef, 0, t.date, t.timeFrom, t.timeTo);
        } else if (letter == QLatin1Char('V')) {
            resource = BookedResource::Venue;
            result = book(*bookingTableOf(4), courseRef, eventRef, resourceRef, 0, t.date, t.timeFrom, t.timeTo);
        } else if (letter == QLatin1Char('S')) {
            resource = BookedResource::Staff;
            result = book(kStaffBookings, courseRef, eventRef, resourceRef, roleTypeRef, t.date, t.timeFrom, t.timeTo);
        } else {
            continue;
        }
        if (!result.booked())
            refusals.append(BookingRefusalText(resource, node.text, result));
    }
    // Reached only when everything above went through.
    db.execute(QStringLiteral("DELETE FROM CourseEvents WHERE CourseRef = ? AND EventNo = 0"), {courseRef});
}

QList<SavedNode> savedNodes(const ctl::TreeView& tree)
{
    QList<SavedNode> out;
    const QList<ctl::TreeNode*> nodes = tree.nodesInAddOrder();
    out.reserve(nodes.size());
    for (const ctl::TreeNode* n : nodes)
        out.append({n->key(), n->text(), n->image() == ImgCheck});
    return out;
}

bool isIncomplete(const ctl::TreeView* tree)
{
    return tree && tree->tag().toString() == QLatin1String(kIncompleteEventTree);
}

} // namespace

QStringList EventTreeQueries()
{
    return {kEvents, kRoles, kStudents, kAttendance, kFacilities, kVenues, kStaff};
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
    TreeBuild build(proc, rows.events.size() * (5 + rows.students.size()) + rows.attendance.size()
                              + rows.facilities.size() + rows.venues.size() + 2 * rows.staff.size());
    buildNodes(rows, build);

    tree.setUpdatesEnabled(false);
    tree.clearNodes();
    tree.addNodes(build.takeSpecs());
    tree.setTag(whole ? QStringLiteral("0") : QString::fromLatin1(kIncompleteEventTree));
    tree.setUpdatesEnabled(true);
}

EventTreeSave ADO_Course_SaveEventTree(qint32 courseRef, const ctl::TreeView& tree)
{
    EventTreeSave out;
    if (isIncomplete(&tree)) {
        out.incomplete = true;
        return out;
    }
    const QList<SavedNode> nodes = savedNodes(tree);
    out.saved = RunInTransaction(QStringLiteral("ADO_Course_SaveEventTree"),
                                 [&] { saveTree(courseRef, nodes, out.refusals); });
    if (!out.saved)
        out.refusals.clear();
    return out;
}

CourseEditorSaveResult ADO_Course_SaveCourseEditor(const CourseEditorSave& save)
{
    CourseEditorSaveResult out;
    if (isIncomplete(save.masterResourceList)) {
        out.events.incomplete = true;
        return out;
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
    QList<SavedNode> nodes;
    if (save.masterResourceList)
        nodes = savedNodes(*save.masterResourceList);

    const QString proc = QStringLiteral("ADO_Course_SaveCourseEditor");
    qint32 result = -1;
    const bool ok = RunInTransaction(proc, [&] {
        result = -1;
        if (!OpenRecordset(QStringLiteral("SELECT CourseRef FROM Courses WHERE Title = ? AND ReferenceID = ? "
                                          "AND CourseRef <> ?"),
                           {save.title, save.reference, save.courseRef})
                 ->eof()) {
            result = 0;
            return; // nothing written: the commit ends an empty unit
        }
        DBConnection().execute(
            QStringLiteral("UPDATE Courses SET Title = ?, Description = ?, Fee = ?, \"Limit\" = ?, "
                           "ReferenceID = ? WHERE CourseRef = ?"),
            {save.title, save.description, save.fee.toVariant(), save.limit, save.reference, save.courseRef});
        if (save.usedChar)
            writeCourseChars(save.courseRef, chars);
        if (save.catList)
            writeCourseLinks(save.courseRef, folders);
        if (save.masterResourceList)
            saveTree(save.courseRef, nodes, out.events.refusals);
        result = save.courseRef;
    });
    out.result = ok ? result : -1;
    out.events.saved = ok && result > 0 && save.masterResourceList;
    if (!out.events.saved)
        out.events.refusals.clear();
    return out;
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
