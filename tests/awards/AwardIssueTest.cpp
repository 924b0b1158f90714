// "Issue Awards": candidates chosen and approved with an award and a date, then issued, each
// with its audit row, one transaction a row; the recipients become the reports' selection.
#include "AwardScreenSupport.h"

#include "awards/frmIssueAward.h"
#include "core/RightsAreas.h"
#include "platform/controls/DatePicker.h"

#include <QAccessible>
#include <QFile>
#include <QRadioButton>
#include <QThread>

using namespace coursetest;

namespace {

// Works on a screen shown without a modal loop, so a test can use its widgets directly between
// clicks. The helpers below read the tables and the selection file back as short texts or lists
// that can be compared whole.
class AwardIssueTest : public AwardScreenTest {
protected:
    void TearDown() override
    {
        // Destroys the screen before the base class clears up. Left to the fixture's destructor,
        // it would outlive that step.
        m_screen.reset();
        AwardScreenTest::TearDown();
    }
    // The placeholder award row 1 with its empty name, as a database made from the template
    // of an earlier build holds it.
    void placeholderAward()
    {
        // The reference is given explicitly, which does not advance a PostgreSQL sequence. The
        // setval below moves it to the highest reference, 1, so the next award gets 2 instead of
        // colliding with this row.
        exec(QStringLiteral("INSERT INTO AwardNames (AwardRef, AwardName, ReferenceID) VALUES (1, '', '')"));
        if (isPostgres())
            exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('awardnames', 'awardref'), "
                                "(SELECT MAX(AwardRef) FROM AwardNames))"));
    }
    // The new screen is built before the assignment destroys the old one. A reference returned by
    // an earlier call is dangling from then on.
    frmIssueAward& open()
    {
        m_screen = std::make_unique<frmIssueAward>();
        m_screen->show();
        // Not an ASSERT, because those return without a value and this function has to return a
        // screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_screen.get()));
        return *m_screen;
    }
    // Approves the ticked candidates with the award of that name.
    void approve(frmIssueAward& s, const QString& award)
    {
        // findText gives -1 for a name that is not in the list, so the award has to exist before
        // the screen is opened.
        s.CertList->setListIndex(s.CertList->findText(award));
        click(&s, "EnrollBtn");
    }
    // An approved row as the screen makes it: candidate key, award, date text.
    void approved(frmIssueAward& s, const QString& candidateKey, const QString& name, qint32 awardRef,
                  const QString& date, const QString& award)
    {
        // The key is the candidate key, an exclamation mark and the award: ?12 with award 5 gives
        // ?12!5, and the assessment key ?12!77 gives ?12!77!5. Adding the row directly skips the
        // candidate list and the approval button, so a test can fix the contact, award and date of
        // each row itself.
        ctl::ListItem* row = s.AwardInfo->addItem(candidateKey + QLatin1Char('!') + QString::number(awardRef), name);
        row->setSubItem(1, date);
        row->setSubItem(2, award);
    }
    // One text for each issue, as contact:award:date:number, with the date as a yyyymmdd integer.
    // The rows are sorted by contact, so the result says nothing about the order in which they
    // were issued.
    QStringList issued()
    {
        QStringList out;
        auto rs = db().openRecordset(QStringLiteral("SELECT ContactRef, AwardRef, IssueDate, IssueNo FROM IssuedAwards "
                                                    "ORDER BY ContactRef, AwardRef, IssueNo"));
        for (; !rs->eof(); rs->moveNext())
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(rs->integer(QStringLiteral("ContactRef")))
                       .arg(rs->integer(QStringLiteral("AwardRef")))
                       .arg(rs->integer(QStringLiteral("IssueDate")))
                       .arg(rs->integer(QStringLiteral("IssueNo")));
        return out;
    }
    // The audit row holds the award's name, not its reference, so the text reads like
    // 12:Gold:09/03/2024.
    QStringList audited()
    {
        QStringList out;
        auto rs = db().openRecordset(QStringLiteral("SELECT ContactRef, Award, AwardIssueDate FROM Audit_AwardsIssued "
                                                    "ORDER BY ContactRef, AwardIssueDate"));
        for (; !rs->eof(); rs->moveNext())
            out << rs->text(QStringLiteral("ContactRef")) + QLatin1Char(':') + rs->text(QStringLiteral("Award"))
                       + QLatin1Char(':') + rs->text(QStringLiteral("AwardIssueDate"));
        return out;
    }
    // Sorted by contact and without DISTINCT: a recipient entered twice would show up twice. The
    // order of issuing can be seen in selectionFile instead.
    QList<qint32> selection()
    {
        QList<qint32> out;
        auto rs = db().openRecordset(QStringLiteral("SELECT ContactRef FROM Ref ORDER BY ContactRef"));
        for (; !rs->eof(); rs->moveNext())
            out.append(rs->integer(QStringLiteral("ContactRef")));
        return out;
    }
    QByteArray selectionFile()
    {
        QFile f(m_folder->file(QStringLiteral("temp/CurrentAwardSelection.txt")));
        // An absent file gives "missing", so a test can tell it from a file that was written
        // empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    }
    // Each row reads name|date|award, followed by " *" when it is selected, so one comparison
    // covers content, order and selection.
    static QStringList rowsOf(const ctl::ListView& list)
    {
        QStringList out;
        for (const ctl::ListItem* row : list.items())
            out << row->text() + QLatin1Char('|') + row->subItem(1) + QLatin1Char('|') + row->subItem(2)
                       + (row->isSelected() ? QStringLiteral(" *") : QString());
        return out;
    }

    std::unique_ptr<frmIssueAward> m_screen;
};

