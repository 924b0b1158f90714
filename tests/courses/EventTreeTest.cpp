#include "CourseTestSupport.h"

#include "core/ErrorHandler.h"
#include "core/TreeHelpers.h"

#include <QFile>

using namespace coursetest;

namespace {

// Nodes in the order they were added, as "key=text" (a tick as " [x]" or " [ ]").
QStringList treeNodes(const ctl::TreeView& tree)
{
    QStringList out;
    for (const ctl::TreeNode* n : tree.nodesInAddOrder()) {
        QString line = n->key() + QLatin1Char('=') + n->text();
        if (n->image() == 6 || n->image() == 7)
            line += n->image() == 7 ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
        out << line;
    }
    return out;
}

class EventTreeTest : public CourseDbTest {
protected:
    // Welding: events on the 3rd, 1st and 2nd of March 2025 (ordinals 1, 2, 3), two students
    // enrolled, a venue, a facility and a tutor booked on the event of the 1st.
    void SetUp() override
    {
        CourseDbTest::SetUp();
        if (!m_ready)
            return;
        welding = course(QStringLiteral("Welding"));
        third = eventAt(welding, 20250303, 900, 1100, 1);
        first = eventAt(welding, 20250301, 900, 1100, 2);
        second = eventAt(welding, 20250302, 900, 1100, 3);
        smith = contact(QStringLiteral("Smith"));
        jones = contact(QStringLiteral("Jones"), QStringLiteral("Bob"));
        enrol(welding, smith);
        enrol(welding, jones);
        hall = venue(QStringLiteral("Main Hall"));
        projector = facility(QStringLiteral("Projector"));
        tutor = roleType(QStringLiteral("Tutor"));
        bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), welding, first, hall, 20250301, 900,
                1100);
        bookRow(QStringLiteral("FacilitiesEmployed"), QStringLiteral("FacilityRef"), welding, first, projector,
                20250301, 900, 1100);
        staffRow(welding, first, smith, tutor, 20250301, 900, 1100);
    }
    QString k(QChar letter, qint32 a) { return letter + QString::number(a); }
    QString k(QChar letter, qint32 a, qint32 b) { return k(letter, a) + QLatin1Char(';') + QString::number(b); }
    qint32 ordinalOf(qint32 eventRef)
    {
        return value(QStringLiteral("SELECT EventNo FROM CourseEvents WHERE EventRef = ?"), {eventRef}).toInt();
    }
    QStringList bookings()
    {
        QStringList out;
        for (const char* q : {"SELECT 'V' || VenueRef || ';' || EventNo FROM VenuesEmployed WHERE CourseRef = ?",
                              "SELECT 'F' || FacilityRef || ';' || EventNo FROM FacilitiesEmployed WHERE CourseRef = ?",
                              "SELECT 'S' || ContactRef || ';' || RoleTypeRef || ';' || EventNo FROM StaffEmployed "
                              "WHERE CourseRef = ?",
                              "SELECT 'A' || ContactRef || ';' || EventNo FROM AttendanceRecord WHERE CourseRef = ?"}) {
            auto rs = db().openRecordset(QLatin1String(q), {welding});
            for (; !rs->eof(); rs->moveNext())
                out << rs->value(0).toString();
        }
        out.sort();
        return out;
    }

    qint32 welding = 0, third = 0, first = 0, second = 0, smith = 0, jones = 0, hall = 0, projector = 0, tutor = 0;
};

