/*
 * Holds the SQL on the Users table for signing in, listing, adding, deleting and changing users.
 * Each function passes its work as a lambda to a wrapper: RunWithRetry for reading,
 * RunInTransaction or RunDuplicateChecked for writing. The lambdas are written to bear a repeated
 * run, so they reset or refill what they share with the code around them. An empty SecurityRights
 * text means full rights, both at sign-in and when administrators are counted.
 */
#include "shell/UsersODBC.h"
#include "core/DbRetry.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "platform/controls/Controls.h"
#include "shell/Passwords.h"

namespace {

// The area whose level 9 lets a user manage the users.
constexpr int kUsersArea = 17;

QString fullRights()
{
    return QString(256, QLatin1Char('9'));
}

} // namespace

QString ADO_Users_Login(const QString& userName, const QString& password, qint32* userId)
{
    QString result;
    qint32 id = 0;
    const bool ok = RunWithRetry(QStringLiteral("ADO_Users_Login"), [&] {
        result.clear();
        id = 0;
        // Only asks whether there is any user at all. With an empty table every sign-in gets full
        // rights and id 0, which is what lets someone in to add the first user.
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT UserID FROM Users ORDER BY UserID LIMIT 1"));
        if (rs->eof()) {
            result = fullRights();
            return;
        }
        CloseRecordset(rs);
        // The name compares without regard to case (the column's collation); the
        // password is exact, through its hash.
        rs = OpenRecordset(QStringLiteral("SELECT UserID, Password, SecurityRights FROM Users "
                                          "WHERE UserName = ? ORDER BY UserID"),
                           {userName});
        // Several rows may share the name. They are tried in UserID order and the first whose hash
        // matches wins, so a wrong password for one row does not end the search.
        for (; !rs->eof(); rs->moveNext()) {
            if (!VerifyPassword(rs->text(QStringLiteral("Password")), password))
                continue;
            id = rs->integer(QStringLiteral("UserID"));
            const QString rights = rs->text(QStringLiteral("SecurityRights"));
            // Besides granting full rights, this keeps the result non-empty, which CheckLogin
            // takes as the sign of success.
            result = rights.isEmpty() ? fullRights() : rights;
            break;
        }
    });
    // A table that cannot be read signs nobody in.
    if (!ok) {
        // A run may have filled these before it failed, so they are cleared again.
        result.clear();
        id = 0;
    }
    if (userId)
        *userId = id;
    return result;
}

void ADO_Users_FillList(ctl::ListView* list)
{
    if (!list)
        return;
    list->clearItems();
    RunWithRetry(QStringLiteral("ADO_Users_FillList"), [&] {
        // Cleared once more inside the lambda, so that a repeated run does not list the users
        // twice.
        list->clearItems();
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT UserID, UserName FROM Users ORDER BY UserName ASC, UserID ASC"));
        // The UserID is handed over as text behind a question mark, for instance ?12, so code
        // reading it back has to skip one character.
        for (; !rs->eof(); rs->moveNext())
            list->addItem(QStringLiteral("?") + QString::number(rs->number(QStringLiteral("UserID"))),
                          rs->text(QStringLiteral("UserName")));
    });
    if (list->count() > 0)
        list->setSelectedItem(list->itemAt(1));
}

int ADO_Users_Delete(qint32 userId)
{
    // -1 is a failure, 0 a refusal and 1 a completed delete.
    int result = -1;
    const bool ok = RunInTransaction(QStringLiteral("ADO_Users_Delete"), [&] {
        result = -1;
        // Serialised with other copies deleting users, so two deletes cannot each leave the
        // other's user as the last administrator and then both go.
        LockTableForDuplicateCheck(QStringLiteral("Users"));
        bool targetAdmin = false;
        int otherAdmins = 0;
        // One pass finds out whether the target is an administrator and how many others there are.
        for (RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT UserID, SecurityRights FROM Users")); !rs->eof();
             rs->moveNext()) {
            const QString rights = rs->text(QStringLiteral("SecurityRights"));
            // The area number is the index into the text, so a text needs at least 18 characters
            // to hold area 17; a shorter one, unless empty, is no administrator.
            const bool admin = rights.isEmpty()
                               || (rights.size() > kUsersArea && rights.at(kUsersArea) == QLatin1Char('9'));
            if (rs->integer(QStringLiteral("UserID")) == userId)
                targetAdmin = admin;
            else if (admin)
                ++otherAdmins;
        }
        // With a single administrator, deleting that user is refused, while deleting an ordinary
        // user goes ahead.
        if (targetAdmin && otherAdmins == 0) {
            result = 0;
            return;
        }
        // An id with no row deletes nothing and still gives 1.
        DBConnection().execute(QStringLiteral("DELETE FROM Users WHERE UserID = ?"), {userId});
        result = 1;
    });
    // result can already be 1 when the transaction fails afterwards, so ok has the last word.
    return ok ? result : -1;
}

