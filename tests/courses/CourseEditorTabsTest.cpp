// The course editor's students, assessments and event tree, driven as a person uses them.
#include "CourseScreenSupport.h"

#include "contacts/ContactModule.h"
#include "contacts/frmSelectContacts.h"
#include "core/FormSupport.h"
#include "courses/CourseRights.h"
#include "courses/data/EventEditorView.h"
#include "courses/frmAddCourse.h"
#include "events/ResourcePicker.h"
#include "program/ProgramScreens.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

using namespace coursetest;

namespace {

// The assessment picker as the opener uses it: its list of linked assessments, and on Exit
// the course's links made equal to it.
class ExamPickerDouble : public QDialog {
    Q_OBJECT
public:
    // Stands in for the real picker with only what the opener and the tests touch. Controls are
    // found by object name, so the names here must match those looked up.
    ExamPickerDouble()
    {
        setObjectName(QStringLiteral("frmSelectExams"));
        // The opener completes this title with the course's name; the test below expects "Add
        // Assessments to Course Maths".
        setWindowTitle(QStringLiteral("Add Assessments to Course"));
        list = Named(new ctl::ListView(this), QStringLiteral("SelectedList"));
        auto* exit = Named(new QPushButton(QStringLiteral("E&xit"), this), QStringLiteral("ExitBtn"));
        // The links are written before the dialog is accepted, so the opener finds them stored
        // when the modal call returns. The course number is read at the click, not when the
        // connection is made, so Form_Setup must have run by then.
        connect(exit, &QPushButton::clicked, this, [this] {
            Course_AddCourseExam(courseRef, *list);
            accept();
        });
    }
    // Invokable, so it can be called by name through Qt's meta-object without the caller knowing
    // this class. That needs Q_OBJECT above and the .moc include at the end.
    Q_INVOKABLE void Form_Setup(qint32 course) { courseRef = course; }
    ctl::ListView* list = nullptr;
    // Zero until Form_Setup gives the course.
    qint32 courseRef = 0;
};

// The event editor as "Event Info" fills it; EventLbl and CourseLbl are its own controls.
class EventEditorDouble : public FakeEventEditorOn<QDialog> {
public:
    // Bears the object name of the real screen, by which the responder's handler for "frmEvent" is
    // chosen.
    EventEditorDouble()
    {
        setObjectName(QStringLiteral("frmEvent"));
        eventLbl = Named(new QLabel(this), QStringLiteral("EventLbl"));
        courseLbl = Named(new QLabel(this), QStringLiteral("CourseLbl"));
    }
    // The tag is a dynamic property on the label itself, the same "Tag" property that the last
    // test reads from the program's own event screen.
    QString EventLblTag() const override { return eventLbl->property("Tag").toString(); }
    void setEventLblTag(const QString& count) override { eventLbl->setProperty("Tag", count); }
    // Both labels are children of the dialog and are deleted with it.
    QLabel *eventLbl = nullptr, *courseLbl = nullptr;
};

// Adds what these tabs need to the common fixture: short writers for the enrolment and assessment
// tables, which go round the screens, and lookups of buttons in the open editor.
class CourseEditorTabsTest : public CourseEditorFixture {
protected:
    void TearDown() override
    {
        UnregisterScreen(QStringLiteral("frmSelectExams"));
        UnregisterScreen(QStringLiteral("frmEvent"));
        UnregisterScreen(QStringLiteral("frmAddEvents"));
        // The program's own screens back in place of the stand-ins.
        RegisterProgramScreens();
        CourseEditorFixture::TearDown();
    }
    void setLimit(qint32 courseRef, qint32 limit)
    {
        // LIMIT is an SQL keyword, so the column's name has to be quoted.
        exec(QStringLiteral("UPDATE Courses SET \"Limit\" = ? WHERE CourseRef = ?"), {limit, courseRef});
    }
    // Creates and enrols n contacts and returns their keys in order of creation. The number is
    // padded to two digits, "Student00" to "Student11" for twelve, so sorting by name gives the
    // same order.
    QList<qint32> students(qint32 courseRef, int n)
    {
        QList<qint32> out;
        for (int i = 0; i < n; ++i) {
            out << contact(QStringLiteral("Student%1").arg(i, 2, 10, QLatin1Char('0')));
            enrol(courseRef, out.last());
        }
        return out;
    }
    qint32 enrolled(qint32 courseRef)
    {
        // Counts rows in the database, so it shows what was stored whatever the list on screen
        // says.
        return qint32(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ?"), {courseRef}));
    }
    qint32 exam(const QString& name)
    {
        // RETURNING hands back the key of the new row from the same statement.
        return insert(QStringLiteral("INSERT INTO Exam (ExamName) VALUES (?) RETURNING ExamRef"), {name});
    }
    void linkExam(qint32 courseRef, qint32 examRef)
    {
        exec(QStringLiteral("INSERT INTO CourseExams (CourseRef, ExamRef) VALUES (?, ?)"), {courseRef, examRef});
    }
    void candidate(qint32 courseRef, qint32 examRef, qint32 contactRef, double result)
    {
        // Writes the candidate with a result already given, which lets a test see whether a later
        // action disturbs it.
        exec(
            QStringLiteral("INSERT INTO StudentExams (CourseRef, ExamRef, ContactRef, ExamResult) VALUES (?, ?, ?, ?)"),
            {courseRef, examRef, contactRef, result});
    }
    // Looks in the editor made by the last open(), so it cannot be used before that or after
    // m_editor has been reset.
    QPushButton* button(const char* name) { return child<QPushButton>(m_editor.get(), name); }
    // The captions of the resource buttons shown, in their order.
    QStringList resourceButtons()
    {
        // Visibility is asked relative to the editor. Pages of a tab widget other than the current
        // one are hidden, so the resources tab has to be in front, or the result is empty.
        QStringList out;
        for (const char* name :
             {"AddResourceBtn", "DeleteResourceBtn", "SelectAllResourceBtn", "MiscResourceBtn", "ViewResourceBtn"})
            if (button(name)->isVisibleTo(m_editor.get()))
                out << button(name)->text();
        return out;
    }
    // Index 4 is "Resources & Attendance", the last of the five tabs.
    void showResources(frmAddCourse& e) { e.TabStrip1().setCurrentIndex(4); }
};

// ---------------------------------------------------------------- students

TEST_P(CourseEditorTabsTest, ThePickerEnrolsWithinTheLimitAndRemovingThereUnenrols)
{
    const qint32 c = course(QStringLiteral("Pottery"));
    setLimit(c, 20);
    const QList<qint32> enrolledNow = students(c, 12);
    QList<qint32> others;
    for (int i = 0; i < 9; ++i)
        others << contact(QStringLiteral("Other%1").arg(i));
    // One handler serves both visits; the counter tells the first from the second.
    int step = 0;
    m_responder.onModal(QStringLiteral("frmSelectContacts"), [&](QDialog* d) {
        auto* picker = static_cast<frmSelectContacts*>(d);
        if (step++ == 0) {
            EXPECT_EQ(picker->windowTitle(), QStringLiteral("Enroll Contacts in Pottery"));
            EXPECT_EQ(picker->SelectedList->count(), 12);
            // Chosen against the limit, counting those already enrolled.
            EXPECT_EQ(picker->SelectedLabel->text(), QStringLiteral("12/20"));
            // 21 chosen: refused, the picker stays open.
            for (qint32 o : others)
                Contact_FillContactInfo(o, picker->SelectedList->rows());
            click(picker, "ExitBtn");
            // A refusal does not close the picker, so the handler closes it itself; otherwise the
            // click on the editor's button would never return.
            EXPECT_TRUE(picker->isVisible());
            picker->close();
            return;
        }
        // The remove button takes the selected rows, so the selection is emptied first and then
        // holds one student only.
        picker->SelectedList->deselectAll();
        picker->SelectedList->setRowSelected(picker->SelectedList->rows().findKey(enrolledNow.first()), true);
        click(picker, "RemCBtn");
        click(picker, "ExitBtn");
    });
    frmAddCourse& e = open(c);
    e.TabStrip1().setCurrentIndex(2);
    click(&e, "AddStudentBtn");
    // Closed after the refusal: the user is told again that nothing was written.
    EXPECT_EQ(shown(m_responder),
              (QStringList{QStringLiteral("Course Enrollment|This Course has a max limit of 20 enrollments.\nPlease "
                                          "remove some and try again.\nNothing was enrolled or removed."),
                           QStringLiteral("Course Enrollment|Nothing was enrolled or removed.")}));
    EXPECT_EQ(enrolled(c), 12);
    // The same button again. The handler now takes its second branch, since the step is 1.
    click(&e, "AddStudentBtn");
    EXPECT_EQ(enrolled(c), 11);
    EXPECT_EQ(e.Students().count(), 11);
    // findKey gives -1 for a key that is not in the list.
    EXPECT_EQ(e.Students().rows().findKey(enrolledNow.first()), -1);
}

// Follows the two buttons as the course goes from two of two students to none: adding opens up at
// the first removal, removing ends with the last.
TEST_P(CourseEditorTabsTest, AFullCourseTakesNoMoreStudentsUntilOneIsRemoved)
{
    const qint32 c = course(QStringLiteral("Full"));
    setLimit(c, 2);
    const QList<qint32> two = students(c, 2);
    frmAddCourse& e = open(c);
    e.TabStrip1().setCurrentIndex(2);
    EXPECT_FALSE(button("AddStudentBtn")->isEnabled());
    e.Students().setCurrentRowSelected(0);
    click(&e, "RemBtn");
    EXPECT_EQ(enrolled(c), 1);
    EXPECT_TRUE(button("AddStudentBtn")->isEnabled());
    EXPECT_TRUE(button("RemBtn")->isEnabled());
    // No row is selected by hand this time. The editor has moved the selection on after the first
    // removal, which is why the button was still enabled.
    click(&e, "RemBtn");
    EXPECT_EQ(enrolled(c), 0);
    EXPECT_FALSE(button("RemBtn")->isEnabled());
    EXPECT_FALSE(button("InfoBtn")->isEnabled());

    // Below 9 in the students' area nobody is removed.
    m_editor.reset();
    // One of the two is enrolled again, so the remove button is disabled by the rights and not
    // because the list is empty. One of two also leaves a place free, so adding stays possible.
    enrol(c, two.first());
    rights({{CourseStudentsArea, '3'}});
    frmAddCourse& viewer = open(c);
    EXPECT_FALSE(child<QPushButton>(&viewer, "RemBtn")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&viewer, "AddStudentBtn")->isEnabled());
}

// As the editor opens, "Contact" and "Paid" share the list half and half; a name longer than
// its half widens "Contact", "Paid" giving up its room first, so the name shows whole.
TEST_P(CourseEditorTabsTest, ContactAndPaidEachTakeHalfTheStudentList)
{
    // halves tells whether the name fits in half the list, and so which of the two width rules
    // applies.
    struct Case {
        const char* surname;
        const char* forename;
        bool halves;
    };
    const Case cases[] = {{"Featherstonehaugh", "Maximilian", true},
                          {"Featherstonehaugh-Cholmondeley", "Bartholomew-Alexander Maximili", false}};
    // The handler is registered once for both cases and finds the current one through this
    // pointer, which is set before each editor is shown.
    const Case* now = nullptr;
    // Counts the runs of the handler. The checks are inside it, so without the count a dialog that
    // never opened would pass unnoticed.
    int shown = 0;
    m_responder.onModal(QStringLiteral("frmAddCourse"), [&](QDialog* d) {
        ++shown;
        auto* e = static_cast<frmAddCourse*>(d);
        e->TabStrip1().setCurrentIndex(2);
        // Pending layout and resize events are let through first, so the widths measured are those
        // the user would see.
        QCoreApplication::processEvents();
        const ctl::FastListView& list = e->Students();
        const QString name = list.rows().textAt(0), paid = list.rows().textAt(0, 1);
        const int contactWidth = list.columnWidth(0), paidWidth = list.columnWidth(1);
        if (now->halves) {
            // An odd width cannot be halved evenly: 301 pixels give 151 and 150.
            EXPECT_LE(std::abs(contactWidth - paidWidth), 1);
            // The short name has more than 8 pixels to spare in its half, so this case does not
            // sit on the edge of the other rule.
            EXPECT_LT(list.fontMetrics().horizontalAdvance(name), contactWidth - 8);
        } else {
            EXPECT_GT(contactWidth, paidWidth);
        }
        // Whatever one column gains the other loses: together they fill the list exactly, with no
        // gap and no sideways scrolling.
        EXPECT_EQ(contactWidth + paidWidth, list.viewport()->width());
        EXPECT_EQ(name, QLatin1String(now->surname) + QStringLiteral(", ") + QLatin1String(now->forename));
        // Each text whole: the style keeps a margin each side of a cell's text.
        const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
        EXPECT_LE(list.fontMetrics().horizontalAdvance(name), contactWidth - margins);
        EXPECT_LE(list.fontMetrics().horizontalAdvance(paid), paidWidth - margins);
        // Ends the modal run, so showModal returns and the next case can begin.
        d->reject();
    });
    for (const Case& t : cases) {
        SCOPED_TRACE(t.surname);
        now = &t;
        const qint32 c = course(QStringLiteral("Pottery ") + QLatin1String(t.forename));
        enrol(c, contact(QLatin1String(t.surname), QLatin1String(t.forename)));
        // Built here instead of through open(), so that it is shown modally. The order matters:
        // the course is loaded, the form set up on it, and only then shown.
        frmAddCourse editor;
        Course_ShowCourse(editor, c);
        editor.Form_Setup();
        dlg::showModal(&editor);
    }
    // Both cases reached the handler.
    EXPECT_EQ(shown, 2);
}

// ---------------------------------------------------------------- assessments

TEST_P(CourseEditorTabsTest, ANewAssessmentProposesTheClassAndAnUnchangedPickerLosesNothing)
{
    const qint32 c = course(QStringLiteral("Maths"));
    const QList<qint32> class_ = students(c, 2);
    const qint32 algebra = exam(QStringLiteral("Algebra")), geometry = exam(QStringLiteral("Geometry"));
    linkExam(c, algebra);
    linkExam(c, geometry);
    candidate(c, geometry, class_.first(), 71);
    RegisterScreen(QStringLiteral("frmSelectExams"), [] { return new ExamPickerDouble; });
    m_responder.onModal(QStringLiteral("frmSelectExams"), [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Add Assessments to Course Maths"));
        // The opener has put both linked assessments in the list, so making the links equal to it
        // on Exit changes nothing.
        EXPECT_EQ(static_cast<ExamPickerDouble*>(d)->list->count(), 2);
        click(d, "ExitBtn");
    });
    m_responder.onModal(QStringLiteral("frmSelectContacts"), [&](QDialog* d) {
        auto* picker = static_cast<frmSelectContacts*>(d);
        EXPECT_EQ(picker->windowTitle(), QStringLiteral("Candidates to take Exam Algebra"));
        // The two enrolled students are there before anyone is chosen; leaving by Exit accepts
        // them as candidates.
        EXPECT_EQ(picker->SelectedList->count(), 2);
        click(picker, "ExitBtn");
    });
    frmAddCourse& e = open(c);
    e.TabStrip1().setCurrentIndex(3);
    // The add button works on the assessment shown here, so the candidates below go to Algebra.
    EXPECT_EQ(e.ExamList().currentText(), QStringLiteral("Algebra"));
    click(&e, "AddSExamBtn");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentExams WHERE ExamRef = ?"), {algebra}), 2);
    EXPECT_EQ(child<ctl::FastListView>(&e, "StudentExam")->count(), 2);

    click(&e, "AddExamBtn");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseExams WHERE CourseRef = ?"), {c}), 2);
    // Two new candidates for Algebra and the one Geometry had.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentExams WHERE CourseRef = ?"), {c}), 3);
    // The count alone would not show a row deleted and written anew. The result proves that
    // Geometry's candidate kept what was stored with him.
    EXPECT_EQ(value(QStringLiteral("SELECT ExamResult FROM StudentExams WHERE ExamRef = ?"), {geometry}).toDouble(),
              71.0);
}

// Level 3 in this area lets a user open a candidate's details but not remove him.
TEST_P(CourseEditorTabsTest, BelowFullRightsInAssessmentsNoCandidateIsRemoved)
{
    const qint32 c = course(QStringLiteral("Maths"));
    const QList<qint32> class_ = students(c, 1);
    const qint32 algebra = exam(QStringLiteral("Algebra")), geometry = exam(QStringLiteral("Geometry"));
    // Both assessments get a candidate, so the list is never empty and the disabled button can
    // only come from the rights.
    for (qint32 x : {algebra, geometry}) {
        linkExam(c, x);
        candidate(c, x, class_.first(), 50);
    }
    rights({{CourseExamsArea, '3'}});
    frmAddCourse& e = open(c);
    e.TabStrip1().setCurrentIndex(3);
    // Changing the assessment refills the list and sets the buttons again. Going there and back
    // checks that no such refill enables removal.
    for (int i : {0, 1, 0}) {
        e.ExamList().setListIndex(i);
        EXPECT_EQ(child<ctl::FastListView>(&e, "StudentExam")->count(), 1);
        EXPECT_FALSE(button("RemSExamBtn")->isEnabled());
        EXPECT_TRUE(button("ExamInfoBtn")->isEnabled());
    }
}

// ---------------------------------------------------------------- the event tree

class EventTreeEditorTest : public CourseEditorTabsTest {
protected:
    // A course with an undated event and one on 5 March 2004; a student enrolled, an outsider
    // who attended the second, a tutor on the second and a facility on the first.
    void SetUp() override
    {
        CourseEditorTabsTest::SetUp();
        c = course(QStringLiteral("Weaving"));
        // A date of 0 stands for no date. Dates are otherwise written as year, month and day in
        // one number, so 20040305 is shown as 05/03/2004.
        e1 = eventAt(c, 0, 900, 1000, 1);
        e2 = eventAt(c, 20040305, 900, 1000, 2);
        student = contact(QStringLiteral("Ames"));
        enrol(c, student);
        outsider = contact(QStringLiteral("Zorn"), QStringLiteral("Zed"));
        // Attendance without enrolment: this contact appears only under the event he attended.
        attended(c, outsider, e2);
        tutorRole = roleType(QStringLiteral("Tutor"));
        tutor = contact(QStringLiteral("Lee"), QStringLiteral("Bo"));
        // Bookings carry the date and times of their event themselves, so the same values are
        // repeated here and for the facility below.
        staffRow(c, e2, tutor, tutorRole, 20040305, 900, 1000);
        projector = facility(QStringLiteral("Projector"));
        bookRow(QStringLiteral("FacilitiesEmployed"), QStringLiteral("FacilityRef"), c, e1, projector, 0, 900, 1000);
    }
    // Puts a key together as letter, item, semicolon, event: k("A", 12, 5) is "A12;5". A staff key
    // has three numbers, so callers pass the role in the place of the event and append a semicolon
    // and the event themselves.
    QString k(const QString& letter, qint32 ref, qint32 ev) const
    {
        return letter + QString::number(ref) + QLatin1Char(';') + QString::number(ev);
    }
    // The key of the event's own node, at the top level of the tree.
    QString ev(qint32 eventRef) const { return QLatin1Char('?') + QString::number(eventRef); }
    // A click on a node's expander.
    void clickExpander(ctl::TreeNode* node)
    {
        ctl::TreeView& tree = m_editor->ResourceList();
        tree.scrollToItem(node);
        const QRect rect = tree.visualItemRect(node);
        // The expander is drawn in the indentation to the left of the node's rectangle. Half an
        // indentation back from the left edge hits its middle: with an edge at 40 and an
        // indentation of 20, the click is at 30.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() - tree.indentation() / 2, rect.center().y()));
    }
    // A click on a node, with Ctrl to add it to the selection; closed branches above it are
    // opened first by their expanders.
    void clickNode(const QString& key, Qt::KeyboardModifiers modifiers = {})
    {
        ctl::TreeView& tree = m_editor->ResourceList();
        ctl::TreeNode* node = tree.node(key);
        // Collected from the node upwards but put in front each time, so the outermost branch
        // comes first. An inner branch has no place on screen until the one around it is open.
        QList<ctl::TreeNode*> closed;
        for (ctl::TreeNode* up = node->parentNode(); up; up = up->parentNode())
            if (!up->isExpanded())
                closed.prepend(up);
        for (ctl::TreeNode* up : closed)
            clickExpander(up);
        // Scrolled only now, since opening branches moves the rows below them.
        tree.scrollToItem(node);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, modifiers, tree.visualItemRect(node).center());
    }
    // Keys of the rows made in SetUp, set anew for each test.
    qint32 c = 0, e1 = 0, e2 = 0, student = 0, outsider = 0, tutorRole = 0, tutor = 0, projector = 0;
};

