// The staff picker, driven as a person uses it over a resource tree.
#include "ContactTestSupport.h"

#include "contacts/frmSelectStaff.h"
#include "courses/data/CourseODBC.h"
#include "platform/controls/Controls.h"
#include "shell/ScreenRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace contacttest;

namespace {

// Opens the staff picker modally over a resource tree, works its controls with mouse and keyboard,
// and checks the lists it shows and the nodes it leaves in the tree. SetUp stores two tutors, one
// assessor and a role that nobody holds, and the expected keys are built from the row keys it
// keeps. A picker test fills and selects tree nodes, hands pick a step that runs while the dialog
// is open, then reads the result back with branch. Selection has to be set before pick, because
// the picker works on the tree as it is handed over.
class StaffPickerTest : public ContactDbTest {
protected:
    void SetUp() override
    {
        ContactDbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so without
        // this check the inserts below would still run with no usable database.
        if (IsSkipped() || HasFatalFailure())
            return;
        tutor = roleType(QStringLiteral("Tutor"));
        assessor = roleType(QStringLiteral("Assessor"));
        nobody = roleType(QStringLiteral("Warden"));
        ann = staff(QStringLiteral("Ann"), QStringLiteral("Lee"), tutor);
        bob = staff(QStringLiteral("Bob"), QStringLiteral("Ray"), tutor);
        cal = staff(QStringLiteral("Cal"), QStringLiteral("Ash"), assessor);
    }
    void TearDown() override
    {
        // Screens are unloaded while the base fixture is still in place; its own teardown follows.
        UnloadScreens();
        ContactDbTest::TearDown();
    }

    qint32 roleType(const QString& name)
    {
        return row(QStringLiteral("RoleTypes"), QStringLiteral("Name"), name, QStringLiteral("RoleTypeRef"));
    }
    qint32 staff(const QString& forename, const QString& surname, qint32 roleTypeRef)
    {
        const qint32 c = contact(forename, surname);
        exec(QStringLiteral("INSERT INTO ContactRoles (ContactRef, RoleTypeRef) VALUES (?, ?)"), {c, roleTypeRef});
        // The contact's key is returned, not that of the role row: list entries and tree keys both
        // carry the contact.
        return c;
    }
    // The picker opened over tree as an opener does; step drives it and must close it.
    void pick(ctl::TreeView& tree, const std::function<void(frmSelectStaff&)>& step)
    {
        dlg::Responder responder;
        // The checks inside step count only if the dialog appeared; without this flag a picker
        // that never opened would pass.
        bool shown = false;
        responder.onModal(QStringLiteral("frmSelectStaff"), [&](QDialog* d) {
            shown = true;
            step(*static_cast<frmSelectStaff*>(d));
        });
        SelectStaff(tree);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(responder.messages().isEmpty());
    }
    static void chooseRole(frmSelectStaff& p, const QString& name)
    {
        p.RoleList->setListIndex(p.RoleList->findText(name));
    }
    static void choose(frmSelectStaff& p, const QStringList& texts)
    {
        p.StaffAvail->setSelectedItem(nullptr);
        // Entries are matched by their exact text and the rest are deselected. A text that is not
        // in the list is passed over silently, so callers check the outcome themselves.
        for (ctl::ListItem* item : p.StaffAvail->items())
            item->setSelected(texts.contains(item->text()));
        QTest::mouseClick(p.AddTBtn, Qt::LeftButton);
    }
    // A course editor's tree: each event with its four groups.
    static void addEvent(ctl::TreeView& tree, const QString& event)
    {
        // Event 11 becomes the top node ?11 with the children A11, F11, S11 and V11. The picker's
        // results are expected under the S node.
        tree.addNode(QString(), QLatin1Char('?') + event, QStringLiteral("Event ") + event);
        for (const char* group : {"A", "F", "S", "V"})
            tree.addNode(QLatin1Char('?') + event, QLatin1String(group) + event, QLatin1String(group));
    }
    static QStringList branch(const ctl::TreeView& tree, const QString& key)
    {
        QStringList out;
        // Held in a std::function so that the lambda can call itself. It goes depth first, giving
        // key=text/image for each node with one more leading space per level, so a member under a
        // role reads " S4;1;11=Lee, Ann/" and then the image number.
        const std::function<void(ctl::TreeNode*, const QString&)> walk = [&](ctl::TreeNode* n, const QString& indent) {
            for (ctl::TreeNode* c : n->children()) {
                out << indent + c->key() + QLatin1Char('=') + c->text() + QLatin1Char('/')
                           + QString::number(c->image());
                walk(c, indent + QLatin1Char(' '));
            }
        };
        // The node named by key is not listed itself, only what lies below it. It must exist,
        // since its children are read without a check.
        walk(tree.node(key), QString());
        return out;
    }