TEST_P(EventTreeTest, BuildFollowsDatesTicksAndRoles)
{
    for (int i = 0; i < 4; ++i)
        roleType(QStringLiteral("Role %1").arg(i));
    attended(welding, smith, second);
    const qint32 visitor = contact(QStringLiteral("Visitor"), QStringLiteral("Val"));
    attended(welding, visitor, third);
    ctl::TreeView tree;
    Course_ShowStaffEvents(welding, tree);

    const QStringList nodes = treeNodes(tree);
    const QStringList expected{
        k('?', first) + QStringLiteral("=Event 1 on 01/03/2025"),
        k('A', first) + QStringLiteral("=Attendance"),
        k('F', first) + QStringLiteral("=Facilities"),
        k('S', first) + QStringLiteral("=Staff"),
        k('V', first) + QStringLiteral("=Venues"),
        k('?', second) + QStringLiteral("=Event 2 on 02/03/2025"),
        k('A', second) + QStringLiteral("=Attendance"),
        k('F', second) + QStringLiteral("=Facilities"),
        k('S', second) + QStringLiteral("=Staff"),
        k('V', second) + QStringLiteral("=Venues"),
        k('?', third) + QStringLiteral("=Event 3 on 03/03/2025"),
        k('A', third) + QStringLiteral("=Attendance"),
        k('F', third) + QStringLiteral("=Facilities"),
        k('S', third) + QStringLiteral("=Staff"),
        k('V', third) + QStringLiteral("=Venues"),
        k('R', tutor, first) + QStringLiteral("=Tutor"),
        k('A', jones, first) + QStringLiteral("=Jones, Bob [ ]"),
        k('A', jones, second) + QStringLiteral("=Jones, Bob [ ]"),
        k('A', jones, third) + QStringLiteral("=Jones, Bob [ ]"),
        k('A', smith, first) + QStringLiteral("=Smith, Ann [ ]"),
        k('A', smith, second) + QStringLiteral("=Smith, Ann [x]"),
        k('A', smith, third) + QStringLiteral("=Smith, Ann [ ]"),
        k('A', visitor, third) + QStringLiteral("=Visitor, Val [not enrolled] [x]"),
        k('F', projector, first) + QStringLiteral("=Projector"),
        k('V', hall, first) + QStringLiteral("=Main Hall"),
        QStringLiteral("S%1;%2;%3=Smith, Ann").arg(smith).arg(tutor).arg(first),
    };
    EXPECT_EQ(nodes, expected);
    // The ordinals follow the dates; the role sits under its event's staff branch only.
    EXPECT_EQ(ordinalOf(first), 1);
    EXPECT_EQ(ordinalOf(third), 3);
    EXPECT_EQ(tree.node(k('R', tutor, first))->parentNode()->key(), k('S', first));
    EXPECT_TRUE(tree.node(k('S', second))->children().isEmpty());
    EXPECT_EQ(tree.node(k('A', smith, second))->secondImage(), int(ImgUser));
    EXPECT_EQ(tree.tag().toString(), QStringLiteral("0"));

    // An event without a date reads "Event n"; a course without events leaves the tree empty.
    exec(QStringLiteral("UPDATE CourseEvents SET EDate = 0 WHERE EventRef = ?"), {third});
    Course_ShowStaffEvents(welding, tree);
    EXPECT_EQ(tree.nodesInAddOrder().first()->text(), QStringLiteral("Event 1"));
    Course_ShowStaffEvents(course(QStringLiteral("Empty")), tree);
    EXPECT_EQ(tree.nodeCount(), 0);
}

TEST_P(EventTreeTest, RowsWithoutABranchAreSkippedAndPlacesKept)
{
    // A booking of a deleted event, a booking of a deleted venue, and a place to be appointed.
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), welding, 99999, hall, 20250301, 900, 1100);
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), welding, second, 88888, 20250302, 900, 1100);
    staffRow(welding, second, -2, tutor, 20250302, 900, 1100);
    ctl::TreeView tree;
    dlg::Responder responder;
    Course_ShowStaffEvents(welding, tree);
    EXPECT_TRUE(responder.messages().isEmpty());
    EXPECT_EQ(tree.findNode(k('V', hall, 99999)), nullptr);
    EXPECT_EQ(tree.findNode(k('V', 88888, second)), nullptr);
    EXPECT_NE(tree.findNode(k('V', hall, first)), nullptr);
    ctl::TreeNode* place = tree.findNode(QStringLiteral("S-2;%1;%2").arg(tutor).arg(second));
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->text(), QStringLiteral("[ To Be Appointed 2 ]"));
    EXPECT_EQ(place->parentNode()->key(), k('R', tutor, second));
    // The booking of the deleted event was passed over: a save keeps what it could not show.
    EXPECT_EQ(tree.tag().toString(), QString::fromLatin1(kIncompleteEventTree));
}