// Checks how the tree reads as it opens, then how the filter works: "Staff Only" takes attendees
// out of the shown tree, and "All Items" brings them back.
TEST_P(EventTreeEditorTest, EventsReadByNumberAndDateAndAnOutsiderShowsTicked)
{
    frmAddCourse& e = open(c);
    showResources(e);
    ctl::TreeView& tree = e.ResourceList();
    EXPECT_EQ(tree.node(ev(e1))->text(), QStringLiteral("Event 1"));
    EXPECT_EQ(tree.node(ev(e2))->text(), QStringLiteral("Event 2 on 05/03/2004"));
    EXPECT_EQ(tree.node(k("A", outsider, e2))->text(), QStringLiteral("Zorn, Zed [not enrolled]"));
    // The outsider is ticked because an attendance row exists for him; the enrolled student has
    // none and is listed unticked.
    EXPECT_EQ(tickedKeys(e.MasterResourceList()), QStringList{k("A", outsider, e2)});
    EXPECT_EQ(tree.selectedNode()->key(), ev(e1));

    e.ShowEventList().setListIndex(3); // "Staff Only"
    // findNode gives null for a key that is not there, so it can be used to check for absence.
    EXPECT_EQ(tree.findNode(k("A", student, e1)), nullptr);
    EXPECT_NE(tree.findNode(k("S", tutor, tutorRole) + QLatin1Char(';') + QString::number(e2)), nullptr);
    e.ShowEventList().setListIndex(0); // "All Items"
    EXPECT_EQ(tree.node(ev(e2))->children().first()->text(), QStringLiteral("Staff"));
    // Without a filter the shown tree has as many nodes as the full one.
    EXPECT_EQ(tree.nodeCount(), e.MasterResourceList().nodeCount());
}