    // Row keys filled by SetUp. nobody is the role type Warden, which has no holder.
    qint32 tutor = 0, assessor = 0, nobody = 0, ann = 0, bob = 0, cal = 0;
};

TEST_P(StaffPickerTest, RoleTypeListsItsHoldersAndAnotherEmptiesTheChosenList)
{
    ctl::TreeView tree;
    pick(tree, [&](frmSelectStaff& p) {
        EXPECT_EQ(p.windowTitle(), QStringLiteral("Select Staff"));
        // Every role type by name, the first chosen.
        EXPECT_EQ(comboEntries(*p.RoleList),
                  (QStringList{QStringLiteral("%1=Assessor").arg(assessor), QStringLiteral("%1=Tutor").arg(tutor),
                               QStringLiteral("%1=Warden").arg(nobody)}));
        EXPECT_EQ(p.Label3->text(), QStringLiteral("Assessor(s) to employe:"));
        // Only Cal holds the first role, so the list is already filled for it before any role is
        // picked by hand.
        EXPECT_EQ(listItems(*p.StaffAvail), QStringList{QStringLiteral("!%1=Ash, Cal").arg(cal)});

        chooseRole(p, QStringLiteral("Tutor"));
        EXPECT_EQ(p.Label3->text(), QStringLiteral("Tutor(s) to employe:"));
        EXPECT_EQ(listItems(*p.StaffAvail),
                  (QStringList{QStringLiteral("!%1=Lee, Ann").arg(ann), QStringLiteral("!%1=Ray, Bob").arg(bob)}));
        choose(p, {QStringLiteral("Ray, Bob")});
        EXPECT_EQ(listItems(*p.StaffUsed), QStringList{QStringLiteral("!%1=Ray, Bob").arg(bob)});
        EXPECT_EQ(listItems(*p.StaffAvail), QStringList{QStringLiteral("!%1=Lee, Ann").arg(ann)});

        // Back by double-click: a click, then the double-click and its release.
        const QPoint at = p.StaffUsed->visualItemRect(p.StaffUsed->itemAt(1)).center();
        // Events go to the viewport because visualItemRect gives viewport coordinates. The point
        // is taken once, beforehand, since the double-click removes the row it was measured from.
        QTest::mouseClick(p.StaffUsed->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(p.StaffUsed->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(p.StaffUsed->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(p.StaffUsed->count(), 0);
        EXPECT_EQ(p.StaffAvail->count(), 2);
        choose(p, {QStringLiteral("Lee, Ann"), QStringLiteral("Ray, Bob")});

        // Clear makes every holder available again; on an empty list it does nothing.
        QTest::mouseClick(p.ClearTBtn, Qt::LeftButton);
        EXPECT_EQ(p.StaffUsed->count(), 0);
        EXPECT_EQ(p.StaffAvail->count(), 2);
        // The selection is a probe: had Clear refilled the list although nothing was chosen, this
        // mark would be lost.
        p.StaffAvail->itemAt(1)->setSelected(true);
        QTest::mouseClick(p.ClearTBtn, Qt::LeftButton);
        EXPECT_TRUE(p.StaffAvail->itemAt(1)->isSelected());

        choose(p, {QStringLiteral("Lee, Ann")});
        // Ann is still in the chosen list here, so the role change itself must be what empties it.
        chooseRole(p, QStringLiteral("Warden"));
        EXPECT_EQ(p.StaffUsed->count(), 0);
        EXPECT_EQ(p.StaffAvail->count(), 0); // nobody holds it
        QTest::mouseClick(p.ExitBtn, Qt::LeftButton);
    });
    EXPECT_EQ(tree.nodeCount(), 0);
}

TEST_P(StaffPickerTest, ExitPutsEachChosenMemberUnderTheRoleOfEverySelectedEvent)
{
    ctl::TreeView tree;
    for (const char* e : {"11", "12", "13"})
        addEvent(tree, QLatin1String(e));
    // Event 11 itself and its venue group: one event served once; event 12 by its staff
    // group, where Ann is already a tutor; event 13 is not selected.
    tree.addNode(QStringLiteral("S12"), QStringLiteral("R%1;12").arg(tutor), QStringLiteral("Tutor"), ImgRoleType);
    // A member key spells contact, role type and event: contact 4 as role 1 on event 12 is
    // S4;1;12, below the role node R1;12.
    tree.addNode(QStringLiteral("R%1;12").arg(tutor), QStringLiteral("S%1;%2;12").arg(ann).arg(tutor),
                 QStringLiteral("Lee, Ann"), ImgUser);
    for (const char* key : {"?11", "V11", "S12"})
        tree.node(QLatin1String(key))->setSelected(true);

    pick(tree, [&](frmSelectStaff& p) {
        chooseRole(p, QStringLiteral("Tutor"));
        // Ann is chosen again although event 12 has her, so the expected branch shows whether she
        // is added twice.
        choose(p, {QStringLiteral("Lee, Ann"), QStringLiteral("Ray, Bob")});
        QTest::mouseClick(p.ExitBtn, Qt::LeftButton);
    });

    const QString r = QString::number(tutor);
    for (const char* e : {"11", "12"}) {
        const QString ev = QLatin1String(e);
        SCOPED_TRACE(e);
        // One expectation serves both events: event 11 gets a new role node, while event 12 reuses
        // its own and gains only Bob.
        EXPECT_EQ(branch(tree, QLatin1Char('S') + ev),
                  (QStringList{QStringLiteral("R%1;%2=Tutor/%3").arg(r, ev).arg(ImgRoleType),
                               QStringLiteral(" S%1;%2;%3=Lee, Ann/%4").arg(ann).arg(r, ev).arg(ImgUser),
                               QStringLiteral(" S%1;%2;%3=Ray, Bob/%4").arg(bob).arg(r, ev).arg(ImgUser)}));
    }
    EXPECT_TRUE(branch(tree, QStringLiteral("S13")).isEmpty());
}

TEST_P(StaffPickerTest, GeneratorsSingleNodeAndKeysThatNameNoEvent)
{
    ctl::TreeView tree;
    // The event generator's node for all its events, a place-holder event with a negative
    // key, a top node that names no event and one without a staff group.
    addEvent(tree, QStringLiteral("0"));
    addEvent(tree, QStringLiteral("-4"));
    tree.addNode(QString(), QStringLiteral("?x"), QStringLiteral("Broken"));
    tree.addNode(QStringLiteral("?x"), QStringLiteral("Sx"), QStringLiteral("Staff"));
    tree.addNode(QString(), QStringLiteral("?9"), QStringLiteral("No groups"));
    // Only top nodes are selected, so each event has to be worked out from its own ? key.
    for (ctl::TreeNode* n : tree.nodes()) {
        if (!n->parentNode())
            n->setSelected(true);
    }
    const int before = tree.nodeCount();

    pick(tree, [&](frmSelectStaff& p) {
        chooseRole(p, QStringLiteral("Assessor"));
        choose(p, {QStringLiteral("Ash, Cal")});
        QTest::mouseClick(p.ExitBtn, Qt::LeftButton);
    });
    const QString r = QString::number(assessor);
    EXPECT_EQ(branch(tree, QStringLiteral("S0")),
              (QStringList{QStringLiteral("R%1;0=Assessor/%2").arg(r).arg(ImgRoleType),
                           QStringLiteral(" S%1;%2;0=Ash, Cal/%3").arg(cal).arg(r).arg(ImgUser)}));
    EXPECT_EQ(branch(tree, QStringLiteral("S-4")).size(), 2);
    // The tree starts with 13 nodes and ends with 17: a role node and a member under both S0 and
    // S-4, and nothing for ?x or ?9.
    EXPECT_EQ(tree.nodeCount(), before + 4);
}

TEST_P(StaffPickerTest, ClosingWithoutExitWritesNothing)
{
    ctl::TreeView tree;
    addEvent(tree, QStringLiteral("11"));
    tree.node(QStringLiteral("?11"))->setSelected(true);
    // Both passes share one tree, so anything written after Escape would also show in the second
    // pass.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape);
        pick(tree, [&](frmSelectStaff& p) {
            chooseRole(p, QStringLiteral("Tutor"));
            choose(p, {QStringLiteral("Lee, Ann")});
            if (escape)
                QTest::keyClick(&p, Qt::Key_Escape);
            else
                p.close();
            EXPECT_FALSE(p.isVisible());
        });
        EXPECT_TRUE(branch(tree, QStringLiteral("S11")).isEmpty());
    }
    // Each use starts afresh.
    pick(tree, [&](frmSelectStaff& p) {
        // The earlier passes left Tutor picked and Ann chosen; neither may carry over.
        EXPECT_EQ(p.RoleList->currentText(), QStringLiteral("Assessor"));
        EXPECT_EQ(p.StaffUsed->count(), 0);
        QTest::mouseClick(p.ExitBtn, Qt::LeftButton);
    });
}

TEST_P(StaffPickerTest, EveryControlHasAName)
{
    frmSelectStaff p;
    // The form is not opened through SelectStaff here, so its load step is called by hand.
    p.Form_Load();
    for (QWidget* w :
         {static_cast<QWidget*>(p.RoleList), static_cast<QWidget*>(p.StaffAvail), static_cast<QWidget*>(p.StaffUsed)})
        EXPECT_FALSE(ctl::accessibleNameOf(w).isEmpty()) << w->objectName().toStdString();
}

// TEST_P bodies run only for the parameters a suite is instantiated with.
TB_ENGINE_TESTS(StaffPickerTest);

} // namespace
