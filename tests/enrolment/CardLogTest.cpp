/*
 * Exercises the card payment log against rows written straight into CreditCardTransaction. Each
 * test stores its payments first and opens the log afterwards, because opening is what fills the
 * list for the default dates. It then reads the list's cells, ticks rows or presses buttons as a
 * user would, and checks PaymentCleared in the table and not on the screen. Questions and modal
 * dialogs are answered by m_responder, so an answer or handler has to be set before the click that
 * leads to it.
 */
#include "courses/CourseScreenSupport.h"

#include "core/DecodeDateFunc.h"
#include "core/RightsAreas.h"
#include "core/System.h"
#include "enrolment/frmCreditCardLog.h"
#include "platform/controls/DatePicker.h"

#include <QDate>

using namespace coursetest;

namespace {

class CardLogTest : public CourseScreenTest {
protected:
    // Without a ready base set-up no course or contact is stored, and both keys stay 0.
    void SetUp() override
    {
        CourseScreenTest::SetUp();
        if (!m_ready)
            return;
        m_course = course(QStringLiteral("Pottery"));
        m_student = contact(QStringLiteral("Smith"));
    }
    // Stores one payment and returns its key. The date counts back from today, so the tests do not
    // depend on the day they run. In cleared, 0 is open and -1 is cleared.
    qint32 payment(qint32 daysAgo, const char* amount, const QString& number = QStringLiteral("xxxxxxxxxxxx1111"),
                   const QString& address = QStringLiteral("1 High St"), qint32 cleared = 0)
    {
        return insert(QStringLiteral("INSERT INTO CreditCardTransaction (CourseRef, ContactRef, DateTrn, AmountPaid, "
                                     "CardHolderName, CardHolderAddr, CardType, CardNumber, PaymentCleared) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING CreditCardRef"),
                      {m_course, m_student, DateToLong(QDate::currentDate().addDays(-daysAgo)),
                       QString::fromLatin1(amount), QStringLiteral("Ann Smith"), address, QStringLiteral("Visa"),
                       number, cleared});
    }
    // Reads the stored flag, so a tick that was only changed on the screen does not count.
    qint64 cleared(qint32 key)
    {
        return count(QStringLiteral("SELECT PaymentCleared FROM CreditCardTransaction WHERE CreditCardRef = ?"), {key});
    }
    std::unique_ptr<frmCreditCardLog> open()
    {
        auto log = std::make_unique<frmCreditCardLog>();
        // Shown without a modal loop, so the test goes on and can work the screen itself.
        log->show();
        return log;
    }
    // The user's tick.
    static void tick(ctl::ListItem* item, bool on) { item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked); }

    qint32 m_course = 0;
    qint32 m_student = 0;
};

