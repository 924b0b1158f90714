// Every write of a row hanging on another record, with that record deleted just before the
// write, deleted by another copy of the program while the write is under way, and deleted while
// the other copy writes: no row is left naming a record that is gone, and a write that found
// its record gone wrote nothing and said so. The other copy is this test program started
// again; each copy runs the real procedure on its own connection, and this one holds its unit
// at a chosen statement until the other waits for it (or, on SQLite, has had the moment to).
#include "CourseTestSupport.h"

#include "contacts/ContactModule.h"
#include "contacts/ContactODBC.h"
#include "contacts/CustomAttribModule.h"
#include "contacts/CustomAttribODBC.h"
#include "core/MiscODBC.h"
#include "core/ResourceTree.h"
#include "core/TreeHelpers.h"
#include "courses/data/CourseODBC.h"
#include "documents/DocumentModule.h"
#include "documents/DocumentODBC.h"
#include "organisations/OrganisationModule.h"
#include "organisations/OrganisationODBC.h"
#include "transfer/CSV_Text_Support.h"
#include "transfer/CsvMap.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

using namespace coursetest;

namespace {

// The records one case writes under, by name, made afresh for each case, with the names
// they are shown by.
using Family = QJsonObject;

// A name the family lacks reads as 0, since toInt() falls back to 0, so a misspelt name shows up
// as key 0 and not as an error.
qint32 member(const Family& f, const char* name)
{
    return f.value(QLatin1String(name)).toInt();
}

QString textOf(const Family& f, const char* name)
{
    return f.value(QLatin1String(name)).toString();
}

// Builds the keys by which lists and trees know their rows, a letter followed by the record's key:
// '!' and 12 give "!12", 'V' and 9 give "V9".
QString keyed(char letter, qint32 key)
{
    return QLatin1Char(letter) + QString::number(key);
}

// The course's event tree as its editor opens it, with a venue booked and the student ticked
// at the family's event; opened after another copy deleted the event, there is none to edit.
void editEventTree(const Family& f, ctl::TreeView& tree)
{
    const qint32 event = member(f, "event");
    Course_ShowStaffEvents(member(f, "course"), tree);
    // This node is looked for first because both edits below hang on the event; with the event
    // gone the tree stays as it was loaded and the save gets nothing added under it.
    if (!tree.findNode(keyed('V', event)))
        return;
    // For venue 3 and event 9 this puts "V3;9" under "V9": the part after the semicolon ties the
    // booking to its event.
    tree.addNode(keyed('V', event), keyed('V', member(f, "venue")) + QLatin1Char(';') + QString::number(event),
                 textOf(f, "venueName"), ImgVenue);
    // The student's node has the same shape, "A5;9" for contact 5 at event 9. A tree loaded
    // without that student has no such node, and the tick is then passed over.
    if (ctl::TreeNode* tick = tree.findNode(keyed('A', member(f, "contact")) + QLatin1Char(';')
                                            + QString::number(event)))
        ToggleNodeTick(tick);
}

// The event trees opened on a course before another user deleted something under it, by
// course: the save of such a tree takes it.
QHash<qint32, std::shared_ptr<ctl::TreeView>>& openEventTrees()
{
    // Filled by the test that deletes before the write and emptied by eventTreeOf. The other copy
    // is a separate process with its own empty table, so nothing opened here reaches it.
    static QHash<qint32, std::shared_ptr<ctl::TreeView>> trees;
    return trees;
}

// The course's tree as opened before, or opened now.
std::shared_ptr<ctl::TreeView> eventTreeOf(const Family& f)
{
    // take() removes the entry, so a tree opened early serves one save. With no entry it gives a
    // null pointer, and the tree is then read from the database as it stands now; the racing tests
    // go that way, since they put nothing in the table.
    std::shared_ptr<ctl::TreeView> tree = openEventTrees().take(member(f, "course"));
    if (!tree) {
        tree = std::make_shared<ctl::TreeView>();
        editEventTree(f, *tree);
    }
    return tree;
}

// A booking not made, as the screens tell it.
QStringList refusedAs(BookedResource resource, const QString& name, const BookingResult& result)
{
    // A refusal alone is turned into text. A failed booking adds nothing here, so whatever is told
    // of it has to come from the messages the procedure itself shows.
    if (result.booked() || result.outcome == BookingResult::Failed)
        return {};
    return {BookingRefusalText(resource, name, result)};
}

// One write of a screen, run through its procedure: the texts it gives back for the screen to
// show (its message boxes are caught apart).
using Write = QStringList (*)(const Family&);

QStringList addEvent(const Family& f)
{
    Course_AddEvent(member(f, "course"), 2, 20260112, 900, 1000);
    return {};
}

QStringList eventRun(const Family& f)
{
    const EventRunResult r = Course_AddEventRun(member(f, "course"), false, {{20260119, 900, 1000}},
                                                {{BookedResource::Venue, member(f, "venue"), 0},
                                                 {BookedResource::Staff, member(f, "contact"), member(f, "roleType")}},
                                                {});
    // "refused" means the run was written while a booking in its first entry was turned down,
    // which is what the deleted role should lead to. A run not written at all returns nothing here
    // and is left to the message boxes.
    return r.written && !r.refused.value(0).isEmpty() ? QStringList{QStringLiteral("refused")} : QStringList();
}

// One save touches the event's venue, staff, role and attendance, so that deleting one of those
// records can be tried against it. The date and times repeat those the family gave the event,
// which leaves its slot unchanged.
QStringList eventSave(const Family& f)
{
    EventSave s;
    s.courseRef = member(f, "course");
    s.eventRef = member(f, "event");
    s.date = 20260105;
    s.timeFrom = 900;
    s.timeTo = 1000;
    s.venues = {{member(f, "venue"), textOf(f, "venueName")}};
    s.roleTypeRef = member(f, "roleType");
    s.staff = {{member(f, "contact"), textOf(f, "contactName")}};
    s.attended = {member(f, "contact")};
    Course_SaveEvent(s);
    return {};
}

QStringList venueBooking(const Family& f)
{
    qint32 d = 0, from = 0, to = 0;
    return refusedAs(BookedResource::Venue, textOf(f, "venueName"),
                     Course_EventBooking(4, member(f, "course"), member(f, "event"), member(f, "venue"), d, from, to));
}

QStringList staffBooking(const Family& f)
{
    qint32 d = 0, from = 0, to = 0;
    return refusedAs(BookedResource::Staff, textOf(f, "contactName"),
                     Course_StaffBooking(member(f, "course"), member(f, "event"), member(f, "contact"),
                                         member(f, "roleType"), d, from, to));
}

QStringList attendeePicker(const Family& f)
{
    ctl::FastListModel chosen;
    tbtest::choose(chosen, {member(f, "contact")}, {textOf(f, "contactName")});
    Course_Attended(member(f, "course"), member(f, "event"), chosen);
    return {};
}

QStringList studentAttended(const Family& f)
{
    Course_StudentAttended(member(f, "course"), member(f, "event"), member(f, "contact"));
    return {};
}

QStringList courseEditorSave(const Family& f)
{
    ctl::ListView usedChar;
    usedChar.addItem(keyed('!', member(f, "courseChar")), QStringLiteral("Evening"));
    ctl::TreeView catList;
    // The root "!0" is unticked and the one folder beneath it ticked, so the save is asked to file
    // the course in that folder and not at the root.
    catList.addNode(QString(), QStringLiteral("!0"), QStringLiteral("Courses"), ImgUncheck);
    catList.addNode(QStringLiteral("!0"), keyed('!', member(f, "folder")), QStringLiteral("Metal"), ImgCheck);
    // The save holds raw pointers to these lists and trees, so the shared pointer is kept in a
    // local until the procedure returns; a temporary would destroy the tree before the save reads
    // it.
    const std::shared_ptr<ctl::TreeView> tree = eventTreeOf(f);
    CourseEditorSave save;
    save.courseRef = member(f, "course");
    save.title = textOf(f, "courseTitle");
    save.usedChar = &usedChar;
    save.catList = &catList;
    save.masterResourceList = tree.get();
    Course_SaveCourseEditor(save);
    return {};
}

QStringList enrolStudent(const Family& f)
{
    // newStudent is chosen because the family's contact is enrolled from the start, and enrolling
    // that one again need not insert a row.
    ctl::FastListModel chosen;
    tbtest::choose(chosen, {member(f, "newStudent")}, {textOf(f, "newStudentName")});
    Course_EnrollStudents(member(f, "course"), 0, chosen, {});
    return {};
}

QStringList candidates(const Family& f)
{
    ctl::FastListModel chosen;
    tbtest::choose(chosen, {member(f, "contact")}, {textOf(f, "contactName")});
    Course_AddStudentsExam(member(f, "course"), member(f, "exam"), chosen);
    return {};
}

QStringList courseAssessments(const Family& f)
{
    Course_SetCourseExams(member(f, "course"), {member(f, "exam")});
    return {};
}

QStringList courseCharacteristics(const Family& f)
{
    ctl::ListView used;
    used.addItem(keyed('!', member(f, "courseChar")), QStringLiteral("Evening"));
    Course_UpdateConcessions(member(f, "course"), used);
    return {};
}

QStringList courseFolders(const Family& f)
{
    ctl::TreeView tree;
    tree.addNode(QString(), keyed('!', member(f, "folder")), QStringLiteral("Metal"), ImgCheck);
    Course_UpdateCourseRelations(member(f, "course"), tree);
    return {};
}

// The two paste procedures hand back a result for the caller to word, so Gone is made into "gone",
// which the cases and the list of allowed texts look for.
QString linkResultText(folders::LinkResult r)
{
    return r == folders::LinkResult::Gone ? QStringLiteral("gone") : QString();
}

QStringList courseIntoFolder(const Family& f)
{
    const QString gone = linkResultText(Course_AddCourseRelations(member(f, "course"), member(f, "folder")));
    return gone.isEmpty() ? QStringList() : QStringList{gone};
}

QStringList pasteDuplicate(const Family& f)
{
    // The paste is not passed these options but takes them from the global, which the fixture puts
    // back afterwards. The cases held at the inserts for attendance, venues and facilities need
    // those parts to be among the ones copied.
    DuplicateOptions = DupeChar | DupeEvents | DupeStudents | DupeStaff | DupeHierarchy | DupeFacilities | DupeVenues;
    Course_PasteDuplicate(member(f, "course"), textOf(f, "courseTitle"), member(f, "folder"));
    return {};
}

QStringList copyFolder(const Family& f)
{
    // Copies filedFolder, which holds the course, and not the empty one called "folder"; an empty
    // folder would have no course link to insert.
    Course_CopyFolder(member(f, "filedFolder"), 0, true);
    return {};
}

// The family goes unused, because the repair works on the course tree as a whole. What it finds to
// mend is the dangling course row that family() leaves for this write.
QStringList repairCourseTree(const Family&)
{
    ctl::TreeView tree;
    Course_RepairCourseList(tree, false);
    return {};
}

QStringList contactSave(const Family& f)
{
    ctl::ListView criteria, roles, members;
    criteria.addItem(keyed('?', member(f, "characteristic")), QStringLiteral("Student"));
    roles.addItem(keyed('?', member(f, "roleType")), QStringLiteral("Tutor"));
    // A member's key joins contact and group type: contact 5 under type 8 is "?5!8".
    members.addItem(keyed('?', member(f, "contact")) + keyed('!', member(f, "groupType")), textOf(f, "contactName"));
    ctl::TreeView attributes;
    // The attribute is the parent node and its ticked value the child, so the contact is saved as
    // having that value, and deleting the value has a row to collide with.
    attributes.addNode(QString(), keyed('!', member(f, "attribute")), QStringLiteral("Colour"), 0);
    attributes.addNode(keyed('!', member(f, "attribute")), keyed('?', member(f, "attributeValue")),
                       QStringLiteral("Red"), ImgCheck);
    ContactSave s;
    s.contactRef = member(f, "contact");
    s.record.surname = textOf(f, "contactSurname");
    s.record.forename = QStringLiteral("Ann");
    // The contact's own row names an organisation, a town and a second contact. Deleting one of
    // these is raced at "UPDATE Contacts", while the lists below lead to inserts in other tables.
    s.record.organRef = member(f, "organisation");
    s.record.city = member(f, "town");
    s.record.contactContactRef = member(f, "newStudent");
    s.usedCriteria = &criteria;
    s.rolesInfo = &roles;
    s.groupMembers = &members;
    s.groupRef = member(f, "group");
    s.attribList = &attributes;
    Contact_SaveContact(s);
    return {};
}

QStringList contactRole(const Family& f)
{
    Contact_AddContactRole(member(f, "contact"), member(f, "roleType"), Currency(), 0, 0);
    return {};
}

QStringList characteristicHolders(const Family& f)
{
    ctl::ListView holders;
    holders.addItem(keyed('?', member(f, "contact")), textOf(f, "contactName"));
    Contact_AddConcessionList(member(f, "characteristic"), holders);
    return {};
}

QStringList groupMembers(const Family& f)
{
    ctl::ListView members;
    members.addItem(keyed('?', member(f, "contact")) + keyed('!', member(f, "groupType")), textOf(f, "contactName"));
    Contact_UpdateGroup(member(f, "group"), members);
    return {};
}

QStringList groupName(const Family& f)
{
    Contact_AddGroupName(textOf(f, "contactSurname") + QStringLiteral(" club"), QString(), member(f, "groupType"));
    return {};
}

QStringList attributeValue(const Family& f)
{
    CustomAttrib_AddAttribVal(QStringLiteral("Blue"), member(f, "attribute"));
    return {};
}

QStringList organisationSave(const Family& f)
{
    OrganisationSave s;
    s.organRef = member(f, "organisation");
    s.record.organName = textOf(f, "organisationName");
    s.record.city = member(f, "town");
    // The contact is given twice: as one of the organisation's contacts and as one to receive its
    // characteristics. The second goes with the write to ContactConcession, the statement at which
    // the contact's deletion is raced.
    s.contacts = {member(f, "contact")};
    s.concessions = {member(f, "characteristic")};
    s.applyCharsTo = {member(f, "contact")};
    Organisation_SaveOrganisation(s);
    return {};
}

QStringList organisationCharacteristic(const Family& f)
{
    Organisation_AddConcession(member(f, "organisation"), member(f, "characteristic"));
    return {};
}

QStringList assessmentSave(const Family& f)
{
    ExamSave s;
    s.examRef = member(f, "exam");
    s.examName = textOf(f, "examName");
    s.awardRef = member(f, "award");
    Course_SaveExam(s);
    return {};
}

QStringList assessmentAward(const Family& f)
{
    Course_AddExamCert(member(f, "exam"), member(f, "award"));
    return {};
}

QStringList documentSave(const Family& f)
{
    Document_SaveDoc(member(f, "document"), {textOf(f, "documentName"), QStringLiteral("/tmp/letter.odt")}, {},
                     {member(f, "documentFolder")});
    return {};
}

QStringList documentIntoFolder(const Family& f)
{
    const QString gone = linkResultText(Document_AddDocRelations(member(f, "document"), member(f, "documentFolder")));
    return gone.isEmpty() ? QStringList() : QStringList{gone};
}

QStringList venueSave(const Family& f)
{
    // The organisation is a column of the venue's own row, so this write is held at an UPDATE
    // where others are held at an INSERT. The facility and award saves below are alike.
    Course_UpdateVenue(member(f, "venue"), {textOf(f, "venueName"), {}, {}, member(f, "organisation")}, {});
    return {};
}

QStringList facilitySave(const Family& f)
{
    Course_UpdateFacility(member(f, "facility"), {textOf(f, "facilityName"), {}, {}, member(f, "organisation")}, {});
    return {};
}

QStringList assessmentAdded(const Family& f)
{
    // The name gets " resit" added so that it differs from the family's exam; subject, type,
    // organisation and venue are the four references whose records the cases delete.
    Course_AddExam(textOf(f, "examName") + QStringLiteral(" resit"), member(f, "subject"), member(f, "assessmentType"),
                   member(f, "organisation"), member(f, "venue"), 20260301, 20260301, QString(), QString(), QString());
    return {};
}

QStringList awardSave(const Family& f)
{
    Course_UpdateExamAward(member(f, "award"), {textOf(f, "awardName"), QString(), QString(), member(f, "document"),
                                                member(f, "organisation")});
    return {};
}

QStringList awardIssue(const Family& f)
{
    const IssueOutcome outcome = Course_IssueCeritificate(member(f, "contact"), member(f, "award"), 20260401, false);
    // Two outcomes are worded for the user, the contact gone and the award gone. With another
    // outcome nothing is returned, and what was told is left to the message boxes.
    if (outcome != IssueOutcome::ContactGone && outcome != IssueOutcome::AwardGone)
        return {};
    return {AwardNotIssuedText(outcome, textOf(f, "contactName"), textOf(f, "awardName"))};
}

// Twenty contacts filed under the family's organisation and town by name, through the
// shipped set of contacts; what the import says of itself is no concern here.
QStringList contactImport(const Family& f)
{
    // The folder and its file go when dir is destroyed at the end of the function, so the import
    // has to be done with the file by then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("contacts.csv"));
    QByteArray bytes = "\"Forename\",\"Surname\",\"Organisation\",\"City\"\r\n";
    // Gives rows from "Ann0" to "Ann19", alike in surname, organisation and town, so that the same
    // two names have to be resolved for the whole file.
    for (int i = 0; i < 20; ++i)
        bytes += QStringLiteral("\"Ann%1\",\"%2\",\"%3\",\"%4\"\r\n")
                     .arg(i)
                     .arg(textOf(f, "contactSurname"), textOf(f, "organisationName"), textOf(f, "townName"))
                     .toUtf8();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {QStringLiteral("no file")};
    file.close();
    QList<CsvSet> sets;
    QString problem;
    ReadCsvMap(QStringLiteral(TB_SOURCE_DIR "/data/system/csvmap.dat"), QStringLiteral("English"), sets, problem);
    const auto set = std::find_if(sets.cbegin(), sets.cend(),
                                  [](const CsvSet& c) { return c.name == QLatin1String("Contacts"); });
    if (set == sets.cend())
        return {QStringLiteral("no set")};
    // An inner responder, so the import's messages stay out of those runLivingParentChange
    // gathers, unless the last line hands them on.
    dlg::Responder quiet;
    const CsvImportTotals t = Import_CSV_File(
        path, {{"*1-CUST_FORENAME", true}, {"*2-CUST_SURNAME", true}, {"?3-ORGANNAME", true}, {"?4-CITY", true}},
        set->selectText, set->keyColumn, set->table);
    // Success means committed with all 20 rows, even when the organisation or the town was gone.
    // Otherwise the caught texts are returned, to be measured against the allowed ones.
    return t.committed && t.imported == 20 ? QStringList() : quiet.messageTexts();
}

// Ties a screen's write to its name and to the place where it is held. The name, not the function
// pointer, travels to the other copy, since a pointer means nothing in another process; that copy
// looks the function up in its own table.
struct WriteKind {
    const char* name;
    Write write;
    const char* holdAt; // the statement at which the write waits for the other copy
};

// holdAt is compared with the start of a statement, hence the trailing space in "INSERT INTO
// Courses " and "INSERT INTO Exam ": without it the first would also fit CoursesRelationships and
// CoursesHierarchy, and the second ExamName and ExamType.
const WriteKind kWrites[] = {
    {"add event", addEvent, "INSERT INTO CourseEvents"},
    {"event run", eventRun, "INSERT INTO CourseEvents"},
    {"event save", eventSave, "INSERT INTO VenuesEmployed"},
    {"venue booking", venueBooking, "INSERT INTO VenuesEmployed"},
    {"staff booking", staffBooking, "INSERT INTO StaffEmployed"},
    {"attendee picker", attendeePicker, "INSERT INTO AttendanceRecord"},
    {"student attended", studentAttended, "INSERT INTO AttendanceRecord"},
    {"course editor save", courseEditorSave, "INSERT INTO CourseChar"},
    {"enrolment", enrolStudent, "INSERT INTO StudentsEnrolled"},
    {"candidates", candidates, "INSERT INTO StudentExams"},
    {"course assessments", courseAssessments, "INSERT INTO CourseExams"},
    {"course characteristics", courseCharacteristics, "INSERT INTO CourseChar"},
    {"course folders", courseFolders, "INSERT INTO CoursesRelationships"},
    {"course pasted into a folder", courseIntoFolder, "INSERT INTO CoursesRelationships"},
    {"course duplicated into a folder", pasteDuplicate, "INSERT INTO Courses "},
    {"folder copied with its links", copyFolder, "INSERT INTO CoursesRelationships"},
    {"course tree repair", repairCourseTree, "INSERT INTO CoursesRelationships"},
    {"contact save", contactSave, "INSERT INTO Groups"},
    {"contact role", contactRole, "INSERT INTO ContactRoles"},
    {"characteristic holders", characteristicHolders, "INSERT INTO ContactConcession"},
    {"group members", groupMembers, "INSERT INTO Groups"},
    {"group name", groupName, "INSERT INTO GroupNames"},
    {"attribute value", attributeValue, "INSERT INTO CustomAttributeValues"},
    {"organisation save", organisationSave, "INSERT INTO OrganChars"},
    {"organisation characteristic", organisationCharacteristic, "INSERT INTO OrganChars"},
    {"assessment save", assessmentSave, "INSERT INTO Awards"},
    {"assessment award", assessmentAward, "INSERT INTO Awards"},
    {"document save", documentSave, "INSERT INTO ReportRelationships"},
    {"document pasted into a folder", documentIntoFolder, "INSERT INTO ReportRelationships"},
    {"venue save", venueSave, "UPDATE Venues"},
    {"facility save", facilitySave, "UPDATE Facilities"},
    {"assessment added", assessmentAdded, "INSERT INTO Exam "},
    {"award save", awardSave, "UPDATE AwardNames"},
    {"award issued", awardIssue, "INSERT INTO IssuedAwards"},
    {"contact import", contactImport, "INSERT INTO Contacts"},
};

const WriteKind& writeNamed(const QString& name)
{
    for (const WriteKind& w : kWrites)
        if (name == QLatin1String(w.name))
            return w;
    // A name not in the table counts as a failure, and the first entry is returned because a
    // reference has to refer to something; the caller then runs "add event" in its place.
    ADD_FAILURE() << "no write " << name.toStdString();
    return kWrites[0];
}

// The family's record of that name deleted by its own procedure; an event by the course
// editor of another copy, with its node taken off the tree.
void deleteRecordOf(const QString& record, const Family& f)
{
    // The record's name doubles as its key in the family. The Latin-1 temporary lives to the end
    // of the full statement, long enough for member() to read it.
    const qint32 key = member(f, record.toLatin1().constData());
    if (record == QLatin1String("course"))
        Course_DeleteCourse(key);
    else if (record == QLatin1String("event")) {
        // The tree is loaded afresh, the event's node, "?9" for event 9, is taken off and the
        // course saved, so the save finds the event missing from the tree. This tree is local, and
        // one waiting in openEventTrees() is left alone.
        ctl::TreeView tree;
        Course_ShowStaffEvents(member(f, "course"), tree);
        tree.removeNode(keyed('?', key));
        CourseEditorSave save;
        save.courseRef = member(f, "course");
        save.title = textOf(f, "courseTitle");
        save.masterResourceList = &tree;
        Course_SaveCourseEditor(save);
    } else if (record == QLatin1String("contact") || record == QLatin1String("newStudent"))
        ADO_Contact_Delete(key);
    else if (record == QLatin1String("roleType"))
        Contact_DeleteRole(key);
    else if (record == QLatin1String("folder"))
        Course_DeleteFolder(key);
    else if (record == QLatin1String("courseChar"))
        ADO_Course_DeleteConcession(key);
    else if (record == QLatin1String("characteristic"))
        ADO_Contact_DeleteConcession(key);
    else if (record == QLatin1String("organisation"))
        ADO_Organisation_Delete(key);
    else if (record == QLatin1String("exam"))
        ADO_Course_DeleteExam(key);
    else if (record == QLatin1String("award"))
        ADO_Course_DeleteExamAward(key);
    else if (record == QLatin1String("venue"))
        ADO_Course_DeleteVenue(key);
    else if (record == QLatin1String("group"))
        ADO_Contact_DeleteGroup(key);
    else if (record == QLatin1String("groupType"))
        ADO_Contact_DeleteLink(key);
    else if (record == QLatin1String("attribute"))
        ADO_CustomAttrib_DelAttrib(key);
    else if (record == QLatin1String("attributeValue"))
        ADO_CustomAttrib_DelAttribVal(key);
    else if (record == QLatin1String("document"))
        ADO_Document_DeleteDoc(key);
    else if (record == QLatin1String("documentFolder"))
        Document_DeleteFolder(key);
    else if (record == QLatin1String("town"))
        ADO_Contact_DeleteCity(key);
    else if (record == QLatin1String("subject"))
        ADO_Course_DeleteExamName(key);
    else if (record == QLatin1String("assessmentType"))
        ADO_Course_DeleteExamType(key);
    else if (record == QLatin1String("facility"))
        ADO_Course_DeleteFacility(key);
    else
        ADD_FAILURE() << "no delete of " << record.toStdString();
}

// One change of a copy, a write or a delete: what it told the user.
QJsonObject runLivingParentChange(const QJsonObject& change)
{
    // Set up before the change so that it catches the first message box. It answers Yes, so that a
    // question put by a procedure does not stop the change half way.
    dlg::Responder responder;
    responder.answerMessage(dlg::Yes);
    const Family f = change.value(QLatin1String("family")).toObject();
    QStringList told;
    // A change carries either "write" or "delete"; without "write" it is taken as a delete. The
    // same code serves this process and the other copy.
    if (change.contains(QLatin1String("write")))
        told = writeNamed(change.value(QLatin1String("write")).toString()).write(f);
    else
        deleteRecordOf(change.value(QLatin1String("delete")).toString(), f);
    // Message box texts come first and the write's own after them, in one list, so the checks need
    // not know which way a text was told.
    return {{QStringLiteral("told"), QJsonArray::fromStringList(responder.messageTexts() + told)}};
}

TEST(LivingParentOtherCopy, RunsTheChangesItIsGiven)
{
    // The name has to be the one startOtherCopy passes, and this suite has to fit its filter
    // "LivingParentOtherCopy.*"; otherwise the started program would not take the changes.
    tbtest::runAsOtherCopy("TB_LIVING_PARENT_RACE", runLivingParentChange);
}

// A write and the record deleted under it; what the write tells when the record was gone
// before it: RecordMissingText (nullptr), that text, or nothing ("") where a record gone
// meanwhile simply has nothing written for it. An editor's save passes over the attendance
// and bookings of an event or a student gone, and the course editor's a folder or a
// characteristic gone, and saves the rest, naming what went.
struct ParentCase {
    // The write is named as in kWrites, and the record by a family key that deleteRecordOf knows;
    // a misspelling in either is reported when the case runs.
    const char* write;
    const char* record;
    const char* told = nullptr;
    const char* holdAt = nullptr; // the write's own statement unless given
};

// Two rows as an example: "event save" with "course" gives no text, so RecordMissingText is
// expected and the race is held at the write's own "INSERT INTO VenuesEmployed"; with "roleType" a
// told text must contain "its role has been deleted" and the race is held at "INSERT INTO
// StaffEmployed".
const ParentCase kParentCases[] = {
    {"add event", "course"},
    {"event run", "course"},
    {"event run", "roleType", "refused", "INSERT INTO StaffEmployed"},
    {"event save", "course"},
    {"event save", "event"},
    {"event save", "contact", "was removed by another user: their attendance was not saved."},
    {"event save", "venue", "Unable to book venue"},
    {"event save", "roleType", "its role has been deleted", "INSERT INTO StaffEmployed"},
    {"venue booking", "course"},
    {"venue booking", "event"},
    {"venue booking", "venue", "Unable to book venue"},
    {"staff booking", "event"},
    {"staff booking", "contact", "Unable to book staff member"},
    {"staff booking", "roleType", "its role has been deleted"},
    {"attendee picker", "course"},
    {"attendee picker", "event"},
    {"attendee picker", "contact", "was removed by another user: their attendance was not saved."},
    {"student attended", "event"},
    {"student attended", "contact"},
    {"course editor save", "course"},
    {"course editor save", "folder", "was removed by another user: the course was saved without it."},
    {"course editor save", "courseChar", "was removed by another user: the course was saved without it."},
    {"course editor save", "event", "was removed by another user: their attendance and bookings were not saved.",
     "INSERT INTO VenuesEmployed"},
    {"course editor save", "contact", "was removed by another user: their attendance was not saved.",
     "INSERT INTO VenuesEmployed"},
    {"enrolment", "course"},
    {"enrolment", "newStudent", "have been deleted"},
    {"candidates", "course"},
    {"candidates", "exam"},
    {"candidates", "contact"},
    {"course assessments", "course"},
    {"course assessments", "exam"},
    {"course characteristics", "course"},
    {"course characteristics", "courseChar"},
    {"course folders", "course"},
    {"course folders", "folder"},
    {"course pasted into a folder", "course", "gone"},
    {"course pasted into a folder", "folder", "gone"},
    {"course duplicated into a folder", "folder"},
    {"course duplicated into a folder", "contact", "", "INSERT INTO AttendanceRecord"},
    {"course duplicated into a folder", "venue", "", "INSERT INTO CourseVenues"},
    {"course duplicated into a folder", "facility", "", "INSERT INTO CourseFacilities"},
    {"folder copied with its links", "course", ""},
    {"course tree repair", "course", ""},
    {"contact save", "contact"},
    {"contact save", "roleType", nullptr, "INSERT INTO ContactRoles"},
    {"contact save", "characteristic", nullptr, "INSERT INTO ContactConcession"},
    {"contact save", "group"},
    {"contact save", "groupType"},
    {"contact save", "attributeValue", nullptr, "INSERT INTO AppliedAttributes"},
    {"contact role", "contact"},
    {"contact role", "roleType"},
    {"characteristic holders", "characteristic"},
    {"characteristic holders", "contact"},
    {"group members", "group"},
    {"group members", "contact"},
    {"group members", "groupType"},
    {"group name", "groupType"},
    {"attribute value", "attribute"},
    {"organisation save", "organisation"},
    {"organisation save", "characteristic"},
    {"organisation save", "contact", nullptr, "INSERT INTO ContactConcession"},
    {"organisation characteristic", "organisation"},
    {"organisation characteristic", "characteristic"},
    {"assessment save", "exam"},
    {"assessment save", "award"},
    {"assessment award", "exam"},
    {"assessment award", "award"},
    {"document save", "document"},
    {"document save", "documentFolder"},
    {"document pasted into a folder", "document", "gone"},
    {"document pasted into a folder", "documentFolder", "gone"},
    {"contact save", "organisation", nullptr, "UPDATE Contacts"},
    {"contact save", "town", nullptr, "UPDATE Contacts"},
    {"contact save", "newStudent", nullptr, "UPDATE Contacts"},
    {"organisation save", "town", nullptr, "UPDATE Organisations"},
    {"venue save", "organisation"},
    {"facility save", "organisation"},
    {"assessment added", "venue"},
    {"assessment added", "organisation"},
    {"assessment added", "subject"},
    {"assessment added", "assessmentType"},
    {"award save", "document"},
    {"award save", "organisation"},
    {"award issued", "contact", "has been deleted by another user"},
    {"award issued", "award", "has been deleted by another user"},
    {"contact import", "organisation", ""},
    {"contact import", "town", ""},
};

std::string caseName(const ParentCase& c)
{
    return std::string(c.write) + ", " + c.record + " deleted";
}

// Builds a fresh family for each case, runs the changes in this process or in the other copy, and
// checks what was told and which rows remain. The other copy is started by the racing tests alone
// and serves for the whole run of their cases.
class LivingParentTest : public CourseDbTest {
protected:
    void SetUp() override
    {
        CourseDbTest::SetUp();
        m_options = DuplicateOptions;
    }
    void TearDown() override
    {
        // The other copy is still running when a test stopped before expectNoDeadlock, which
        // otherwise ends it. It is ended ahead of the base's TearDown, so it no longer works on
        // the database while that runs.
        if (m_other.running())
            m_other.end(m_round);
        DuplicateOptions = m_options;
        CourseDbTest::TearDown();
    }

