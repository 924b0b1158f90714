#pragma once
// The database layout every installation starts from.
#include "platform/ado/Connection.h"

// The schema script shipped with the program (data/schema), read from the program's
// "system" folder or, failing that, from the folder beside the executable.
QString SchemaScript();
// Creates every table of the script on an empty database.
void CreateSchema(ado::Connection& connection, const QString& script);
// Inside the caller's transaction: makes the triggers that move a course's change stamp on
// with every change of its rows (CourseStampTables) where the database lacks them; a database
// without the stamp gains them once it has it.
void AddCourseStampTriggers(ado::Connection& connection);
// Whether AddCourseStampTriggers has anything to make, found by reads alone.
bool CourseStampTriggersMissing(ado::Connection& connection);
