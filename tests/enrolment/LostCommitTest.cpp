#include "CommitRelay.h"
#include "courses/CourseScreenSupport.h"

#include "contacts/ContactModule.h"
#include "contacts/ContactODBC.h"
#include "core/DbRetry.h"
#include "enrolment/frmStudentInfo.h"
#include "courses/frmAddCourse.h"
#include "events/frmAddEvents.h"
#include "events/frmEvent.h"
#include "platform/OdbcSandbox.h"
#include "platform/controls/DatePicker.h"
#include "shell/ScreenRegistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSqlDriver>
#include <QTabWidget>
#include <QTimeEdit>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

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
            {"students enrolled through the picker, its note sent with the insert",
             [this] {
                 const QList<qint32> picked{contact(QStringLiteral("Picked"))};
                 EnrolmentChange change;
                 armBreak();
                 return ADO_Course_EnrollStudents(m_course, 0, picked, {}, nullptr, &change) == EnrolOutcome::Enrolled
                        && change.added == picked && change.stampAfter >= 0;
             },
             [this] {
                 return count(QStringLiteral("SELECT COUNT(*) FROM StudentsEnrolled s INNER JOIN Contacts c ON "
                                             "c.ContactRef = s.ContactRef WHERE c.Cust_Surname = 'Picked'"));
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

    // The program's connection through the relay: straight to the server, or through a data
    // source of the PostgreSQL driver.
    void connectThrough(bool dataSource)
    {
        if (!dataSource) {
            ado::ConnectionSettings through = m_settings;
            through.host = QStringLiteral("127.0.0.1");
            through.port = m_relay.port();
            DBConnection().open(through);
            return;
        }
        if (!m_sandbox)
            m_sandbox = std::make_unique<tbtest::OdbcSandbox>(tbtest::OdbcSandbox::PostgresDriver);
        ASSERT_TRUE(m_sandbox->ready());
        m_sandbox->writeOdbcIni(QStringLiteral("[ODBC Data Sources]\nRelayed=PostgreSQL Unicode\n\n[Relayed]\n"
                                               "Driver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%1\n"
                                               "Database=%2\n")
                                    .arg(m_relay.port())
                                    .arg(m_settings.database));
        ado::ConnectionSettings source;
        source.engine = ado::Engine::Odbc;
        source.dialect = ado::Dialect::Postgres;
        source.database = QStringLiteral("Relayed");
        source.user = m_settings.user;
        source.password = m_settings.password;
        DBConnection().open(source);
    }

    // Arms the break at the next COMMIT so that the program cannot settle it: a data source
    // cannot tell, and on PostgreSQL the user answers Cancel while the server cannot be
    // reached (it can be again right after).
    void unsettleNextCommit(bool dataSource, dlg::Responder& r)
    {
        if (dataSource) {
            r.answerMessage(dlg::Ok);
        } else {
            m_relay.refuseNewLinks(true);
            r.answerMessageWith([this](const dlg::Asked&) {
                m_relay.refuseNewLinks(false);
                return dlg::Cancel;
            });
        }
        m_relay.breakAtNextCommit(tbtest::CommitRelay::Break::AfterCommit);
    }
    // What the user is told first of the unsettled COMMIT.
    static QString unsettledText(bool dataSource)
    {
        return dataSource ? ChangeMayBeStoredText() : kLostCommitQuestion + QLatin1Char(' ') + UnansweredCommitText();
    }

    // The student record of an enrolment on the course, opened as the course's list opens it.
    frmStudentInfo* studentRecord(qint32 student, ctl::ListView& list)
    {
        list.setColumns({QStringLiteral("Contact"), QStringLiteral("Paid")});
        ctl::ListItem* row = list.addItem(QStringLiteral("?%1").arg(student), QStringLiteral("Payer, Ann"));
        auto* screen = dynamic_cast<frmStudentInfo*>(LoadRegisteredScreen(QStringLiteral("frmStudentInfo")));
        EXPECT_NE(screen, nullptr);
        if (!screen)
            return nullptr;
        screen->setItmx(row);
        screen->setExitBtnTag(m_course);
        Course_StudentInfo(*screen, m_course, student);
        screen->setWarn(false);
        screen->show();
        return screen;
    }
    // Presses OK and, once the progress window shows, its Cancel: the window must show within a
    // few seconds.
    void okAndCancelTheWait(QWidget* screen, QElapsedTimer& took)
    {
        qint64 seenAt = -1;
        QObject pending; // the look is called off once the click is over
        // Runs only while events are let through, which the progress window does.
        QTimer::singleShot(1200, &pending, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("ProgressDialog") && w->isVisible()) {
                    seenAt = took.elapsed();
                    QTest::mouseClick(w->findChild<QAbstractButton*>(QStringLiteral("CancelBtn")), Qt::LeftButton);
                }
        });
        took.start();
        click(screen, "OkBtn");
        EXPECT_GE(seenAt, 0) << "no progress window while the answer was held";
        EXPECT_LT(seenAt, 5000);
    }

    // OK pressed again on the student record: it closes without a word, and the course holds
    // one payment, 50 paid in all.
    void okAgainStoresOnePayment(QWidget* screen, dlg::Responder& r, qint32 student)
    {
        r.clear();
        QCoreApplication::processEvents();
        click(screen, "OkBtn");
        EXPECT_FALSE(screen->isVisible());
        EXPECT_TRUE(r.messages().isEmpty()) << shown(r).join(u'\n').toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE ContactRef = ?"), {student}), 1);
        EXPECT_TRUE(value(QStringLiteral("SELECT AmountPaid FROM StudentsEnrolled WHERE ContactRef = ?"), {student})
                        .toString()
                        .startsWith(QStringLiteral("50")));
    }

    qint32 enrolled(const QString& surname, int paid)
    {
        const qint32 student = contact(surname);
        exec(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, Discount, AmountPaid, "
                            "TaxRate, ChequePaid, CCardPaid, Vouchers, Vouchers2, Vouchers3, Vouchers4, Vouchers5) "
                            "VALUES (?, ?, 100, 0, ?, 0, 0, 0, 0, 0, 0, 0, 0)"),
             {m_course, student, paid});
        return student;
    }

    std::unique_ptr<tbtest::OdbcSandbox> m_sandbox;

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

