/*
 * Tests fast enrolment: a list of student rows is priced, edited and passed to Course_FastEnroll,
 * which writes a row's enrolment or waiting-list entry, card details and payment log together and
 * takes the row off the list. It returns true once no row is left; a refused or failed row stays
 * listed with nothing of it written. The fixture builds and edits the rows, and the tests read the
 * tables back with SQL. Failures come from a fault injector on the connection, and rival users
 * from a second connection that holds a lock. One test calls Course_RecordPayment directly, for a
 * single payment.
 */
#include "CourseTestSupport.h"

#include "core/DecodeDateFunc.h"
#include "core/System.h"
#include "platform/ado/Dialect.h"

#include <QDate>
#include <QFile>

#include <atomic>

using namespace coursetest;

namespace {

// A test first stores its course and contacts, then makes a row with row() and alters it with
// change(). Pricing happens once, in row(); the fixture does not price a row again after an edit.
class FastEnrolTest : public CourseDbTest {
protected:
    void SetUp() override
    {
        CourseDbTest::SetUp();
        LoadSystemValues();
    }
    static Currency m(const char* text) { return Currency::fromText(QString::fromLatin1(text)); }
    // The quotes make Limit a plain column name, since LIMIT is a keyword in several SQL dialects.
    // A limit of 0, the default, acts as no limit: tests that leave it out enrol three students on
    // one course.
    qint32 pricedCourse(const QString& title, const QString& fee, qint32 limit = 0)
    {
        const qint32 c = course(title);
        exec(QStringLiteral("UPDATE Courses SET Fee = ?, \"Limit\" = ? WHERE CourseRef = ?"), {fee, limit, c});
        return c;
    }
    // A row as the fast-enrolment screen makes it, priced by the preview.
    ctl::ListItem* row(ctl::ListView& list, qint32 courseRef, qint32 contactRef)
    {
        ctl::ListItem* item = list.addItem(FastEnrolKey(courseRef, contactRef), QStringLiteral("Student"));
        FastEnrolRow r;
        r.courseRef = courseRef;
        r.contactRef = contactRef;
        SetFastEnrolRow(*item, r);
        // The preview puts the whole fee in cash. A row left unedited therefore pays 25.50 in cash
        // for a 25.50 course, and a test that wants a card payment has to change the cash amount
        // as well.
        ADO_Course_DummyEnrollStudent(courseRef, contactRef, *item);
        return item;
    }
    // The edit works on a copy, so nothing reaches the item until SetFastEnrolRow() stores it
    // back. Fields that the edit leaves alone keep their values, including the cash amount set by
    // the preview.
    void change(ctl::ListItem* item, const std::function<void(FastEnrolRow&)>& edit)
    {
        FastEnrolRow r = FastEnrolRowOf(*item);
        edit(r);
        SetFastEnrolRow(*item, r);
    }
    // Other checks search shown and logged text for 4111, the start of this number. If the number
    // changes, those searches must change with it, or they would pass without checking anything.
    static CardDetails card(const QString& holder = QStringLiteral("A Holder"))
    {
        CardDetails c;
        c.holderName = holder;
        c.holderAddr = QStringLiteral("1 High St");
        c.type = QStringLiteral("Visa");
        c.number = QStringLiteral("4111111111111111");
        c.issueNo = QStringLiteral("2");
        c.validFrom = 20240101;
        c.validTo = 20271231;
        return c;
    }
    // Turns the database value into a Currency so that amounts are compared as amounts, whatever
    // type or number of decimals the engine returns.
    Currency money(const QString& sql, const QVariantList& params = {})
    {
        return Currency::fromVariant(value(sql, params));
    }
    qint32 today() const { return DateToLong(QDate::currentDate()); }
};

TEST_P(FastEnrolTest, ACardPaymentAndAWaitingRowAreStoredAndLeaveTheList)
{
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("25.50"));
    const qint32 full = pricedCourse(QStringLiteral("Welding"), QStringLiteral("80"), 1);
    const qint32 ann = contact(QStringLiteral("Lee")), bob = contact(QStringLiteral("Ray"));
    // This student takes the only place on the welding course, so Bob's row is made a waiting one.
    enrol(full, contact(QStringLiteral("Other")));
    SetSystemValue(10, QStringLiteral("Gift"));

