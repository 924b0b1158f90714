// The fast-enrolment screen driven as a person uses it: contacts clicked, courses ticked,
// rows added, paid in the panel or by totals spread over chosen rows, and enrolled.
#include "courses/CourseScreenSupport.h"

#include "contacts/ContactListModel.h"
#include "core/System.h"
#include "enrolment/frmCCard.h"
#include "enrolment/frmFastEnroll.h"
#include "enrolment/frmStudentInfo.h"
#include "enrolment/frmWaitList.h"
#include "platform/controls/DatePicker.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

using namespace coursetest;

namespace {

// Holds one screen in m_screen, and the helpers below work on that screen, so open() has to come
// before them. They use real mouse and key events on the lists and boxes, which means the screen
// must be visible and active.
class FastEnrolScreenTest : public CourseScreenTest {
protected:
    void SetUp() override
    {
        CourseScreenTest::SetUp();
        // Value 2 is the currency sign, 16 the tax's name and 17 its rate in percent.
        // LoadSystemValues comes after them so that the new values take effect; a test that
        // changes the rate later loads again.
        SetSystemValue(2, QStringLiteral("£"));
        SetSystemValue(16, QStringLiteral("VAT"));
        SetSystemValue(17, QStringLiteral("17.5"));
        LoadSystemValues();
    }
    void TearDown() override
    {
        // The screen goes before the base class takes down what it works on. The default locale is
        // shared by the whole process, so a test that set another one must not leave it to the
        // next.
        m_screen.reset();
        QLocale::setDefault(QLocale::c());
        CourseScreenTest::TearDown();
    }
    static Currency m(const char* text) { return Currency::fromText(QString::fromLatin1(text)); }
    // Stores a course with a fee and a limit on its places; 0 sets no limit. Linked to folder 0 it
    // stands at the top of the tree, so its node's key is "?" and the course key, with no folder
    // part.
    qint32 pricedCourse(const QString& title, const QString& fee, qint32 limit = 0)
    {
        const qint32 c = course(title);
        // Limit is a keyword in SQL, so the column's name is quoted.
        exec(QStringLiteral("UPDATE Courses SET Fee = ?, \"Limit\" = ? WHERE CourseRef = ?"), {fee, limit, c});
        link(c, 0);
        return c;
    }
    // Gives the contact a concession by percentage, with the hard discount at 0. The percent is
    // passed as text, so 12.345 reaches the database as written.
    void concession(qint32 contactRef, const QString& name, const QString& percent)
    {
        const qint32 c = insert(QStringLiteral("INSERT INTO Concessions (Name, Percentage, HardDiscount) "
                                               "VALUES (?, ?, 0) RETURNING ConcessionRef"),
                                {name, percent});
        exec(QStringLiteral("INSERT INTO ContactConcession (ContactRef, ConcessionRef) VALUES (?, ?)"),
             {contactRef, c});
    }
    // Opens a new screen in m_screen. The reference returned is good until m_screen is reset or
    // open() is called again.
    frmFastEnroll& open()
    {
        m_screen = std::make_unique<frmFastEnroll>();
        m_screen->show();
        m_screen->activateWindow();
        // Focus changes and typed keys need an active window, so the test waits for the window
        // system to make it so.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_screen.get()));
        return *m_screen;
    }
    // A click on the contact's row, Ctrl held so that earlier choices stay.
    void pick(qint32 contactRef)
    {
        ContactListView& list = *m_screen->ContactList;
        // The row is looked up by the contact's key at each call, as the list may have been
        // rebuilt in between.
        const int row = list.contacts().findKey(contactRef);
        ASSERT_GE(row, 0);
        const QModelIndex index = list.model()->index(row, 0);
        // A row outside the view has its rectangle outside the viewport, and the click would miss
        // it, so it is scrolled into view first.
        list.scrollTo(index);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, list.visualRect(index).center());
    }
    // A click on the course's node, which turns its tick.
    void tick(const QString& key)
    {
        ctl::TreeView& tree = *m_screen->CourseList;
        ctl::TreeNode* node = tree.node(key);
        tree.scrollToItem(node);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(node).center());
    }
    // Adds a row for each pair of a ticked course and a chosen contact. Ticks and choices stay
    // after the press, so pressing again offers the same pairs once more.
    void add() { QTest::mouseClick(m_screen->EnrollBtn, Qt::LeftButton); }
    // The screen opened, the course ticked, the contacts picked and added.
    frmFastEnroll& openWithRows(qint32 courseRef, const QList<qint32>& contacts)
    {
        frmFastEnroll& s = open();
        tick(QStringLiteral("?%1").arg(courseRef));
        for (qint32 who : contacts)
            pick(who);
        add();
        return s;
    }
    // Finds the row by its course and contact, and gives nullptr when the pair is not listed. The
    // item belongs to the list and must not be used once its row is gone.
    ctl::ListItem* row(qint32 courseRef, qint32 contactRef)
    {
        return m_screen->EnrollInfo->findItem(FastEnrolKey(courseRef, contactRef));
    }
    // Clicks the row alone, or adds it to the chosen rows with Ctrl.
    void choose(ctl::ListItem* item, bool more = false)
    {
        ctl::ListView& list = *m_screen->EnrollInfo;
        QTest::mouseClick(list.viewport(), Qt::LeftButton, more ? Qt::ControlModifier : Qt::NoModifier,
                          list.visualItemRect(item).center());
    }
    // Types into a box of the screen and leaves it with Tab.
    void typeInto(QLineEdit* box, const QString& text)
    {
        // A dialog shown meanwhile took the activation; the user comes back to the screen.
        m_screen->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_screen.get()));
        box->setFocus();
        // Selecting everything makes the keys replace the old amount. Tab then leaves the box, and
        // it is on leaving that the amount is checked and put on the row.
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
    }
    // Fills in the card dialog and presses OK. It is called from an onModal handler, while the
    // screen is waiting for the dialog to end.
    static void fillCard(QDialog* d, const QString& number)
    {
        auto* card = qobject_cast<frmCCard*>(d);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(card, nullptr);
        card->HolderName->setText(QStringLiteral("A Holder"));
        card->Addr->setPlainText(QStringLiteral("1 High St"));
        card->CardList->setListIndex(card->CardList->findText(QStringLiteral("Visa")));
        card->CCardNo->setText(number);
        card->Vcode->setText(QStringLiteral("123"));
        // Counted from today, so the card is in date whenever the test runs.
        card->ValidTo->setValue(QDate::currentDate().addYears(2));
        card->OkBtn->click();
    }

    // Owns the screen. It is empty until open() and is reset by hand where a test opens several
    // screens in turn.
    std::unique_ptr<frmFastEnroll> m_screen;
};

