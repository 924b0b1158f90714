#include "courses/data/CourseModule.h"

#include "core/MiscODBC.h"
#include "platform/dialogs/Dialogs.h"

namespace {

const QString kCourseExists = QStringLiteral("Course already exists in database.");
const QString kItemExists = QStringLiteral("Item already exists in database.");
const QString kRangeExists = QStringLiteral("Same exclude dates already exist in database.");
const QString kFacilityExists = QStringLiteral("Facility already exists in database.");
const QString kVenueExists = QStringLiteral("Venue already exists in database.");

bool oneOf(qint32 kind, std::initializer_list<qint32> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

} // namespace

// ---------------------------------------------------------------- course records

qint32 Course_AddCourse(const QString& title, const QString& description, Currency fee, qint32 limit,
                        const QString& reference)
{
    return ReportDuplicate(ADO_Course_AddCourse(title, description, fee, limit, reference), kCourseExists,
                           QStringLiteral("Add Course"));
}

qint32 Course_UpdateCourse(const QString& title, const QString& description, Currency fee, qint32 limit,
                           qint32 courseRef, const QString& reference)
{
    return ReportDuplicate(ADO_Course_UpdateCourse(title, description, fee, limit, courseRef, reference), kCourseExists,
                           QStringLiteral("Update Course"));
}

qint32 Course_RenameCourse(const QString& title, qint32 courseRef)
{
    return ReportDuplicate(ADO_Course_RenameCourse(title, courseRef), QStringLiteral("Course with this name already."),
                           QStringLiteral("Rename Course"));
}

bool Course_DeleteCourse(qint32 courseRef)
{
    return ADO_Course_DeleteCourse(courseRef);
}

bool Course_CheckCourse(qint32 courseRef)
{
    return ADO_Course_CheckCourse(courseRef);
}

// ---------------------------------------------------------------- events

qint32 Course_AddEvent(qint32 courseRef, qint32 eventNo, qint32 eDate, qint32 timeFrom, qint32 timeTo)
{
    return ADO_Course_AddEvent(courseRef, eventNo, eDate, timeFrom, timeTo);
}

void Course_UpdateEvent(qint32 eventRef, qint32 courseRef, const QString& description, qint32 eventNo, qint32 eDate,
                        qint32 timeFrom, qint32 timeTo)
{
    ADO_Course_UpdateEvent(eventRef, courseRef, description, eventNo, eDate, timeFrom, timeTo);
}

bool Course_RenumberEvents(qint32 courseRef)
{
    return ADO_Course_RenumberEvents(courseRef);
}

bool Course_DeleteEvent_ALL(qint32 courseRef)
{
    return ADO_Course_DeleteEvent_ALL(courseRef);
}

// ---------------------------------------------------------------- reference lists

void Course_FillComboByKind(qint32 listKind, ctl::ComboBox& combo)
{
    if (oneOf(listKind, {0, 4, 7, 8, 9, 10}))
        ADO_Course_FillList(combo, *CourseListKindOf(listKind));
}

void Course_FillListViewByKind(qint32 listKind, ctl::ListView& list)
{
    if (listKind == 11)
        ADO_Course_FillExclusionDates(list);
    else if (oneOf(listKind, {3, 4, 5, 7, 8, 9, 10}))
        ADO_Course_FillList2(list, *CourseListKindOf(listKind));
}

qint32 Course_AddItem(qint32 listKind, const QString& name, const QString& reference)
{
    qint32 result = 0;
    if (oneOf(listKind, {3, 4, 7, 8, 9}))
        result = ADO_Course_AddItem(name, *CourseListKindOf(listKind), reference);
    return ReportDuplicate(result, kItemExists, QStringLiteral("Add Item"));
}

qint32 Course_UpdateItem(qint32 listKind, const QString& name, qint32 key, const QString& reference)
{
    qint32 result = 0;
    if (oneOf(listKind, {3, 7, 8}))
        result = ADO_Course_UpdateItem(key, name, *CourseListKindOf(listKind), reference);
    return ReportDuplicate(result, kItemExists, QStringLiteral("Update Item"));
}

QVariant Course_GetItem(qint32 listKind, qint32 key)
{
    if (oneOf(listKind, {0, 5, 6, 7}))
        return ADO_Course_GetItem(key, *CourseListKindOf(listKind));
    return {};
}

bool Course_DeleteByKind(qint32 listKind, qint32 key)
{
    switch (listKind) {
    case 3: return ADO_Course_DeleteConcession(key);
    case 4: return ADO_Course_DeleteVenue(key);
    case 5: return ADO_Course_DeleteFacility(key);
    case 7: return ADO_Course_DeleteExamType(key);
    case 8: return ADO_Course_DeleteExamName(key);
    case 9: return ADO_Course_DeleteExamAward(key);
    case 10: return ADO_Course_DeleteExam(key);
    case 11: return ADO_Course_DeleteExclusionDate(key);
    default: return false;
    }
}

// ---------------------------------------------------------------- exclusion dates

void Course_FillExclusionDates2(ctl::ComboBox& combo, qint32 date)
{
    ADO_Course_FillExclusionDates2(combo, date);
}

qint32 Course_AddExclusionDate(qint32 dateFrom, qint32 dateTo, const QString& name)
{
    return ReportDuplicate(ADO_Course_AddExclusionDate(dateFrom, dateTo, name), kRangeExists,
                           QStringLiteral("Add Exclusion Dates"));
}

qint32 Course_UpdateExclusionDate(qint32 excludeRef, qint32 dateFrom, qint32 dateTo, const QString& name)
{
    return ReportDuplicate(ADO_Course_UpdateExclusionDate(excludeRef, dateFrom, dateTo, name), kRangeExists,
                           QStringLiteral("Update Exclusion Dates"));
}

// ---------------------------------------------------------------- venues and facilities

qint32 Course_AddFacility(const QString& name, const QString& description, Currency rate, qint32 organRef,
                          const QString& reference)
{
    return ReportDuplicate(ADO_Course_AddFacility(name, description, rate, organRef, reference), kFacilityExists,
                           QStringLiteral("Add Facility"));
}

qint32 Course_UpdateFacility(qint32 facilityRef, const QString& name, const QString& description, Currency rate,
                             qint32 organRef, const QString& reference)
{
    return ReportDuplicate(ADO_Course_UpdateFacility(facilityRef, name, description, rate, organRef, reference),
                           kFacilityExists, QStringLiteral("Update Facility"));
}

void Course_ShowFacility(FacilityEditorView& editor, qint32 facilityRef)
{
    ADO_Course_ShowFacility(editor, facilityRef);
}

qint32 Course_AddVenue(const QString& name, const QString& notes, Currency rate, qint32 organRef,
                       const QString& reference)
{
    return ReportDuplicate(ADO_Course_AddVenue(name, notes, rate, organRef, reference), kVenueExists,
                           QStringLiteral("Add Venue"));
}

qint32 Course_UpdateVenue(qint32 venueRef, const QString& name, const QString& notes, Currency rate, qint32 organRef,
                          const QString& reference)
{
    return ReportDuplicate(ADO_Course_UpdateVenue(venueRef, name, notes, rate, organRef, reference), kVenueExists,
                           QStringLiteral("Update Venue"));
}

void Course_ShowVenue(VenueEditorView& editor, qint32 venueRef)
{
    ADO_Course_ShowVenue(editor, venueRef);
}
