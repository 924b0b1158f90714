// A course deleted by one copy of the program while another deletes a contact enrolled on it:
// the two deletes reach the same enrolment, attendance, exam and staff rows from different
// records. Each takes its tables in the one order of every delete, so one waits for the other
// and neither is run again after a deadlock. The other copy is this test program started again.
#include "CourseTestSupport.h"

#include "contacts/ContactModule.h"
#include "core/DeleteOrders.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace coursetest;

namespace {

// One delete of a copy, "course" or "contact": its result, the messages it showed and how
// many statements it sent (a unit run again after a deadlock sends more than one run alone;
// a delete passes over a table it finds empty, so one run after the other sends fewer).
QJsonObject deleteOrderChange(const QJsonObject& change)
{
    dlg::Responder responder;
    responder.answerMessage(dlg::Ok);
    const qint32 key = change.value(QLatin1String("key")).toInt();
    const quint64 before = DBConnection().statementsStarted();
    const bool done = change.value(QLatin1String("op")).toString() == QLatin1String("course") ? Course_DeleteCourse(key)
                                                                                              : DeleteByKind(0, key);
    return QJsonObject{{QStringLiteral("done"), done},
                       {QStringLiteral("statements"), qint64(DBConnection().statementsStarted() - before)},
                       {QStringLiteral("messages"), QJsonArray::fromStringList(responder.messageTexts())}};
}

TEST(DeleteOrderRaceOtherCopy, RunsTheDeletesItIsGiven)
{
    tbtest::runAsOtherCopy("TB_DELETE_ORDER_RACE", deleteOrderChange);
}

// The tables a course's delete and a contact's both delete rows of, in the order of deletes.
QStringList tablesOfBoth()
{
    const auto deletes = [](const RecordTable& record, const QString& table) {
        for (const ChildRows& c : ChildRowTables())
            if (c.record == record && c.when == WhenRecordGoes::Deleted
                && table.compare(QLatin1String(c.table), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QStringList out;
    for (const QString& table : DeleteTableOrder())
        if (deletes(records::Course, table) && deletes(records::Contact, table))
            out << table;
    return out;
}

class DeleteOrderRaceTest : public CourseDbTest {
protected:
    void TearDown() override
    {
        if (m_other.running())
            m_other.end(m_round);
        CourseDbTest::TearDown();
    }
    // A course with two events and a student on it with a row in every table both deletes
    // take; the student is on another course too, and the course has another student.
    std::pair<qint32, qint32> courseWithStudent(int round)
    {
        const qint32 c = course(QStringLiteral("Welding %1").arg(round));
        const qint32 other = course(QStringLiteral("Turning %1").arg(round));
        const qint32 who = contact(QStringLiteral("Lee %1").arg(round));
        const qint32 classmate = contact(QStringLiteral("Bell %1").arg(round));
        const qint32 role = roleType(QStringLiteral("Tutor %1").arg(round));
        QList<qint32> exams;
        for (const char* name : {"Theory", "Practical"})
            exams << insert(QStringLiteral("INSERT INTO Exam (ExamName) VALUES (?) RETURNING ExamRef"),
                            {QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(round)});
        // The second event's attendance is written first, so the rows lie in the table in
        // another order than either delete's index walks them.
        const qint32 first = event(c, 1, 20260105), second = event(c, 2, 20260112);
        for (const qint32 student : {who, classmate}) {
            enrol(c, student);
            attended(c, student, second);
            attended(c, student, first);
            for (const qint32 exam : std::as_const(exams))
                exec(QStringLiteral("INSERT INTO StudentExams (CourseRef, ExamRef, ContactRef) VALUES (?, ?, ?)"),
                     {c, exam, student});
        }
        enrol(other, who);
        staffRow(c, second, who, role, 20260112, 900, 1000);
        staffRow(c, first, who, role, 20260105, 900, 1000);
        exec(QStringLiteral("INSERT INTO CourseStaff (CourseRef, ContactRef, RoleTypeRef) VALUES (?, ?, ?)"),
             {c, who, role});
        return {c, who};
    }
    QJsonObject deleteOf(const char* op, qint32 key)
    {
        return {{QStringLiteral("op"), QLatin1String(op)}, {QStringLiteral("key"), key}};
    }

    tbtest::OtherCopy m_other;
    int m_round = 0;
};

// Whichever delete reaches the common rows first, the other waits for it and then completes:
// no deadlock for the server to break, no delete run again, nothing shown, and neither the
// course nor the contact leaves a row behind.
TEST_P(DeleteOrderRaceTest, ACourseAndAContactDeletedAtOnceNeverDeadlock)
{
    if (!m_ready)
        return;
    const QStringList shared = tablesOfBoth();
    ASSERT_GE(shared.size(), 3) << shared.join(QLatin1Char(' ')).toStdString();
    // What each delete sends alone, first and after the other: [course, contact][first, after].
    quint64 alone[2][2] = {};
    for (const int firstOp : {0, 1}) {
        const auto [c, who] = courseWithStudent(-1 - firstOp);
        for (const int i : {firstOp, 1 - firstOp}) {
            const QJsonObject out = deleteOrderChange(i == 0 ? deleteOf("course", c) : deleteOf("contact", who));
            ASSERT_TRUE(out.value(QLatin1String("done")).toBool());
            alone[i][i == firstOp ? 0 : 1] = quint64(out.value(QLatin1String("statements")).toInteger());
        }
    }
    m_other.start("TB_DELETE_ORDER_RACE", m_settings, QStringLiteral("DeleteOrderRaceOtherCopy.*"));
    const int rounds = isPostgres() ? 20 : 3;
    for (int round = 0; round < rounds; ++round) {
        for (const bool mineIsTheCourse : {true, false}) {
            SCOPED_TRACE(QStringLiteral("round %1, this copy deletes the %2")
                             .arg(round)
                             .arg(mineIsTheCourse ? QStringLiteral("course") : QStringLiteral("contact"))
                             .toStdString());
            const auto [c, who] = courseWithStudent(m_round);
            const QJsonObject mine = mineIsTheCourse ? deleteOf("course", c) : deleteOf("contact", who);
            const QJsonObject theirs = mineIsTheCourse ? deleteOf("contact", who) : deleteOf("course", c);
            // This copy holds the first common table's rows when the other starts.
            const int r = m_round++;
            QJsonObject mineOut;
            const bool held = tbtest::raceAtStatement(
                m_settings, QStringLiteral("DELETE FROM ") + shared.at(1), [&] { m_other.give(r, theirs); },
                [&] { mineOut = deleteOrderChange(mine); });
            EXPECT_TRUE(held);
            const QJsonObject theirsOut = m_other.outcome(r);
            EXPECT_TRUE(mineOut.value(QLatin1String("done")).toBool());
            EXPECT_TRUE(theirsOut.value(QLatin1String("done")).toBool());
            EXPECT_EQ(mineOut.value(QLatin1String("messages")).toArray(), QJsonArray());
            EXPECT_EQ(theirsOut.value(QLatin1String("messages")).toArray(), QJsonArray());
            // This copy reaches the common rows first, the other after it.
            EXPECT_EQ(quint64(mineOut.value(QLatin1String("statements")).toInteger()),
                      alone[mineIsTheCourse ? 0 : 1][0]);
            EXPECT_EQ(quint64(theirsOut.value(QLatin1String("statements")).toInteger()),
                      alone[mineIsTheCourse ? 1 : 0][1]);
            for (const QString& table : shared)
                EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + table
                                    + QStringLiteral(" WHERE CourseRef = ? OR ContactRef = ?"),
                                {c, who}),
                          0)
                    << table.toStdString();
        }
    }
    EXPECT_EQ(tbtest::orphanRows(db()), QStringList());
}

TB_ENGINE_TESTS(DeleteOrderRaceTest);

} // namespace
