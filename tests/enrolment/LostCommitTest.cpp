#include "CommitRelay.h"
#include "courses/CourseScreenSupport.h"

#include "contacts/ContactModule.h"
#include "contacts/ContactODBC.h"
#include "core/DbRetry.h"
#include "enrolment/frmStudentInfo.h"
#include "platform/OdbcSandbox.h"

using namespace coursetest;

namespace {

const QString kLostCommitQuestion = QStringLiteral("Unable to perform requested database operation, you can retry "
                                                   "the pending operation or cancel.\n\n")
                                    + ConnectionLostText();

// The program's connection runs through a relay that breaks it at a COMMIT. A SQLite file has
// no link to lose: PostgreSQL only.
class LostCommitTest : public CourseScreenTest {
protected:
    void SetUp() override
    {
        CourseScreenTest::SetUp();
        if (!m_ready)
            return;
        ASSERT_TRUE(m_relay.start(m_settings.host, m_settings.port));
        ado::ConnectionSettings through = m_settings;
        through.host = QStringLiteral("127.0.0.1");
        through.port = m_relay.port();
        DBConnection().open(through);
        tbtest::setConnectionGlobals(through);
        m_course = course(QStringLiteral("Pottery"));
    }

    // A change as the user makes it, and how many copies of it the database holds.
    struct Change {
        const char* name;
        std::function<bool()> save; // true when the screen or procedure reports it saved
        std::function<qint64()> copies;
    };
    QList<Change> changes()
    {
        return {
            {"a payment in the student record",
             [this] {
                 const qint32 student = contact(QStringLiteral("Payer"));
                 exec(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, Discount, "
                                     "AmountPaid, TaxRate, ChequePaid, CCardPaid, Vouchers, Vouchers2, Vouchers3, "
                                     "Vouchers4, Vouchers5) VALUES (?, ?, 100, 0, 60, 0, 0, 0, 0, 0, 0, 0, 0)"),
                      {m_course, student});
                 ctl::ListView list;
                 list.setColumns({QStringLiteral("Contact"), QStringLiteral("Paid")});
                 ctl::ListItem* row = list.addItem(QStringLiteral("?%1").arg(student), QStringLiteral("Payer, Ann"));
                 auto* screen = dynamic_cast<frmStudentInfo*>(LoadRegisteredScreen(QStringLiteral("frmStudentInfo")));
                 EXPECT_NE(screen, nullptr);
                 if (!screen)
                     return false;
                 screen->setItmx(row);
                 screen->setExitBtnTag(m_course);
                 Course_StudentInfo(*screen, m_course, student);
                 screen->setWarn(false);
                 screen->show();
                 type(screen, "Payment", QStringLiteral("40"));
                 armBreak();
                 click(screen, "OkBtn");
                 // Saved: the record closes and the course's list reads it paid.
                 return !screen->isVisible() && row->subItem(1) == QStringLiteral("Yes")
                        && value(QStringLiteral("SELECT AmountPaid FROM StudentsEnrolled WHERE ContactRef = ?"),
                                 {student})
                               .toString()
                               .startsWith(QStringLiteral("100"));
             },
             [this] {
                 return count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE CourseRef = ?"), {m_course});
             }},
            {"an enrolment",
             [this] {
                 const qint32 student = contact(QStringLiteral("Enrolled"));
                 armBreak();
                 return ADO_Course_EnrollStudent(m_course, student) == EnrolOutcome::Enrolled
                        && count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled WHERE ContactRef = ?"),
                                 {student})
                               == 1;
             },
             [this] {
                 return count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled s INNER JOIN Contacts c ON "
                                             "c.ContactRef = s.ContactRef WHERE c.Cust_Surname = 'Enrolled'"));
             }},
            {"a new contact",
             [this] {
                 ContactRecord c;
                 c.forename = QStringLiteral("Ann");
                 c.surname = QStringLiteral("Added");
                 armBreak();
                 return Contact_AddContact(c) > 0;
             },
             [this] { return count(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Cust_Surname = 'Added'")); }},
        };
    }
    void armBreak() { m_relay.breakAtNextCommit(m_break); }

    tbtest::CommitRelay m_relay;
    tbtest::CommitRelay::Break m_break = tbtest::CommitRelay::Break::None;
    qint32 m_course = 0;
};

