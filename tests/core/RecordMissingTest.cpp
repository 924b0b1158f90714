/*
 * Puts a table of editors through one scenario: make a record, save it, delete it over a second
 * connection, then save it again. The second save has to fail, show exactly one message under the
 * editor's title and leave no row under the old key. Each table entry supplies the steps as
 * lambdas and SQL texts, and the loop in the test supplies the order and the checks. The key
 * returned by the make step is what the save step and the SQL texts are given. The entries run one
 * after another in the same database, so none of them may count on empty tables.
 */
#include "TestSupport.h"

#include "contacts/ContactModule.h"
#include "contacts/ContactODBC.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "courses/data/CourseModule.h"
#include "courses/data/CourseODBC.h"
#include "documents/DocumentModule.h"
#include "organisations/OrganisationModule.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"

#include <functional>

namespace {

// Each editor's save of a record that another copy of the program deletes while the editor
// is open: the save writes nothing, links nothing to the missing key, and tells the user once
// under the editor's title.
struct UpdateCase {
    // Shown in the failure trace, since all entries run inside one test and would otherwise be
    // hard to tell apart.
    const char* name;
    // The exact title expected on the message box, not just a label. Two entries may share it, as
    // the two course saves do.
    const char* title;
    // Makes the record; its key.
    std::function<qint32()> make;
    // The other copy's delete of it.
    const char* deleteSql;
    // The editor's save; true when it reports success.
    std::function<bool(qint32 key)> save;
    // Rows the save would have linked to the key.
    const char* linkedSql = nullptr;
};

// A name not used before in the test.
QString fresh(const char* name)
{
    // The counter lives as long as the process, so names stay distinct across cases and across
    // repeated runs of the test: "Linked 1", then "Certificate 2", and so on whatever the prefix.
    static int serial = 0;
    return QLatin1String(name) + QLatin1Char(' ') + QString::number(++serial);
}

// Gives the same forename every time, so only the surname tells the contacts apart. The Contact
// entry uses one surname for making and saving, which makes its first save an update that changes
// nothing.
ContactRecord contact(const QString& surname)
{
    ContactRecord c;
    c.forename = QStringLiteral("Ann");
    c.surname = surname;
    return c;
}

// Adds a new contact on each call and returns its key. Saves use it as the thing to be linked, so
// a link found afterwards can only come from that save and not from an earlier one.
qint32 someContact()
{
    return Contact_AddContact(contact(fresh("Linked")));
}

OrganisationRecord organisation()
{
    OrganisationRecord o;
    o.organName = QStringLiteral("Acme Training");
    return o;
}

// Builds the save for an assessment, where examRef 0 adds a new one and a key updates that one. A
// new award is added on each call so that the save has something to link: the entry's linked query
// counts rows of Awards that carry the assessment's key.
ExamSave exam(qint32 examRef)
{
    ExamSave s;
    s.examRef = examRef;
    s.examName = QStringLiteral("Written Paper");
    s.awardRef = Course_AddExamAward(fresh("Certificate"), QString(), QString(), 1, 0);
    return s;
}

// Builds the save for an event, both while the event exists and after it has been deleted. One
// newly added contact attends, which gives the save an attendance row to write.
EventSave event(qint32 eventRef)
{
    EventSave s;
    s.courseRef = DBConnection()
                      .scalar(QStringLiteral("SELECT CourseRef FROM CourseEvents WHERE EventRef = ?"), {eventRef})
                      .toInt();
    // Once the event row is gone the first lookup yields 0. The course made along with the event
    // is still there, so the highest course key gives the save a valid course, and the missing
    // event is the only reason left for it to fail.
    if (s.courseRef == 0)
        s.courseRef = DBConnection().scalar(QStringLiteral("SELECT MAX(CourseRef) FROM Courses")).toInt();
    s.eventRef = eventRef;
    s.date = 20270105;
    s.timeFrom = 900;
    s.timeTo = 1700;
    s.attended = {someContact()};
    return s;
}

// A rights text of 256 nines. The test also makes it the current user's own rights, because the
// user entries create and save users that hold the same text.
const QString kAllRights(256, QLatin1Char('9'));

// To add an editor, give its make, delete and save steps, and a linked query only if the save
// writes rows elsewhere that hold the key. Both SQL texts must keep their exact openings, "DELETE
// FROM" and "SELECT COUNT(*) FROM", because the test swaps one for the other to get the opposite
// statement.
const UpdateCase kCases[] = {
    {"Contact", "Update Contact", [] { return Contact_AddContact(contact(QStringLiteral("Gone"))); },
     "DELETE FROM Contacts WHERE ContactRef = ?",
     [](qint32 key) {
         ContactSave save;
         save.contactRef = key;
         save.record = contact(QStringLiteral("Gone"));
         // The save returns a number, and anything above 0 counts as success. The other entries
         // that compare with 0 follow the same rule.
         return Contact_SaveContact(save) > 0;
     }},
    {"Organisation", "Update Organisation", [] { return Organisation_AddOrganisation(organisation()); },
     "DELETE FROM Organisations WHERE OrganRef = ?",
     [](qint32 key) {
         OrganisationSave save;
         save.organRef = key;
         save.record = organisation();
         // The save attaches a new contact to the organisation, so after a refused save no contact
         // may carry the deleted organisation's key.
         save.contacts = {someContact()};
         return Organisation_SaveOrganisation(save) > 0;
     },
     "SELECT COUNT(*) FROM Contacts WHERE OrganRef = ?"},
    {"Course", "Update Course",
     [] { return Course_AddCourse(QStringLiteral("First Aid"), QString(), Currency(), 10, QString()); },
     "DELETE FROM Courses WHERE CourseRef = ?",
     [](qint32 key) {
         return Course_UpdateCourse(key,
                                    {QStringLiteral("First Aid"), QStringLiteral("Day one"), QString(), Currency(), 10})
                > 0;
     }},
    {"Course editor", "Update Course",
     [] { return Course_AddCourse(QStringLiteral("Fire Safety"), QString(), Currency(), 10, QString()); },
     "DELETE FROM Courses WHERE CourseRef = ?",
     [](qint32 key) {
         // Same table, delete and title as the entry before, but saved through a different
         // function, so both ways of updating a course are held to the same behaviour.
         CourseEditorSave save;
         save.courseRef = key;
         save.title = QStringLiteral("Fire Safety");
         save.limit = 10;
         return Course_SaveCourseEditor(save) > 0;
     }},
    {"Event", "Edit Event",
     [] {
         // An event needs a course, so one is made first. Deleting the event leaves this course in
         // place, and event() relies on that for its fallback.
         const qint32 course = Course_AddCourse(fresh("Manual Handling"), QString(), Currency(), 10, QString());
         return Course_AddEvent(course, 1, 20270105, 900, 1700);
     },
     "DELETE FROM CourseEvents WHERE EventRef = ?", [](qint32 key) { return Course_SaveEvent(event(key)); },
     "SELECT COUNT(*) FROM AttendanceRecord WHERE EventNo = ?"},
    {"Venue", "Update Venue",
     [] { return Course_AddVenue(QStringLiteral("Main Hall"), QString(), Currency(), 1, QString()); },
     "DELETE FROM Venues WHERE VenueRef = ?",
     [](qint32 key) {
         return Course_UpdateVenue(key, {QStringLiteral("Main Hall"), QStringLiteral("Ground floor")}, {}) > 0;
     }},
    {"Facility", "Update Facility",
     [] { return Course_AddFacility(QStringLiteral("Projector"), QString(), Currency(), 1, QString()); },
     "DELETE FROM Facilities WHERE FacilityRef = ?",
     [](qint32 key) {
         return Course_UpdateFacility(key, {QStringLiteral("Projector"), QStringLiteral("HD")}, {}) > 0;
     }},
    {"Assessment", "Update Exam", [] { return Course_SaveExam(exam(0)); }, "DELETE FROM Exam WHERE ExamRef = ?",
     [](qint32 key) { return Course_SaveExam(exam(key)) > 0; }, "SELECT COUNT(*) FROM Awards WHERE ExamRef = ?"},
    {"Award", "Update Awards",
     [] { return Course_AddExamAward(QStringLiteral("Diploma"), QString(), QString(), 1, 0); },
     "DELETE FROM AwardNames WHERE AwardRef = ?",
     [](qint32 key) {
         return Course_UpdateExamAward(key, {QStringLiteral("Diploma"), QString(), QStringLiteral("Level 2"), 1, 0})
                > 0;
     }},
    {"Document", "Update Document",
     [] {
         return Document_SaveDoc(0, {QStringLiteral("Joining Letter"), QStringLiteral("letter.odt")}, {}, {});
     },
     "DELETE FROM Reports WHERE ReportRef = ?",
     [](qint32 key) {
         // The folder is made during the save rather than in the make step, so it exists on both
         // saves and the document is the only missing side of the relationship.
         const qint32 folder = Document_AddFolder(0, fresh("Letters"), QString());
         return Document_SaveDoc(key, {QStringLiteral("Joining Letter"), QStringLiteral("letter.odt")}, {}, {folder})
                > 0;
     },
     "SELECT COUNT(*) FROM ReportRelationships WHERE ReportRef = ?"},
    {"Course folder", "Rename Folder", [] { return Course_AddFolder(0, QStringLiteral("Health"), QString()); },
     "DELETE FROM CoursesHierarchy WHERE HRef = ?",
     [](qint32 key) { return Course_RenameFolder(QStringLiteral("Health and Safety"), key, 0) > 0; }},
    {"Document folder", "Rename Folder", [] { return Document_AddFolder(0, QStringLiteral("Forms"), QString()); },
     "DELETE FROM ReportHierarchy WHERE HRef = ?",
     [](qint32 key) { return Document_RenameFolder(QStringLiteral("Old Forms"), key, 0) > 0; }},
    {"User", "Update User", [] { return Users_AddUser(QStringLiteral("temp"), QStringLiteral("pw"), kAllRights); },
     "DELETE FROM Users WHERE UserID = ?", [](qint32 key) { return Users_UpdateUsersSecurity({key}, kAllRights); }},
    {"User password", "Change Password",
     [] { return Users_AddUser(QStringLiteral("temp2"), QStringLiteral("pw"), kAllRights); },
     "DELETE FROM Users WHERE UserID = ?", [](qint32 key) { return Users_ChangePassword(key, QStringLiteral("new")); }},
};

using RecordMissingTest = tbtest::DbTest;

TEST_P(RecordMissingTest, ASaveOfARecordDeletedMeanwhileWritesNothingAndSaysSo)
{
    CurrentSecurityRights = kAllRights; // the users' editor changes rights within one's own
    // Plays the other copy of the program. It opens the same database on a connection of its own,
    // so its deletes are not made through the connection the editors use.
    ado::Connection other;
    other.open(m_settings);
    for (const UpdateCase& c : kCases) {
        SCOPED_TRACE(c.name);
        dlg::Responder r;
        const qint32 key = c.make();
        ASSERT_GT(key, 0);
        // Saved unchanged, the row still counts as updated on every engine.
        EXPECT_TRUE(c.save(key));
        EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();

        // Rows linked by the first save are cleared before the record goes, otherwise the later
        // count would find them and blame the second save. For an organisation the query turns
        // into "DELETE FROM Contacts WHERE OrganRef = ?".
        if (c.linkedSql)
            other.execute(QString::fromLatin1(c.linkedSql)
                              .replace(QLatin1String("SELECT COUNT(*) FROM"), QLatin1String("DELETE FROM")),
                          {key});
        other.execute(QLatin1String(c.deleteSql), {key});
        r.clear();
        EXPECT_FALSE(c.save(key));
        // Stops the test unless there is exactly one message, because the next lines read element
        // 0.
        ASSERT_EQ(r.messages().size(), 1) << r.messageTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(r.messages()[0].text, RecordMissingText());
        EXPECT_EQ(r.messages()[0].title, QLatin1String(c.title));
        EXPECT_EQ(r.messages()[0].style & dlg::RetryCancel, 0) << "no engine failure is offered for retry";
        // Nothing came back under the missing key, and nothing points at it.
        EXPECT_EQ(other
                      .scalar(QString::fromLatin1(c.deleteSql)
                                  .replace(QLatin1String("DELETE FROM"), QLatin1String("SELECT COUNT(*) FROM")),
                              {key})
                      .toInt(),
                  0);
        if (c.linkedSql) {
            EXPECT_EQ(other.scalar(QLatin1String(c.linkedSql), {key}).toInt(), 0);
        }
        // The next save of a record that is there works, without a stale message.
        r.clear();
        // A second record is made only after the first has been deleted, so entries with a fixed
        // name, such as the user "temp", never have two at once.
        const qint32 again = c.make();
        EXPECT_TRUE(c.save(again));
        EXPECT_TRUE(r.messages().isEmpty()) << r.messageTexts().join(QLatin1Char('|')).toStdString();
        other.execute(QLatin1String(c.deleteSql), {again});
    }
}

TB_ENGINE_TESTS(RecordMissingTest);

} // namespace
