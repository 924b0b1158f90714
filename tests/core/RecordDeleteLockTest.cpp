// Every delete of a record with rows hanging on it, while another copy of the program saves
// that record: the save holds the record's row (its update) and adds a row hanging on it; the
// delete waits for the save to end and deletes that row too. The other copy is a thread with a
// connection of its own.
#include "TestSupport.h"

#include "contacts/ContactODBC.h"
#include "core/GlobalCode.h"
#include "courses/data/CourseODBC.h"
#include "documents/DocumentODBC.h"
#include "organisations/OrganisationODBC.h"
#include "platform/dialogs/Dialogs.h"

namespace {

struct DeleteCase {
    const char* name;
    const char* table; // the record's own row: its key column below
    const char* keyColumn;
    const char* make;  // makes the record, giving its key
    const char* child; // the row a save adds, with the key as its one value
    const char* childCount;
    bool (*remove)(qint32 key);
};

const DeleteCase kDeleteCases[] = {
    {"contact", "Contacts", "ContactRef",
     "INSERT INTO Contacts (Cust_Surname, Cust_Forename) VALUES ('Lee', 'Ann') RETURNING ContactRef",
     "INSERT INTO ContactConcession (ContactRef, ConcessionRef) VALUES (?, 1)",
     "SELECT COUNT(*) FROM ContactConcession WHERE ContactRef = ?", ADO_Contact_Delete},
    {"organisation", "Organisations", "OrganRef",
     "INSERT INTO Organisations (OrganName) VALUES ('Forge') RETURNING OrganRef",
     "INSERT INTO OrganChars (OrganRef, ConcessionRef) VALUES (?, 1)",
     "SELECT COUNT(*) FROM OrganChars WHERE OrganRef = ?", ADO_Organisation_Delete},
    {"course", "Courses", "CourseRef", "INSERT INTO Courses (Title) VALUES ('Welding') RETURNING CourseRef",
     "INSERT INTO CoursesRelationships (CourseRef, CourseHierarchyRef) VALUES (?, 0)",
     "SELECT COUNT(*) FROM CoursesRelationships WHERE CourseRef = ?", ADO_Course_DeleteCourse},
    // A course's events are deleted all together, keyed by the course.
    {"events", "CourseEvents", "CourseRef",
     "INSERT INTO CourseEvents (CourseRef, EventNo, EDate, TimeFrom, TimeTo) VALUES (77, 1, 20260105, 900, 1000) "
     "RETURNING CourseRef",
     "INSERT INTO VenuesEmployed (CourseRef, EventNo, VenueRef) VALUES (?, 1, 1)",
     "SELECT COUNT(*) FROM VenuesEmployed WHERE CourseRef = ?", ADO_Course_DeleteEvent_ALL},
    {"document", "Reports", "ReportRef", "INSERT INTO Reports (ReportName) VALUES ('Letter') RETURNING ReportRef",
     "INSERT INTO ReportRelationships (ReportRef, ReportHierarchyRef) VALUES (?, 0)",
     "SELECT COUNT(*) FROM ReportRelationships WHERE ReportRef = ?", ADO_Document_DeleteDoc},
    {"venue", "Venues", "VenueRef", "INSERT INTO Venues (Description) VALUES ('Hall') RETURNING VenueRef",
     "INSERT INTO VenuesEmployed (CourseRef, EventNo, VenueRef) VALUES (1, 1, ?)",
     "SELECT COUNT(*) FROM VenuesEmployed WHERE VenueRef = ?", ADO_Course_DeleteVenue},
    {"facility", "Facilities", "FacilityRef", "INSERT INTO Facilities (Name) VALUES ('Lathe') RETURNING FacilityRef",
     "INSERT INTO FacilitiesEmployed (CourseRef, EventNo, FacilityRef) VALUES (1, 1, ?)",
     "SELECT COUNT(*) FROM FacilitiesEmployed WHERE FacilityRef = ?", ADO_Course_DeleteFacility},
    {"assessment", "Exam", "ExamRef", "INSERT INTO Exam (ExamName) VALUES ('Theory') RETURNING ExamRef",
     "INSERT INTO StudentExams (CourseRef, ExamRef, ContactRef) VALUES (1, ?, 1)",
     "SELECT COUNT(*) FROM StudentExams WHERE ExamRef = ?", ADO_Course_DeleteExam},
    {"award", "AwardNames", "AwardRef", "INSERT INTO AwardNames (AwardName) VALUES ('Merit') RETURNING AwardRef",
     "INSERT INTO Awards (ExamRef, AwardRef) VALUES (1, ?)", "SELECT COUNT(*) FROM Awards WHERE AwardRef = ?",
     ADO_Course_DeleteExamAward},
};

using RecordDeleteLockTest = tbtest::DbTest;

TEST_P(RecordDeleteLockTest, ADeleteWaitsForASaveOfTheRecordAndLeavesNoRowOfIt)
{
    if (!m_ready)
        return;
    for (const DeleteCase& c : kDeleteCases) {
        SCOPED_TRACE(c.name);
        const qint32 key = db().scalar(QLatin1String(c.make)).toInt();
        ASSERT_GT(key, 0);
        // The save ends once the delete waits for it.
        tbtest::HeldByAnotherCopy save(
            m_settings,
            [&](ado::Connection& other) {
                other.execute(QStringLiteral("UPDATE %1 SET %2 = %2 WHERE %2 = ?")
                                  .arg(QLatin1String(c.table), QLatin1String(c.keyColumn)),
                              {key});
                other.execute(QLatin1String(c.child), {key});
            },
            [&] { tbtest::waitForALockWaiter(m_settings); });
        dlg::Responder r;
        EXPECT_TRUE(c.remove(key));
        EXPECT_TRUE(save.committed());
        EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(db().scalar(QLatin1String(c.childCount), {key}).toInt(), 0);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                                  .arg(QLatin1String(c.table), QLatin1String(c.keyColumn)),
                              {key})
                      .toInt(),
                  0);
    }
}

TB_ENGINE_TESTS(RecordDeleteLockTest);

} // namespace
