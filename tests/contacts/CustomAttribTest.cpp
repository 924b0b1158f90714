// Custom attributes: the maintenance screens with their rights, the duplicate rules, the
// deletes in one transaction, and the ticks of the contact editor's attribute tab.
#include "ContactTestSupport.h"

#include "contacts/CustomAttribModule.h"
#include "contacts/frmAddAttribute.h"
#include "contacts/frmAddAttributeVal.h"
#include "contacts/frmAddContact.h"
#include "contacts/frmCustomAttributes.h"
#include "shell/UsersModule.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace contacttest;

namespace {

// Adds rows for attributes, their values and their ticks, and drives the real dialogs by object
// name. In the trees a key of ! and a number is an attribute, and ? and a number is one of its
// values.
class CustomAttribTest : public ContactDbTest {
protected:
    void SetUp() override
    {
        ContactDbTest::SetUp();
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
    }
    void TearDown() override
    {
        CurrentSecurityRights.clear();
        ContactDbTest::TearDown();
    }
    // Changes one character of the rights string that SetUp made, so it must come after SetUp and
    // take a single digit, 0 to 9.
    static void setLevel(int level) { CurrentSecurityRights[CustomAttribArea] = QChar(u'0' + level); }

    // AppliesTo is 1, the contacts section, which matches the RefSection of 1 that apply writes.
    qint32 attribute(const QString& name, qint32 type = AttributeSingleSelect)
    {
        return key(QStringLiteral("INSERT INTO CustomAttributes (AttributeName, AttributeType, AppliesTo) "
                                  "VALUES (?, ?, 1) RETURNING AttributeRef"),
                   {name, type});
    }
    qint32 value(qint32 attributeRef, const QString& text)
    {
        return key(QStringLiteral("INSERT INTO CustomAttributeValues (AttributeValue, AttributeRef) VALUES (?, ?) "
                                  "RETURNING AttributeValueRef"),
                   {text, attributeRef});
    }
    // Stores a tick directly, without checking that the value belongs to the attribute or exists
    // at all. The save test uses that to plant a stray row.
    void apply(qint32 attributeRef, qint32 valueRef, qint32 contactRef)
    {
        exec(QStringLiteral("INSERT INTO AppliedAttributes (AttributeRef, AttributeValueRef, AppliesToRef, RefSection) "
                            "VALUES (?, ?, ?, 1)"),
             {attributeRef, valueRef, contactRef});
    }
    // The stored ticks as "attribute:value@contact", in order.
    QStringList applied()
    {
        // The order comes from the contact and the value key, not from the time of storing, so
        // expected lists can be written down. Value 5 of attribute 3 on contact 7 reads "3:5@7".
        QStringList out;
        auto rs = db().openRecordset(QStringLiteral("SELECT AttributeRef, AttributeValueRef, AppliesToRef FROM "
                                                    "AppliedAttributes ORDER BY AppliesToRef, AttributeValueRef"));
        for (; !rs->eof(); rs->moveNext())
            out << QStringLiteral("%1:%2@%3")
                       .arg(rs->integer(QStringLiteral("AttributeRef")))
                       .arg(rs->integer(QStringLiteral("AttributeValueRef")))
                       .arg(rs->integer(QStringLiteral("AppliesToRef")));
        return out;
    }
    static QStringList treeNodes(const ctl::TreeView& tree)
    {
        QStringList out;
        for (ctl::TreeNode* n : tree.nodes())
            out << n->key() + QLatin1Char('=') + n->text();
        return out;
    }
    // A missing widget is reported under its name. The check is an EXPECT because an ASSERT cannot
    // be used in a function that returns a value.
    template <class T = QWidget>
    static T* child(QWidget* w, const QString& name)
    {
        T* c = w->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    static void click(QWidget* w, const QString& name)
    {
        QTest::mouseClick(child<QAbstractButton>(w, name), Qt::LeftButton);
    }
    // Clears the field first, since the edit dialogs open with the present name in it, then sends
    // the text key by key as a user would.
    static void typeName(QDialog* d, const QString& text)
    {
        QLineEdit* e = child<QLineEdit>(d, QStringLiteral("AttribName"));
        e->clear();
        QTest::keyClicks(e, text);
    }
    static void tickContacts(QDialog* d)
    {
        child<ctl::ListView>(d, QStringLiteral("ApplyList"))->itemAt(1)->setChecked(true);
    }

    // Form_Load is called by hand before the screen is shown. Rows and rights have to be in place
    // by then, which is why the rights test opens a new screen for each level.
    std::unique_ptr<frmCustomAttributes> openScreen()
    {
        auto screen = std::make_unique<frmCustomAttributes>();
        screen->Form_Load();
        screen->show();
        return screen;
    }
};

// Walks through adding attributes and then values in the order a user would. Each click that opens
// a modal dialog returns only after the handler registered for that dialog has done its work.
TEST_P(CustomAttribTest, NewAttributesAndValuesAreCheckedForSectionsAndDuplicates)
{
    auto screen = openScreen();
    dlg::Responder responder;
    int opening = 0;
    // One handler serves three openings, told apart by the counter: Diet is added, DIET is refused
    // as the same name in other letters, and Allergy is added.
    responder.onModal(QStringLiteral("frmAddAttribute"), [&](QDialog* d) {
        ++opening;
        typeName(d, opening == 1   ? QStringLiteral("Diet")
                    : opening == 2 ? QStringLiteral("DIET")
                                   : QStringLiteral("Allergy"));
        if (opening == 1) {
            click(d, QStringLiteral("AddBtn")); // "Contacts" not ticked
            EXPECT_TRUE(d->isVisible());
            // The second type option makes Diet multi-select, which the stored AttributeType
            // confirms further down.
            child<QRadioButton>(d, QStringLiteral("SelectOpt_1"))->click();
        }
        tickContacts(d);
        click(d, QStringLiteral("AddBtn"));
        if (opening == 2) {
            EXPECT_TRUE(d->isVisible()); // the duplicate keeps it open with its entries
            // The answer must be queued before the click, because the question comes up while the
            // click is being handled.
            responder.answerMessage(dlg::No);
            click(d, QStringLiteral("CanBtn"));
        }
    });
    click(screen.get(), QStringLiteral("AddAttribBtn"));
    EXPECT_EQ(responder.messageTexts(), QStringList{QStringLiteral("Attribute must apply to at least one section.")});
    EXPECT_EQ(responder.messages().value(0).title, QStringLiteral("Form not complete"));
    const qint32 diet = key(QStringLiteral("SELECT AttributeRef FROM CustomAttributes WHERE AttributeName = 'Diet'"));
    EXPECT_EQ(count(QStringLiteral("SELECT AttributeType FROM CustomAttributes")), AttributeMultiSelect);
    EXPECT_EQ(treeNodes(*screen->AttribList), QStringList{QStringLiteral("!%1=Diet").arg(diet)});
    EXPECT_TRUE(screen->AttribList->node(QStringLiteral("!%1").arg(diet))->isBold());

    // Drops the recorded messages so that index 0 is the first of the next step. The dialog
    // handler stays registered and serves the later openings.
    responder.clear();
    click(screen.get(), QStringLiteral("AddAttribBtn"));
    EXPECT_EQ(responder.messages().value(0).text, QStringLiteral("Attribute already exists in database."));
    EXPECT_EQ(responder.messages().value(0).title, QStringLiteral("Add Attribute"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CustomAttributes")), 1);
    EXPECT_EQ(screen->AttribList->nodeCount(), 1);
    click(screen.get(), QStringLiteral("AddAttribBtn"));
    const qint32 allergy = key(
        QStringLiteral("SELECT AttributeRef FROM CustomAttributes WHERE AttributeName = 'Allergy'"));

    // Values: twice under one attribute is refused, under two it is accepted. A value node
    // selected counts as its attribute.
    int valueOpening = 0;
    // Three openings again: Vegan under Diet is stored, vegan with the Vegan node selected counts
    // as Diet and is refused, and Vegan under Allergy is stored. That leaves two values in the
    // table.
    responder.onModal(QStringLiteral("frmAddAttributeVal"), [&](QDialog* d) {
        ++valueOpening;
        typeName(d, valueOpening == 2 ? QStringLiteral("vegan") : QStringLiteral("Vegan"));
        click(d, QStringLiteral("AddBtn"));
        // A dialog that accepted its entry has closed itself, so being visible here means the
        // value was refused.
        if (d->isVisible()) {
            responder.answerMessage(dlg::No);
            click(d, QStringLiteral("CanBtn"));
        }
    });
    responder.clear();
    screen->AttribList->setSelectedNode(screen->AttribList->node(QStringLiteral("!%1").arg(diet)));
    click(screen.get(), QStringLiteral("AddValBtn"));
    EXPECT_EQ(responder.asked().value(0).title, QStringLiteral("Add Attribute Value to Diet"));
    // Only one value exists at this moment, so the query needs no condition.
    const qint32 vegan = key(QStringLiteral("SELECT AttributeValueRef FROM CustomAttributeValues"));
    // Selects the value, not the attribute, so the dialog has to find the parent to know where the
    // new value belongs.
    screen->AttribList->setSelectedNode(screen->AttribList->node(QStringLiteral("?%1").arg(vegan)));
    click(screen.get(), QStringLiteral("AddValBtn"));
    EXPECT_EQ(responder.messages().value(0).text, QStringLiteral("Attribute Value already exists for this Attribute."));
    EXPECT_EQ(responder.messages().value(0).title, QStringLiteral("Add Attribute Value"));
    screen->AttribList->setSelectedNode(screen->AttribList->node(QStringLiteral("!%1").arg(allergy)));
    click(screen.get(), QStringLiteral("AddValBtn"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CustomAttributeValues")), 2);
    EXPECT_EQ(screen->AttribList->node(QStringLiteral("!%1").arg(allergy))->childCount(), 1);

    // The constraint holds even when the check is passed by (another copy of the program).
    EXPECT_THROW(db().execute(QStringLiteral("INSERT INTO CustomAttributes (AttributeName) VALUES ('dIeT')")),
                 ado::DbError);
}

// The update functions return the key of the row on success and 0 when the name is taken. Changing
// only the letter case of a row's own name must pass, because the row itself is left out of the
// duplicate check.
TEST_P(CustomAttribTest, RenamesExcludeTheirOwnRowAndReportOthers)
{
    const qint32 diet = attribute(QStringLiteral("Diet"));
    const qint32 sport = attribute(QStringLiteral("Sport"));
    const qint32 vegan = value(diet, QStringLiteral("Vegan"));
    value(diet, QStringLiteral("Halal"));
    dlg::Responder responder;
    EXPECT_EQ(CustomAttrib_UpdateAttrib(diet, {QStringLiteral("diet"), 2, 1}, {}), diet);
    // Sport belongs to another attribute, so the rename is refused with a message. The same
    // happens below when Vegan is to become halal beside the existing Halal.
    EXPECT_EQ(CustomAttrib_UpdateAttrib(diet, {QStringLiteral("Sport"), 1, 1}, {}), 0);
    EXPECT_EQ(CustomAttrib_UpdateAttribVal(QStringLiteral("VEGAN"), diet, vegan), vegan);
    EXPECT_EQ(CustomAttrib_UpdateAttribVal(QStringLiteral("halal"), diet, vegan), 0);
    // A key above that of Sport, the last attribute stored, shows that a new row was made. The
    // quotes in the name must reach the table unchanged, which the bound lookup at the end
    // confirms.
    EXPECT_EQ(CustomAttrib_AddAttrib(QStringLiteral("O'Brien \"quoted\""), 1, 1) > sport, true);
    const QList<dlg::Asked> m = responder.messages();
    ASSERT_EQ(m.size(), 2);
    // Title and text are compared as one string, hence the two words run together.
    EXPECT_EQ(m[0].title + m[0].text, QStringLiteral("Update AttributeAttribute already exists in database."));
    EXPECT_EQ(m[1].title + m[1].text,
              QStringLiteral("Update Attribute ValueAttribute Value already exists for this Attribute."));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT AttributeName FROM CustomAttributes WHERE AttributeRef = ?"), {diet})
                  .toString(),
              QStringLiteral("diet"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CustomAttributes WHERE AttributeName = ?"),
                    {QStringLiteral("O'Brien \"quoted\"")}),
              1);
}

// One attribute with one value and one tick goes through levels 1, 3 and 9. The rows must survive
// everything up to the confirmed delete at the end.
TEST_P(CustomAttribTest, RightsDecideViewEditAndDelete)
{
    const qint32 diet = attribute(QStringLiteral("Diet"));
    const qint32 vegan = value(diet, QStringLiteral("Vegan"));
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    apply(diet, vegan, ann);

    // Level 1: view only, the dialog locked and without a save button, its save refused.
    setLevel(1);
    auto screen = openScreen();
    EXPECT_EQ(screen->EditBtn->text(), QStringLiteral("&View"));
    EXPECT_FALSE(screen->AddAttribBtn->isEnabled());
    EXPECT_FALSE(screen->DelBtn->isEnabled());
    dlg::Responder responder;
    bool checked = false;
    responder.onModal(QStringLiteral("frmAddAttribute"), [&](QDialog* d) {
        // The cast relies on the handler being registered for this dialog's name alone.
        auto* dialog = static_cast<frmAddAttribute*>(d);
        // The qualified name reads the member declared in the base class AttributeNameDialog.
        EXPECT_EQ(dialog->AttributeNameDialog::AttribName->text(), QStringLiteral("Diet"));
        EXPECT_TRUE(dialog->AttributeNameDialog::AttribName->isReadOnly());
        EXPECT_TRUE(dialog->AddBtn->isHidden());
        EXPECT_FALSE(dialog->SelectOptBtn[0]->isEnabled());
        EXPECT_TRUE(dialog->SelectOptBtn[0]->isChecked());
        EXPECT_FALSE(dialog->ApplyListView->isEnabled());
        EXPECT_TRUE(dialog->ApplyListView->itemAt(1)->isChecked());
        // Code can still change a disabled option, and the slot is called directly although its
        // button is hidden. The refusal therefore has to come from the save itself: the stored
        // type stays 1 and DialogResult stays 0.
        dialog->SelectOptBtn[1]->setChecked(true);
        dialog->AddBtn_Click();
        checked = true;
    });
    screen->AttribList->setSelectedNode(screen->AttribList->node(QStringLiteral("!%1").arg(diet)));
    QTest::keyClick(screen->AttribList, Qt::Key_Return);
    // The expectations above sit in a handler that would pass unnoticed if the dialog did not
    // open, so the flag proves that it ran.
    EXPECT_TRUE(checked);
    EXPECT_EQ(count(QStringLiteral("SELECT AttributeType FROM CustomAttributes")), 1);
    EXPECT_EQ(DialogResult, 0);

    // Level 3: edit, no delete, and the Delete key idle.
    setLevel(3);
    screen = openScreen();
    EXPECT_EQ(screen->EditBtn->text(), QStringLiteral("&Edit"));
    EXPECT_FALSE(screen->DelBtn->isEnabled());
    responder.clear();
    // At this level the key must not even raise the question, so nothing at all may have been
    // asked.
    QTest::keyClick(screen->AttribList, Qt::Key_Delete);
    EXPECT_TRUE(responder.asked().isEmpty());

    // Level 9: a failure before the last statement keeps the node and every row.
    setLevel(9);
    screen = openScreen();
    EXPECT_TRUE(screen->DelBtn->isEnabled());
    // Answers are used in the order they are queued: Yes for the confirmation, then the Cancel
    // that the next call adds for the error message.
    responder.answerMessage(dlg::Yes);
    failStatementsStartingWith(QStringLiteral("DELETE FROM CustomAttributes"), responder);
    // No node was selected by the test, yet the question names Diet: a freshly loaded screen
    // already has its first node selected. The prefix matches the delete from CustomAttributes but
    // not the one from CustomAttributeValues, whose name differs in its last letters.
    QTest::keyClick(screen->AttribList, Qt::Key_Delete);
    // Without this the confirmed delete further down would fail as well.
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(responder.messages().value(0).text, QStringLiteral("Okay to delete item 'Diet'"));
    EXPECT_EQ(responder.messages().value(0).title, QStringLiteral("Confirm Deletion"));
    EXPECT_EQ(responder.messages().value(0).style, dlg::YesNo | dlg::Question);
    // Both nodes, the attribute and its value, are still there, and so are the tick and the value
    // row: whatever had been deleted before the failure was rolled back.
    EXPECT_EQ(screen->AttribList->nodeCount(), 2);
    EXPECT_EQ(applied().size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CustomAttributeValues")), 1);

    // No keeps everything; Yes deletes the attribute with its values and their ticks.
    responder.answerMessage(dlg::No);
    click(screen.get(), QStringLiteral("DelBtn"));
    EXPECT_EQ(screen->AttribList->nodeCount(), 2);
    responder.answerMessage(dlg::Yes);
    click(screen.get(), QStringLiteral("DelBtn"));
    EXPECT_EQ(screen->AttribList->nodeCount(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CustomAttributes")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CustomAttributeValues")), 0);
    EXPECT_TRUE(applied().isEmpty());
}

// Ann holds two ticks of one multi-select attribute, so that deleting one value can be seen to
// leave the other tick alone.
TEST_P(CustomAttribTest, DeletingAValueTakesOnlyItsTicksAndEditingRenamesTheNode)
{
    const qint32 diet = attribute(QStringLiteral("Diet"), AttributeMultiSelect);
    const qint32 vegan = value(diet, QStringLiteral("Vegan"));
    const qint32 halal = value(diet, QStringLiteral("Halal"));
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    apply(diet, vegan, ann);
    apply(diet, halal, ann);
    auto screen = openScreen();
    // Vegan was stored first but Halal is listed first, so values appear by name under their
    // attribute.
    EXPECT_EQ(treeNodes(*screen->AttribList),
              (QStringList{QStringLiteral("!%1=Diet").arg(diet), QStringLiteral("?%1=Halal").arg(halal),
                           QStringLiteral("?%1=Vegan").arg(vegan)}));

    dlg::Responder responder;
    responder.onModal(QStringLiteral("frmAddAttributeVal"), [&](QDialog* d) {
        // The dialog is titled with the name the value has before the change.
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Vegan"));
        typeName(d, QStringLiteral("Plant based"));
        click(d, QStringLiteral("AddBtn"));
    });
    screen->AttribList->setSelectedNode(screen->AttribList->node(QStringLiteral("?%1").arg(vegan)));
    click(screen.get(), QStringLiteral("EditBtn"));
    // The node is looked up by key, which stays the same when the text changes.
    EXPECT_EQ(screen->AttribList->node(QStringLiteral("?%1").arg(vegan))->text(), QStringLiteral("Plant based"));

    responder.answerMessage(dlg::Yes);
    click(screen.get(), QStringLiteral("DelBtn"));
    EXPECT_EQ(applied(), QStringList{QStringLiteral("%1:%2@%3").arg(diet).arg(halal).arg(ann)});
    // Diet and Halal remain, and the selection moves from the deleted value up to its attribute.
    EXPECT_EQ(screen->AttribList->nodeCount(), 2);
    EXPECT_EQ(screen->AttribList->selectedNode()->key(), QStringLiteral("!%1").arg(diet));
}

// Runs the attribute tab of the real editor over two attributes: Diet allows one value, Sport
// several. Ann starts with Vegan ticked.
class CustomAttribEditorTest : public CustomAttribTest {
protected:
    void SetUp() override
    {
        CustomAttribTest::SetUp();
        // Without a database there is nothing to insert into, and the base SetUp returns here all
        // the same.
        if (!m_ready)
            return;
        diet = attribute(QStringLiteral("Diet"), AttributeSingleSelect);
        vegan = value(diet, QStringLiteral("Vegan"));
        halal = value(diet, QStringLiteral("Halal"));
        sport = attribute(QStringLiteral("Sport"), AttributeMultiSelect);
        golf = value(sport, QStringLiteral("Golf"));
        tennis = value(sport, QStringLiteral("Tennis"));
        ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
        apply(diet, vegan, ann);
    }
    ctl::TreeNode* node(frmAddContact& e, qint32 valueRef)
    {
        return e.AttribList().node(QLatin1Char('?') + QString::number(valueRef));
    }
    // A left click on the node, as the user makes it.
    static void clickNode(frmAddContact& e, ctl::TreeNode* n)
    {
        // visualItemRect gives viewport coordinates, so the event goes to the viewport and not to
        // the tree. The node has to be laid out and not hidden in a collapsed branch for the
        // rectangle to be of use.
        ctl::TreeView& tree = e.AttribList();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(n).center());
    }
    // The form is shown and the attribute tab, index 2, is chosen before any click, because the
    // nodes have no usable position until then.
    std::unique_ptr<frmAddContact> openEditor()
    {
        auto e = std::make_unique<frmAddContact>();
        Contact_ShowContact(*e, ann);
        e->show();
        e->SSActiveTabs1().setCurrentIndex(2);
        return e;
    }
    qint32 diet = 0, vegan = 0, halal = 0, sport = 0, golf = 0, tennis = 0, ann = 0;
};

// The image carries the state: 7 is a ticked value and 6 an unticked one, while 1 and 2 mark
// single-select and multi-select attributes.
TEST_P(CustomAttribEditorTest, TicksFollowTheSelectRulesOnlyWhileEditing)
{
    auto e = openEditor();
    EXPECT_EQ(node(*e, vegan)->image(), 7);
    EXPECT_EQ(e->AttribList().node(QStringLiteral("!%1").arg(diet))->image(), 1);
    EXPECT_EQ(e->AttribList().node(QStringLiteral("!%1").arg(sport))->image(), 2);

    // Viewing: neither a click nor the space bar ticks.
    clickNode(*e, node(*e, halal));
    // The click before it has selected Halal, so the space bar acts on that node.
    QTest::keyClick(&e->AttribList(), Qt::Key_Space);
    EXPECT_EQ(node(*e, halal)->image(), 6);
    EXPECT_FALSE(e->Warn());

    e->EditBtn_Click();
    // Reset after the change of mode, so that the warning seen below can only come from the tick.
    e->setWarn(false);
    clickNode(*e, node(*e, halal)); // single select: Vegan gives way
    EXPECT_EQ(node(*e, halal)->image(), 7);
    EXPECT_EQ(node(*e, vegan)->image(), 6);
    EXPECT_TRUE(e->Warn());
    QTest::keyClick(&e->AttribList(), Qt::Key_Space); // and again: no tick left
    // Single select permits no value at all: the second toggle takes the tick away and does not
    // bring Vegan back.
    EXPECT_EQ(node(*e, halal)->image(), 6);
    clickNode(*e, node(*e, golf));
    clickNode(*e, node(*e, tennis)); // multi-select keeps both
    EXPECT_EQ(node(*e, golf)->image(), 7);
    EXPECT_EQ(node(*e, tennis)->image(), 7);

    // An attribute node and the right button tick nothing; a double-click ticks once.
    ctl::TreeNode* dietNode = e->AttribList().node(QStringLiteral("!%1").arg(diet));
    // The image of an attribute shows its type, so ticking it would destroy that information.
    clickNode(*e, dietNode);
    EXPECT_EQ(dietNode->image(), 1);
    QTest::mouseClick(e->AttribList().viewport(), Qt::RightButton, {},
                      e->AttribList().visualItemRect(node(*e, vegan)).center());
    EXPECT_EQ(node(*e, vegan)->image(), 6);
    // What a double-click delivers: a click, then the double-click and its release.
    const QPoint veganAt = e->AttribList().visualItemRect(node(*e, vegan)).center();
    QTest::mouseClick(e->AttribList().viewport(), Qt::LeftButton, {}, veganAt);
    QTest::mouseDClick(e->AttribList().viewport(), Qt::LeftButton, {}, veganAt);
    QTest::mouseRelease(e->AttribList().viewport(), Qt::LeftButton, {}, veganAt);
    // Vegan started unticked, so 7 means the whole sequence toggled it once. Toggling again for
    // the second half would have put it back to 6.
    EXPECT_EQ(node(*e, vegan)->image(), 7);

    // Expanding a branch: the release that follows ticks nothing.
    e->AttribList().setSelectedNode(node(*e, tennis));
    e->AttribList().collapseItem(dietNode);
    e->AttribList().expandItem(dietNode);
    // Tennis is selected and ticked, and this release has no press before it. Code that toggled
    // the selected node on any release would untick Tennis here.
    QTest::mouseRelease(e->AttribList().viewport(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(node(*e, tennis)->image(), 7);

    // Clear unticks everything and by itself does not mark the contact changed.
    e->setWarn(false);
    // The edit mode is still on, and the warning was lowered just before so that the last check
    // shows what Clear alone does.
    QTest::mouseClick(e->findChild<QPushButton*>(QStringLiteral("ClearAttribBtn")), Qt::LeftButton);
    for (qint32 v : {vegan, halal, golf, tennis})
        EXPECT_EQ(node(*e, v)->image(), 6);
    EXPECT_FALSE(e->Warn());
}

// Follows the ticks from the tree into the table and back: two saves, a look at another contact,
// and a save after Clear.
TEST_P(CustomAttribEditorTest, SavesStoreOneRowPerTickWithTheAttributeOfItsParent)
{
    // A stray row of a value that is gone: ignored on show, dropped by the next store.
    apply(sport, 999, ann);
    auto e = openEditor();
    e->EditBtn_Click();
    clickNode(*e, node(*e, halal));
    clickNode(*e, node(*e, tennis));
    e->OkBtn_Click();
    // Saves again without changing anything. The result must still be two rows, so storing
    // replaces the rows and does not add to them.
    e->EditBtn_Click();
    e->OkBtn_Click();
    // Halal has taken the place of Vegan, and each row holds the attribute above its value in the
    // tree. The row for value 999 is gone because the tree has no node for it.
    EXPECT_EQ(applied(), (QStringList{QStringLiteral("%1:%2@%3").arg(diet).arg(halal).arg(ann),
                                      QStringLiteral("%1:%2@%3").arg(sport).arg(tennis).arg(ann)}));

    // Browsing to a contact without values shows an unticked tree; Clear then save stores none.
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
    // Tennis was ticked for Ann a moment ago, so an unticked node shows that loading Bob cleared
    // her ticks from the same tree.
    Contact_ShowContact(*e, bob);
    EXPECT_EQ(node(*e, tennis)->image(), 6);
    Contact_ShowContact(*e, ann);
    e->EditBtn_Click();
    // Clear does not raise the warning, yet the save that follows must still remove Ann's rows.
    QTest::mouseClick(e->findChild<QPushButton*>(QStringLiteral("ClearAttribBtn")), Qt::LeftButton);
    e->OkBtn_Click();
    EXPECT_TRUE(applied().isEmpty());
}

// Uses a bare tree without an editor. Vegan is stored and only Halal is ticked in the tree, so a
// store has to remove one row and insert another, and the forced failure hits the insert.
TEST_P(CustomAttribTest, StoreReplacesARecordsRowsAsAWholeOrNotAtAll)
{
    const qint32 diet = attribute(QStringLiteral("Diet"), AttributeMultiSelect);
    const qint32 vegan = value(diet, QStringLiteral("Vegan"));
    const qint32 halal = value(diet, QStringLiteral("Halal"));
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    apply(diet, vegan, ann);
    ctl::TreeView tree;
    CustomAttrib_Show(tree, AttributeSectionContacts);
    // Setting image 7 is all it takes to tick a value, since the store reads the ticks from the
    // images.
    tree.node(QStringLiteral("?%1").arg(halal))->setImage(7);
    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("INSERT INTO AppliedAttributes"), responder);
    EXPECT_FALSE(CustomAttrib_Store(tree, ann, AttributeSectionContacts));
    ado::Connection::setFaultInjector({});
    // The old row is still there, so a failed insert leaves the stored ticks as they were.
    EXPECT_EQ(applied(), QStringList{QStringLiteral("%1:%2@%3").arg(diet).arg(vegan).arg(ann)});
    // The same tree is stored again once the injector is cleared, which shows that the failed
    // attempt did not disturb its ticks.
    EXPECT_TRUE(CustomAttrib_Store(tree, ann, AttributeSectionContacts));
    EXPECT_EQ(applied(), QStringList{QStringLiteral("%1:%2@%3").arg(diet).arg(halal).arg(ann)});
}

TB_ENGINE_TESTS(CustomAttribTest);
// Googletest ties a TEST_P to the fixture it names, so the derived fixture needs its own line
// although it inherits from the one above.
TB_ENGINE_TESTS(CustomAttribEditorTest);

} // namespace
