// The course editor's save: the course row, its characteristics and folders, and its event
// tree written as the difference from what is stored, in one transaction.
#include "courses/data/CourseODBC_EventTree_p.h"

#include "core/DeleteOrders.h"
#include "core/EventTreeKey.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "core/TreeHelpers.h"
#include "platform/ado/Dialect.h"
#include "courses/data/CourseODBC_p.h"

#include <QDate>
#include <QLocale>
#include <QMap>

#include <algorithm>

using namespace coursedb;
using evtree::BookingNode;
using evtree::TreeBooking;
using evtree::TreeWrite;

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

// The events numbered 1, 2, 3 in the order given; only those whose number changes are written.
void numberEvents(const QList<qint32>& order, const QHash<qint32, EventTimes>& events)
{
    QList<std::pair<qint32, qint32>> numbers;
    for (qsizetype i = 0; i < order.size(); ++i)
        if (events[order.at(i)].eventNo != i + 1)
            numbers.append({order.at(i), qint32(i + 1)});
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
    bool booked = false; // a booking was made or refused
    // The tree's events are not the course's in date order: moved by the user, or added or
    // deleted by another copy meanwhile.
    bool eventsDiffer = false;
    // What another copy removed meanwhile, with the edits under it that were passed over:
    // the events, and the students each with an attendance of theirs (to name them by its node).
    QList<qint32> goneEvents;
    QList<Attendee> goneStudents;
    bool attendanceLost = false, bookingsLost = false;
};

void noteGoneEvent(TreeSaved& out, qint32 eventRef)
{
    if (!out.goneEvents.contains(eventRef))
        out.goneEvents.append(eventRef);
}