qint32 ADO_Users_AddUser(const QString& userName, const QString& password, const QString& rights)
{
    // Kept outside the lambda so that a repeated run reuses the hash instead of going through the
    // deliberately slow hashing again.
    QString hash;
    return RunDuplicateChecked(QStringLiteral("ADO_Users_AddUser"), QStringLiteral("Users"), [&]() -> qint32 {
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT UserID FROM Users WHERE UserName = ?"), {userName});
        if (!rs->eof())
            return 0;
        CloseRecordset(rs);
        // Hashed only once the name is known to be free, so a duplicate costs no hashing.
        if (hash.isEmpty())
            hash = HashPassword(password);
        // The whole rights text: the editor hands over one digit for each of 256 areas.
        return InsertReturningKey(QStringLiteral("ADO_Users_AddUser"),
                                  QStringLiteral("INSERT INTO Users (UserName, Password, SecurityRights) "
                                                 "VALUES (?, ?, ?) RETURNING UserID"),
                                  {userName, hash, rights});
    });
}

bool ADO_Users_UpdateUserSecurity(qint32 userId, const QString& rights)
{
    return RunInTransaction(QStringLiteral("ADO_Users_UpdateUserSecurity"), [&] {
        UpdateByKey(QStringLiteral("UPDATE Users SET SecurityRights = ? WHERE UserID = ?"), {rights, userId});
    });
}

bool ADO_Users_UpdateUsersSecurity(const QList<qint32>& userIds, const QString& rights)
{
    // One transaction spans the whole loop, so an error at the third user also takes back the
    // first two updates. An empty list writes nothing.
    return RunInTransaction(QStringLiteral("ADO_Users_UpdateUserSecurity"), [&] {
        for (qint32 userId : userIds)
            UpdateByKey(QStringLiteral("UPDATE Users SET SecurityRights = ? WHERE UserID = ?"), {rights, userId});
    });
}

bool ADO_Users_ChangePassword(qint32 userId, const QString& password)
{
    // Outlives a single run of the lambda, as in ADO_Users_AddUser, so the password is hashed
    // once.
    QString hash;
    return RunInTransaction(QStringLiteral("ADO_Users_ChangePassword"), [&] {
        if (hash.isEmpty())
            hash = HashPassword(password);
        UpdateByKey(QStringLiteral("UPDATE Users SET Password = ? WHERE UserID = ?"), {hash, userId});
    });
}

QString ADO_Users_GetSecurityRights(qint32 userId, bool* ok)
{
    QString result;
    const bool done = RunWithRetry(QStringLiteral("ADO_Users_GetSecurityRights"), [&] {
        // Reset for each run. An unknown userId leaves it empty, the same text that a row with
        // empty rights gives; ok is true in both cases.
        result = QStringLiteral("");
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT SecurityRights FROM Users WHERE UserID = ?"), {userId});
        if (!rs->eof())
            result = rs->text(QStringLiteral("SecurityRights"));
    });
    if (ok)
        *ok = done;
    return done ? result : QStringLiteral("");
}

void ADO_Users_Fill(ctl::ComboBox* combo)
{
    if (!combo)
        return;
    combo->clear();
    RunWithRetry(QStringLiteral("ADO_Users_Fill"), [&] {
        // Emptied again for each run, as in ADO_Users_FillList, so entries do not double.
        combo->clear();
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT UserID, UserName FROM Users ORDER BY UserName ASC, UserID ASC"));
        // Here the id goes in as a number beside the name, without the prefix the list uses.
        for (; !rs->eof(); rs->moveNext())
            combo->addEntry(rs->text(QStringLiteral("UserName")), rs->integer(QStringLiteral("UserID")));
    });
    // Index 0 is the first name in the sort order; an empty combo is left without a selection.
    if (combo->count() > 0)
        combo->setListIndex(0);
}