    // A record of each kind, named after n, with the rows that show them on their screens: the
    // course filed at the root and in a folder of its own, its event, its student, who holds
    // the role and sits in the group, and a second contact not yet enrolled; for the tree's
    // repair, the course is filed only in a folder that is gone.
    Family family(int n, const char* write)
    {
        // The number goes into the names so that a family does not share them with those of
        // earlier cases, whose remaining rows are still there; the import finds records by name.
        // With n = 3 the course is "Welding 3".
        const QString tag = QString::number(n);
        Family f;
        const auto put = [&](const char* name, const QVariant& value) {
            f.insert(QLatin1String(name), QJsonValue::fromVariant(value));
        };
        const QString title = QStringLiteral("Welding ") + tag;
        const qint32 c = course(title);
        put("course", c);
        put("courseTitle", title);
        put("event", eventAt(c, 20260105, 900, 1000));
        const QString surname = QStringLiteral("Lee ") + tag;
        const qint32 who = contact(surname);
        put("contact", who);
        put("contactSurname", surname);
        put("contactName", surname + QStringLiteral(", Ann"));
        const QString other = QStringLiteral("Ray ") + tag;
        put("newStudent", contact(other));
        put("newStudentName", other + QStringLiteral(", Ann"));
        // One contact is enrolled and newStudent is not: this leaves enrolStudent a row to insert
        // and gives the event tree a student to tick.
        enrol(c, who);
        const qint32 role = roleType(QStringLiteral("Tutor ") + tag);
        put("roleType", role);
        exec(QStringLiteral("INSERT INTO ContactRoles (ContactRef, RoleTypeRef) VALUES (?, ?)"), {who, role});
        const QString venueName = QStringLiteral("Kiln Room ") + tag;
        put("venue", venue(venueName));
        put("venueName", venueName);
        const qint32 filed = insert(
            QStringLiteral("INSERT INTO CoursesHierarchy (Label, Parent) VALUES (?, 0) RETURNING HRef"),
            {QStringLiteral("Wood ") + tag});
        put("filedFolder", filed);
        // The duplicate copies the event's attendance too, and the course's own venues and
        // facilities.
        if (QLatin1String(write) == QLatin1String("course duplicated into a folder"))
            attended(c, who, member(f, "event"));
        if (QLatin1String(write) == QLatin1String("course tree repair")) {
            // Points at a folder key far above the one just made: with filed = 7 the row names
            // folder 100007, which does not exist. The links to 0 and to filed are left out, so
            // this broken row is the course's sole filing.
            exec(QStringLiteral("INSERT INTO CoursesRelationships (CourseRef, CourseHierarchyRef) VALUES (?, ?)"),
                 {c, filed + 100000});
        } else {
            for (qint32 href : {0, filed})
                exec(QStringLiteral("INSERT INTO CoursesRelationships (CourseRef, CourseHierarchyRef) VALUES (?, ?)"),
                     {c, href});
        }
        put("folder",
            insert(QStringLiteral("INSERT INTO CoursesHierarchy (Label, Parent) VALUES (?, 0) RETURNING HRef"),
                   {QStringLiteral("Metal ") + tag}));
        put("courseChar",
            insert(QStringLiteral("INSERT INTO CourseCharNames (Name) VALUES (?) RETURNING ConcessionRef"),
                   {QStringLiteral("Evening ") + tag}));
        put("characteristic",
            insert(QStringLiteral("INSERT INTO Concessions (Name) VALUES (?) RETURNING ConcessionRef"),
                   {QStringLiteral("Student ") + tag}));
        const QString organisation = QStringLiteral("Forge ") + tag;
        put("organisation",
            insert(QStringLiteral("INSERT INTO Organisations (OrganName) VALUES (?) RETURNING OrganRef"),
                   {organisation}));
        put("organisationName", organisation);
        const QString exam = QStringLiteral("Theory ") + tag;
        put("exam", insert(QStringLiteral("INSERT INTO Exam (ExamName) VALUES (?) RETURNING ExamRef"), {exam}));
        put("examName", exam);
        const QString award = QStringLiteral("Merit ") + tag;
        put("award",
            insert(QStringLiteral("INSERT INTO AwardNames (AwardName) VALUES (?) RETURNING AwardRef"), {award}));
        put("awardName", award);
        const QString town = QStringLiteral("Leeds ") + tag;
        put("town", insert(QStringLiteral("INSERT INTO City (City) VALUES (?) RETURNING City_ID"), {town}));
        put("townName", town);
        put("subject", insert(QStringLiteral("INSERT INTO ExamName (Name) VALUES (?) RETURNING ExamNameRef"),
                              {QStringLiteral("Welding theory ") + tag}));
        put("assessmentType", insert(QStringLiteral("INSERT INTO ExamType (Type) VALUES (?) RETURNING ExamTypeRef"),
                                     {QStringLiteral("Written ") + tag}));
        const QString facility = QStringLiteral("Lathe ") + tag;
        put("facility",
            insert(QStringLiteral("INSERT INTO Facilities (Name) VALUES (?) RETURNING FacilityRef"), {facility}));
        put("facilityName", facility);
        // This has to come after the venue and the facility are put into f, since member() would
        // otherwise give 0 for them and the links would name no record.
        if (QLatin1String(write) == QLatin1String("course duplicated into a folder")) {
            exec(QStringLiteral("INSERT INTO CourseVenues (CourseRef, VenueRef) VALUES (?, ?)"),
                 {member(f, "course"), member(f, "venue")});
            exec(QStringLiteral("INSERT INTO CourseFacilities (CourseRef, FacilityRef) VALUES (?, ?)"),
                 {member(f, "course"), member(f, "facility")});
        }
        const qint32 link = insert(QStringLiteral("INSERT INTO LinkNames (LinkName) VALUES (?) RETURNING LinkRef"),
                                   {QStringLiteral("Clubs ") + tag});
        put("groupType", link);
        const qint32 group = insert(
            QStringLiteral("INSERT INTO GroupNames (Name, LinkRef) VALUES (?, ?) RETURNING GroupRef"),
            {QStringLiteral("Chess ") + tag, link});
        put("group", group);
        // The contact sits in the group from the start, yet the group writes send the same member
        // and are held at "INSERT INTO Groups", so they count on the save inserting the membership
        // again.
        exec(QStringLiteral("INSERT INTO Groups (ContactRef, LinkRef, GroupRef) VALUES (?, ?, ?)"), {who, link, group});
        const qint32 attribute = insert(
            QStringLiteral("INSERT INTO CustomAttributes (AttributeName, AttributeType, AppliesTo) VALUES (?, 1, 1) "
                           "RETURNING AttributeRef"),
            {QStringLiteral("Colour ") + tag});
        put("attribute", attribute);
        put("attributeValue", insert(QStringLiteral("INSERT INTO CustomAttributeValues (AttributeValue, AttributeRef) "
                                                    "VALUES ('Red', ?) RETURNING AttributeValueRef"),
                                     {attribute}));
        const QString document = QStringLiteral("Letter ") + tag;
        const qint32 doc = insert(QStringLiteral("INSERT INTO Reports (ReportName) VALUES (?) RETURNING ReportRef"),
                                  {document});
        put("document", doc);
        put("documentName", document);
        exec(QStringLiteral("INSERT INTO ReportRelationships (ReportRef, ReportHierarchyRef) VALUES (?, 0)"), {doc});
        put("documentFolder",
            insert(QStringLiteral("INSERT INTO ReportHierarchy (Label, Parent) VALUES (?, 0) RETURNING HRef"),
                   {QStringLiteral("Forms ") + tag}));
        return f;
    }