// The five buttons change their captions, and some disappear, with the kind of node selected:
// attendance, events, a role, a single person, or nothing.
TEST_P(EventTreeEditorTest, ButtonCaptionsFollowWhatIsClicked)
{
    frmAddCourse& e = open(c);
    showResources(e);
    // The attendance group has no person to show, so there is no info button. Its remove and view
    // buttons become "None attended" and "All attended".
    clickNode(QLatin1Char('A') + QString::number(e1));
    EXPECT_EQ(resourceButtons(), (QStringList{"Add Other", "None attended", "Select All Attendees", "All attended"}));
    clickNode(ev(e1));
    // Two events selected together leave out the info button, which stands for one event.
    clickNode(ev(e2), Qt::ControlModifier);
    EXPECT_EQ(resourceButtons(), (QStringList{"Add Events", "Remove Events", "Select All Events"}));
    // On a role group the captions for removing and selecting carry the role's own name.
    clickNode(k("R", tutorRole, e2));
    EXPECT_EQ(resourceButtons(), (QStringList{"Add Staff", "Remove Tutor", "Select All Tutor"}));
    // A facility, then Ctrl and the tutor: the facility is let go.
    clickNode(k("F", projector, e1));
    clickNode(k("S", tutor, tutorRole) + QLatin1Char(';') + QString::number(e2), Qt::ControlModifier);
    // A selection holds one kind of node only; the node clicked last decides which.
    EXPECT_EQ(e.ResourceList().selectedItems().size(), 1);
    EXPECT_EQ(resourceButtons(), (QStringList{"Add Staff", "Remove Staff", "Select All Staff", "Contact Info"}));
    e.ResourceList().clearSelection();
    EXPECT_EQ(resourceButtons(), QStringList{"Add Events"});
    // 255 is the kind reported when nothing is selected.
    EXPECT_EQ(e.SelectedKind(), 255);
}