TEST_P(EventTreeTest, RepeatedRowsAndRowsWithoutABranchAreLoggedAndSkipped)
{
    const qint32 goneRole = 66666, goneEvent = 77777;
    const qint32 visitor = contact(QStringLiteral("Visitor"), QStringLiteral("Val"));
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), welding, first, hall, 20250301, 900, 1100);
    bookRow(QStringLiteral("FacilitiesEmployed"), QStringLiteral("FacilityRef"), welding, first, projector, 20250301,
            900, 1100);
    staffRow(welding, first, smith, tutor, 20250301, 900, 1100);
    staffRow(welding, first, jones, goneRole, 20250301, 900, 1100);
    attended(welding, smith, goneEvent);
    attended(welding, visitor, goneEvent);
    StartErrorLog();
    ctl::TreeView tree;
    Course_ShowStaffEvents(welding, tree);

    // Each node once, under its own branch.
    EXPECT_NE(tree.findNode(k('V', hall, first)), nullptr);
    EXPECT_NE(tree.findNode(k('F', projector, first)), nullptr);
    EXPECT_EQ(tree.node(k('R', tutor, first))->childCount(), 1);
    EXPECT_EQ(tree.nodeCount(), 3 * 5 + 1 + 2 * 3 + 3);
    EXPECT_EQ(tree.tag().toString(), QString::fromLatin1(kIncompleteEventTree));

    QFile log(AppFile(QStringLiteral("log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    const QString taken = QStringLiteral(" passed over: its key is taken");
    const QString noNode = QStringLiteral(" passed over: no node ");
    for (const QString& line :
         {QLatin1String("Node ") + k('V', hall, first) + taken,
          QLatin1String("Node ") + k('F', projector, first) + taken,
          QStringLiteral("Node S%1;%2;%3").arg(smith).arg(tutor).arg(first) + taken,
          QStringLiteral("Node S%1;%2;%3").arg(jones).arg(goneRole).arg(first) + noNode + k('R', goneRole, first),
          QLatin1String("Node ") + k('A', smith, goneEvent) + noNode + k('A', goneEvent),
          QLatin1String("Node ") + k('A', visitor, goneEvent) + noNode + k('A', goneEvent)}) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(text.count(line + QStringLiteral("\r\n    Located in:ADO_Course_ShowStaffEvents")), 1);
    }
}

TEST_P(EventTreeTest, UnchangedTreeSavedKeepsEverything)
{
    attended(welding, smith, second);
    staffRow(welding, second, -2, tutor, 20250302, 900, 1100);
    ctl::TreeView tree;
    Course_ShowStaffEvents(welding, tree);
    const QStringList before = bookings();
    dlg::Responder responder;
    EXPECT_TRUE(Course_SaveEventTree(welding, tree));
    EXPECT_TRUE(responder.messages().isEmpty());
    EXPECT_EQ(bookings(), before);
    EXPECT_EQ(ordinalOf(first), 1);
    EXPECT_EQ(ordinalOf(second), 6);
    EXPECT_EQ(ordinalOf(third), 11);
    Course_ShowStaffEvents(welding, tree);
    EXPECT_EQ(ordinalOf(second), 2);
    EXPECT_EQ(ordinalOf(third), 3);
}

TEST_P(EventTreeTest, RemovedEventGoesAndClashesShowAfterTheSave)
{
    ctl::TreeView tree;
    Course_ShowStaffEvents(welding, tree);
    // Another course holds the hall 900 to 1100 on the 2nd; here it is added 1000 to 1100.
    const qint32 other = course(QStringLiteral("Brazing"));
    const qint32 otherEvent = eventAt(other, 20250302, 900, 1100);
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), other, otherEvent, hall, 20250302, 900, 1100);
    exec(QStringLiteral("UPDATE CourseEvents SET TimeFrom = 1000 WHERE EventRef = ?"), {second});
    tree.addNode(k('V', second), k('V', hall, second), QStringLiteral("Main Hall"), ImgVenue);
    tree.addNode(k('F', second), k('F', projector, second), QStringLiteral("Projector"), ImgFacility);
    // The event of the 3rd is removed, and Smith ticked on the 2nd.
    attended(welding, jones, third);
    tree.removeNode(k('?', third));
    ToggleNodeTick(tree.node(k('A', smith, second)));

    dlg::Responder responder;
    EXPECT_TRUE(Course_SaveEventTree(welding, tree));
    EXPECT_EQ(
        shown(responder),
        (QStringList{QStringLiteral("Event Booking|Unable to book venue 'Main Hall' already booked in 'Brazing'.")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE EventRef = ?"), {third}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE EventNo = ?"), {third}), 0);
    EXPECT_EQ(bookings(),
              (QStringList{k('A', smith, second), k('F', projector, first), k('F', projector, second),
                           QStringLiteral("S%1;%2;%3").arg(smith).arg(tutor).arg(first), k('V', hall, first)}));
}

