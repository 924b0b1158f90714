/*
 * Tests what loading a contact does to every control of an editor. The fixture stores two contacts
 * and the rows they point to, then fills the combos of a FakeContactEditor. The tests call
 * Contact_ShowContact on it and read the widgets back. Ann's references all match an entry except
 * her contact reference, while most of Bob's match nothing, so showing one after the other reveals
 * values left over from the contact before. The database rows have to exist before the combos are
 * filled, because the combos are read from them.
 */
#include "ContactTestSupport.h"

#include "core/DecodeDateFunc.h"

using namespace contacttest;

namespace {

class ContactShowTest : public ContactDbTest {
protected:
    void SetUp() override
    {
        // The base SetUp can end without a usable database, and control still comes back here. The
        // m_ready test below keeps the inserts from running in that case.
        ContactDbTest::SetUp();
        if (!m_ready)
            return;
        // The lookup rows come first because their new keys are stored in Ann's record further
        // down.
        leeds = row(QStringLiteral("City"), QStringLiteral("City"), QStringLiteral("Leeds"), QStringLiteral("City_ID"));
        mr = row(QStringLiteral("Designation"), QStringLiteral("Title"), QStringLiteral("Mr"),
                 QStringLiteral("Designation_ID"));
        acme = row(QStringLiteral("Organisations"), QStringLiteral("OrganName"), QStringLiteral("Acme"),
                   QStringLiteral("OrganRef"));
        vip = Contact_AddConcession(QStringLiteral("VIP"), Currency(), Currency(), QString());
        student = Contact_AddConcession(QStringLiteral("Student"), Currency(), Currency(), QString());

        ContactRecord c = annLee();
        c.designation = mr;
        c.city = leeds;
        c.organRef = acme;
        c.sexCode = 1;
        c.dob = 19800102;
        c.notes = QStringLiteral("Notes");
        c.altRef2 = QStringLiteral("ALT2");
        ann = Contact_AddContact(c);
        Contact_AddContactConcession(ann, student);
        // Concession 9999 has no row of its own. The load test expects Student alone in the used
        // list, so a link like this must add no entry.
        exec(QStringLiteral("INSERT INTO ContactConcession (ContactRef, ConcessionRef) VALUES (?, 9999)"), {ann});

        ContactRecord b;
        b.forename = QStringLiteral("Bob");
        b.surname = QStringLiteral("Bell");
        b.city = 0; // no value at all
        b.contactContactRef = ann;
        b.sexCode = 2;
        bob = Contact_AddContact(b);
        // Data brought from elsewhere: a title that is gone, no organisation at all.
        exec(QStringLiteral("UPDATE Contacts SET Cust_Designation = 777, OrganRef = NULL WHERE ContactRef = ?"), {bob});

        // What the editor's own load fills before a contact is shown.
        const struct {
            // The kind selects what FillComboByKind loads into the combo beside it. This runs
            // after both contacts are stored, since the contact combo must offer Ann for Bob's
            // reference to find her.
            qint32 kind;
            ctl::ComboBox& combo;
        } fills[] = {{1, editor.DesList()},     {2, editor.CityList()},   {3, editor.CountyList()},
                     {4, editor.CountryList()}, {5, editor.EthnicList()}, {0, editor.ContactList()},
                     {9, editor.OrganList()}};
        for (const auto& f : fills)
            FillComboByKind(f.kind, f.combo, true);
        // The tree is built by hand with Vegan already ticked (image 7). Neither contact has a
        // stored attribute row at this point, so a load that leaves old ticks alone is noticed.
        editor.AttribList().addNode(QString(), QStringLiteral("!1"), QStringLiteral("Diet"));
        editor.AttribList().addNode(QStringLiteral("!1"), QStringLiteral("?2"), QStringLiteral("Vegan"), 7);
    }

