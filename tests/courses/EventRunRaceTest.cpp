// Two copies of the program writing event runs on one course at once, one of them replacing
// the course's events. The other copy is this test program started again; this one holds its
// run at a chosen statement until the other waits for it, so each order is met every round.
#include "CourseTestSupport.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace coursetest;

namespace {

// One run of a copy: its events on the dates given, each at 9 to 10 with the venue booked;
// what it was told: written, the bookings refused and the messages shown.
QJsonObject eventRunChange(const QJsonObject& change)
{
    dlg::Responder responder;
    responder.answerMessage(dlg::Ok);
    QList<RunEvent> events;
    for (const auto& date : change.value(QLatin1String("dates")).toArray())
        events.append({date.toInt(), 900, 1000});
    const EventRunResult result = Course_AddEventRun(
        change.value(QLatin1String("course")).toInt(), change.value(QLatin1String("replace")).toBool(), events,
        {{BookedResource::Venue, change.value(QLatin1String("venue")).toInt(), 0}});
    qint64 refused = 0;
    for (const QList<qsizetype>& r : result.refused)
        refused += r.size();
    return QJsonObject{{QStringLiteral("written"), result.written},
                       {QStringLiteral("refused"), refused},
                       {QStringLiteral("messages"), QJsonArray::fromStringList(responder.messageTexts())}};
}

TEST(EventRunRaceOtherCopy, RunsTheRunsItIsGiven)
{
    tbtest::runAsOtherCopy("TB_EVENT_RUN_RACE", eventRunChange);
}

class EventRunRaceTest : public CourseDbTest {
protected:
    void TearDown() override
    {
        if (m_other.running())
            m_other.end(m_round);
        CourseDbTest::TearDown();
    }
    QJsonObject run(qint32 courseRef, bool replace, const QList<int>& dates, qint32 venueRef)
    {
        QJsonArray list;
        for (int d : dates)
            list.append(d);
        return {{QStringLiteral("course"), courseRef},
                {QStringLiteral("replace"), replace},
                {QStringLiteral("dates"), list},
                {QStringLiteral("venue"), venueRef}};
    }
    // The course's events as "date venue", each with the venues booked on it.
    QStringList stored(qint32 courseRef)
    {
        QStringList out;
        db().readColumns(QStringLiteral("SELECT e.EDate, v.VenueRef FROM CourseEvents e LEFT JOIN VenuesEmployed v "
                                        "ON v.EventNo = e.EventRef WHERE e.CourseRef = ? ORDER BY e.EDate, v.VenueRef"),
                         {courseRef}, [&](const ado::RowView& row) {
                             out << QStringLiteral("%1 %2").arg(row.integer(0)).arg(row.isNull(1) ? 0 : row.integer(1));
                         });
        return out;
    }

    tbtest::OtherCopy m_other;
    int m_round = 0;
};

// A "replace" slowed before its delete and another copy's run on the same course: whichever
// holds the course first, the other waits. The replace deletes just the events that stood when
// it began (another run that went first goes whole, with its bookings); a run after it adds to
// its events. Both are told their run was written, and it is: no booking names a missing event.
TEST_P(EventRunRaceTest, TwoRunsOnOneCourseNeverInterleave)
{
    if (!m_ready)
        return;
    const qint32 replacing = venue(QStringLiteral("Hall")), adding = venue(QStringLiteral("Studio"));
    m_other.start("TB_EVENT_RUN_RACE", m_settings, QStringLiteral("EventRunRaceOtherCopy.*"));
    const QList<int> replaceDates{20260105, 20260112}, addDates{20260106, 20260113};
    const QStringList replaced{QStringLiteral("20260105 %1").arg(replacing),
                               QStringLiteral("20260112 %1").arg(replacing)};
    const QStringList both{QStringLiteral("20260105 %1").arg(replacing), QStringLiteral("20260106 %1").arg(adding),
                           QStringLiteral("20260112 %1").arg(replacing), QStringLiteral("20260113 %1").arg(adding)};
    const struct {
        const char* name;
        bool mineReplaces;
        const char* holdAt;
    } orders[] = {
        {"this copy replaces, slowed before its delete", true, "DELETE FROM CourseEvents"},
        {"this copy adds, the other replaces", false, "INSERT INTO CourseEvents"},
    };
    const int rounds = isPostgres() ? 20 : 3;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& order : orders) {
            SCOPED_TRACE(QStringLiteral("round %1: %2").arg(round).arg(QLatin1String(order.name)).toStdString());
            const qint32 c = course(QStringLiteral("Art %1 %2").arg(round).arg(order.mineReplaces));
            // The events standing before: gone once the replace has run.
            for (const int date : {20251201, 20251208})
                bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), c, eventAt(c, date, 900, 1000),
                        adding, date, 900, 1000);
            const QJsonObject replace = run(c, true, replaceDates, replacing);
            const QJsonObject add = run(c, false, addDates, adding);
            const int r = m_round++;
            QJsonObject mine;
            const bool held = tbtest::raceAtStatement(
                m_settings, QLatin1String(order.holdAt), [&] { m_other.give(r, order.mineReplaces ? add : replace); },
                [&] { mine = eventRunChange(order.mineReplaces ? replace : add); });
            EXPECT_TRUE(held);
            const QJsonObject theirs = m_other.outcome(r);
            for (const QJsonObject& told : {mine, theirs}) {
                EXPECT_TRUE(told.value(QLatin1String("written")).toBool());
                EXPECT_EQ(told.value(QLatin1String("refused")).toInteger(), 0);
                EXPECT_EQ(told.value(QLatin1String("messages")).toArray(), QJsonArray());
            }
            // The replace held the course first: the other run waited and added to its events.
            // The add held it first: the replace came after and took the add's events too.
            EXPECT_EQ(stored(c), order.mineReplaces ? both : replaced);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VenuesEmployed v WHERE NOT EXISTS (SELECT 1 "
                                           "FROM CourseEvents e WHERE e.EventRef = v.EventNo)")),
                      0);
            EXPECT_EQ(tbtest::orphanRows(db()), QStringList());
            // The next round books the same venues at the same times.
            exec(QStringLiteral("DELETE FROM VenuesEmployed WHERE CourseRef = ?"), {c});
        }
    }
}

TB_ENGINE_TESTS(EventRunRaceTest);

} // namespace