TEST_P(FastEnrolScreenTest, OpensWithoutVoucherLabelsAndKeepsTicksAndSelectionsOverRebuilds)
{
    const qint32 arts = folder(QStringLiteral("Arts")), crafts = folder(QStringLiteral("Crafts"));
    const qint32 one = course(QStringLiteral("Pottery")), twelve = course(QStringLiteral("Weaving"));
    // Pottery is filed in two folders and so has two nodes in the tree. Weaving is there to show
    // that removing Pottery's nodes leaves others alone.
    link(one, arts);
    link(one, crafts);
    link(twelve, arts);
    const qint32 three = contact(QStringLiteral("Lee")), other = contact(QStringLiteral("Ray"));
    frmFastEnroll& s = open();

    // Tab 3 and columns 8 to 12 are hidden here. The columns are kept at width 0 and not removed,
    // so the numbers of the columns after them stay the same.
    EXPECT_FALSE(s.PaymentTab->isTabVisible(3));
    for (int c = 8; c <= 12; ++c)
        EXPECT_EQ(s.EnrollInfo->columnWidth(c), 0) << c;
    EXPECT_GT(s.EnrollInfo->columnWidth(5), 0);
    EXPECT_EQ(s.EnrollInfo->headerItem()->text(5), QStringLiteral("Cash £"));

    // In the folder view a node's key names the course and its folder, as "?course!folder". This
    // is how the two nodes of one course are told apart.
    const QString oneInArts = QStringLiteral("?%1!%2").arg(one).arg(arts);
    const QString oneInCrafts = QStringLiteral("?%1!%2").arg(one).arg(crafts);
    tick(oneInArts);
    // The tick stays on the clicked node and does not pass to the course's other node.
    EXPECT_EQ(tickedKeys(*s.CourseList), (QStringList{oneInArts}));
    // A click on a folder turns nothing.
    tick(QStringLiteral("!%1").arg(crafts));
    EXPECT_EQ(tickedKeys(*s.CourseList), (QStringList{oneInArts}));
    // The other view has one node for each course, keyed without a folder. A tick carried there
    // keeps the course but not the folder it came from, so on the way back both of Pottery's nodes
    // are ticked.
    s.CheckView->click();
    EXPECT_EQ(tickedKeys(*s.CourseList), (QStringList{QStringLiteral("?%1").arg(one)}));
    s.CheckView->click();
    EXPECT_EQ(tickedKeys(*s.CourseList), (QStringList{oneInArts, oneInCrafts}));

    // A new contact saved: the chosen contact stays chosen, the new one is not.
    pick(three);
    qint32 added = 0;
    // Plays the part of a saved contact: the dialog is closed, a contact is stored, and its key is
    // left in DialogResult, where the screen looks for it. The key is set after reject(), so
    // closing the dialog cannot overwrite it.
    m_responder.onModal(QStringLiteral("frmAddContact"), [&](QDialog* d) {
        d->reject();
        added = contact(QStringLiteral("New"));
        DialogResult = added;
    });
    QTest::mouseClick(s.NewConBtn, Qt::LeftButton);
    // A key above 0 shows that the dialog did open and the handler ran.
    ASSERT_GT(added, 0);
    ASSERT_GE(s.ContactList->contacts().findKey(added), 0);
    QList<qint32> chosen;
    // The new contact may shift the rows, so the selection is compared by contact key and not by
    // row number.
    for (int r : s.ContactList->selectedRowNumbers())
        chosen << s.ContactList->contacts().keyAt(r);
    EXPECT_EQ(chosen, (QList<qint32>{three}));
    EXPECT_FALSE(chosen.contains(other));

    // A course deleted elsewhere leaves the tree when its node is clicked.
    exec(QStringLiteral("DELETE FROM CoursesRelationships WHERE CourseRef = ?"), {one});
    exec(QStringLiteral("DELETE FROM Courses WHERE CourseRef = ?"), {one});
    m_responder.clear();
    tick(oneInCrafts);
    EXPECT_EQ(shown(m_responder), (QStringList{QStringLiteral("Courses|Course has been deleted.")}));
    // The click was on the Crafts node, yet the node in Arts has to go as well, and the ticks with
    // them.
    EXPECT_EQ(s.CourseList->findNode(oneInArts), nullptr);
    EXPECT_EQ(s.CourseList->findNode(oneInCrafts), nullptr);
    EXPECT_NE(s.CourseList->findNode(QStringLiteral("?%1!%2").arg(twelve).arg(arts)), nullptr);
    EXPECT_TRUE(tickedKeys(*s.CourseList).isEmpty());
}

// The course editor, which fast enrolment reaches through the screen registry: a stored course
// shown with its details, a new one filed at the top of the folders.
TEST_P(FastEnrolScreenTest, ViewAndNewCourseOpenTheCourseEditor)
{
    const qint32 arts = folder(QStringLiteral("Arts"));
    const qint32 pottery = course(QStringLiteral("Pottery"));
    link(pottery, arts);
    frmFastEnroll& s = open();
    const QString key = QStringLiteral("?%1!%2").arg(pottery).arg(arts);
    // The node is selected but not ticked; the selection is what the view button goes by.
    s.CourseList->setSelectedNode(s.CourseList->node(key));

    // From here on the name folder means this string and hides the fixture's folder(), which was
    // needed above.
    QString title, folder;
    // Notes the title and the chosen folder, then rejects the editor so that nothing is stored.
    // The same handler serves both buttons.
    m_responder.onModal(QStringLiteral("frmAddCourse"), [&](QDialog* d) {
        title = d->findChild<QLineEdit*>(QStringLiteral("Title"))->text();
        auto* folders = d->findChild<ctl::TreeView*>(QStringLiteral("CatList"));
        if (ctl::TreeNode* chosen = folders ? folders->selectedNode() : nullptr)
            folder = chosen->key();
        d->reject();
    });
    s.ViewCourseBtn->click();
    EXPECT_EQ(title, QStringLiteral("Pottery"));

    // A mark that no editor would show. If the second editor never opened, the title would still
    // be "-" and the check for an empty one would fail.
    title = QStringLiteral("-");
    s.NewCourseBtn->click();
    EXPECT_EQ(title, QString());
    // A new course starts at the top, "!0", although the node selected on the screen lies in Arts.
    EXPECT_EQ(folder, QStringLiteral("!0"));
}