    FakeContactEditor editor;
    qint32 leeds = 0, mr = 0, acme = 0, vip = 0, student = 0, ann = 0, bob = 0;
};

TEST_P(ContactShowTest, LoadFillsEveryPartOfTheEditor)
{
    ctl::ListView& roles = editor.RolesInfo();
    // Ann has no roles. The entry put in here must be gone after the load, which shows that the
    // list is emptied even when there is nothing to put in it.
    roles.addItem(QStringLiteral("?99"), QStringLiteral("stale role"));
    Contact_ShowContact(editor, ann);

    EXPECT_EQ(editor.Caption(), QStringLiteral("Lee, Ann"));
    EXPECT_EQ(editor.Forname().text(), QStringLiteral("Ann"));
    EXPECT_EQ(editor.Addr1().text(), QStringLiteral("1 High St"));
    EXPECT_EQ(editor.Notes().toPlainText(), QStringLiteral("Notes"));
    EXPECT_EQ(editor.RefID(0).text(), QStringLiteral("R1"));
    EXPECT_EQ(editor.RefID(2).text(), QStringLiteral("ALT2"));
    // The stored number 19800102 reads as year, month, day: 1980, 01, 02. The tag carries it as
    // day/month/year text and the date as a QDate.
    EXPECT_EQ(editor.dobTag, QStringLiteral("02/01/1980"));
    EXPECT_EQ(editor.dob, QDate(1980, 1, 2));

    EXPECT_EQ(editor.SexList().currentData32(), 1);
    EXPECT_EQ(editor.DesList().currentData32(), mr);
    EXPECT_EQ(editor.CityList().currentData32(), leeds);
    EXPECT_EQ(editor.OrganList().currentData32(), acme);
    // Ann refers to no other contact, so the combo stands on its placeholder, whose data is 1.
    EXPECT_EQ(editor.ContactList().currentData32(), 1);

    EXPECT_EQ(listItems(editor.UsedCriteria()), QStringList{QStringLiteral("?%1=Student").arg(student)});
    EXPECT_EQ(listItems(editor.AvailCriteria()), QStringList{QStringLiteral("?%1=VIP").arg(vip)});
    EXPECT_EQ(listItems(editor.GroupList()), QStringList{QStringLiteral("?%1=Lee, Ann").arg(ann)});
    EXPECT_EQ(roles.count(), 0);
    EXPECT_EQ(editor.AttribList().node(QStringLiteral("?2"))->image(), 6);

    EXPECT_TRUE(editor.SSActiveTabs1().isEnabled());
    EXPECT_TRUE(editor.SSActiveTabs1().isTabEnabled(3));
    EXPECT_TRUE(editor.SSActiveTabs1().isTabEnabled(4));
    EXPECT_EQ(editor.OkBtnTag(), ann);
    EXPECT_EQ(editor.OkBtn().text(), QStringLiteral("&Update Record"));
    EXPECT_TRUE(editor.Forname().isReadOnly()); // viewing mode
    EXPECT_FALSE(editor.EditBtn().isHidden());
    EXPECT_FALSE(editor.MainRefBtn().isHidden());
    // Filling the name fields raises the fake's warning through textChanged, so the load has to
    // reset it after the last field is set.
    EXPECT_FALSE(editor.Warn());
}

// Ann is shown first to give every combo a real choice. Bob's city 0, title 777 and null
// organisation match no entry, and each must fall back to data 1 instead of staying on Ann's
// value.
TEST_P(ContactShowTest, ValuesMatchingNoEntrySelectThePlaceholderNotThePreviousChoice)
{
    Contact_ShowContact(editor, ann);
    Contact_ShowContact(editor, bob);
    EXPECT_EQ(editor.Caption(), QStringLiteral("Bell, Bob"));
    EXPECT_EQ(editor.CityList().currentData32(), 1);
    EXPECT_EQ(editor.CityList().currentText(), SelectOrTypeNewLabel());
    EXPECT_EQ(editor.DesList().currentData32(), 1);
    EXPECT_EQ(editor.OrganList().currentData32(), 1); // Null organisation reads as none
    EXPECT_EQ(editor.ContactList().currentData32(), ann);
    EXPECT_EQ(editor.SexList().currentData32(), 2);
    EXPECT_EQ(editor.UsedCriteria().count(), 0);
    EXPECT_EQ(editor.AvailCriteria().count(), 2);
}

// The editor keeps Ann's values when her row is gone, but the tabs are disabled and the edit
// button is hidden. The refresh button stays available.
TEST_P(ContactShowTest, DeletedContactOnlyChangesTheCaption)
{
    Contact_ShowContact(editor, ann);
    exec(QStringLiteral("DELETE FROM Contacts WHERE ContactRef = ?"), {ann});
    // Raised by hand so that the last expectation proves the load clears it on this path too.
    editor.setWarn(true);
    Contact_ShowContact(editor, ann);

    EXPECT_EQ(editor.Caption(), QStringLiteral("#Contact Deleted#"));
    EXPECT_EQ(editor.Forname().text(), QStringLiteral("Ann"));
    EXPECT_EQ(editor.CityList().currentData32(), leeds);
    EXPECT_EQ(editor.UsedCriteria().count(), 1);
    EXPECT_FALSE(editor.SSActiveTabs1().isEnabled());
    EXPECT_TRUE(editor.EditBtn().isHidden());
    EXPECT_FALSE(editor.MainRefBtn().isHidden());
    EXPECT_FALSE(editor.Warn());
}

// Levels 0 and 2 must hide the button, 3 and 9 must show it. The same editor serves every round,
// so the state left by one level has to be corrected by the next load.
TEST_P(ContactShowTest, EditButtonNeedsLevelThreeInAreaTwentyThreeInBothModes)
{
    for (int level : {0, 2, 3, 9}) {
        // Only the contact area's digit differs from full rights.
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
        CurrentSecurityRights[ContactEditArea] = QLatin1Char(char('0' + level));
        for (bool editing : {true, false}) {
            SCOPED_TRACE(QStringLiteral("level %1 editing %2").arg(level).arg(editing).toStdString());
            // The fake's EditBtn_Click toggles the mode. A load that clicked without looking would
            // end in editing when it started from viewing, so both starting modes are tried.
            editor.Forname().setReadOnly(!editing);
            Contact_ShowContact(editor, ann);
            EXPECT_TRUE(editor.Forname().isReadOnly());
            EXPECT_EQ(!editor.EditBtn().isHidden(), level >= 3);
        }
    }
}

TEST_P(ContactShowTest, ShowingAContactTicksExactlyItsStoredAttributeValues)
{
    // The references 1 and 2 match the node keys !1 and ?2 built in SetUp. The row belongs to Bob,
    // so Ann's load must untick Vegan and Bob's must tick it.
    exec(QStringLiteral("INSERT INTO AppliedAttributes (AttributeRef, AttributeValueRef, AppliesToRef, RefSection) "
                        "VALUES (1, 2, ?, 1)"),
         {bob});
    Contact_ShowContact(editor, ann);
    EXPECT_EQ(editor.AttribList().node(QStringLiteral("?2"))->image(), 6);
    Contact_ShowContact(editor, bob);
    EXPECT_EQ(editor.AttribList().node(QStringLiteral("?2"))->image(), 7);
    EXPECT_EQ(editor.AttribList().node(QStringLiteral("!1"))->image(), 0);
}

TB_ENGINE_TESTS(ContactShowTest);

} // namespace