// How a COMMIT stays unsettled, by case: through a data source, or on PostgreSQL by the user's
// Cancel while the server cannot be reached.
const struct {
    const char* name;
    bool dataSource;
} kUnsettled[] = {{"PostgreSQL, Cancel while the server is away", false}, {"a data source", true}};

// The payment may be stored: before the user can press OK again the record shows the amounts
// as stored and no payment still to take, so the second OK stores nothing twice.
TEST_P(LostCommitTest, AfterAnUnsettledCommitTheStudentRecordShowsWhatIsStoredBeforeTheNextOk)
{
    for (const auto& how : kUnsettled) {
        SCOPED_TRACE(how.name);
        connectThrough(how.dataSource);
        const qint32 student = enrolled(QStringLiteral("Payer %1").arg(how.dataSource), 20);
        ctl::ListView list;
        frmStudentInfo* screen = studentRecord(student, list);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(child<QLineEdit>(screen, "Paid")->text(), QStringLiteral("20.00"));
        type(screen, "Payment", QStringLiteral("30"));
        dlg::Responder r;
        unsettleNextCommit(how.dataSource, r);
        click(screen, "OkBtn");
        EXPECT_TRUE(m_relay.broke());
        EXPECT_TRUE(screen->isVisible());
        EXPECT_EQ(r.messageTexts(),
                  (QStringList{unsettledText(how.dataSource),
                               QStringLiteral("The record has been read again and shows what is stored: 50.00 paid, "
                                              "50.00 still owed. Take the payment again only if it is not among the "
                                              "amounts paid.")}));
        EXPECT_EQ(child<QLineEdit>(screen, "Paid")->text(), QStringLiteral("50.00"));
        EXPECT_EQ(child<QLineEdit>(screen, "Cash")->text(), QStringLiteral("50.00"));
        EXPECT_EQ(child<QLineEdit>(screen, "Owed")->text(), QStringLiteral("50.00"));
        EXPECT_EQ(child<QLineEdit>(screen, "Payment")->text(), QStringLiteral("0.00"));

        okAgainStoresOnePayment(screen, r, student);
        UnloadScreens();
        QCoreApplication::processEvents();
    }
    DiscardDBConnection();
}

