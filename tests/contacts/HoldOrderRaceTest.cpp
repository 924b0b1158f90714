// A writer and a delete reaching the same rows from two copies of the program: a group renamed
// while its type is deleted, a contact saved while the contact it names is deleted. The writer
// takes its holds before its own writes, in the deletes' order, so one waits for the other and
// the server never breaks a deadlock (which the retry loop would hide, running the loser
// again). The other copy is this test program started again; this one stops its unit before
// each of its statements in turn until the other waits for it or has finished, so the
// interleavings are met one by one.
#include "TestSupport.h"

#include "contacts/ContactModule.h"
#include "contacts/ContactODBC.h"
#include "core/MiscODBC.h"
#include "platform/dialogs/Dialogs.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <memory>

namespace {

// One change of a copy: its result and the messages it showed.
QJsonObject holdOrderChange(const QJsonObject& change)
{
    dlg::Responder responder;
    responder.answerMessage(dlg::Ok);
    const QString op = change.value(QLatin1String("op")).toString();
    const qint32 key = change.value(QLatin1String("key")).toInt();
    qint64 result = 0;
    if (op == QLatin1String("rename")) {
        result = Contact_UpdateGroupName(
            key,
            {change.value(QLatin1String("name")).toString(), QString(), change.value(QLatin1String("type")).toInt()},
            {});
    } else if (op == QLatin1String("delete type")) {
        result = ADO_Contact_DeleteLink(key) ? 1 : -1;
    } else if (op == QLatin1String("save")) {
        ContactSave s;
        s.contactRef = key;
        s.record.surname = change.value(QLatin1String("surname")).toString();
        s.record.forename = QStringLiteral("Ann");
        s.record.jobTitle = change.value(QLatin1String("job")).toString();
        s.record.contactContactRef = change.value(QLatin1String("names")).toInt();
        result = Contact_SaveContact(s);
    } else if (op == QLatin1String("delete contact")) {
        result = ADO_Contact_Delete(key) ? 1 : -1;
    }
    return {{QStringLiteral("result"), result},
            {QStringLiteral("messages"), QJsonArray::fromStringList(responder.messageTexts())}};
}

TEST(HoldOrderRaceOtherCopy, RunsTheChangesItIsGiven)
{
    tbtest::runAsOtherCopy("TB_HOLD_ORDER_RACE", holdOrderChange);
}

QStringList messagesOf(const QJsonObject& outcome)
{
    QStringList out;
    for (const QJsonValue& v : outcome.value(QLatin1String("messages")).toArray())
        out << v.toString();
    return out;
}

class HoldOrderRaceTest : public tbtest::DbTest {
protected:
    void TearDown() override
    {
        if (m_other.running())
            m_other.end(m_round);
        tbtest::DbTest::TearDown();
    }

    qint32 insert(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toInt(); }
    qint64 count(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params).toLongLong(); }

    // Returns once the other copy waits for a lock or has finished the round's change: on
    // PostgreSQL as the server shows it (at most 3 s), on SQLite (whose lock is waited for
    // without a trace) after a moment at most.
    void waitForTheOther(ado::Connection* watcher, int round)
    {
        QDeadlineTimer deadline(watcher ? 3000 : 300);
        while (!deadline.hasExpired() && !m_other.finished(round)) {
            if (watcher
                && watcher->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                  "current_database() AND wait_event_type = 'Lock'"))
                           .toInt()
                       > 0)
                return;
            QThread::msleep(2);
        }
    }

    // One round: this copy runs mine, stopping before its statement number `at` (counted from
    // 0, -1 before it starts) while the other copy starts theirs; the outcomes of both.
    std::pair<QJsonObject, QJsonObject> race(const QJsonObject& mine, const QJsonObject& theirs)
    {
        const int round = m_round++;
        const QString op = mine.value(QLatin1String("op")).toString();
        // Each of the unit's statements in turn, as many as it ran the last time.
        int& turn = m_turns[op];
        const int at = turn++ % (m_statements.value(op, 0) + 2) - 1;
        std::unique_ptr<ado::Connection> watcher;
        if (isPostgres()) {
            watcher = std::make_unique<ado::Connection>();
            watcher->open(m_settings);
        }
        int sent = 0;
        bool given = false, inside = false;
        if (at < 0) {
            given = true;
            m_other.give(round, theirs);
        }
        ado::Connection::setFaultInjector([&](const QString&) {
            if (inside)
                return false; // the watcher's own
            if (!given && sent == at) {
                given = inside = true;
                m_other.give(round, theirs);
                waitForTheOther(watcher.get(), round);
                inside = false;
            }
            ++sent;
            return false;
        });
        const QJsonObject mineOut = holdOrderChange(mine);
        ado::Connection::setFaultInjector({});
        if (!given)
            m_other.give(round, theirs);
        m_statements[op] = std::max(m_statements.value(op, 0), sent);
        return {mineOut, m_other.outcome(round)};
    }

    // Nothing was told but that the record was gone.
    static void expectOnlyGoneTold(const QJsonObject& outcome)
    {
        for (const QString& text : messagesOf(outcome))
            EXPECT_EQ(text, RecordMissingText());
    }

    // No unit was ended by the server to break a deadlock, retried or not. Both sessions'
    // counts reach the database's once the other copy has ended.
    void expectNoDeadlock()
    {
        m_other.end(m_round);
        EXPECT_EQ(tbtest::deadlocksBroken(db()), 0);
    }

    int rounds() const { return isPostgres() ? 100 : 10; }

    tbtest::OtherCopy m_other;
    int m_round = 0;
    QHash<QString, int> m_turns, m_statements;
};

