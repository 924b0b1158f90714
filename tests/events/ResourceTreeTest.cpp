// The resource tree rules on a master and a visible tree that are never shown: the filter,
// the selection and its buttons, removal, attendance and the pickers' additions.
#include "courses/CourseScreenSupport.h"

#include "core/ResourceTree.h"
#include "events/frmSelectFacilities.h"
#include "events/frmSelectVenues.h"

#include <QRegularExpression>

using namespace coursetest;
using namespace restree;

namespace {

// Two events (1 and 2) with their groups; in event 1 a student, a facility, a venue and two
// tutors, in event 2 the same student and one tutor.
void buildMaster(ctl::TreeView& t)
{
    // The tests select nodes of different events together, so the tree must allow more than one
    // selected node.
    t.setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const char* number : {"1", "2"}) {
        const QString ev = QLatin1String(number);
        // A key is a letter, the item's numbers if it has any, and the event number at the end:
        // event 1 gives "?1", "A1", "R3;1" and "S40;3;1". The parent's key comes first in addNode,
        // so a parent is added before its children, and an empty parent key makes a root.
        t.addNode(QString(), QLatin1Char('?') + ev, QStringLiteral("Event ") + ev, ImgOpen);
        t.addNode(QLatin1Char('?') + ev, QLatin1Char('A') + ev, QStringLiteral("Attendance"), ImgAttendance);
        t.addNode(QLatin1Char('?') + ev, QLatin1Char('F') + ev, QStringLiteral("Facilities"), ImgFacilities);
        t.addNode(QLatin1Char('?') + ev, QLatin1Char('S') + ev, QStringLiteral("Staff"), ImgStaff);
        t.addNode(QLatin1Char('?') + ev, QLatin1Char('V') + ev, QStringLiteral("Venues"), ImgVenues);
        // Number 7 attends both events, so only the event part of the key tells "A7;1" from
        // "A7;2". Both start unticked.
        t.addNode(QLatin1Char('A') + ev, QStringLiteral("A7;") + ev, QStringLiteral("Ames, Ann"), ImgUncheck)
            ->setSecondImage(ImgUser);
        t.addNode(QLatin1Char('S') + ev, QStringLiteral("R3;") + ev, QStringLiteral("Tutor"), ImgRoleType);
        t.addNode(QStringLiteral("R3;") + ev, QStringLiteral("S40;3;") + ev, QStringLiteral("Lee, Bo"), ImgUser);
    }
    // These three are added after everything of event 2, so the order of adding differs from the
    // order on the tree: S41;3;1 is the very last node added, though it hangs under event 1.
    // Expected lists and the node selected after a removal depend on this. With eight nodes for
    // each event above, the master holds 19.
    t.addNode(QStringLiteral("F1"), QStringLiteral("F5;1"), QStringLiteral("Projector"), ImgFacility);
    t.addNode(QStringLiteral("V1"), QStringLiteral("V6;1"), QStringLiteral("Hall"), ImgVenue);
    t.addNode(QStringLiteral("R3;1"), QStringLiteral("S41;3;1"), QStringLiteral("Moss, Cy"), ImgUser);
}

// The keys keep the order of nodes(), so comparing two lists checks order as well as content.
QStringList keysOf(const ctl::TreeView& t)
{
    QStringList out;
    for (const ctl::TreeNode* n : t.nodes())
        out << n->key();
    return out;
}

QStringList selectedKeys(const ctl::TreeView& t)
{
    QStringList out;
    for (const ctl::TreeNode* n : SelectedNodes(t))
        out << n->key();
    return out;
}