// The run may be stored: the generator counts the course's events again and says so, and
// running it again asks first whether to delete them, as for any course with events.
TEST_P(LostCommitTest, AfterAnUnsettledCommitTheEventRunCountsTheCoursesEventsAgain)
{
    for (const auto& how : kUnsettled) {
        SCOPED_TRACE(how.name);
        connectThrough(how.dataSource);
        const qint32 run = course(QStringLiteral("Run %1").arg(how.dataSource));
        QPointer<frmAddEvents> d = static_cast<frmAddEvents*>(LoadRegisteredScreen(QStringLiteral("frmAddEvents")));
        ASSERT_FALSE(d.isNull());
        d->ExitBtn->setProperty("Tag", QString::number(run));
        d->EventNo->setProperty("Tag", QStringLiteral("0"));
        d->show();
        d->EDate->setValue(QDate(2026, 1, 5));
        type(d, "EventNo", QStringLiteral("2"));
        d->TimeFrom[7]->setTime(QTime(9, 0));
        d->TimeTo[7]->setTime(QTime(10, 0));
        const auto events = [&] {
            return count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE CourseRef = ?"), {run});
        };
        dlg::Responder r;
        unsettleNextCommit(how.dataSource, r);
        DialogResult = 0;
        click(d, "DoBtn");
        EXPECT_TRUE(m_relay.broke());
        ASSERT_FALSE(d.isNull());
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(events(), 2);
        EXPECT_EQ(r.messageTexts(),
                  (QStringList{unsettledText(how.dataSource),
                               QStringLiteral("The course's events have been read again: it has 2 stored, and the run "
                                              "may be among them. Look at them before adding the run again; adding it "
                                              "asks first whether to delete them.")}));
        // The course editor behind reads its events again however the generator closes.
        EXPECT_EQ(DialogResult, 1);

        r.clear();
        r.answerMessage(dlg::Yes);
        QCoreApplication::processEvents();
        click(d, "DoBtn");
        EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("Delete all current events?")});
        EXPECT_EQ(events(), 2);
        EXPECT_EQ(DialogResult, 1);
        UnloadScreens();
        QCoreApplication::processEvents();
    }
    DiscardDBConnection();
}

// The new course may be stored: the editor looks for it and, found, leaves add mode, so the
// next save updates it instead of meeting "Course already exists in database.".
TEST_P(LostCommitTest, AfterAnUnsettledCommitTheCourseEditorLeavesAddModeForTheStoredCourse)
{
    for (const auto& how : kUnsettled) {
        SCOPED_TRACE(how.name);
        connectThrough(how.dataSource);
        const QString title = QStringLiteral("New %1").arg(how.dataSource);
        frmAddCourse editor;
        editor.CatList().setTag(QString());
        editor.Form_Setup();
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        type(&editor, "Title", title);
        dlg::Responder r;
        unsettleNextCommit(how.dataSource, r);
        click(&editor, "AddBtn");
        EXPECT_TRUE(m_relay.broke());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Courses WHERE Title = ?"), {title}), 1);
        EXPECT_EQ(r.messageTexts(),
                  (QStringList{unsettledText(how.dataSource),
                               QStringLiteral("The course is stored: the editor now shows it as stored, and saving "
                                              "again updates it.")}));
        EXPECT_EQ(child<QAbstractButton>(&editor, "AddBtn")->text(), QStringLiteral("&Update Course"));
        EXPECT_TRUE(child<QTabWidget>(&editor, "TabStrip1")->isTabEnabled(1));

        r.clear();
        QCoreApplication::processEvents();
        click(&editor, "AddBtn");
        EXPECT_TRUE(r.messages().isEmpty()) << shown(r).join(u'\n').toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Courses WHERE Title = ?"), {title}), 1);
        editor.hide();
        QCoreApplication::processEvents();
    }
    DiscardDBConnection();
}

