// The course editor's event tree on a course of thousands of students: each click works on the
// nodes it touches, the students under closed groups left unmade, and "Update Course" stores the
// tree the user left.
#include "CourseScreenSupport.h"

#include "contacts/ContactModule.h"
#include "contacts/frmSelectContacts.h"
#include "core/EventTreeKey.h"
#include "events/ResourcePicker.h"

#include <functional>

using namespace coursetest;

namespace {

constexpr int kClickStudents = 2000;

// What a tree holds that is stored: its events, the attendance ticked, the bookings; each as
// its node's key.
struct StoredTree {
    QSet<QString> events, attended, booked;
    bool operator==(const StoredTree&) const = default;
};

StoredTree storedTreeOf(const ctl::TreeView& tree)
{
    StoredTree out;
    for (const ctl::TreeNode* node : tree.nodesInAddOrder()) {
        const restree::NodeKey key = restree::NodeKey::parse(node->keyView());
        if (key.kind == restree::NodeKey::Kind::Event)
            out.events.insert(node->key());
        else if (key.kind == restree::NodeKey::Kind::Attendance && node->image() == ImgCheck)
            out.attended.insert(node->key());
        else if (key.isBooking())
            out.booked.insert(node->key());
    }
    return out;
}

class EventTreeClicksTest : public CourseEditorFixture {
protected:
    // Three events; thousands of students enrolled, a quarter of them attended the first; a
    // tutor on the second, a projector on the third.
    void SetUp() override
    {
        CourseEditorFixture::SetUp();
        c = course(QStringLiteral("Big Course"));
        for (int i = 0; i < 3; ++i)
            events << eventAt(c, 20240101 + i, 900, 1000, i + 1);
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                            "INSERT INTO Contacts (Cust_Surname, Cust_Forename) "
                            "SELECT ? || CAST(i AS TEXT), ? FROM n"),
             {kClickStudents, QStringLiteral("Student"), QStringLiteral("Ann")});
        exec(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef) "
                            "SELECT ?, ContactRef FROM Contacts WHERE Cust_Surname LIKE ?"),
             {c, QStringLiteral("Student%")});
        exec(QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) "
                            "SELECT ?, ContactRef, ? FROM Contacts WHERE Cust_Surname LIKE ? AND ContactRef % 4 = 0"),
             {c, events[0], QStringLiteral("Student%")});
        tutorRole = roleType(QStringLiteral("Tutor"));
        tutor = contact(QStringLiteral("Lee"), QStringLiteral("Bo"));
        staffRow(c, events[1], tutor, tutorRole, 20240102, 900, 1000);
        projector = facility(QStringLiteral("Projector"));
        bookRow(QStringLiteral("FacilitiesEmployed"), QStringLiteral("FacilityRef"), c, events[2], projector, 20240103,
                900, 1000);
        outsider = contact(QStringLiteral("Zorn"), QStringLiteral("Zed"));
        screen = facility(QStringLiteral("Screen"));
    }
    QString eventKey(int i) const { return restree::NodeKey::event(events[i]).text(); }
    QString groupKey(char letter, int i) const
    {
        return restree::NodeKey::group(QLatin1Char(letter), events[i]).text();
    }
    // A click on a node, the closed branches above it opened first by their expanders; none
    // of the nodes below it is made for the test.
    void clickTreeNode(const QString& key)
    {
        ctl::TreeView& tree = m_editor->ResourceList();
        ctl::TreeNode* node = tree.findNodeAlone(key);
        ASSERT_NE(node, nullptr) << key.toStdString();
        coursetest::clickNodeInSight(tree, node);
    }
    // The nodes made under an event, itself too.
    static int madeUnder(const ctl::TreeView& tree, const QString& event)
    {
        int n = 0;
        for (ctl::TreeNode* node : tree.madeNodesInAddOrder())
            if (restree::EventOf(node)->key() == event)
                ++n;
        return n;
    }
    // The course's stored rows, as the keys of the nodes that show them.
    StoredTree stored()
    {
        StoredTree out;
        auto rs = db().openRecordset(QStringLiteral("SELECT EventRef FROM CourseEvents WHERE CourseRef = ?"), {c});
        for (; !rs->eof(); rs->moveNext())
            out.events.insert(restree::NodeKey::event(rs->integer(QStringLiteral("EventRef"))).text());
        rs = db().openRecordset(QStringLiteral("SELECT ContactRef, EventNo FROM AttendanceRecord WHERE CourseRef = ?"),
                                {c});
        for (; !rs->eof(); rs->moveNext())
            out.attended.insert(restree::NodeKey::attendance(rs->integer(QStringLiteral("ContactRef")),
                                                             rs->integer(QStringLiteral("EventNo")))
                                    .text());
        for (const auto& [table, column, letter] :
             {std::tuple{"FacilitiesEmployed", "FacilityRef", 'F'}, std::tuple{"VenuesEmployed", "VenueRef", 'V'}}) {
            rs = db().openRecordset(QStringLiteral("SELECT %1, EventNo FROM %2 WHERE CourseRef = ?")
                                        .arg(QLatin1String(column), QLatin1String(table)),
                                    {c});
            for (; !rs->eof(); rs->moveNext())
                out.booked.insert(restree::NodeKey::item(QLatin1Char(letter), rs->integer(QLatin1String(column)),
                                                         rs->integer(QStringLiteral("EventNo")))
                                      .text());
        }
        rs = db().openRecordset(
            QStringLiteral("SELECT ContactRef, RoleTypeRef, EventNo FROM StaffEmployed WHERE CourseRef = ?"), {c});
        for (; !rs->eof(); rs->moveNext())
            out.booked.insert(restree::NodeKey::staff(rs->integer(QStringLiteral("ContactRef")),
                                                      rs->integer(QStringLiteral("RoleTypeRef")),
                                                      rs->integer(QStringLiteral("EventNo")))
                                  .text());
        return out;
    }

    qint32 c = 0, tutorRole = 0, tutor = 0, projector = 0, outsider = 0, screen = 0;
    QList<qint32> events;
};

