#include "core/Security.h"
// placeholder, replaced by the real credentials file
QString ReadSecureSetting(const QString&, const QString&) { return {}; }
bool WriteSecureSetting(const QString&, const QString&, const QString&) { return true; }