    QJsonObject writeChange(const ParentCase& c, const Family& f)
    {
        // The record is left out: the writing copy is not told what is being deleted and has to
        // find out from the database, as a screen would.
        return {{QStringLiteral("write"), QLatin1String(c.write)}, {QStringLiteral("family"), f}};
    }
    QJsonObject deleteChange(const ParentCase& c, const Family& f)
    {
        return {{QStringLiteral("delete"), QLatin1String(c.record)}, {QStringLiteral("family"), f}};
    }
    static QStringList toldIn(const QJsonObject& outcome)
    {
        QStringList out;
        for (const QJsonValue& v : outcome.value(QLatin1String("told")).toArray())
            out << v.toString();
        return out;
    }

    void startOtherCopy()
    {
        // Passing this test's own settings sets the other copy on the same database, and the
        // filter keeps it to the one test that takes changes.
        m_other.start("TB_LIVING_PARENT_RACE", m_settings, QStringLiteral("LivingParentOtherCopy.*"));
    }
    // This copy runs its change until it reaches a statement starting with holdAt; there the
    // other copy starts its change, and this one goes on once the other waits for it: on
    // PostgreSQL when the other's session waits for a lock, on SQLite (whose write lock the
    // other waits for without a trace) after a moment. What each told the user.
    std::pair<QStringList, QStringList> race(const QString& holdAt, const QJsonObject& mine, const QJsonObject& theirs)
    {
        // Taken first, so the number moves on even when the statement is not reached. The same
        // number pairs the change given with the outcome read at the end.
        const int round = m_round++;
        QJsonObject ours;
        // The first lambda runs at the held statement, the second is this copy's change. Giving
        // the other change from inside the hold is what makes the two overlap: given earlier, it
        // might be finished before this one began.
        const bool held = tbtest::raceAtStatement(
            m_settings, holdAt, [&] { m_other.give(round, theirs); }, [&] { ours = runLivingParentChange(mine); });
        EXPECT_TRUE(held) << "never reached " << holdAt.toStdString();
        // The other copy was then given nothing, and outcome(round) would wait for a change that
        // was not sent. It is given now, one after the other, though the case has already failed.
        if (!held)
            m_other.give(round, theirs);
        return {toldIn(ours), toldIn(m_other.outcome(round))};
    }
    enum class RaceWay { DeleteDuringWrite, WriteDuringDelete };
    // Every case raced with the other copy, the delete coming while this copy writes or the
    // write while this copy deletes: nothing told but a record gone, no orphan, no deadlock.
    void raceEveryCase(RaceWay way)
    {
        startOtherCopy();
        int n = 0;
        for (const ParentCase& c : kParentCases) {
            SCOPED_TRACE(caseName(c));
            const Family f = family(++n, c.write);
            // For a write held here the case's own statement goes before the write's: "contact
            // save" with "town" is held at "UPDATE Contacts" and not at "INSERT INTO Groups". For
            // a delete the prefix "DELETE FROM" fits whichever table the procedure deletes from
            // first.
            const auto [mine, theirs] = way == RaceWay::DeleteDuringWrite
                                            ? race(QLatin1String(c.holdAt ? c.holdAt
                                                                          : writeNamed(QLatin1String(c.write)).holdAt),
                                                   writeChange(c, f), deleteChange(c, f))
                                            : race(QStringLiteral("DELETE FROM"), deleteChange(c, f),
                                                   writeChange(c, f));
            // What both copies told is checked together and not against c.told, since in a race
            // either side may get there first, and a write that finishes before the delete has
            // nothing to tell.
            expectOnlyGoneTold(mine + theirs);
            expectNoOrphans();
        }
        expectNoDeadlock();
    }
    // Nothing was told but what the program says of a record gone or a booking refused.
    static void expectOnlyGoneTold(const QStringList& told)
    {
        // A text that fits none of these, such as the import's "no set", fails the case.
        // RecordMissingText, "gone" and "refused" must match in full, the others by a part; a
        // refused staff booking passes by its opening words.
        for (const QString& text : told)
            EXPECT_TRUE(text == RecordMissingText() || text.startsWith(QLatin1String("Unable to book "))
                        || text.contains(QLatin1String(" removed by another user: "))
                        || text.contains(QLatin1String("have been deleted"))
                        || text.contains(QLatin1String("has been deleted by another user"))
                        || text == QLatin1String("gone") || text == QLatin1String("refused"))
                << text.toStdString();
    }
    // Every reference names a living record, and every award issued has its audit copy.
    void expectNoOrphans()
    {
        EXPECT_EQ(tbtest::orphanRows(db()), QStringList());
        // The counts cover the whole tables, so a mismatch left by an earlier case would show here
        // too. They also require that deleting a contact or an award treats both tables alike.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM IssuedAwards")).toInt(),
                  db().scalar(QStringLiteral("SELECT COUNT(*) FROM Audit_AwardsIssued")).toInt());
    }
    // No two copies waited for each other: PostgreSQL would have ended one unit, which the
    // retry loop runs again unasked, so only the server's count of deadlocks shows it. Both
    // sessions' counts reach it once the other copy has ended.
    void expectNoDeadlock()
    {
        m_other.end(m_round);
        EXPECT_EQ(tbtest::deadlocksBroken(db()), 0);
    }

