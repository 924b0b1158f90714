#pragma once
// Data access of the course catalogue: courses, events, the course-side reference lists,
// exclusion dates, venues and facilities. Every value is bound; table and column names come
// only from CourseListKindOf. Each procedure reports a database error through HandleError
// under its own name and then returns its failure value.
#include "core/Currency.h"
#include "core/ListKinds.h"
#include "platform/controls/Controls.h"

#include <QString>
#include <QVariant>

class FacilityEditorView;
class VenueEditorView;

// A course-side reference list (CourseListKindOf gives the entry of a kind).
using CourseListKind = RefListKind;

// ---- course records
// New CourseRef, 0 for a duplicate (title and reference), -1 on failure.
qint32 ADO_Course_AddCourse(const QString& title, const QString& description, Currency fee, qint32 limit,
                            const QString& reference);
// courseRef, 0 for a duplicate, -1 on failure.
qint32 ADO_Course_UpdateCourse(const QString& title, const QString& description, Currency fee, qint32 limit,
                               qint32 courseRef, const QString& reference);
// courseRef, 0 when another course has the title (whatever its reference), -1 on failure.
qint32 ADO_Course_RenameCourse(const QString& title, qint32 courseRef);
// The course with everything hung on it but its payment, card and waiting-list rows, all or
// nothing; false after a failure.
bool ADO_Course_DeleteCourse(qint32 courseRef);
// False when no course has the key; True after a failure, as before.
bool ADO_Course_CheckCourse(qint32 courseRef);

// ---- events
// The new row's EventRef, -1 on failure.
qint32 ADO_Course_AddEvent(qint32 courseRef, qint32 eventNo, qint32 eDate, qint32 timeFrom, qint32 timeTo);
void ADO_Course_UpdateEvent(qint32 eventRef, qint32 courseRef, const QString& description, qint32 eventNo, qint32 eDate,
                            qint32 timeFrom, qint32 timeTo);
// Ordinals 1 to n by date, start time and key; false (nothing changed) after a failure.
bool ADO_Course_RenumberEvents(qint32 courseRef);
// The course's events with their bookings and attendance, all or nothing.
bool ADO_Course_DeleteEvent_ALL(qint32 courseRef);

// ---- reference lists by kind
void ADO_Course_FillList(ctl::ComboBox& combo, const CourseListKind& kind);
void ADO_Course_FillList2(ctl::ListView& list, const CourseListKind& kind);
qint32 ADO_Course_AddItem(const QString& name, const CourseListKind& kind, const QString& reference);
qint32 ADO_Course_UpdateItem(qint32 key, const QString& name, const CourseListKind& kind, const QString& reference);
// The text of the kind's read column; an invalid QVariant (Empty) when there is no such row.
QVariant ADO_Course_GetItem(qint32 key, const CourseListKind& kind);
bool ADO_Course_DeleteConcession(qint32 concessionRef);
// Venue 1, the placeholder, is refused.
bool ADO_Course_DeleteVenue(qint32 venueRef);
bool ADO_Course_DeleteFacility(qint32 facilityRef);

// ---- assessment-side deletes reached through the list kinds; row 1 of ExamType and
// ExamName is the placeholder and is refused.
bool ADO_Course_DeleteExamType(qint32 examTypeRef);
bool ADO_Course_DeleteExamName(qint32 examNameRef);
bool ADO_Course_DeleteExamAward(qint32 awardRef);
bool ADO_Course_DeleteExam(qint32 examRef);

// ---- exclusion dates (dates YYYYMMDD, both days included)
void ADO_Course_FillExclusionDates(ctl::ListView& list);
// The ranges ending on or after date, by first day.
void ADO_Course_FillExclusionDates2(ctl::ComboBox& combo, qint32 date);
qint32 ADO_Course_AddExclusionDate(qint32 dateFrom, qint32 dateTo, const QString& name);
qint32 ADO_Course_UpdateExclusionDate(qint32 excludeRef, qint32 dateFrom, qint32 dateTo, const QString& name);
bool ADO_Course_DeleteExclusionDate(qint32 excludeRef);
// "[name] DD/MM/YYYY - DD/MM/YYYY" (the name only when ShowIDs is on); a day 0 shows empty.
QString ExclusionDateText(const QString& name, qint32 dateFrom, qint32 dateTo);

// ---- venues and facilities
qint32 ADO_Course_AddFacility(const QString& name, const QString& description, Currency rate, qint32 organRef,
                              const QString& reference);
qint32 ADO_Course_UpdateFacility(qint32 facilityRef, const QString& name, const QString& description, Currency rate,
                                 qint32 organRef, const QString& reference);
void ADO_Course_ShowFacility(FacilityEditorView& editor, qint32 facilityRef);
qint32 ADO_Course_AddVenue(const QString& name, const QString& notes, Currency rate, qint32 organRef,
                           const QString& reference);
qint32 ADO_Course_UpdateVenue(qint32 venueRef, const QString& name, const QString& notes, Currency rate,
                              qint32 organRef, const QString& reference);
void ADO_Course_ShowVenue(VenueEditorView& editor, qint32 venueRef);
