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
    // The course editor's save of the tree, the course's own fields as stored; events, when
    // given, learns what the save did with the tree.
    qint32 saveEditor(qint32 courseRef, const ctl::TreeView& tree, EventTreeSave* events = nullptr)
    {
        CourseEditorSave save;
        save.courseRef = courseRef;
        save.title = value(QStringLiteral("SELECT Title FROM Courses WHERE CourseRef = ?"), {courseRef}).toString();
        save.masterResourceList = &tree;
        return Course_SaveCourseEditor(save, events);
    }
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

// Edits that end as the tree was built: a tick set and taken off, a venue and a place to be
// appointed taken out and put back. The save keeps every row.
TEST_P(EventTreeTest, EditsUndoneKeepEverything)
{
    attended(welding, smith, second);
    staffRow(welding, second, -2, tutor, 20250302, 900, 1100);
    ctl::TreeView tree;
    Course_ShowStaffEvents(welding, tree);
    const QStringList before = bookings();
    for (int i = 0; i < 2; ++i) {
        ToggleNodeTick(tree.node(k('A', smith, second)));
        ToggleNodeTick(tree.node(k('A', jones, third)));
    }
    const QString place = QStringLiteral("S-2;%1;%2").arg(tutor).arg(second);
    tree.removeNode(place);
    tree.addNode(k('R', tutor, second), place, QStringLiteral("[ To Be Appointed 2 ]"), ImgUser);
    tree.removeNode(k('V', hall, first));
    tree.addNode(k('V', first), k('V', hall, first), QStringLiteral("Main Hall"), ImgVenue);
    EXPECT_TRUE(tree.isEdited());
    dlg::Responder responder;
    EXPECT_EQ(saveEditor(welding, tree), welding);
    EXPECT_TRUE(responder.messages().isEmpty()) << shown(responder).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(bookings(), before);
    EXPECT_EQ(ordinalOf(first), 1);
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
    EXPECT_EQ(saveEditor(welding, tree), welding);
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
    EXPECT_EQ(saveEditor(welding, tree), -1);
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(bookings(), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE CourseRef = ?"), {welding}), 3);
    EXPECT_EQ(ordinalOf(third), 3);

    // A build that a failure ended: the save explains and writes no event.
    responder.clear();
    failStatementsStartingWith(QStringLiteral("SELECT Venues.Description"), responder);
    Course_ShowStaffEvents(welding, tree);
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(tree.tag().toString(), QString::fromLatin1(kIncompleteEventTree));
    tree.removeNode(k('?', third));
    responder.clear();
    EventTreeSave events;
    EXPECT_EQ(saveEditor(welding, tree, &events), welding);
    EXPECT_FALSE(events.saved);
    EXPECT_EQ(shown(responder),
              (QStringList{QStringLiteral("Event Booking|The events of this course could not all be read, so they "
                                          "were left as stored. The course's details, characteristics and folders "
                                          "were saved.")}));
    EXPECT_EQ(bookings(), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE CourseRef = ?"), {welding}), 3);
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

// An event that ends as it starts keeps its bookings through a save that holds them, even
// inside another course's booking of the same resources.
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
    // Taken out and put back: the save compares them with what is stored.
    const QString staff = QStringLiteral("S%1;%2;%3").arg(smith).arg(tutor).arg(first);
    tree.removeNode(staff);
    tree.addNode(k('R', tutor, first), staff, QStringLiteral("Smith, Ann"), ImgUser);
    tree.removeNode(k('V', hall, first));
    tree.addNode(k('V', first), k('V', hall, first), QStringLiteral("Main Hall"), ImgVenue);
    dlg::Responder responder;
    EXPECT_EQ(saveEditor(welding, tree), welding);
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

// ---------------------------------------------------------------- the save of edits

// A course of its own for each change: three events a day apart from date on, Smith and Jones
// enrolled, Smith attending the second, the hall, the projector and Smith as tutor booked on
// the first.
struct Shape {
    qint32 course = 0, first = 0, second = 0, third = 0, date = 0;
};

// The statements run while counting, by their start.
struct StatementLog {
    StatementLog()
    {
        ado::Connection::setFaultInjector([this](const QString& sql) {
            statements << sql;
            return false;
        });
    }
    ~StatementLog() { ado::Connection::setFaultInjector({}); }
    int count(QStringView start, QStringView table) const
    {
        int n = 0;
        for (const QString& sql : statements)
            n += sql.startsWith(start) && sql.contains(table) ? 1 : 0;
        return n;
    }
    // Statements that write, or read, the course's events, attendance or bookings.
    int touchingEvents() const
    {
        int n = 0;
        for (const QString& sql : statements)
            for (const char* table :
                 {"CourseEvents", "AttendanceRecord", "StaffEmployed", "FacilitiesEmployed", "VenuesEmployed"})
                if (sql.contains(QLatin1String(table))) {
                    ++n;
                    break;
                }
        return n;
    }
    QStringList statements;
};

class EventTreeSaveTest : public EventTreeTest {
protected:
    Shape shape(const QString& title, qint32 date)
    {
        Shape s;
        s.course = course(title);
        s.date = date;
        s.third = eventAt(s.course, date + 2, 900, 1100, 1);
        s.first = eventAt(s.course, date, 900, 1100, 2);
        s.second = eventAt(s.course, date + 1, 900, 1100, 3);
        enrol(s.course, smith);
        enrol(s.course, jones);
        attended(s.course, smith, s.second);
        bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), s.course, s.first, hall, date, 900, 1100);
        bookRow(QStringLiteral("FacilitiesEmployed"), QStringLiteral("FacilityRef"), s.course, s.first, projector, date,
                900, 1100);
        staffRow(s.course, s.first, smith, tutor, date, 900, 1100);
        return s;
    }
    // The rows of a course as bookings() gives them.
    QStringList rowsOf(qint32 courseRef)
    {
        const qint32 kept = welding;
        welding = courseRef;
        QStringList out = bookings();
        welding = kept;
        return out;
    }
    // The welding course saved with its title, a fee of 99.5 and the tree shown.
    static CourseEditorSave weldingSave(qint32 courseRef, ctl::TreeView& tree)
    {
        CourseEditorSave save;
        save.courseRef = courseRef;
        save.title = QStringLiteral("Welding");
        save.fee = Currency::fromText(QStringLiteral("99.5"));
        save.masterResourceList = &tree;
        return save;
    }
    QString staffKey(qint32 contactRef, qint32 roleTypeRef, qint32 eventRef)
    {
        return QStringLiteral("S%1;%2;%3").arg(contactRef).arg(roleTypeRef).arg(eventRef);
    }
    // The rows the tree shows: ticked students and booked resources, as bookings() reads them.
    static QStringList treeRows(const ctl::TreeView& tree)
    {
        QStringList out;
        for (const ctl::TreeNode* n : tree.nodesInAddOrder()) {
            const QString key = n->key();
            const qsizetype semis = key.count(QLatin1Char(';'));
            if (key.startsWith(QLatin1Char('A')) && semis == 1) {
                if (n->image() == ImgCheck)
                    out << key;
            } else if ((key.startsWith(QLatin1Char('F')) || key.startsWith(QLatin1Char('V'))) && semis == 1) {
                out << key;
            } else if (key.startsWith(QLatin1Char('S')) && semis == 2) {
                out << key;
            }
        }
        out.sort();
        return out;
    }
    // The events in the order of their numbers, and as the tree holds them.
    QList<qint32> storedOrder(qint32 courseRef)
    {
        QList<qint32> out;
        auto rs = db().openRecordset(
            QStringLiteral("SELECT EventRef FROM CourseEvents WHERE CourseRef = ? ORDER BY EventNo"), {courseRef});
        for (; !rs->eof(); rs->moveNext())
            out << rs->integer(QStringLiteral("EventRef"));
        return out;
    }
    // The course's events as "EventRef=EventNo" in the order of their numbers, and the same
    // for events numbered 1, 2, 3 in the order given.
    QStringList numbered(qint32 courseRef)
    {
        QStringList out;
        auto rs = db().openRecordset(QStringLiteral("SELECT EventRef, EventNo FROM CourseEvents WHERE CourseRef = ? "
                                                    "ORDER BY EventNo, EventRef"),
                                     {courseRef});
        for (; !rs->eof(); rs->moveNext())
            out << QStringLiteral("%1=%2")
                       .arg(rs->integer(QStringLiteral("EventRef")))
                       .arg(rs->integer(QStringLiteral("EventNo")));
        return out;
    }
    static QStringList numberedAs(const QList<qint32>& eventRefs)
    {
        QStringList out;
        for (qsizetype i = 0; i < eventRefs.size(); ++i)
            out << QStringLiteral("%1=%2").arg(eventRefs.at(i)).arg(i + 1);
        return out;
    }
    static QList<qint32> treeOrder(const ctl::TreeView& tree)
    {
        QList<qint32> out;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            out << LeadingNumber(tree.topLevelItem(i)->key().mid(1));
        return out;
    }
    // A node with everything below it taken out and added again at the end, as a move.
    static void moveToEnd(ctl::TreeView& tree, const QString& key)
    {
        struct Spec {
            QString parent, key, text;
            int image, second;
        };
        QList<Spec> specs;
        QList<const ctl::TreeNode*> stack{tree.node(key)};
        while (!stack.isEmpty()) {
            const ctl::TreeNode* n = stack.takeFirst();
            specs.append({n->parentNode() ? n->parentNode()->key() : QString(), n->key(), n->text(), n->image(),
                          n->secondImage()});
            const QList<ctl::TreeNode*> children = n->children();
            for (qsizetype i = children.size() - 1; i >= 0; --i)
                stack.prepend(children.at(i));
        }
        tree.removeNode(key);
        for (const Spec& spec : specs)
            tree.addNode(spec.parent, spec.key, spec.text, spec.image)->setSecondImage(spec.second);
    }
};

// Each change made in the tree, saved by the course editor: the rows stored are those the tree
// shows and those the write-back that rewrote every row stored for the same tree (kept here as
// each case's rows), and the events left are numbered 1, 2, 3 by date.
TEST_P(EventTreeSaveTest, EachEditIsStoredAsTheTreeShowsIt)
{
    struct Case {
        const char* name;
        std::function<void(ctl::TreeView&, const Shape&)> edit;
        // The rows the whole rewrite stored, from the rows before: added, then removed.
        std::function<QStringList(const Shape&)> added, removed;
        int events = 3; // the events left: 2 when the first went
        bool refused = false;
    };
    const auto none = [](const Shape&) { return QStringList(); };
    const QList<Case> cases{
        {"tick", [&](ctl::TreeView& t, const Shape& s) { ToggleNodeTick(t.node(k('A', jones, s.third))); },
         [&](const Shape& s) { return QStringList{k('A', jones, s.third)}; }, none},
        {"untick", [&](ctl::TreeView& t, const Shape& s) { ToggleNodeTick(t.node(k('A', smith, s.second))); }, none,
         [&](const Shape& s) { return QStringList{k('A', smith, s.second)}; }},
        {"venue added",
         [&](ctl::TreeView& t, const Shape& s) {
             t.addNode(k('V', s.second), k('V', hall, s.second), QStringLiteral("Main Hall"), ImgVenue);
         },
         [&](const Shape& s) { return QStringList{k('V', hall, s.second)}; }, none},
        {"venue removed", [&](ctl::TreeView& t, const Shape& s) { t.removeNode(k('V', hall, s.first)); }, none,
         [&](const Shape& s) { return QStringList{k('V', hall, s.first)}; }},
        {"facility added",
         [&](ctl::TreeView& t, const Shape& s) {
             t.addNode(k('F', s.third), k('F', projector, s.third), QStringLiteral("Projector"), ImgFacility);
         },
         [&](const Shape& s) { return QStringList{k('F', projector, s.third)}; }, none},
        {"facility removed", [&](ctl::TreeView& t, const Shape& s) { t.removeNode(k('F', projector, s.first)); }, none,
         [&](const Shape& s) { return QStringList{k('F', projector, s.first)}; }},
        {"staff added",
         [&](ctl::TreeView& t, const Shape& s) {
             t.addNode(k('S', s.second), k('R', tutor, s.second), QStringLiteral("Tutor"), ImgRoleType);
             t.addNode(k('R', tutor, s.second), staffKey(jones, tutor, s.second), QStringLiteral("Jones, Bob"),
                       ImgUser);
         },
         [&](const Shape& s) { return QStringList{staffKey(jones, tutor, s.second)}; }, none},
        {"staff removed", [&](ctl::TreeView& t, const Shape& s) { t.removeNode(staffKey(smith, tutor, s.first)); },
         none, [&](const Shape& s) { return QStringList{staffKey(smith, tutor, s.first)}; }},
        {"event deleted", [&](ctl::TreeView& t, const Shape& s) { t.removeNode(k('?', s.first)); }, none,
         [&](const Shape& s) {
             return QStringList{k('F', projector, s.first), staffKey(smith, tutor, s.first), k('V', hall, s.first)};
         },
         2},
        {"event moved", [&](ctl::TreeView& t, const Shape& s) { moveToEnd(t, k('?', s.first)); }, none, none},
        {"booking refused",
         [&](ctl::TreeView& t, const Shape& s) {
             // Another course holds the hall that day.
             const qint32 other = course(QStringLiteral("Brazing %1").arg(s.date));
             const qint32 otherEvent = eventAt(other, s.date + 1, 900, 1100);
             bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), other, otherEvent, hall, s.date + 1,
                     900, 1100);
             t.addNode(k('V', s.second), k('V', hall, s.second), QStringLiteral("Main Hall"), ImgVenue);
             ToggleNodeTick(t.node(k('A', jones, s.first)));
         },
         [&](const Shape& s) { return QStringList{k('A', jones, s.first)}; }, none, 3, true},
    };
    qint32 date = 20250101;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        date += 100;
        const Shape s = shape(QLatin1String(c.name), date);
        ctl::TreeView tree;
        Course_ShowStaffEvents(s.course, tree);
        QStringList expected = rowsOf(s.course);
        c.edit(tree, s);
        EXPECT_TRUE(tree.isEdited());
        for (const QString& row : c.removed(s))
            expected.removeAll(row);
        expected << c.added(s);
        expected.sort();
        const QList<qint32> order = QList<qint32>{s.first, s.second, s.third}.mid(3 - c.events);

        dlg::Responder responder;
        CourseEditorSave save;
        save.courseRef = s.course;
        save.title = QLatin1String(c.name);
        save.masterResourceList = &tree;
        EventTreeSave events;
        EXPECT_EQ(Course_SaveCourseEditor(save, &events), s.course);
        EXPECT_TRUE(events.saved);
        // The numbers the save stored, before a build numbers them again.
        EXPECT_EQ(numbered(s.course), numberedAs(order));
        EXPECT_EQ(rowsOf(s.course), expected);
        EXPECT_EQ(shown(responder).size(), c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_EQ(shown(responder).value(0), QStringLiteral("Event Booking|Unable to book venue 'Main Hall' "
                                                                "already booked in 'Brazing %1'.")
                                                     .arg(date));
        }
        // A tree not read again shows what is stored all the same; so does the one read.
        if (!events.reread) {
            if (events.renumbered)
                RenumberEventNodes(tree, {});
            EXPECT_EQ(treeRows(tree), expected);
            EXPECT_EQ(treeOrder(tree), order);
            for (int i = 0; i < tree.topLevelItemCount(); ++i)
                EXPECT_TRUE(tree.topLevelItem(i)->text().startsWith(QStringLiteral("Event %1 on").arg(i + 1)));
        }
        Course_ShowStaffEvents(s.course, tree);
        EXPECT_EQ(treeRows(tree), expected);
        EXPECT_EQ(treeOrder(tree), order);
    }
}

