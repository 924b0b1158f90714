#pragma once
// The reference lists the generic fill, add, update, delete and view procedures serve.
// Table and column names reach SQL text only from these fixed entries.
#include <QtGlobal>

struct RefListKind {
    qint32 kind;
    const char* table;      // nullptr for a kind without a table
    const char* keyColumn;  // nullptr where the kind has no key of its own
    const char* nameColumn; // what the lists show; nullptr where they show something else
    // The column that the read of one text gives, where it differs from nameColumn.
    const char* readColumn = nullptr;
};

// Contact side (ListKind): 1 Designation ... 10 RoleTypes; nullptr for any other kind.
const RefListKind* ContactListKindOf(qint32 kind);
// Course side (CourseListKind): 0 Courses, 1 AttendanceRecord, 2 none (nullptr),
// 3 CourseCharNames, 4 Venues, 5 Facilities, 6 CoursesHierarchy, 7 ExamType, 8 ExamName,
// 9 AwardNames, 10 Exam, 11 ExclusionDates; nullptr for any other kind.
const RefListKind* CourseListKindOf(qint32 kind);
// True when table, name and key column are one of the entries above.
bool IsKnownRefList(const char* table, const char* nameColumn, const char* keyColumn);