TEST_P(AwardIssueTest, OpensByAwardOnTodayWithTheRealAwardsOnly)
{
    placeholderAward();
    // Only the placeholder: nothing to issue.
    frmIssueAward& bare = open();
    EXPECT_EQ(bare.CertList->count(), 0);
    // Options 0 and 1 choose by assessment and by course. There is neither an exam nor a course
    // yet; once both are made below, the two options are enabled.
    EXPECT_FALSE(bare.CertOpt[0]->isEnabled());
    EXPECT_FALSE(bare.CertOpt[1]->isEnabled());
    click(&bare, "EnrollBtn");
    EXPECT_EQ(shown(m_responder), QStringList{QStringLiteral("Issue Award|No Award to Issue!")});
    // Ends the life of the screen behind "bare". The second one is opened after the new rows are
    // stored and so fills its lists with them.
    m_screen.reset();

    const qint32 gold = award(QStringLiteral("Gold"));
    // The same text as the drop-down's prompt, to show that the placeholder is not recognised by
    // how its name reads.
    const qint32 lookalike = award(QStringLiteral(" Select or Type New "));
    course(QStringLiteral("Maths"));
    exam(QStringLiteral("Ended"), QDate::currentDate().addDays(-3), QDate::currentDate().addDays(-1));
    frmIssueAward& s = open();
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Issue Awards"));
    EXPECT_TRUE(s.CertOpt[2]->isChecked());
    EXPECT_TRUE(s.CertOpt[0]->isEnabled());
    EXPECT_TRUE(s.CertOpt[1]->isEnabled());
    EXPECT_EQ(s.ContactInfo->count(), 0);
    EXPECT_EQ(s.IssueDate->value(), QDate::currentDate());
    // A real award that reads like the prompt stays; the placeholder row goes.
    EXPECT_EQ(comboEntries(*s.CertList), (QStringList{QStringLiteral("%1=").arg(lookalike) + SelectOrTypeNewLabel(),
                                                      QStringLiteral("%1=Gold").arg(gold)}));
    // The first entry is preselected, here the award that looks like the prompt.
    EXPECT_EQ(s.CertList->currentData32(), lookalike);
}

