/*
 * Turns a kind number into the fixed table and column names that SQL text is built from, with
 * separate numbering for contact and course lists. Each lookup scans a constant array and gives a
 * pointer into it, which stays valid for the whole run and must not be freed. The check of names
 * works the other way round: it takes names and looks for one entry of either array that holds
 * them together.
 */
#include "core/ListKinds.h"

#include <cstring>

namespace {

const RefListKind kContactLists[] = {
    {1, "Designation", "Designation_ID", "Title"}, {2, "City", "City_ID", "City"},
    {3, "County", "County_ID", "County"},          {4, "Country", "Country_ID", "Country"},
    {5, "EthnicGroup", "Ethnic_ID", "Type"},       {6, "Concessions", "ConcessionRef", "Name"},
    {7, "LinkNames", "LinkRef", "LinkName"},       {8, "GroupNames", "GroupRef", "Name"},
    {9, "Organisations", "OrganRef", "OrganName"}, {10, "RoleTypes", "RoleTypeRef", "Name"},
};

// The numbers are looked up by value, not by position, so the gap at 2 simply gives nullptr. Kinds
// 1 and 11 have no name column and so can never pass known().
const RefListKind kCourseLists[] = {
    {0, "Courses", "CourseRef", "Title", "Description"},
    {1, "AttendanceRecord", nullptr, nullptr},
    {3, "CourseCharNames", "ConcessionRef", "Name"},
    {4, "Venues", "VenueRef", "Description"},
    {5, "Facilities", "FacilityRef", "Name", "Description"},
    {6, "CoursesHierarchy", "HRef", "Description"},
    {7, "ExamType", "ExamTypeRef", "Type"},
    {8, "ExamName", "ExamNameRef", "Name"},
    {9, "AwardNames", "AwardRef", "AwardName"},
    {10, "Exam", "ExamRef", "ExamName"},
    {11, "ExclusionDates", "ExcludeRef", nullptr},
};

template <size_t N>
const RefListKind* find(const RefListKind (&lists)[N], qint32 kind)
{
    for (const RefListKind& l : lists)
        if (l.kind == kind)
            return &l;
    return nullptr;
}

template <size_t N>
bool known(const RefListKind (&lists)[N], const char* table, const char* name, const char* key)
{
    // strcmp may not be given a null pointer, so the column tests must stay ahead of the
    // comparisons. Case counts: "city" does not match "City".
    for (const RefListKind& l : lists)
        if (l.nameColumn && l.keyColumn && !std::strcmp(l.table, table) && !std::strcmp(l.nameColumn, name)
            && !std::strcmp(l.keyColumn, key))
            return true;
    return false;
}

} // namespace

const RefListKind* ContactListKindOf(qint32 kind)
{
    return find(kContactLists, kind);
}
const RefListKind* CourseListKindOf(qint32 kind)
{
    return find(kCourseLists, kind);
}

bool IsKnownRefList(const char* table, const char* nameColumn, const char* keyColumn)
{
    return known(kContactLists, table, nameColumn, keyColumn) || known(kCourseLists, table, nameColumn, keyColumn);
}
