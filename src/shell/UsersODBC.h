#pragma once
// Data access of the table Users. Passwords reach the table only as hashes.
#include <QString>

namespace ctl {
class ListView;
class ComboBox;
} // namespace ctl

// The rights text of the user with that name and password: 256 nines when the table has
// no user, "" when nobody matches or the table cannot be read. userId receives the
// matching row's key (0 when none).
QString ADO_Users_Login(const QString& userName, const QString& password, qint32* userId = nullptr);
void ADO_Users_FillList(ctl::ListView* list);
// 1 deleted, 0 refused: the user is the last one holding full rights over users
// (level 9 in area 17), whom nobody could replace; -1 after a failure.
int ADO_Users_Delete(qint32 userId);
// New UserID, 0 when the name exists (in any letter case), -1 on failure.
qint32 ADO_Users_AddUser(const QString& userName, const QString& password, const QString& rights);
bool ADO_Users_UpdateUserSecurity(qint32 userId, const QString& rights);
// The same rights for each of the users, in one transaction: all or none.
bool ADO_Users_UpdateUsersSecurity(const QList<qint32>& userIds, const QString& rights);
bool ADO_Users_ChangePassword(qint32 userId, const QString& password);
// The stored rights text, "" for no such row or on failure (ok tells the two apart).
QString ADO_Users_GetSecurityRights(qint32 userId, bool* ok = nullptr);
void ADO_Users_Fill(ctl::ComboBox* combo);
