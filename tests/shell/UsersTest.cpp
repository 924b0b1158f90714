/*
 * Tests sign-in, the rights text and the upkeep of the Users table, from reading one digit to
 * filling the list controls. The rights are a text with one digit per area, held in the global
 * CurrentSecurityRights, which CheckLogin sets and the Users_ functions compare against. Tests add
 * rows through the fixture, sign in where a user's own limits matter, then compare return values,
 * recorded messages and stored columns. A fault injector makes chosen SQL statements fail to show
 * that a database error neither lets anyone in nor leaves a row behind.
 */
#include "TestSupport.h"

#include "core/ErrorHandler.h"
#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"

#include <QFile>

namespace {

QString everyArea(char digit)
{
    return QString(256, QLatin1Char(digit));
}

// Changes a copy, so calls can be nested: withAreaDigit(withAreaDigit(everyArea('3'), 0, '1'),
// 120, '9') gives 1 in area 0, 9 in area 120 and 3 elsewhere. The area must be an index inside the
// text.
QString withAreaDigit(QString rights, int area, char digit)
{
    rights[area] = QLatin1Char(digit);
    return rights;
}

TEST(UsersRights, GetSecurityRightReadsOneDigitAndZeroOutsideTheText)
{
    // The area is the zero-based position in the text. Area 4 finds 'x', which is no digit and
    // counts as 0; area 6 lies just past the six characters and -1 before them, and both give 0 as
    // well.
    CurrentSecurityRights = QStringLiteral("0123x9");
    const struct {
        qint16 area;
        qint16 level;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 9}, {6, 0}, {120, 0}, {255, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetSecurityRight(c.area), c.level) << "area " << c.area;
    CurrentSecurityRights.clear();
    EXPECT_EQ(GetSecurityRight(0), 0);

    EXPECT_EQ(RightsLevelText(0), QString());
    EXPECT_EQ(RightsLevelText(5), QString());
    EXPECT_EQ(RightsLevelText(3), QStringLiteral("Add and Edit Only"));
    EXPECT_EQ(RightsYesNoText(1), QStringLiteral("No"));
    EXPECT_EQ(RightsYesNoText(9), QStringLiteral("Yes"));
}

class UsersTest : public tbtest::DbTest {
protected:
    void SetUp() override
    {
        tbtest::DbTest::SetUp();
        // These globals outlive a single test, so each test starts from known values. Full rights
        // let the tests that call the module without signing in pass its rights check.
        CurrentSecurityRights = everyArea('9');
        CurrentUserName.clear();
        CurrentUserPassword.clear();
    }
    void TearDown() override
    {
        ado::Connection::setFaultInjector({});
        CurrentSecurityRights.clear();
        tbtest::DbTest::TearDown();
    }

    int userCount() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(); }
    // A column name cannot be bound as a parameter, so it is joined into the SQL and must be a
    // literal from the test; the id is bound.
    QString column(qint32 id, const QString& name)
    {
        return db()
            .scalar(QStringLiteral("SELECT ") + name + QStringLiteral(" FROM Users WHERE UserID = ?"), {id})
            .toString();
    }
    // Added by an administrator, whoever is signed in now.
    qint32 add(const QString& name, const QString& password, const QString& rights)
    {
        // Users_AddUser compares the new rights with the current ones, so full rights are swapped
        // in for the call and put back afterwards. EXPECT does not leave the function on failure,
        // so the restore runs even when a message was recorded.
        const QString signedIn = CurrentSecurityRights;
        CurrentSecurityRights = everyArea('9');
        dlg::Responder quiet;
        const qint32 id = Users_AddUser(name, password, rights);
        EXPECT_TRUE(quiet.asked().isEmpty()) << quiet.messageTexts().join(QLatin1Char('|')).toStdString();
        CurrentSecurityRights = signedIn;
        return id;
    }
};