TEST_P(FastEnrolScreenTest, NewRowsArePricedByTheFeeRuleAndAnEnrolledPairIsSkipped)
{
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("200"));
    const qint32 ann = contact(QStringLiteral("Lee")), bob = contact(QStringLiteral("Ray")),
                 cat = contact(QStringLiteral("Cox"));
    concession(ann, QStringLiteral("Senior"), QStringLiteral("10"));
    // Stored as enrolled before the screen opens, so only Ann's pair can become a row.
    enrol(pottery, cat);
    frmFastEnroll& s = openWithRows(pottery, {ann, cat});
    EXPECT_EQ(shown(m_responder), (QStringList{QStringLiteral("Warning|'Cox, Ann' is already enrolled on course "
                                                              "'Pottery'\nItem skipped")}));
    ctl::ListItem* item = row(pottery, ann);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(s.EnrollInfo->count(), 1);
    EXPECT_EQ(item->text(), QStringLiteral("Lee, Ann"));
    EXPECT_EQ(item->subItem(1), QStringLiteral("Pottery"));
    // Column 2 keeps the fee before the discount; the discount and the tax have columns of their
    // own.
    EXPECT_EQ(item->subItem(2), QStringLiteral("200.00"));
    EXPECT_EQ(item->subItem(3), QStringLiteral("10.00%, 20.00 (Senior)"));
    EXPECT_EQ(item->subItem(4), QStringLiteral("VAT @ 17.50%"));
    // Paid as cash by default: 200 less 10 % is 180, and 17.5 % tax on that is 31.50, which makes
    // 211.50.
    EXPECT_EQ(item->subItem(5), QStringLiteral("211.50"));

    // Without "Paid as default" nothing is paid.
    s.Paidchk->click();
    // Pottery stays ticked; dropping the earlier contacts leaves Bob as the only pair to add.
    s.ContactList->deselectAll();
    pick(bob);
    add();
    ASSERT_NE(row(pottery, bob), nullptr);
    for (int c = 5; c <= 12; ++c)
        EXPECT_EQ(row(pottery, bob)->subItem(c), QStringLiteral("0.00")) << c;
}

TEST_P(FastEnrolScreenTest, AFullCourseOffersTheWaitingListAndCountsTheRowsListed)
{
    // Two places, of which one is stored as taken. Ann's row fills the second as soon as it is
    // listed, so the course is full when Bob's turn comes.
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("40"), 2);
    enrol(pottery, contact(QStringLiteral("Other")));
    const qint32 ann = contact(QStringLiteral("Lee")), bob = contact(QStringLiteral("Ray")),
                 cat = contact(QStringLiteral("Sim"));
    frmFastEnroll& s = open();
    tick(QStringLiteral("?%1").arg(pottery));
    pick(ann);
    pick(bob);

    // Bob declines the question, then closes the options with their close box.
    bool keep = false;
    // One handler for both visits to the dialog. It reads keep by reference, so setting keep later
    // changes what it does without registering it again.
    m_responder.onModal(QStringLiteral("frmWaitList"), [&keep](QDialog* d) {
        auto* options = qobject_cast<frmWaitList*>(d);
        ASSERT_NE(options, nullptr);
        if (!keep) {
            d->close();
            return;
        }
        // The keywords start out as the course's title and can be typed over.
        EXPECT_EQ(options->Keywords->text(), QStringLiteral("Pottery"));
        options->Keywords->setText(QStringLiteral("evenings"));
        options->LatestDate->setValue(QDate(2026, 3, 1));
        options->ExitBtn->click();
    });
    m_responder.answerMessage(dlg::No);
    add();
    EXPECT_EQ(shown(m_responder), (QStringList{QStringLiteral("Add to Waiting List|Course 'Pottery' is full.\n\n"
                                                              "Want to add 'Ray, Ann' to the waiting list?")}));
    // Bob was refused and left no row, while Ann's row from the same press stays.
    EXPECT_EQ(listItems(*s.EnrollInfo), (QStringList{FastEnrolKey(pottery, ann) + QStringLiteral("=Lee, Ann")}));
    // Yes to the question is not enough: closing the options by their close box adds nothing.
    // Ann's pair is offered again too and is neither doubled nor reported, so the count stays 1.
    m_responder.answerMessage(dlg::Yes);
    add();
    EXPECT_EQ(s.EnrollInfo->count(), 1);

    // Yes, then OK with keywords: a waiting row.
    keep = true;
    m_responder.answerMessage(dlg::Yes);
    add();
    ctl::ListItem* waiting = row(pottery, bob);
    ASSERT_NE(waiting, nullptr);
    EXPECT_TRUE(FastEnrolRowOf(*waiting).waiting);
    // A waiting row is told by the text in column 14. Columns 21 and 22 carry the keywords and the
    // latest date, the date as year, month and day, so 1 March 2026 is 20260301.
    EXPECT_EQ(waiting->subItem(14), QStringLiteral("On Waiting List"));
    EXPECT_EQ(waiting->subItem(21), QStringLiteral("evenings"));
    EXPECT_EQ(waiting->subItem(22), QStringLiteral("20260301"));

    // A later press for another contact finds the place taken by the listed row.
    s.ContactList->deselectAll();
    pick(cat);
    m_responder.clear();
    m_responder.answerMessage(dlg::No);
    add();
    // The stored enrolment and Ann's listed row make up the limit of 2, although only one of them
    // is in the database yet.
    EXPECT_EQ(shown(m_responder), (QStringList{QStringLiteral("Add to Waiting List|Course 'Pottery' is full.\n\n"
                                                              "Want to add 'Sim, Ann' to the waiting list?")}));
    EXPECT_EQ(row(pottery, cat), nullptr);
}