// Writes what the tree holds inside the caller's transaction, as the difference from what is
// stored; raises the engine's error. An edit under an event or of a student another copy
// removed meanwhile is passed over and noted; the rest is written.
TreeSaved saveTree(qint32 courseRef, const TreeWrite& w, QStringList& refusals)
{
    TreeSaved out;
    refusals.clear();
    ado::Connection& db = DBConnection();
    // Attendance: within the scope a row the tree does not hold goes, whether stored or not,
    // and one it holds comes unless stored.
    QList<Attendee> went, came;
    came.reserve(w.ticked.size());
    for (const Attendee& a : w.scope)
        (w.ticked.contains(a) ? came : went).append(a);
    // The events written under are held at once, before any is read, so none goes before the
    // commit; those gone already are passed over.
    QList<qint32> written;
    QSet<qint32> writtenSeen;
    const auto writeUnder = [&](qint32 eventRef) {
        if ((written.isEmpty() || written.last() != eventRef) && !writtenSeen.contains(eventRef)) {
            writtenSeen.insert(eventRef);
            written.append(eventRef);
        }
    };
    for (const Attendee& a : std::as_const(came))
        writeUnder(a.eventRef);
    for (const BookingNode& b : w.booked)
        writeUnder(b.booking.eventRef);
    const QList<qint32> heldList = HeldRecords(records::Event, written);
    const QSet<qint32> heldEvents(heldList.cbegin(), heldList.cend());
    // Ticks alone need no event read: their statements test that the event is the course's.
    const bool eventsRead = w.eventsEdited || !w.bookingScope.isEmpty();
    QHash<qint32, EventTimes> events;
    if (eventsRead)
        db.readColumns(QStringLiteral("SELECT EventRef, EDate, TimeFrom, TimeTo, EventNo FROM CourseEvents "
                                      "WHERE CourseRef = ?"),
                       {courseRef}, [&](const ado::RowView& r) {
                           events.insert(qint32(r.integer(0)), {qint32(r.integer(1)), qint32(r.integer(2)),
                                                                qint32(r.integer(3)), r.isNull(4) ? -1 : r.integer(4)});
                       });

    // The events whose node the user removed go, with everything hung on them; those another
    // copy added meanwhile stay. The rest are numbered by date and start.
    if (w.eventsEdited) {
        QList<qint32> gone;
        for (qint32 eventRef : w.removedEvents)
            if (events.contains(eventRef) && !gone.contains(eventRef))
                gone.append(eventRef);
        // Their rows locked first, so a booking or attendance being written under one of them
        // ends before and goes with it.
        DeleteRecordParts(records::Course, courseRef, records::Event, gone);
        for (qint32 eventRef : std::as_const(gone))
            events.remove(eventRef);
        QList<qint32> dateOrder = events.keys();
        sortByDate(dateOrder, events);
        numberEvents(dateOrder, events);
        out.eventsDiffer = w.events != dateOrder;
    }

    const auto live = [&](qint32 eventRef) {
        return eventRef <= 0 || (eventsRead ? events.contains(eventRef) : heldEvents.contains(eventRef));
    };
    QList<Attendee> kept;
    for (const Attendee& a : std::as_const(came)) {
        if (live(a.eventRef)) {
            kept.append(a);
        } else {
            noteGoneEvent(out, a.eventRef);
            out.attendanceLost = true;
        }
    }
    came.swap(kept);
    // In the order of the table's key: the engine walks its index once.
    const auto keyOrder = [](const Attendee& a, const Attendee& b) {
        return std::pair(a.eventRef, a.contactRef) < std::pair(b.eventRef, b.contactRef);
    };
    std::sort(went.begin(), went.end(), keyOrder);
    std::sort(came.begin(), came.end(), keyOrder);
    // Held before any row of theirs is deleted, as their own deletes lock them first.
    const QList<Attendee> there = holdAttendees(courseRef, came);
    if (there.size() != came.size()) {
        const QSet<Attendee> found(there.cbegin(), there.cend());
        QSet<qint32> named;
        for (const Attendee& a : std::as_const(came))
            if (!found.contains(a) && !named.contains(a.contactRef)) {
                named.insert(a.contactRef);
                out.goneStudents.append(a);
            }
        out.attendanceLost = true;
    }
    deleteAttendance(courseRef, went);
    insertMissingAttendance(courseRef, there);

    // Bookings: those that went are deleted; those that came pass the clash test in node order.
    if (w.bookingScope.isEmpty())
        return out;
    const QSet<TreeBooking> stored = storedBookings(courseRef);
    QSet<TreeBooking> held;
    for (const BookingNode& b : w.booked)
        if (events.contains(b.booking.eventRef))
            held.insert(b.booking);
    QList<TreeBooking> unbooked;
    for (const TreeBooking& b : stored)
        if (w.bookingScope.contains(b) && !held.contains(b))
            unbooked.append(b);
    deleteBookings(courseRef, unbooked);
    QSet<TreeBooking> made;
    for (const BookingNode& node : w.booked) {
        const TreeBooking& b = node.booking;
        if (!events.contains(b.eventRef) || !heldEvents.contains(b.eventRef)) {
            noteGoneEvent(out, b.eventRef);
            out.bookingsLost = true;
            continue;
        }
        if (stored.contains(b) || made.contains(b))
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

// What the save passed over, named by the nodes the user saw.
RemovedMeanwhile removedOf(const TreeSaved& saved, const ctl::TreeView& tree)
{
    RemovedMeanwhile out;
    out.attendance = saved.attendanceLost;
    out.bookings = saved.bookingsLost;
    for (qint32 eventRef : saved.goneEvents) {
        const ctl::TreeNode* node = tree.findNode(restree::NodeKey::event(eventRef).text());
        out.names.append(node ? RemovedEventName(node->text()) : QStringLiteral("An event"));
    }
    for (const Attendee& a : saved.goneStudents) {
        const ctl::TreeNode* node = tree.findNode(restree::NodeKey::attendance(a.contactRef, a.eventRef).text());
        out.names.append(RemovedStudentName(node ? node->text() : QStringLiteral("A student")));
    }
    return out;
}

// Of wanted, those not among there, in the order given.
QList<qint32> missingFrom(const QList<qint32>& wanted, const QList<qint32>& there)
{
    const QSet<qint32> found(there.cbegin(), there.cend());
    QList<qint32> out;
    for (qint32 key : wanted)
        if (!found.contains(key) && !out.contains(key))
            out.append(key);
    return out;
}

// Of wanted, those among there, in the order given.
QList<qint32> keptOf(const QList<qint32>& wanted, const QList<qint32>& there)
{
    const QSet<qint32> found(there.cbegin(), there.cend());
    QList<qint32> out;
    for (qint32 key : wanted)
        if (found.contains(key))
            out.append(key);
    return out;
}

const char* const kStampProperty = "courseChangeStamp";

} // namespace

qint64 EventTreeStamp(const ctl::TreeView& tree)
{
    const QVariant stamp = tree.property(kStampProperty);
    return stamp.isValid() ? stamp.toLongLong() : -1;
}

void SetEventTreeStamp(ctl::TreeView& tree, qint64 stamp)
{
    tree.setProperty(kStampProperty, stamp);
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
    // Only the ticks the person changed since the lists were read are written.
    QList<qint32> chars;
    if (save.usedChar)
        for (const ctl::ListItem* item : save.usedChar->items()) {
            const qint32 key = LeadingNumber(item->key().mid(1));
            if (!chars.contains(key))
                chars.append(key);
        }
    const KeyChanges charChanges = save.usedChar ? ChangesSinceRead(KeysAsRead(*save.usedChar), chars) : KeyChanges();
    const QList<qint32> folders = save.catList ? folders::TickedLinks(*save.catList) : QList<qint32>();
    const KeyChanges folderChanges = save.catList ? ChangesSinceRead(KeysAsRead(*save.catList), folders) : KeyChanges();
    // Folders and characteristics another copy deleted meanwhile: the course is saved without
    // them.
    QList<qint32> goneFolders, goneChars;
    TreeWrite tree;
    if (eventTree)
        tree = evtree::editedTree(*eventTree);

    const qint64 treeStamp = save.masterResourceList ? EventTreeStamp(*save.masterResourceList) : -1;

    const QString proc = QStringLiteral("ADO_Course_SaveCourseEditor");
    qint32 result = -1;
    qint64 stamp = -1;
    qint64 savedStamp = -1;
    TreeSaved saved;
    const bool ok = RunInTransaction(proc, [&] {
        result = -1;
        stamp = -1;
        savedStamp = -1;
        saved = TreeSaved();
        goneFolders.clear();
        goneChars.clear();
        out.stored = CourseStored();
        ado::Connection& db = DBConnection();
        // Another course of the title and reference the course has once saved; only a save
        // that changes either can make one.
        const DuplicateTest duplicateTest = courseDuplicateTest(save, save.shown, QStringLiteral("Courses"));
        const auto duplicate = [&] {
            return !duplicateTest.sql.isEmpty()
                   && db.scalar(QStringLiteral("SELECT COUNT(*) FROM Courses WHERE CourseRef = ? AND ")
                                    + duplicateTest.sql,
                                QVariantList{save.courseRef} + duplicateTest.values)
                              .toInt()
                          > 0;
        };
        // One statement rather than three (a round trip each on the server): the update itself
        // tests for the duplicate and gives the stamp (RETURNING; a data source's driver may not
        // answer it).
        const bool oneTrip = db.engine() != ado::Engine::Odbc;
        if (!oneTrip && duplicate()) {
            result = 0;
            return; // nothing written: the commit ends an empty unit
        }
        // The folders first, as a folder delete takes them before the courses it deletes.
        QList<qint32> foldersThere;
        if (save.catList) {
            foldersThere = folders::heldFolders(courseFolders(), folders);
            goneFolders = missingFrom(folders, foldersThere);
        }
        // Only the columns the person changed: another copy's change to any other stands. With
        // none changed the row is still updated (to itself), found and locked.
        const ChangedUpdate update = ChangedColumnsUpdate(records::Course, save.courseRef,
                                                          courseEdits(save, save.shown));
        // The row updated is locked until the commit: the stamp read under that lock is the one
        // of the last writer of the course's rows, one still in flight having been waited for.
        int updated = 0;
        if (oneTrip && update.changed == 0 && duplicateTest.sql.isEmpty()) {
            // Nothing of the row to write: locked as for an update and its stamp read. Updated
            // to itself, SQLite would rewrite the row and each of its indexes, pages the commit
            // then writes for nothing.
            const RecordsetPtr rs = ado::lockAndReadRow(db, QLatin1String(records::Course.table),
                                                        QLatin1String(records::Course.key), save.courseRef,
                                                        QStringLiteral("ChangeStamp"));
            if (!rs->eof()) {
                stamp = rs->value(QStringLiteral("ChangeStamp")).toLongLong(); // none read as 0, as the tree reads it
                updated = 1;
            }
        } else if (oneTrip) {
            updated = db.readColumns(
                update.sql + (duplicateTest.sql.isEmpty() ? QString() : QStringLiteral(" AND NOT ") + duplicateTest.sql)
                    + QStringLiteral(" RETURNING ChangeStamp"),
                update.values + duplicateTest.values,
                [&](const ado::RowView& row) { stamp = row.isNull(0) ? 0 : row.integer(0); });
        }
        if (updated == 0) {
            // A duplicate or a course gone, told apart as ever.
            if (oneTrip && duplicate()) {
                result = 0;
                return; // nothing written
            }
            UpdateByKey(update.sql, update.values);
            stamp = db.scalar(QStringLiteral("SELECT ChangeStamp FROM Courses WHERE CourseRef = ?"), {save.courseRef})
                        .toLongLong();
        }
        NoteCourseLocked(save.courseRef);
        if (save.usedChar) {
            const QList<qint32> there = HeldRecords(records::CourseCharacteristic, chars);
            goneChars = missingFrom(chars, there);
            writeCourseCharChanges(save.courseRef, keptOf(charChanges.added, there), charChanges.removed);
        }
        // The unit's last write goes with the stamp's read and the COMMIT's note.
        std::vector<ado::Connection::Read> last;
        if (save.catList)
            folders::writeLinkChanges(courseFolders(), save.courseRef, keptOf(folderChanges.added, foldersThere),
                                      folderChanges.removed, eventTree ? nullptr : &last);
        // Events kept in an order of the user's are numbered by date all the same.
        if (eventTree)
            saved = saveTree(save.courseRef, tree, out.events.refusals);
        // What this save's own writes made of the stamp (triggers move it a statement), read
        // in the COMMIT's note's round trip, and the lists as stored, another copy's links
        // among them, for the editor to show.
        last.push_back({QStringLiteral("SELECT ChangeStamp, Title, Description, Fee, \"Limit\", ReferenceID FROM "
                                       "Courses WHERE CourseRef = ?"),
                        {save.courseRef},
                        [&](const ado::RowView& row) {
                            savedStamp = row.integer(0);
                            out.stored.course = courseFieldsOf(row, 1);
                        },
                        {}});
        const auto readInto = [&](const QString& query, std::optional<QList<qint32>>& into) {
            into.emplace();
            last.push_back({query,
                            {save.courseRef},
                            [&into](const ado::RowView& row) { into->append(qint32(row.integer(0))); },
                            {}});
        };
        if (save.catList)
            readInto(QStringLiteral("SELECT CourseHierarchyRef FROM CoursesRelationships WHERE CourseRef = ? ORDER "
                                    "BY CourseHierarchyRef"),
                     out.stored.folders);
        if (save.usedChar)
            readInto(QStringLiteral("SELECT ConcessionRef FROM CourseChar WHERE CourseRef = ? ORDER BY ConcessionRef"),
                     out.stored.chars);
        db.readColumnsBeforeCommit(last);
        result = save.courseRef;
    });
    out.result = ok ? result : KeyAfterFailure();
    if (!ok || result <= 0)
        out.stored = CourseStored();
    out.stored.folderGone = !goneFolders.isEmpty();
    if (ok && result > 0) {
        for (qint32 href : std::as_const(goneFolders)) {
            const ctl::TreeNode* node = save.catList->findNode(QLatin1Char('!') + QString::number(href));
            out.removed.links.append(RemovedFolderName(node ? node->text() : QString()));
        }
        for (qint32 concessionRef : std::as_const(goneChars)) {
            const ctl::ListItem* item = save.usedChar->findItem(QLatin1Char('!') + QString::number(concessionRef));
            out.removed.links.append(RemovedCharacteristicName(item ? item->text() : QString()));
        }
    }
    out.events.saved = ok && result > 0 && eventTree;
    if (out.events.saved)
        out.events.removed = removedOf(saved, *eventTree);
    if (ok && result > 0 && save.masterResourceList) {
        // Another copy changed the course's rows since the tree was read: it shows them.
        const bool behind = stamp != treeStamp;
        out.events.reread = behind || out.events.removed.any()
                            || (out.events.saved && (tree.showsOtherwise || saved.booked || saved.eventsDiffer));
        out.events.renumbered = out.events.saved && tree.eventsEdited && !out.events.reread;
        // Kept, the tree shows what is stored, this save's writes included.
        if (!out.events.reread)
            out.events.stamp = savedStamp;
    }
    // Told only when the rest was saved.
    out.events.incomplete = out.events.incomplete && out.result > 0;
    if (!out.events.saved)
        out.events.refusals.clear();
    return out;
}

// ---------------------------------------------------------------- statement helpers

void coursedb::studentAttended(qint32 courseRef, qint32 eventRef, qint32 contactRef)
{
    touchCourse(courseRef);
    holdEvent(courseRef, eventRef);
    HoldRecord(records::Contact, contactRef);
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

QList<Attendee> coursedb::holdAttendees(qint32 courseRef, const QList<Attendee>& rows)
{
    if (rows.isEmpty())
        return {};
    // Each once: "All attended" names one event and thousands of contacts.
    QList<qint32> events, contacts;
    QSet<qint32> eventsSeen, contactsSeen;
    contacts.reserve(rows.size());
    contactsSeen.reserve(rows.size());
    for (const Attendee& a : rows) {
        if ((events.isEmpty() || events.last() != a.eventRef) && !eventsSeen.contains(a.eventRef)) {
            eventsSeen.insert(a.eventRef);
            events.append(a.eventRef);
        }
        if (a.contactRef > 0 && !contactsSeen.contains(a.contactRef)) {
            contactsSeen.insert(a.contactRef);
            contacts.append(a.contactRef);
        }
    }
    holdCourse(courseRef);
    const QList<qint32> heldEvents = HeldRecords(records::Event, events);
    const QList<qint32> heldContacts = HeldRecords(records::Contact, contacts);
    const auto named = [](const QList<qint32>& keys) {
        return std::count_if(keys.cbegin(), keys.cend(), [](qint32 key) { return key > 0; });
    };
    if (heldEvents.size() == named(events) && heldContacts.size() == contacts.size())
        return rows;
    const QSet<qint32> eventsThere(heldEvents.cbegin(), heldEvents.cend());
    const QSet<qint32> contactsThere(heldContacts.cbegin(), heldContacts.cend());
    QList<Attendee> out;
    for (const Attendee& a : rows)
        if ((a.eventRef <= 0 || eventsThere.contains(a.eventRef))
            && (a.contactRef <= 0 || contactsThere.contains(a.contactRef)))
            out.append(a);
    return out;
}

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
    db.execute(deleteWhere + QLatin1Char(' ') + ado::numberListCondition(db.dialect(), column), values);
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
    holdCourse(courseRef);
    HoldRecords(records::CourseCharacteristic, concessionRefs);
    DBConnection().execute(QStringLiteral("DELETE FROM CourseChar WHERE CourseRef = ?"), {courseRef});
    if (concessionRefs.isEmpty())
        return;
    ado::Connection& db = DBConnection();
    db.execute(QStringLiteral("INSERT INTO CourseChar (CourseRef, ConcessionRef) SELECT CAST(? AS INTEGER), l.n FROM ")
                   + ado::numberListSql(db.dialect()) + QStringLiteral(" AS l"),
               {courseRef, ado::numberListValue(db.dialect(), concessionRefs)});
}

void coursedb::writeCourseCharChanges(qint32 courseRef, const QList<qint32>& added, const QList<qint32>& removed)
{
    if (added.isEmpty() && removed.isEmpty())
        return;
    holdCourse(courseRef);
    deleteWhereIn(QStringLiteral("DELETE FROM CourseChar WHERE CourseRef = ? AND"), {courseRef},
                  QStringLiteral("ConcessionRef"), removed);
    if (added.isEmpty())
        return;
    // One another copy gave the course meanwhile is not given twice.
    ado::Connection& db = DBConnection();
    db.execute(QStringLiteral("INSERT INTO CourseChar (CourseRef, ConcessionRef) SELECT CAST(? AS INTEGER), l.n FROM ")
                   + ado::numberListSql(db.dialect())
                   + QStringLiteral(" AS l WHERE NOT EXISTS (SELECT 1 FROM CourseChar c WHERE c.CourseRef = ? AND "
                                    "c.ConcessionRef = l.n)"),
               {courseRef, ado::numberListValue(db.dialect(), added), courseRef});
}

// ---------------------------------------------------------------- what another copy removed

namespace {

// "a, b and c"
QString namesText(const QStringList& names)
{
    QString out = names.first();
    for (qsizetype i = 1; i < names.size(); ++i)
        out += (i + 1 == names.size() ? QStringLiteral(" and ") : QStringLiteral(", ")) + names.at(i);
    return out;
}

QString removedByAnotherUser(const QStringList& names)
{
    QString text = namesText(names);
    text[0] = text.at(0).toUpper();
    return text + (names.size() == 1 ? QStringLiteral(" was") : QStringLiteral(" were"))
           + QStringLiteral(" removed by another user: ");
}

} // namespace

QString RemovedMeanwhileText(const RemovedMeanwhile& removed)
{
    QStringList sentences;
    if (!removed.names.isEmpty()) {
        QStringList what;
        if (removed.attendance || (!removed.bookings && !removed.results))
            what << QStringLiteral("attendance");
        if (removed.bookings)
            what << QStringLiteral("bookings");
        if (removed.results)
            what << QStringLiteral("results");
        const bool plural = what.size() > 1 || what.first() != QLatin1String("attendance");
        sentences << removedByAnotherUser(removed.names) + QStringLiteral("their ") + namesText(what)
                         + (plural ? QStringLiteral(" were") : QStringLiteral(" was")) + QStringLiteral(" not saved.");
    }
    if (!removed.links.isEmpty())
        sentences << removedByAnotherUser(removed.links) + QStringLiteral("the course was saved without ")
                         + (removed.links.size() == 1 ? QStringLiteral("it.") : QStringLiteral("them."));
    return sentences.join(QLatin1Char(' '));
}

QString RemovedFolderName(const QString& nodeText)
{
    return nodeText.isEmpty() ? QStringLiteral("a folder") : QStringLiteral("folder '") + nodeText + QLatin1Char('\'');
}

QString RemovedCharacteristicName(const QString& itemText)
{
    return itemText.isEmpty() ? QStringLiteral("a characteristic")
                              : QStringLiteral("characteristic '") + itemText + QLatin1Char('\'');
}

QString RemovedEventName(const QString& nodeText)
{
    // "Event " n, then " on " and the date as DD/MM/YYYY when it has one.
    const qsizetype on = nodeText.indexOf(QLatin1String(" on "));
    if (on < 0)
        return nodeText;
    const QDate date = QDate::fromString(nodeText.mid(on + 4), QStringLiteral("dd/MM/yyyy"));
    if (!date.isValid())
        return nodeText;
    return nodeText.left(on) + QStringLiteral(" (") + QLocale().toString(date, QStringLiteral("d MMM yyyy"))
           + QLatin1Char(')');
}

QString RemovedStudentName(const QString& text)
{
    QString name = text;
    if (name.endsWith(evtree::kNotEnrolled))
        name.chop(evtree::kNotEnrolled.size());
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}
