#include "core/DeleteOrders.h"

#include "core/DbRetry.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "platform/ado/Dialect.h"

#include <QHash>
#include <QSet>
#include <cstring>
#include <functional>
#include <utility>

bool RecordTable::operator==(const RecordTable& other) const
{
    return std::strcmp(table, other.table) == 0 && std::strcmp(key, other.key) == 0;
}

namespace {

// The keys that name a record, each once, in the order given.
QList<qint32> keysNamingRecords(const QList<qint32>& keys)
{
    QList<qint32> out;
    QSet<qint32> seen;
    out.reserve(keys.size());
    seen.reserve(keys.size());
    for (qint32 key : keys)
        if (key > 0 && !seen.contains(key)) {
            seen.insert(key);
            out.append(key);
        }
    return out;
}

} // namespace

const QList<ChildRows>& ChildRowTables()
{
    using enum WhenRecordGoes;
    using namespace records;
    // A delete takes the tables in DeleteTableOrder, whatever their order here.
    static const QList<ChildRows> rows{
        // A course keeps its money record and waiting list; a report's selection is made afresh.
        {Course, "CourseExams", "CourseRef", Deleted},
        {Course, "StudentExams", "CourseRef", Deleted},
        {Course, "StaffEmployed", "CourseRef", Deleted},
        {Course, "FacilitiesEmployed", "CourseRef", Deleted},
        {Course, "VenuesEmployed", "CourseRef", Deleted},
        {Course, "AttendanceRecord", "CourseRef", Deleted},
        {Course, "StudentsEnrolled", "CourseRef", Deleted},
        {Course, "CourseVenues", "CourseRef", Deleted},
        {Course, "CourseFacilities", "CourseRef", Deleted},
        {Course, "CourseStaff", "CourseRef", Deleted},
        {Course, "CourseEvents", "CourseRef", Deleted},
        {Course, "CoursesRelationships", "CourseRef", Deleted},
        {Course, "CourseChar", "CourseRef", Deleted},
        {Course, "Transactions", "CourseRef", Stay},
        {Course, "CreditCardTransaction", "CourseRef", Stay},
        {Course, "WaitingList", "CourseRef", Stay},
        {Course, "CourseSubset", "CourseRef", Stay},

        // An event's bookings and attendance name its key in EventNo.
        {Event, "StaffEmployed", "EventNo", Deleted},
        {Event, "AttendanceRecord", "EventNo", Deleted},
        {Event, "FacilitiesEmployed", "EventNo", Deleted},
        {Event, "VenuesEmployed", "EventNo", Deleted},

        // Folder 0 is the root level. A folder's subfolders are folders: its delete takes its
        // whole subtree with their links, and the items filed nowhere else (core/FolderODBC).
        {CourseFolder, "CoursesRelationships", "CourseHierarchyRef", Deleted, "CourseHierarchyRef <> 0"},
        {CourseFolder, "CoursesHierarchy", "Parent", Deleted, "Parent <> 0"},

        {CourseCharacteristic, "CourseChar", "ConcessionRef", Deleted},

        // A negative staff booking is one "to be appointed" for its role, naming no contact. A
        // report's selection (Ref) is made afresh.
        {Contact, "StudentsEnrolled", "ContactRef", Deleted},
        {Contact, "AttendanceRecord", "ContactRef", Deleted},
        {Contact, "StaffEmployed", "ContactRef", Deleted, "ContactRef > 0"},
        {Contact, "CourseStaff", "ContactRef", Deleted},
        {Contact, "StudentExams", "ContactRef", Deleted},
        {Contact, "Groups", "ContactRef", Deleted},
        {Contact, "ContactConcession", "ContactRef", Deleted},
        {Contact, "ContactRoles", "ContactRef", Deleted},
        {Contact, "AppliedAttributes", "AppliesToRef", Deleted, "RefSection = 1"},
        {Contact, "Contacts", "ContactContactRef", FallsBack, nullptr, "1"},
        {Contact, "Transactions", "ContactRef", Stay},
        {Contact, "CreditCardTransaction", "ContactRef", Stay},
        {Contact, "WaitingList", "ContactRef", Stay},
        {Contact, "IssuedAwards", "ContactRef", Stay},
        {Contact, "Audit_AwardsIssued", "ContactRef", Stay},
        {Contact, "Ref", "ContactRef", Stay},

        // A role type with bookings is kept: its delete tests for them with its row held.
        {RoleType, "ContactRoles", "RoleTypeRef", Deleted},
        {RoleType, "CourseStaff", "RoleTypeRef", Refuses},
        {RoleType, "StaffEmployed", "RoleTypeRef", Refuses},

        {Characteristic, "OrganChars", "ConcessionRef", Deleted},
        {Characteristic, "ContactConcession", "ConcessionRef", Deleted},

        {GroupType, "Groups", "LinkRef", Deleted},
        {GroupType, "GroupNames", "LinkRef", Deleted},
        {Group, "Groups", "GroupRef", Deleted},

        {Attribute, "AppliedAttributes", "AttributeRef", Deleted},
        {Attribute, "CustomAttributeValues", "AttributeRef", Deleted},
        {AttributeValue, "AppliedAttributes", "AttributeValueRef", Deleted},

        {Organisation, "Contacts", "OrganRef", FallsBack, nullptr, "1"},
        {Organisation, "Venues", "OrganRef", FallsBack, nullptr, "1"},
        {Organisation, "Facilities", "OrganRef", FallsBack, nullptr, "1"},
        {Organisation, "Exam", "OrganRef", FallsBack, nullptr, "1"},
        {Organisation, "OrganChars", "OrganRef", Deleted},
        {Organisation, "AwardNames", "Board", FallsBack, nullptr, "0"},

        // A course's own list of venues and facilities, which only its duplicate reads, names
        // none that is gone: a copy would name it again.
        {Venue, "Exam", "VenueRef", FallsBack, nullptr, "1"},
        {Venue, "VenuesEmployed", "VenueRef", Deleted},
        {Venue, "CourseVenues", "VenueRef", Deleted},
        {Facility, "FacilitiesEmployed", "FacilityRef", Deleted},
        {Facility, "CourseFacilities", "FacilityRef", Deleted},

        // An assessment's award rows are kept, as designed.
        {Assessment, "StudentExams", "ExamRef", Deleted},
        {Assessment, "CourseExams", "ExamRef", Deleted},
        {Assessment, "Awards", "ExamRef", Stay},
        {Subject, "Exam", "ExamNameRef", FallsBack, nullptr, "1"},
        {AssessmentType, "Exam", "ExamTypeRef", FallsBack, nullptr, "1"},

        // Issued awards and their audit copies record what was handed out.
        {Award, "Awards", "AwardRef", Deleted},
        {Award, "IssuedAwards", "AwardRef", Stay},
        {Award, "Audit_AwardsIssued", "AwardRef", Stay},

        {Document, "ReportRelationships", "ReportRef", Deleted},
        {Document, "AwardNames", "ReportRef", FallsBack, nullptr, "1"},
        {DocumentFolder, "ReportRelationships", "ReportHierarchyRef", Deleted, "ReportHierarchyRef <> 0"},
        {DocumentFolder, "ReportHierarchy", "Parent", Deleted, "Parent <> 0"},

        // The look-up lists name no rows that go with them: what named an entry names "none".
        {Title, "Contacts", "Cust_Designation", FallsBack, nullptr, "1"},
        {Town, "Contacts", "Cust_City", FallsBack, nullptr, "1"},
        {Town, "Organisations", "City", FallsBack, nullptr, "1"},
        {County, "Contacts", "Cust_County", FallsBack, nullptr, "1"},
        {County, "Organisations", "County", FallsBack, nullptr, "1"},
        {Country, "Contacts", "Cust_Country", FallsBack, nullptr, "1"},
        {Country, "Organisations", "Country", FallsBack, nullptr, "1"},
        {EthnicGroup, "Contacts", "Cust_Ethnicgroup", FallsBack, nullptr, "1"},

        // The card log is never deleted; a payment with no card part names none (0).
        {CardPayment, "Transactions", "CreditCardRef", Stay, "CreditCardRef > 0"},
    };
    return rows;
}