// Three additions in one editor: a facility for two events at once, the same facility again for
// one of them, and a venue that is taken. The first is booked twice, the second changes nothing,
// and the third is refused at the save without stopping the rest.
TEST_P(EventTreeEditorTest, AFacilityPickedForTwoEventsIsBookedOnBothOnceAndAClashIsReported)
{
    const qint32 hall = venue(QStringLiteral("Hall"));
    const qint32 other = course(QStringLiteral("Busy Course"));
    // From 930 to 1030 on the day of the second event, which runs from 900 to 1000, so the two
    // overlap by half an hour.
    const qint32 busy = eventAt(other, 20040305, 930, 1030);
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), other, busy, hall, 20040305, 930, 1030);
    const qint32 screen = facility(QStringLiteral("Screen"));
    m_responder.onModal(QStringLiteral("frmSelectFacilities"), [&](QDialog* d) {
        auto* picker = static_cast<ResourcePicker*>(d);
        // The projector is on offer as well, so the selection is emptied and only the screen is
        // chosen.
        picker->Avail().clearSelection();
        picker->Avail().findItem(QLatin1Char('!') + QString::number(screen))->setSelected(true);
        click(picker, "AddFBtn");
        click(picker, "ExitBtn");
    });
    m_responder.onModal(QStringLiteral("frmSelectVenues"), [&](QDialog* d) {
        click(d, "AddVBtn");
        click(d, "ExitBtn");
    });
    frmAddCourse& e = open(c);
    showResources(e);
    clickNode(QLatin1Char('F') + QString::number(e1));
    // The two facility groups are selected together, and whatever the picker returns goes to both
    // events.
    clickNode(QLatin1Char('F') + QString::number(e2), Qt::ControlModifier);
    EXPECT_EQ(button("AddResourceBtn")->text(), QStringLiteral("Add Facilities"));
    click(&e, "AddResourceBtn");
    // An addition must reach the full tree as well as the shown one.
    for (qint32 x : {e1, e2}) {
        EXPECT_NE(e.MasterResourceList().findNode(k("F", screen, x)), nullptr);
        EXPECT_NE(e.ResourceList().findNode(k("F", screen, x)), nullptr);
    }
    EXPECT_TRUE(e.DataChanged());
    // Cleared by hand, so that the flag shows what the next addition does by itself. The bookings
    // made so far stay in the tree and are still saved below.
    e.setDataChanged(false);
    const int nodes = e.MasterResourceList().nodeCount();
    clickNode(QLatin1Char('F') + QString::number(e1));
    // The same handler picks the screen again for an event that already has it.
    click(&e, "AddResourceBtn");
    EXPECT_EQ(e.MasterResourceList().nodeCount(), nodes);
    EXPECT_FALSE(e.DataChanged());

    clickNode(QLatin1Char('V') + QString::number(e2));
    click(&e, "AddResourceBtn");
    m_responder.clear();
    click(&e, "AddBtn");
    // The clash is found at the save, not when the venue is added to the tree, and the message
    // names the course that holds it.
    EXPECT_EQ(shown(m_responder), QStringList{QStringLiteral(
                                      "Event Booking|Unable to book venue 'Hall' already booked in 'Busy Course'.")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FacilitiesEmployed WHERE CourseRef = ? AND FacilityRef = ?"),
                    {c, screen}),
              2);
    // Only the venue that clashed is left out; the facility bookings of the same save were stored.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VenuesEmployed WHERE CourseRef = ?"), {c}), 0);
}