TEST_P(FastEnrolScreenTest, ThePanelChecksPaymentsAgainstTheDueAndReadsTheLocalesAmounts)
{
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("100"));
    const qint32 ann = contact(QStringLiteral("Lee")), bob = contact(QStringLiteral("Ray"));
    frmFastEnroll& s = openWithRows(pottery, {ann, bob});
    choose(row(pottery, ann));
    EXPECT_TRUE(s.PaymentTab->isVisible());
    // One chosen row is shown in the payment panel; the frame with the totals is for several rows.
    EXPECT_FALSE(s.SelectedFrame->isVisible());
    EXPECT_EQ(s.NetFee->text(), QStringLiteral("100.00"));
    EXPECT_EQ(s.TaxRate->text(), QStringLiteral("17.50"));
    EXPECT_EQ(s.TotalAmountDue->text(), QStringLiteral("117.50"));

    // The payment boxes are on tab 2, which must be in front for them to take the focus.
    s.PaymentTab->setCurrentIndex(2);
    // One penny over the due of 117.50. The amount is refused whole: the box and the row's cash
    // both go to zero and not back to the 117.50 paid by default.
    typeInto(s.Payment, QStringLiteral("117.51"));
    EXPECT_EQ(shown(m_responder),
              (QStringList{QStringLiteral("Payment|Amount to high, please enter a different amount.")}));
    EXPECT_EQ(s.Payment->text(), QStringLiteral("0.00"));
    EXPECT_EQ(FastEnrolRowOf(*row(pottery, ann)).paid.cash, Currency());
    // Exactly the due is accepted and leaves nothing owed.
    typeInto(s.Payment, QStringLiteral("117.50"));
    EXPECT_EQ(FastEnrolRowOf(*row(pottery, ann)).paid.cash, m("117.50"));
    EXPECT_EQ(s.Owed->text(), QStringLiteral("0.00"));
    m_responder.clear();

    // The same typed with the German decimal comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    s.PaymentTab->setCurrentIndex(2);
    // Refused because the cash already covers the due: the payments are checked together and not
    // each by itself.
    typeInto(s.ChequePayment, QStringLiteral("12,50"));
    EXPECT_EQ(shown(m_responder),
              (QStringList{QStringLiteral("Payment|Amount to high, please enter a different amount.")}));
    // With the cash down to 50, the cheque fits, as 62.50 is below 117.50. Had the comma been read
    // as a group mark, 1250 would have been refused.
    typeInto(s.Payment, QStringLiteral("50"));
    typeInto(s.ChequePayment, QStringLiteral("12,50"));
    EXPECT_EQ(FastEnrolRowOf(*row(pottery, ann)).paid.cheque, m("12.50"));
    EXPECT_EQ(s.ChequePayment->text(), QStringLiteral("12,50"));
    // The totals below are compared with a decimal point, so the default locale goes back first.
    QLocale::setDefault(QLocale::c());

    // Two rows chosen: the panel goes, their totals show.
    choose(row(pottery, bob), true);
    EXPECT_FALSE(s.PaymentTab->isVisible());
    EXPECT_TRUE(s.SelectedFrame->isVisible());
    // Ann's 50.00 and the 117.50 Bob paid by default. With the cheque of 12.50 this makes 180.00,
    // and as no other row is listed, the total of all rows is the same.
    EXPECT_EQ(s.SCash->text(), QStringLiteral("167.50"));
    EXPECT_EQ(s.SCheque->text(), QStringLiteral("12.50"));
    EXPECT_EQ(s.STotal->text(), QStringLiteral("180.00"));
    EXPECT_EQ(s.TTotal->text(), QStringLiteral("180.00"));
}

// The panel and the totals come and go with the list's rows and their choice, and nothing
// else on the screen moves: the lists keep their places (and are not painted again whole).
TEST_P(FastEnrolScreenTest, ThePanelAndTotalsComeAndGoWithoutMovingTheLists)
{
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("100"));
    const qint32 ann = contact(QStringLiteral("Lee")), bob = contact(QStringLiteral("Ray"));
    frmFastEnroll& s = open();
    const QList<QWidget*> lists{s.ContactList, s.CourseList, s.EnrollInfo};
    // Takes the three lists' rectangles afresh at each call, to be compared with those noted while
    // nothing was listed.
    const auto places = [&] {
        QList<QRect> out;
        for (QWidget* w : lists)
            out << w->geometry();
        return out;
    };
    const QList<QRect> before = places();
    tick(QStringLiteral("?%1").arg(pottery));
    pick(ann);
    pick(bob);
    add();
    // The frame with the totals of all rows appears with the first rows. Each step first makes
    // sure its frame is visible, or unchanged places would prove nothing.
    ASSERT_TRUE(s.AllFrame->isVisible());
    EXPECT_EQ(places(), before);
    choose(row(pottery, ann));
    ASSERT_TRUE(s.PaymentTab->isVisible());
    EXPECT_EQ(places(), before);
    choose(row(pottery, bob), true);
    ASSERT_TRUE(s.SelectedFrame->isVisible());
    EXPECT_EQ(places(), before);
    // Enrolling empties the list, which takes the frames away again; that must not move the lists
    // either.
    QTest::mouseClick(s.OkBtn, Qt::LeftButton);
    ASSERT_EQ(s.EnrollInfo->count(), 0);
    EXPECT_FALSE(s.AllFrame->isVisible());
    EXPECT_EQ(places(), before);
}

// The fee panel's figures are locked but take a click: their text can be selected and copied,
// typing changes nothing, and leaving one reformats it without touching the row. What the panel
// shows adds up: the fee less the discount amount is the net fee, which with its tax is the
// total, also where the percent shows rounded (12.345 % reads 12.35 %).
TEST_P(FastEnrolScreenTest, TheFeeFiguresTakeTheFocusAndReformatOnLeaving)
{
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("200"));
    const qint32 ann = contact(QStringLiteral("Lee"));
    // 12.345 % of 200 is exactly 24.69, which leaves 175.31 net. Worked from the shown 12.35 % it
    // would be 24.70 and 175.30, so any step that reads the percent back from its box shows up
    // here.
    concession(ann, QStringLiteral("Student"), QStringLiteral("12.345"));
    frmFastEnroll& s = openWithRows(pottery, {ann});
    choose(row(pottery, ann));
    const FastEnrolRow before = FastEnrolRowOf(*row(pottery, ann));
    // Checks the texts and also that they agree with each other as numbers. With 17.5 % tax,
    // 175.31 comes to 205.98925, shown as 205.99. The trace names the step that failed.
    const auto addsUp = [&s](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(s.NetFee->text(), QStringLiteral("175.31"));
        EXPECT_EQ(s.HardDiscount->text(), QStringLiteral("24.69"));
        EXPECT_EQ(s.Discount->text(), QStringLiteral("12.35"));
        EXPECT_EQ(s.TotalAmountDue->text(), QStringLiteral("205.99"));
        EXPECT_EQ(MoneyValue(*s.BasicFee) - MoneyValue(*s.HardDiscount), MoneyValue(*s.NetFee));
        EXPECT_EQ(TotalDue(MoneyValue(*s.NetFee), MoneyValue(*s.TaxRate)), MoneyValue(*s.TotalAmountDue));
    };
    EXPECT_EQ(s.TaxRate->text(), QStringLiteral("17.50"));
    addsUp("shown");

    QTest::mouseClick(s.Discount, Qt::LeftButton);
    EXPECT_TRUE(s.Discount->hasFocus());
    // Lets the event loop run what the click left waiting before the selection is read.
    QTest::qWait(0);
    EXPECT_EQ(s.Discount->selectedText(), QStringLiteral("12.35"));
    // Emptied first, so that text left from earlier cannot pass for the copy.
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(s.Discount, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("12.35"));
    QTest::keyClicks(s.Discount, QStringLiteral("5"));
    EXPECT_EQ(s.Discount->text(), QStringLiteral("12.35"));
    // Left: the rounded percent does not take the net fee a cent off the total.
    QTest::mouseClick(s.TaxRate, Qt::LeftButton);
    addsUp("percent left");
    // Enter in the amount box runs its rule at once.
    QTest::mouseClick(s.HardDiscount, Qt::LeftButton);
    // Return runs the rule while the focus stays in the box, so this is a separate way into it
    // from the click above.
    QTest::keyClick(s.HardDiscount, Qt::Key_Return);
    addsUp("amount entered");
    QTest::mouseClick(s.Discount, Qt::LeftButton);
    QTest::keyClick(s.Discount, Qt::Key_Return);
    addsUp("percent entered");
    // What the row owes is its own figures'.
    const FastEnrolRow after = FastEnrolRowOf(*row(pottery, ann));
    // The row keeps the discount it was given; reformatting the panel must not write the shown
    // figure back to it.
    EXPECT_EQ(after.discount, before.discount);
    EXPECT_EQ(after.paid.cash, before.paid.cash);
}

