#include "TestSupport.h"

#include "core/DbRetry.h"
#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"

namespace {

using InputRefusedTest = tbtest::DbTest;

// A NUL character would be a syntax error on PostgreSQL and a cut text on SQLite.
TEST_P(InputRefusedTest, NulCharacterIsRefusedBeforeAnyStatement)
{
    QStringList ran;
    ado::Connection::setFaultInjector([&](const QString& sql) {
        ran << sql;
        return false;
    });
    dlg::Responder responder;
    const QString text = QStringLiteral("Smith") + QChar(0) + QStringLiteral("son");
    int attempts = 0;
    const bool done = RunInTransaction(QStringLiteral("Probe"), [&] {
        ++attempts;
        db().execute(QStringLiteral("INSERT INTO System (Ref, SystemValue) VALUES (?, ?)"), {7, text});
    });
    ado::Connection::setFaultInjector({});
    EXPECT_FALSE(done);
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(ran.filter(QStringLiteral("INSERT")).isEmpty());
    // A clear word and no Retry, which could never help.
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_TRUE(responder.messages()[0].text.contains(QStringLiteral("NUL character")));
    EXPECT_EQ(responder.messages()[0].style & 0xF, dlg::OkOnly);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM System WHERE Ref = 7")).toInt(), 0);
    // The same text without it is stored.
    db().execute(QStringLiteral("INSERT INTO System (Ref, SystemValue) VALUES (?, ?)"),
                 {7, QString(text).remove(QChar(0))});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SystemValue FROM System WHERE Ref = 7")).toString(),
              QStringLiteral("Smithson"));
}

TB_ENGINE_TESTS(InputRefusedTest);

} // namespace
