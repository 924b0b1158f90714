/*
 * Drives the Groups tab of the contact editor through its named widgets and checks both what the
 * lists show and what reaches the database. The fixture stores three contacts, one group type and
 * two groups, and openAnn() must run before any helper that looks up a widget, since those search
 * the editor it creates. Contacts are gathered in one list, MakeLinkBtn turns them into members of
 * the chosen group in a second list, and stored() then reads the Groups table to see whether they
 * were written. Answers to dialogs are set up on a responder before the click that opens them.
 */
#include "ContactTestSupport.h"

#include "contacts/ContactListModel.h"
#include "contacts/frmAddContact.h"
#include "contacts/frmSelectContacts.h"
#include "platform/controls/Controls.h"
#include "shell/UsersModule.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace contacttest;

namespace {

class ContactGroupsTabTest : public ContactDbTest {
protected:
    void SetUp() override
    {
        ContactDbTest::SetUp();
        // Set ahead of the early return below, so TearDown has the same global to clear whether or
        // not the test was skipped.
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
        // A skip or fatal failure raised inside the base SetUp only returns from that function, so
        // it has to be tested here before any row is written.
        if (IsSkipped() || HasFatalFailure())
            return;
        ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
        bob = contact(QStringLiteral("Bob"), QStringLiteral("Ray"));
        cat = contact(QStringLiteral("Cat"), QStringLiteral("Cole"));
        // The type comes before the groups because each group row carries its LinkRef.
        family = row(QStringLiteral("LinkNames"), QStringLiteral("LinkName"), QStringLiteral("Family"),
                     QStringLiteral("LinkRef"));
        alpha = row(QStringLiteral("GroupNames"), QStringLiteral("Name"), QStringLiteral("Alpha"),
                    QStringLiteral("GroupRef"), QStringLiteral(", LinkRef"), {family});
        beta = row(QStringLiteral("GroupNames"), QStringLiteral("Name"), QStringLiteral("Beta"),
                   QStringLiteral("GroupRef"), QStringLiteral(", LinkRef"), {family});
    }
    void TearDown() override
    {
        // The editor goes first, while the rights and the base fixture it was opened under still
        // exist.
        m_editor.reset();
        CurrentSecurityRights.clear();
        ContactDbTest::TearDown();
    }