    ctl::ListView list;
    change(row(list, pottery, ann), [](FastEnrolRow& r) {
        // The preview has already put 25.50 in cash; left there, the row would tender 51.00 for a
        // fee of 25.50.
        r.paid.cash = Currency();
        r.paid.card = m("25.50");
        r.card = card();
        r.receiptNo = QStringLiteral("R-7");
    });
    // The card number and code reach neither the key nor a shown column.
    for (int i = 1; i <= 23; ++i)
        EXPECT_FALSE(list.itemAt(1)->subItem(i).contains(QStringLiteral("4111"))) << i;
    EXPECT_FALSE(list.itemAt(1)->key().contains(QLatin1Char('@')));
    change(row(list, full, bob), [](FastEnrolRow& r) {
        r.waiting = true;
        r.keywords = QStringLiteral("evenings");
        r.latestDate = 20260301;
    });
    EXPECT_EQ(list.itemAt(2)->subItem(14), QStringLiteral("On Waiting List"));

    dlg::Responder responder;
    EXPECT_TRUE(Course_FastEnroll(list));
    EXPECT_TRUE(responder.messages().isEmpty());
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ?"), {pottery}), 1);
    EXPECT_EQ(money(QStringLiteral("SELECT CCardPaid FROM StudentsEnrolled WHERE ContactRef = ?"), {ann}), m("25.50"));
    EXPECT_EQ(value(QStringLiteral("SELECT ReceiptNo FROM StudentsEnrolled WHERE ContactRef = ?"), {ann}).toString(),
              QStringLiteral("R-7"));
    // The waiting row takes no payment, so it adds neither a card row nor a log row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CreditCardTransaction")), 1);
    const qint32 key = value(QStringLiteral("SELECT CreditCardRef FROM CreditCardTransaction")).toInt();
    EXPECT_EQ(money(QStringLiteral("SELECT AmountPaid FROM CreditCardTransaction")), m("25.50"));
    EXPECT_EQ(value(QStringLiteral("SELECT VCode FROM CreditCardTransaction")).toString(), QStringLiteral(""));
    EXPECT_EQ(value(QStringLiteral("SELECT CardNumber FROM CreditCardTransaction")).toString(),
              QStringLiteral("4111111111111111"));
    EXPECT_EQ(value(QStringLiteral("SELECT DateTrn FROM CreditCardTransaction")).toInt(), today());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 1);
    EXPECT_EQ(money(QStringLiteral("SELECT CCardPaid FROM Transactions")), m("25.50"));
    EXPECT_EQ(value(QStringLiteral("SELECT CreditCardRef FROM Transactions")).toInt(), key);
    EXPECT_EQ(value(QStringLiteral("SELECT Vouchers1Label FROM Transactions")).toString(), QStringLiteral("Gift"));
    EXPECT_EQ(
        value(QStringLiteral("SELECT Keywords FROM WaitingList WHERE CourseRef = ? AND ContactRef = ?"), {full, bob})
            .toString(),
        QStringLiteral("evenings"));
    EXPECT_EQ(value(QStringLiteral("SELECT LatestDate FROM WaitingList")).toInt(), 20260301);

    // The same pair waits once, with the latest keywords; a second card payment that day gets a
    // key of its own; a cash payment carries no card key, a card amount without details no card row.
    SetSystemValue(10, QStringLiteral("Token"));
    change(row(list, full, bob), [](FastEnrolRow& r) {
        r.waiting = true;
        r.keywords = QStringLiteral("weekends");
    });
    const qint32 cat = contact(QStringLiteral("Cat")), dan = contact(QStringLiteral("Dan"));
    change(row(list, pottery, cat), [](FastEnrolRow& r) {
        r.paid.cash = Currency();
        r.paid.card = m("10");
        r.card = card();
    });
    // Not edited, so Dan pays the previewed 25.50 in cash.
    row(list, pottery, dan);
    EXPECT_TRUE(Course_FastEnroll(list));
    // Bob's second waiting row replaced the keywords of the first instead of adding a row beside
    // it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM WaitingList")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT Keywords FROM WaitingList")).toString(), QStringLiteral("weekends"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT CreditCardRef) FROM CreditCardTransaction")), 2);
    EXPECT_NE(value(QStringLiteral("SELECT CreditCardRef FROM Transactions WHERE ContactRef = ?"), {cat}).toInt(), key);
    EXPECT_EQ(value(QStringLiteral("SELECT CreditCardRef FROM Transactions WHERE ContactRef = ?"), {dan}).toInt(), 0);
    EXPECT_EQ(money(QStringLiteral("SELECT MoneyPaid FROM Transactions WHERE ContactRef = ?"), {dan}), m("25.50"));
    // Labels stay as they stood when each payment was taken.
    EXPECT_EQ(value(QStringLiteral("SELECT Vouchers1Label FROM Transactions WHERE ContactRef = ?"), {ann}).toString(),
              QStringLiteral("Gift"));
    EXPECT_EQ(value(QStringLiteral("SELECT Vouchers1Label FROM Transactions WHERE ContactRef = ?"), {dan}).toString(),
              QStringLiteral("Token"));
}