// One total to spread. The entries of cash, dues and expected with the same index belong to the
// same row, so the three must be equally long.
struct PanelSpreadCase {
    const char* name;
    std::vector<const char*> cash; // each row due 100 unless dues say otherwise
    std::vector<const char*> dues;
    const char* total;
    std::vector<const char*> expected;
    const char* ignored; // the cash left over, or nullptr
};

// Has a name of its own so that the spreading tests form a separate suite; the fixture is used as
// it stands.
class FastEnrolSpreadTest : public FastEnrolScreenTest {};

TEST_P(FastEnrolSpreadTest, TotalsTypedForTheChosenRowsAreSpreadOverThem)
{
    // Without tax a row's due is just its course's fee, so the dues in the cases can be used as
    // fees.
    SetSystemValue(17, QStringLiteral("0"));
    LoadSystemValues();
    // In the first case 10 and 30 make 40, and a total of 60 raises both by half. In the second
    // 100 would split as 80 and 20, but the first row stops at 50 and its other 30 goes to the
    // second. In the third the dues hold only 100 of the 150, so 50 is reported as left over. Rows
    // that hold nothing get equal shares.
    const PanelSpreadCase cases[] = {
        {"scaled", {"10", "30"}, {"100", "100"}, "60", {"15.00", "45.00"}, nullptr},
        {"capped and carried", {"40", "10"}, {"50", "50"}, "100", {"50.00", "50.00"}, nullptr},
        {"too much", {"10", "10"}, {"50", "50"}, "150", {"50.00", "50.00"}, "Cash £50.00"},
        {"empty rows share", {"0", "0", "0"}, {"100", "100", "100"}, "90", {"30.00", "30.00", "30.00"}, nullptr},
        {"grouped total", {"0", "0"}, {"1000", "1000"}, "1,500.00", {"750.00", "750.00"}, nullptr},
    };
    for (const PanelSpreadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The pairs are kept by key, because contacts of the same name from earlier cases stay in
        // the database.
        QList<QPair<qint32, qint32>> pairs;
        for (size_t i = 0; i < c.cash.size(); ++i)
            pairs.append({pricedCourse(QStringLiteral("C%1").arg(i), QString::fromLatin1(c.dues[i])),
                          contact(QStringLiteral("S%1").arg(i))});
        frmFastEnroll& s = open();
        QList<ctl::ListItem*> items;
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const auto [k, who] = pairs[i];
            // Clears the last row's tick, so that each press adds just the one pair of this turn.
            s.ClearCourseBtn_Click();
            tick(QStringLiteral("?%1").arg(k));
            s.ContactList->deselectAll();
            pick(who);
            add();
            ctl::ListItem* item = row(k, who);
            ASSERT_NE(item, nullptr);
            choose(item);
            s.PaymentTab->setCurrentIndex(2);
            // Replaces the cash set by default, which is the whole due, with the case's starting
            // amount.
            typeInto(s.Payment, QString::fromLatin1(c.cash[size_t(i)]));
            items << item;
        }
        // The first click is made without Ctrl and drops any earlier choice; the others add to it.
        for (qsizetype i = 0; i < items.size(); ++i)
            choose(items[i], i > 0);
        ASSERT_TRUE(s.SelectedFrame->isVisible());
        m_responder.clear();
        // Pasted, so grouped text arrives as it stands.
        s.SCash->setText(QString::fromLatin1(c.total));
        QTest::mouseClick(s.Command1, Qt::LeftButton);
        for (qsizetype i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i]->subItem(5), QString::fromLatin1(c.expected[size_t(i)])) << i;
        // A total that fits must bring no message at all; one that does not brings a single
        // message naming the kind of payment and the amount left over.
        if (c.ignored) {
            ASSERT_EQ(m_responder.messages().size(), 1);
            EXPECT_EQ(m_responder.messages()[0].title, QStringLiteral("Boundary limits"));
            EXPECT_TRUE(m_responder.messages()[0].text.startsWith(
                QStringLiteral("The following payments where too high and have been ignored:\r\r")));
            EXPECT_TRUE(m_responder.messages()[0].text.contains(QString::fromUtf8(c.ignored)));
        } else {
            EXPECT_TRUE(m_responder.messages().isEmpty()) << shown(m_responder).join(u'\n').toStdString();
        }
        // Closing with rows still listed asks first, and the Yes set here lets the screen go.
        m_responder.answerMessage(dlg::Yes);
        m_screen->reject();
        m_screen.reset();
        // The next case uses the same titles again, so the courses and their places in the tree
        // are removed.
        exec(QStringLiteral("DELETE FROM CoursesRelationships"));
        exec(QStringLiteral("DELETE FROM Courses"));
    }
}