// A tree whose edits are not known (made without a build): each node it holds is written,
// and nothing it does not hold is deleted, so the events and rows it lacks stay.
TEST_P(EventTreeSaveTest, ATreeOfUnknownEditsDeletesNothingItLacks)
{
    const Shape s = shape(QStringLiteral("Forge"), 20250801);
    const QStringList before = rowsOf(s.course);
    ctl::TreeView tree;
    tree.addNode(QString(), k('?', s.second), QStringLiteral("Event 2"), ImgOpen);
    tree.addNode(k('?', s.second), k('A', s.second), QStringLiteral("Attendance"), ImgAttendance);
    tree.addNode(k('A', s.second), k('A', jones, s.second), QStringLiteral("Jones, Bob"), ImgCheck);
    tree.addNode(k('A', s.second), k('A', smith, s.second), QStringLiteral("Smith, Ann"), ImgUncheck);
    ASSERT_FALSE(tree.editsKnown());
    EventTreeSave events;
    EXPECT_EQ(saveEditor(s.course, tree, &events), s.course);
    QStringList expected = before;
    expected.removeAll(k('A', smith, s.second));
    expected << k('A', jones, s.second);
    expected.sort();
    EXPECT_EQ(rowsOf(s.course), expected);
    EXPECT_EQ(numbered(s.course), numberedAs({s.first, s.second, s.third}));
    EXPECT_TRUE(events.reread);
}

