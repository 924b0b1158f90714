// The contact search dialog and its engine driven on screen: criteria, marks, the summary,
// stopping, the age boxes, Select into the opener's list and View in the editor.
#include "ContactTestSupport.h"

#include "contacts/ContactSearchResults.h"
#include "contacts/CustomAttribModule.h"
#include "contacts/frmAddContact.h"
#include "contacts/frmSearchContact.h"
#include "core/DecodeDateFunc.h"
#include "core/TreeHelpers.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

using namespace contacttest;

namespace {

// Fills a test database with contacts, opens the search dialog over it and works it with simulated
// clicks and keys. person() stores the rows, open() builds a fresh dialog bound to the list
// m_target, and search() presses Find and returns the names shown. The tests then compare those
// names, the message box, the window title and the buttons with what the stored rows call for.
// Rows go in before open(), and a dlg::Responder has to stand ready before search(), because each
// search reports its count in a message box.
class ContactSearchTest : public ContactDbTest {
protected:
    void SetUp() override
    {
        ContactDbTest::SetUp();
        // Select writes the chosen keys to a file in this folder, which the last test reads back.
        QDir().mkpath(m_folder->file(QStringLiteral("temp")));
    }
    void TearDown() override
    {
        // The dialog goes first, while the list it was given and the base fixture are still up.
        m_dialog.reset();
        // The stop flag is global, so a stop left over from one test would otherwise reach the
        // next.
        SearchStopFlag = 0;
        ContactDbTest::TearDown();
    }

    // Adds a contact and returns its new ContactRef. The birth date is a packed number, year,
    // month and day in eight digits, with 0 for none; sex is 1 for female and 0 for not specified.
    qint32 person(const QString& surname, const QString& forename, qint32 dob = 0, qint32 sex = 0, qint32 city = 1,
                  qint32 organ = 1)
    {
        return key(QStringLiteral("INSERT INTO Contacts (Cust_Surname, Cust_Forename, Cust_DOB, Cust_Sex, Cust_City, "
                                  "OrganRef) VALUES (?, ?, ?, ?, ?, ?) RETURNING ContactRef"),
                   {surname, forename, dob, sex, city, organ});
    }
    frmSearchContact& open()
    {
        // Replacing the pointer destroys the dialog of an earlier open(), so a reference kept from
        // that call is dead from here on. Tests that loop over cases take a new reference in each
        // pass.
        m_dialog = std::make_unique<frmSearchContact>();
        m_dialog->Form_Setup(m_target);
        m_dialog->show();
        return *m_dialog;
    }
    // Runs the search as the user does; the found contacts' names, in list order.
    QStringList search(frmSearchContact& d)
    {
        // The click returns only when the search has run and its message box has been answered, so
        // the list can be read straight after it.
        QTest::mouseClick(d.FindBtn, Qt::LeftButton);
        return found(d);
    }
    static QStringList found(frmSearchContact& d)
    {
        QStringList out;
        for (int r = 0; r < d.ContactInfo().count(); ++r)
            out << d.ContactInfo().textAt(r, 0);
        return out;
    }
    static void typeInto(QLineEdit& box, const QString& text)
    {
        box.clear();
        // Real key presses, so that the box can turn characters down as it does for a user;
        // setting the text in one go would bypass that.
        QTest::keyClicks(&box, text);
    }
    // Takes whole years off the packed date by arithmetic: 20250615 less 20 * 10000 is 20050615,
    // the birth date of someone who turns 20 today.
    static qint32 yearsAgo(int years) { return DateToLong(QDate::currentDate()) - years * 10000; }