// Removals change only the trees until "Update Course" writes them. The checks therefore look
// first at the nodes and then at the tables.
TEST_P(EventTreeEditorTest, RemovalsReachTheSave)
{
    frmAddCourse& e = open(c);
    showResources(e);
    // The only staff member of the role: the role goes from both trees.
    const QString tutorKey = k("S", tutor, tutorRole) + QLatin1Char(';') + QString::number(e2);
    clickNode(tutorKey);
    click(&e, "DeleteResourceBtn");
    for (ctl::TreeView* t : {&e.MasterResourceList(), &e.ResourceList()})
        EXPECT_EQ(t->findNode(k("R", tutorRole, e2)), nullptr);
    EXPECT_TRUE(e.DataChanged());
    // "Select All Facilities" then remove: the groups stay, no facility is booked.
    clickNode(k("F", projector, e1));
    // Starting from one facility, the button selects every facility in the tree; here the
    // projector is the only one.
    click(&e, "SelectAllResourceBtn");
    click(&e, "DeleteResourceBtn");
    // Unlike a role, which goes with its last member, the facilities group belongs to the event
    // and remains when empty.
    EXPECT_NE(e.ResourceList().findNode(QLatin1Char('F') + QString::number(e1)), nullptr);
    click(&e, "AddBtn");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FacilitiesEmployed WHERE CourseRef = ?"), {c}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE CourseRef = ?"), {c}), 0);
    // Taking bookings away leaves the events themselves alone.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE CourseRef = ?"), {c}), 2);
}

// A tick and "Update Course": the attendance is stored, and the tree the user looks at stays
// as it is (nothing it shows changed); closing asks nothing, and the course opens with it.
TEST_P(EventTreeEditorTest, ATickIsSavedWithoutReadingTheTreeAgain)
{
    frmAddCourse& e = open(c);
    showResources(e);
    const QString attendee = k("A", student, e1);
    clickNode(attendee);
    // The node's address is kept. If the save rebuilt the tree, the node would be a different
    // object even with the same key and text.
    ctl::TreeNode* shownBefore = e.ResourceList().node(attendee);
    // Records the SQL that runs while the button is clicked, the second proof that the tree was
    // not read again.
    const QStringList statements = tbtest::statementsOf([&] { click(&e, "AddBtn"); });
    EXPECT_TRUE(m_responder.messages().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE CourseRef = ? AND ContactRef = ? "
                                   "AND EventNo = ?"),
                    {c, student, e1}),
              1);
    // The tree's own queries were not run, and its nodes are those the user had.
    for (const QString& query : EventTreeQueries())
        EXPECT_FALSE(statements.contains(query)) << query.toStdString();
    // Compares addresses only, without touching the old node, so the check holds even if that node
    // were gone.
    EXPECT_EQ(e.ResourceList().findNode(attendee), shownBefore);
    EXPECT_EQ(tickedKeys(e.MasterResourceList()), (QStringList{attendee, k("A", outsider, e2)}));
    EXPECT_FALSE(e.DataChanged());
    click(&e, "ExitBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty());

    // A new editor has nothing but the database to go by, so the tick seen here is the stored one.
    frmAddCourse& again = open(c);
    EXPECT_EQ(tickedKeys(again.MasterResourceList()), (QStringList{attendee, k("A", outsider, e2)}));
}