QList<qint32> HeldRecords(const RecordTable& record, const QList<qint32>& keys)
{
    const QList<qint32> wanted = keysNamingRecords(keys);
    // What this transaction holds already stays held until it ends.
    const QList<qint32> asked = NotYetHeld(record.table, wanted);
    const QList<qint32> found = ado::lockRowsAgainstDelete(DBConnection(), QLatin1String(record.table),
                                                           QLatin1String(record.key), asked);
    NoteHeld(record.table, found);
    // Each key names one row: as many found as asked, every one is there.
    if (found.size() == asked.size())
        return wanted;
    QSet<qint32> gone(asked.cbegin(), asked.cend());
    for (qint32 key : found)
        gone.remove(key);
    QList<qint32> out;
    out.reserve(wanted.size() - gone.size());
    for (qint32 key : wanted)
        if (!gone.contains(key))
            out.append(key);
    return out;
}

void HoldRecords(const RecordTable& record, const QList<qint32>& keys)
{
    const QList<qint32> wanted = keysNamingRecords(keys);
    const QList<qint32> held = HeldRecords(record, wanted);
    if (held.size() != wanted.size()) {
        const QSet<qint32> there(held.cbegin(), held.cend());
        QList<qint32> gone;
        for (qint32 key : wanted)
            if (!there.contains(key))
                gone.append(key);
        throw RecordMissingError(record.table, gone);
    }
}