    ctl::FastListModel m_chosen{
        {QStringLiteral("Contact"), QStringLiteral("Address"), QStringLiteral("City"), QStringLiteral("Postcode")}};
    // Holds a pointer to m_chosen, so it must stay declared after it: members are built in this
    // order and destroyed in reverse, which also makes m_dialog go before both.
    ctl::FastListView m_target{&m_chosen};
    std::unique_ptr<frmSearchContact> m_dialog;
};

TEST_P(ContactSearchTest, NoCriterionListsEveryNamedContactBySurname)
{
    const qint32 leeds = row(QStringLiteral("City"), QStringLiteral("City"), QStringLiteral("Leeds"),
                             QStringLiteral("City_ID"));
    person(QStringLiteral("Young"), QStringLiteral("Amy"), 0, 1, leeds);
    person(QStringLiteral("Adams"), QStringLiteral("Zoe"), 0, 0, 999, 999); // town and organisation rows missing
    // Neither this contact without a forename nor the next one without a surname may be listed.
    person(QStringLiteral("Nobody"), QString());
    person(QString(), QStringLiteral("Nameless"));
    // The contact with key 1 gets both names here and still has to stay out of the result, so it
    // is left out by its key and not for want of a name.
    exec(
        QStringLiteral("UPDATE Contacts SET Cust_Surname = 'Placeholder', Cust_Forename = 'Row' WHERE ContactRef = 1"));
    frmSearchContact& d = open();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Search for Contact(s)"));
    EXPECT_TRUE(d.ResultArea->isHidden());
    dlg::Responder responder;
    EXPECT_EQ(search(d), (QStringList{QStringLiteral("Adams, Zoe"), QStringLiteral("Young, Amy")}));
    // Row 1 is Young, because the list is sorted by surname and not by order of entry; column 2 is
    // the town.
    EXPECT_EQ(d.ContactInfo().textAt(1, 2), QStringLiteral("Leeds"));
    EXPECT_EQ(responder.messageTexts(),
              QStringList{QStringLiteral("Nothing selected, All records shown\n\nNumber of records found = 2")});
    EXPECT_EQ(responder.messages().value(0).title, dlg::defaultTitle());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Search Result: 2 items found"));
    EXPECT_FALSE(d.ViewBtn->isHidden());
    EXPECT_EQ(d.ContactInfoView->selectedRow(), 0);
}

TEST_P(ContactSearchTest, EachColumnShowsItsTextAsStored)
{
    // Letters beyond ASCII among plain ones, texts longer than a few words, and columns left
    // empty or joined to no town.
    struct Case {
        QString surname, forename, addr1;
        QVariant town;
        QString postcode;
        QString contact, address, city, code;
    };
    const QString longAddress = QStringLiteral("Flat 12, The Old Rectory Buildings, Upper Church Street");
    // The surnames are in alphabetical order and differ in their first, plain letter, so row r of
    // the result belongs to case r whatever way the engine sorts the other letters.
    const QList<Case> cases = {
        {QStringLiteral("Abbott"), QStringLiteral("Ann"), QStringLiteral("1 High Street"), QStringLiteral("York"),
         QStringLiteral("YO1 7HH"), QStringLiteral("Abbott, Ann"), QStringLiteral("1 High Street"),
         QStringLiteral("York"), QStringLiteral("YO1 7HH")},
        {QStringLiteral("Bj\u00f6rk-\u0141ukasz"), QStringLiteral("Zo\u00eb \u674e"), QStringLiteral("Stra\u00dfe 5"),
         QStringLiteral("M\u00fcnchen"), QStringLiteral("80331"),
         QStringLiteral("Bj\u00f6rk-\u0141ukasz, Zo\u00eb \u674e"), QStringLiteral("Stra\u00dfe 5"),
         QStringLiteral("M\u00fcnchen"), QStringLiteral("80331")},
        {QStringLiteral("Cartwright-Fotheringham"), QStringLiteral("Bartholomew"), longAddress, QVariant(),
         QStringLiteral(""), QStringLiteral("Cartwright-Fotheringham, Bartholomew"), longAddress, QString(), QString()},
        {QStringLiteral("Dee"), QStringLiteral("D"), QStringLiteral(""), QStringLiteral("\U0001F3E0 Town"),
         QStringLiteral(""), QStringLiteral("Dee, D"), QString(), QStringLiteral("\U0001F3E0 Town"), QString()},
    };
    for (const Case& c : cases) {
        // A key without a row in City: the contact must still be listed, with an empty town.
        qint32 city = 999; // no such town
        if (c.town.isValid())
            city = row(QStringLiteral("City"), QStringLiteral("City"), c.town.toString(), QStringLiteral("City_ID"));
        exec(QStringLiteral("INSERT INTO Contacts (Cust_Surname, Cust_Forename, Cust_Addr1, Cust_City, Cust_Postcode) "
                            "VALUES (?, ?, ?, ?, ?)"),
             {c.surname, c.forename, c.addr1, city, c.postcode});
    }
    frmSearchContact& d = open();
    dlg::Responder responder;
    search(d);
    // Stops the test on a wrong count, since the loop below reads the rows by index.
    ASSERT_EQ(d.ContactInfo().count(), cases.size());
    for (int r = 0; r < int(cases.size()); ++r) {
        const Case& c = cases[r];
        EXPECT_EQ(d.ContactInfo().textAt(r, 0), c.contact) << r;
        EXPECT_EQ(d.ContactInfo().textAt(r, 1), c.address) << r;
        EXPECT_EQ(d.ContactInfo().textAt(r, 2), c.city) << r;
        EXPECT_EQ(d.ContactInfo().textAt(r, 3), c.code) << r;
    }
}

TEST_P(ContactSearchTest, CriteriaAreBoundAndMatchTheirValuesStart)
{
    // An age well inside the range 20 to 30, while Ann and Bob sit exactly on its two ends.
    const qint32 mid = yearsAgo(25);
    person(QStringLiteral("O'Brien"), QStringLiteral("Pat"), yearsAgo(10), 2);
    person(QStringLiteral("Lee"), QStringLiteral("Ann"), yearsAgo(20), 1);
    person(QStringLiteral("Lee"), QStringLiteral("Bob"), yearsAgo(30), 2);
    person(QStringLiteral("Back\\slash"), QStringLiteral("Cy"), mid, 0);
    person(QStringLiteral("Zero"), QStringLiteral("Dob"), 0, 0);
    person(QStringLiteral("Leeming"), QStringLiteral("Eve"), yearsAgo(20) + 1, 1); // a day under 20

    const struct {
        const char* name;
        // Enters the criteria into a dialog that is already open; the loop below then runs the
        // search.
        std::function<void(frmSearchContact&)> set;
        QStringList expected;
    } cases[] = {
        {"quote, other case",
         [](frmSearchContact& d) { typeInto(d.SearchSurname(), QStringLiteral("o'br")); },
         {QStringLiteral("O'Brien, Pat")}},
        {"wildcard %",
         [](frmSearchContact& d) { typeInto(d.SearchSurname(), QStringLiteral("%ee")); },
         {QStringLiteral("Lee, Ann"), QStringLiteral("Lee, Bob"), QStringLiteral("Leeming, Eve")}},
        {"wildcard _",
         [](frmSearchContact& d) { typeInto(d.SearchSurname(), QStringLiteral("_ee")); },
         {QStringLiteral("Lee, Ann"), QStringLiteral("Lee, Bob"), QStringLiteral("Leeming, Eve")}},
        {"backslash literal",
         [](frmSearchContact& d) { typeInto(d.SearchSurname(), QStringLiteral("BACK\\S")); },
         {QStringLiteral("Back\\slash, Cy")}},
        {"not like",
         [](frmSearchContact& d) {
             // The text matches the start of the surname, so "lee" with the operator switched to
             // "<>" drops Leeming along with both Lees.
             typeInto(d.SearchSurname(), QStringLiteral("lee"));
             d.Equals[2]->click();
         },
         {QStringLiteral("Back\\slash, Cy"), QStringLiteral("O'Brien, Pat"), QStringLiteral("Zero, Dob")}},
        {"aged 20 to 30",
         [](frmSearchContact& d) {
             // Both ends count: Ann is exactly 20, Bob exactly 30 and Cy 25. Eve is a day short of
             // 20, and the contact with birth date 0 has no age to match.
             typeInto(d.AgeFrom(), QStringLiteral("20"));
             typeInto(d.AgeTo(), QStringLiteral("30"));
         },
         {QStringLiteral("Back\\slash, Cy"), QStringLiteral("Lee, Ann"), QStringLiteral("Lee, Bob")}},
        {"aged not 20 to 30",
         [](frmSearchContact& d) {
             typeInto(d.AgeFrom(), QStringLiteral("20"));
             typeInto(d.AgeTo(), QStringLiteral("30"));
             // Turned round, the range still lets its ends through: Ann at 20 and Bob at 30 are
             // listed here as well, and only Cy at 25 drops out. The contact with birth date 0 is
             // listed too.
             d.Equals[8]->click();
         },
         {QStringLiteral("Lee, Ann"), QStringLiteral("Lee, Bob"), QStringLiteral("Leeming, Eve"),
          QStringLiteral("O'Brien, Pat"), QStringLiteral("Zero, Dob")}},
        {"no age to, no criterion",
         [](frmSearchContact& d) { typeInto(d.AgeFrom(), QStringLiteral("50")); },
         {QStringLiteral("Back\\slash, Cy"), QStringLiteral("Lee, Ann"), QStringLiteral("Lee, Bob"),
          QStringLiteral("Leeming, Eve"), QStringLiteral("O'Brien, Pat"), QStringLiteral("Zero, Dob")}},
        {"not specified",
         [](frmSearchContact& d) { d.SearchSexList().setCurrentText(QStringLiteral("Not Specified")); },
         {QStringLiteral("Back\\slash, Cy"), QStringLiteral("Zero, Dob")}},
        {"female or surname",
         [](frmSearchContact& d) {
             d.SearchSexList().setCurrentText(QStringLiteral("Female"));
             typeInto(d.SearchSurname(), QStringLiteral("zer"));
             // Option 1 joins the criteria with OR. Ann and Eve come in by sex and Zero by
             // surname; no contact meets both, so AND would find none.
             d.Opt_AndOr(1).setChecked(true);
         },
         {QStringLiteral("Lee, Ann"), QStringLiteral("Leeming, Eve"), QStringLiteral("Zero, Dob")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so that no text, operator or AND/OR choice is carried over
        // from the one before.
        frmSearchContact& d = open();
        c.set(d);
        dlg::Responder responder;
        EXPECT_EQ(search(d), c.expected);
    }

    frmSearchContact& d = open();
    typeInto(d.SearchSurname(), QStringLiteral("Lee"));
    dlg::Responder responder;
    search(d);
    // The count of 3 takes in Leeming, as the typed text only has to match the start.
    EXPECT_EQ(responder.messageTexts(), QStringList{QStringLiteral("Searching on the following fields:\n\nSurname  = "
                                                                   "\"Lee\"\n\n\n\nNumber of records found = 3")});
}

TEST_P(ContactSearchTest, MarksNarrowTheRowsByTheirRules)
{
    const qint32 a = Contact_AddConcession(QStringLiteral("A"), Currency(), Currency(), QString());
    const qint32 b = Contact_AddConcession(QStringLiteral("B"), Currency(), Currency(), QString());
    const qint32 diet = key(QStringLiteral("INSERT INTO CustomAttributes (AttributeName, AttributeType, AppliesTo) "
                                           "VALUES ('Diet', 1, 1) RETURNING AttributeRef"));
    const qint32 vegan = key(QStringLiteral("INSERT INTO CustomAttributeValues (AttributeValue, AttributeRef) "
                                            "VALUES ('Vegan', ?) RETURNING AttributeValueRef"),
                             {diet});
    const qint32 alpha = person(QStringLiteral("Alpha"), QStringLiteral("X")); // A, B
    const qint32 beta = person(QStringLiteral("Beta"), QStringLiteral("X"));   // A
    person(QStringLiteral("Gamma"), QStringLiteral("X"));                      // nothing
    const qint32 delta = person(QStringLiteral("Delta"), QStringLiteral("X")); // A twice
    const qint32 eps = person(QStringLiteral("Epsilon"), QStringLiteral("X")); // A, B and Vegan
    // Delta gets the same characteristic in two rows on purpose: the cases below depend on rows
    // being counted, not distinct characteristics.
    for (auto [c, k] : {std::pair{alpha, a}, {alpha, b}, {beta, a}, {delta, a}, {delta, a}, {eps, a}, {eps, b}})
        exec(QStringLiteral("INSERT INTO ContactConcession (ContactRef, ConcessionRef) VALUES (?, ?)"), {c, k});
    exec(QStringLiteral("INSERT INTO AppliedAttributes (AttributeRef, AttributeValueRef, AppliesToRef, RefSection) "
                        "VALUES (?, ?, ?, 1)"),
         {diet, vegan, eps});

    // The first character of a key tells the loop below which tree to use: "!" with a
    // ConcessionRef is a node of the characteristics tree, "?" with an AttributeValueRef a value
    // in the attributes tree.
    const QString A = QStringLiteral("!%1").arg(a), B = QStringLiteral("!%1").arg(b),
                  V = QStringLiteral("?%1").arg(vegan);
    // With AND, the number of a contact's rows among the characteristics marked "=" has to equal
    // the number of marks. Delta's two rows for A make 2, so it is missing for the mark A alone
    // and present for A with B. AND with "<>" drops those whose count reaches the number of marks:
    // Alpha, Delta and Epsilon go, while Beta with one row of two stays. With OR a single row is
    // enough, either to be listed under "=" or to be dropped under "<>", and Delta is listed once.
    const struct {
        bool andMode;
        QList<QPair<QString, int>> marks; // node key and picture: 7 "=", 8 "<>"
        // Marks narrow the surname's matches even under OR: "al" with A gives Alpha alone,
        // although Beta and others have A too. In the last case "e" finds only Epsilon, whose B
        // then rules it out, which leaves an empty result.
        QString surname;
        QStringList expected;
    } cases[] = {
        {true, {{A, 7}}, {}, {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Epsilon")}},
        {true, {{A, 7}, {B, 7}}, {}, {QStringLiteral("Alpha"), QStringLiteral("Delta"), QStringLiteral("Epsilon")}},
        {false,
         {{A, 7}, {B, 7}},
         {},
         {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Delta"), QStringLiteral("Epsilon")}},
        {true, {{A, 8}, {B, 8}}, {}, {QStringLiteral("Beta"), QStringLiteral("Gamma")}},
        {false, {{A, 8}, {B, 8}}, {}, {QStringLiteral("Gamma")}},
        {true, {{A, 7}, {V, 8}}, {}, {QStringLiteral("Alpha"), QStringLiteral("Beta")}},
        {false, {{V, 7}}, {}, {QStringLiteral("Epsilon")}},
        {false, {{A, 7}}, QStringLiteral("al"), {QStringLiteral("Alpha")}},
        {true, {{B, 8}}, QStringLiteral("e"), {}},
    };
    for (const auto& c : cases) {
        frmSearchContact& d = open();
        QStringList trace;
        for (const auto& [nodeKey, image] : c.marks) {
            ctl::TreeView& tree = nodeKey.startsWith(QLatin1Char('!')) ? d.SearchCharList() : d.AttribList();
            // Sets the picture directly, without clicks, since the picture is the mark that the
            // search goes by; the clicking has a test of its own.
            tree.node(nodeKey)->setImage(image);
            trace << nodeKey + QString::number(image);
        }
        SCOPED_TRACE(
            (trace.join(QLatin1Char(' ')) + (c.andMode ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + c.surname)
                .toStdString());
        d.Opt_AndOr(c.andMode ? 0 : 1).setChecked(true);
        // Cases without a surname pass a null text, which just leaves the box empty.
        typeInto(d.SearchSurname(), c.surname);
        dlg::Responder responder;
        QStringList surnames;
        for (const QString& name : search(d))
            surnames << name.section(QLatin1Char(','), 0, 0);
        EXPECT_EQ(surnames, c.expected);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Search Result: %1 items found").arg(c.expected.size()));
        // With nothing found there is nothing to view, so the button must be hidden.
        EXPECT_EQ(d.ViewBtn->isHidden(), c.expected.isEmpty());
    }

    // Only marks: the summary lists them under its header.
    frmSearchContact& d = open();
    // The AND/OR option is not touched here, so the "AND" in the summary shows the dialog's
    // default. The count of 2 is Alpha and Beta, as in the case with the same marks above.
    d.SearchCharList().node(A)->setImage(7);
    d.AttribList().node(V)->setImage(8);
    dlg::Responder responder;
    search(d);
    EXPECT_EQ(responder.messageTexts(),
              QStringList{QStringLiteral("Searching on the following fields:\n\n AND Characteristic = A\nAttribute <> "
                                         "Vegan\n\nNumber of records found = 2")});
}

TEST_P(ContactSearchTest, MarksCycleByClickAndSpaceButNeverOnAnAttribute)
{
    const qint32 diet = key(QStringLiteral("INSERT INTO CustomAttributes (AttributeName, AttributeType, AppliesTo) "
                                           "VALUES ('Diet', 2, 1) RETURNING AttributeRef"));
    const qint32 vegan = key(QStringLiteral("INSERT INTO CustomAttributeValues (AttributeValue, AttributeRef) "
                                            "VALUES ('Vegan', ?) RETURNING AttributeValueRef"),
                             {diet});
    frmSearchContact& d = open();
    // The clicks below go to positions on screen, so the page with the attributes tree has to be
    // in front.
    d.SSActiveTabs1->setCurrentIndex(2);
    ctl::TreeView& tree = d.AttribList();
    ctl::TreeNode* attribute = tree.node(QStringLiteral("!%1").arg(diet));
    ctl::TreeNode* value = tree.node(QStringLiteral("?%1").arg(vegan));
    EXPECT_EQ(attribute->image(), 2);
    auto clickOn = [&](ctl::TreeNode* n) {
        // The item's rectangle is in viewport coordinates, so the click has to go to the viewport
        // and not to the tree itself.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(n).center());
    };
    clickOn(attribute);
    // The attribute is only the parent of its values: a click must leave its picture alone.
    EXPECT_EQ(attribute->image(), 2);
    QList<int> seen;
    for (int i = 0; i < 3; ++i) {
        clickOn(value);
        seen << value->image();
    }
    // An unmarked value has picture 6; clicks take it to "=" (7), then "<>" (8), then back to
    // unmarked.
    EXPECT_EQ(seen, (QList<int>{7, 8, 6}));
    // Space acts on the current node, which is the value last clicked, and takes it one step on
    // from 6.
    QTest::keyClick(&tree, Qt::Key_Space);
    EXPECT_EQ(value->image(), 7);
    // The mark is also given in words, for users who cannot see the picture.
    EXPECT_EQ(value->data(0, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("equal"));

    // Clear: every mark and the result go, the operator toggles stay.
    d.Equals[2]->click();
    d.ClearBtn->click();
    EXPECT_EQ(value->image(), 6);
    EXPECT_EQ(d.Equals[2]->text(), QStringLiteral("<>"));
    // Not the title the dialog opens with, which is "Search for Contact(s)".
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Contact Search"));
}

TEST_P(ContactSearchTest, StopEndsTheSearchAndTheDialogWillNotCloseMeanwhile)
{
    for (int i = 0; i < 5; ++i)
        person(QStringLiteral("Surname%1").arg(i), QStringLiteral("F"));
    frmSearchContact& d = open();
    // A slow server: the search lets the window work before its second row.
    ado::Connection::setFaultInjector([](const QString& sql) {
        // The injector serves only as a delay here: 60 ms on the search's own query are enough to
        // make it process window events while it runs.
        if (sql.startsWith(QLatin1String("SELECT Contacts.ContactRef")))
            QThread::msleep(60);
        // False lets the statement through, so no query fails in this test.
        return false;
    });
    bool stillOpen = false, framesOff = false;
    // Queued before the search starts, this runs when the search first lets events through, which
    // is the only way to act on the dialog while the click on Find has not yet returned. It tries
    // to close the window in two ways, notes what it sees, and presses Stop last, since that ends
    // the state being checked.
    QTimer::singleShot(0, &d, [&] {
        framesOff = !d.TabFrame[0]->isEnabled();
        d.close();
        QTest::keyClick(&d, Qt::Key_Escape);
        stillOpen = d.isVisible();
        EXPECT_FALSE(d.ExitBtn->isEnabled());
        EXPECT_TRUE(d.ViewBtn->isHidden());
        QTest::mouseClick(d.StopBtn, Qt::LeftButton);
    });
    dlg::Responder responder;
    // The stop takes effect before the second row, and the row already read is kept, listed and
    // counted.
    EXPECT_EQ(search(d), QStringList{QStringLiteral("Surname0, F")});
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(framesOff);
    // The criteria are open for input again after a stopped search too.
    EXPECT_TRUE(d.TabFrame[0]->isEnabled());
    EXPECT_EQ(responder.messageTexts(),
              QStringList{QStringLiteral("Nothing selected, All records shown\n\nNumber of records found = 1")});
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Search Result: 1 items found"));
    // A stop pressed while idle does not hold back the next search.
    QTest::mouseClick(d.StopBtn, Qt::LeftButton);
    // All five rows, so the flag raised by the idle click was cleared when the search began.
    EXPECT_EQ(search(d).size(), 5);
    // Exit is refused only during a search; now it has to work.
    d.ExitBtn->click();
    EXPECT_FALSE(d.isVisible());
}

TEST_P(ContactSearchTest, AgeBoxesTakeThreeDigitsAndSwapWhenReversed)
{
    frmSearchContact& d = open();
    EXPECT_EQ(d.AgeFrom().text(), QStringLiteral("0"));
    // Letters are dropped as they are typed and the digits close up, which leaves 407.
    typeInto(d.AgeFrom(), QStringLiteral("4x0y7"));
    EXPECT_EQ(d.AgeFrom().text(), QStringLiteral("407"));
    typeInto(d.AgeFrom(), QStringLiteral("40"));
    typeInto(d.AgeTo(), QStringLiteral("30"));
    // Return in the second box puts the pair in order: 40 and 30 become 30 and 40.
    QTest::keyClick(&d.AgeTo(), Qt::Key_Return);
    EXPECT_EQ(d.AgeFrom().text(), QStringLiteral("30"));
    EXPECT_EQ(d.AgeTo().text(), QStringLiteral("40"));
    typeInto(d.AgeFrom(), QStringLiteral("7"));
    d.AgeTo().clear();
    // An empty box counts as lower than any age, so a lone 7 in the first box moves to the second
    // and the first is left empty.
    QTest::keyClick(&d.AgeTo(), Qt::Key_Return);
    EXPECT_EQ(d.AgeFrom().text(), QString());
    EXPECT_EQ(d.AgeTo().text(), QStringLiteral("7"));
}

TEST_P(ContactSearchTest, TypedLookupTextIsMatchedToAnEntryOnLeaving)
{
    row(QStringLiteral("City"), QStringLiteral("City"), QStringLiteral("Leeds"), QStringLiteral("City_ID"));
    row(QStringLiteral("County"), QStringLiteral("County"), QStringLiteral("Kent"), QStringLiteral("County_ID"));
    frmSearchContact& d = open();
    for (ctl::ComboBox* combo : {&d.SearchCityList(), &d.SearchCountyList()}) {
        const QString wanted = combo == &d.SearchCityList() ? QStringLiteral("Leeds") : QStringLiteral("Kent");
        combo->setFocus();
        typeInto(*combo->lineEdit(), wanted.toLower());
        // Sent by hand in place of moving the focus away, so the check on leaving the box does not
        // depend on window activation.
        emit combo->lineEdit()->editingFinished();
        EXPECT_EQ(combo->currentText(), wanted);
        // The entry's own key must come with its text, as the lower-case input alone would not
        // give one.
        EXPECT_GT(combo->currentData32(), 1);
        typeInto(*combo->lineEdit(), QStringLiteral("Nowhere"));
        emit combo->lineEdit()->editingFinished();
        // Text that matches no entry falls back to the blank first one and does not stay in the
        // box.
        EXPECT_EQ(combo->listIndex(), 0);
        EXPECT_EQ(combo->currentText(), QString());
    }
}

TEST_P(ContactSearchTest, SelectAddsTheMissingAndViewBrowsesTheWholeResult)
{
    QList<qint32> refs;
    for (const char* name : {"Ash", "Birch", "Cedar", "Doe", "Elm"})
        refs << person(QLatin1String(name), QStringLiteral("F"));
    // The opener's list already holds Birch, who will be found, and a key 999, who will not, so
    // both a duplicate and an outsider are covered.
    tbtest::choose(m_chosen, {refs[1], 999}, {QStringLiteral("Birch, F"), QStringLiteral("Someone, Else")});
    frmSearchContact& d = open();
    dlg::Responder responder;
    search(d);
    // Forgets the search's own message, so that the size checked below counts only what Select
    // asks.
    responder.clear();
    responder.answerMessage(dlg::No);
    QTest::mouseClick(d.SelectBtn, Qt::LeftButton);
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].text + responder.messages()[0].title,
              QStringLiteral("Clear selection box first?Selection"));
    EXPECT_EQ(responder.messages()[0].style, dlg::YesNo | dlg::Question);
    // No keeps the list: its two entries stay and the four found contacts other than Birch are
    // added, 2 + 4 = 6.
    EXPECT_EQ(m_target.count(), 6);
    QStringList keys;
    for (int r = 0; r < m_chosen.count(); ++r)
        keys << QString::number(m_chosen.keyAt(r));
    QFile file(m_folder->file(QStringLiteral("temp/CurrentContactSelection.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One key to a line in list order, and the last line ends with a line break as well.
    EXPECT_EQ(QString::fromLatin1(file.readAll()), keys.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Ref")), 6);

    responder.answerMessage(dlg::Yes);
    QTest::mouseClick(d.SelectBtn, Qt::LeftButton);
    // Yes empties the list first, so 999 is gone and just the five found contacts remain.
    EXPECT_EQ(m_target.count(), 5);

    QString caption;
    bool prev = false, next = false;
    // Has to be set up before View is clicked, because the click does not return while the modal
    // editor is open. The values are copied out and the editor is then dismissed, which lets the
    // test go on.
    responder.onModal(QStringLiteral("frmAddContact"), [&](QDialog* editor) {
        caption = editor->windowTitle();
        prev = editor->findChild<QPushButton*>(QStringLiteral("PrevBtn"))->isEnabled();
        next = editor->findChild<QPushButton*>(QStringLiteral("NextBtn"))->isEnabled();
        editor->reject();
    });
    // Rows count from 0, so this is the third contact, which the editor's caption gives as record
    // 3 of 5. A middle row is used so that both the previous and the next button should be
    // enabled.
    d.ContactInfoView->selectRow(2);
    QTest::mouseClick(d.ViewBtn, Qt::LeftButton);
    EXPECT_EQ(caption, QStringLiteral("Cedar, F (RECORD 3 OF 5)"));
    EXPECT_TRUE(prev);
    EXPECT_TRUE(next);
}

TB_ENGINE_TESTS(ContactSearchTest);

} // namespace