TEST_P(EventTreeClicksTest, EachClickLeavesTheStudentsUnmadeAndTheSaveStoresTheTree)
{
    m_responder.onModal(QStringLiteral("frmSelectContacts"), [&](QDialog* d) {
        auto* picker = static_cast<frmSelectContacts*>(d);
        Contact_FillContactInfo(outsider, picker->SelectedList->rows());
        click(picker, "ExitBtn");
    });
    m_responder.onModal(QStringLiteral("frmSelectFacilities"), [&](QDialog* d) {
        auto* picker = static_cast<ResourcePicker*>(d);
        picker->Avail().clearSelection();
        picker->Avail().findItem(QLatin1Char('!') + QString::number(screen))->setSelected(true);
        click(picker, "AddFBtn");
        click(picker, "ExitBtn");
    });
    frmAddCourse& e = open(c);
    e.TabStrip1().setCurrentIndex(4);
    ctl::TreeView& master = e.MasterResourceList();
    ctl::TreeView& visible = e.ResourceList();
    ASSERT_EQ(master.nodeCount() - master.madeNodeCount(), 3 * kClickStudents + 2);

    struct Click {
        const char* what;
        std::function<void()> click;
        // Nodes made less nodes gone, master and shown, worked out before the click.
        std::function<std::pair<int, int>()> made;
    };
    const auto none = [] { return std::pair(0, 0); };
    const QList<Click> clicks{
        {"\"Staff Only\", then \"All Items\"",
         [&] {
             e.ShowEventList().setListIndex(3);
             EXPECT_FALSE(visible.hasKey(groupKey('A', 0)));
             e.ShowEventList().setListIndex(0);
         },
         none},
        {"\"All attended\" on the second event's attendance",
         [&] {
             clickTreeNode(groupKey('A', 1));
             click(&e, "MiscResourceBtn");
         },
         none},
        {"a student added through \"Add Other\" to the third event",
         [&] {
             clickTreeNode(groupKey('A', 2));
             click(&e, "AddResourceBtn");
         },
         [] { return std::pair(1, 1); }},
        {"a facility added through \"Add Facilities\" to the third event",
         [&] {
             clickTreeNode(groupKey('F', 2));
             click(&e, "AddResourceBtn");
         },
         [] { return std::pair(1, 1); }},
        {"\"Delete\" of the first event",
         [&] {
             clickTreeNode(eventKey(0));
             click(&e, "DeleteResourceBtn");
         },
         [&] { return std::pair(-madeUnder(master, eventKey(0)), -madeUnder(visible, eventKey(0))); }},
    };
    for (const Click& step : clicks) {
        SCOPED_TRACE(step.what);
        const auto [masterMade, shownMade] = step.made();
        const int masterBefore = master.madeNodeCount(), visibleBefore = visible.madeNodeCount();
        step.click();
        EXPECT_EQ(master.madeNodeCount(), masterBefore + masterMade);
        EXPECT_EQ(visible.madeNodeCount(), visibleBefore + shownMade);
    }
    EXPECT_TRUE(e.DataChanged());
    EXPECT_EQ(visible.nodeCount(), master.nodeCount());
    EXPECT_EQ(master.nodeCount() - master.madeNodeCount(), 2 * kClickStudents + 2);

    // The tree as the user left it, read whole from a copy so that the save finds it unmade.
    ctl::TreeView left;
    master.copyNodesTo(left, [](QStringView, QStringView) { return true; });
    const StoredTree expected = storedTreeOf(left);
    EXPECT_EQ(expected.events.size(), 2);
    EXPECT_EQ(expected.attended.size(), kClickStudents + 1);
    EXPECT_EQ(expected.booked.size(), 3);
    click(&e, "AddBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(QLatin1Char('\n')).toStdString();
    const StoredTree rows = stored();
    EXPECT_TRUE(rows == expected) << rows.events.size() << " events, " << rows.attended.size() << " attended, "
                                  << rows.booked.size() << " booked";
    EXPECT_TRUE(storedTreeOf(master) == expected);
    m_editor.reset();
    EXPECT_TRUE(storedTreeOf(open(c).MasterResourceList()) == expected);
}

// The save reads the students "All attended" ticked as they lie, unmade.
TEST_P(EventTreeClicksTest, AllAttendedIsSavedWithTheStudentsLeftUnmade)
{
    frmAddCourse& e = open(c);
    e.TabStrip1().setCurrentIndex(4);
    ctl::TreeView& master = e.MasterResourceList();
    clickTreeNode(groupKey('A', 1));
    click(&e, "MiscResourceBtn");
    const int made = master.madeNodeCount();
    click(&e, "AddBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(master.madeNodeCount(), made);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE CourseRef = ? AND EventNo = ?"),
                    {c, events.at(1)}),
              kClickStudents);
}