// A group renamed within its type while another copy deletes the type: the rename holds the
// type before it writes the group's row, as the delete locks the type before its groups.
TEST_P(HoldOrderRaceTest, AGroupRenamedWhileItsTypeIsDeletedNeverDeadlocks)
{
    if (!m_ready)
        return;
    m_other.start("TB_HOLD_ORDER_RACE", m_settings, QStringLiteral("HoldOrderRaceOtherCopy.*"));
    for (int round = 0; round < rounds(); ++round) {
        const bool mineIsTheRename = round % 2 == 0;
        SCOPED_TRACE(QStringLiteral("round %1, this copy %2")
                         .arg(round)
                         .arg(mineIsTheRename ? QStringLiteral("renames") : QStringLiteral("deletes"))
                         .toStdString());
        const QString tag = QString::number(round);
        const qint32 type = insert(QStringLiteral("INSERT INTO LinkNames (LinkName) VALUES (?) RETURNING LinkRef"),
                                   {QStringLiteral("Clubs ") + tag});
        const qint32 group = insert(
            QStringLiteral("INSERT INTO GroupNames (Name, ReferenceID, LinkRef) VALUES (?, '', ?) RETURNING GroupRef"),
            {QStringLiteral("Chess ") + tag, type});
        const qint32 member = insert(
            QStringLiteral("INSERT INTO Contacts (Cust_Surname, Cust_Forename) VALUES (?, 'Ann') RETURNING ContactRef"),
            {QStringLiteral("Lee ") + tag});
        db().execute(QStringLiteral("INSERT INTO Groups (ContactRef, LinkRef, GroupRef) VALUES (?, ?, ?)"),
                     {member, type, group});
        const QJsonObject rename{{QStringLiteral("op"), QStringLiteral("rename")},
                                 {QStringLiteral("key"), group},
                                 {QStringLiteral("name"), QStringLiteral("Draughts ") + tag},
                                 {QStringLiteral("type"), type}};
        const QJsonObject remove{{QStringLiteral("op"), QStringLiteral("delete type")}, {QStringLiteral("key"), type}};
        const auto [mine, theirs] = mineIsTheRename ? race(rename, remove) : race(remove, rename);
        const QJsonObject& renamed = mineIsTheRename ? mine : theirs;
        const QJsonObject& deleted = mineIsTheRename ? theirs : mine;
        expectOnlyGoneTold(mine);
        expectOnlyGoneTold(theirs);
        EXPECT_EQ(deleted.value(QLatin1String("result")).toInteger(), 1);
        // Renamed before the delete, or told the group was gone.
        const qint64 result = renamed.value(QLatin1String("result")).toInteger();
        EXPECT_TRUE(result == group || messagesOf(renamed) == QStringList{RecordMissingText()}) << result;
        // The type went with its group and the group's members, whichever came first.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LinkNames WHERE LinkRef = ?"), {type}), 0);
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(*) FROM GroupNames WHERE GroupRef = ? OR LinkRef = ?"), {group, type}),
            0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Groups WHERE GroupRef = ? OR LinkRef = ?"), {group, type}),
                  0);
    }
    expectNoDeadlock();
    EXPECT_EQ(tbtest::orphanRows(db()), QStringList());
}

