/*
 * Checks the rule that a unit of work may write only inside a transaction, since it may be run
 * again after a lost connection. The first test puts raw SQL through RunWithRetry and
 * RunInTransaction to see which statements are refused. The second calls the program's write
 * procedures one after another and expects no refusal. Those procedures share one set of rows and
 * build on each other, so the order of the table is part of the test. A refusal is noticed as a
 * message, which dlg::Responder collects.
 */
#include "CourseTestSupport.h"

#include "contacts/ContactODBC.h"
#include "core/DbRetry.h"
#include "core/FileIcons.h"
#include "core/MiscODBC.h"
#include "documents/DocumentODBC.h"
#include "organisations/OrganisationODBC.h"
#include "shell/UsersODBC.h"

using namespace coursetest;

namespace {

// A unit of work that writes outside a transaction could be run again after a lost connection
// with its write already stored; the test suite runs with the check that refuses such a write.
class WritesInTransactionTest : public CourseDbTest {};

// The check itself judges by what the engine did, however the text begins: a unit's write
// outside a transaction is refused (on SQLite before it runs, as compiled; on PostgreSQL by its
// command tag); inside one it runs; a read passes whatever words it holds; a test's own rows,
// written outside any unit, are not checked.
TEST_P(WritesInTransactionTest, AUnitThatWritesOutsideATransactionIsRefused)
{
    // Sent outside any unit, like the other setup statements, so the check lets it pass. The one
    // row that follows gives the UPDATE below something to change.
    exec(QStringLiteral("CREATE TABLE WriteProbe (Name TEXT)"));
    exec(QStringLiteral("INSERT INTO WriteProbe (Name) VALUES ('first')"));
    const auto written = [&] { return count(QStringLiteral("SELECT COUNT(*) FROM WriteProbe")); };
    // Only the first text begins with the word INSERT. The others open with WITH or a comment, so
    // a check that looked at the first word would miss them. The last one deletes nothing, as no
    // row is named none, and is still refused as a write.
    const char* const writes[] = {
        "INSERT INTO WriteProbe (Name) VALUES ('written')",
        "WITH made AS (SELECT 'written' AS Name) INSERT INTO WriteProbe (Name) SELECT Name FROM made",
        "/* one more */ INSERT INTO WriteProbe (Name) VALUES ('written')",
        "-- the names\nUPDATE WriteProbe SET Name = Name || '!'",
        "WITH gone AS (SELECT 'none' AS Name) DELETE FROM WriteProbe WHERE Name IN (SELECT Name FROM gone)",
    };
    for (const char* text : writes) {
        const QString sql = QLatin1String(text);
        SCOPED_TRACE(text);
        // Taken anew for each statement, because on PostgreSQL a refused write has already run and
        // may have left its row behind.
        const qint64 before = written();
        dlg::Responder r;
        // Refused again when run a second time.
        for (int run = 0; run < 2; ++run) {
            r.clear();
            // Cancel ends the unit instead of trying it again, so RunWithRetry returns false after
            // a single message. The answer is set again after each clear.
            r.answerMessage(dlg::Cancel);
            EXPECT_FALSE(RunWithRetry(QStringLiteral("Outside"), [&] { db().execute(sql); }));
            // An ASSERT, because the next line reads the first message and would go out of bounds
            // if there were none.
            ASSERT_EQ(r.messages().size(), 1);
            EXPECT_TRUE(r.messages()[0].text.contains(QStringLiteral("wrote outside a transaction: ") + sql));
        }
        // PostgreSQL reports what a statement did only after running it, so an unchanged row count
        // can be expected on SQLite alone.
        if (!isPostgres()) { // refused before it ran
            EXPECT_EQ(written(), before);
        }
        // The same through a prepared statement.
        r.clear();
        r.answerMessage(dlg::Cancel);
        // Prepared statements take another route to the engine, and the check has to cover that
        // one as well.
        EXPECT_FALSE(RunWithRetry(QStringLiteral("Outside"), [&] { db().prepareStatement(sql)->execute({}); }));
        EXPECT_EQ(r.messages().size(), 1);
    }

    // These hold the words of a write only in a comment or a string, and the last begins with WITH
    // just as two of the writes do. Searching the text for such words would refuse them wrongly.
    const char* const reads[] = {
        "SELECT COUNT(*) FROM WriteProbe",
        "/* INSERT INTO WriteProbe */ SELECT COUNT(*) FROM WriteProbe",
        "WITH n AS (SELECT Name FROM WriteProbe) SELECT COUNT(*) FROM n WHERE Name <> 'DELETE'",
    };
    for (const char* text : reads) {
        SCOPED_TRACE(text);
        dlg::Responder r;
        EXPECT_TRUE(RunWithRetry(QStringLiteral("Reading"), [&] {
            // Reads both by single value and row by row, the latter twice, so that repeating a
            // read is covered too. The rows themselves do not matter and are dropped.
            db().scalar(QLatin1String(text));
            for (int run = 0; run < 2; ++run)
                db().readColumns(QLatin1String(text), {}, [](const ado::RowView&) {});
        }));
        EXPECT_TRUE(r.messages().isEmpty()) << shown(r).join(u'\n').toStdString();
    }

    // Counted again here, since the refused writes above may have added rows on PostgreSQL.
    const qint64 before = written();
    const QString insert = QLatin1String(writes[1]);
    dlg::Responder r;
    // The same text that was refused above is accepted once a transaction surrounds it. This adds
    // one row and the plain exec after it adds another, hence before + 2.
    EXPECT_TRUE(RunInTransaction(QStringLiteral("Inside"), [&] { db().execute(insert); }));
    EXPECT_TRUE(r.messages().isEmpty());
    exec(insert);
    EXPECT_EQ(written(), before + 2);
}

// Each write procedure that once wrote outside a transaction, run with the check on: none is
// refused, and each stores what it is for.
TEST_P(WritesInTransactionTest, EveryWriteProcedureRunsInATransaction)
{
    const qint32 student = contact(QStringLiteral("Writer"));
    const qint32 courseRef = course(QStringLiteral("Pottery"));
    const qint32 eventRef = event(courseRef, 1, 20250106);
    const qint32 role = roleType(QStringLiteral("Tutor"));
    // The enrolment is needed by the account update further down and is deleted by
    // ADO_Course_RemoveStudent, so entries that rely on it must come before that one.
    enrol(courseRef, student);
    const qint32 examRef = insert(QStringLiteral("INSERT INTO Exam (ExamName, DateTo) VALUES ('Glazes', 20250301) "
                                                 "RETURNING ExamRef"));
    // Gives the exam update a row to work on; the removal that follows it then has to leave the
    // table empty.
    exec(QStringLiteral("INSERT INTO StudentExams (CourseRef, ExamRef, ContactRef) VALUES (?, ?, ?)"),
         {courseRef, examRef, student});
    const qint32 excludeRef = insert(QStringLiteral("INSERT INTO ExclusionDates (ReferenceID, DateFrom, DateTo) "
                                                    "VALUES ('Easter', 20250418, 20250421) RETURNING ExcludeRef"));
    const qint32 organRef = insert(
        QStringLiteral("INSERT INTO Organisations (OrganName) VALUES ('Guild') RETURNING OrganRef"));
    const qint32 facilityRef = facility(QStringLiteral("Kiln"));
    const qint32 venueRef = venue(QStringLiteral("Studio"));
    const qint32 userId = insert(QStringLiteral(
        "INSERT INTO Users (UserName, Password, SecurityRights) VALUES ('ann', '', '') RETURNING UserID"));
    const qint32 reportRef = insert(
        QStringLiteral("INSERT INTO Reports (ReportName, Filename) VALUES ('Syllabus', '') RETURNING ReportRef"));
    // Filled by the card payment entry and read by the one that marks the payment as cleared. The
    // lambdas capture it by reference, so the second sees the key the first stored.
    qint32 cardRef = 0;
    ctl::TreeView tree;
    ImageList images;
    // True for exactly one matching row, so a write that stored its row twice fails as surely as
    // one that stored nothing.
    const auto one = [&](const QString& sql, const QVariantList& params = {}) { return count(sql, params) == 1; };

    // Entries with a query check the stored rows themselves; those without one go by the
    // procedure's own return value. A std::function is used because the lambdas capture the keys
    // prepared above.
    const struct {
        const char* name;
        std::function<bool()> write; // true when it stored what it is for
    } writers[] = {
        {"ADO_Contact_UpdateJobTitle",
         [&] {
             ADO_Contact_UpdateJobTitle(student, QStringLiteral("Potter"));
             return one(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE JobTitle = 'Potter'"));
         }},
        {"ADO_Contact_AddContactRole",
         [&] {
             ADO_Contact_AddContactRole(student, role, Currency(), 20250101, 0);
             return one(QStringLiteral("SELECT COUNT(*) FROM ContactRoles WHERE ContactRef = ?"), {student});
         }},
        {"ADO_Contact_RolesWipe",
         [&] {
             // Removes the role added by the entry before it. The count covers the whole table,
             // which works because that was the only role given out here.
             ADO_Contact_RolesWipe(student);
             return count(QStringLiteral("SELECT COUNT(*) FROM ContactRoles")) == 0;
         }},
        {"ADO_Contact_ConcessionWipe",
         [&] {
             ADO_Contact_ConcessionWipe(student);
             return count(QStringLiteral("SELECT COUNT(*) FROM ContactConcession")) == 0;
         }},
        {"ADO_Course_AddEvent", [&] { return ADO_Course_AddEvent(courseRef, 2, 20250113, 900, 1000) > 0; }},
        {"ADO_Course_UpdateEvent",
         [&] {
             ADO_Course_UpdateEvent(eventRef, courseRef, QStringLiteral("Throwing"), 1, 20250107, 900, 1000);
             return one(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE Description = 'Throwing'"));
         }},
        {"ADO_Course_StudentAttended",
         [&] {
             // The order of the arguments differs between these procedures: course then event
             // here, but event then course for ADO_Course_UpdateEvent and ADO_Course_WipeStaff.
             // All are qint32, so a swap compiles without complaint.
             return ADO_Course_StudentAttended(courseRef, eventRef, student)
                    && one(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord"));
         }},
        {"ADO_Course_EventWipe",
         [&] {
             // Depends on the attendance recorded by the previous entry, and proves its effect by
             // finding that row gone.
             return ADO_Course_EventWipe(courseRef, eventRef, 1)
                    && count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord")) == 0;
         }},
        {"ADO_Course_WipeStaff", [&] { return ADO_Course_WipeStaff(eventRef, courseRef, role); }},
        {"ADO_Course_UpdateStudentExam",
         [&] {
             // Takes the student first, then the course and the exam, while the removal below
             // takes the student last.
             return ADO_Course_UpdateStudentExam(student, courseRef, examRef, 61, 55, QStringLiteral("Good"),
                                                 QStringLiteral("B"));
         }},
        {"ADO_Course_RemoveStudentExam",
         [&] {
             return ADO_Course_RemoveStudentExam(courseRef, examRef, student)
                    && count(QStringLiteral("SELECT COUNT(*) FROM StudentExams")) == 0;
         }},
        {"ADO_Course_AddExamGrade", [&] { return ADO_Course_AddExamGrade(examRef, 50, QStringLiteral("C"), 1); }},
        {"ADO_Course_ExamCertWipe", [&] { return ADO_Course_ExamCertWipe(examRef); }},
        {"ADO_Course_DeleteExclusionDate",
         [&] {
             return ADO_Course_DeleteExclusionDate(excludeRef)
                    && count(QStringLiteral("SELECT COUNT(*) FROM ExclusionDates")) == 0;
         }},
        {"ADO_Course_UpdateStudent",
         [&] {
             // Fields that are not set keep their defaults and are written too, so this replaces
             // the account as a whole and does not just change the fee.
             StudentAccount account;
             account.courseRef = courseRef;
             account.contactRef = student;
             account.basicFee = Currency::fromText(QStringLiteral("80"));
             return ADO_Course_UpdateStudent(account);
         }},
        {"ADO_Course_Log_Transaction",
         [&] {
             PaymentLog log;
             log.courseRef = courseRef;
             log.contactRef = student;
             log.date = 20250106;
             log.paid.cash = Currency::fromText(QStringLiteral("20"));
             return ADO_Course_Log_Transaction(log) && one(QStringLiteral("SELECT COUNT(*) FROM Transactions"));
         }},
        {"ADO_Course_Log_CreditCardTransaction",
         [&] {
             CardPaymentLog log;
             log.courseRef = courseRef;
             log.contactRef = student;
             log.date = 20250106;
             log.amount = Currency::fromText(QStringLiteral("15"));
             // The key of the new card payment is kept for the next entry; swapping the two would
             // clear a payment with key 0.
             cardRef = ADO_Course_Log_CreditCardTransaction(log);
             return cardRef > 0;
         }},
        {"ADO_CreditCard_PaymentCleared", [&] { return ADO_CreditCard_PaymentCleared(cardRef); }},
        {"ADO_Course_RemoveStudent",
         [&] {
             // Takes away the enrolment made during the setup. It was the only one, so the whole
             // table must now be empty.
             return ADO_Course_RemoveStudent(courseRef, student)
                    && count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")) == 0;
         }},
        {"ADO_Organisations_MarkAwardBoard",
         [&] {
             ADO_Organisations_MarkAwardBoard(organRef);
             return one(QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE Board = 1"));
         }},
        {"ADO_Organisation_AddContact",
         [&] {
             // The organisation entries come in pairs: the first links a contact, facility or
             // venue through its OrganRef column, and the second has to leave no row with that
             // link. Each pair must stay in this order, or the second would have nothing to undo.
             ADO_Organisation_AddContact(organRef, student);
             return one(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE OrganRef = ?"), {organRef});
         }},
        {"ADO_Organisation_WipeContacts",
         [&] {
             ADO_Organisation_WipeContacts(organRef);
             return count(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE OrganRef = ?"), {organRef}) == 0;
         }},
        {"ADO_Organisation_AddFacility",
         [&] {
             ADO_Organisation_AddFacility(organRef, facilityRef);
             return one(QStringLiteral("SELECT COUNT(*) FROM Facilities WHERE OrganRef = ?"), {organRef});
         }},
        {"ADO_Organisation_WipeFacility",
         [&] {
             ADO_Organisation_WipeFacility(organRef);
             return count(QStringLiteral("SELECT COUNT(*) FROM Facilities WHERE OrganRef = ?"), {organRef}) == 0;
         }},
        {"ADO_Organisation_AddVenue",
         [&] {
             ADO_Organisation_AddVenue(organRef, venueRef);
             return one(QStringLiteral("SELECT COUNT(*) FROM Venues WHERE OrganRef = ?"), {organRef});
         }},
        {"ADO_Organisation_WipeVenue",
         [&] {
             ADO_Organisation_WipeVenue(organRef);
             return count(QStringLiteral("SELECT COUNT(*) FROM Venues WHERE OrganRef = ?"), {organRef}) == 0;
         }},
        {"ADO_Organisation_ConcessionWipe",
         [&] {
             ADO_Organisation_ConcessionWipe(organRef);
             return count(QStringLiteral("SELECT COUNT(*) FROM OrganChars")) == 0;
         }},
        {"ADO_Users_UpdateUserSecurity", [&] { return ADO_Users_UpdateUserSecurity(userId, QStringLiteral("123")); }},
        {"ADO_Users_ChangePassword", [&] { return ADO_Users_ChangePassword(userId, QStringLiteral("secret")); }},
        {"ADO_Document_UpdateDocList (filing a document at the root)",
         [&] {
             // Files the report so that one relation row exists, which the last entry then
             // removes.
             ADO_Document_UpdateDocList(reportRef, tree, false, images);
             return one(QStringLiteral("SELECT COUNT(*) FROM ReportRelationships WHERE ReportRef = ?"), {reportRef});
         }},
        {"ADO_Document_RemoveDocRelations",
         [&] {
             return ADO_Document_RemoveDocRelations(reportRef, 0)
                    && count(QStringLiteral("SELECT COUNT(*) FROM ReportRelationships")) == 0;
         }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        // New for each entry, so a message counts against the procedure that caused it.
        dlg::Responder r; // a refusal would be shown, and no answer is given
        // An EXPECT, so the remaining procedures still run after a failure. As they share rows,
        // one failure can bring about others further down; the first one reported is the place to
        // start.
        EXPECT_TRUE(w.write());
        EXPECT_TRUE(r.messages().isEmpty()) << shown(r).join(u'\n').toStdString();
    }
}

TB_ENGINE_TESTS(WritesInTransactionTest);

} // namespace
