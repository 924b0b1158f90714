/*
 * Calls the contact grouping functions directly, without the editor form, and compares the lists,
 * trees and combos they fill with the rows in LinkNames, GroupNames and Groups. The fixture's
 * helpers insert types, groups and memberships straight into those tables, so each test controls
 * its starting rows, and they return the new references that the expected item keys are built
 * from. Types have to be inserted before groups, and both before memberships, because each row
 * refers to the earlier ones. The tests cover listing, saving, a failed save, the tree, unique
 * names, deletion and loading a name into its dialog.
 */
#include "ContactTestSupport.h"

using namespace contacttest;

namespace {

class ContactGroupsTest : public ContactDbTest {
protected:
    qint32 linkType(const QString& name)
    {
        return row(QStringLiteral("LinkNames"), QStringLiteral("LinkName"), name, QStringLiteral("LinkRef"));
    }
    // Inserts the row directly, so the duplicate check in Contact_AddGroupName plays no part in
    // the setup.
    qint32 group(const QString& name, qint32 link)
    {
        return row(QStringLiteral("GroupNames"), QStringLiteral("Name"), name, QStringLiteral("GroupRef"),
                   QStringLiteral(", LinkRef"), {link});
    }
    // The membership has a link type of its own beside the group's, so a contact can be listed as
    // Family in a group of type Friends.
    void member(qint32 contactRef, qint32 link, qint32 groupRef)
    {
        exec(QStringLiteral("INSERT INTO Groups (ContactRef, LinkRef, GroupRef) VALUES (?, ?, ?)"),
             {contactRef, link, groupRef});
    }
    // One entry per stored row, so contact 4 with link type 2 reads 4/2 and a pair stored twice
    // would appear twice.
    QStringList memberRows(qint32 groupRef)
    {
        QStringList out;
        auto rs = db().openRecordset(QStringLiteral("SELECT ContactRef, LinkRef FROM Groups WHERE GroupRef = ? "
                                                    "ORDER BY ContactRef, LinkRef"),
                                     {groupRef});
        for (; !rs->eof(); rs->moveNext())
            out << rs->text(QStringLiteral("ContactRef")) + QLatin1Char('/') + rs->text(QStringLiteral("LinkRef"));
        return out;
    }

    // Nodes depth first as "indent key text" with a "*" for bold.
    static QStringList treeLines(ctl::TreeView& tree)
    {
        QStringList out;
        for (ctl::TreeNode* n : tree.nodes()) {
            int depth = 0;
            // Climbs to the root to find the depth: a type has none, a group one, a member two and
            // so four spaces.
            for (ctl::TreeNode* p = n->parentNode(); p; p = p->parentNode())
                ++depth;
            out << QString(depth * 2, QLatin1Char(' ')) + n->key() + QLatin1Char(' ') + n->text()
                       + (n->isBold() ? QStringLiteral("*") : QString());
        }
        return out;
    }
};

TEST_P(ContactGroupsTest, MemberListKeysContactAndLinkTypeInBold)
{
    const qint32 friends = linkType(QStringLiteral("Friends"));
    const qint32 family = linkType(QStringLiteral("Family"));
    const qint32 choir = group(QStringLiteral("Choir"), friends);
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
    member(ann, friends, choir);
    member(bob, family, choir);
    member(bob, family, choir); // stored twice: listed once

    ctl::ListView list;
    Contact_ShowGroup(choir, list);
    QStringList rows;
    for (ctl::ListItem* item : list.items())
        rows << item->key() + QLatin1Char('|') + item->text() + QLatin1Char('|') + item->subItem(1)
                    + (item->isBold() ? QStringLiteral("*") : QString());
    // An item's key joins contact and link type, so contact 2 with type 5 is ?2!5. Bell comes
    // before Lee although Ann was stored first, which shows the order is by name.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("?%1!%2|Bell, Bob|Family*").arg(bob).arg(family),
                                 QStringLiteral("?%1!%2|Lee, Ann|Friends*").arg(ann).arg(friends)}));

    // Saving the list rewrites the group from it, and marks the rows stored.
    exec(QStringLiteral("DELETE FROM Groups"));
    // One row is made plain so that its being bold later proves the save marked it.
    list.item(QStringLiteral("?%1!%2").arg(ann).arg(friends))->setBold(false);
    Contact_UpdateGroup(choir, list);
    EXPECT_EQ(memberRows(choir), (QStringList{QStringLiteral("%1/%2").arg(ann).arg(friends),
                                              QStringLiteral("%1/%2").arg(bob).arg(family)}));
    EXPECT_TRUE(list.item(QStringLiteral("?%1!%2").arg(ann).arg(friends))->isBold());

    // Reference 0 stands for no group, and saving to it must write no rows.
    Contact_UpdateGroup(0, list);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Groups WHERE GroupRef = 0")), 0);
}

