// Copies of the program taking payments from one student at the same moment, each on its own
// connection: every payment logged is in the stored totals, and none takes them past the due.
#include "CourseTestSupport.h"

#include "courses/data/CourseODBC_p.h"

#include <atomic>
#include <barrier>
#include <thread>

using namespace coursetest;

namespace {

// Each test enrols one student, then runs three rounds: clear() empties the log and the totals,
// payAtOnce() sends three payments together, and the outcomes, the number of log rows and the sums
// are checked. The queries on StudentsEnrolled name no student, so a test here must enrol exactly
// one.
class PaymentRaceTest : public CourseDbTest {
protected:
    static Currency m(const char* text) { return Currency::fromText(QString::fromLatin1(text)); }
    Currency money(const QString& sql) { return Currency::fromVariant(value(sql)); }

    // Three copies at once, each paying 10.00 of another kind (cash, cheque, card); their outcomes.
    QList<PaymentOutcome> payAtOnce(qint32 courseRef, qint32 contactRef, Currency fee)
    {
        // This sizes both the barrier and the outcomes, and must equal the number of threads
        // started below: with fewer threads the barrier would never open.
        constexpr int copies = 3;
        std::barrier start(copies);
        std::array<PaymentOutcome, copies> outcomes{};
        std::atomic<int> failures{0};
        const ado::ConnectionSettings settings = m_settings;
        const auto copy = [&](int which) {
            try {
                // Opened inside the thread, so no two copies share a connection.
                ado::Connection c;
                c.open(settings);
                // Only the keys and the fee are filled in, so nothing here tells a copy what the
                // other two have paid.
                StudentAccount account;
                account.courseRef = courseRef;
                account.contactRef = contactRef;
                account.basicFee = fee;
                PaymentLog payment;
                payment.courseRef = courseRef;
                payment.contactRef = contactRef;
                payment.date = 20260105;
                (which == 0 ? payment.paid.cash : which == 1 ? payment.paid.cheque : payment.paid.card) = m("10");
                // Waits until all three are connected and have their payment ready, so a slow
                // connect does not spread the transactions out.
                start.arrive_and_wait();
                ado::Transaction tx(c);
                // Each thread writes its own element, so the array needs no lock; it is read only
                // after the joins.
                outcomes[size_t(which)] = coursedb::recordPayment(c, account, {}, payment, {});
                tx.commit();
                c.close();
            } catch (const std::exception& e) {
                // An exception leaving a thread's function would end the whole test program, so it
                // is counted and reported here.
                ++failures;
                ADD_FAILURE() << e.what();
            }
        };
        std::thread a(copy, 0), b(copy, 1), d(copy, 2);
        a.join();
        b.join();
        d.join();
        EXPECT_EQ(failures, 0);
        return {outcomes.begin(), outcomes.end()};
    }
    // The stored totals against the payment log, kind by kind.
    void totalsMatchTheLog(const char* expected)
    {
        // COALESCE turns the NULL sum of an empty log into 0, so the comparison also holds with no
        // payments.
        EXPECT_EQ(money(QStringLiteral("SELECT AmountPaid FROM StudentsEnrolled")),
                  money(QStringLiteral("SELECT COALESCE(SUM(MoneyPaid), 0) FROM Transactions")));
        EXPECT_EQ(money(QStringLiteral("SELECT ChequePaid FROM StudentsEnrolled")),
                  money(QStringLiteral("SELECT COALESCE(SUM(ChequePaid), 0) FROM Transactions")));
        EXPECT_EQ(money(QStringLiteral("SELECT CCardPaid FROM StudentsEnrolled")),
                  money(QStringLiteral("SELECT COALESCE(SUM(CCardPaid), 0) FROM Transactions")));
        // Checked against a fixed sum as well, since totals and log would still agree if a payment
        // were missing from both.
        EXPECT_EQ(money(QStringLiteral("SELECT AmountPaid + ChequePaid + CCardPaid FROM StudentsEnrolled")),
                  m(expected));
    }
    // Returns the contact's key and leaves the course's in m_course. Discount and tax rate are 0,
    // so the fee alone is what is due.
    qint32 student(const char* fee)
    {
        const qint32 c = course(QStringLiteral("Pottery"));
        const qint32 who = contact(QStringLiteral("Lee"));
        exec(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, Discount, AmountPaid, "
                            "ChequePaid, CCardPaid, TaxRate) VALUES (?, ?, ?, 0, 0, 0, 0, 0)"),
             {c, who, QString::fromLatin1(fee)});
        m_course = c;
        return who;
    }
    void clear()
    {
        exec(QStringLiteral("UPDATE StudentsEnrolled SET AmountPaid = 0, ChequePaid = 0, CCardPaid = 0"));
        exec(QStringLiteral("DELETE FROM Transactions"));
    }
    qint32 m_course = 0;
};

// Three payments of 10.00 make 30.00, well under the fee of 100.00, so none may be refused. A
// payment overwritten by another would leave the totals short of 30.00.
TEST_P(PaymentRaceTest, ThreeCopiesPayingAtOnceLoseNoPayment)
{
    const qint32 lee = student("100");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        clear();
        const QList<PaymentOutcome> outcomes = payAtOnce(m_course, lee, m("100"));
        EXPECT_EQ(outcomes.count(PaymentOutcome::Recorded), 3);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 3);
        totalsMatchTheLog("30");
    }
}

TEST_P(PaymentRaceTest, APaymentThatOthersMadeTooMuchIsRefused)
{
    // 25.00 due: whichever copy comes last would take the totals to 30.00.
    const qint32 lee = student("25");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        clear();
        // Which copy is refused changes from run to run, so outcomes are counted, not looked up by
        // thread. Two payments make 20.00, within the 25.00 due; the third is the one too many.
        const QList<PaymentOutcome> outcomes = payAtOnce(m_course, lee, m("25"));
        EXPECT_EQ(outcomes.count(PaymentOutcome::Recorded), 2);
        EXPECT_EQ(outcomes.count(PaymentOutcome::OverPaid), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 2);
        totalsMatchTheLog("20");
    }
}

TB_ENGINE_TESTS(PaymentRaceTest);

} // namespace