// An edit the tree's save writes by itself: no tree read again, the event numbers in the
// texts follow the events left.
TEST_P(EventTreeSaveTest, TicksAndDeletionsNeedNoReadingAgain)
{
    const Shape s = shape(QStringLiteral("Lathe"), 20250601);
    ctl::TreeView tree;
    Course_ShowStaffEvents(s.course, tree);
    CourseEditorSave save;
    save.courseRef = s.course;
    save.title = QStringLiteral("Lathe");
    save.masterResourceList = &tree;

    ToggleNodeTick(tree.node(k('A', jones, s.third)));
    ToggleNodeTick(tree.node(k('A', smith, s.third)));
    EventTreeSave events;
    {
        StatementLog log;
        EXPECT_EQ(Course_SaveCourseEditor(save, &events), s.course);
        // Both ticks in one statement, which itself passes over what is stored: nothing read first
        // but the one statement holding the events against a delete.
        EXPECT_EQ(log.count(u"INSERT", u"AttendanceRecord"), 1);
        EXPECT_EQ(log.count(u"SELECT", u"AttendanceRecord"), 0);
        EXPECT_EQ(log.count(u"SELECT", u"CourseEvents"), 1);
        EXPECT_EQ(log.count(u"DELETE", u"AttendanceRecord"), 0);
    }
    EXPECT_FALSE(events.reread);
    EXPECT_FALSE(events.renumbered);

    // Kept as the editor keeps it: its edits written, the stamp of what it now shows.
    tree.markUnedited();
    SetEventTreeStamp(tree, events.stamp);
    tree.removeNode(k('?', s.first));
    EXPECT_EQ(Course_SaveCourseEditor(save, &events), s.course);
    EXPECT_FALSE(events.reread);
    EXPECT_TRUE(events.renumbered);
    RenumberEventNodes(tree, {});
    QStringList texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        texts << tree.topLevelItem(i)->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Event 1 on 02/06/2025"), QStringLiteral("Event 2 on 03/06/2025")}));
    EXPECT_EQ(storedOrder(s.course), (QList<qint32>{s.second, s.third}));
}