TEST_P(CardLogTest, ListsTheLastEightDaysWithTheirColumns)
{
    // System value 2 is the sign put before the amount, as in "£25.50" below. It is set before the
    // log builds its rows.
    SetSystemValue(2, QStringLiteral("£"));
    const qint32 today = payment(0, "25.50", QStringLiteral("xxxxxxxxxxxx1111"), QStringLiteral("1 High St\r\nLeeds"));
    // This address breaks with a bare line feed and the one above with a carriage return and line
    // feed; both must read as one line joined by ", ".
    const qint32 weekAgo = payment(7, "10", QStringLiteral("xxxxxxxxxxxx1111"), QStringLiteral("Flat 2\nYork"));
    // Today counts as the first of the eight days, so 0 to 7 days ago are listed and 8 is just
    // outside. Only two rows are expected.
    payment(8, "99");
    auto log = open();
    EXPECT_EQ(log->windowTitle(), QStringLiteral("Credit Card Payment History"));
    ASSERT_EQ(log->CreditView->count(), 2);
    // By date: a week ago first.
    ctl::ListItem* first = log->CreditView->itemAt(1);
    ctl::ListItem* second = log->CreditView->itemAt(2);
    EXPECT_EQ(first->key(), QStringLiteral("?%1").arg(weekAgo));
    EXPECT_EQ(first->subItem(3), QStringLiteral("Flat 2, York"));
    EXPECT_EQ(second->key(), QStringLiteral("?%1").arg(today));
    EXPECT_EQ(second->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(second->subItem(1), QStringLiteral("£25.50"));
    EXPECT_EQ(second->subItem(2), QStringLiteral("Ann Smith"));
    EXPECT_EQ(second->subItem(3), QStringLiteral("1 High St, Leeds"));
    EXPECT_EQ(second->subItem(4), QStringLiteral("Visa"));
    EXPECT_EQ(second->subItem(5), QStringLiteral("Pottery"));
    EXPECT_EQ(second->subItem(6), QStringLiteral("Ann Smith"));
    EXPECT_EQ(log->CreditView->headerItem()->text(7), QStringLiteral("Card Number"));
}

TEST_P(CardLogTest, WholeNumbersShowOnlyToTheAreasFullLevel)
{
    payment(0, "5", QStringLiteral("4111111111111111"));
    payment(0, "6", QStringLiteral("xxxxxxxxxxxx4444"));
    // Level 0 shows the first number with all but its last four digits masked, level 9 shows it
    // whole. The second number was stored masked and reads the same at both.
    for (const auto& [level, shownNumber] : {std::pair{'0', "xxxxxxxxxxxx1111"}, std::pair{'9', "4111111111111111"}}) {
        rights({{RightsArea::CardLogFullNumbers, level}});
        auto log = open();
        ASSERT_EQ(log->CreditView->count(), 2);
        EXPECT_EQ(log->CreditView->itemAt(1)->subItem(7), QLatin1String(shownNumber));
        // Bold marks a row whose stored number is whole, at either level, so it tells of the
        // stored number even where the shown one is masked.
        EXPECT_TRUE(log->CreditView->itemAt(1)->isBold());
        EXPECT_EQ(log->CreditView->itemAt(2)->subItem(7), QStringLiteral("xxxxxxxxxxxx4444"));
        EXPECT_FALSE(log->CreditView->itemAt(2)->isBold());
        log->done(0);
    }
}

TEST_P(CardLogTest, UpdateClearsTheTickedAndUntickingUndoesNothing)
{
    const qint32 a = payment(1, "5");
    const qint32 b = payment(1, "6");
    // Stored as cleared, so its row opens ticked. Unticking it below must leave the stored -1
    // alone.
    const qint32 c = payment(2, "7", QStringLiteral("xxxx"), QStringLiteral("x"), -1);
    auto log = open();
    EXPECT_TRUE(log->CreditView->item(QStringLiteral("?%1").arg(c))->isChecked());
    tick(log->CreditView->item(QStringLiteral("?%1").arg(a)), true);
    tick(log->CreditView->item(QStringLiteral("?%1").arg(c)), false);
    click(log.get(), "OkBtn");
    EXPECT_EQ(cleared(a), -1);
    EXPECT_EQ(cleared(b), 0);
    EXPECT_EQ(cleared(c), -1);
    // Nothing left to ask about.
    click(log.get(), "CanBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty());
    EXPECT_FALSE(log->isVisible());
}

TEST_P(CardLogTest, FromAfterToIsSwappedAndListedAgain)
{
    // Twenty days ago is outside the default dates, so the list starts empty, but inside the range
    // of 30 to 3 days ago that the swap gives.
    payment(20, "5");
    auto log = open();
    EXPECT_EQ(log->CreditView->count(), 0);
    const QDate today = QDate::currentDate();
    log->FromDate->setValue(today.addDays(-3));
    log->ToDate->setValue(today.addDays(-30));
    // The handler is called directly, after both dates are set, so it sees the reversed pair at
    // once.
    log->Dates_LostFocus();
    EXPECT_EQ(log->FromDate->value(), today.addDays(-30));
    EXPECT_EQ(log->ToDate->value(), today.addDays(-3));
    EXPECT_EQ(log->CreditView->count(), 1);
}

// One answer to the exit question, whether the log then stays open, and the PaymentCleared value
// expected in the table.
struct ExitCase {
    int answer;
    bool stays;
    qint64 stored;
};

TEST_P(CardLogTest, ExitWithATickAsksAndDoesAsAnswered)
{
    for (const ExitCase& c :
         {ExitCase{dlg::Cancel, true, 0}, ExitCase{dlg::No, false, 0}, ExitCase{dlg::Yes, false, -1}}) {
        // Only this turn's payment may be in the table, since the row is taken by its position
        // below.
        exec(QStringLiteral("DELETE FROM CreditCardTransaction"));
        const qint32 key = payment(0, "5");
        auto log = open();
        tick(log->CreditView->itemAt(1), true);
        m_responder.clear();
        m_responder.answerMessage(c.answer);
        click(log.get(), "CanBtn");
        EXPECT_EQ(shown(m_responder),
                  QStringList{QStringLiteral("Warning|Some of the data has changed.\nOkay to update before exiting?")});
        EXPECT_EQ(log->isVisible(), c.stays) << c.answer;
        EXPECT_EQ(cleared(key), c.stored) << c.answer;
        // After Cancel the log is still open, so it is closed here before the next turn opens
        // another.
        log->done(0);
    }
}

TEST_P(CardLogTest, TheToolOpensTheLog)
{
    bool opened = false;
    // Registered before the tool runs, because the tool shows the log modally. If no such dialog
    // comes, opened stays false and the test fails.
    m_responder.onModal(QStringLiteral("frmCreditCardLog"), [&](QDialog* d) {
        opened = d->windowTitle() == QStringLiteral("Credit Card Payment History");
    });
    EXPECT_TRUE(RunRegisteredTool(QStringLiteral("ID_CreditCardPayments")));
    EXPECT_TRUE(opened);
}

TB_ENGINE_TESTS(CardLogTest);

} // namespace
