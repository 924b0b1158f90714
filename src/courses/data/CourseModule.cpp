/*
 * Passes course, event, assessment and enrolment calls on to the ADO_Course_ functions and tells
 * the user what came of them. A typical function forwards its arguments, opens message boxes where
 * the outcome needs explaining, then returns the result. ReportDuplicate and ToldIfMissing are
 * given the result itself; ReportRecordMissing gets just a window title, so it has to follow
 * directly on the call it reports on. Saves with richer outcomes fill records such as
 * RemovedMeanwhile, which become message text here. The functions that take a numeric list kind
 * accept different sets of kinds, so a kind that can be added cannot always be updated or read.
 */
#include "courses/data/CourseModule.h"

#include "core/MiscODBC.h"
#include "courses/data/CourseODBC_p.h"
#include "platform/controls/FastList.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"

#include <QDialog>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

// The texts handed to ReportDuplicate; the window title is chosen at each call, so an add and an
// update share one text under different titles.
const QString kCourseExists = QStringLiteral("Course already exists in database.");
const QString kItemExists = QStringLiteral("Item already exists in database.");
const QString kRangeExists = QStringLiteral("Same exclude dates already exist in database.");
const QString kFacilityExists = QStringLiteral("Facility already exists in database.");
const QString kVenueExists = QStringLiteral("Venue already exists in database.");
// Title of the booking reports, and also of the boxes about events that the course editor's save
// could not store.
const QString kEventBooking = QStringLiteral("Event Booking");
// The pickers' titles, for a record deleted while one was open.
const QString kSelectContacts = QStringLiteral("Select Contacts");
const QString kSelectExams = QStringLiteral("Add Assessments to Course");

// Guards the dereference of CourseListKindOf in the fill, add and update functions below: a kind
// must be in the caller's list before its pointer is used.
bool oneOf(qint32 kind, std::initializer_list<qint32> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The keys of a that b lacks, and of b that a lacks, each in its list's order. Keys of numbered
// rows lie close together: on a course of tens of thousands of students they are marked over
// their range, not hashed, unless the range is far wider than the keys.
void keysApart(const QList<qint32>& a, const QList<qint32>& b, QList<qint32>& onlyA, QList<qint32>& onlyB)
{
    // With one list empty the whole of the other is the difference. This has to come first,
    // because minmax_element on an empty range returns end iterators, which must not be
    // dereferenced below. Here the outputs are assigned, but further down they are appended to, so
    // callers pass them in empty.
    if (a.isEmpty() || b.isEmpty()) {
        onlyA = a;
        onlyB = b;
        return;
    }
    // Mostly a is b with keys after it (the picker's list as it opened, students added): then
    // b lacks nothing of a but those after it, and a lacks nothing of b.
    const bool bFirst = a.size() >= b.size() && std::equal(b.cbegin(), b.cend(), a.cbegin());
    // The first key of a that still needs testing. With b = {5, 9} and a = {5, 9, 12} it points at
    // 12; when a does not begin with b it is the start of a. Keys after the shared beginning are
    // still looked up in b, so a repeat of one of b's keys is not taken for a new one.
    const auto after = a.cbegin() + (bFirst ? b.size() : 0);
    // Both lists are known to hold a key by now, so the four iterators can be dereferenced.
    const auto [aLow, aHigh] = std::minmax_element(a.cbegin(), a.cend());
    const auto [bLow, bHigh] = std::minmax_element(b.cbegin(), b.cend());
    // Counted in 64 bits, since the distance between two qint32 keys can exceed what a qint32
    // holds. Keys from 100 to 40100 give low = 100 and span = 40001.
    const qint64 low = std::min(*aLow, *bLow), span = qint64(std::max(*aHigh, *bHigh)) - low + 1;
    // The marking tables may take up to 16 bytes per key plus 4096. Three keys against two allow a
    // span of 16 * 5 + 4096 = 4176; a wider one goes to the hashed sets below, which give the same
    // answer in the same order.
    if (span <= 16 * (a.size() + b.size()) + 4096) {
        // One byte for each possible key from low upwards, so key - low is a valid index for both
        // lists. When a begins with b, inA stays empty, because the function returns before it
        // would be used.
        std::vector<char> inA(bFirst ? 0 : std::size_t(span), 0), inB(std::size_t(span), 0);
        for (qint32 key : b)
            inB[std::size_t(key - low)] = 1;
        for (auto key = after; key != a.cend(); ++key)
            if (!inB[std::size_t(*key - low)])
                onlyA << *key;
        // Every key of b is at the front of a, so onlyB has nothing to receive.
        if (bFirst)
            return;
        for (qint32 key : a)
            inA[std::size_t(key - low)] = 1;
        for (qint32 key : b)
            if (!inA[std::size_t(key - low)])
                onlyB << key;
        return;
    }
    // The same two passes as above with sets in place of tables, for keys spread too widely to
    // mark. Both ways walk the lists themselves, not the set, which is what keeps the results in
    // list order.
    const QSet<qint32> setB(b.cbegin(), b.cend());
    for (auto key = after; key != a.cend(); ++key)
        if (!setB.contains(*key))
            onlyA << *key;
    if (bFirst)
        return;
    const QSet<qint32> setA(a.cbegin(), a.cend());
    for (qint32 key : b)
        if (!setA.contains(key))
            onlyB << key;
}

} // namespace

// ---------------------------------------------------------------- course records

qint32 Course_AddCourse(const QString& title, const QString& description, Currency fee, qint32 limit,
                        const QString& reference)
{
    // ReportDuplicate receives the result together with the text and title for a clash, and what
    // it returns goes to the caller.
    return ReportDuplicate(ADO_Course_AddCourse(title, description, fee, limit, reference), kCourseExists,
                           QStringLiteral("Add Course"));
}

// Where shown is given, it holds the fields as they stood in the editor, and it travels with the
// new ones so that the two can be told apart below. It is the second of two CourseFields
// arguments, so keep the order.
qint32 Course_UpdateCourse(qint32 courseRef, const CourseFields& course, const std::optional<CourseFields>& shown)
{
    return ReportDuplicate(ADO_Course_UpdateCourse(courseRef, course, shown), kCourseExists,
                           QStringLiteral("Update Course"));
}