TEST_P(AwardIssueTest, ApprovedRowsArePairsOfCandidateAndAwardWithTheirOwnDate)
{
    const qint32 gold = award(QStringLiteral("Gold"));
    award(QStringLiteral("Silver"));
    const qint32 maths = course(QStringLiteral("Maths"));
    for (const char* name : {"Adams", "Brown", "Clark"})
        enrol(maths, contact(QLatin1String(name)));
    frmIssueAward& s = open();
    // Set before approving: a row takes the date that stands in the field at that moment and keeps
    // it when the field changes later.
    s.IssueDate->setValue(QDate(2024, 3, 5));
    s.CertOpt[1]->click();
    ASSERT_EQ(s.ContactInfo->count(), 3);
    click(&s, "SelectAllBtn");
    // itemAt counts from 1, so this unticks Clark and leaves Adams and Brown.
    s.ContactInfo->itemAt(3)->setChecked(false);
    approve(s, QStringLiteral("Gold"));
    // The same candidates with the same award again. Those pairs are already in the list, so it
    // stays at two rows.
    approve(s, QStringLiteral("Gold"));
    EXPECT_EQ(s.AwardInfo->count(), 2);
    s.IssueDate->setValue(QDate(2024, 12, 24));
    // The same two candidates with another award are new pairs. They are added with the December
    // date while the Gold rows keep the March one.
    approve(s, QStringLiteral("Silver"));
    EXPECT_EQ(
        rowsOf(*s.AwardInfo),
        (QStringList{QStringLiteral("Adams, Ann|5/3/2024|Gold"), QStringLiteral("Brown, Ann|5/3/2024|Gold"),
                     QStringLiteral("Adams, Ann|24/12/2024|Silver"), QStringLiteral("Brown, Ann|24/12/2024|Silver")}));
    EXPECT_TRUE(s.AwardInfo->findItem(s.ContactInfo->itemAt(1)->key() + QStringLiteral("!%1").arg(gold)));

    // Three of five removed leave two, the first chosen.
    click(&s, "ResetBtn");
    // Clark with Gold becomes the fifth row, after Adams and Brown with Gold and the same two with
    // Silver.
    s.ContactInfo->itemAt(3)->setChecked(true);
    approve(s, QStringLiteral("Gold"));
    ASSERT_EQ(s.AwardInfo->count(), 5);
    // Rows 1, 3 and 5 are Adams with Gold, Adams with Silver and Clark with Gold. Taking out rows
    // that are not neighbours would go wrong if the positions shifted during the removal; the two
    // Brown rows must be what is left.
    for (int i : {1, 3, 5})
        s.AwardInfo->itemAt(i)->setSelected(true);
    click(&s, "RemBtn");
    EXPECT_EQ(rowsOf(*s.AwardInfo), (QStringList{QStringLiteral("Brown, Ann|5/3/2024|Gold *"),
                                                 QStringLiteral("Brown, Ann|24/12/2024|Silver")}));

    // Closing with rows waiting asks first.
    m_responder.answerMessage(dlg::No);
    // The answer No keeps the screen open with its rows.
    click(&s, "CanBtn");
    EXPECT_EQ(m_responder.messageTexts(), QStringList{QStringLiteral("Want to Close without processing the Awards?")});
    EXPECT_TRUE(s.isVisible());
    click(&s, "ClearBtn");
    // Drops the question recorded above, so the empty list checked below shows that closing with
    // nothing waiting asks nothing.
    m_responder.clear();
    click(&s, "CanBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty());
    EXPECT_FALSE(s.isVisible());
}

TEST_P(AwardIssueTest, IssuingRecordsEachRowWithItsAuditAndHandsTheRecipientsOn)
{
    const qint32 gold = award(QStringLiteral("Gold"));
    const qint32 silver = award(QStringLiteral("Silver"));
    const qint32 a = contact(QStringLiteral("Adams")), b = contact(QStringLiteral("Brown")),
                 c = contact(QStringLiteral("Clark"));
    frmIssueAward& s = open();
    // With no rows the selection is emptied too.
    exec(QStringLiteral("INSERT INTO Ref (ContactRef) VALUES (?)"), {c});
    click(&s, "OkBtn");
    EXPECT_EQ(selection(), QList<qint32>{});
    // Empty and not "missing": the file is written even when there are no recipients.
    EXPECT_EQ(selectionFile(), QByteArray());

    approved(s, QStringLiteral("?%1").arg(c), QStringLiteral("Clark, Ann"), gold, QStringLiteral("5/3/2024"),
             QStringLiteral("Gold"));
    approved(s, QStringLiteral("?%1").arg(a), QStringLiteral("Adams, Ann"), gold, QStringLiteral("6/3/2024"),
             QStringLiteral("Gold"));
    // A row chosen by assessment carries its course in the middle of its key.
    approved(s, QStringLiteral("?%1!77").arg(b), QStringLiteral("Brown, Ann"), silver, QStringLiteral("7/3/2024"),
             QStringLiteral("Silver"));
    approved(s, QStringLiteral("?%1").arg(c), QStringLiteral("Clark, Ann"), silver, QStringLiteral("8/3/2024"),
             QStringLiteral("Silver"));
    // The rows stand in the order Clark, Adams, Brown, Clark, which differs from the order of the
    // contact references and names one person twice. That is what the checks of order and
    // repetition below rely on.
    click(&s, "OkBtn");
    EXPECT_EQ(s.AwardInfo->count(), 0);
    // Brown's award is taken from the last part of the key, not from the 77 in the middle. Clark
    // has number 1 twice because issues are counted for each pair of contact and award.
    EXPECT_EQ(issued(), (QStringList{QStringLiteral("%1:%2:20240306:1").arg(a).arg(gold),
                                     QStringLiteral("%1:%2:20240307:1").arg(b).arg(silver),
                                     QStringLiteral("%1:%2:20240305:1").arg(c).arg(gold),
                                     QStringLiteral("%1:%2:20240308:1").arg(c).arg(silver)}));
    EXPECT_EQ(audited().size(), 4);
    // Each recipient once, in the order of the rows.
    EXPECT_EQ(selection(), (QList<qint32>{a, b, c}));
    // Clark comes first and appears once, although the fourth row is Clark's too. Each line ends
    // in CR LF, the last one included.
    EXPECT_EQ(selectionFile(), QStringLiteral("%1\r\n%2\r\n%3\r\n").arg(c).arg(a).arg(b).toLatin1());
}

TEST_P(AwardIssueTest, AnAwardIssuedBeforeIsIssuedAgainOnlyWithFullRightsAndAYes)
{
    const qint32 gold = award(QStringLiteral("Gold"));
    const qint32 a = contact(QStringLiteral("Adams"));
    // The earlier issue is made by a direct call, without the screen. It leaves one issue and one
    // audit row, which the counts in the cases below include.
    ASSERT_EQ(Course_IssueCeritificate(a, gold, 20240101, false), IssueOutcome::Issued);
    const QString already = QStringLiteral("Award Gold was already issued to Adams, Ann.\n");
    const struct {
        const char* what;
        char level;
        int answer;
        const char* message;
        // The total of issues stored after the case, not the number it adds. The cases build on
        // each other: 1, 1 and then 2.
        int issues;
    } cases[] = {
        {"refused below full rights", '3', dlg::Ok, "Only users with the correct access rights can re-issue Awards.",
         1},
        {"declined", '9', dlg::No, "Are you sure you want to re-issue this Award?", 1},
        {"confirmed", '9', dlg::Yes, "Are you sure you want to re-issue this Award?", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        levels({{RightsArea::ReissueAwards, c.level}});
        // Replaces the previous case's screen together with the row it still held, so each case
        // starts with an empty list.
        frmIssueAward& s = open();
        approved(s, QStringLiteral("?%1").arg(a), QStringLiteral("Adams, Ann"), gold, QStringLiteral("9/3/2024"),
                 QStringLiteral("Gold"));
        m_responder.clear();
        m_responder.answerMessage(c.answer);
        click(&s, "OkBtn");
        EXPECT_EQ(m_responder.messageTexts(), QStringList{already + QLatin1String(c.message)});
        // A total of 1 means the re-issue did not happen and the row is still waiting; with 2 it
        // was issued and has left the list.
        EXPECT_EQ(s.AwardInfo->count(), c.issues == 1 ? 1 : 0);
        EXPECT_EQ(issued().size(), c.issues);
    }
    // Sorting by issue number puts the re-issue last: the same contact and award, the new date and
    // number 2.
    EXPECT_EQ(issued().last(), QStringLiteral("%1:%2:20240309:2").arg(a).arg(gold));
    // Two audit rows for two issues; the refused and the declined attempt left none.
    EXPECT_EQ(audited(),
              (QStringList{QStringLiteral("%1:Gold:01/01/2024").arg(a), QStringLiteral("%1:Gold:09/03/2024").arg(a)}));
}

TEST_P(AwardIssueTest, AFailedAuditKeepsTheRowAndWritesNoIssue)
{
    const qint32 gold = award(QStringLiteral("Gold"));
    const qint32 a = contact(QStringLiteral("Adams")), b = contact(QStringLiteral("Brown"));
    frmIssueAward& s = open();
    approved(s, QStringLiteral("?%1").arg(a), QStringLiteral("Adams, Ann"), gold, QStringLiteral("9/3/2024"),
             QStringLiteral("Gold"));
    approved(s, QStringLiteral("?%1").arg(b), QStringLiteral("Brown, Ann"), gold, QStringLiteral("9/3/2024"),
             QStringLiteral("Gold"));
    int audits = 0;
    // Fails the first audit insert and lets the second through. The count goes up only for
    // statements that pass the text test, because && stops before the increment for the others.
    ado::Connection::setFaultInjector([&audits](const QString& sql) {
        return sql.startsWith(QStringLiteral("INSERT INTO Audit_AwardsIssued")) && ++audits == 1;
    });
    // Gives up on the failed statement. Run again, it would be counted as the second audit insert
    // and be let through.
    m_responder.answerMessage(dlg::Cancel);
    click(&s, "OkBtn");
    // The injector is set for the connection class, not for one connection, and refers to a local
    // counter. It has to be removed before the counter goes out of scope, and here also before the
    // tables are read.
    ado::Connection::setFaultInjector({});
    // The run went on: the second row is issued, the first stays with nothing written.
    EXPECT_EQ(rowsOf(*s.AwardInfo), QStringList{QStringLiteral("Adams, Ann|9/3/2024|Gold")});
    // Adams is missing although only the audit insert was made to fail: an issue is not kept
    // without its audit row.
    EXPECT_EQ(issued(), QStringList{QStringLiteral("%1:%2:20240309:1").arg(b).arg(gold)});
    // The selection holds those who were issued an award, not everyone who was in the list.
    EXPECT_EQ(selection(), QList<qint32>{b});
}

// The contact or the award was deleted by another user after the rows were chosen: nothing is
// issued for them, the user is told once which went and for which rows, the rows stay and the
// others are issued.
TEST_P(AwardIssueTest, RowsWhoseContactOrAwardIsGoneAreNotIssuedAndToldInOneMessage)
{
    const struct {
        const char* what;
        bool contactGone, awardGone; // Adams, and the award Gold
        const char* told;
    } cases[] = {
        {"contact", true, false,
         "The contact 'Adams, Ann' has been deleted by another user: award Gold was not issued."},
        {"award", false, true,
         "The award 'Gold' has been deleted by another user: it was not issued to:\nAdams, Ann\nBrown, Ann\nCole, "
         "Ann"},
        {"both", true, true,
         "The contact 'Adams, Ann' has been deleted by another user: award Gold was not issued.\n\nThe award 'Gold' "
         "has been deleted by another user: it was not issued to:\nBrown, Ann\nCole, Ann"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the Gold left by an earlier case, so one award of that name exists. Contacts
        // from earlier cases stay, which does no harm as the checks use this case's new
        // references.
        exec(QStringLiteral("DELETE FROM AwardNames"));
        const qint32 gold = award(QStringLiteral("Gold"));
        const qint32 a = contact(QStringLiteral("Adams")), b = contact(QStringLiteral("Brown")),
                     k = contact(QStringLiteral("Cole"));
        frmIssueAward& s = open();
        for (const auto& [who, name] : {std::pair{a, "Adams, Ann"}, {b, "Brown, Ann"}, {k, "Cole, Ann"}})
            approved(s, QStringLiteral("?%1").arg(who), QLatin1String(name), gold, QStringLiteral("9/3/2024"),
                     QStringLiteral("Gold"));
        const bool awardStands = !c.awardGone;
        // Deleted after the rows were approved and before the click, so the screen still holds
        // references to something that is gone.
        if (c.contactGone)
            exec(QStringLiteral("DELETE FROM Contacts WHERE ContactRef = ?"), {a});
        if (c.awardGone)
            exec(QStringLiteral("DELETE FROM AwardNames WHERE AwardRef = ?"), {gold});
        m_responder.clear();
        click(&s, "OkBtn");
        // One message for the whole run. When both are gone, Adams is named under the contact and
        // left out of the award's list, so no row is reported twice.
        EXPECT_EQ(m_responder.messageTexts(), QStringList{QLatin1String(c.told)});
        // value(0) gives an empty text for an empty list, so a missing row fails the comparison
        // instead of reading past the end.
        EXPECT_EQ(rowsOf(*s.AwardInfo).value(0), QStringLiteral("Adams, Ann|9/3/2024|Gold"));
        // While the award stands, just Adams is left waiting; without the award all three rows
        // stay.
        EXPECT_EQ(s.AwardInfo->count(), awardStands ? 1 : 3);
        // Brown and Cole are issued the award while it stands, each with its audit copy.
        const QStringList both{QStringLiteral("%1:%2:20240309:1").arg(b).arg(gold),
                               QStringLiteral("%1:%2:20240309:1").arg(k).arg(gold)};
        EXPECT_EQ(issued(), awardStands ? both : QStringList());
        EXPECT_EQ(audited().size(), issued().size());
        // issued() and audited() read whole tables, so both are emptied before the next case.
        exec(QStringLiteral("DELETE FROM IssuedAwards"));
        exec(QStringLiteral("DELETE FROM Audit_AwardsIssued"));
    }
}

// Another copy of the program issues the same award to the same contact while this one is
// issuing it: one first issue, and this one meets the re-issue path.
TEST_P(AwardIssueTest, TwoUsersIssuingOneAwardAtOnceRecordOneFirstIssue)
{
    const qint32 gold = award(QStringLiteral("Gold"));
    const qint32 a = contact(QStringLiteral("Adams"));
    frmIssueAward& s = open();
    approved(s, QStringLiteral("?%1").arg(a), QStringLiteral("Adams, Ann"), gold, QStringLiteral("9/3/2024"),
             QStringLiteral("Gold"));
    // Too low for a re-issue, so the outcome is a plain refusal and no second issue can follow
    // from an answer.
    levels({{RightsArea::ReissueAwards, '3'}});

    tbtest::HeldByAnotherCopy other(
        m_settings,
        [&](ado::Connection& c) {
            // A transaction-level advisory lock is held until the transaction ends, so on
            // PostgreSQL another session asking for the same two keys waits for this one to
            // finish.
            if (isPostgres())
                c.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(1952539, hashtext(lower(?)))"),
                         {QStringLiteral("IssuedAwards")});
            // Dated the 8th, while the row on the screen is dated the 9th. The date in the final
            // check thus tells whose issue was recorded.
            c.execute(QStringLiteral("INSERT INTO IssuedAwards (ContactRef, AwardRef, IssueDate, IssueNo) "
                                     "VALUES (?, ?, 20240308, 1)"),
                      {a, gold});
        },
        [] { QThread::msleep(700); });
    // Clicked while the other copy holds its work for 700 ms. Looking for an earlier issue and
    // writing the new one must act as one step, or both copies would record a first issue.
    click(&s, "OkBtn");
    // If the other copy's insert had not been committed, the results below would say nothing about
    // two users meeting.
    ASSERT_TRUE(other.committed());
    EXPECT_EQ(m_responder.messageTexts(),
              QStringList{QStringLiteral("Award Gold was already issued to Adams, Ann.\n"
                                         "Only users with the correct access rights can re-issue Awards.")});
    EXPECT_EQ(issued(), QStringList{QStringLiteral("%1:%2:20240308:1").arg(a).arg(gold)});
    EXPECT_EQ(s.AwardInfo->count(), 1);
}

// A screen reader ticks an option through the button's accessible actions, which toggle it
// (or click it after a moment) rather than click it: the lists switch all the same, as they
// do for the mouse and the keyboard.
TEST_P(AwardIssueTest, EveryWayOfTickingAnOptionSwitchesTheLists)
{
    award(QStringLiteral("Gold"));
    const qint32 maths = course(QStringLiteral("Maths"));
    const qint32 ann = contact(QStringLiteral("Adams"));
    enrol(maths, ann);
    const qint32 ended = exam(QStringLiteral("Ended"), QDate::currentDate().addDays(-3),
                              QDate::currentDate().addDays(-1));
    candidate(maths, ended, ann, 70);
    // What each option shows: the list's headings, which drop-down is open, its rows.
    const auto shows = [](frmIssueAward& s) {
        // Puts what an option governs into one text: the headings, three enabled flags as 1 or 0,
        // and the number of rows. A single comparison then catches a list that switched only in
        // part.
        QStringList headings;
        for (int c = 0; c < s.ContactInfo->columnCount(); ++c)
            headings << s.ContactInfo->headerItem()->text(c);
        return headings.join(u'/')
               + QStringLiteral(" exam:%1 course:%2 select:%3 rows:%4")
                     .arg(s.ExamList->isEnabled())
                     .arg(s.CourseList->isEnabled())
                     .arg(s.SelectBtn->isEnabled())
                     .arg(s.ContactInfo->count());
    };
    const QString byAssessment = QStringLiteral(
        "Candidate/Est Result/Result/Grade/Course/Notes exam:1 course:0 select:0 rows:1");
    const QString byCourse = QStringLiteral("Contact Name/Attendance Record exam:0 course:1 select:0 rows:1");
    const QString byAward = QStringLiteral("Contact Name/Address/City/Postcode exam:0 course:0 select:1 rows:0");
    const struct {
        const char* way;
        // Returns nothing, which the ASSERT macros inside these functions need. A failing one
        // leaves just that function; the loop goes on and the check of the ticked option reports
        // it.
        std::function<void(QRadioButton*)> tick;
    } ways[] = {
        {"mouse", [](QRadioButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2)); }},
        {"keyboard",
         [](QRadioButton* b) {
             // The space key acts on the widget with the focus, so the option must have it first.
             b->setFocus();
             QTest::keyClick(b, Qt::Key_Space);
         }},
        {"screen reader's own action",
         [](QRadioButton* b) {
             QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(b);
             ASSERT_TRUE(reader && reader->actionInterface());
             // Takes whichever action the button lists first, as a reader would, instead of
             // relying on a fixed name.
             const QStringList actions = reader->actionInterface()->actionNames();
             ASSERT_FALSE(actions.isEmpty());
             reader->actionInterface()->doAction(actions.first());
         }},
        {"press action",
         [](QRadioButton* b) {
             QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(b);
             ASSERT_TRUE(reader && reader->actionInterface());
             reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        frmIssueAward& s = open();
        // Opens with option 2 ticked. Compared as std::string so that a mismatch is printed as
        // readable text.
        ASSERT_EQ(shows(s).toStdString(), byAward.toStdString());
        // Option 2 is ticked at the start, so it comes last. In the order 1, 0, 2 each step
        // changes the option; starting with 2 would tick what is ticked already and prove nothing.
        for (const auto& [option, expected] : {std::pair{1, byCourse}, {0, byAssessment}, {2, byAward}}) {
            SCOPED_TRACE(option);
            w.tick(s.CertOpt[option]);
            // A press is an animated click, which ends a moment later.
            EXPECT_TRUE(QTest::qWaitFor([&] { return s.CertOpt[option]->isChecked(); }));
            // Waits on after the option is ticked, so that the animated click has ended and a late
            // second switch would show in the reading.
            QTest::qWait(200);
            EXPECT_EQ(shows(s).toStdString(), expected.toStdString());
        }
        m_screen.reset();
    }
}

TEST_P(AwardIssueTest, TheToolOpensTheScreen)
{
    // Registered before the tool runs, because the screen is handled while the call is still in
    // progress. With no rows waiting, CanBtn closes it without a question.
    onScreen("frmIssueAward", [](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Issue Awards"));
        click(d, "CanBtn");
    });
    EXPECT_TRUE(RunRegisteredTool(QStringLiteral("ID_IssueAwards")));
}

TB_ENGINE_TESTS(AwardIssueTest);

} // namespace