    tbtest::OtherCopy m_other;
    int m_round = 0;
    quint8 m_options = 0;
};

// The screen was opened on the record, then another user deleted it: the write writes nothing
// and says so.
TEST_P(LivingParentTest, ARecordDeletedBeforeTheWriteHasNothingWrittenUnderIt)
{
    if (!m_ready)
        return;
    int n = 0;
    for (const ParentCase& c : kParentCases) {
        SCOPED_TRACE(caseName(c));
        const Family f = family(++n, c.write);
        const QString write = QLatin1String(c.write);
        // The tree must be opened before the delete, as a user's screen would be. Left to
        // courseEditorSave, it would be read after the delete and lack the deleted event or
        // student, so the save would have nothing gone to report.
        if (write == QLatin1String("course editor save")) {
            auto tree = std::make_shared<ctl::TreeView>();
            editEventTree(f, *tree);
            openEventTrees().insert(member(f, "course"), tree);
        }
        // The delete is complete before the write starts, both in this process one after the
        // other, so no lock or timing plays a part in what this test finds.
        deleteRecordOf(QLatin1String(c.record), f);
        const QStringList told = toldIn(runLivingParentChange(writeChange(c, f)));
        // Three readings of told: nullptr demands RecordMissingText as a whole entry, a text
        // demands an entry containing it, and "" demands nothing beyond the general checks that
        // follow. For "" the first character is the terminator, so *c.told is false.
        if (!c.told) {
            EXPECT_TRUE(told.contains(RecordMissingText())) << told.join(QLatin1Char('|')).toStdString();
        } else if (*c.told) {
            EXPECT_TRUE(told.filter(QLatin1String(c.told)).size() > 0) << told.join(QLatin1Char('|')).toStdString();
        }
        expectOnlyGoneTold(told);
        expectNoOrphans();
    }
}

// Another copy deletes the record while the write is under way: the delete waits for the
// write and takes what it wrote, or the write finds the record gone.
TEST_P(LivingParentTest, ARecordDeletedWhileTheWriteRunsLeavesNoRowOfIt)
{
    if (!m_ready)
        return;
    raceEveryCase(RaceWay::DeleteDuringWrite);
}

// The other way round: this copy's delete has locked the record when the other copy writes.
TEST_P(LivingParentTest, AWriteWhileTheRecordIsBeingDeletedWritesNothingUnderIt)
{
    if (!m_ready)
        return;
    // The write runs in the other copy, whose openEventTrees() is empty, so the course editor's
    // tree is opened at the moment of the write and not beforehand.
    raceEveryCase(RaceWay::WriteDuringDelete);
}

TB_ENGINE_TESTS(LivingParentTest);

} // namespace