// Every test starts with fresh trees. A typical test chooses nodes in the visible tree, acts
// through the ResourceTree, then checks that master and visible tree agree.
class ResourceTreeRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        buildMaster(master);
        visible.setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Kind 0 shows everything. The visible tree is empty until this call, so the master has to
        // be filled before it.
        tree.filter(0);
    }
    // The user's choice: key focused, the others added to the selection.
    void choose(const QString& key, const QStringList& more = {})
    {
        // Clearing first lets a test choose several times without nodes of an earlier choice
        // staying selected.
        visible.clearSelection();
        for (const QString& k : more)
            visible.node(k)->setSelected(true);
        // The flag is Select and not ClearAndSelect, which would drop the nodes of "more" selected
        // just above. The node of "key" ends up both current and selected.
        visible.selectionModel()->setCurrentIndex(visible.indexFromItem(visible.node(key)),
                                                  QItemSelectionModel::Select);
    }

    // Both trees are declared before the ResourceTree built from them, because members are
    // initialised in the order of declaration.
    ctl::TreeView master, visible;
    ResourceTree tree{master, visible};
};

TEST_F(ResourceTreeRules, StaffOnlyKeepsEventsWithStaffAndAllItemsBringsTheRestBackAfterIt)
{
    // SetUp has already shown all nodes; emptying the tree makes the staff filter build its nodes
    // from nothing, so the key order below is its own.
    visible.clearNodes();
    tree.filter(StaffKind);
    // Both events have staff, so both stay, without their A, F and V groups. S41;3;1 stands next
    // to S40;3;1 here, although the master got it last.
    EXPECT_EQ(keysOf(visible), (QStringList{"?1", "S1", "R3;1", "S40;3;1", "S41;3;1", "?2", "S2", "R3;2", "S40;3;2"}));
    tree.filter(0);
    // Shown nodes keep their place: the staff group now comes first under each event.
    EXPECT_EQ(visible.node(QStringLiteral("?1"))->children().first()->key(), QStringLiteral("S1"));
    EXPECT_EQ(visible.nodeCount(), master.nodeCount());
    // The tag holds the kind of the filter as text.
    EXPECT_EQ(visible.tag().toString(), QStringLiteral("0"));
}

TEST_F(ResourceTreeRules, ButtonCaptionsFollowTheSelection)
{
    // The first two fields go to choose(), the rest is what ButtonsFor must return. A field left
    // as {} expects an empty caption.
    struct Case {
        QString focus;
        QStringList more;
        QString add, remove, selectAll, view;
        bool misc;
    };
    // Neighbouring rows differ in one respect. One event gives "Remove Event" and "Event Info";
    // two give "Remove Events" and no view caption. A facility group cannot be removed but a
    // facility can. A role node puts its own text, "Tutor", into the captions. Only the two
    // attendance rows expect misc, and there the remove button reads "None attended".
    const QList<Case> cases{
        {{}, {}, "Add Events", {}, {}, {}, false},
        {"A1", {}, "Add Other", "None attended", "Select All Attendees", {}, true},
        {"A7;1", {}, "Add Other", "None attended", "Select All Attendees", "Contact Info", true},
        {"?2", {"?1"}, "Add Events", "Remove Events", "Select All Events", {}, false},
        {"?1", {}, "Add Events", "Remove Event", "Select All Events", "Event Info", false},
        {"R3;1", {}, "Add Staff", "Remove Tutor", "Select All Tutor", {}, false},
        {"F1", {}, "Add Facilities", {}, "Select All Facilities", {}, false},
        {"F5;1", {}, "Add Facilities", "Remove Facilities", "Select All Facilities", {}, false},
        {"S40;3;1", {}, "Add Staff", "Remove Staff", "Select All Staff", "Contact Info", false},
        {"S41;3;1", {"S40;3;1"}, "Add Staff", "Remove Staff", "Select All Staff", {}, false},
        {"V6;1", {}, "Add Venues", "Remove Venues", "Select All Venues", {}, false},
    };
    for (const Case& c : cases) {
        if (c.focus.isEmpty())
            visible.clearSelection();
        else
            choose(c.focus, c.more);
        // ButtonsFor works from the Selection that trimSelection returns, so the trimming has to
        // come first.
        const Buttons b = ButtonsFor(tree.trimSelection());
        // All cases share these checks, so the focused key is printed to tell which one failed.
        EXPECT_EQ(b.add, c.add) << c.focus.toStdString();
        EXPECT_EQ(b.remove, c.remove) << c.focus.toStdString();
        EXPECT_EQ(b.selectAll, c.selectAll) << c.focus.toStdString();
        EXPECT_EQ(b.view, c.view) << c.focus.toStdString();
        EXPECT_EQ(b.misc, c.misc) << c.focus.toStdString();
    }
}

