#pragma once
// The database layout every installation starts from.
#include "platform/ado/Connection.h"

// The schema script shipped with the program (data/schema), read from the program's
// "system" folder or, failing that, from the folder beside the executable.
QString SchemaScript();
// Creates every table of the script on an empty database.
void CreateSchema(ado::Connection& connection, const QString& script);