TEST_P(FastEnrolScreenTest, EnrolStoresEachRowOnceAndKeepsWhatFailed)
{
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("25.50"));
    // The only place is taken on the next line, so Bob can join this course as a waiting row only.
    const qint32 welding = pricedCourse(QStringLiteral("Welding"), QStringLiteral("80"), 1);
    enrol(welding, contact(QStringLiteral("Other")));
    SetSystemValue(17, QStringLiteral("0"));
    LoadSystemValues();
    const qint32 ann = contact(QStringLiteral("Lee")), bob = contact(QStringLiteral("Ray")),
                 cat = contact(QStringLiteral("Cox"));
    frmFastEnroll& s = open();
    tick(QStringLiteral("?%1").arg(pottery));
    pick(ann);
    add();
    // Turns Pottery's tick off again; otherwise Bob would be listed for it as well as for Welding.
    tick(QStringLiteral("?%1").arg(pottery));
    tick(QStringLiteral("?%1").arg(welding));
    s.ContactList->deselectAll();
    pick(bob);
    m_responder.answerMessage(dlg::Yes);
    m_responder.onModal(QStringLiteral("frmWaitList"),
                        [](QDialog* d) { qobject_cast<frmWaitList*>(d)->ExitBtn->click(); });
    add();
    ASSERT_EQ(s.EnrollInfo->count(), 2);

    // Ann pays by card.
    choose(row(pottery, ann));
    s.PaymentTab->setCurrentIndex(2);
    // The whole due was put down as cash by default. It has to come off first, or the card amount
    // would be over the due.
    typeInto(s.Payment, QStringLiteral("0"));
    // Leaving the card box with an amount brings up the card dialog, so its handler must be in
    // place before the amount is typed.
    m_responder.onModal(QStringLiteral("frmCCard"),
                        [](QDialog* d) { fillCard(d, QStringLiteral("4111111111111111")); });
    typeInto(s.CCardPayment, QStringLiteral("25.50"));
    EXPECT_EQ(s.CCardPayment->text(), QStringLiteral("25.50"));
    EXPECT_EQ(FastEnrolRowOf(*row(pottery, ann)).paid.card, m("25.50"));
    // The row carries the card, but its number must not be readable in any of the first 24 columns
    // of the list.
    for (int c = 0; c < 24; ++c)
        EXPECT_FALSE(row(pottery, ann)->subItem(c).contains(QStringLiteral("4111"))) << c;

    // Closing with rows asks; No keeps them.
    m_responder.clear();
    m_responder.answerMessage(dlg::No);
    QTest::mouseClick(s.CanBtn, Qt::LeftButton);
    EXPECT_EQ(m_responder.messageTexts(),
              (QStringList{QStringLiteral("Want to Close without processing the listed enrollments?")}));
    EXPECT_TRUE(s.isVisible());

    QTest::mouseClick(s.OkBtn, Qt::LeftButton);
    // Both rows were stored and left the list, and the screen stays open for the next entries.
    EXPECT_EQ(s.EnrollInfo->count(), 0);
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"),
                    {pottery, ann}),
              1);
    EXPECT_EQ(Currency::fromVariant(value(QStringLiteral("SELECT AmountPaid FROM CreditCardTransaction"))), m("25.50"));
    // The dialog was given a code, yet the stored column is empty: the code is not kept with the
    // payment.
    EXPECT_EQ(value(QStringLiteral("SELECT VCode FROM CreditCardTransaction")).toString(), QStringLiteral(""));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE ContactRef = ?"), {ann}), 1);
    // The waiting row goes to WaitingList, the ordinary one to StudentsEnrolled.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM WaitingList WHERE CourseRef = ? AND ContactRef = ?"),
                    {welding, bob}),
              1);

    // A failure in the second of two rows keeps it listed; the first is stored; again enrols it once.
    s.ClearCourseBtn_Click();
    tick(QStringLiteral("?%1").arg(pottery));
    s.ContactList->deselectAll();
    pick(bob);
    pick(cat);
    add();
    ASSERT_EQ(s.EnrollInfo->count(), 2);
    int logs = 0;
    // A statement fails when this returns true. The counter only moves on inserts into
    // Transactions, one for each enrolled row, so the second such insert, which is Bob's, is the
    // one to fail.
    ado::Connection::setFaultInjector([&logs](const QString& sql) {
        return sql.startsWith(QStringLiteral("INSERT INTO Transactions")) && ++logs == 2;
    });
    m_responder.clear();
    // Answers the report of the failure, so that the press comes to an end with the row unsaved.
    m_responder.answerMessage(dlg::Cancel);
    QTest::mouseClick(s.OkBtn, Qt::LeftButton);
    // Taken out before anything else is stored. The injector also refers to the local logs, so it
    // must not outlive this test.
    ado::Connection::setFaultInjector({});
    // Cox comes first in the list, Ray second.
    EXPECT_EQ(listItems(*s.EnrollInfo), (QStringList{FastEnrolKey(pottery, bob) + QStringLiteral("=Ray, Ann")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE ContactRef = ?"), {cat}), 1);
    // The failure came while Bob's row was being stored, and no enrolment of his is left behind.
    // That is why the row can be enrolled again below without being doubled.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE ContactRef = ?"), {bob}), 0);
    QTest::mouseClick(s.OkBtn, Qt::LeftButton);
    EXPECT_EQ(s.EnrollInfo->count(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE ContactRef = ?"), {bob}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE ContactRef = ?"), {bob}), 1);
}

TEST_P(FastEnrolScreenTest, APlaceTakenBeforeEnrolKeepsTheRowWithTheLimit)
{
    // The single place is still free when the row is listed, so it goes in as an ordinary row with
    // no question about waiting.
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("40"), 1);
    const qint32 mine = contact(QStringLiteral("Lee"));
    frmFastEnroll& s = openWithRows(pottery, {mine});
    ASSERT_EQ(s.EnrollInfo->count(), 1);
    // Another user takes the last place meanwhile.
    enrol(pottery, contact(QStringLiteral("Theirs")));
    QTest::mouseClick(s.OkBtn, Qt::LeftButton);
    // The limit is checked again when the row is stored. The row is neither enrolled nor turned
    // into a waiting one; it stays for the user to decide.
    EXPECT_EQ(shown(m_responder),
              (QStringList{QStringLiteral("Course Enrollment|This Course has a max limit of 1 enrollments.")}));
    EXPECT_EQ(s.EnrollInfo->count(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE ContactRef = ?"), {mine}), 0);
}

// The largest fee the course editor's Fee box takes, at the highest tax rate, paid in full by
// default: every box shows the whole due, the payment stored is the due and the student has
// paid, in the course's list and in the student's record.
TEST_P(FastEnrolScreenTest, TheLargestDueIsShownWholeAndStoredWhenPaidExactly)
{
    // This locale groups thousands with commas, which gives the amounts their longest text.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // A rate of 100 % doubles the fee: 999,999,999 becomes a due of 1,999,999,998.
    SetSystemValue(17, QStringLiteral("100"));
    LoadSystemValues();
    // The fee starts at 0 because the real one is to be typed into the editor, which has its own
    // limit on length.
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("0"));
    {
        // The block ends the editor before the enrolment screen is opened. The course is loaded
        // into it before it is set up and shown.
        frmAddCourse editor;
        Course_ShowCourse(editor, pottery);
        editor.Form_Setup();
        editor.show();
        // Eleven nines are typed and the box keeps nine of them.
        type(&editor, "Fee", QStringLiteral("99999999999"));
        EXPECT_EQ(editor.Fee().text(), QStringLiteral("999,999,999.00"));
        click(&editor, "AddBtn");
    }
    ASSERT_EQ(Currency::fromVariant(value(QStringLiteral("SELECT Fee FROM Courses WHERE CourseRef = ?"), {pottery})),
              m("999999999"));
    const QString due = QStringLiteral("1,999,999,998.00");
    const qint32 ann = contact(QStringLiteral("Lee"));
    frmFastEnroll& s = openWithRows(pottery, {ann});
    choose(row(pottery, ann));
    // Checks a box's text and that even its minimum width has room for the longest amount. The
    // width is measured against the due also where the box shows less, such as 0.00.
    const auto whole = [&](QLineEdit* box, const QString& text) {
        EXPECT_EQ(box->text(), text) << box->objectName().toStdString();
        // The layout gives it at least its minimum width: the text and the frame around it.
        EXPECT_GT(box->minimumWidth(), box->fontMetrics().horizontalAdvance(due)) << box->objectName().toStdString();
    };
    whole(s.TotalAmountDue, due);
    whole(s.Paid, due);
    whole(s.Owed, QStringLiteral("0.00"));
    s.PaymentTab->setCurrentIndex(2);
    whole(s.Payment, due);
    // Through the cash box and out again, as a person checking it does.
    s.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    // Passing through the box makes it read its own grouped text back, so an amount cut or misread
    // there would show in the row's cash.
    s.Payment->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(s.Payment, Qt::Key_Tab);
    EXPECT_EQ(FastEnrolRowOf(*row(pottery, ann)).paid.cash, m("1999999998"));
    whole(s.TTotal, due);

    QTest::mouseClick(s.OkBtn, Qt::LeftButton);
    EXPECT_TRUE(shown(m_responder).isEmpty());
    EXPECT_EQ(s.EnrollInfo->count(), 0);
    EXPECT_EQ(Currency::fromVariant(
                  value(QStringLiteral("SELECT AmountPaid FROM StudentsEnrolled WHERE ContactRef = ?"), {ann})),
              m("1999999998"));
    ctl::ListView students;
    // Fills a list of the test's own, just as the course's list of students is filled. Column 1
    // says "Yes" for a student who has paid.
    Course_ShowEnrolledStudents(pottery, students);
    ASSERT_EQ(students.count(), 1);
    EXPECT_EQ(students.itemAt(1)->subItem(1), QStringLiteral("Yes"));

    // The screen is asked for by its registered name and comes back as a general type, so the cast
    // also checks that it is the expected one.
    auto* record = dynamic_cast<frmStudentInfo*>(LoadRegisteredScreen(QStringLiteral("frmStudentInfo")));
    ASSERT_NE(record, nullptr);
    // The record gets the list row it belongs to before its boxes are filled.
    record->setItmx(students.itemAt(1));
    Course_StudentInfo(*record, pottery, ann);
    for (const char* box : {"TotalAmountDue", "Cash", "Paid"})
        whole(child<QLineEdit>(record, box), due);
    whole(child<QLineEdit>(record, "BasicFee"), QStringLiteral("999,999,999.00"));
    whole(child<QLineEdit>(record, "Owed"), QStringLiteral("0.00"));
}

// Listed, then another user deletes the course or the student: E&NROL keeps the row, names
// it as "&Add to Enrollment List" would, and stores nothing naming the missing key.
TEST_P(FastEnrolScreenTest, ARowWhoseCourseOrStudentWasDeletedStaysListedAndWritesNothing)
{
    // The flag course says which of the two is deleted, the course or the contact; message is the
    // one text expected when enrolling.
    const struct {
        const char* name;
        bool course;
        const char* message;
    } cases[] = {
        {"course", true, "Warning|The course 'Pottery' has been deleted\nSkipping enrollments for this course"},
        {"student", false, "Warning|The details of 'Lee, Ann' have been deleted\nEnrollment skipped"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("40"));
        const qint32 ann = contact(QStringLiteral("Lee"));
        frmFastEnroll& s = openWithRows(pottery, {ann});
        ASSERT_EQ(s.EnrollInfo->count(), 1);
        if (k.course)
            exec(QStringLiteral("DELETE FROM Courses WHERE CourseRef = ?"), {pottery});
        else
            exec(QStringLiteral("DELETE FROM Contacts WHERE ContactRef = ?"), {ann});
        // Drops whatever was shown so far, so the comparison covers only what enrolling says.
        m_responder.clear();
        QTest::mouseClick(s.OkBtn, Qt::LeftButton);
        EXPECT_EQ(shown(m_responder), QStringList{QLatin1String(k.message)});
        EXPECT_EQ(s.EnrollInfo->count(), 1);
        // Counted without a condition, so a record stored under any key would be found. Nothing
        // else is enrolled in this test.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 0);
        // Destroys the screen with its row still listed, without going through the closing
        // question.
        m_screen.reset();
        exec(QStringLiteral("DELETE FROM Courses"));
        exec(QStringLiteral("DELETE FROM CoursesRelationships"));
    }
}

TEST_P(FastEnrolScreenTest, AFailedCheckOfAPairIsReportedAndLeavesThePairOut)
{
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("40"));
    const qint32 ann = contact(QStringLiteral("Lee"));
    frmFastEnroll& s = open();
    tick(QStringLiteral("?%1").arg(pottery));
    pick(ann);
    // Fails only the query that asks whether this contact is already on this course, picked out by
    // how its text begins. Other statements go through.
    ado::Connection::setFaultInjector([](const QString& sql) {
        return sql.startsWith(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ? AND"));
    });
    m_responder.answerMessage(dlg::Cancel);
    add();
    ado::Connection::setFaultInjector({});
    ASSERT_EQ(m_responder.messages().size(), 1);
    EXPECT_TRUE(m_responder.messages()[0].text.startsWith(QStringLiteral("Unable to perform")));
    // A pair that could not be checked is left out, since adding it unchecked might enrol the
    // student twice.
    EXPECT_EQ(s.EnrollInfo->count(), 0);
    EXPECT_TRUE(s.isVisible());
    // The tick and the choice survived the failure, so with the fault gone the same press lists
    // the pair.
    add();
    EXPECT_EQ(s.EnrollInfo->count(), 1);
}

TEST_P(FastEnrolScreenTest, PanelHandlersWithoutARowDoNothingAndEscAsksBeforeDroppingRows)
{
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("40"));
    const qint32 ann = contact(QStringLiteral("Lee"));
    frmFastEnroll& s = open();
    // Nothing listed: the update and the boxes change nothing.
    s.SCash->setText(QStringLiteral("10"));
    // Called directly, because no row is chosen and the frame with the totals is not on show.
    s.Command1_Click();
    s.Payment->setFocus();
    QTest::keyClick(s.Payment, Qt::Key_Return);
    EXPECT_TRUE(m_responder.messages().isEmpty());

    tick(QStringLiteral("?%1").arg(pottery));
    pick(ann);
    add();
    m_responder.answerMessage(dlg::No);
    // Esc must ask the same question as the close button. No keeps both the screen and its row.
    QTest::keyClick(&s, Qt::Key_Escape);
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(s.EnrollInfo->count(), 1);
    m_responder.answerMessage(dlg::Yes);
    // The window's own close asks as well; after Yes the row is dropped and nothing of it is
    // stored.
    s.close();
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")), 0);
}