TEST_F(ResourceTreeRules, ASelectionHoldsOneKindOnly)
{
    // The focus is on a staff node, so the facility is dropped and the two staff nodes remain,
    // giving a count of 2.
    choose(QStringLiteral("S40;3;1"), {QStringLiteral("F5;1"), QStringLiteral("S41;3;1")});
    const Selection s = tree.trimSelection();
    EXPECT_EQ(s.kind, StaffKind);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(selectedKeys(visible), (QStringList{"S40;3;1", "S41;3;1"}));
}

TEST_F(ResourceTreeRules, SelectAllTakesEveryNodeOfTheLetterBelowTheEvents)
{
    choose(QStringLiteral("?1"));
    // One chosen event is enough to reach the others: the call selects across the whole tree, not
    // just below the current node.
    tree.selectAll(EventKind);
    EXPECT_EQ(selectedKeys(visible), (QStringList{"?1", "?2"}));
    choose(QStringLiteral("S40;3;1"));
    tree.selectAll(StaffKind);
    // The group nodes S1 and S2 share the letter and are taken too, while the role nodes between
    // them and the staff, with letter R, are not. S41;3;1 is last because it was added last.
    EXPECT_EQ(selectedKeys(visible), (QStringList{"S1", "S40;3;1", "S2", "S40;3;2", "S41;3;1"}));
}

TEST_F(ResourceTreeRules, RemovingTheOnlySelectedLastSiblingSelectsTheNodeBefore)
{
    // S41;3;1 is the last child of R3;1. Its sibling S40;3;1 remains, yet the selection is
    // expected to go to V6;1, in another group.
    choose(QStringLiteral("S41;3;1"));
    tree.removeSelected(StaffKind);
    EXPECT_EQ(master.findNode(QStringLiteral("S41;3;1")), nullptr);
    EXPECT_EQ(visible.findNode(QStringLiteral("S41;3;1")), nullptr);
    // The node before it in the order of adding.
    EXPECT_EQ(selectedKeys(visible), QStringList{"V6;1"});

    // Not the last of its siblings: the node taking its place.
    choose(QStringLiteral("?1"));
    // Removing an event takes its whole branch along, which the missing attendee A7;1 in the
    // master shows.
    tree.removeSelected(EventKind);
    EXPECT_EQ(selectedKeys(visible), QStringList{"?2"});
    EXPECT_EQ(master.findNode(QStringLiteral("A7;1")), nullptr);

    // The only event: nothing left, nothing selected.
    choose(QStringLiteral("?2"));
    tree.removeSelected(EventKind);
    EXPECT_EQ(visible.nodeCount(), 0);
    EXPECT_EQ(master.nodeCount(), 0);
}

TEST_F(ResourceTreeRules, TheLastStaffMemberOfARoleTakesTheRoleFromBothTrees)
{
    // S40;3;2 is the only staff node under R3;2, so the role would be left empty. The staff group
    // S2 stays even when empty, and R3;1 stays because the same role in another event is a
    // separate node.
    choose(QStringLiteral("S40;3;2"));
    tree.removeSelected(StaffKind);
    for (ctl::TreeView* t : {&master, &visible}) {
        EXPECT_EQ(t->findNode(QStringLiteral("R3;2")), nullptr);
        EXPECT_NE(t->findNode(QStringLiteral("S2")), nullptr);
        EXPECT_NE(t->findNode(QStringLiteral("R3;1")), nullptr);
    }
}