// The stored group holds Ann and the list holds only Bob, so the two outcomes can't be confused.
// When the INSERT fails, whatever the rewrite had already removed must be back, and Bob must not
// be marked as stored.
TEST_P(ContactGroupsTest, FailedGroupRewriteKeepsOldMembers)
{
    const qint32 friends = linkType(QStringLiteral("Friends"));
    const qint32 choir = group(QStringLiteral("Choir"), friends);
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
    member(ann, friends, choir);

    ctl::ListView list;
    list.addItem(QStringLiteral("?%1!%2").arg(bob).arg(friends), QStringLiteral("Bell, Bob"));
    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("INSERT INTO Groups"), responder);
    Contact_UpdateGroup(choir, list);
    // The injector is set on the class, not on one connection, so it is removed before anything
    // else runs.
    ado::Connection::setFaultInjector({});

    EXPECT_EQ(memberRows(choir), QStringList{QStringLiteral("%1/%2").arg(ann).arg(friends)});
    EXPECT_FALSE(list.items().first()->isBold());
}

TEST_P(ContactGroupsTest, GroupTreeOrdersTypesGroupsAndMembersWithRunningNumbers)
{
    const qint32 friends = linkType(QStringLiteral("Friends"));
    const qint32 choir = group(QStringLiteral("Choir"), friends);
    const qint32 books = group(QStringLiteral("Book club"), friends);
    const qint32 solo = group(QStringLiteral("Solo"), friends);
    const qint32 brown = contact(QStringLiteral("Bea"), QStringLiteral("Brown"));
    const qint32 adams = contact(QStringLiteral("Al"), QStringLiteral("Adams"));
    const qint32 clark = contact(QStringLiteral("Cy"), QStringLiteral("Clark"));
    // Inserted in reverse order of surname apart from Brown, so a tree that kept insertion order
    // would fail.
    for (qint32 c : {clark, brown, adams})
        member(c, friends, books);
    member(brown, friends, choir);
    member(brown, friends, solo);

    ctl::TreeView tree;
    Contact_ShowGroup_Tree(brown, tree);
    const QString f = QString::number(friends);
    // The contact asked for leads each group and the others follow by name. The number after a
    // member's key runs on through the whole tree and keeps keys unique when a contact appears in
    // several groups. The gaps fit a count that also passes the leading contact at its sorted
    // place: Brown 0, Adams 1, Brown again 2 but not shown, Clark 3, then 4 in Choir and 6 in
    // Solo.
    EXPECT_EQ(treeLines(tree), (QStringList{
                                   QStringLiteral("!%1 Type: Friends*").arg(f),
                                   QStringLiteral("  !%1!%2 Group: Book club*").arg(books).arg(f),
                                   QStringLiteral("    ?%1!0 Brown, Bea").arg(brown),
                                   QStringLiteral("    ?%1!1 Adams, Al").arg(adams),
                                   QStringLiteral("    ?%1!3 Clark, Cy").arg(clark),
                                   QStringLiteral("  !%1!%2 Group: Choir*").arg(choir).arg(f),
                                   QStringLiteral("    ?%1!4 Brown, Bea").arg(brown),
                                   QStringLiteral("  !%1!%2 Group: Solo*").arg(solo).arg(f),
                                   QStringLiteral("    ?%1!6 Brown, Bea").arg(brown),
                               }));
    for (ctl::TreeNode* n : tree.nodes()) {
        if (!n->children().isEmpty()) {
            EXPECT_TRUE(n->isExpanded()) << n->key().toStdString();
        }
    }

    Contact_ShowGroup_Tree(adams, tree);
    // One type, one group and its three members. The tree is reused, so nodes left from the nine
    // before would raise the count.
    EXPECT_EQ(tree.nodeCount(), 5);
    Contact_ShowGroup_Tree(contact(QStringLiteral("No"), QStringLiteral("Groups")), tree);
    EXPECT_EQ(tree.nodeCount(), 0);
}