// The event may be stored: the editor reads it again and says so, and its opener reads the
// course's events again when it closes.
TEST_P(LostCommitTest, AfterAnUnsettledCommitTheEventEditorReadsTheEventAgain)
{
    for (const auto& how : kUnsettled) {
        SCOPED_TRACE(how.name);
        connectThrough(how.dataSource);
        const qint32 held = course(QStringLiteral("Events %1").arg(how.dataSource));
        const qint32 event = eventAt(held, 20270315, 900, 1000);
        auto* editor = dynamic_cast<frmEvent*>(LoadRegisteredScreen(QStringLiteral("frmEvent")));
        ASSERT_NE(editor, nullptr);
        DialogResult = 0;
        Course_ShowEvent(held, 1, *editor);
        editor->show();
        editor->Description().setText(QStringLiteral("Glazing"));
        ASSERT_TRUE(editor->Warn());
        dlg::Responder r;
        unsettleNextCommit(how.dataSource, r);
        click(editor, "UpBtn");
        EXPECT_TRUE(m_relay.broke());
        EXPECT_EQ(r.messageTexts(), (QStringList{unsettledText(how.dataSource),
                                                 QStringLiteral("The event has been read again and shows what is "
                                                                "stored. Look at it before changing it again.")}));
        EXPECT_FALSE(editor->Warn());
        EXPECT_EQ(editor->Description().text(), QStringLiteral("Glazing"));
        EXPECT_EQ(value(QStringLiteral("SELECT Description FROM CourseEvents WHERE EventRef = ?"), {event}).toString(),
                  QStringLiteral("Glazing"));
        r.clear();
        QCoreApplication::processEvents();
        click(editor, "ExitBtn");
        EXPECT_TRUE(r.messages().isEmpty()) << shown(r).join(u'\n').toStdString();
        EXPECT_EQ(DialogResult, 1);
        UnloadScreens();
        QCoreApplication::processEvents();
    }
    DiscardDBConnection();
}

// The link between program and server fails without a word to either side, in the middle of
// a unit or at its COMMIT, until the program's side times out. The program shows that it waits,
// and Retry ends the old session, still open on the server in its transaction, before it runs
// the unit again: stored once, and no session waits on a lock.
TEST_P(LostCommitTest, ASilentBreakThenRetryStoresOnceWithoutWaitingOnTheOldSession)
{
    const struct {
        const char* name;
        QByteArray at; // empty: at the COMMIT
    } cases[] = {{"in the middle", QByteArrayLiteral("INSERT INTO Transactions")}, {"at the COMMIT", QByteArray()}};
    m_relay.setSilentFor(3000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 student = enrolled(QStringLiteral("Silent %1").arg(c.at.isEmpty()), 20);
        ctl::ListView list;
        frmStudentInfo* screen = studentRecord(student, list);
        ASSERT_NE(screen, nullptr);
        const qint64 oldProcess = DBConnection().serverProcess();
        ASSERT_NE(oldProcess, 0);
        type(screen, "Payment", QStringLiteral("30"));
        dlg::Responder r;
        r.answerMessage(dlg::Retry);
        if (c.at.isEmpty())
            m_relay.breakAtNextCommit(tbtest::CommitRelay::Break::Silent);
        else
            m_relay.breakAtNextStatement(c.at, tbtest::CommitRelay::Break::Silent);
        QElapsedTimer took;
        took.start();
        click(screen, "OkBtn");
        EXPECT_LT(took.elapsed(), 60000);
        EXPECT_TRUE(m_relay.broke());
        EXPECT_FALSE(screen->isVisible());
        EXPECT_EQ(r.messageTexts(), QStringList{kLostCommitQuestion});
        EXPECT_TRUE(std::any_of(r.asked().cbegin(), r.asked().cend(),
                                [](const dlg::Asked& a) { return a.kind == QLatin1String("progress"); }));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE ContactRef = ?"), {student}), 1);
        EXPECT_TRUE(value(QStringLiteral("SELECT AmountPaid FROM StudentsEnrolled WHERE ContactRef = ?"), {student})
                        .toString()
                        .startsWith(QStringLiteral("50")));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?"), {oldProcess}), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                       "AND wait_event_type = 'Lock'")),
                  0);
        UnloadScreens();
        QCoreApplication::processEvents();
    }
}