// A course whose tree could not be read whole says so on its events tab as it opens, and the
// tree cannot be changed there: no tick, no booking added or removed, no event deleted.
TEST_P(EventTreeEditorTest, AnIncompleteTreeIsToldAtOpeningAndCannotBeChanged)
{
    // No role type has this number, so the booking written next points to a role that does not
    // exist and the tree cannot place it.
    const qint32 goneRole = 66666;
    staffRow(c, e1, tutor, goneRole, 0, 900, 1000);
    frmAddCourse& e = open(c);
    showResources(e);
    auto* note = child<QLabel>(&e, "EventsNoteLbl");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(),
              QStringLiteral("The events of this course could not all be read, so they cannot be changed here."));
    for (const char* name : {"AddResourceBtn", "DeleteResourceBtn", "MiscResourceBtn"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    const QStringList ticked = tickedKeys(e.MasterResourceList());
    // Both ways of ticking are tried, the mouse and the space bar.
    clickNode(k("A", student, e1));
    QTest::keyClick(&e.ResourceList(), Qt::Key_Space);
    EXPECT_EQ(tickedKeys(e.MasterResourceList()), ticked);
    EXPECT_FALSE(e.DataChanged());
    // The tree keeps a mark of its own beside the form's flag, and that one must stay unset too.
    EXPECT_FALSE(e.MasterResourceList().isEdited());

    // The course's own fields are saved without a word about the events.
    type(&e, "Title", QStringLiteral("Weaving II"));
    click(&e, "AddBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT Title FROM Courses WHERE CourseRef = ?"), {c}).toString(),
              QStringLiteral("Weaving II"));
    // The tutor's booking and the one with the missing role are both still there: saving the
    // course has not written the incomplete tree back over the stored bookings.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE CourseRef = ?"), {c}), 2);

    // A whole tree shows no note and may be changed.
    exec(QStringLiteral("DELETE FROM StaffEmployed WHERE RoleTypeRef = ?"), {goneRole});
    // Whether the tree is whole is found out as a course is opened, so the editor is opened afresh
    // after the bad row is gone.
    m_editor.reset();
    frmAddCourse& whole = open(c);
    showResources(whole);
    EXPECT_FALSE(child<QLabel>(&whole, "EventsNoteLbl")->isVisible());
    for (const char* name : {"AddResourceBtn", "DeleteResourceBtn", "MiscResourceBtn"})
        EXPECT_TRUE(button(name)->isEnabled()) << name;
}