TEST_P(FastEnrolTest, ACancelledFailureKeepsTheRowAndThoseBelowAndARerunEnrolsOnce)
{
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("40"));
    const qint32 ann = contact(QStringLiteral("Lee")), bob = contact(QStringLiteral("Ray")),
                 cat = contact(QStringLiteral("Cat"));
    ctl::ListView list;
    row(list, pottery, ann);
    change(row(list, pottery, bob), [](FastEnrolRow& r) {
        // 15 in cash and 25 by card make up the fee of 40, so this row needs a card row as well as
        // an enrolment and a log row.
        r.paid.cash = m("15");
        r.paid.card = m("25");
        // An apostrophe would end a quoted SQL text early if the name were pasted into the
        // statement.
        r.card = card(QStringLiteral("O'Brien"));
        r.receiptNo = QStringLiteral("O'Brien");
    });
    row(list, pottery, cat);

    dlg::Responder responder;
    // Captured by reference below, so the injector has to be removed before this counter goes out
    // of scope.
    std::atomic<int> logs{0};
    // The second row's payment log fails; the user cancels.
    ado::Connection::setFaultInjector([&logs](const QString& sql) {
        // The count rises only for inserts into Transactions, because && skips its right side for
        // other statements. Ann's insert makes it 1 and passes; Bob's makes it 2 and fails.
        return sql.startsWith(QStringLiteral("INSERT INTO Transactions")) && ++logs == 2;
    });
    // Cancel ends the run at Bob's row, so Cat's row below is not tried.
    responder.answerMessage(dlg::Cancel);
    EXPECT_FALSE(Course_FastEnroll(list));
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(listItems(list), (QStringList{FastEnrolKey(pottery, bob) + QStringLiteral("=Student"),
                                            FastEnrolKey(pottery, cat) + QStringLiteral("=Student")}));
    // The failed log insert takes Bob's enrolment and card row with it. Only Ann's payment
    // remains, and it was in cash, so there are no card rows at all.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE ContactRef = ?"), {bob}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CreditCardTransaction")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 1);

    EXPECT_TRUE(Course_FastEnroll(list));
    EXPECT_EQ(list.count(), 0);
    // A single enrolment and a single log row for Bob show that the failed attempt left nothing
    // behind for the rerun to double.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE ContactRef = ?"), {bob}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE ContactRef = ?"), {bob}), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT ReceiptNo FROM Transactions WHERE ContactRef = ?"), {bob}).toString(),
              QStringLiteral("O'Brien"));
    EXPECT_EQ(value(QStringLiteral("SELECT CardHolderName FROM CreditCardTransaction")).toString(),
              QStringLiteral("O'Brien"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")), 3);
}

TEST_P(FastEnrolTest, AnEnrolledPairKeepsItsFeeAndGainsOnlyWhatItStillOwes)
{
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("40"));
    const qint32 ann = contact(QStringLiteral("Lee")), bob = contact(QStringLiteral("Ray")),
                 cat = contact(QStringLiteral("Cat"));
    ctl::ListView list;
    for (qint32 who : {ann, bob, cat})
        row(list, pottery, who)->setSubItem(1, QStringLiteral("Pottery"));
    change(list.itemAt(3), [](FastEnrolRow& r) { r.paid.cash = m("30"); });
    // Ann and Cat are enrolled meanwhile at 35, 5 of it paid: 30 still owed. Ann's row pays 40.
    for (qint32 who : {ann, cat})
        ASSERT_EQ(ADO_Course_EnrollStudent(pottery, who), EnrolOutcome::Enrolled);
    // This needs no WHERE: only Ann and Cat are enrolled at this point. Bob is enrolled later, at
    // the course fee of 40.
    exec(QStringLiteral("UPDATE StudentsEnrolled SET AmountPaid = 5, BasicFee = 35"));

    dlg::Responder responder;
    // Ann tenders 40 against 30 owed and is refused. Cat tenders 30, and 5 + 30 reaches the stored
    // fee of 35. Bob is new and pays 40. The result is false because one row is left, though the
    // other two went through.
    EXPECT_FALSE(Course_FastEnroll(list));
    EXPECT_EQ(shown(responder), QStringList{QStringLiteral("Warning|Amount tendered exceeds the amount due\n"
                                                           "No Action Taken for:\nStudent - Pottery")});
    // Ann's row stays, nothing of it written; the rows below went on.
    EXPECT_EQ(listItems(list), QStringList{FastEnrolKey(pottery, ann) + QStringLiteral("=Student")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")), 3);
    EXPECT_EQ(money(QStringLiteral("SELECT BasicFee FROM StudentsEnrolled WHERE ContactRef = ?"), {ann}), m("35"));
    EXPECT_EQ(money(QStringLiteral("SELECT AmountPaid FROM StudentsEnrolled WHERE ContactRef = ?"), {ann}), m("5"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE ContactRef = ?"), {ann}), 0);
    EXPECT_EQ(money(QStringLiteral("SELECT AmountPaid FROM StudentsEnrolled WHERE ContactRef = ?"), {bob}), m("40"));
    // The fee stored at enrolment stands; writing the course's 40 here would leave Cat owing 5
    // after paying in full.
    EXPECT_EQ(money(QStringLiteral("SELECT BasicFee FROM StudentsEnrolled WHERE ContactRef = ?"), {cat}), m("35"));
    EXPECT_EQ(money(QStringLiteral("SELECT AmountPaid FROM StudentsEnrolled WHERE ContactRef = ?"), {cat}), m("35"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 2);

    // Paying what is still owed goes through.
    change(list.itemAt(1), [](FastEnrolRow& r) { r.paid.cash = m("30"); });
    responder.clear();
    EXPECT_TRUE(Course_FastEnroll(list));
    EXPECT_TRUE(responder.messages().isEmpty());
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(money(QStringLiteral("SELECT AmountPaid FROM StudentsEnrolled WHERE ContactRef = ?"), {ann}), m("35"));
}

TEST_P(FastEnrolTest, ThePaymentScreensPaymentIsWrittenWholeOrNotAtAll)
{
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("100"));
    const qint32 ann = contact(QStringLiteral("Lee"));
    ASSERT_EQ(ADO_Course_EnrollStudent(pottery, ann), EnrolOutcome::Enrolled);
    // The account sets no paid amounts, so the 30 found in StudentsEnrolled afterwards comes from
    // the payment.
    StudentAccount account;
    account.courseRef = pottery;
    account.contactRef = ann;
    account.basicFee = m("100");
    account.receiptNo = QStringLiteral("R2");
    PaymentLog payment;
    payment.courseRef = pottery;
    payment.contactRef = ann;
    payment.date = 20250110;
    payment.receiptNo = QStringLiteral("R2");
    payment.paid.card = m("30");

    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("INSERT INTO Transactions"), responder);
    // A card payment touches three tables. With the log insert failing, neither the paid amount on
    // the enrolment nor the card row may remain.
    EXPECT_EQ(Course_RecordPayment(account, {}, payment, card()), PaymentOutcome::Failed);
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(money(QStringLiteral("SELECT CCardPaid FROM StudentsEnrolled")), Currency());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CreditCardTransaction")), 0);

    PaymentSplit stored;
    EXPECT_EQ(Course_RecordPayment(account, {}, payment, card(), &stored), PaymentOutcome::Recorded);
    EXPECT_EQ(stored.card, m("30"));
    EXPECT_EQ(money(QStringLiteral("SELECT CCardPaid FROM StudentsEnrolled")), m("30"));
    EXPECT_EQ(value(QStringLiteral("SELECT CreditCardRef FROM Transactions")).toInt(),
              value(QStringLiteral("SELECT CreditCardRef FROM CreditCardTransaction")).toInt());
    EXPECT_EQ(value(QStringLiteral("SELECT DateTrn FROM Transactions")).toInt(), 20250110);
}

TEST_P(FastEnrolTest, TwoUsersOnTheLastPlaceOneIsRefusedAndWritesNothing)
{
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("40"), 10);
    // Nine of the ten places are taken, so exactly one is left when the row is priced.
    for (int i = 0; i < 9; ++i)
        enrol(pottery, contact(QStringLiteral("S%1").arg(i)));
    const qint32 mine = contact(QStringLiteral("Mine")), theirs = contact(QStringLiteral("Theirs"));
    ctl::ListView list;
    row(list, pottery, mine);

    // The other copy of the program takes the last place on its own connection: it holds the
    // course while this one tries, and commits a moment later.
    tbtest::HeldByAnotherCopy other(m_settings, [&](ado::Connection& c) {
        // The course row is locked before counting, so that two copies taking the same lock cannot
        // both count 9 and both insert. Here the count is 9, the insert brings it to 10, and this
        // copy then has to see the committed 10.
        ado::lockRowForUpdate(c, QStringLiteral("Courses"), QStringLiteral("CourseRef"), pottery);
        const int n
            = c.scalar(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ?"), {pottery}).toInt();
        if (n < 10)
            c.execute(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef) VALUES (?, ?)"),
                      {pottery, theirs});
    });
    dlg::Responder responder;
    // The result is kept and judged after committed(): if the other copy had not committed, the
    // outcome here would prove nothing about the race.
    const bool done = Course_FastEnroll(list);
    ASSERT_TRUE(other.committed());
    EXPECT_FALSE(done);
    EXPECT_EQ(shown(responder),
              QStringList{QStringLiteral("Course Enrollment|This Course has a max limit of 10 enrollments.")});
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ?"), {pottery}), 10);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE ContactRef = ?"), {mine}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 0);
}