qint32 Course_RenameCourse(const QString& title, qint32 courseRef)
{
    return ReportDuplicate(ADO_Course_RenameCourse(title, courseRef), QStringLiteral("Course with this name already."),
                           QStringLiteral("Rename Course"));
}

// No message is opened here, so a caller that gets false decides for itself what to tell the user.
bool Course_DeleteCourse(qint32 courseRef)
{
    return ADO_Course_DeleteCourse(courseRef);
}

bool Course_CheckCourse(qint32 courseRef)
{
    return ADO_Course_CheckCourse(courseRef);
}

qint32 Course_FindCourse(const QString& title, const QString& reference)
{
    return ADO_Course_FindCourse(title, reference);
}

// ---------------------------------------------------------------- the course trees and folders

void Course_ShowFolders(ctl::TreeView& tree, bool withRoot, bool tickBoxes)
{
    ADO_Course_ShowFolders(tree, withRoot, tickBoxes);
}

void Course_FillCourseList(ctl::TreeView& tree, bool flat, bool tickBoxes, bool withFolders)
{
    ADO_Course_FillCourseList(tree, flat, tickBoxes, withFolders);
}

void Course_RepairCourseList(ctl::TreeView& tree, bool deleteForm)
{
    ADO_Course_RepairCourseList(tree, deleteForm);
}

void Course_NewCourseToList(ctl::TreeView& tree, qint32 courseRef, const QString& text)
{
    ADO_Course_NewCourseToList(tree, courseRef, text);
}

// Unlike Course_UpdateFolder and Course_RenameFolder, this returns the result without passing it
// through folders::ReportFolderExists.
qint32 Course_AddFolder(qint32 parent, const QString& label, const QString& description)
{
    return ADO_Course_AddFolder(parent, label, description);
}

void Course_AddCat(const QString& label, const QString& description, const ctl::TreeView& tickTree,
                   ctl::TreeView& target)
{
    ADO_Course_AddCat(label, description, tickTree, target);
}

// The folder's own key comes before its parent's, while Course_AddFolder takes the parent first.
// Both are qint32, so the compiler does not notice a swap.
qint32 Course_UpdateFolder(const QString& label, const QString& description, qint32 href, qint32 parent)
{
    return folders::ReportFolderExists(ADO_Course_UpdateFolder(label, description, href, parent),
                                       QStringLiteral("Update Folder"));
}

qint32 Course_RenameFolder(const QString& label, qint32 href, qint32 parent)
{
    return folders::ReportFolderExists(ADO_Course_RenameFolder(label, href, parent), QStringLiteral("Rename Folder"));
}

bool Course_CheckFolder(qint32 href)
{
    return ADO_Course_CheckFolder(href);
}

// ---------------------------------------------------------------- folder links and whole folders

void Course_ShowCourseRelations(qint32 courseRef, ctl::TreeView& tree)
{
    ADO_Course_ShowCourseRelations(courseRef, tree);
}

void Course_ShowCourseChars(qint32 courseRef, ctl::ListView& avail, ctl::ListView& used)
{
    ADO_Course_ShowCourseChars(courseRef, avail, used);
}

// ToldIfMissing takes the outcome with the title for its message and hands a bool back, so the
// caller can still stop on false.
bool Course_UpdateCourseRelations(qint32 courseRef, const ctl::TreeView& tree)
{
    return ToldIfMissing(ADO_Course_UpdateCourseRelations(courseRef, tree), QStringLiteral("Course Folders"));
}

// The outcome is a CourseLinkResult, not a bool, and nothing is reported here; the caller has to
// look at the value to learn how the link went.
CourseLinkResult Course_AddCourseRelations(qint32 courseRef, qint32 href)
{
    return ADO_Course_AddCourseRelations(courseRef, href);
}

bool Course_RemoveCourseRelations(qint32 courseRef, qint32 href)
{
    return ADO_Course_RemoveCourseRelations(courseRef, href);
}

bool Course_UpdateConcessions(qint32 courseRef, const ctl::ListView& list)
{
    return ToldIfMissing(ADO_Course_UpdateConcessions(courseRef, list), QStringLiteral("Update Course"));
}

bool Course_DeleteFolder(qint32 href)
{
    return ADO_Course_DeleteFolder(href);
}

// Source and target are both folder keys of the same type, in that order. The result goes through
// folders::ReportCopy, whereas a move uses folders::ReportMove, so the two are reported
// separately.
qint32 Course_CopyFolder(qint32 source, qint32 target, bool copyLinks)
{
    return folders::ReportCopy(ADO_Course_CopyFolder(source, target, copyLinks));
}

qint32 Course_MoveFolder(qint32 source, qint32 target, bool copyLinks)
{
    return folders::ReportMove(ADO_Course_MoveFolder(source, target, copyLinks));
}

// ---------------------------------------------------------------- course duplication

qint32 Course_DupeCourse(qint32 source, const QString& title)
{
    // Takes a title where the other Dupe functions take the key of a copy. They need both courses'
    // keys, so the copy has to exist before any of them is called.
    return ADO_Course_DupeCourse(source, title);
}

// This and the Dupe functions after it each carry one part of a course from source to copy and
// return their own bool. Nothing here ties them together, so a caller running several checks each
// result.
bool Course_DupeChar(qint32 source, qint32 copy)
{
    return ADO_Course_DupeChar(source, copy);
}

bool Course_DupeEvents(qint32 source, qint32 copy)
{
    return ADO_Course_DupeEvents(source, copy);
}

bool Course_DupeStudentsEnrolled(qint32 source, qint32 copy)
{
    return ADO_Course_DupeStudentsEnrolled(source, copy);
}

bool Course_DupeStaff(qint32 source, qint32 copy)
{
    return ADO_Course_DupeStaff(source, copy);
}

bool Course_DupeHierarchy(qint32 source, qint32 copy)
{
    return ADO_Course_DupeHierarchy(source, copy);
}

bool Course_DupeFacilities(qint32 source, qint32 copy)
{
    return ADO_Course_DupeFacilities(source, copy);
}

bool Course_DupeVenues(qint32 source, qint32 copy)
{
    return ADO_Course_DupeVenues(source, copy);
}