TEST_F(ResourceTreeRules, AGroupSelectedWithItsItemsStaysAndTheItemsLeaveBothTrees)
{
    choose(QStringLiteral("F5;1"));
    // The selection now mixes two groups with one item, all of the same kind, which is the case
    // removeSelected must tell apart.
    tree.selectAll(FacilityKind);
    EXPECT_EQ(selectedKeys(visible), (QStringList{"F1", "F2", "F5;1"}));
    tree.removeSelected(FacilityKind);
    for (ctl::TreeView* t : {&master, &visible}) {
        EXPECT_EQ(t->findNode(QStringLiteral("F5;1")), nullptr);
        EXPECT_NE(t->findNode(QStringLiteral("F1")), nullptr);
        EXPECT_NE(t->findNode(QStringLiteral("F2")), nullptr);
    }
    // A role node selected with its staff takes them with it.
    choose(QStringLiteral("R3;1"));
    // Unlike the groups, a role node is removable itself, and its children S40;3;1 and S41;3;1 go
    // with it. The staff group above it stays.
    tree.removeSelected(RoleKind);
    EXPECT_EQ(master.findNode(QStringLiteral("S41;3;1")), nullptr);
    EXPECT_NE(master.findNode(QStringLiteral("S1")), nullptr);
}

TEST_F(ResourceTreeRules, AttendanceIsMarkedInBothTrees)
{
    // "All attended" with a group ticks its attendees; "None attended" with attendees clears them.
    choose(QStringLiteral("A1"), {QStringLiteral("A2")});
    // Both groups are selected but the focus is on A1, so only its attendee A7;1 is ticked and
    // A7;2 is left alone.
    tree.markAttendance(true);
    EXPECT_EQ(tickedKeys(master), QStringList{"A7;1"});
    EXPECT_EQ(tickedKeys(visible), QStringList{"A7;1"});
    choose(QStringLiteral("A7;2"));
    tree.markAttendance(true);
    choose(QStringLiteral("A7;1"));
    // Only the chosen attendee is cleared; the tick just given to A7;2 survives.
    tree.markAttendance(false);
    EXPECT_EQ(tickedKeys(master), QStringList{"A7;2"});
    // The result tells whether the node could be ticked: true for an attendee, false for a group.
    // The node passed in belongs to the visible tree, yet the master changes as well.
    EXPECT_TRUE(tree.toggleTick(visible.node(QStringLiteral("A7;1"))));
    EXPECT_FALSE(tree.toggleTick(visible.node(QStringLiteral("A1"))));
    EXPECT_EQ(tickedKeys(master), (QStringList{"A7;1", "A7;2"}));
}

TEST_F(ResourceTreeRules, PickedItemsGoUnderTheEventOfEachSelectedNodeOnce)
{
    // The three nodes sit at different depths: the event itself, a staff node three levels down
    // and a group. The last two both belong to event 2, which must still get each item once.
    master.node(QStringLiteral("?1"))->setSelected(true);
    master.node(QStringLiteral("S40;3;2"))->setSelected(true);
    master.node(QStringLiteral("V2"))->setSelected(true);
    const QList<PickedItem> items{{9, QStringLiteral("Screen")}, {5, QStringLiteral("Projector")}};
    // Event 1 already has F5;1, so it gets only F9;1; event 2 gets F9;2 and F5;2. That makes 3
    // additions, in the order of the items.
    EXPECT_EQ(AddUnderSelectedEvents(master, QLatin1Char('F'), items, ImgFacility), 3);
    EXPECT_EQ(keysOf(master).filter(QRegularExpression(QStringLiteral("^F\\d+;"))),
              (QStringList{"F5;1", "F9;1", "F9;2", "F5;2"}));
    // Repeating the call finds every key in place and adds nothing.
    EXPECT_EQ(AddUnderSelectedEvents(master, QLatin1Char('F'), items, ImgFacility), 0);
    EXPECT_EQ(master.node(QStringLiteral("F9;2"))->text(), QStringLiteral("Screen"));
}

// ---------------------------------------------------------------- the pickers

class ResourcePickerTest : public CourseScreenTest {};