// The expander and the node's text lie in the same row, and only the second may tick. The test
// ticks with a click, opens and closes a branch, unticks with Space, and then repeats click and
// Space as a user without the right to edit.
TEST_P(EventTreeEditorTest, AnExpanderClickNeverTicksAPlainClickOrSpaceDoesAndAViewerTicksNothing)
{
    frmAddCourse& e = open(c);
    showResources(e);
    ctl::TreeView& tree = e.ResourceList();
    const QString attendee = k("A", student, e1);
    clickNode(attendee);
    EXPECT_EQ(tickedKeys(e.MasterResourceList()), (QStringList{attendee, k("A", outsider, e2)}));
    EXPECT_TRUE(e.DataChanged());
    // The expander of the second event: its branch opens, then closes; the tick stays.
    ctl::TreeNode* second = tree.node(ev(e2));
    // The first click opens the branch and the second closes it; the loop variable is the state
    // expected after each.
    for (bool open : {true, false}) {
        clickExpander(second);
        EXPECT_EQ(second->isExpanded(), open);
    }
    // The expander click has not moved the selection either, which is why the Space below acts on
    // the attendee and takes his tick away.
    EXPECT_EQ(tree.selectedNode()->key(), attendee);
    EXPECT_EQ(tickedKeys(tree), (QStringList{attendee, k("A", outsider, e2)}));
    QTest::keyClick(&tree, Qt::Key_Space);
    EXPECT_EQ(tickedKeys(e.MasterResourceList()), QStringList{k("A", outsider, e2)});

    m_editor.reset();
    // The viewer gets the same click and the same key, and neither the ticks nor the flag may
    // change.
    rights({{CourseEditArea, '1'}});
    frmAddCourse& viewer = open(c);
    showResources(viewer);
    clickNode(attendee);
    QTest::keyClick(&viewer.ResourceList(), Qt::Key_Space);
    EXPECT_EQ(tickedKeys(viewer.MasterResourceList()), QStringList{k("A", outsider, e2)});
    EXPECT_FALSE(viewer.DataChanged());
    for (const char* name : {"AddResourceBtn", "DeleteResourceBtn", "MiscResourceBtn"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
}

// The button opens an event or a contact, whichever node is selected. Three visits: an event with
// nothing unsaved, the same event with an unsaved tick and the question cancelled, and an attendee
// whose contact has been deleted.
TEST_P(EventTreeEditorTest, EventInfoOpensTheEventAfterTheQuestionAndContactInfoSkipsADeletedContact)
{
    const qint32 e3 = eventAt(c, 20040310, 900, 1000, 3);
    EventEditorDouble* shownEditor = nullptr;
    RegisterScreen(QStringLiteral("frmEvent"), [&] {
        shownEditor = new EventEditorDouble;
        return shownEditor;
    });
    int opened = 0;
    // Counts the openings and does nothing else.
    m_responder.onModal(QStringLiteral("frmEvent"), [&](QDialog*) { ++opened; });
    frmAddCourse& e = open(c);
    showResources(e);
    clickNode(ev(e3));
    EXPECT_EQ(button("ViewResourceBtn")->text(), QStringLiteral("Event Info"));
    click(&e, "ViewResourceBtn");
    ASSERT_NE(shownEditor, nullptr);
    EXPECT_EQ(opened, 1);
    // The two tags differ: this one is the event's key in the database, the label's below is its
    // number within the course, as text.
    EXPECT_EQ(shownEditor->EventNoTag(), e3);
    EXPECT_EQ(shownEditor->EventLblTag(), QStringLiteral("3"));
    EXPECT_EQ(shownEditor->courseLbl->text(), QStringLiteral("Weaving"));

    // With unsaved edits the question comes first; Cancel opens nothing.
    clickNode(k("A", student, e1));
    // The tick leaves an attendee selected, and the button would then offer the contact, so the
    // event is selected again.
    clickNode(ev(e3));
    m_responder.clear();
    m_responder.answerMessage(dlg::Cancel);
    click(&e, "ViewResourceBtn");
    EXPECT_EQ(shown(m_responder),
              QStringList{QStringLiteral("Warning|Some of the data has changed.\nOkay to update before continuing?")});
    // Still the one opening from before the question.
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(e.DataChanged());

    // A contact deleted meanwhile: nothing asked, nothing opened.
    exec(QStringLiteral("DELETE FROM Contacts WHERE ContactRef = ?"), {outsider});
    // The tree was read before the deletion, so the node is still there to be clicked.
    clickNode(k("A", outsider, e2));
    EXPECT_EQ(button("ViewResourceBtn")->text(), QStringLiteral("Contact Info"));
    m_responder.clear();
    click(&e, "ViewResourceBtn");
    // The tick from above is still unsaved, yet no question comes: the missing contact is noticed
    // before the user is asked to save.
    EXPECT_TRUE(m_responder.asked().isEmpty());
}

// The unsaved tick makes the editor ask first. Yes saves it, then the screen for adding events
// opens, and since an event was added there the tree is built again.
TEST_P(EventTreeEditorTest, AddEventsHandsTheCourseAndEventCountAndRebuildsAfterAYesSave)
{
    QString exitTag, countTag;
    // A dialog with just the two controls on which the opener leaves the course's key and the
    // number of events.
    RegisterScreen(QStringLiteral("frmAddEvents"), [] {
        auto* d = new QDialog;
        d->setObjectName(QStringLiteral("frmAddEvents"));
        Named(new QPushButton(d), QStringLiteral("ExitBtn"));
        Named(new QLineEdit(d), QStringLiteral("EventNo"));
        return d;
    });
    m_responder.onModal(QStringLiteral("frmAddEvents"), [&](QDialog* d) {
        // The tags are copied while the dialog is up, since it may be gone when the checks are
        // made.
        exitTag = child<QWidget>(d, "ExitBtn")->property("Tag").toString();
        countTag = child<QWidget>(d, "EventNo")->property("Tag").toString();
        // Does what the real screen would do: stores an event itself and reports success through
        // DialogResult.
        eventAt(c, 20040320, 900, 1000, 3);
        DialogResult = 1;
        d->accept();
    });
    frmAddCourse& e = open(c);
    showResources(e);
    clickNode(k("A", student, e1)); // an unsaved tick
    // With nothing selected the button stands for adding events; with the attendee still selected
    // it would mean something else.
    e.ResourceList().clearSelection();
    EXPECT_EQ(button("AddResourceBtn")->text(), QStringLiteral("Add Events"));
    m_responder.answerMessage(dlg::Yes);
    click(&e, "AddResourceBtn");
    EXPECT_EQ(exitTag, QString::number(c));
    // Two, as counted before the dialog added its own.
    EXPECT_EQ(countTag, QStringLiteral("2"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE ContactRef = ?"), {student}), 1);
    // The third event was written behind the editor's back, so it can only be here because the
    // tree was read again.
    EXPECT_EQ(e.ResourceList().topLevelItemCount(), 3);
    EXPECT_FALSE(e.DataChanged());
}

// What the Students tab and the event editor store at once shows in the tree after "Update
// Course"; a save that changes nothing the tree shows keeps the nodes the user has.
TEST_P(EventTreeEditorTest, TheTreeShowsWhatTheOtherTabsAndTheEventEditorStored)
{
    const qint32 baker = contact(QStringLiteral("Baker")), cole = contact(QStringLiteral("Cole"));
    const qint32 dunn = contact(QStringLiteral("Dunn"), QStringLiteral("Di"));
    m_responder.onModal(QStringLiteral("frmSelectContacts"), [&](QDialog* d) {
        auto* picker = static_cast<frmSelectContacts*>(d);
        // The Students tab's picker enrols two; the event editor's adds an attendee.
        const bool enrolling = picker->windowTitle().startsWith(QLatin1String("Enroll"));
        for (qint32 who : enrolling ? QList<qint32>{baker, cole} : QList<qint32>{dunn})
            Contact_FillContactInfo(who, picker->SelectedList->rows());
        click(picker, "ExitBtn");
    });
    m_responder.onModal(QStringLiteral("frmEvent"), [&](QDialog* d) {
        auto* students = child<ctl::ListView>(d, "Students");
        students->item(QLatin1Char('?') + QString::number(cole))->setChecked(true);
        // The tick is saved first; the next button then opens the picker for a contact who is not
        // enrolled.
        click(d, "UpBtn");
        click(d, "AddStudentBtn");
        click(d, "ExitBtn");
    });
    frmAddCourse& e = open(c);
    e.TabStrip1().setCurrentIndex(2);
    click(&e, "AddStudentBtn");
    e.Students().deselectAll();
    // Takes out Ames, who was enrolled in SetUp. One student plus two less one leaves two.
    e.Students().setRowSelected(e.Students().rows().findKey(student), true);
    click(&e, "RemBtn");
    EXPECT_EQ(e.Students().count(), 2);
    showResources(e);
    // The Students tab has already stored its changes; this save is what brings the tree up to
    // date with them.
    click(&e, "AddBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(QLatin1Char('\n')).toStdString();

    // Under each event: the two enrolled, unticked; the student removed is gone.
    for (qint32 x : {e1, e2}) {
        const QString attendance = QLatin1Char('A') + QString::number(x);
        for (ctl::TreeView* tree : {&e.MasterResourceList(), &e.ResourceList()}) {
            for (qint32 who : {baker, cole}) {
                const ctl::TreeNode* node = tree->findNode(k("A", who, x));
                ASSERT_NE(node, nullptr);
                // Not only present but in the right place: directly under the attendance group of
                // the same event.
                EXPECT_EQ(node->parentNode()->key(), attendance);
                EXPECT_EQ(node->image(), int(ImgUncheck));
            }
            EXPECT_EQ(tree->findNode(k("A", student, x)), nullptr);
        }
    }
    // A new student is ticked there like any other and the tick is stored.
    clickNode(k("A", baker, e1));
    EXPECT_EQ(e.MasterResourceList().node(k("A", baker, e1))->image(), int(ImgCheck));
    click(&e, "AddBtn");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE CourseRef = ? AND ContactRef = ? "
                                   "AND EventNo = ?"),
                    {c, baker, e1}),
              1);

    // The event editor: Cole ticked and saved, then Dunn added through its picker.
    clickNode(ev(e2));
    click(&e, "ViewResourceBtn");
    // Baker from the click on the first event; Cole, Dunn and the outsider on the second. Sorted
    // on both sides, so the order of the nodes in the tree does not matter.
    QStringList ticked{k("A", baker, e1), k("A", cole, e2), k("A", dunn, e2), k("A", outsider, e2)};
    ticked.sort();
    const auto tickedIn = [](const ctl::TreeView& tree) {
        QStringList keys = tickedKeys(tree);
        keys.sort();
        return keys;
    };
    // The full tree has the event editor's changes as soon as that editor is closed, before the
    // course is saved again.
    EXPECT_EQ(tickedIn(e.MasterResourceList()), ticked);
    EXPECT_EQ(e.ResourceList().node(k("A", dunn, e2))->text(), QStringLiteral("Dunn, Di [not enrolled]"));
    click(&e, "AddBtn");
    EXPECT_EQ(tickedIn(e.MasterResourceList()), ticked);
    EXPECT_EQ(tickedIn(e.ResourceList()), ticked);

    // A fee change alone: the tree is not read again, the nodes are those the user had.
    const ctl::TreeNode* shownBefore = e.ResourceList().node(k("A", cole, e2));
    const int nodes = e.MasterResourceList().nodeCount();
    // Back to the first tab, where the fee box is.
    e.TabStrip1().setCurrentIndex(0);
    type(&e, "Fee", QStringLiteral("45"));
    const QStringList statements = tbtest::statementsOf([&] { click(&e, "AddBtn"); });
    EXPECT_EQ(value(QStringLiteral("SELECT Fee FROM Courses WHERE CourseRef = ?"), {c}).toDouble(), 45.0);
    for (const QString& query : EventTreeQueries())
        EXPECT_FALSE(statements.contains(query)) << query.toStdString();
    // The same object as before the save, so the tree was neither rebuilt nor read.
    EXPECT_EQ(e.ResourceList().findNode(k("A", cole, e2)), shownBefore);
    EXPECT_EQ(e.MasterResourceList().nodeCount(), nodes);
}

// Another copy adds an event while the editor is open; removing a different event here deletes
// that one alone, and the tree then shows the other copy's event.
TEST_P(EventTreeEditorTest, AnEventAnotherCopyAddedOutlivesTheRemovalOfAnother)
{
    frmAddCourse& e = open(c);
    showResources(e);
    const qint32 room = venue(QStringLiteral("Room"));
    qint32 e3 = 0;
    {
        // A second connection plays the other copy of the program. It is closed at the end of this
        // block, before the editor goes on.
        ado::Connection other;
        other.open(m_settings);
        e3 = other
                 .scalar(QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate, TimeFrom, TimeTo) "
                                        "VALUES (?, 3, 20040306, 900, 1000) RETURNING EventRef"),
                         {c})
                 .toInt();
        other.execute(QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) VALUES (?, ?, ?)"),
                      {c, student, e3});
        other.execute(QStringLiteral("INSERT INTO VenuesEmployed (CourseRef, EventNo, VenueRef, EDate, TimeFrom, "
                                     "TimeTo) VALUES (?, ?, ?, 20040306, 900, 1000)"),
                      {c, e3, room});
        other.execute(QStringLiteral("INSERT INTO StaffEmployed (CourseRef, EventNo, ContactRef, RoleTypeRef, EDate, "
                                     "TimeFrom, TimeTo) VALUES (?, ?, ?, ?, 20040306, 900, 1000)"),
                      {c, e3, tutor, tutorRole});
        other.close();
    }
    // The tree still shows two events, as it was read before the other copy wrote.
    clickNode(ev(e1));
    click(&e, "DeleteResourceBtn");
    click(&e, "AddBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE EventRef = ?"), {e1}), 0);
    // The projector was booked on the deleted event and goes with it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FacilitiesEmployed WHERE CourseRef = ?"), {c}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE EventRef = ?"), {e3}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE EventNo = ? AND ContactRef = ?"),
                    {e3, student}),
              1);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM VenuesEmployed WHERE EventNo = ? AND VenueRef = ?"), {e3, room}), 1);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE EventNo = ? AND ContactRef = ?"), {e3, tutor}),
        1);
    // Numbered by date from 1, and shown so.
    EXPECT_EQ(value(QStringLiteral("SELECT EventNo FROM CourseEvents WHERE EventRef = ?"), {e2}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT EventNo FROM CourseEvents WHERE EventRef = ?"), {e3}).toInt(), 2);
    ctl::TreeView& tree = e.ResourceList();
    // Asserted, since the second node is taken by its index below.
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(1)->key(), ev(e3));
    EXPECT_EQ(tree.topLevelItem(1)->text(), QStringLiteral("Event 2 on 06/03/2004"));
    // The other copy's attendance row shows as a tick, so the tree was read again and not only
    // extended by the event.
    EXPECT_EQ(tree.node(k("A", student, e3))->image(), int(ImgCheck));
    EXPECT_NE(tree.findNode(k("V", room, e3)), nullptr);
}

