// Temporary weak stand-ins until the data-source and logon modules land.
#include "core/Registry.h"
// The linker prefers an ordinary definition with the same signature over a weak one, so these
// bodies answer only where none is linked.
#define WEAK __attribute__((weak))
WEAK void ShowDBLogon() {}
WEAK bool RegisterAccessDSN(const QString&, const QString&, const QString&, const QString&, const QString&) { return false; }
// Non-zero means no such data source.
WEAK qint32 CheckDSNKey(const QString&) { return 1; }
WEAK qint16 GetDSNType(const QString&) { return 0; }
WEAK QString GetDSNDatabaseFile(const QString&) { return {}; }
WEAK QString GetDSNDatabaseName(const QString&) { return {}; }
WEAK bool SetDSNDatabaseFile(const QString&, const QString&) { return false; }