// The server committed, and the link broke before its answer came back: the program asks the
// server on a new session, finds the change stored, and goes on as after any save, asking
// nothing and storing nothing twice.
TEST_P(LostCommitTest, ACommitStoredBeforeTheLinkBrokeIsDoneWithoutAQuestion)
{
    m_break = tbtest::CommitRelay::Break::AfterCommit;
    for (const Change& change : changes()) {
        SCOPED_TRACE(change.name);
        dlg::Responder r;
        r.answerMessage(dlg::Cancel);
        EXPECT_TRUE(change.save());
        EXPECT_TRUE(m_relay.broke());
        EXPECT_TRUE(r.messages().isEmpty()) << shown(r).join(u'\n').toStdString();
        EXPECT_EQ(change.copies(), 1);
        EXPECT_TRUE(DBConnection().isAlive());
        QCoreApplication::processEvents();
    }
}

// The server committed, the link broke and the server cannot be reached for a while: the user
// is asked once, told the change may be saved already, and Retry once the server is back finds
// it stored, running nothing again.
TEST_P(LostCommitTest, RetryAsksTheServerBackFirstAfterALostCommit)
{
    m_break = tbtest::CommitRelay::Break::AfterCommit;
    for (const Change& change : changes()) {
        SCOPED_TRACE(change.name);
        m_relay.refuseNewLinks(true);
        dlg::Responder r;
        r.answerMessageWith([&](const dlg::Asked&) {
            m_relay.refuseNewLinks(false);
            return dlg::Retry;
        });
        EXPECT_TRUE(change.save());
        EXPECT_TRUE(m_relay.broke());
        EXPECT_EQ(r.messageTexts(), QStringList{kLostCommitQuestion + QLatin1Char(' ') + UnansweredCommitText()});
        EXPECT_EQ(change.copies(), 1);
        QCoreApplication::processEvents();
    }
}

// The link broke before the COMMIT reached the server, which rolls the change back (the server
// that did not see the link end has the session ended for it first): the user is asked once,
// and Retry stores it once.
TEST_P(LostCommitTest, ACommitThatNeverReachedTheServerIsAskedAboutAndRetriedOnce)
{
    for (const auto when : {tbtest::CommitRelay::Break::BeforeCommit, tbtest::CommitRelay::Break::BeforeCommitUnseen}) {
        m_break = when;
        for (const Change& change : changes()) {
            SCOPED_TRACE(change.name);
            SCOPED_TRACE(when == tbtest::CommitRelay::Break::BeforeCommit ? "seen" : "unseen");
            dlg::Responder r;
            r.answerMessage(dlg::Retry);
            EXPECT_TRUE(change.save());
            EXPECT_TRUE(m_relay.broke());
            EXPECT_EQ(r.messageTexts(), QStringList{kLostCommitQuestion});
            EXPECT_EQ(change.copies(), 1);
            QCoreApplication::processEvents();
        }
        exec(QStringLiteral("DELETE FROM Transactions"));
        exec(QStringLiteral("DELETE FROM StudentsEnrolled"));
        exec(QStringLiteral("DELETE FROM Contacts WHERE Cust_Surname <> ''"));
    }
}

// Through a data source the program cannot ask what became of a lost COMMIT: the unit is not
// run again, the user is told the change may have been stored and to look again, and the
// procedure fails as after any failure.
TEST_P(LostCommitTest, ADataSourceThatCannotTellIsNotRunAgain)
{
    tbtest::OdbcSandbox sandbox(tbtest::OdbcSandbox::PostgresDriver);
    ASSERT_TRUE(sandbox.ready());
    const QString dsn = QStringLiteral("Relayed");
    sandbox.writeOdbcIni(QStringLiteral("[ODBC Data Sources]\n%1=PostgreSQL Unicode\n\n[%1]\n"
                                        "Driver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%2\nDatabase=%3\n")
                             .arg(dsn)
                             .arg(m_relay.port())
                             .arg(m_settings.database));
    ado::ConnectionSettings source;
    source.engine = ado::Engine::Odbc;
    source.dialect = ado::Dialect::Postgres;
    source.database = dsn;
    source.user = m_settings.user;
    source.password = m_settings.password;
    DBConnection().open(source);

    m_break = tbtest::CommitRelay::Break::AfterCommit;
    const Change change = changes().last();
    dlg::Responder r;
    r.answerMessage(dlg::Ok);
    EXPECT_FALSE(change.save());
    EXPECT_TRUE(m_relay.broke());
    EXPECT_EQ(r.messageTexts(), QStringList{ChangeMayBeStoredText()});
    EXPECT_EQ(change.copies(), 1);
    // The connection is open again for what the user does next.
    r.clear();
    EXPECT_TRUE(DatabaseAnswers(QStringLiteral("Next")));
    EXPECT_TRUE(r.messages().isEmpty());
    DiscardDBConnection();
}

INSTANTIATE_TEST_SUITE_P(Engines, LostCommitTest, ::testing::Values(ado::Engine::Postgres), ::tbtest::engineTestName);

} // namespace