CourseDuplicate Course_PasteDuplicate(qint32 source, const QString& text, qint32 target)
{
    // The outcome is kept in a local so that the report can run between the work and the return.
    const CourseDuplicate out = ADO_Course_PasteDuplicate(source, text, target);
    ReportRecordMissing(QStringLiteral("Courses"));
    return out;
}

// ---------------------------------------------------------------- events

qint32 Course_AddEvent(qint32 courseRef, qint32 eventNo, qint32 eDate, qint32 timeFrom, qint32 timeTo)
{
    // The key is held back until ReportRecordMissing has run. That call is given no result, so no
    // other database call should be put between the two.
    const qint32 eventRef = ADO_Course_AddEvent(courseRef, eventNo, eDate, timeFrom, timeTo);
    ReportRecordMissing(QStringLiteral("Add Event"));
    return eventRef;
}

void Course_UpdateEvent(qint32 eventRef, qint32 courseRef, const QString& description, qint32 eventNo, qint32 eDate,
                        qint32 timeFrom, qint32 timeTo)
{
    // Nothing is returned, so the report on the next line is the one sign from this function that
    // the update found a record missing.
    ADO_Course_UpdateEvent(eventRef, courseRef, description, eventNo, eDate, timeFrom, timeTo);
    ReportRecordMissing(QStringLiteral("Edit Event"));
}

bool Course_RenumberEvents(qint32 courseRef)
{
    return ADO_Course_RenumberEvents(courseRef);
}

bool Course_DeleteEvent_ALL(qint32 courseRef)
{
    return ADO_Course_DeleteEvent_ALL(courseRef);
}

qint32 Course_EventCount(qint32 courseRef)
{
    return ADO_Course_EventCount(courseRef);
}

EventRunResult Course_AddEventRun(qint32 courseRef, bool replace, const QList<RunEvent>& events,
                                  const QList<RunResource>& resources, const std::function<void(qsizetype)>& progress)
{
    // The progress callback is handed down and called, if at all, during the run; the report waits
    // until the whole run is over, so its box does not interrupt the work.
    const EventRunResult result = ADO_Course_AddEventRun(courseRef, replace, events, resources, progress);
    ReportRecordMissing(QStringLiteral("Adding Event(s)"));
    return result;
}

// ---------------------------------------------------------------- reference lists

void Course_FillComboByKind(qint32 listKind, ctl::ComboBox& combo)
{
    // A combo accepts kind 0 but not 3 or 5, which only the list view version below fills. For a
    // kind outside the set the combo is left exactly as it was, not even cleared.
    if (oneOf(listKind, {0, 4, 7, 8, 9, 10}))
        ADO_Course_FillList(combo, *CourseListKindOf(listKind));
}

void Course_FillListViewByKind(qint32 listKind, ctl::ListView& list)
{
    // Kind 11, the exclusion dates, has a filler of its own and does not go through
    // CourseListKindOf. Any kind in neither branch leaves the list untouched.
    if (listKind == 11)
        ADO_Course_FillExclusionDates(list);
    else if (oneOf(listKind, {3, 4, 5, 7, 8, 9, 10}))
        ADO_Course_FillList2(list, *CourseListKindOf(listKind));
}

qint32 Course_AddItem(qint32 listKind, const QString& name, const QString& reference)
{
    // Stays 0 when the kind cannot be added here, and that 0 goes through ReportDuplicate like any
    // other result.
    qint32 result = 0;
    if (oneOf(listKind, {3, 4, 7, 8, 9}))
        result = ADO_Course_AddItem(name, *CourseListKindOf(listKind), reference);
    return ReportDuplicate(result, kItemExists, QStringLiteral("Add Item"));
}

qint32 Course_UpdateItem(qint32 listKind, const QString& name, qint32 key, const QString& reference)
{
    // Fewer kinds than Course_AddItem takes: 4 and 9 can be added by name but change nothing here.
    // Venues and awards are updated with all their fields through Course_UpdateVenue and
    // Course_UpdateExamAward.
    qint32 result = 0;
    if (oneOf(listKind, {3, 7, 8}))
        result = ADO_Course_UpdateItem(key, name, *CourseListKindOf(listKind), reference);
    return ReportDuplicate(result, kItemExists, QStringLiteral("Update Item"));
}

namespace {
// The kinds whose item is read by key; null for another.
const CourseListKind* readableKind(qint32 listKind)
{
    // Returns a pointer so that callers can test and use the kind in one step. The set is narrower
    // than the fills': kind 4, for example, can be listed but gives null here, so its items are
    // not read by key.
    return oneOf(listKind, {0, 5, 6, 7}) ? CourseListKindOf(listKind) : nullptr;
}
} // namespace

// A kind that cannot be read gives an invalid QVariant, without a database call.
QVariant Course_GetItem(qint32 listKind, qint32 key)
{
    if (const CourseListKind* kind = readableKind(listKind))
        return ADO_Course_GetItem(key, *kind);
    return {};
}

// A kind that cannot be read still gives an optional that holds a value, a null string. Testing
// has_value() alone therefore does not show that the kind was refused.
std::optional<QString> Course_FindItem(qint32 listKind, qint32 key)
{
    if (const CourseListKind* kind = readableKind(listKind))
        return ADO_Course_FindItem(key, *kind);
    return QString();
}

// Accepts the same kinds as Course_FindItem, through the same helper, so a key announced here is
// one that Course_FindItem would look up. Another kind is ignored.
void Course_FindItemAhead(qint32 listKind, qint32 key)
{
    if (const CourseListKind* kind = readableKind(listKind))
        ADO_Course_FindItemAhead(key, *kind);
}

bool Course_DeleteByKind(qint32 listKind, qint32 key)
{
    // Each kind has its own delete function, so a new kind needs a case here as well as a place in
    // the sets above. Kinds without a case, such as 0 and 6, delete nothing and return false.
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
    // The clash text speaks of the same dates, so it is the range that is reported as a duplicate,
    // not the name.
    return ReportDuplicate(ADO_Course_AddExclusionDate(dateFrom, dateTo, name), kRangeExists,
                           QStringLiteral("Add Exclusion Dates"));
}

qint32 Course_UpdateExclusionDate(qint32 excludeRef, const ExclusionDateRow& range,
                                  const std::optional<ExclusionDateRow>& shown)
{
    return ReportDuplicate(ADO_Course_UpdateExclusionDate(excludeRef, range, shown), kRangeExists,
                           QStringLiteral("Update Exclusion Dates"));
}