TEST_P(EventTreeTest, AFailedOrIncompleteSaveChangesNothing)
{
    attended(welding, smith, second);
    ctl::TreeView tree;
    Course_ShowStaffEvents(welding, tree);
    tree.removeNode(k('?', third));
    const QStringList before = bookings();

    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("DELETE FROM CourseEvents"), responder);
    EXPECT_FALSE(Course_SaveEventTree(welding, tree));
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(bookings(), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE CourseRef = ?"), {welding}), 3);
    EXPECT_EQ(ordinalOf(third), 3);

    // A build that a failure ended: the save explains and writes nothing.
    responder.clear();
    failStatementsStartingWith(QStringLiteral("SELECT Venues.Description"), responder);
    Course_ShowStaffEvents(welding, tree);
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(tree.tag().toString(), QString::fromLatin1(kIncompleteEventTree));
    responder.clear();
    EXPECT_FALSE(Course_SaveEventTree(welding, tree));
    EXPECT_EQ(shown(responder),
              (QStringList{QStringLiteral(
                  "Event Booking|The events of this course could not all be read, so they were not saved.")}));
    EXPECT_EQ(bookings(), before);
}

// Staff booked in a role type deleted since, or rows of an event gone: the tree cannot show
// them, so no save of it deletes them. The course editor's save writes the course and leaves
// the events as stored, and says so.
TEST_P(EventTreeTest, RowsTheTreeCannotShowSurviveEverySave)
{
    const qint32 assessor = roleType(QStringLiteral("Assessor"));
    staffRow(welding, second, jones, assessor, 20250302, 900, 1100);
    exec(QStringLiteral("DELETE FROM RoleTypes WHERE RoleTypeRef = ?"), {assessor});
    attended(welding, smith, 77777);
    const QStringList before = bookings();
    ASSERT_EQ(before.size(), 5);

    ctl::TreeView tree;
    Course_ShowStaffEvents(welding, tree);
    EXPECT_EQ(tree.tag().toString(), QString::fromLatin1(kIncompleteEventTree));
    tree.removeNode(k('?', third));
    dlg::Responder responder;
    EXPECT_FALSE(Course_SaveEventTree(welding, tree));
    EXPECT_EQ(bookings(), before);

    ctl::ListView usedChar;
    const qint32 evening = insert(
        QStringLiteral("INSERT INTO CourseCharNames (Name) VALUES ('Evening') RETURNING ConcessionRef"));
    usedChar.addItem(QStringLiteral("!%1").arg(evening), QStringLiteral("Evening"));
    const qint32 folder = insert(
        QStringLiteral("INSERT INTO CoursesHierarchy (Label, Parent) VALUES ('Metal', 0) RETURNING HRef"));
    ctl::TreeView catList;
    catList.addNode(QString(), QStringLiteral("!0"), QStringLiteral("Courses"), ImgUncheck);
    catList.addNode(QStringLiteral("!0"), QStringLiteral("!%1").arg(folder), QStringLiteral("Metal"), ImgCheck);
    CourseEditorSave save;
    save.courseRef = welding;
    save.title = QStringLiteral("Welding II");
    save.fee = Currency::fromText(QStringLiteral("12.5"));
    save.usedChar = &usedChar;
    save.catList = &catList;
    save.masterResourceList = &tree;
    responder.clear();
    EXPECT_EQ(Course_SaveCourseEditor(save), welding);
    EXPECT_EQ(shown(responder),
              (QStringList{QStringLiteral("Event Booking|The events of this course could not all be read, so they "
                                          "were left as stored. The course's details, characteristics and folders "
                                          "were saved.")}));
    EXPECT_EQ(value(QStringLiteral("SELECT Title FROM Courses WHERE CourseRef = ?"), {welding}).toString(),
              QStringLiteral("Welding II"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseChar WHERE CourseRef = ? AND ConcessionRef = ?"),
                    {welding, evening}),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CoursesRelationships WHERE CourseRef = ? AND "
                                   "CourseHierarchyRef = ?"),
                    {welding, folder}),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE CourseRef = ?"), {welding}), 3);
    EXPECT_EQ(bookings(), before);

    // A duplicate still stops it all, and says only that.
    course(QStringLiteral("Welding III"));
    save.title = QStringLiteral("Welding III");
    responder.clear();
    EXPECT_EQ(Course_SaveCourseEditor(save), 0);
    EXPECT_EQ(shown(responder), (QStringList{QStringLiteral("Update Course|Course already exists in database.")}));
}

