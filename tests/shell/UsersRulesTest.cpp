/*
 * Checks the limits that the Users_ functions put on a signed-in user: whose password he may
 * change, whom he may delete, and that a change to several users is applied whole or dropped. Rows
 * are added while the global rights text holds full rights; CheckLogin then replaces that text
 * with the user's own, and a dlg::Responder records the messages each call raises. Order matters,
 * because a later sign-in changes whose limits apply.
 */
#include "TestSupport.h"

#include "core/GlobalCode.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"

namespace {

QString areas(char level)
{
    return QString(256, QLatin1Char(level));
}

// Takes the text by value, so the caller's string stays as it was. The area is an index into the
// text and must lie within it, 0 to 255 for one built by areas().
QString withArea(QString rights, int area, char level)
{
    rights[area] = QLatin1Char(level);
    return rights;
}

class UsersRulesTest : public tbtest::DbTest {
protected:
    void SetUp() override
    {
        tbtest::DbTest::SetUp();
        // Users_AddUser refuses rights above the current ones, so add() needs full rights here
        // before a test has signed anyone in.
        CurrentSecurityRights = areas('9');
    }
    void TearDown() override
    {
        ado::Connection::setFaultInjector({});
        CurrentSecurityRights.clear();
        // The tests here leave rows in Users, and none has this name, so the sign-in is refused
        // and nobody's rights carry over. The fault injector goes first, or it could fail this
        // query.
        CheckLogin(QStringLiteral("\x01nobody"), QString());
        tbtest::DbTest::TearDown();
    }
    qint32 add(const QString& name, const QString& rights) { return Users_AddUser(name, QStringLiteral("pw"), rights); }
    QString rightsOf(qint32 id) { return Users_GetSecurityRights(id); }
};

// Setting a user's password is signing in as him: only over rights within one's own.
TEST_P(UsersRulesTest, PasswordOfAUserAboveOneselfIsNotChanged)
{
    // One area is enough to put Boss above Admin: in area 30 he has 9 against 3, though the other
    // 255 are equal.
    const QString mine = withArea(areas('9'), 30, '3');
    const qint32 admin = add(QStringLiteral("Admin"), mine);
    const qint32 boss = add(QStringLiteral("Boss"), areas('9'));
    const qint32 clerk = add(QStringLiteral("Clerk"), areas('1'));
    ASSERT_EQ(CheckLogin(QStringLiteral("Admin"), QStringLiteral("pw")), 1);
    dlg::Responder r;
    EXPECT_FALSE(Users_ChangePassword(boss, QStringLiteral("mine now")));
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_EQ(r.messages()[0].title, QStringLiteral("Change Password"));
    EXPECT_EQ(CheckLogin(QStringLiteral("Boss"), QStringLiteral("mine now")), 0);
    EXPECT_EQ(CheckLogin(QStringLiteral("Boss"), QStringLiteral("pw")), 1);

    // The checks above ended signed in as Boss, so Admin has to sign in again before his limits
    // can be tested.
    ASSERT_EQ(CheckLogin(QStringLiteral("Admin"), QStringLiteral("pw")), 1);
    r.clear();
    EXPECT_TRUE(Users_ChangePassword(clerk, QStringLiteral("new")));
    EXPECT_TRUE(Users_ChangePassword(admin, QStringLiteral("also new")));
    EXPECT_TRUE(r.asked().isEmpty());
    EXPECT_EQ(CheckLogin(QStringLiteral("Clerk"), QStringLiteral("new")), 1);
}

TEST_P(UsersRulesTest, TheSignedInUserAndTheLastUserManagerAreNotDeleted)
{
    const qint32 admin = add(QStringLiteral("Admin"), areas('9'));
    const qint32 other = add(QStringLiteral("Other"), areas('9'));
    // The clerk differs from the other two in area 17 alone, so with Other gone, Admin is the last
    // with a 9 there.
    const qint32 clerk = add(QStringLiteral("Clerk"), withArea(areas('9'), 17, '3'));
    ASSERT_EQ(CheckLogin(QStringLiteral("Admin"), QStringLiteral("pw")), 1);
    dlg::Responder r;
    EXPECT_FALSE(Users_Delete(admin));
    EXPECT_EQ(r.messageTexts(), QStringList{QStringLiteral("You cannot delete the user you are signed in as.")});
    EXPECT_TRUE(Users_Delete(other));
    // Signed in as the clerk, the one user left who manages users cannot go.
    ASSERT_EQ(CheckLogin(QStringLiteral("Clerk"), QStringLiteral("pw")), 1);
    r.clear();
    EXPECT_FALSE(Users_Delete(admin));
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_EQ(r.messages()[0].title, QStringLiteral("Delete User"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), 2);
    Q_UNUSED(clerk);
}

TEST_P(UsersRulesTest, EditingSeveralUsersChangesAllOrNone)
{
    const qint32 admin = add(QStringLiteral("Admin"), withArea(areas('9'), 40, '3'));
    const qint32 a = add(QStringLiteral("A"), areas('1'));
    const qint32 b = add(QStringLiteral("B"), areas('1'));
    ASSERT_EQ(CheckLogin(QStringLiteral("Admin"), QStringLiteral("pw")), 1);
    const QString raised = withArea(areas('2'), 40, '3');

    // The second update fails: the first is undone.
    dlg::Responder r;
    int updates = 0;
    // The counter moves on user updates alone, since && skips it for other statements; the second
    // one fails after the first has run.
    ado::Connection::setFaultInjector(
        [&](const QString& sql) { return sql.startsWith(QLatin1String("UPDATE Users")) && ++updates == 2; });
    EXPECT_FALSE(Users_UpdateUsersSecurity({a, b}, raised));
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(rightsOf(a), areas('1'));
    EXPECT_EQ(rightsOf(b), areas('1'));

    // A refusal for one of them (the signed-in user may not raise his own) changes nobody.
    r.clear();
    // User a comes first in the list, so his unchanged rights show that nothing was kept from
    // before the refusal.
    EXPECT_FALSE(Users_UpdateUsersSecurity({a, admin}, areas('9')));
    EXPECT_EQ(r.messages().size(), 1);
    EXPECT_EQ(rightsOf(a), areas('1'));

    EXPECT_TRUE(Users_UpdateUsersSecurity({a, b}, raised));
    EXPECT_EQ(rightsOf(a), raised);
    EXPECT_EQ(rightsOf(b), raised);
}

TB_ENGINE_TESTS(UsersRulesTest);

} // namespace