TEST_P(EventTreeEditorTest, PaymentRecordAndEventInfoOpenTheProgramsOwnScreensFilled)
{
    QString studentTitle, eventTag, courseName, ordinal;
    // A payment taken there shows in the student's row.
    exec(QStringLiteral("UPDATE StudentsEnrolled SET BasicFee = 100, Discount = 0, TaxRate = 0, AmountPaid = 60, "
                        "ChequePaid = 0, CCardPaid = 0, Vouchers = 0, Vouchers2 = 0, Vouchers3 = 0, Vouchers4 = 0, "
                        "Vouchers5 = 0 WHERE CourseRef = ? AND ContactRef = ?"),
         {c, student});
    m_responder.onModal(QStringLiteral("frmStudentInfo"), [&](QDialog* d) {
        studentTitle = d->windowTitle();
        // 60 of a fee of 100 is already paid. Another 40 makes it whole, which turns "Part" in the
        // student's row into "Yes".
        type(d, "Payment", QStringLiteral("40"));
        click(d, "OkBtn");
    });
    m_responder.onModal(QStringLiteral("frmEvent"), [&](QDialog* d) {
        eventTag = child<QLabel>(d, "EventLbl")->property("Tag").toString();
        courseName = child<QLabel>(d, "CourseLbl")->text();
        ordinal = child<QLineEdit>(d, "EventNo")->text();
    });
    frmAddCourse& e = open(c);
    e.TabStrip1().setCurrentIndex(2);
    // A reference to the list's own rows, so the same variable gives the new text after the
    // payment.
    const ctl::FastListModel& rows = e.Students().rows();
    EXPECT_EQ(rows.textAt(rows.findKey(student), 1), QStringLiteral("Part"));
    e.Students().setCurrentRowSelected(0);
    click(&e, "InfoBtn");
    EXPECT_EQ(studentTitle, QStringLiteral("For Ames, Ann"));
    EXPECT_EQ(rows.textAt(rows.findKey(student), 1), QStringLiteral("Yes"));
    showResources(e);
    clickNode(ev(e2));
    click(&e, "ViewResourceBtn");
    EXPECT_EQ(eventTag, QStringLiteral("2"));
    EXPECT_EQ(courseName, QStringLiteral("Weaving"));
    // Only the first character is compared, as the box may show more than the number.
    EXPECT_TRUE(ordinal.startsWith(QLatin1Char('2'))) << ordinal.toStdString();
}

TB_ENGINE_TESTS(CourseEditorTabsTest);
// In GoogleTest a derived fixture is a suite of its own: it needs its own instantiation and does
// not run the base fixture's tests again.
TB_ENGINE_TESTS(EventTreeEditorTest);

} // namespace

#include "CourseEditorTabsTest.moc"
