#pragma once
// The reference lists the generic fill, add, update, delete and view procedures serve.
// Table and column names reach SQL text only from these fixed entries.
#include <QtGlobal>

struct RefListKind {
    qint32 kind;
    const char* table;
    const char* keyColumn;
    const char* nameColumn;
};

// Contact side (ListKind): 1 Designation ... 10 RoleTypes; nullptr for any other kind.
const RefListKind* ContactListKindOf(qint32 kind);
// Course side (CourseListKind) as far as the lookups serve it: 3, 7 and 8.
const RefListKind* CourseListKindOf(qint32 kind);
// True when table, name and key column are one of the entries above.
bool IsKnownRefList(const char* table, const char* nameColumn, const char* keyColumn);
