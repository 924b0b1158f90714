/*
 * These tests run a contact deletion against a database and read the tables afterwards to see what
 * went and what stayed. SetUp() gives two contacts the same set of rows, so the second shows
 * whether the deletion keeps to its key. DeleteByKind() is then called with kind 0 in three ways:
 * with nothing in its way, with its last statement failing for good, and with that statement
 * failing once before a retry. Statement failures come from a fault injector on ado::Connection
 * that is shared by later statements, so each test that sets one clears it again before its final
 * counts.
 */
#include "ContactTestSupport.h"

using namespace contacttest;

namespace {

// Each table here has a ContactRef column, which rowsOf() relies on. Transactions and
// AppliedAttributes are checked separately because the first keeps its row and the second is keyed
// by AppliesToRef and RefSection.
const char* const kChildTables[] = {"StudentsEnrolled", "AttendanceRecord", "StaffEmployed",     "CourseStaff",
                                    "StudentExams",     "Groups",           "ContactConcession", "ContactRoles"};

class ContactDeleteTest : public ContactDbTest {
protected:
    // A contact with a row in every child table, named by two others as their emergency contact.
    void SetUp() override
    {
        ContactDbTest::SetUp();
        // Without a ready database the inserts below would fail, so the keys stay 0.
        if (!m_ready)
            return;
        ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
        other = contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
        for (qint32 c : {ann, other}) {
            exec(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef) VALUES (5, ?)"), {c});
            exec(QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) VALUES (5, ?, 7)"), {c});
            exec(QStringLiteral(
                     "INSERT INTO StaffEmployed (CourseRef, EventNo, ContactRef, RoleTypeRef) VALUES (5, 7, ?, 2)"),
                 {c});
            exec(QStringLiteral("INSERT INTO CourseStaff (CourseRef, ContactRef, RoleTypeRef) VALUES (5, ?, 2)"), {c});
            exec(QStringLiteral("INSERT INTO StudentExams (CourseRef, ExamRef, ContactRef) VALUES (5, 3, ?)"), {c});
            exec(QStringLiteral("INSERT INTO Groups (ContactRef, LinkRef, GroupRef) VALUES (?, 1, 1)"), {c});
            exec(QStringLiteral("INSERT INTO ContactConcession (ContactRef, ConcessionRef) VALUES (?, 1)"), {c});
            exec(QStringLiteral("INSERT INTO ContactRoles (ContactRef, RoleTypeRef) VALUES (?, 2)"), {c});
            exec(QStringLiteral("INSERT INTO Transactions (CourseRef, ContactRef) VALUES (5, ?)"), {c});
            exec(QStringLiteral(
                     "INSERT INTO AppliedAttributes (AttributeRef, AttributeValueRef, AppliesToRef, RefSection) "
                     "VALUES (1, 2, ?, 1)"),
                 {c});
        }
        // Section 2 is another kind of record that happens to share the number.
        exec(QStringLiteral("INSERT INTO AppliedAttributes (AttributeRef, AttributeValueRef, AppliesToRef, RefSection) "
                            "VALUES (1, 2, ?, 2)"),
             {ann});
        // Both the second contact and contact 1 now name Ann, so her row is referenced from
        // Contacts itself when it is deleted.
        exec(QStringLiteral("UPDATE Contacts SET ContactContactRef = ? WHERE ContactRef IN (?, 1)"), {ann, other});
    }

    qint64 rowsOf(const char* table, qint32 key)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)
                         + QStringLiteral(" WHERE ContactRef = ?"),
                     {key});
    }

    qint32 ann = 0;
    qint32 other = 0;
};

TEST_P(ContactDeleteTest, RemovesChildRowsAndRepointsEmergencyContacts)
{
    EXPECT_TRUE(DeleteByKind(0, ann));

    for (const char* table : kChildTables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(rowsOf(table, ann), 0);
        EXPECT_EQ(rowsOf(table, other), 1);
    }
    // The pointer of the second contact falls back to 1 instead of being left on the key that has
    // gone.
    EXPECT_EQ(rowsOf("Contacts", ann), 0);
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT ContactContactRef FROM Contacts WHERE ContactRef = ?"), {other}).toInt(), 1);
    // The transaction outlives the contact it names.
    EXPECT_EQ(rowsOf("Transactions", ann), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AppliedAttributes WHERE AppliesToRef = ? AND RefSection = 1"),
                    {ann}),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AppliedAttributes WHERE AppliesToRef = ? AND RefSection = 2"),
                    {ann}),
              1);

    // A key that no contact has changes nothing and succeeds.
    EXPECT_TRUE(DeleteByKind(0, 9999));
    EXPECT_EQ(rowsOf("Contacts", other), 1);
}

TEST_P(ContactDeleteTest, FailureBeforeLastStatementLeavesEveryRow)
{
    dlg::Responder responder;
    // The fault hits the deletion of the contact's own row, after the child rows have been dealt
    // with, so anything not rolled back would show in the counts.
    failStatementsStartingWith(QStringLiteral("DELETE FROM Contacts"), responder);
    EXPECT_FALSE(DeleteByKind(0, ann));
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(responder.messages().size(), 1); // the retry-or-cancel question

    for (const char* table : kChildTables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(rowsOf(table, ann), 1);
    }
    EXPECT_EQ(rowsOf("Contacts", ann), 1);
    EXPECT_EQ(
        db().scalar(QStringLiteral("SELECT ContactContactRef FROM Contacts WHERE ContactRef = ?"), {other}).toInt(),
        ann);
    // Two rows remain, one for section 1 and one for section 2.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AppliedAttributes WHERE AppliesToRef = ?"), {ann}), 2);
}

TEST_P(ContactDeleteTest, RetryRunsTheWholeDeletionAgain)
{
    dlg::Responder responder;
    int failures = 1;
    ado::Connection::setFaultInjector([&failures](const QString& sql) {
        // The counter drops only for a matching statement. The first match sees 1 and fails, the
        // next sees 0 and runs.
        return sql.startsWith(QLatin1String("DELETE FROM Contacts")) && failures-- > 0;
    });
    responder.answerMessage(dlg::Retry);
    EXPECT_TRUE(DeleteByKind(0, ann));
    ado::Connection::setFaultInjector({});
    // The first attempt was undone, so empty child tables here show that the retry repeated the
    // earlier statements and not just the failed one.
    for (const char* table : kChildTables)
        EXPECT_EQ(rowsOf(table, ann), 0) << table;
    EXPECT_EQ(rowsOf("Contacts", ann), 0);
}

TB_ENGINE_TESTS(ContactDeleteTest);

} // namespace