TEST_P(FastEnrolTest, AFailedCardPaymentNeverShowsOrLogsTheCardNumber)
{
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("40"));
    const qint32 ann = contact(QStringLiteral("Lee"));
    ctl::ListView list;
    change(row(list, pottery, ann), [](FastEnrolRow& r) {
        r.paid.cash = Currency();
        r.paid.card = m("40");
        r.card = card();
    });
    dlg::Responder responder;
    // The statement that fails is the one carrying the card number, so an error text that quoted
    // its values would show it.
    failStatementsStartingWith(QStringLiteral("INSERT INTO CreditCardTransaction"), responder);
    EXPECT_FALSE(Course_FastEnroll(list));
    ado::Connection::setFaultInjector({});
    ASSERT_EQ(responder.messages().size(), 1);
    for (const dlg::Asked& a : responder.messages())
        EXPECT_FALSE((a.title + a.text).contains(QStringLiteral("4111")));
    QFile log(m_folder->file(QStringLiteral("log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    // This proves that the failure was logged at all; in an empty log the search for 4111 would
    // find nothing and pass without meaning.
    EXPECT_TRUE(logged.contains("ADO_Course_FastEnroll"));
    EXPECT_FALSE(logged.contains("4111"));
    EXPECT_EQ(list.count(), 1);
    EXPECT_FALSE(list.itemAt(1)->key().contains(QStringLiteral("4111")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")), 0);
}

// Rows listed, then another copy deleted a course and a contact: E&NROL writes nothing for
// their rows, which stay listed and are named once each; the other rows are enrolled.
TEST_P(FastEnrolTest, RowsOfACourseOrContactDeletedMeanwhileStayListedAndWriteNothing)
{
    const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("40"));
    const qint32 welding = pricedCourse(QStringLiteral("Welding"), QStringLiteral("80"));
    const qint32 ann = contact(QStringLiteral("Lee")), bob = contact(QStringLiteral("Ray"), QStringLiteral("Bob"));
    const qint32 gil = contact(QStringLiteral("Gone"), QStringLiteral("Gil"));
    ctl::ListView list;
    // The texts set here are the ones the warnings quote: the item's own text names the contact
    // and column 1 names the course.
    const auto listed = [&](qint32 courseRef, const char* courseText, qint32 contactRef, const char* contactText,
                            bool waiting) {
        ctl::ListItem* item = row(list, courseRef, contactRef);
        item->setText(QLatin1String(contactText));
        item->setSubItem(1, QLatin1String(courseText));
        if (waiting)
            change(item, [](FastEnrolRow& r) { r.waiting = true; });
    };
    // Two rows share the pottery course, yet it is to be named once. Ann appears in a refused and
    // in an accepted row, so a missing course must not rule out the contact elsewhere. Two rows
    // are waiting ones because they need the same checks as the paying rows.
    listed(pottery, "Pottery", ann, "Lee, Ann", false);
    listed(pottery, "Pottery", bob, "Ray, Bob", true);
    listed(welding, "Welding", gil, "Gone, Gil", true);
    listed(welding, "Welding", ann, "Lee, Ann", false);
    exec(QStringLiteral("DELETE FROM Courses WHERE CourseRef = ?"), {pottery});
    exec(QStringLiteral("DELETE FROM Contacts WHERE ContactRef = ?"), {gil});

    dlg::Responder responder;
    EXPECT_FALSE(Course_FastEnroll(list));
    EXPECT_EQ(shown(responder),
              (QStringList{
                  QStringLiteral("Warning|The course 'Pottery' has been deleted\nSkipping enrollments for this course"),
                  QStringLiteral("Warning|The details of 'Gone, Gil' have been deleted\nEnrollment skipped")}));
    QStringList left;
    for (ctl::ListItem* item : list.items())
        left << item->text() + QStringLiteral(" - ") + item->subItem(1);
    EXPECT_EQ(left, (QStringList{QStringLiteral("Lee, Ann - Pottery"), QStringLiteral("Ray, Bob - Pottery"),
                                 QStringLiteral("Gone, Gil - Welding")}));
    // Only the last row, Ann on welding, is enrolled; the skipped rows above it do not stop the
    // run.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef = ?"),
                    {welding, ann}),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE CourseRef = ? OR ContactRef = ?"),
                    {pottery, gil}),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM WaitingList")), 0);
}

// Another copy deletes the course or the contact on its own connection, holding its
// transaction a moment while this one presses E&NROL: this one waits, then finds it gone.
TEST_P(FastEnrolTest, ADeleteRacingTheEnrolmentLeavesNoRowNamingTheDeletedKey)
{
    // The course flag picks the table and key that the other copy deletes, and the message is the
    // exact warning expected for that case.
    const struct {
        const char* name;
        bool course;
        const char* message;
    } cases[] = {
        {"course", true, "Warning|The course 'Pottery' has been deleted\nSkipping enrollments for this course"},
        {"contact", false, "Warning|The details of 'Lee, Ann' have been deleted\nEnrollment skipped"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const qint32 pottery = pricedCourse(QStringLiteral("Pottery"), QStringLiteral("40"));
        const qint32 ann = contact(QStringLiteral("Lee"));
        ctl::ListView list;
        ctl::ListItem* item = row(list, pottery, ann);
        item->setText(QStringLiteral("Lee, Ann"));
        item->setSubItem(1, QStringLiteral("Pottery"));

        // Table and column names cannot be bound as parameters, so they are put into the text from
        // these fixed strings; the key itself is bound.
        const QString table = k.course ? QStringLiteral("Courses") : QStringLiteral("Contacts");
        const QString column = k.course ? QStringLiteral("CourseRef") : QStringLiteral("ContactRef");
        const qint32 gone = k.course ? pottery : ann;
        tbtest::HeldByAnotherCopy other(m_settings, [&](ado::Connection& c) {
            // The lock is taken before the deletes and held until the commit. An enrolment that
            // did not wait for it could add a row naming a key that is about to vanish.
            ado::lockRowForUpdate(c, table, column, gone);
            // Enrolments go before the record they name. In these cases there are none yet, so
            // this delete finds no rows.
            c.execute(QStringLiteral("DELETE FROM StudentsEnrolled WHERE %1 = ?").arg(column), {gone});
            c.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, column), {gone});
        });
        dlg::Responder responder;
        const bool done = Course_FastEnroll(list);
        ASSERT_TRUE(other.committed());
        EXPECT_FALSE(done);
        EXPECT_EQ(shown(responder), QStringList{QLatin1String(k.message)});
        EXPECT_EQ(list.count(), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 0);
        // Both cases use the same database. The course case leaves its contact behind and the
        // contact case its course, so both tables are cleared.
        exec(QStringLiteral("DELETE FROM Courses"));
        exec(QStringLiteral("DELETE FROM Contacts"));
    }
}

TB_ENGINE_TESTS(FastEnrolTest);

} // namespace
