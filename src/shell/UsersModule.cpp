/*
 * Decides who may sign in, delete users or change them, and leaves the SQL to the ADO_Users
 * functions. CheckLogin fills CurrentSecurityRights and g_signedInUserId, which the later checks
 * read, so it has to come first. Rights are a text with one level digit per area, and exceeds
 * compares two such texts area by area.
 */
#include "shell/UsersModule.h"
#include "core/MiscODBC.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersODBC.h"

namespace {

// The row the last sign-in matched; 0 when no row did (no users, or not signed in).
qint32 g_signedInUserId = 0;

// A missing or non-digit position reads as 0, the lowest level. In "903" area 0 gives 9, area 1
// gives 0, and area 5, past the end, gives 0.
qint16 digitAt(const QString& rights, qsizetype index)
{
    if (index < 0 || index >= rights.size())
        return 0;
    const QChar c = rights.at(index);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? qint16(c.unicode() - '0') : 0;
}

// True when some area of rights lies above the same area of limit.
bool exceeds(const QString& rights, const QString& limit)
{
    // Walking rights is enough, since areas past the end of limit count as 0 there. "13" exceeds
    // "22" because of area 1, although area 0 is lower.
    for (qsizetype i = 0; i < rights.size(); ++i)
        if (digitAt(rights, i) > digitAt(limit, i))
            return true;
    return false;
}

bool refuseAboveOwn(const QString& rights, const QString& title)
{
    // With nobody signed in the limit is empty, so any level above 0 is refused.
    if (!exceeds(rights, CurrentSecurityRights))
        return false;
    dlg::messageBox(QStringLiteral("You cannot give rights above your own."), dlg::OkOnly | dlg::Exclamation, title);
    return true;
}

} // namespace

int CheckLogin(const QString& userName, const QString& password)
{
    qint32 id = 0;
    CurrentSecurityRights = ADO_Users_Login(userName, password, &id);
    // Empty rights mean a failed sign-in. A successful one can still carry id 0: that is the empty
    // Users table, which grants full rights without a matched row.
    g_signedInUserId = CurrentSecurityRights.isEmpty() ? 0 : id;
    return CurrentSecurityRights.isEmpty() ? 0 : 1;
}

qint16 GetSecurityRight(qint16 area)
{
    return digitAt(CurrentSecurityRights, area);
}

QString RightsLevelText(qint16 level)
{
    switch (level) {
    case 1: return QStringLiteral("View/Select Only");
    case 2: return QStringLiteral("Add Only");
    case 3: return QStringLiteral("Add and Edit Only");
    case 9: return QStringLiteral("Full Access");
    default: return QStringLiteral("");
    }
}

QString RightsYesNoText(qint16 level)
{
    // Only the full level counts as Yes; level 3 still reads No.
    return level == 9 ? QStringLiteral("Yes") : QStringLiteral("No");
}

void Users_FillList(ctl::ListView* list)
{
    ADO_Users_FillList(list);
}

bool Users_Delete(qint32 userId)
{
    const QString title = QStringLiteral("Delete User");
    // Id 0 means the sign-in matched no row, so there is no own user to protect.
    if (g_signedInUserId != 0 && userId == g_signedInUserId) {
        dlg::messageBox(QStringLiteral("You cannot delete the user you are signed in as."),
                        dlg::OkOnly | dlg::Exclamation, title);
        return false;
    }
    const int result = ADO_Users_Delete(userId);
    // 0 is the refusal to remove the last administrator. A failure comes back as -1 and is
    // returned as false without a message from here.
    if (result == 0)
        dlg::messageBox(QStringLiteral("You cannot delete the last user with full rights over users: nobody could "
                                       "manage the users after it."),
                        dlg::OkOnly | dlg::Exclamation, title);
    return result == 1;
}

qint32 Users_AddUser(const QString& userName, const QString& password, const QString& rights)
{
    const QString title = QStringLiteral("Add User");
    if (refuseAboveOwn(rights, title))
        return -1;
    const qint32 result = ADO_Users_AddUser(userName, password, rights);
    if (result == 0)
        dlg::messageBox(QStringLiteral("User already exists in database."), dlg::OkOnly | dlg::Information, title);
    return result;
}

namespace {

// The checks of a change of a user's rights, before anything is written.
bool mayUpdateSecurity(qint32 userId, const QString& rights, const QString& title)
{
    if (refuseAboveOwn(rights, title))
        return false;
    if (g_signedInUserId != 0 && userId == g_signedInUserId) {
        // Measured against the stored row: it may have been lowered since the sign-in.
        bool ok = false;
        // ok tells a failed read, which blocks the change, from an empty rights text; the returned
        // string is empty in both cases.
        QString stored = ADO_Users_GetSecurityRights(userId, &ok);
        if (!ok)
            return false;
        // Empty stored rights stand for full rights, as at sign-in. Left empty they would compare
        // as all zeros, and any level above 0 would look like a raise.
        if (stored.isEmpty())
            stored = QString(256, QLatin1Char('9'));
        // Stored "31" and requested "32" is refused at area 1, even while the rights held since
        // the sign-in still show 9 there.
        if (exceeds(rights, stored)) {
            dlg::messageBox(QStringLiteral("You cannot raise your own rights."), dlg::OkOnly | dlg::Exclamation, title);
            return false;
        }
    }
    return true;
}

} // namespace

bool Users_UpdateUserSecurity(qint32 userId, const QString& rights)
{
    if (!mayUpdateSecurity(userId, rights, QStringLiteral("Update User")))
        return false;
    if (ADO_Users_UpdateUserSecurity(userId, rights))
        return true;
    ReportRecordMissing(QStringLiteral("Update User"));
    return false;
}

bool Users_UpdateUsersSecurity(const QList<qint32>& userIds, const QString& rights)
{
    // All users are checked before the first write, and the first refusal ends the loop, so at
    // most one message appears.
    for (qint32 userId : userIds)
        if (!mayUpdateSecurity(userId, rights, QStringLiteral("Update User")))
            return false;
    if (ADO_Users_UpdateUsersSecurity(userIds, rights))
        return true;
    ReportRecordMissing(QStringLiteral("Update User"));
    return false;
}

bool Users_ChangePassword(qint32 userId, const QString& password)
{
    // Setting another user's password is signing in as him: only over rights within one's own.
    bool ok = false;
    QString stored = ADO_Users_GetSecurityRights(userId, &ok);
    if (!ok)
        return false;
    // Expanded to full rights here as well: as all zeros the target would seem to lie within
    // anyone's rights.
    if (stored.isEmpty())
        stored = QString(256, QLatin1Char('9'));
    // The other way round from the checks above: the target's stored rights are measured against
    // the signed-in user's.
    if (exceeds(stored, CurrentSecurityRights)) {
        dlg::messageBox(QStringLiteral("You cannot change the password of a user whose rights are above your own."),
                        dlg::OkOnly | dlg::Exclamation, QStringLiteral("Change Password"));
        return false;
    }
    if (ADO_Users_ChangePassword(userId, password))
        return true;
    ReportRecordMissing(QStringLiteral("Change Password"));
    return false;
}

QString Users_GetSecurityRights(qint32 userId)
{
    // Without the ok flag a failed read and an empty rights text look the same to the caller.
    return ADO_Users_GetSecurityRights(userId);
}

void Users_Fill(ctl::ComboBox* combo)
{
    ADO_Users_Fill(combo);
}