// A tree left as it was built: the course's own fields are saved, and no statement so much as
// reads the events, their attendance or bookings.
TEST_P(EventTreeSaveTest, AnUnchangedTreeIsNeitherWrittenNorRead)
{
    ctl::TreeView tree;
    Course_ShowStaffEvents(welding, tree);
    // Opening and closing branches, choosing nodes: nothing the save writes.
    tree.makeAllNodes();
    tree.setSelectedNode(tree.node(k('A', smith, first)));
    EXPECT_FALSE(tree.isEdited());
    const QStringList before = bookings();
    CourseEditorSave save = weldingSave(welding, tree);
    EventTreeSave events;
    StatementLog log;
    EXPECT_EQ(Course_SaveCourseEditor(save, &events), welding);
    EXPECT_EQ(log.touchingEvents(), 0) << log.statements.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(events.saved);
    EXPECT_FALSE(events.reread);
    EXPECT_EQ(bookings(), before);
    EXPECT_EQ(value(QStringLiteral("SELECT Fee FROM Courses WHERE CourseRef = ?"), {welding}).toDouble(), 99.5);
}

// Saved again as the editor shows it, nothing edited: the course is locked and its stamp read,
// its row not written to itself (SQLite would rewrite the row and each of its indexes).
TEST_P(EventTreeSaveTest, ACourseSavedAsShownIsNotWrittenToItself)
{
    ctl::TreeView tree;
    Course_ShowStaffEvents(welding, tree);
    CourseEditorSave save = weldingSave(welding, tree);
    EventTreeSave events;
    ASSERT_EQ(Course_SaveCourseEditor(save, &events), welding);
    save.shown = static_cast<const CourseFields&>(save);
    StatementLog log;
    EXPECT_EQ(Course_SaveCourseEditor(save, &events), welding);
    EXPECT_EQ(log.count(u"UPDATE", u"Courses"), 0) << log.statements.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(events.stamp,
              value(QStringLiteral("SELECT ChangeStamp FROM Courses WHERE CourseRef = ?"), {welding}).toLongLong());
    EXPECT_EQ(value(QStringLiteral("SELECT Fee FROM Courses WHERE CourseRef = ?"), {welding}).toDouble(), 99.5);
}