TEST_P(FastEnrolScreenTest, ACardTotalAsksForTheCardOnceAndGivesItToEveryChosenRow)
{
    SetSystemValue(17, QStringLiteral("0"));
    LoadSystemValues();
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("100"));
    const qint32 ann = contact(QStringLiteral("Lee")), bob = contact(QStringLiteral("Ray"));
    frmFastEnroll& s = openWithRows(pottery, {ann, bob});
    choose(row(pottery, ann));
    choose(row(pottery, bob), true);
    // Counts the modal dialogs shown since the test began. The list is not cleared in between, so
    // the numbers expected below add up: 1, then 2, then still 2.
    const auto modals = [this] {
        int n = 0;
        for (const dlg::Asked& a : m_responder.asked())
            n += a.kind == QLatin1String("modal") ? 1 : 0;
        return n;
    };

    // The card dialog left without a number: no card payment on any row.
    bool enter = false;
    m_responder.onModal(QStringLiteral("frmCCard"), [&enter](QDialog* d) {
        if (enter)
            fillCard(d, QStringLiteral("4111111111111111"));
        else
            d->close();
    });
    // Both rows hold their whole due as cash by default. Setting the cash total to 0 makes room
    // for the card amount in the same update.
    s.SCash->setText(QStringLiteral("0"));
    s.SCCard->setText(QStringLiteral("50"));
    QTest::mouseClick(s.Command1, Qt::LeftButton);
    EXPECT_EQ(modals(), 1);
    // Without a card the card amount is dropped, but the cash total of 0 is still applied, so the
    // rows end up with nothing paid.
    EXPECT_EQ(s.SCCard->text(), QStringLiteral("0.00"));
    for (qint32 who : {ann, bob}) {
        EXPECT_EQ(FastEnrolRowOf(*row(pottery, who)).paid.card, Currency());
        EXPECT_FALSE(FastEnrolRowOf(*row(pottery, who)).card.entered());
        EXPECT_EQ(row(pottery, who)->subItem(5), QStringLiteral("0.00"));
    }

    // Entered once, the card goes on both rows with their shares.
    enter = true;
    s.SCCard->setText(QStringLiteral("50"));
    QTest::mouseClick(s.Command1, Qt::LeftButton);
    EXPECT_EQ(modals(), 2);
    for (qint32 who : {ann, bob}) {
        const FastEnrolRow r = FastEnrolRowOf(*row(pottery, who));
        // Neither row holds a card amount yet, so the 50 is split evenly.
        EXPECT_EQ(r.paid.card, m("25"));
        EXPECT_EQ(r.card.number, QStringLiteral("4111111111111111"));
        EXPECT_EQ(row(pottery, who)->subItem(15), QStringLiteral("A Holder"));
        EXPECT_FALSE(row(pottery, who)->key().contains(QLatin1Char('@')));
    }
    // A card held already is not asked for again.
    s.SCCard->setText(QStringLiteral("60"));
    QTest::mouseClick(s.Command1, Qt::LeftButton);
    EXPECT_EQ(modals(), 2);
    // From 25 and 25 the new total of 60 raises each row to 30, using the card the rows already
    // hold.
    EXPECT_EQ(FastEnrolRowOf(*row(pottery, ann)).paid.card, m("30"));
    EXPECT_EQ(s.SCCard->text(), QStringLiteral("60.00"));
}