// With no rows there is nobody to check against, so a name and password that match nothing still
// sign in, and all 256 areas read 9. This is what makes adding the first user possible.
TEST_P(UsersTest, EmptyTableLetsAnyoneInWithFullRights)
{
    for (const auto& [name, password] :
         {std::pair{QString(), QString()}, std::pair{QStringLiteral("x"), QStringLiteral("y")}}) {
        ASSERT_EQ(CheckLogin(name, password), 1);
        for (int area = 0; area < 256; ++area)
            ASSERT_EQ(GetSecurityRight(qint16(area)), 9) << area;
    }
}

TEST_P(UsersTest, SignInChecksTheHashOfTheNamedRow)
{
    // The digits differ by area, so the checks at the end can tell one area from another. The
    // password holds a quote and a backtick, which must reach the hash check unchanged.
    const QString rights = withAreaDigit(withAreaDigit(everyArea('3'), 0, '1'), 120, '9');
    const qint32 anna = add(QStringLiteral("Anna"), QStringLiteral("Se'cr`et"), rights);
    ASSERT_GT(anna, 0);
    // An empty rights column is not the same as no rights: the last case expects this user to get
    // 9 in each area.
    const qint32 bob = add(QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral(""));
    ASSERT_GT(bob, anna);

    const struct {
        const char* name;
        QString user;
        QString password;
        QString rights; // "" when refused
    } cases[] = {
        {"exact", QStringLiteral("Anna"), QStringLiteral("Se'cr`et"), rights},
        {"name in other case", QStringLiteral("ANNA"), QStringLiteral("Se'cr`et"), rights},
        {"password in other case", QStringLiteral("Anna"), QStringLiteral("SE'CR`ET"), QString()},
        {"wrong password", QStringLiteral("Anna"), QStringLiteral("secret"), QString()},
        {"another user's password", QStringLiteral("Anna"), QStringLiteral("pw"), QString()},
        {"unknown name", QStringLiteral("Carl"), QStringLiteral("pw"), QString()},
        {"trailing blank is part of the name", QStringLiteral("bob "), QStringLiteral("pw"), QString()},
        {"empty name and password", QString(), QString(), QString()},
        {"empty stored rights give full rights", QStringLiteral("Bob"), QStringLiteral("pw"), everyArea('9')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A value that no case expects shows that a refusal empties the rights and a success
        // replaces them. Without it, rights left from the case before could pass for a result.
        CurrentSecurityRights = QStringLiteral("stale");
        dlg::Responder r;
        // The expected return value follows from the rights column: an empty text there means
        // refused, so 0, and anything else means 1.
        EXPECT_EQ(CheckLogin(c.user, c.password), c.rights.isEmpty() ? 0 : 1);
        EXPECT_EQ(CurrentSecurityRights, c.rights);
        EXPECT_TRUE(r.asked().isEmpty());
    }
    CheckLogin(QStringLiteral("anna"), QStringLiteral("Se'cr`et"));
    EXPECT_EQ(GetSecurityRight(0), 1);
    EXPECT_EQ(GetSecurityRight(1), 3);
    EXPECT_EQ(GetSecurityRight(120), 9);
}

TEST_P(UsersTest, UserWithEmptyNameAndPasswordPassesStraightOn)
{
    ASSERT_GT(add(QStringLiteral("Anna"), QStringLiteral("pw"), everyArea('1')), 0);
    // Anna's row ends the free entry of an empty table, so empty input is now looked up like any
    // other name and refused until a row with an empty name exists.
    EXPECT_EQ(CheckLogin(QString(), QString()), 0);
    ASSERT_GT(add(QString(), QString(), everyArea('2')), 0);
    EXPECT_EQ(CheckLogin(QString(), QString()), 1);
    EXPECT_EQ(CurrentSecurityRights, everyArea('2'));
    // The empty user's password is still only a hash.
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT Password FROM Users WHERE UserName = ''"))
                    .toString()
                    .startsWith(QStringLiteral("$argon2id$")));
}