// A COMMIT whose answer is held shows the progress window within about a second; its Cancel
// stops the wait as a COMMIT that may be stored: the record is read again, and OK stores
// nothing twice.
TEST_P(LostCommitTest, AHeldCommitAnswerShowsTheWaitAndItsCancelReadsTheRecordAgain)
{
    const qint32 student = enrolled(QStringLiteral("Held"), 20);
    ctl::ListView list;
    frmStudentInfo* screen = studentRecord(student, list);
    ASSERT_NE(screen, nullptr);
    type(screen, "Payment", QStringLiteral("30"));
    dlg::Responder r;
    m_relay.holdNextCommitAnswer(30000);
    QElapsedTimer took;
    okAndCancelTheWait(screen, took);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(r.messageTexts(),
              (QStringList{WaitCancelledText(),
                           QStringLiteral("The record has been read again and shows what is stored: 50.00 paid, "
                                          "50.00 still owed. Take the payment again only if it is not among the "
                                          "amounts paid.")}));
    EXPECT_EQ(child<QLineEdit>(screen, "Paid")->text(), QStringLiteral("50.00"));
    r.clear();
    QCoreApplication::processEvents();
    click(screen, "OkBtn");
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE ContactRef = ?"), {student}), 1);
}

// A statement in the middle of a unit whose answer is held shows the progress window within
// about a second; its Cancel gives the connection up before the COMMIT, so nothing is stored and
// the user is told so. OK again stores the payment once.
TEST_P(LostCommitTest, AHeldAnswerInTheMiddleShowsTheWaitAndItsCancelStoresNothing)
{
    const qint32 student = enrolled(QStringLiteral("Held Middle"), 20);
    ctl::ListView list;
    frmStudentInfo* screen = studentRecord(student, list);
    ASSERT_NE(screen, nullptr);
    type(screen, "Payment", QStringLiteral("30"));
    dlg::Responder r;
    m_relay.holdNextStatementAnswer(QByteArrayLiteral("INSERT INTO Transactions"), 30000);
    QElapsedTimer took;
    okAndCancelTheWait(screen, took);
    EXPECT_LT(took.elapsed(), 10000);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(r.messageTexts(), QStringList{WaitStoppedText()});
    // Looked at beside the program, whose connection was given up.
    ado::Connection beside;
    beside.open(m_settings);
    EXPECT_EQ(
        beside.scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE ContactRef = ?"), {student}).toInt(), 0);
    EXPECT_TRUE(beside.scalar(QStringLiteral("SELECT AmountPaid FROM StudentsEnrolled WHERE ContactRef = ?"), {student})
                    .toString()
                    .startsWith(QStringLiteral("20")));
    EXPECT_EQ(child<QLineEdit>(screen, "Payment")->text(), QStringLiteral("30.00"));

    okAgainStoresOnePayment(screen, r, student);
}

// The connection asks the system to find a dead link in seconds: keepalives from 10 s idle,
// and at most 30 s for what was sent to go unanswered by the other side's system.
TEST_P(LostCommitTest, TheConnectionFindsADeadLinkInSeconds)
{
    const QVariant handle = DBConnection().database().driver()->handle();
    ASSERT_TRUE(handle.isValid());
    const int socket = PQsocket(*static_cast<PGconn* const*>(handle.constData()));
    ASSERT_GE(socket, 0);
    const auto option = [&](int level, int name) {
        int value = -1;
        socklen_t size = sizeof value;
        EXPECT_EQ(getsockopt(socket, level, name, &value, &size), 0);
        return value;
    };
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), 10);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), 5);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), 3);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_USER_TIMEOUT), 30000);
}