// The event editor and the attendance picker write many attendees in one statement.
TEST_P(EventTreeSaveTest, TheEventEditorAndThePickerWriteAttendeesAtOnce)
{
    const qint32 lee = contact(QStringLiteral("Lee"));
    EventSave event;
    event.courseRef = welding;
    event.eventRef = second;
    event.date = 20250302;
    event.timeFrom = 900;
    event.timeTo = 1100;
    event.attended = {smith, jones, lee, smith};
    {
        StatementLog log;
        EXPECT_TRUE(ADO_Course_SaveEvent(event).saved);
        EXPECT_EQ(log.count(u"INSERT", u"AttendanceRecord"), 1);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE EventNo = ?"), {second}), 3);

    // The picker keeps Jones, drops Smith and Lee, adds nobody else: one delete, no insert.
    ctl::FastListModel chosen;
    tbtest::choose(chosen, {jones});
    {
        StatementLog log;
        EXPECT_TRUE(Course_Attended(welding, second, chosen));
        EXPECT_EQ(log.count(u"DELETE", u"AttendanceRecord"), 1);
        EXPECT_EQ(log.count(u"INSERT", u"AttendanceRecord"), 0);
    }
    tbtest::choose(chosen, {jones, smith, lee});
    {
        StatementLog log;
        EXPECT_TRUE(Course_Attended(welding, second, chosen));
        EXPECT_EQ(log.count(u"INSERT", u"AttendanceRecord"), 1);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE EventNo = ?"), {second}), 3);
}

TB_ENGINE_TESTS(EventTreeSaveTest);

} // namespace