// An event that ends as it starts keeps its bookings through an unchanged save, even inside
// another course's booking of the same resources.
TEST_P(EventTreeTest, BookingsOfAnEventOfNoTimeAreKept)
{
    exec(QStringLiteral("UPDATE CourseEvents SET TimeFrom = 1000, TimeTo = 1000 WHERE EventRef = ?"), {first});
    for (const char* table : {"VenuesEmployed", "FacilitiesEmployed", "StaffEmployed"})
        exec(QStringLiteral("UPDATE %1 SET TimeFrom = 1000, TimeTo = 1000 WHERE EventNo = ?").arg(QLatin1String(table)),
             {first});
    const qint32 other = course(QStringLiteral("Brazing"));
    const qint32 otherEvent = eventAt(other, 20250301, 900, 1100);
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), other, otherEvent, hall, 20250301, 900, 1100);
    staffRow(other, otherEvent, smith, tutor, 20250301, 900, 1100);
    const QStringList before = bookings();
    ASSERT_EQ(before.size(), 3);

    ctl::TreeView tree;
    Course_ShowStaffEvents(welding, tree);
    dlg::Responder responder;
    EXPECT_TRUE(Course_SaveEventTree(welding, tree));
    EXPECT_TRUE(responder.messages().isEmpty()) << shown(responder).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(bookings(), before);
}

TEST_P(EventTreeTest, TheEditorsSaveIsOneUnit)
{
    ctl::TreeView tree;
    Course_ShowStaffEvents(welding, tree);
    tree.removeNode(k('?', third));
    ctl::ListView usedChar;
    const qint32 evening = insert(
        QStringLiteral("INSERT INTO CourseCharNames (Name) VALUES ('Evening') RETURNING ConcessionRef"));
    usedChar.addItem(QStringLiteral("!%1").arg(evening), QStringLiteral("Evening"));

    CourseEditorSave save;
    save.courseRef = welding;
    save.title = QStringLiteral("Welding II");
    save.fee = Currency::fromText(QStringLiteral("12.5"));
    save.usedChar = &usedChar;
    save.masterResourceList = &tree;

    // A duplicate stops the save before anything is written.
    course(QStringLiteral("Welding II"));
    dlg::Responder responder;
    EXPECT_EQ(Course_SaveCourseEditor(save), 0);
    EXPECT_EQ(shown(responder), (QStringList{QStringLiteral("Update Course|Course already exists in database.")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE CourseRef = ?"), {welding}), 3);

    // A failure late in the unit leaves the course row as it was too.
    save.title = QStringLiteral("Welding III");
    responder.clear();
    failStatementsStartingWith(QStringLiteral("DELETE FROM CourseEvents"), responder);
    EXPECT_EQ(Course_SaveCourseEditor(save), -1);
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(value(QStringLiteral("SELECT Title FROM Courses WHERE CourseRef = ?"), {welding}).toString(),
              QStringLiteral("Welding"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseChar")), 0);

    responder.clear();
    EXPECT_EQ(Course_SaveCourseEditor(save), welding);
    EXPECT_TRUE(responder.messages().isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT Title FROM Courses WHERE CourseRef = ?"), {welding}).toString(),
              QStringLiteral("Welding III"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseChar WHERE CourseRef = ?"), {welding}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE CourseRef = ?"), {welding}), 2);
}

TB_ENGINE_TESTS(EventTreeTest);

} // namespace
