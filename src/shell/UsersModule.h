#pragma once
// Users, sign-in and the signed-in user's security rights.
// CurrentUserName, CurrentUserPassword and CurrentSecurityRights live in core, which start-up
// reads too.
#include "core/GlobalCode.h"

#include <QString>

namespace ctl {
class ListView;
class ComboBox;
} // namespace ctl

// 1 signed in (CurrentSecurityRights filled), 0 not.
int CheckLogin(const QString& userName, const QString& password);
// The level digit of an area (0 for an area beyond the rights text or a non-digit).
qint16 GetSecurityRight(qint16 area);
QString RightsLevelText(qint16 level);
QString RightsYesNoText(qint16 level);

void Users_FillList(ctl::ListView* list);
// False, with the reason shown, for the signed-in user and for the last user holding
// level 9 in area 17; false after a failure.
bool Users_Delete(qint32 userId);
// New UserID, 0 for a duplicate (message shown), -1 on failure or when refused.
qint32 Users_AddUser(const QString& userName, const QString& password, const QString& rights);
bool Users_UpdateUserSecurity(qint32 userId, const QString& rights);
// The same rights for every one of the users, checked first and stored in one transaction:
// a refusal or failure changes nobody.
bool Users_UpdateUsersSecurity(const QList<qint32>& userIds, const QString& rights);
// Refused, with a message, for a user whose rights lie above the signed-in user's own.
bool Users_ChangePassword(qint32 userId, const QString& password);
QString Users_GetSecurityRights(qint32 userId);
void Users_Fill(ctl::ComboBox* combo);