// A contact saved, naming another, while another copy deletes the one it names: the delete
// locks both rows at once in the order they lie in the table, and the save holds the one it
// names and its own row the same way before it writes its own. The saved contact's row lies
// first in the table in about half the rounds, the named one's in the others.
TEST_P(HoldOrderRaceTest, AContactSavedWhileTheContactItNamesIsDeletedNeverDeadlocks)
{
    if (!m_ready)
        return;
    m_other.start("TB_HOLD_ORDER_RACE", m_settings, QStringLiteral("HoldOrderRaceOtherCopy.*"));
    const QString add = QStringLiteral("INSERT INTO Contacts (Cust_Surname, Cust_Forename, JobTitle, "
                                       "ContactContactRef) VALUES (?, 'Ann', 'Welder', ?) RETURNING ContactRef");
    // The rounds with the saved contact's row after the named one's, and first.
    int savedRowFirst[2] = {};
    for (int round = 0; round < rounds(); ++round) {
        const bool mineIsTheSave = round % 2 == 0;
        const bool savedFirst = round % 4 < 2;
        SCOPED_TRACE(QStringLiteral("round %1, this copy %2")
                         .arg(round)
                         .arg(mineIsTheSave ? QStringLiteral("saves") : QStringLiteral("deletes"))
                         .toStdString());
        const QString surname = QStringLiteral("Lee %1").arg(round);
        const QString namedSurname = QStringLiteral("Ray %1").arg(round);
        const qint32 named = insert(add, {namedSurname, 1});
        const qint32 saved = insert(add, {surname, named});
        // A row written again mostly lies after the others on PostgreSQL (unless room freed
        // before it takes it): written again a few times at most, and the order met counted.
        const qint32 later = savedFirst ? named : saved;
        const auto last = [&] {
            return insert(QStringLiteral("SELECT ContactRef FROM Contacts WHERE ContactRef IN (?, ?) ORDER BY ctid "
                                         "DESC LIMIT 1"),
                          {saved, named});
        };
        if (isPostgres()) {
            for (int i = 0; i < 5 && last() != later; ++i)
                db().execute(QStringLiteral("UPDATE Contacts SET JobTitle = 'Welder' WHERE ContactRef = ?"), {later});
            ++savedRowFirst[last() == named ? 1 : 0];
        }
        const QString job = QStringLiteral("Turner %1").arg(round);
        const QJsonObject save{{QStringLiteral("op"), QStringLiteral("save")},
                               {QStringLiteral("key"), saved},
                               {QStringLiteral("surname"), surname},
                               {QStringLiteral("job"), job},
                               {QStringLiteral("names"), named}};
        const QJsonObject remove{{QStringLiteral("op"), QStringLiteral("delete contact")},
                                 {QStringLiteral("key"), named}};
        const auto [mine, theirs] = mineIsTheSave ? race(save, remove) : race(remove, save);
        const QJsonObject& savedOut = mineIsTheSave ? mine : theirs;
        const QJsonObject& deleted = mineIsTheSave ? theirs : mine;
        expectOnlyGoneTold(mine);
        expectOnlyGoneTold(theirs);
        EXPECT_EQ(deleted.value(QLatin1String("result")).toInteger(), 1);
        // Saved before the delete, which then made it name none, or told the contact named was
        // gone and nothing written.
        const bool stored = savedOut.value(QLatin1String("result")).toInteger() == saved;
        EXPECT_TRUE(stored || messagesOf(savedOut) == QStringList{RecordMissingText()});
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE ContactRef = ?"), {named}), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT ContactContactRef FROM Contacts WHERE ContactRef = ?"), {saved}), 1);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT JobTitle FROM Contacts WHERE ContactRef = ?"), {saved}).toString(),
                  stored ? job : QStringLiteral("Welder"));
    }
    expectNoDeadlock();
    EXPECT_EQ(tbtest::orphanRows(db()), QStringList());
    if (isPostgres()) {
        EXPECT_GE(savedRowFirst[0], rounds() / 5);
        EXPECT_GE(savedRowFirst[1], rounds() / 5);
    }
}

TB_ENGINE_TESTS(HoldOrderRaceTest);

} // namespace