void HoldRecord(const RecordTable& record, qint32 key)
{
    HoldRecords(record, {key});
}

void HoldReferences(const RecordTable& record, const QList<qint32>& keys)
{
    const qint32 placeholder = PlaceholderKey(record);
    QList<qint32> named;
    for (qint32 key : keys)
        if (key != placeholder)
            named.append(key);
    HoldRecords(record, named);
}

qint32 PlaceholderKey(const RecordTable& record)
{
    if (!record.table || !record.key)
        return 0;
    for (const ChildRows& c : ChildRowTables()) {
        // A fallback of 0 names no row: the reference is simply left empty.
        const qint32 key = c.when == WhenRecordGoes::FallsBack && c.record == record ? QByteArray(c.fallback).toInt()
                                                                                     : 0;
        if (key > 0)
            return key;
    }
    return 0;
}

namespace {

bool sameTable(const char* a, const char* b)
{
    return QLatin1String(a).compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The relations whose delete takes a table's rows or asks for them first.
bool hangsOn(const ChildRows& c)
{
    return c.when == WhenRecordGoes::Deleted || c.when == WhenRecordGoes::FallsBack
           || c.when == WhenRecordGoes::Refuses;
}

// "column among the keys", one key as "= ?" as the statements of a delete always were, and
// its one bound value.
std::pair<QString, QVariant> keysCondition(const QString& column, const QList<qint32>& keys)
{
    const ado::Dialect dialect = DBConnection().dialect();
    if (keys.size() == 1)
        return {column + QStringLiteral(" = ?"), keys.first()};
    return {ado::numberListCondition(dialect, column), ado::numberListValue(dialect, keys)};
}

// The keys and every record of the same kind below them through a Deleted relation of the
// record's own table (a folder's subfolders, theirs, ...), each once.
QList<qint32> withRecordsBelow(const RecordTable& record, QList<qint32> keys)
{
    for (const ChildRows& c : ChildRowTables()) {
        if (!(c.record == record) || c.when != WhenRecordGoes::Deleted || !sameTable(c.table, record.table))
            continue;
        QSet<qint32> seen(keys.cbegin(), keys.cend());
        QList<qint32> level = keys;
        while (!level.isEmpty()) {
            const auto [condition, value] = keysCondition(QLatin1String(c.column), level);
            QList<qint32> below;
            DBConnection().readColumns(
                QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(QLatin1String(record.key), QLatin1String(record.table))
                    + condition + (c.naming ? QStringLiteral(" AND %1").arg(QLatin1String(c.naming)) : QString()),
                {value}, [&](const ado::RowView& row) {
                    const qint32 key = qint32(row.integer(0));
                    if (!seen.contains(key)) {
                        seen.insert(key);
                        below.append(key);
                    }
                });
            keys += below;
            level = below;
        }
    }
    return keys;
}

// One statement of a delete on a table: its condition with one bound value, and the change
// (empty: the rows are only locked, a record's own rows deleted at the end).
struct TableStep {
    QString condition;
    QVariant value;
    QString change; // "DELETE FROM t WHERE " or "UPDATE t SET c = f WHERE "
    QString column;
    // It changes rows of courses that a course's change stamp follows (CourseStampTables),
    // reached from another record than the course.
    bool stamps = false;
    // The change deletes the rows of one key of a column indexed alone.
    bool byIndexedKey = false;
};

bool isStampTable(const QString& table)
{
    return CourseStampTables().contains(table, Qt::CaseInsensitive);
}

// A delete's statements, table by table in DeleteTableOrder.
struct DeletePlan {
    QList<RecordKeys> sets; // with the records below them
    // The courses whose rows go while they stay, known by key (their parts' delete).
    QList<qint32> stamped;
    QList<std::pair<QString, QList<TableStep>>> tables;
    // The records whose delete moves the stamps of the courses its steps reach.
    QList<RecordKeys> stamping;
};

// What this transaction notes of a record's delete whose course stamps are moved already.
QByteArray stampsMovedOf(const RecordTable& record)
{
    return QByteArray("course stamps of ") + record.table;
}

// owner, when given, names the one course every record of given is a part of: its stamp is
// moved as a writer moves it, rather than looked for through the rows.
DeletePlan planDelete(const QList<RecordKeys>& given, const std::function<bool(const ChildRows&)>& wanted, bool ownRows,
                      qint32 owner)
{
    DeletePlan plan;
    for (const RecordKeys& set : given) {
        const QList<qint32> keys = withRecordsBelow(set.record, keysNamingRecords(set.keys));
        if (!keys.isEmpty())
            plan.sets.append({set.record, keys});
    }
    if (plan.sets.isEmpty())
        return plan;
    if (owner > 0)
        plan.stamped << owner;
    else if (!ownRows)
        for (const RecordKeys& set : std::as_const(plan.sets))
            if (set.record == records::Course)
                plan.stamped += set.keys;
    // A course's own delete needs no stamp; the other records' deletes stamp the courses whose
    // rows they take, unless that was done ahead of them in this transaction.
    const auto stamps = [&](const RecordKeys& set) {
        return owner <= 0 && !(set.record == records::Course)
               && !NotYetHeld(stampsMovedOf(set.record).constData(), set.keys).isEmpty();
    };
    for (const RecordKeys& set : std::as_const(plan.sets))
        if (stamps(set))
            plan.stamping.append(set);
    for (const QString& table : DeleteTableOrder()) {
        const QByteArray name = table.toLatin1();
        const bool stampTable = isStampTable(table);
        QList<TableStep> steps;
        for (const RecordKeys& set : std::as_const(plan.sets)) {
            const bool stamping = stampTable && stamps(set);
            // A record's own rows in a table the stamp follows (an event's) are rows of courses.
            if (ownRows && sameTable(set.record.table, name.constData())) {
                const auto [condition, value] = keysCondition(QLatin1String(set.record.key), set.keys);
                steps.append({condition, value, QString(), QLatin1String(set.record.key), stamping});
            }
            for (const ChildRows& c : ChildRowTables()) {
                if (!(c.record == set.record) || !sameTable(c.table, name.constData()) || !hangsOn(c) || !wanted(c))
                    continue;
                auto [condition, value] = keysCondition(QLatin1String(c.column), set.keys);
                if (c.naming)
                    condition += QStringLiteral(" AND %1").arg(QLatin1String(c.naming));
                if (c.when == WhenRecordGoes::Refuses)
                    condition += QStringLiteral(" AND NOT (%1)").arg(LivingRowCondition(c.table));
                const QString change = c.when == WhenRecordGoes::FallsBack
                                           ? QStringLiteral("UPDATE %1 SET %2 = %3 WHERE ")
                                                 .arg(table, QLatin1String(c.column), QLatin1String(c.fallback))
                                           : QStringLiteral("DELETE FROM %1 WHERE ").arg(table);
                const bool byIndexedKey = c.when == WhenRecordGoes::Deleted && set.keys.size() == 1
                                          && IndexedAlone(c.table, c.column);
                steps.append({condition, value, change, QLatin1String(c.column), stamping, byIndexedKey});
            }
        }
        plan.tables.append({table, steps});
    }
    return plan;
}

// An assignment that changes nothing: the course rows a delete reaches are locked by an update
// (SQLite's write lock), their stamps left to the triggers.
constexpr char kUnchanged[] = "ChangeStamp = ChangeStamp";

// Locks the courses whose rows the plan's steps change (their triggers move the stamps), in
// one statement, each course row in the order of the table as every delete takes rows; then
// those known by key.

void moveStamps(const DeletePlan& plan)
{
    for (qint32 courseRef : plan.stamped)
        LockCourseForChange(courseRef);
    QStringList courses;
    QVariantList values;
    for (const auto& [table, steps] : plan.tables)
        for (const TableStep& step : steps)
            if (step.stamps) {
                courses << QStringLiteral("SELECT CourseRef FROM %1 WHERE %2").arg(table, step.condition);
                values << step.value;
            }
    for (const RecordKeys& set : plan.stamping)
        NoteHeld(stampsMovedOf(set.record).constData(), set.keys);
    if (courses.isEmpty())
        return;
    ado::updateRowsInTableOrder(DBConnection(), QLatin1String(records::Course.table),
                                QLatin1String(records::Course.key), QLatin1String(kUnchanged),
                                courses.join(QStringLiteral(" UNION ALL ")), values);
}

void runDelete(const QList<RecordKeys>& given, const std::function<bool(const ChildRows&)>& wanted, bool ownRows,
               qint32 owner = 0)
{
    const DeletePlan plan = planDelete(given, wanted, ownRows, owner);
    if (plan.sets.isEmpty())
        return;
    ado::Connection& db = DBConnection();
    for (const auto& [table, steps] : plan.tables) {
        // The courses' rows are locked at their table's turn, before the rows of any record a
        // writer holds after its course.
        if (sameTable(records::Course.table, table.toLatin1().constData()))
            moveStamps(plan);
        if (steps.isEmpty())
            continue;
        // The table's one change deletes a key's rows by its own index: the DELETE takes them
        // in table order itself, with no lock of them before (which would read and mark each
        // row a second time).
        if (steps.size() == 1 && steps.first().byIndexedKey && ado::deleteByKeyTakesTableOrder(db.dialect())) {
            db.execute(steps.first().change + steps.first().condition, {steps.first().value});
            continue;
        }
        // Every row the delete touches in the table is locked by one statement, in one order;
        // the changes after it see the rows as a unit it waited for left them.
        QStringList conditions;
        QVariantList values;
        for (const TableStep& step : steps) {
            conditions << QLatin1Char('(') + step.condition + QLatin1Char(')');
            values << step.value;
        }
        const bool found = ado::lockRowsInTableOrder(db, table, steps.first().column,
                                                     conditions.join(QStringLiteral(" OR ")), values);
        // None there, none can come: a writer of a row under a record holds the record, which
        // this delete locked at its own table's turn, before any table of rows naming it.
        if (!found && ownRows)
            continue;
        for (const TableStep& step : steps)
            if (!step.change.isEmpty())
                db.execute(step.change + step.condition, {step.value});
    }
    if (!ownRows)
        return;
    // The records' own rows, locked above, go last.
    for (const QString& table : DeleteTableOrder())
        for (const RecordKeys& set : std::as_const(plan.sets))
            if (sameTable(set.record.table, table.toLatin1().constData())) {
                const auto [condition, value] = keysCondition(QLatin1String(set.record.key), set.keys);
                db.execute(QStringLiteral("DELETE FROM %1 WHERE ").arg(table) + condition, {value});
            }
}

} // namespace

bool IndexedAlone(const char* table, const char* column)
{
    // An event's bookings and attendance, by the event.
    static const std::pair<const char*, const char*> kIndexed[] = {
        {"AttendanceRecord", "EventNo"},
        {"StaffEmployed", "EventNo"},
        {"VenuesEmployed", "EventNo"},
        {"FacilitiesEmployed", "EventNo"},
    };
    for (const auto& [t, c] : kIndexed)
        if (sameTable(t, table) && sameTable(c, column))
            return true;
    return false;
}

const QStringList& DeleteTableOrder()
{
    static const QStringList order = [] {
        // Every table by its first mention in the table; a table ranks after the tables of the
        // records its rows name, and otherwise as first mentioned.
        QStringList tables;
        QHash<QString, QSet<QString>> before;
        const auto add = [&](const char* table) {
            const QString name = QLatin1String(table);
            for (const QString& t : std::as_const(tables))
                if (t.compare(name, Qt::CaseInsensitive) == 0)
                    return t;
            tables << name;
            return name;
        };
        for (const ChildRows& c : ChildRowTables()) {
            const QString record = add(c.record.table);
            const QString table = add(c.table);
            if (hangsOn(c) && record != table)
                before[table].insert(record);
        }
        // A delete reaching rows of courses locks the courses before it locks its own records,
        // as their writers lock the course before they hold the records the rows name.
        const QString courses = add(records::Course.table);
        for (const ChildRows& c : ChildRowTables())
            if (hangsOn(c) && isStampTable(QLatin1String(c.table)) && !(c.record == records::Course))
                before[add(c.record.table)].insert(courses);
        QStringList out;
        QSet<QString> placed;
        while (out.size() < tables.size()) {
            bool progressed = false;
            for (const QString& t : std::as_const(tables)) {
                if (placed.contains(t))
                    continue;
                bool ready = true;
                for (const QString& b : before.value(t))
                    ready = ready && placed.contains(b);
                if (!ready)
                    continue;
                out << t;
                placed.insert(t);
                progressed = true;
                break;
            }
            Q_ASSERT(progressed); // the table's relations have no loop but a table's own
            if (!progressed)
                break;
        }
        return out;
    }();
    return order;
}

QString LivingRowCondition(const char* table)
{
    QStringList parts;
    for (const ChildRows& c : ChildRowTables()) {
        if (!sameTable(c.table, table) || (c.when != WhenRecordGoes::Deleted && c.when != WhenRecordGoes::Refuses))
            continue;
        QString exists = QStringLiteral("EXISTS (SELECT 1 FROM %1 lp WHERE lp.%2 = %3.%4)")
                             .arg(QLatin1String(c.record.table), QLatin1String(c.record.key), QLatin1String(table),
                                  QLatin1String(c.column));
        if (c.naming)
            exists = QStringLiteral("(NOT (%1) OR %2)").arg(QLatin1String(c.naming), exists);
        parts << exists;
    }
    return parts.isEmpty() ? QStringLiteral("1 = 1") : parts.join(QStringLiteral(" AND "));
}

const QStringList& CourseStampTables()
{
    // The rows naming a course other than its classification (the folders it is filed in and
    // its characteristics, saved whole with its own fields) and a report's selection.
    static const QStringList tables = [] {
        QStringList out;
        for (const ChildRows& c : ChildRowTables()) {
            const QLatin1String table(c.table);
            if (c.record == records::Course && table != QLatin1String("CoursesRelationships")
                && table != QLatin1String("CourseChar") && table != QLatin1String("CourseSubset"))
                out << table;
        }
        return out;
    }();
    return tables;
}

namespace {
constexpr char kLocked[] = "lock Courses";
} // namespace

bool LockCourseForChange(qint32 courseRef)
{
    if (NotYetHeld(kLocked, {courseRef}).isEmpty())
        return true;
    NoteHeld(kLocked, {courseRef});
    if (!ado::lockRowAgainstChange(DBConnection(), QLatin1String(records::Course.table),
                                   QLatin1String(records::Course.key), courseRef))
        return false;
    // The row locked is held against a delete until the commit.
    NoteHeld(records::Course.table, {courseRef});
    return true;
}

void NoteCourseLocked(qint32 courseRef)
{
    NoteHeld(kLocked, {courseRef});
    NoteHeld(records::Course.table, {courseRef});
}

void DeleteRecordSets(const QList<RecordKeys>& sets)
{
    runDelete(
        sets, [](const ChildRows&) { return true; }, true);
}

void DeleteRecordsRows(const RecordTable& record, const QList<qint32>& keys)
{
    DeleteRecordSets({{record, keys}});
}

void DeleteRecordPart(const RecordTable& record, qint32 key, const RecordTable& part)
{
    runDelete(
        {{record, {key}}},
        [&](const ChildRows& c) {
            if (sameTable(c.table, part.table))
                return true;
            for (const ChildRows& p : ChildRowTables())
                if (p.record == part && sameTable(p.table, c.table))
                    return true;
            return false;
        },
        false);
}

void LockCoursesAhead(const RecordTable& record, qint32 key)
{
    moveStamps(planDelete(
        {{record, {key}}}, [](const ChildRows&) { return true; }, true, 0));
}

void DeleteRecordParts(const RecordTable& record, qint32 key, const RecordTable& part, const QList<qint32>& partKeys)
{
    runDelete(
        {{part, partKeys}}, [](const ChildRows&) { return true; }, true, record == records::Course ? key : 0);
}

void DeleteRecordRows(const RecordTable& record, qint32 key)
{
    DeleteRecordsRows(record, {key});
}

bool DeleteRecordInTransaction(const QString& procName, const RecordTable& record, qint32 key)
{
    return RunInTransaction(procName, [&] { DeleteRecordRows(record, key); });
}