TEST_P(FastEnrolScreenTest, AFreeCourseCarriesNoTaxAndAWaitingRowTakesNoSpreadMoney)
{
    // The tax rate is still the 17.5 % of SetUp, so the missing tax comes from the fee of 0 and
    // not from the settings.
    const qint32 openDay = pricedCourse(QStringLiteral("Open Day"), QStringLiteral("0"));
    const qint32 full = pricedCourse(QStringLiteral("Welding"), QStringLiteral("80"), 1);
    enrol(full, contact(QStringLiteral("Other")));
    const qint32 ann = contact(QStringLiteral("Lee")), bob = contact(QStringLiteral("Ray"));
    // Set ahead of the press that adds Bob, where the full course brings up the question and then
    // the options.
    m_responder.answerMessage(dlg::Yes);
    m_responder.onModal(QStringLiteral("frmWaitList"),
                        [](QDialog* d) { qobject_cast<frmWaitList*>(d)->ExitBtn->click(); });
    frmFastEnroll& s = openWithRows(openDay, {ann});
    // Moves the tick from the free course to the full one, so Bob is paired with the full one
    // only.
    tick(QStringLiteral("?%1").arg(openDay));
    tick(QStringLiteral("?%1").arg(full));
    s.ContactList->deselectAll();
    pick(bob);
    add();
    ctl::ListItem* free = row(openDay, ann);
    ctl::ListItem* waiting = row(full, bob);
    ASSERT_NE(free, nullptr);
    ASSERT_NE(waiting, nullptr);
    // A plain zero instead of "VAT @ 17.50%": the row carries neither the name nor the rate.
    EXPECT_EQ(free->subItem(4), QStringLiteral("0.00"));
    choose(free);
    EXPECT_EQ(s.TaxName->text(), QString());
    EXPECT_EQ(s.TaxRate->text(), QStringLiteral("0.00"));
    EXPECT_EQ(s.TotalAmountDue->text(), QStringLiteral("0.00"));

    // Both chosen: the waiting row takes nothing of a total, the free row nothing above its due.
    choose(waiting, true);
    m_responder.clear();
    // None of the 30 can be placed, as one row has nothing due and the other is only waiting. All
    // of it is reported as too high.
    s.SCash->setText(QStringLiteral("30"));
    QTest::mouseClick(s.Command1, Qt::LeftButton);
    EXPECT_EQ(FastEnrolRowOf(*waiting).paid.total(), Currency());
    // A waiting row's cash column stays empty, where an unpaid ordinary row would show 0.00.
    EXPECT_EQ(waiting->subItem(5), QString());
    EXPECT_EQ(FastEnrolRowOf(*free).paid.cash, Currency());
    // Compares the title only, the part before the bar. With no message, value(0) gives an empty
    // string and the check fails without reading past the end.
    EXPECT_EQ(shown(m_responder).value(0).section(u'|', 0, 0), QStringLiteral("Boundary limits"));

    QTest::mouseClick(s.OkBtn, Qt::LeftButton);
    EXPECT_EQ(s.EnrollInfo->count(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT TaxName FROM StudentsEnrolled WHERE ContactRef = ?"), {ann}).toString(),
              QString());
    // The rate is stored as 0 along with the empty name, so the free course's enrolment carries no
    // tax in the database either.
    EXPECT_EQ(Currency::fromVariant(
                  value(QStringLiteral("SELECT TaxRate FROM StudentsEnrolled WHERE ContactRef = ?"), {ann})),
              Currency());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM WaitingList WHERE ContactRef = ?"), {bob}), 1);
}

TB_ENGINE_TESTS(FastEnrolScreenTest);
TB_ENGINE_TESTS(FastEnrolSpreadTest);

} // namespace