// The range comes back through row; look at the bool before using it.
bool Course_GetExclusionDate(qint32 excludeRef, ExclusionDateRow& row)
{
    return ADO_Course_GetExclusionDate(excludeRef, row);
}

// ---------------------------------------------------------------- venues and facilities

qint32 Course_AddFacility(const QString& name, const QString& description, Currency rate, qint32 organRef,
                          const QString& reference)
{
    return ReportDuplicate(ADO_Course_AddFacility(name, description, rate, organRef, reference), kFacilityExists,
                           QStringLiteral("Add Facility"));
}

// record holds the new values and shown the earlier ones. Both have the same type, so swapping
// them compiles without complaint and would turn the update round.
qint32 Course_UpdateFacility(qint32 facilityRef, const ResourceRecord& record, const ResourceRecord& shown)
{
    return ReportDuplicate(ADO_Course_UpdateFacility(facilityRef, record, shown), kFacilityExists,
                           QStringLiteral("Update Facility"));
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

// The same order as Course_UpdateFacility: the new record first, then the one shown. Facilities
// and venues share the ResourceRecord type, so only the function called tells them apart.
qint32 Course_UpdateVenue(qint32 venueRef, const ResourceRecord& record, const ResourceRecord& shown)
{
    return ReportDuplicate(ADO_Course_UpdateVenue(venueRef, record, shown), kVenueExists,
                           QStringLiteral("Update Venue"));
}

void Course_ShowVenue(VenueEditorView& editor, qint32 venueRef)
{
    ADO_Course_ShowVenue(editor, venueRef);
}

// ---------------------------------------------------------------- event bookings

BookingResult Course_EventBooking(qint32 listKind, qint32 courseRef, qint32 eventRef, qint32 resourceRef, qint32& date,
                                  qint32& timeFrom, qint32& timeTo)
{
    // Another kind books nothing, and says so rather than passing for a booking made.
    if (listKind != 4 && listKind != 5)
        return {};
    // Date and times go down as the caller's own variables, not copies, so they may hold other
    // values after the call. The kind is the first argument here but the last one below; all the
    // keys are qint32, so the compiler does not catch a wrong order.
    const BookingResult result = ADO_Course_EventBooking(courseRef, eventRef, resourceRef, date, timeFrom, timeTo,
                                                         listKind);
    // Runs after the booking and before the return, so the user has read the message by the time
    // the caller acts on the result.
    ReportRecordMissing(kEventBooking);
    return result;
}

// The staff counterpart of Course_EventBooking: a contact and a role take the place of the
// resource and its kind, so there is no kind to check. Date and times are again the caller's own
// variables.
BookingResult Course_StaffBooking(qint32 courseRef, qint32 eventRef, qint32 contactRef, qint32 roleTypeRef,
                                  qint32& date, qint32& timeFrom, qint32& timeTo)
{
    const BookingResult result = ADO_Course_StaffBooking(courseRef, eventRef, contactRef, roleTypeRef, date, timeFrom,
                                                         timeTo);
    ReportRecordMissing(kEventBooking);
    return result;
}

// The kind moves from first to last on the way down. With three qint32 arguments, only care keeps
// them in order.
bool Course_EventWipe(qint32 listKind, qint32 courseRef, qint32 eventRef)
{
    return ADO_Course_EventWipe(courseRef, eventRef, listKind);
}

// Here the event comes before the course, the reverse of Course_EventWipe and Course_StaffBooking.
bool Course_WipeStaff(qint32 eventRef, qint32 courseRef, qint32 roleTypeRef)
{
    return ADO_Course_WipeStaff(eventRef, courseRef, roleTypeRef);
}

// ---------------------------------------------------------------- event resource lists

void Course_FillStaffList(ctl::ListView& list, qint32 roleTypeRef)
{
    ADO_Course_FillStaffList(list, roleTypeRef);
}

void Course_ShowUsedStaff(ctl::ListView& avail, ctl::ListView& used, qint32 courseRef, qint32 roleTypeRef,
                          qint32 eventRef)
{
    ADO_Course_ShowUsedStaff(avail, used, courseRef, roleTypeRef, eventRef);
}

// Takes the lists together in one EventLists, where Course_FillStaffList and Course_ShowUsedStaff
// work on the staff lists handed to them singly.
void Course_ShowEventLists(const EventLists& lists, qint32 courseRef, qint32 eventRef, qint32 roleTypeRef)
{
    ADO_Course_ShowEventLists(lists, courseRef, eventRef, roleTypeRef);
}

// ---------------------------------------------------------------- the event tree and the editor's save

namespace {

// After the commit: what another copy had removed, in one message, or why the events were
// not saved, then each refusal in node order.
void reportEventTree(const EventTreeSave& save, const RemovedMeanwhile& links)
{
    // The events and the course's links are saved with separate records of what had gone. Only the
    // links field is taken from the second one; the rest stays as the event save left it, so one
    // box covers both.
    RemovedMeanwhile removed = save.removed;
    removed.links = links.links;
    if (removed.any())
        dlg::messageBox(RemovedMeanwhileText(removed), dlg::OkOnly | dlg::Information, QStringLiteral("Update Course"));
    // When the events were left as stored, the user gets this one explanation and the function
    // returns before the refusals.
    if (save.incomplete) {
        dlg::messageBox(QStringLiteral("The events of this course could not all be read, so they were left as "
                                       "stored. The course's details, characteristics and folders were saved."),
                        dlg::OkOnly | dlg::Information, kEventBooking);
        return;
    }
    // One box for each refusal, so the user closes them one after another in the order they were
    // collected.
    for (const QString& text : save.refusals)
        dlg::messageBox(text, dlg::OkOnly | dlg::Information, kEventBooking);
}

} // namespace

void Course_ShowStaffEvents(qint32 courseRef, ctl::TreeView& tree)
{
    ADO_Course_ShowStaffEvents(courseRef, tree);
}

// The three pointers are optional outputs; null means the caller does not want that part. Unlike
// Course_UpdateCourse, this returns the raw result, not what ReportDuplicate gives back.
qint32 Course_SaveCourseEditor(const CourseEditorSave& save, EventTreeSave* events, RemovedMeanwhile* links,
                               CourseStored* stored)
{
    const CourseEditorSaveResult out = ADO_Course_SaveCourseEditor(save);
    // The outputs are filled before any message box opens, so the caller's copies are complete by
    // the time the user sees a message.
    if (events)
        *events = out.events;
    if (links)
        *links = out.removed;
    if (stored)
        *stored = out.stored;
    // Called for its message alone; its return value is dropped. The clash on the course itself is
    // reported before the news about its events and links.
    ReportDuplicate(out.result, kCourseExists, QStringLiteral("Update Course"));
    reportEventTree(out.events, out.removed);
    return out.result;
}

// Works from a CourseStored, the type that Course_SaveCourseEditor hands back through its last
// pointer, and takes no course key.
void Course_ShowStoredLinks(const CourseStored& stored, ctl::TreeView& catList, ctl::ListView& avail,
                            ctl::ListView& used)
{
    ADO_Course_ShowStoredLinks(stored, catList, avail, used);
}

// The bool from ToldIfMissing is dropped: the user may be told, but the caller does not learn
// whether the attendance was stored.
void Course_StudentAttended(qint32 courseRef, qint32 eventRef, qint32 contactRef)
{
    ToldIfMissing(ADO_Course_StudentAttended(courseRef, eventRef, contactRef), QStringLiteral("Edit Event"));
}

// ---------------------------------------------------------------- the editors' fills

void Course_ShowCourse(CourseEditorView& editor, qint32 courseRef)
{
    ADO_Course_ShowCourse(editor, courseRef);
}

// Fills the editor from values the caller already holds; unlike Course_ShowCourse it takes no key
// to read a course by.
void Course_ShowCourseFields(CourseEditorView& editor, const CourseFields& course)
{
    ADO_Course_ShowCourseFields(editor, course);
}

bool Course_SaveEvent(const EventSave& save)
{
    // The messages follow a fixed order: what had been removed, then the refusals, then the
    // missing record. A save can succeed and still bring the first two, so the return value comes
    // from out.saved and not from whether a box was shown.
    const EventSaveResult out = ADO_Course_SaveEvent(save);
    if (out.removed.any())
        dlg::messageBox(RemovedMeanwhileText(out.removed), dlg::OkOnly | dlg::Information,
                        QStringLiteral("Edit Event"));
    // Each refusal carries its own title, unlike those of the course editor's save, which all
    // appear under the booking title.
    for (const EventSave::Refusal& refusal : out.refusals)
        dlg::messageBox(refusal.text, dlg::OkOnly | dlg::Information, refusal.title);
    // Asked for only when nothing was saved; after a successful save there is no missing record to
    // report.
    if (!out.saved)
        ReportRecordMissing(QStringLiteral("Edit Event"));
    return out.saved;
}

// Finds the event by its number within the course, while Course_ShowEventByKey takes its key. Both
// are qint32, so passing one for the other compiles and would ask for the wrong event.
void Course_ShowEvent(qint32 courseRef, qint32 eventNo, EventEditorView& editor)
{
    ADO_Course_ShowEvent(courseRef, eventNo, editor);
}

EventShown Course_ShowEventByKey(qint32 courseRef, qint32 eventRef, EventEditorView& editor)
{
    return ADO_Course_ShowEventByKey(courseRef, eventRef, editor);
}

// eventRef is the event to step from, not the one to show; step says which neighbour is wanted.
EventShown Course_ShowEventBeside(qint32 courseRef, qint32 eventRef, EventStep step, EventEditorView& editor)
{
    return ADO_Course_ShowEventBeside(courseRef, eventRef, step, editor);
}

// ---------------------------------------------------------------- assessments and awards

namespace {

// Kept beside the functions that use them, in the same kind of unnamed namespace as the texts at
// the top.
const QString kExamExists = QStringLiteral("Exam already exists in database.");
const QString kAwardExists = QStringLiteral("Award already exists in database.");

} // namespace

// dateTo comes before dateFrom, the opposite of Course_AddExclusionDate. Both are plain qint32
// values among other keys, so a swap goes unnoticed by the compiler.
qint32 Course_AddExam(const QString& examName, qint32 examNameRef, qint32 examTypeRef, qint32 organRef, qint32 venueRef,
                      qint32 dateTo, qint32 dateFrom, const QString& resultFormat, const QString& notes,
                      const QString& reference)
{
    return ReportDuplicate(ADO_Course_AddExam(examName, examNameRef, examTypeRef, organRef, venueRef, dateTo, dateFrom,
                                              resultFormat, notes, reference),
                           kExamExists, QStringLiteral("Add Exam"));
}

// The exam's key is put in front; the rest follows the order of Course_AddExam, with dateTo again
// before dateFrom.
qint32 Course_UpdateExam(qint32 examRef, const QString& examName, qint32 examNameRef, qint32 examTypeRef,
                         qint32 organRef, qint32 venueRef, qint32 dateTo, qint32 dateFrom, const QString& resultFormat,
                         const QString& notes, const QString& reference)
{
    return ReportDuplicate(ADO_Course_UpdateExam(examRef, examName, examNameRef, examTypeRef, organRef, venueRef,
                                                 dateTo, dateFrom, resultFormat, notes, reference),
                           kExamExists, QStringLiteral("Update Exam"));
}

qint32 Course_SaveExam(const ExamSave& save, const std::optional<ExamSave>& shown)
{
    // A key above 0 means an exam already stored: 12 gives "Update Exam", 0 gives "Add Exam". The
    // title is used for both boxes below.
    const QString title = save.examRef > 0 ? QStringLiteral("Update Exam") : QStringLiteral("Add Exam");
    RemovedMeanwhile removed;
    // removed is filled during the save, so it can be tested only after this line. ReportDuplicate
    // runs first, which puts a clash message ahead of the one about removed records.
    const qint32 key = ReportDuplicate(ADO_Course_SaveExam(save, shown, &removed), kExamExists, title);
    if (removed.any())
        dlg::messageBox(RemovedMeanwhileText(removed), dlg::OkOnly | dlg::Information, title);
    return key;
}

void Course_ShowExam(qint32 examRef, ExamEditorView& editor)
{
    ADO_Course_ShowExam(editor, examRef);
}

bool Course_CheckExam(qint32 examRef)
{
    return ADO_Course_CheckExam(examRef);
}

bool Course_ExamCertWipe(qint32 examRef)
{
    return ADO_Course_ExamCertWipe(examRef);
}

// Links one award to the exam for each call, and reports a missing record under the same title as
// an exam update.
bool Course_AddExamCert(qint32 examRef, qint32 awardRef)
{
    return ToldIfMissing(ADO_Course_AddExamCert(examRef, awardRef), QStringLiteral("Update Exam"));
}

bool Course_AddExamGrade(qint32 examRef, double score, const QString& grade, qint32 band)
{
    return ADO_Course_AddExamGrade(examRef, score, grade, band);
}

QString Course_GetGrade(qint32 examRef, qint32 courseRef, qint32 contactRef, double score)
{
    return ADO_Course_GetGrade(examRef, courseRef, contactRef, score);
}

void Course_FillExamInfo(qint32 examRef, ctl::ListView& list)
{
    ADO_Course_FillExamInfo(examRef, list);
}

void Course_FillExamInfoAll(qint32 courseRef, ctl::ListView& list)
{
    ADO_Course_FillExamInfoAll(courseRef, list);
}

void Course_ShowExamList(qint32 courseRef, ctl::ComboBox& combo)
{
    ADO_Course_ShowExamList(courseRef, combo);
}

// Takes the picker's list view, whereas Course_SetCourseExams takes bare keys. Both report under
// the picker's title.
bool Course_AddCourseExam(qint32 courseRef, const ctl::ListView& list)
{
    return ToldIfMissing(ADO_Course_AddCourseExam(courseRef, list), kSelectExams);
}

bool Course_SetCourseExams(qint32 courseRef, const QList<qint32>& examRefs)
{
    return ToldIfMissing(ADO_Course_SetCourseExams(courseRef, examRefs), kSelectExams);
}

bool Course_AddStudentsExam(qint32 courseRef, qint32 examRef, const ctl::FastListModel& chosen)
{
    return ToldIfMissing(ADO_Course_AddStudentsExam(courseRef, examRef, chosen), kSelectContacts);
}

bool Course_RemoveStudentExam(qint32 courseRef, qint32 examRef, qint32 contactRef)
{
    return ADO_Course_RemoveStudentExam(courseRef, examRef, contactRef);
}

bool Course_UpdateStudentExam(qint32 contactRef, qint32 courseRef, qint32 examRef, double examResult,
                              double estimatedResult, const QString& notes, const QString& awardGrade,
                              const std::optional<CandidateCells>& shown, const QString& shownName, bool* gone)
{
    // Set when the candidate had already gone. That is not a failure: the function then tells the
    // user and still returns true.
    bool removed = false;
    // On failure it returns before gone is written, so a caller may read its flag only after true,
    // or has to set it beforehand.
    if (!ADO_Course_UpdateStudentExam(contactRef, courseRef, examRef, examResult, estimatedResult, notes, awardGrade,
                                      shown, &removed))
        return false;
    if (removed) {
        RemovedMeanwhile what;
        // A candidate without a shown name is called "A candidate", so that the sentence still has
        // a subject.
        what.names << (shownName.isEmpty() ? QStringLiteral("A candidate") : RemovedStudentName(shownName));
        what.results = true;
        dlg::messageBox(RemovedMeanwhileText(what), dlg::OkOnly | dlg::Information, QStringLiteral("Update Exam"));
    }
    // gone is optional. It is what lets a caller tell a stored result from a candidate who is no
    // longer there, since both return true.
    if (gone)
        *gone = removed;
    return true;
}

void Course_ExamStudents(qint32 courseRef, qint32 examRef, ctl::ListView& list)
{
    ADO_Course_ExamStudents(courseRef, examRef, list);
}

void Course_ExamStudents(qint32 courseRef, qint32 examRef, ctl::FastListView& list)
{
    ADO_Course_ExamStudents(courseRef, examRef, list);
}

qint32 Course_AddExamAward(const QString& awardName, const QString& reference, const QString& notes, qint32 reportRef,
                           qint32 board)
{
    return ReportDuplicate(ADO_Course_AddExamAward(awardName, reference, notes, reportRef, board), kAwardExists,
                           QStringLiteral("Add Awards"));
}

qint32 Course_UpdateExamAward(qint32 awardRef, const AwardFields& award, const std::optional<AwardFields>& shown)
{
    return ReportDuplicate(ADO_Course_UpdateExamAward(awardRef, award, shown), kAwardExists,
                           QStringLiteral("Update Awards"));
}

void Course_ShowExamAward(AwardEditorView& editor, qint32 awardRef)
{
    ADO_Course_ShowExamAward(editor, awardRef);
}

void Course_ShowCompletedExams(qint32 date, ctl::ComboBox& combo)
{
    ADO_Course_ShowCompletedExams(date, combo);
}

void Course_ShowAwards(qint32 examRef, ctl::ComboBox& combo)
{
    ADO_Course_ShowAwards(examRef, combo);
}

void Course_ShowCourseStudents(qint32 courseRef, ctl::ListView& list)
{
    ADO_Course_ShowCourseStudents(courseRef, list);
}

bool Course_AlreadySentAward(qint32 contactRef, qint32 awardRef)
{
    return ADO_Course_AlreadySentAward(contactRef, awardRef);
}

// Opens no message. The caller collects the outcome, and AwardNotIssuedText or AwardsNotIssuedText
// below words it, so that many refusals can share one text.
IssueOutcome Course_IssueCeritificate(qint32 contactRef, qint32 awardRef, qint32 issueDate, bool reissue)
{
    return ADO_Course_IssueCeritificate(contactRef, awardRef, issueDate, reissue);
}

// Tells only two cases apart: ContactGone gets the contact's sentence and every other outcome the
// award's. Call it just for an award that was not issued, or it would report a deletion that did
// not happen.
QString AwardNotIssuedText(IssueOutcome outcome, const QString& contactText, const QString& awardText)
{
    if (outcome == IssueOutcome::ContactGone)
        return QStringLiteral("The contact '") + contactText + QStringLiteral("' has been deleted by another user: ")
               + QStringLiteral("award ") + awardText + QStringLiteral(" was not issued.");
    return QStringLiteral("The award '") + awardText + QStringLiteral("' has been deleted by another user: ")
           + QStringLiteral("it was not issued to ") + contactText + QStringLiteral(".");
}

QString AwardsNotIssuedText(const QList<AwardNotIssued>& rows)
{
    // Grouped by what went, in the order first met: a gone award's rows, a gone contact's awards.
    QStringList order;
    // For each group, the names on the other side: the contacts of a gone award, or the awards of
    // a gone contact.
    QHash<QString, QStringList> others;
    // The first row of each group, kept for its outcome and for the text that names what went.
    QHash<QString, AwardNotIssued> first;
    for (const AwardNotIssued& row : rows) {
        const bool awardGone = row.outcome == IssueOutcome::AwardGone;
        // The letter in front keeps an award and a contact with the same text in separate groups:
        // "Gold" as an award becomes "AGold", as a contact "CGold". Rows are grouped by the text
        // shown, as they carry no key here.
        const QString gone = (awardGone ? QStringLiteral("A") : QStringLiteral("C"))
                             + (awardGone ? row.awardText : row.contactText);
        if (!first.contains(gone)) {
            order.append(gone);
            first.insert(gone, row);
        }
        // The lookup creates an empty list the first time a group is met, so there is no separate
        // insert as there is for first.
        QStringList& named = others[gone];
        const QString other = awardGone ? row.contactText : row.awardText;
        // A pair that occurs twice is named once. This also decides the wording below, where a
        // group with one name gets the plain sentence.
        if (!named.contains(other))
            named.append(other);
    }
    QStringList sentences;
    // Walks order and not the hashes, because QHash keeps no insertion order. Three rows, award X
    // for contacts P and Q and then gone contact R for award Y, give two paragraphs: X with P and
    // Q listed, then the single sentence about R.
    for (const QString& gone : std::as_const(order)) {
        const AwardNotIssued& row = first[gone];
        const QStringList& named = others[gone];
        if (named.size() == 1)
            sentences.append(AwardNotIssuedText(row.outcome, row.contactText, row.awardText));
        else if (row.outcome == IssueOutcome::AwardGone)
            sentences.append(QStringLiteral("The award '") + row.awardText
                             + QStringLiteral("' has been deleted by another user: it was not issued to:\n")
                             + named.join(QLatin1Char('\n')));
        else
            sentences.append(QStringLiteral("The contact '") + row.contactText
                             + QStringLiteral("' has been deleted by another user: these awards were not issued:\n")
                             + named.join(QLatin1Char('\n')));
    }
    // A blank line separates the groups; no rows at all give an empty string.
    return sentences.join(QStringLiteral("\n\n"));
}

// ---------------------------------------------------------------- picker hand-backs

QString CourseDeletedText(const QString& courseText)
{
    return QStringLiteral("The course '") + courseText + QStringLiteral("' has been deleted\n")
           + QStringLiteral("Skipping enrollments for this course");
}

QString ContactDeletedText(const QString& contactText)
{
    return QStringLiteral("The details of '") + contactText + QStringLiteral("' have been deleted\nEnrollment skipped");
}

// Opens one box for one text, so callers with several texts call it in a loop and sort out repeats
// beforehand.
void ShowDeletedForEnrolment(const QString& text)
{
    dlg::messageBox(text, dlg::OkOnly | dlg::Exclamation, QStringLiteral("Warning"));
}

// Added to the messages of Course_EnrollStudents, where one full course or one deleted contact
// stops the whole change.
QString NothingEnrolledText()
{
    return QStringLiteral("Nothing was enrolled or removed.");
}

bool Course_EnrollStudents(qint32 courseRef, qint32 limit, const ctl::FastListModel& chosenRows,
                           const QList<qint32>& openedWith, EnrolmentChange* change, qint64 openedStamp)
{
    // What the picker changed: its list against the students it opened with.
    QList<qint32> added, dropped;
    // Opened with {3, 7} and closed with {3, 9}, this gives added = {9} and dropped = {7}.
    // Students in both lists are in neither result, so only the differences are sent on.
    keysApart(chosenRows.keys(), openedWith, added, dropped);
    QList<qint32> missing;
    const EnrolOutcome outcome = ADO_Course_EnrollStudents(courseRef, limit, added, dropped, &missing, change,
                                                           openedStamp);
    // The user keeps the choice to change, and is told that none of it was written.
    const QString nothing = QLatin1Char('\n') + NothingEnrolledText();
    // The limit in the message is asked for again through ADO_Course_EnrolmentLimit, with the
    // caller's figure passed along; it is not simply the number the picker was opened with.
    if (outcome == EnrolOutcome::Full)
        dlg::messageBox(CourseFullText(ADO_Course_EnrolmentLimit(courseRef, limit)) + nothing,
                        dlg::OkOnly | dlg::Information, QStringLiteral("Course Enrollment"));
    else if (outcome == EnrolOutcome::NoCourse)
        dlg::messageBox(RecordMissingText(), dlg::OkOnly | dlg::Exclamation, QStringLiteral("Course Enrollment"));
    QStringList gone;
    // The rows are walked only if some contact was missing; otherwise n is 0. Going by rows and
    // not by missing keys puts the messages in the picker's order and gives access to each row's
    // text.
    for (int r = 0, n = missing.isEmpty() ? 0 : chosenRows.count(); r < n; ++r)
        if (missing.contains(chosenRows.keyAt(r)))
            gone << ContactDeletedText(chosenRows.textAt(r));
    // Only the last box carries the closing line. With three deleted contacts the first two name
    // just the contact, and the third adds that nothing was enrolled or removed.
    for (qsizetype i = 0; i < gone.size(); ++i)
        ShowDeletedForEnrolment(gone[i] + (i + 1 == gone.size() ? nothing : QString()));
    // Only a full success counts as true, so the picker can stay open on any other outcome.
    return outcome == EnrolOutcome::Enrolled;
}

bool Course_RemoveStudent(qint32 courseRef, qint32 contactRef)
{
    return ADO_Course_RemoveStudent(courseRef, contactRef);
}

bool Course_IsEnrolled(qint32 courseRef, qint32 contactRef, bool* failed)
{
    return ADO_Course_IsEnrolled(courseRef, contactRef, failed);
}

// An empty optional is not the same as 0 places left, so test for a value before comparing the
// number.
std::optional<qint32> Course_PlacesLeft(qint32 courseRef)
{
    return ADO_Course_PlacesLeft(courseRef);
}

void Course_DummyEnrollStudent(qint32 courseRef, qint32 contactRef, ctl::ListItem& item)
{
    ADO_Course_DummyEnrollStudent(courseRef, contactRef, item);
}

bool Course_Attended(qint32 courseRef, qint32 eventRef, const ctl::FastListModel& chosen)
{
    RemovedMeanwhile removed;
    // removed collects what went while the picker was open. That does not make the save fail, so
    // it is reported separately below.
    const bool done = ToldIfMissing(ADO_Course_Attended(courseRef, eventRef, chosen, &removed), kSelectContacts);
    // Shown only when the attendance was stored; after a failure, ToldIfMissing is the one that
    // speaks.
    if (done && removed.any())
        dlg::messageBox(RemovedMeanwhileText(removed), dlg::OkOnly | dlg::Information, kSelectContacts);
    return done;
}

bool Course_Log_Transaction(const PaymentLog& log)
{
    return ADO_Course_Log_Transaction(log);
}

qint32 Course_Log_CreditCardTransaction(const CardPaymentLog& log)
{
    return ADO_Course_Log_CreditCardTransaction(log);
}

// The outcome is returned without any message, so the caller words it. stored is handed on as an
// output, as are the account's earlier values in shown for the layer below.
PaymentOutcome Course_RecordPayment(const StudentAccount& account, const PaymentSplit& corrections,
                                    const PaymentLog& payment, const CardDetails& card, PaymentSplit* stored,
                                    const std::optional<StudentAccount>& shown)
{
    return ADO_Course_RecordPayment(account, corrections, payment, card, stored, shown);
}

bool Course_FastEnroll(ctl::ListView& list)
{
    QList<FastEnrolRefusal> passedOver;
    // Rows that could not be enrolled are collected in passedOver, apart from the overall outcome,
    // so both have to be looked at. Each entry points to its item in list, which must therefore
    // stay unchanged until the messages are built.
    const EnrolOutcome outcome = ADO_Course_FastEnroll(list, &passedOver);
    QString overPaid;
    QStringList deleted;
    for (const FastEnrolRefusal& r : std::as_const(passedOver)) {
        // Overpaid rows are gathered as lines for a single box, each with the item's text and its
        // second column, so ten of them do not open ten boxes.
        if (r.outcome == EnrolOutcome::OverPaid)
            overPaid += QLatin1Char('\n') + r.item->text() + QStringLiteral(" - ") + r.item->subItem(1);
        // A deleted course is named from the item's second column, a deleted contact from its own
        // text. Any other outcome gives an empty string, which the test below leaves out.
        const QString text = r.outcome == EnrolOutcome::NoCourse    ? CourseDeletedText(r.item->subItem(1))
                             : r.outcome == EnrolOutcome::NoContact ? ContactDeletedText(r.item->text())
                                                                    : QString();
        // Several rows of one deleted course or contact give its message once.
        if (!text.isEmpty() && !deleted.contains(text))
            deleted << text;
    }
    if (!overPaid.isEmpty())
        dlg::messageBox(OverPaymentText() + QStringLiteral("\nNo Action Taken for:") + overPaid,
                        dlg::OkOnly | dlg::Exclamation, QStringLiteral("Warning"));
    // Shown after the overpayment box, one box for each different deleted course or contact.
    for (const QString& text : std::as_const(deleted))
        ShowDeletedForEnrolment(text);
    // The full course's row is the first one not passed over.
    if (outcome == EnrolOutcome::Full && list.count() > passedOver.size()) {
        // Items are counted from 1: with two rows passed over, the full course is in item 2 + 1 =
        // 3. The count test above ensures that this item exists; if every row was passed over
        // there would be none.
        const qint32 courseRef = FastEnrolRowOf(*list.itemAt(passedOver.size() + 1)).courseRef;
        dlg::messageBox(CourseFullText(ADO_Course_EnrolmentLimit(courseRef)), dlg::OkOnly | dlg::Information,
                        QStringLiteral("Course Enrollment"));
    }
    // True only if the overall outcome is Enrolled; rows passed over do not change it here, since
    // the user has already been told of them.
    return outcome == EnrolOutcome::Enrolled;
}

void Course_ChangePercentage(const QString& name, Currency percentage, Currency hardDiscount)
{
    // The picker is a screen of the enrolment subsystem: a data module opens it through the
    // registry, and without one nothing is re-priced.
    auto* picker = dynamic_cast<PercentPickerView*>(LoadRegisteredScreen(QStringLiteral("frmPercent")));
    // The cast gives null both when no screen came back and when the screen is not a
    // PercentPickerView, so either way the prices stay as they are.
    if (picker)
        ADO_Course_ChangePercentage(name, percentage, hardDiscount, *picker);
}

void Course_ShowAttendedStudents(qint32 courseRef, qint32 eventRef, ctl::ListView& list)
{
    ADO_Course_ShowAttendedStudents(courseRef, eventRef, list);
}

void Course_ShowEnrolledStudents(qint32 courseRef, ctl::ListView& list)
{
    ADO_Course_ShowEnrolledStudents(courseRef, list);
}

// The same call for the fast list; which overload runs depends only on the type of list passed.
void Course_ShowEnrolledStudents(qint32 courseRef, ctl::FastListView& list)
{
    ADO_Course_ShowEnrolledStudents(courseRef, list);
}

// Takes an EnrolmentChange, the type that Course_EnrollStudents hands back, so a list already on
// screen can be brought up to date from the change. placed is an optional output; check the
// returned bool before relying on the list.
bool Course_PlaceEnrolledStudents(qint32 courseRef, ctl::FastListView& list, const EnrolmentChange& change,
                                  QList<restree::ResourceTree::PlacedStudent>* placed)
{
    return ADO_Course_PlaceEnrolledStudents(courseRef, list, change, placed);
}

void Course_StudentInfo(StudentInfoView& form, qint32 courseRef, qint32 contactRef)
{
    ADO_Course_StudentInfo(form, courseRef, contactRef);
}

// Returns the outcome without a message. When shown is given, it holds the account as it was
// displayed, next to the new values in account.
bool Course_UpdateStudent(const StudentAccount& account, const std::optional<StudentAccount>& shown)
{
    return ADO_Course_UpdateStudent(account, shown);
}