TEST_P(UsersTest, PasswordColumnHoldsOnlyHashes)
{
    const QString password = QStringLiteral("correct horse");
    const qint32 id = add(QStringLiteral("Anna"), password, everyArea('9'));
    ASSERT_GT(id, 0);
    QString stored = column(id, QStringLiteral("Password"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(stored.contains(password));

    // After the change the old password must fail and the new one work, which shows that the hash
    // was replaced and not merely added to.
    Users_ChangePassword(id, QStringLiteral("battery staple"));
    stored = column(id, QStringLiteral("Password"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("battery")));
    EXPECT_EQ(CheckLogin(QStringLiteral("Anna"), password), 0);
    EXPECT_EQ(CheckLogin(QStringLiteral("Anna"), QStringLiteral("battery staple")), 1);

    // A row whose password column holds the text itself (written by hand) lets nobody in.
    db().execute(QStringLiteral("UPDATE Users SET Password = ? WHERE UserID = ?"), {QStringLiteral("plain"), id});
    EXPECT_EQ(CheckLogin(QStringLiteral("Anna"), QStringLiteral("plain")), 0);
    // An empty column must not count as "no password": an empty password against it is refused
    // too, because the column holds no hash to verify.
    db().execute(QStringLiteral("UPDATE Users SET Password = '' WHERE UserID = ?"), {id});
    EXPECT_EQ(CheckLogin(QStringLiteral("Anna"), QString()), 0);
}

TEST_P(UsersTest, AddUserRefusesANameInOtherLetterCase)
{
    const qint32 id = add(QStringLiteral("Anna"), QStringLiteral("pw"), everyArea('3'));
    ASSERT_GT(id, 0);
    dlg::Responder r;
    // The rights asked for are within the current ones, so the name alone causes the refusal. A
    // duplicate name returns 0, while refused rights or a failed insert return -1.
    EXPECT_EQ(Users_AddUser(QStringLiteral("aNNA"), QStringLiteral("other"), everyArea('9')), 0);
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_EQ(r.messages()[0].text, QStringLiteral("User already exists in database."));
    EXPECT_EQ(r.messages()[0].title, QStringLiteral("Add User"));
    EXPECT_EQ(r.messages()[0].style, dlg::OkOnly | dlg::Information);
    EXPECT_EQ(userCount(), 1);
    EXPECT_EQ(column(id, QStringLiteral("SecurityRights")), everyArea('3'));
}

TEST_P(UsersTest, RightsTextIsStoredWholeOnAddAndUpdate)
{
    // The odd digit sits in area 255, the last one, so a text cut short while being stored would
    // not compare equal.
    const QString rights = withAreaDigit(everyArea('2'), 255, '9');
    const qint32 id = add(QStringLiteral("Anna"), QStringLiteral("pw"), rights);
    ASSERT_GT(id, 0);
    EXPECT_EQ(column(id, QStringLiteral("SecurityRights")), rights);
    const QString changed = withAreaDigit(everyArea('1'), 255, '3');
    EXPECT_TRUE(Users_UpdateUserSecurity(id, changed));
    EXPECT_EQ(Users_GetSecurityRights(id), changed);
    // An id without a row gives an empty text, not an error.
    EXPECT_EQ(Users_GetSecurityRights(id + 100), QString());
}

TEST_P(UsersTest, NobodyGivesRightsAboveHisOwn)
{
    const qint32 other = add(QStringLiteral("Other"), QStringLiteral("pw"), everyArea('1'));
    ASSERT_GT(other, 0);
    const qint32 clerk = add(QStringLiteral("Clerk"), QStringLiteral("pw"), withAreaDigit(everyArea('3'), 17, '9'));
    ASSERT_GT(clerk, 0);
    ASSERT_EQ(CheckLogin(QStringLiteral("clerk"), QStringLiteral("pw")), 1);

    // The clerk has 3 everywhere but 9 in area 17. A 9 in area 40 is therefore above him, and so
    // is a 257th digit: area 256 lies outside his text and reads 0, which is less than 1.
    struct Case {
        const char* name;
        QString rights;
        bool allowed;
    };
    const Case cases[] = {
        {"own level everywhere", withAreaDigit(everyArea('3'), 17, '9'), true},
        {"lower", everyArea('1'), true},
        {"one area above", withAreaDigit(everyArea('3'), 40, '9'), false},
        {"an area beyond his own text", everyArea('3') + QStringLiteral("1"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg::Responder r;
        const int before = userCount();
        const qint32 added = Users_AddUser(QStringLiteral("New ") + QLatin1String(c.name), QStringLiteral("pw"),
                                           c.rights);
        EXPECT_EQ(added > 0, c.allowed);
        EXPECT_EQ(added == -1, !c.allowed);
        EXPECT_EQ(userCount(), before + (c.allowed ? 1 : 0));
        // Read again in each round, because an allowed case has just changed this row. By the
        // first refused case it holds 1 everywhere, left by "lower", and must keep it.
        const QString stored = Users_GetSecurityRights(other);
        EXPECT_EQ(Users_UpdateUserSecurity(other, c.rights), c.allowed);
        EXPECT_EQ(Users_GetSecurityRights(other), c.allowed ? c.rights : stored);
        if (!c.allowed) {
            // One message comes from the add and one from the update, in that order; the titles
            // tell them apart.
            ASSERT_EQ(r.messages().size(), 2);
            EXPECT_EQ(r.messages()[0].text, QStringLiteral("You cannot give rights above your own."));
            EXPECT_EQ(r.messages()[0].title, QStringLiteral("Add User"));
            EXPECT_EQ(r.messages()[1].title, QStringLiteral("Update User"));
        } else {
            EXPECT_TRUE(r.asked().isEmpty());
        }
    }

    // His own row, lowered by someone else since he signed in, cannot be raised back.
    db().execute(QStringLiteral("UPDATE Users SET SecurityRights = ? WHERE UserID = ?"), {everyArea('1'), clerk});
    dlg::Responder r;
    // The rights in memory are still those from sign-in, so 2 is not above them (3, and 9 in area
    // 17). The refusal comes from comparing with the stored row, which now holds 1. Lowering that
    // row to 0 is allowed.
    EXPECT_FALSE(Users_UpdateUserSecurity(clerk, everyArea('2')));
    ASSERT_EQ(r.messages().size(), 1);
    EXPECT_EQ(r.messages()[0].text, QStringLiteral("You cannot raise your own rights."));
    EXPECT_EQ(Users_GetSecurityRights(clerk), everyArea('1'));
    EXPECT_TRUE(Users_UpdateUserSecurity(clerk, everyArea('0')));
    EXPECT_EQ(Users_GetSecurityRights(clerk), everyArea('0'));
}

TEST_P(UsersTest, UnreadableUsersTableSignsNobodyIn)
{
    StartErrorLog();
    // Both rounds would sign in if the read worked: an empty table admits anyone, and the second
    // round adds a user with empty name and password. A failed read must therefore not be taken
    // for an empty table.
    for (const bool withUsers : {false, true}) {
        SCOPED_TRACE(withUsers ? "with users" : "empty table");
        if (withUsers) {
            ASSERT_GT(add(QString(), QString(), everyArea('9')), 0);
        }
        // Set after the add above, whose own queries on Users would fail otherwise, and removed at
        // the end of the round for the same reason.
        ado::Connection::setFaultInjector([](const QString& sql) { return sql.contains(QLatin1String("FROM Users")); });
        dlg::Responder r;
        r.answerMessage(dlg::Cancel);
        // Starts from full rights, so that the empty text afterwards proves the failed sign-in
        // took them away.
        CurrentSecurityRights = everyArea('9');
        EXPECT_EQ(CheckLogin(QString(), QString()), 0);
        EXPECT_TRUE(CurrentSecurityRights.isEmpty());
        EXPECT_EQ(GetSecurityRight(0), 0);
        EXPECT_EQ(r.messages().size(), 1);
        ado::Connection::setFaultInjector({});
    }
    QFile log(AppFile(QStringLiteral("log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Located in:ADO_Users_Login"));

    // Retry reads again and signs in.
    int failures = 1;
    // The first matching query sees 1 and fails; later ones see 0 or less and run. The retry then
    // finds the user with empty name and password left by the loop above and signs him in, after a
    // single message.
    ado::Connection::setFaultInjector(
        [&](const QString& sql) { return sql.contains(QLatin1String("FROM Users")) && failures-- > 0; });
    dlg::Responder r;
    r.answerMessage(dlg::Retry);
    EXPECT_EQ(CheckLogin(QString(), QString()), 1);
    EXPECT_EQ(r.messages().size(), 1);
}

TEST_P(UsersTest, FailedInsertReturnsMinusOneAndLeavesNoRow)
{
    StartErrorLog();
    // Fails the INSERT alone, so the checks that read the table beforehand still work and the
    // error arises at the write itself.
    ado::Connection::setFaultInjector([](const QString& sql) { return sql.startsWith(QLatin1String("INSERT")); });
    dlg::Responder r;
    r.answerMessage(dlg::Cancel);
    EXPECT_EQ(Users_AddUser(QStringLiteral("Anna"), QStringLiteral("pw"), everyArea('1')), -1);
    ado::Connection::setFaultInjector({});
    // Only the error handler spoke.
    EXPECT_EQ(r.messages().size(), 1);
    EXPECT_EQ(userCount(), 0);
}

TEST_P(UsersTest, ListsAreSortedByNameAndChooseTheFirst)
{
    ctl::ListView list;
    ctl::ComboBox combo;
    int choices = 0;
    // Counts the changes to index 0, to show that filling the combo box announces its first entry
    // once, and not at all when there are no users.
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&](int index) { choices += index == 0 ? 1 : 0; });
    Users_FillList(&list);
    Users_Fill(&combo);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.selectedItem(), nullptr);
    EXPECT_EQ(combo.listIndex(), -1);
    EXPECT_EQ(choices, 0);

    // Added in an order other than by name, so that a list in order of insertion would fail the
    // checks below.
    const qint32 zed = add(QStringLiteral("zed"), QStringLiteral("pw"), everyArea('1'));
    const qint32 anna = add(QStringLiteral("Anna"), QStringLiteral("pw"), everyArea('1'));
    const qint32 bob = add(QStringLiteral("bob"), QStringLiteral("pw"), everyArea('1'));
    Users_FillList(&list);
    Users_Fill(&combo);
    ASSERT_EQ(list.count(), 3);
    // List items are counted from 1 and combo entries from 0, so bob is item 2 here but entry 1
    // below. The key is "?" followed by the user id.
    EXPECT_EQ(list.itemAt(1)->key(), QStringLiteral("?%1").arg(anna));
    EXPECT_EQ(list.itemAt(2)->text(), QStringLiteral("bob"));
    EXPECT_EQ(list.itemAt(3)->key(), QStringLiteral("?%1").arg(zed));
    ASSERT_NE(list.selectedItem(), nullptr);
    EXPECT_EQ(list.selectedItem()->text(), QStringLiteral("Anna"));
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.entryData(1), bob);
    EXPECT_EQ(combo.listIndex(), 0);
    EXPECT_EQ(combo.currentData32(), anna);
    EXPECT_EQ(choices, 1);

    Users_Delete(bob);
    // Filling the same list again replaces its content: 2 items remain, where appending would give
    // 5.
    Users_FillList(&list);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.findItem(QStringLiteral("?%1").arg(bob)), nullptr);
}

TB_ENGINE_TESTS(UsersTest);

} // namespace