TEST_P(ResourcePickerTest, VenuesChosenAreWrittenUnderTheMarkedEventsInListOrder)
{
    const qint32 hall = venue(QStringLiteral("Hall")), annex = venue(QStringLiteral("Annex"));
    // The placeholder venue, whose name is empty, is not listed.
    ctl::TreeView tree;
    buildMaster(tree);
    tree.node(QStringLiteral("V6;1"))->setSelected(true); // deeper than the event: the same event
    // The handler is registered before SelectVenues opens the dialog, and it plays the user while
    // the dialog is up.
    m_responder.onModal(QStringLiteral("frmSelectVenues"), [&](QDialog* d) {
        auto* picker = static_cast<frmSelectVenues*>(d);
        EXPECT_EQ(picker->windowTitle(), QStringLiteral("Select Venues"));
        // Entries read "!number=name" and are ordered by name: Annex comes first although Hall was
        // created first.
        EXPECT_EQ(listItems(picker->VenueAvail()),
                  (QStringList{"!" + QString::number(annex) + "=Annex", "!" + QString::number(hall) + "=Hall"}));
        // The first entry is selected when the picker opens, so selecting the second one makes the
        // add button move both.
        EXPECT_TRUE(picker->VenueAvail().items().first()->isSelected());
        picker->VenueAvail().items().at(1)->setSelected(true);
        click(picker, "AddVBtn");
        EXPECT_EQ(picker->VenueUsed().count(), 2);
        click(picker, "ExitBtn");
    });
    SelectVenues(tree);
    // The hall V6;1 from buildMaster plus the two picked venues. Event 2 had nothing selected, so
    // it gets none.
    EXPECT_EQ(tree.node(QStringLiteral("V1"))->children().size(), 3);
    EXPECT_EQ(tree.node(QStringLiteral("V") + QString::number(annex) + QStringLiteral(";1"))->text(),
              QStringLiteral("Annex"));
    EXPECT_EQ(tree.findNode(QStringLiteral("V") + QString::number(hall) + QStringLiteral(";2")), nullptr);
}

TEST_P(ResourcePickerTest, FacilitiesGoUnderARunsOneRootAndNothingIsWrittenUnlessExitWithAChoice)
{
    const qint32 projector = facility(QStringLiteral("Projector"));
    ctl::TreeView run;
    run.setSelectionMode(QAbstractItemView::ExtendedSelection);
    run.addNode(QString(), QStringLiteral("?0"), QStringLiteral("All Events have"), ImgClosed);
    for (const char* group : {"F0", "S0", "V0"})
        run.addNode(QStringLiteral("?0"), QLatin1String(group), QLatin1String(group), ImgFacilities);
    // The staff group is selected, not F0; the facility must still find its way to F0 through the
    // root they share.
    run.node(QStringLiteral("S0"))->setSelected(true);

    // Closed with the close box, Exit with nothing chosen, "Clear" then Exit: nothing written;
    // at last one chosen and Exit.
    int step = 0;
    // One handler serves all four openings of the dialog, and step counts them to choose what the
    // user does.
    m_responder.onModal(QStringLiteral("frmSelectFacilities"), [&](QDialog* d) {
        auto* picker = static_cast<frmSelectFacilities*>(d);
        switch (step++) {
        case 0:
            // A facility is moved to the used list before the dialog is rejected, so this shows
            // that a choice alone writes nothing.
            click(picker, "AddFBtn");
            d->reject();
            break;
        case 1: click(picker, "ExitBtn"); break;
        case 2:
            click(picker, "AddFBtn");
            click(picker, "ClearFBtn");
            // Clearing hands the facility back to the available list, so the exit that follows has
            // nothing to write.
            EXPECT_EQ(picker->FacUsed().count(), 0);
            EXPECT_EQ(picker->FacAvail().count(), 1);
            click(picker, "ExitBtn");
            break;
        default: click(picker, "AddFBtn"); click(picker, "ExitBtn");
        }
    });
    for (int i = 0; i < 3; ++i)
        SelectFacilities(run);
    // The root and its three groups, unchanged after three openings.
    EXPECT_EQ(run.nodeCount(), 4);
    SelectFacilities(run);
    const QString key = QStringLiteral("F") + QString::number(projector) + QStringLiteral(";0");
    ASSERT_NE(run.findNode(key), nullptr);
    EXPECT_EQ(run.node(key)->parentNode()->key(), QStringLiteral("F0"));
    EXPECT_EQ(run.node(key)->image(), int(ImgFacility));
}

TB_ENGINE_TESTS(ResourcePickerTest);

} // namespace