TEST_P(EventTreeClicksTest, SelectAllMakesTheNodesOfItsKindAlone)
{
    frmAddCourse& e = open(c);
    e.TabStrip1().setCurrentIndex(4);
    ctl::TreeView& master = e.MasterResourceList();
    ctl::TreeView& visible = e.ResourceList();
    const int masterMade = master.madeNodeCount();
    // Held unmade at first: every student under the three events, the tutor and the projector.
    ASSERT_EQ(visible.nodeCount() - visible.madeNodeCount(), 3 * kClickStudents + 2);

    struct Case {
        const char* caption;
        QString clicked;
        int selected;   // nodes selected afterwards, the one clicked among them
        int leftUnmade; // nodes of the shown tree still unmade afterwards
        char letter;    // the kind of every node selected; 0 for events
    };
    // In turn, each leaving made what the ones before made.
    const QList<Case> cases{
        {"Select All Events", eventKey(1), 3, 3 * kClickStudents + 2, 0},
        {"Select All Facilities", groupKey('F', 0), 3 + 1, 3 * kClickStudents + 1, 'F'},
        {"Select All Staff", groupKey('S', 2), 3 + 1, 3 * kClickStudents, 'S'},
        {"Select All Attendees", groupKey('A', 1), 3 + 3 * kClickStudents, 0, 'A'},
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.caption);
        clickTreeNode(step.clicked);
        auto* selectAll = m_editor->findChild<QPushButton*>(QStringLiteral("SelectAllResourceBtn"));
        ASSERT_NE(selectAll, nullptr);
        EXPECT_EQ(selectAll->text(), QLatin1String(step.caption));
        click(&e, "SelectAllResourceBtn");
        const QList<ctl::TreeNode*> selected = visible.selectedItems();
        EXPECT_EQ(selected.size(), step.selected);
        for (const ctl::TreeNode* node : selected)
            EXPECT_EQ(restree::KindOf(node), step.letter) << node->key().toStdString();
        EXPECT_EQ(visible.nodeCount() - visible.madeNodeCount(), step.leftUnmade);
        // The selection is the shown tree's: the master makes nothing for it.
        EXPECT_EQ(master.madeNodeCount(), masterMade);
    }
}

TB_ENGINE_TESTS(EventTreeClicksTest);

} // namespace