// While the server cannot be reached, opening the connection again is waited for in sight like
// every other wait: the progress window shows after a second, and its Cancel ends the unit
// there rather than after the client's own time limit. So at settling a lost COMMIT and at the
// Retry after a link lost in the middle of a unit.
TEST_P(LostCommitTest, ReconnectingToAServerOutOfReachIsWaitedForInSight)
{
    const struct {
        const char* name;
        std::function<void()> arm;
        QStringList told;
        qint64 copies;
    } cases[] = {
        {"settling a lost COMMIT",
         [this] { m_relay.breakAtNextCommit(tbtest::CommitRelay::Break::AfterCommit); },
         {WaitCancelledText()},
         1},
        {"Retry after a link lost mid-unit",
         [this] { m_relay.breakAtNextStatement("INSERT INTO Contacts", tbtest::CommitRelay::Break::BeforeCommit); },
         {kLostCommitQuestion, WaitStoppedText()},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM Contacts WHERE Cust_Surname = 'Added'"));
        dlg::Responder r;
        r.cancelProgressAt(1200);
        r.answerMessage(dlg::Retry);
        r.answerMessage(dlg::Ok);
        m_relay.ignoreNewLinks(true);
        c.arm();
        ContactRecord added;
        added.forename = QStringLiteral("Ann");
        added.surname = QStringLiteral("Added");
        QElapsedTimer took;
        took.start();
        EXPECT_LE(Contact_AddContact(added), 0);
        EXPECT_TRUE(m_relay.broke());
        // Far less than the client gives a server that never answers.
        EXPECT_LT(took.elapsed(), ado::Connection::kConnectTimeout * 1000 / 2);
        bool connectingShown = false;
        for (const dlg::Asked& a : r.asked())
            connectingShown = connectingShown
                              || (a.kind == QLatin1String("progress")
                                  && a.text == QStringLiteral("Connecting to the database…"));
        EXPECT_TRUE(connectingShown);
        EXPECT_EQ(r.messageTexts(), c.told);
        // The server is back: the next unit opens the connection again and runs unasked.
        m_relay.ignoreNewLinks(false);
        QCoreApplication::processEvents();
        r.clear();
        EXPECT_TRUE(DatabaseAnswers(QStringLiteral("Next")));
        EXPECT_TRUE(r.messages().isEmpty());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Cust_Surname = 'Added'")), c.copies);
    }
}

// Through a data source a statement or COMMIT whose answer does not come is waited for in sight:
// the progress window shows after a second, and Cancel ends the unit there, even where the
// driver cannot stop the call (here the server has answered and the answer is held on the way):
// the call is left to end alone. The user is told what may be stored, and the next unit runs on
// a new connection.
TEST_P(LostCommitTest, ADataSourceWhoseAnswerDoesNotComeIsWaitedForInSight)
{
    const struct {
        const char* name;
        std::function<void()> hold;
        QString told;
        qint64 copies;
    } cases[] = {
        // The COMMIT first: the session given up keeps the unit's locks until its call ends, and
        // the next case's unit would wait on them (in sight).
        {"the COMMIT", [this] { m_relay.holdNextCommitAnswer(6000); }, WaitCancelledText(), 1},
        {"a statement", [this] { m_relay.holdNextStatementAnswer("INSERT INTO Contacts", 6000); }, WaitStoppedText(),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        connectThrough(true);
        const QString surname = QStringLiteral("Added ") + QLatin1String(c.name);
        dlg::Responder r;
        r.cancelProgressAt(1200);
        r.answerMessage(dlg::Ok);
        c.hold();
        ContactRecord added;
        added.forename = QStringLiteral("Ann");
        added.surname = surname;
        QElapsedTimer took;
        took.start();
        EXPECT_LE(Contact_AddContact(added), 0);
        EXPECT_LT(took.elapsed(), 10000);
        bool shown = false;
        for (const dlg::Asked& a : r.asked())
            shown = shown || a.kind == QLatin1String("progress");
        EXPECT_TRUE(shown);
        EXPECT_EQ(r.messageTexts(), QStringList{c.told});
        r.clear();
        QCoreApplication::processEvents();
        EXPECT_TRUE(DatabaseAnswers(QStringLiteral("Next")));
        EXPECT_TRUE(r.messages().isEmpty());
        // The statement held was rolled back with its connection; the COMMIT held was stored.
        QElapsedTimer settled;
        settled.start();
        const auto copies = [&] {
            return count(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Cust_Surname = ?"), {surname});
        };
        while (copies() != c.copies && settled.elapsed() < 30000)
            QThread::msleep(100);
        EXPECT_EQ(copies(), c.copies);
    }
    DiscardDBConnection();
}

INSTANTIATE_TEST_SUITE_P(Engines, LostCommitTest, ::testing::Values(ado::Engine::Postgres), ::tbtest::engineTestName);

} // namespace
