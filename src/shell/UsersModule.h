#pragma once
// Users, sign-in and the signed-in user's security rights.
#include <QString>

namespace ctl {
class ListView;
class ComboBox;
} // namespace ctl

// The signed-in user for the whole run; the database switch signs in again with them.
extern QString CurrentUserName;
extern QString CurrentUserPassword;
extern QString CurrentSecurityRights;

// 1 signed in (CurrentSecurityRights filled), 0 not.
int CheckLogin(const QString& userName, const QString& password);
// The level digit of an area (0 for an area beyond the rights text or a non-digit).
qint16 GetSecurityRight(qint16 area);
QString RightsLevelText(qint16 level);
QString RightsYesNoText(qint16 level);

void Users_FillList(ctl::ListView* list);
void Users_Delete(qint32 userId);
// New UserID, 0 for a duplicate (message shown), -1 on failure or when refused.
qint32 Users_AddUser(const QString& userName, const QString& password, const QString& rights);
bool Users_UpdateUserSecurity(qint32 userId, const QString& rights);
void Users_ChangePassword(qint32 userId, const QString& password);
QString Users_GetSecurityRights(qint32 userId);
void Users_Fill(ctl::ComboBox* combo);