    // Ann's stored record in editing mode, on the "Groups" tab.
    frmAddContact& openAnn()
    {
        m_editor = std::make_unique<frmAddContact>();
        Contact_ShowContact(*m_editor, ann);
        m_editor->show();
        m_editor->EditBtn_Click();
        // Pages count from zero, so this is the fifth.
        m_editor->SSActiveTabs1().setCurrentIndex(4);
        return *m_editor;
    }
    // Finds a widget by object name and type. The expectation prints the name asked for; ASSERT_NE
    // would not compile here, as it needs a function returning void.
    template <class T = QPushButton>
    T* child(const char* name)
    {
        T* w = m_editor->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { child(name)->click(); }
    ctl::ListView& members() { return *child<ctl::ListView>("LinkInfo"); }
    ctl::ListView& gathered() { return *child<ctl::ListView>("GroupList"); }
    ctl::ComboBox& groups() { return *child<ctl::ComboBox>("GroupNameList"); }
    ctl::ComboBox& types() { return *child<ctl::ComboBox>("LinkList"); }
    void chooseGroup(const QString& name) { groups().setCurrentIndex(groups().findText(name)); }
    // Sends real key events instead of setting the text, so whatever the editor does on Return
    // runs as it would for a user. The old text is cleared first, or the new name would be added
    // to it.
    static void typeWithEnter(ctl::ComboBox& combo, const QString& text)
    {
        combo.lineEdit()->setFocus();
        combo.lineEdit()->clear();
        QTest::keyClicks(combo.lineEdit(), text);
        QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
    }
    // The picker answers by choosing these contacts and pressing Exit.
    static void pickerChooses(dlg::Responder& responder, const QStringList& texts)
    {
        // Must be registered before the click that opens the picker. The texts are captured by
        // value because the handler runs after this function has returned.
        responder.onModal(QStringLiteral("frmSelectContacts"), [texts](QDialog* d) {
            auto* p = static_cast<frmSelectContacts*>(d);
            const ContactListModel& m = p->ContactList->contacts();
            // Sets every row, so rows not asked for are deselected too.
            for (int r = 0; r < m.count(); ++r)
                p->ContactList->setRowSelected(r, texts.contains(m.textAt(r)));
            p->AddCBtn->click();
            p->ExitBtn->click();
        });
    }
    // Surnames of a group's stored members. Sorting in the query keeps the result independent of
    // the order in which they were inserted.
    QStringList stored(qint32 groupRef)
    {
        QStringList out;
        for (auto rs = db().openRecordset(
                 QStringLiteral("SELECT Contacts.Cust_Surname FROM Groups INNER JOIN Contacts "
                                "ON Groups.ContactRef = Contacts.ContactRef WHERE GroupRef = ? "
                                "ORDER BY Contacts.Cust_Surname"),
                 {groupRef});
             !rs->eof(); rs->moveNext())
            out << rs->text(QStringLiteral("Cust_Surname"));
        return out;
    }

    qint32 ann = 0, bob = 0, cat = 0, family = 0, alpha = 0, beta = 0;
    std::unique_ptr<frmAddContact> m_editor;
};

TEST_P(ContactGroupsTabTest, AddToGroupNamesWhatIsMissing)
{
    openAnn();
    dlg::Responder responder;
    struct Case {
        const char* message;
        std::function<void()> prepare;
    };
    // The cases build on one another, with nothing put back in between. The first empties the
    // gathered list, so the second presses ClearGBtn before blanking the group name; the third
    // expects the type to be named although nothing here restores that group name.
    const Case cases[] = {
        {"No group members selected.", [&] { gathered().clearItems(); }},
        {"No group name selected.",
         [&] {
             click("ClearGBtn");
             groups().setCurrentIndex(-1);
             groups().setEditText(QString());
         }},
        {"No group type selected.", [&] { types().setEditText(QString()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        responder.clear();
        c.prepare();
        click("MakeLinkBtn");
        // Fatal, because the next lines read the first message.
        ASSERT_EQ(responder.messages().size(), 1);
        EXPECT_EQ(responder.messages()[0].text, QLatin1String(c.message));
        EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Grouping Members"));
        EXPECT_EQ(members().count(), 0);
    }
}

TEST_P(ContactGroupsTabTest, PendingMembersAreOfferedBeforeTheListChanges)
{
    openAnn();
    EXPECT_EQ(groups().currentText(), QStringLiteral("Alpha"));
    dlg::Responder responder;
    pickerChooses(responder, {QStringLiteral("Ray, Bob"), QStringLiteral("Cole, Cat")});
    click("SelectBtn");
    // Ann, who is being edited, plus the two picked.
    EXPECT_EQ(gathered().count(), 3);
    click("MakeLinkBtn");
    EXPECT_EQ(members().count(), 3);
    // Bold marks a stored membership, so a pending one is plain. Items count from 1.
    EXPECT_FALSE(members().itemAt(1)->isBold());

    // No: nothing is written and the other group's members show.
    responder.answerMessage(dlg::No);
    chooseGroup(QStringLiteral("Beta"));
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].text, QStringLiteral("Okay to update relationships for group 'Alpha' ?"));
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Groupings"));
    EXPECT_TRUE(stored(alpha).isEmpty());
    EXPECT_EQ(members().count(), 0);

    // Yes: the first group's list is stored, not under the group chosen now.
    chooseGroup(QStringLiteral("Alpha"));
    // The gathered list still holds the three, so pressing the button again makes them pending for
    // Alpha once more.
    click("MakeLinkBtn");
    responder.clear();
    responder.answerMessage(dlg::Yes);
    chooseGroup(QStringLiteral("Beta"));
    EXPECT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(stored(alpha), (QStringList{QStringLiteral("Cole"), QStringLiteral("Lee"), QStringLiteral("Ray")}));
    EXPECT_TRUE(stored(beta).isEmpty());

    // Typing a new group name asks too before its empty list replaces the pending one.
    click("MakeLinkBtn");
    // Dropping the earlier message makes the next index 0 refer to the new question.
    responder.clear();
    responder.answerMessage(dlg::Yes);
    typeWithEnter(groups(), QStringLiteral("Gamma"));
    ASSERT_FALSE(responder.messages().isEmpty());
    EXPECT_EQ(responder.messages()[0].text, QStringLiteral("Okay to update relationships for group 'Beta' ?"));
    EXPECT_EQ(stored(beta).size(), 3);
    EXPECT_EQ(groups().currentText(), QStringLiteral("Gamma"));
    // The new group takes the type selected at the time, Family.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GroupNames WHERE Name = 'Gamma' AND LinkRef = ?"), {family}),
              1);
    EXPECT_EQ(members().count(), 0);
}

TEST_P(ContactGroupsTabTest, TypedNamesClearAllAndBrowsingTheMembers)
{
    const qint32 work = row(QStringLiteral("LinkNames"), QStringLiteral("LinkName"), QStringLiteral("Work"),
                            QStringLiteral("LinkRef"));
    row(QStringLiteral("GroupNames"), QStringLiteral("Name"), QStringLiteral("Office"), QStringLiteral("GroupRef"),
        QStringLiteral(", LinkRef"), {work});
    // Stored before the editor opens, so the tab loads them as existing members.
    for (qint32 c : {ann, bob, cat})
        exec(QStringLiteral("INSERT INTO Groups (ContactRef, LinkRef, GroupRef) VALUES (?, ?, ?)"), {c, family, alpha});
    frmAddContact& e = openAnn();
    dlg::Responder responder;

    // A group name held by another type is refused.
    typeWithEnter(groups(), QStringLiteral("Office"));
    ASSERT_FALSE(responder.messages().isEmpty());
    EXPECT_EQ(responder.messages()[0].text, QStringLiteral("Group name already exists in database."));
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Add Group Name"));
    // Counts over all types, so a second Office under Family would show up as 2.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GroupNames WHERE Name = 'Office'")), 1);

    // A group type typed with Enter is stored at once.
    typeWithEnter(types(), QStringLiteral("Club"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LinkNames WHERE LinkName = 'Club'")), 1);
    EXPECT_EQ(types().currentText(), QStringLiteral("Club"));

    // The edited contact never leaves the gathered list.
    types().setCurrentIndex(types().findText(QStringLiteral("Family")));
    chooseGroup(QStringLiteral("Alpha"));
    // Keys in this list are a question mark and the contact's reference, so contact 2 has the key
    // ?2.
    gathered().addItem(QStringLiteral("?%1").arg(bob), QStringLiteral("Ray, Bob"));
    gathered().selectAll();
    click("RemGBtn");
    ASSERT_EQ(gathered().count(), 1);
    EXPECT_EQ(gathered().itemAt(1)->key(), QStringLiteral("?%1").arg(ann));

    // View on the second of three browses the three.
    ASSERT_EQ(members().count(), 3);
    QString caption;
    // View opens a second editor modally. The handler notes its caption and rejects it, which lets
    // the click below return.
    responder.onModal(QStringLiteral("frmAddContact"), [&](QDialog* d) {
        caption = static_cast<frmAddContact*>(d)->Caption();
        d->reject();
    });
    members().setCurrentItem(members().itemAt(2));
    click("ViewBtn");
    // Only the end is compared, as the rest of the caption is not what is tested.
    EXPECT_TRUE(caption.endsWith(QStringLiteral(" (RECORD 2 OF 3)"))) << caption.toStdString();

    // Clear All under the members, then save: the memberships are gone.
    click("ClearLinksBtn");
    e.OkBtn_Click();
    EXPECT_TRUE(stored(alpha).isEmpty());
}

// GoogleTest runs TEST_P bodies only for a suite that has been instantiated with parameters.
TB_ENGINE_TESTS(ContactGroupsTabTest);

} // namespace