TEST_P(ContactGroupsTest, GroupNameIsUniqueAcrossLinkTypes)
{
    dlg::Responder responder;
    const qint32 friends = linkType(QStringLiteral("Friends"));
    const qint32 family = linkType(QStringLiteral("Family"));
    const qint32 choir = Contact_AddGroupName(QStringLiteral("Choir"), QString(), family);
    ASSERT_GT(choir, 0);
    // Refused although both the case and the type differ; 0 is the result for a name that was not
    // added.
    EXPECT_EQ(Contact_AddGroupName(QStringLiteral("choir"), QString(), friends), 0);
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].text, QStringLiteral("Group name already exists in database."));
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Add Group Name"));
    EXPECT_EQ(responder.messages()[0].style, dlg::OkOnly | dlg::Information);

    // The same name is accepted once it has a reference, so name and reference are compared
    // together.
    const qint32 c2 = Contact_AddGroupName(QStringLiteral("Choir"), QStringLiteral("C2"), friends);
    EXPECT_GT(c2, choir);
    const qint32 oneill = Contact_AddGroupName(QStringLiteral("O'Neill's group"), QString(), friends);
    // The apostrophe has to survive both the insert and the lookup for the second attempt to be
    // recognised as a duplicate.
    EXPECT_EQ(Contact_AddGroupName(QStringLiteral("O'Neill's group"), QString(), friends), 0);

    responder.clear();
    // Dropping the reference C2 would make this group equal to the first Choir, which is of
    // another type, so the update is refused.
    EXPECT_EQ(Contact_UpdateGroupName(c2, {QStringLiteral("Choir"), QString(), friends}, {}), 0);
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Update Group Name"));
    // Its own name and reference are no duplicate; the update may move it to another type.
    EXPECT_EQ(Contact_UpdateGroupName(oneill, {QStringLiteral("O'Neill's group"), QString(), family},
                                      {QStringLiteral("O'Neill's group"), QString(), friends}),
              oneill);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT LinkRef FROM GroupNames WHERE GroupRef = ?"), {oneill}).toInt(),
              family);

    ctl::ComboBox combo;
    ShowIDs = 1;
    Contact_FillGroupNameList(friends, combo);
    // Only this group is left under Friends: the first Choir was created under Family and
    // O'Neill's group has just moved there. ShowIDs puts the reference in brackets before the
    // name.
    EXPECT_EQ(comboEntries(combo), QStringList{QStringLiteral("%1=[C2] Choir").arg(c2)});
    EXPECT_EQ(combo.listIndex(), -1);
}

TEST_P(ContactGroupsTest, DeletingLinkTypeOrGroupTakesWhatHangsOnIt)
{
    const qint32 friends = linkType(QStringLiteral("Friends"));
    const qint32 family = linkType(QStringLiteral("Family"));
    const qint32 choir = group(QStringLiteral("Choir"), friends);
    const qint32 books = group(QStringLiteral("Books"), family);
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    member(ann, friends, choir);
    // A membership whose link type differs from its group's, which must still go when the group
    // does.
    member(ann, family, choir);
    member(ann, family, books);

    // Kind 8 deletes a group and kind 7, further down, a link type.
    EXPECT_TRUE(DeleteByKind(8, choir));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Groups WHERE GroupRef = ?"), {choir}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GroupNames WHERE GroupRef = ?"), {choir}), 0);

    EXPECT_TRUE(DeleteByKind(7, family));
    // Choir's two memberships went with the group, so this one was the Books row, removed through
    // its type. Friends is the one type left.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Groups")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GroupNames")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LinkNames")), 1);
}

TEST_P(ContactGroupsTest, GroupNameDialogLoadsAndStartsUnchanged)
{
    // A stand-alone view built from plain widgets, so the loading code can be tested without the
    // real dialog.
    struct Dialog : GroupNameView {
        // Starts as changed, so finding it false at the end means that loading reset it.
        bool warn = true;
        QLineEdit name, ref;
        ctl::ComboBox links;
        bool Warn() const override { return warn; }
        void setWarn(bool w) override { warn = w; }
        QLineEdit& GroupName() override { return name; }
        QLineEdit& RefName() override { return ref; }
        ctl::ComboBox& LinkList() override { return links; }
    } dialog;
    // Filling in the name raises the flag just as typing does, so the load has to lower it after
    // the fields are set.
    QObject::connect(&dialog.name, &QLineEdit::textChanged, [&] { dialog.warn = true; });
    const qint32 friends = linkType(QStringLiteral("Friends"));
    const qint32 family = linkType(QStringLiteral("Family"));
    // Filled once both types exist and before the load, which can only select a type that is
    // already in the list.
    FillComboByKind(7, dialog.links, false);
    const qint32 choir = Contact_AddGroupName(QStringLiteral("Choir"), QStringLiteral("C1"), friends);
    // Family is selected to begin with, so seeing Friends later proves that the load changed the
    // selection.
    ASSERT_EQ(dialog.links.currentData32(), family);

    Contact_ShowGroupName(dialog, choir);
    EXPECT_EQ(dialog.name.text(), QStringLiteral("Choir"));
    EXPECT_EQ(dialog.ref.text(), QStringLiteral("C1"));
    EXPECT_EQ(dialog.links.currentData32(), friends);
    EXPECT_FALSE(dialog.warn);
}

TB_ENGINE_TESTS(ContactGroupsTest);

} // namespace
