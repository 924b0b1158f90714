#include "core/DeleteOrders.h"

#include "core/DbRetry.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "platform/ado/Dialect.h"

#include <QSet>
#include <cstring>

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
    // Within a record, the rows its delete touches run in this order, its own row last.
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

        // Folder 0 is the root level; the folder delete takes a folder's subtree and links.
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

        // The course-level venues and facilities of a duplicated course keep their keys.
        {Venue, "Exam", "VenueRef", FallsBack, nullptr, "1"},
        {Venue, "VenuesEmployed", "VenueRef", Deleted},
        {Venue, "CourseVenues", "VenueRef", Stay},
        {Facility, "FacilitiesEmployed", "FacilityRef", Deleted},
        {Facility, "CourseFacilities", "FacilityRef", Stay},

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
    QList<qint32> found = ado::lockRowsAgainstDelete(DBConnection(), QLatin1String(record.table),
                                                     QLatin1String(record.key), asked);
    NoteHeld(record.table, found);
    const QSet<qint32> askedSet(asked.cbegin(), asked.cend());
    for (qint32 key : wanted)
        if (!askedSet.contains(key))
            found.append(key);
    const QSet<qint32> there(found.cbegin(), found.cend());
    QList<qint32> out;
    for (qint32 key : wanted)
        if (there.contains(key))
            out.append(key);
    return out;
}

void HoldRecords(const RecordTable& record, const QList<qint32>& keys)
{
    const QList<qint32> wanted = keysNamingRecords(keys);
    if (HeldRecords(record, wanted).size() != wanted.size())
        throw RecordMissingError();
}

void HoldRecord(const RecordTable& record, qint32 key)
{
    HoldRecords(record, {key});
}

void DeleteRecordsRows(const RecordTable& record, const QList<qint32>& keys)
{
    if (keys.isEmpty())
        return;
    ado::Connection& db = DBConnection();
    const QString table = QLatin1String(record.table);
    const QString key = QLatin1String(record.key);
    ado::lockRowsForUpdate(db, table, key, keys);
    // One record is named by "= ?", as the statements of a delete always were.
    const bool one = keys.size() == 1;
    const QString in = one ? QStringLiteral(" = ?") : QStringLiteral(" IN ") + ado::numberListSql(db.dialect());
    const QVariantList values{one ? QVariant(keys.first()) : ado::numberListValue(db.dialect(), keys)};
    for (const ChildRows& c : ChildRowTables()) {
        if (!(c.record == record))
            continue;
        const QString column = QLatin1String(c.column);
        if (c.when == WhenRecordGoes::Deleted)
            db.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(c.table), column) + in
                           + (c.naming ? QStringLiteral(" AND %1").arg(QLatin1String(c.naming)) : QString()),
                       values);
        else if (c.when == WhenRecordGoes::FallsBack)
            db.execute(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2")
                               .arg(QLatin1String(c.table), column, QLatin1String(c.fallback))
                           + in,
                       values);
    }
    db.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, key) + in, values);
}

void DeleteRecordRows(const RecordTable& record, qint32 key)
{
    DeleteRecordsRows(record, {key});
}

bool DeleteRecordInTransaction(const QString& procName, const RecordTable& record, qint32 key)
{
    return RunInTransaction(procName, [&] { DeleteRecordRows(record, key); });
}
