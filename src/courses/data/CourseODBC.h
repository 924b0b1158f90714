#pragma once
// Data access of the course catalogue: courses, events, the course-side reference lists,
// exclusion dates, venues and facilities. Every value is bound; table and column names come
// only from CourseListKindOf. Each procedure reports a database error through HandleError
// under its own name and then returns its failure value.
#include "core/Currency.h"
#include "core/FolderODBC.h"
#include "core/ListKinds.h"
#include "core/ResourceTree.h"
#include "courses/data/EnrolmentViews.h"
#include "platform/controls/Controls.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class AwardEditorView;
class ExamEditorView;
class FacilityEditorView;
class VenueEditorView;
namespace ctl {
class FastListModel;
class FastListView;
} // namespace ctl

// A course-side reference list (CourseListKindOf gives the entry of a kind).
using CourseListKind = RefListKind;

// ---- course records
// A course's own columns as an editor holds them.
struct CourseFields {
    QString title, description, reference;
    Currency fee;
    qint32 limit = 0;
};
// New CourseRef, 0 for a duplicate (title and reference), -1 on failure.
qint32 ADO_Course_AddCourse(const QString& title, const QString& description, Currency fee, qint32 limit,
                            const QString& reference);
// Writes the columns of course that differ from shown (as the editor showed them; none: every
// column). courseRef, 0 for a duplicate, -1 on failure.
qint32 ADO_Course_UpdateCourse(qint32 courseRef, const CourseFields& course,
                               const std::optional<CourseFields>& shown = std::nullopt);
// courseRef, 0 when another course has the title (whatever its reference), -1 on failure.
qint32 ADO_Course_RenameCourse(const QString& title, qint32 courseRef);
// The course with everything hung on it but its payment, card and waiting-list rows, all or
// nothing; false after a failure.
bool ADO_Course_DeleteCourse(qint32 courseRef);
// False when no course has the key; True after a failure, as before.
bool ADO_Course_CheckCourse(qint32 courseRef);
// The course of that title and reference (the pair a duplicate is known by); 0 for none, -1
// after a failure.
qint32 ADO_Course_FindCourse(const QString& title, const QString& reference);
// The course's events stored; -1 after a failure.
qint32 ADO_Course_EventCount(qint32 courseRef);

// ---- the course trees. Folder nodes are "!" HRef ("!0" the root level), course nodes "?"
// CourseRef at the top level and "?" CourseRef "!" HRef under a folder.
// Clears the tree and adds the folders: top-level ones by label, each sub-folder under its
// parent (a folder whose parent is gone is left out with its subtree). A plain tree has the
// folder pictures; a tick tree unticked boxes (6) with second picture 3 on every node.
void ADO_Course_ShowFolders(ctl::TreeView& tree, bool withRoot, bool tickBoxes);
// Flat: clears the tree and lists every course once by title, writing nothing. Folder form:
// adds each course under each folder it is filed in that has a node, and at the top level
// when filed at the root; a course without a link shows at the top and is filed at the root.
// Course nodes show the card pictures, or with tickBoxes an unticked box and second picture 4.
// withFolders: in folder form, the folders shown first as ADO_Course_ShowFolders(tree, false,
// false) shows them, read with the courses in one go.
void ADO_Course_FillCourseList(ctl::TreeView& tree, bool flat, bool tickBoxes, bool withFolders = false);
// Files each course without a link at the root and adds its node. The delete form does the
// same: a folder delete has already removed the courses filed only there.
void ADO_Course_RepairCourseList(ctl::TreeView& tree, bool deleteForm);
// Adds a node of the course under each of its folders (text as given); the last is selected.
void ADO_Course_NewCourseToList(ctl::TreeView& tree, qint32 courseRef, const QString& text);
// The queries of a fill (the folders and the folder form, or the flat form), in order: for
// the benchmark beside it.
QStringList CourseTreeQueries(bool flat);

// ---- folder records
// New HRef; 0 when parent has a folder of that label (letter case aside); -1 on failure.
qint32 ADO_Course_AddFolder(qint32 parent, const QString& label, const QString& description);
// Adds the folder under each ticked node of tickTree (none: at the top level) and shows each
// new folder in target, selecting the last.
void ADO_Course_AddCat(const QString& label, const QString& description, const ctl::TreeView& tickTree,
                       ctl::TreeView& target);
// href; 0 when a sibling has the label; -1 on failure.
qint32 ADO_Course_UpdateFolder(const QString& label, const QString& description, qint32 href, qint32 parent);
qint32 ADO_Course_RenameFolder(const QString& label, qint32 href, qint32 parent);
// False only when the folder is known to be missing.
bool ADO_Course_CheckFolder(qint32 href);

// ---- folder links and characteristics of one course
// Unticks every node (expanding it), then ticks and selects the node of each folder the
// course is filed in ("!0" for the root); links without a node are passed over.
void ADO_Course_ShowCourseRelations(qint32 courseRef, ctl::TreeView& tree);
// Files the course in the ticked folders of tree, at the root when none is, in one
// transaction; false (links as they were) after a failure.
bool ADO_Course_UpdateCourseRelations(qint32 courseRef, const ctl::TreeView& tree);
using CourseLinkResult = folders::LinkResult;
CourseLinkResult ADO_Course_AddCourseRelations(qint32 courseRef, qint32 href);
// Leaves a course without any link as it is (the repair files it).
bool ADO_Course_RemoveCourseRelations(qint32 courseRef, qint32 href);
// The course's characteristics become the items of list (keys a prefix and ConcessionRef).
bool ADO_Course_UpdateConcessions(qint32 courseRef, const ctl::ListView& list);

// ---- whole folders, each one transaction
// Deletes the folder, its sub-folders and their links, and each course filed nowhere else
// with all its rows (the course delete).
bool ADO_Course_DeleteFolder(qint32 href);
// Copies the folder and its sub-folders under target (0 the top level), with their course
// links when copyLinks; the new top folder's key, -1 when nothing was copied. DialogResult
// holds the same.
qint32 ADO_Course_CopyFolder(qint32 source, qint32 target, bool copyLinks);
// As folders::MoveFolder.
qint32 ADO_Course_MoveFolder(qint32 source, qint32 target, bool copyLinks);

// ---- course duplication: the bits of DuplicateOptions and the steps
enum DuplicatePart : quint8 {
    DupeChar = 1,
    DupeEvents = 2, // with their attendance; with bits 8, 32 and 64 their bookings too
    DupeStudents = 4,
    DupeStaff = 8,
    DupeHierarchy = 16,
    DupeFacilities = 32,
    DupeVenues = 64,
};
// A new course of the source's description, fee, limit and reference under title: its key;
// 0 when a course has the title (whatever its reference); -1 without the source or on failure.
qint32 ADO_Course_DupeCourse(qint32 source, const QString& title);
// Each copies its part of source to copy as one transaction; false (nothing copied) on failure.
bool ADO_Course_DupeChar(qint32 source, qint32 copy);
// Events with their attendance, and the bookings DuplicateOptions choose; each copied event
// takes its own new key.
bool ADO_Course_DupeEvents(qint32 source, qint32 copy);
// Enrols the source's students afresh by the fee rule (up to the copy's limit).
bool ADO_Course_DupeStudentsEnrolled(qint32 source, qint32 copy);
bool ADO_Course_DupeStaff(qint32 source, qint32 copy);
bool ADO_Course_DupeHierarchy(qint32 source, qint32 copy);
bool ADO_Course_DupeFacilities(qint32 source, qint32 copy);
bool ADO_Course_DupeVenues(qint32 source, qint32 copy);
struct CourseDuplicate {
    qint32 courseRef = -1; // -1: nothing made; RecordMissing: a record it names was deleted meanwhile
    QString title;
};
// The paste of a copied course into target (0 the root) as one change: "Copy of " text (then
// "Copy of (2) " text ...), cut to 50 characters, the parts DuplicateOptions choose, and the
// copy filed in target.
CourseDuplicate ADO_Course_PasteDuplicate(qint32 source, const QString& text, qint32 target);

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
// The same in one question for a screen that must know whether the row is there: nothing when
// it is not; an empty text after a failure (already reported), which says nothing of the row.
std::optional<QString> ADO_Course_FindItem(qint32 key, const CourseListKind& kind);
// Sends ADO_Course_FindItem's question ahead, to be taken by the next ask.
void ADO_Course_FindItemAhead(qint32 key, const CourseListKind& kind);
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
// A stored range's columns.
struct ExclusionDateRow {
    QString reference;
    qint32 dateFrom = 0;
    qint32 dateTo = 0;
};
// Writes the columns of range that differ from shown (as the editor showed them; none: every
// column). excludeRef, 0 for a duplicate, -1 on failure.
qint32 ADO_Course_UpdateExclusionDate(qint32 excludeRef, const ExclusionDateRow& range,
                                      const std::optional<ExclusionDateRow>& shown = std::nullopt);
bool ADO_Course_DeleteExclusionDate(qint32 excludeRef);
// A stored range by its key: false when there is none (or after a failure, reported).
bool ADO_Course_GetExclusionDate(qint32 excludeRef, ExclusionDateRow& row);
// "[name] DD/MM/YYYY - DD/MM/YYYY" (the name only when ShowIDs is on); a day 0 shows empty.
QString ExclusionDateText(const QString& name, qint32 dateFrom, qint32 dateTo);

// ---- venues and facilities
// A venue's or facility's own fields: its name (a venue's Description), notes (a facility's
// Description, a venue's Notes), charge rate, organisation and reference.
struct ResourceRecord {
    QString name, notes;
    Currency rate;
    qint32 organRef = 1;
    QString reference;
};
qint32 ADO_Course_AddFacility(const QString& name, const QString& description, Currency rate, qint32 organRef,
                              const QString& reference);
// The updates write only the fields where record differs from shown, the record as the
// person saw it, so another copy's change to any other field stands.
qint32 ADO_Course_UpdateFacility(qint32 facilityRef, const ResourceRecord& record, const ResourceRecord& shown);
void ADO_Course_ShowFacility(FacilityEditorView& editor, qint32 facilityRef);
qint32 ADO_Course_AddVenue(const QString& name, const QString& notes, Currency rate, qint32 organRef,
                           const QString& reference);
qint32 ADO_Course_UpdateVenue(qint32 venueRef, const ResourceRecord& record, const ResourceRecord& shown);
void ADO_Course_ShowVenue(VenueEditorView& editor, qint32 venueRef);

// ---- event bookings (VenuesEmployed, FacilitiesEmployed, StaffEmployed)
// What became of one booking.
struct BookingResult {
    enum Outcome {
        Booked,     // written, or already there for the same event (and role)
        Clash,      // another booking of the resource overlaps: title names its course
        BadTimes,   // the end time is before the start time
        NoRole,     // a staff booking whose role type was deleted meanwhile
        NoResource, // the venue, facility or staff member was deleted meanwhile
        Failed,     // no such event, or a database failure (already reported)
    };
    Outcome outcome = Failed;
    QString title;
    bool booked() const { return outcome == Booked; }
};
enum class BookedResource { Venue, Facility, Staff };
// The message for a booking that was not made, naming the resource by its list text;
// empty for a booking made. Every caller shows this text.
QString BookingRefusalText(BookedResource resource, const QString& name, const BookingResult& result);

// Books a venue (kind 4) or facility (kind 5) for an event. A date of 0 takes the event's
// date and times and hands them back for the next booking of the same event. A booking
// overlapping another of the same resource that day (half-open: the other's start before
// this end, this start before the other's end) is refused; one that ends as it starts
// overlaps nothing.
BookingResult ADO_Course_EventBooking(qint32 courseRef, qint32 eventRef, qint32 resourceRef, qint32& date,
                                      qint32& timeFrom, qint32& timeTo, qint32 listKind);
// The same for a staff member in a role; any role of the member clashes. A negative
// contactRef is a place to be appointed: never tested, always booked (once per event and role).
BookingResult ADO_Course_StaffBooking(qint32 courseRef, qint32 eventRef, qint32 contactRef, qint32 roleTypeRef,
                                      qint32& date, qint32& timeFrom, qint32& timeTo);
// Deletes the event's attendance (kind 1), venue (4) or facility (5) rows; false after a
// failure or for another kind.
bool ADO_Course_EventWipe(qint32 courseRef, qint32 eventRef, qint32 listKind);
// Deletes the event's staff bookings in one role, places to be appointed included.
bool ADO_Course_WipeStaff(qint32 eventRef, qint32 courseRef, qint32 roleTypeRef);

// ---- event resource lists: available and used pairs
// The holders of a role, keyed "!" and ContactRef, by name.
void ADO_Course_FillStaffList(ctl::ListView& list, qint32 roleTypeRef);
// Moves the booked resources of the event from the available to the used list. A booked
// resource the available list lacks still joins the used list, so a save keeps it; a place
// to be appointed shows as "[ To Be Appointed n ]", keyed "-" and its negative key.
// Staff of event 0 are the course-level list (CourseStaff).
void ADO_Course_ShowUsedStaff(ctl::ListView& avail, ctl::ListView& used, qint32 courseRef, qint32 roleTypeRef,
                              qint32 eventRef);
void ADO_Course_ShowUsedVenues(ctl::ListView& avail, ctl::ListView& used, qint32 courseRef, qint32 eventRef);
void ADO_Course_ShowUsedFacilities(ctl::ListView& avail, ctl::ListView& used, qint32 courseRef, qint32 eventRef);
// The event editor's resource lists, available and used; a pair left null is not filled.
struct EventLists {
    ctl::ListView* venueAvail = nullptr;
    ctl::ListView* venueUsed = nullptr;
    ctl::ListView* facAvail = nullptr;
    ctl::ListView* facUsed = nullptr;
    ctl::ListView* staffAvail = nullptr;
    ctl::ListView* staffUsed = nullptr;
};
// Each pair filled as the fill of its available list (by kind, or the holders of the role)
// and the used list's show after it do, their reads sent together (in one pipeline on a
// server), each list filled as its rows come in; the first item of each list selected.
void ADO_Course_ShowEventLists(const EventLists& lists, qint32 courseRef, qint32 eventRef, qint32 roleTypeRef);
// The queries of the event editor's resource lists, in order: the venues and the event's
// (course key, event key), the facilities and the event's (the same), the holders of a role
// (role key) and the event's staff in it (course key, role key, event key).
QStringList EventListQueries();
// "[ To Be Appointed n ]" for the place with the negative key contactRef.
QString ToBeAppointedText(qint32 contactRef);

// ---- a run of new events, each with the same resources booked
// A resource booked on every event of a run: a venue, a facility, or a contact in a role (a
// negative contactRef is a place to be appointed).
struct RunResource {
    BookedResource kind = BookedResource::Venue;
    qint32 ref = 0;
    qint32 roleTypeRef = 0;
};
// One event of a run: YYYYMMDD and HHMM.
struct RunEvent {
    qint32 date = 0;
    qint32 timeFrom = 0;
    qint32 timeTo = 0;
};
struct EventRunResult {
    bool written = false;
    // Not written as far as the program knows, but its COMMIT went unanswered: it may be
    // stored (ChangeMayBeStored), already told.
    bool mayBeStored = false;
    // For each event of the run, in order: the positions in the resources of those not booked.
    QList<QList<qsizetype>> refused;
};
// Writes the run as one change: when replace is set the course's events go first with their
// bookings and attendance, then each event (EventNo 99999 plus its position, until the course
// is renumbered) with every resource booked on it. A refused booking is no failure; any
// failure leaves the course's events as they were (written false, after the message).
// progress is told each event's position once it is written.
EventRunResult ADO_Course_AddEventRun(qint32 courseRef, bool replace, const QList<RunEvent>& events,
                                      const QList<RunResource>& resources,
                                      const std::function<void(qsizetype)>& progress = {});

// ---- the course editor's event tree
// The tree's tag after a build that a failure ended or that passed a row over: the save
// writes no event of such a tree.
inline constexpr const char* kIncompleteEventTree = "incomplete";
// Rebuilds the tree from nothing: the events in date order ("?" EventRef) with their
// attendance, facilities, staff by role and venues. Rows whose branch is missing or whose
// key is taken are logged and skipped, and make the tree incomplete. Tag "0" when whole,
// kIncompleteEventTree otherwise. The tree keeps the course's change stamp as read before
// its rows (EventTreeStamp).
void ADO_Course_ShowStaffEvents(qint32 courseRef, ctl::TreeView& tree);
// The course's change stamp (Courses.ChangeStamp) the tree shows the rows of; -1 when not known.
qint64 EventTreeStamp(const ctl::TreeView& tree);
void SetEventTreeStamp(ctl::TreeView& tree, qint64 stamp);
// The queries the build runs, in order; each takes the course key but the role types.
QStringList EventTreeQueries();
// What a save passed over because another copy removed it meanwhile: events and students
// named as the user saw them, and what of theirs was not saved.
struct RemovedMeanwhile {
    QStringList names; // "Event 4 (12 Mar 2027)", then "'Brown, Ann'"
    bool attendance = false, bookings = false, results = false;
    // Folders the course was filed in and characteristics it was given: "folder 'Evening'",
    // then "characteristic 'Over 60s'".
    QStringList links;
    bool any() const { return !names.isEmpty() || !links.isEmpty(); }
};
// "Event 4 (12 Mar 2027) and 'Brown, Ann' were removed by another user: their attendance was
// not saved.", then "Folder 'Evening' was removed by another user: the course was saved
// without it."; empty when nothing was removed.
QString RemovedMeanwhileText(const RemovedMeanwhile& removed);
// A folder and a characteristic as that message names them, from the node's or item's text.
QString RemovedFolderName(const QString& nodeText);
QString RemovedCharacteristicName(const QString& itemText);
// An event as that message names it, from its node's text ("Event 4 on 12/03/2027").
QString RemovedEventName(const QString& nodeText);
// A student as it names one, from a list's or a node's text ("Brown, Ann [not enrolled]").
QString RemovedStudentName(const QString& text);
// What a tree save did: saved (committed) and the refused bookings' messages in node order.
struct EventTreeSave {
    bool saved = false;
    bool incomplete = false; // the tree does not show every stored row: no event written
    QStringList refusals;
    RemovedMeanwhile removed;
    // After a save: the tree shows otherwise once read again (a booking made or refused, an
    // event order of the user's, events another copy added or deleted, a node the build would
    // make its own way, anything another copy changed since the tree was read), so it is read
    // again.
    bool reread = false;
    // Not read again: the course's change stamp the tree now shows, this save's writes
    // included (for SetEventTreeStamp); -1 otherwise.
    qint64 stamp = -1;
    // Events went and nothing else shows otherwise: only the events' numbers in their texts
    // are behind (RenumberEventNodes).
    bool renumbered = false;
};
// The event nodes' texts numbered 1, 2, 3 in their order, in the tree and the trees showing it.
void RenumberEventNodes(ctl::TreeView& tree, const QList<ctl::TreeView*>& shownIn);

// The course's columns, folder links (0 the root) and characteristics as stored when the
// editor's save committed, each list read only for the list the save was given, for the
// editor to show.
struct CourseStored {
    std::optional<CourseFields> course;
    std::optional<QList<qint32>> folders, chars;
    bool folderGone = false; // a folder ticked in the editor was deleted meanwhile
};
// The course editor's save of a stored course, as one transaction: the course row, its
// characteristics (UsedChar, keys "!" ConcessionRef) and folder links (CatList: ticked "!"
// HRef nodes, "!0" the root), each only as the person changed them since they were read
// (KeysAsRead), the course left in no folder filed at the root, and its event tree's
// edits since its build, each written as its difference from what is stored: the events whose
// node the user removed are deleted with their rows, a new booking passes the clash test, and
// the events are then numbered by date. What another copy stored meanwhile and no edit here
// touched stays. An incomplete tree leaves the events as stored and the rest is saved
// (events.incomplete); a tree not edited since its build is not written. A folder or
// characteristic another copy deleted meanwhile is passed over (removed) and the rest saved;
// only the course gone refuses the save. Of the course's columns only those that differ from
// shown are written, so another copy's change to any other stands.
struct CourseEditorSave : CourseFields {
    qint32 courseRef = 0;
    // The columns as the editor showed them (as read, or as last saved); none: every column.
    std::optional<CourseFields> shown;
    const ctl::ListView* usedChar = nullptr; // nullptr: characteristics left alone
    const ctl::TreeView* catList = nullptr;  // nullptr: links left alone
    // nullptr: events left alone. Its stamp is compared with the course's (EventTreeStamp).
    const ctl::TreeView* masterResourceList = nullptr;
};
struct CourseEditorSaveResult {
    qint32 result = -1; // courseRef; 0 for a duplicate title and reference; RecordMissing; -1 on failure
    EventTreeSave events;
    // The folders and characteristics another copy deleted meanwhile (links), which the saved
    // course is without: the editor's lists show otherwise than what is stored.
    RemovedMeanwhile removed;
    CourseStored stored;
};
CourseEditorSaveResult ADO_Course_SaveCourseEditor(const CourseEditorSave& save);

// ---- the event editor's save
// An event's own columns as its editor holds them.
struct EventFields {
    QString description;
    qint32 date = 0, timeFrom = 0, timeTo = 0;
};
// The event as the editor holds it: its row, the venues, facilities and, for one role, the
// staff it books (keys with their list texts), and who attended. Of the row only the columns
// that differ from shown are written; the bookings take the event's date and times as stored
// once they are.
struct EventSave : EventFields {
    struct Item {
        qint32 key = 0; // VenueRef, FacilityRef or ContactRef (negative: a place to be appointed)
        QString text;
    };
    struct Refusal {
        QString title, text;
    };
    qint32 courseRef = 0;
    qint32 eventRef = 0; // never its number, which renumbering alone writes
    // The columns as the editor showed them (as read, or as last saved); none: every column.
    std::optional<EventFields> shown;
    QList<Item> venues, facilities;
    qint32 roleTypeRef = 0; // 0: no role shown, every staff booking left alone
    QList<Item> staff;
    QList<qint32> attended;
    // Their names as the list shows them, for the message when another copy removed one.
    QHash<qint32, QString> attendedNames;
};
struct EventSaveResult {
    bool saved = false;
    // Bookings refused for a clash, each with its message's title, in list order.
    QList<EventSave::Refusal> refusals;
    // Attendees another copy removed meanwhile: their attendance was passed over.
    RemovedMeanwhile removed;
};
// One transaction: the event's venue, facility and attendance rows and its staff in the role
// shown are rewritten with the event row, and the staff of the other roles follow a new date
// or time; a booking that clashes is refused (that member left unbooked) and the rest saved.
// Any failure (the event gone, the database) leaves every row as it was.
EventSaveResult ADO_Course_SaveEvent(const EventSave& save);

// ---- the editors' fills
class CourseEditorView;
class EventEditorView;
void ADO_Course_ShowCourse(CourseEditorView& editor, qint32 courseRef);
// The course's columns into the editor's fields, as the course's loading fills them.
void ADO_Course_ShowCourseFields(CourseEditorView& editor, const CourseFields& course);
// The course's characteristics in used as stored, every other one in avail.
void ADO_Course_ShowCourseChars(qint32 courseRef, ctl::ListView& avail, ctl::ListView& used);
// After the editor's save, its folder ticks and characteristics as the save found them stored
// (each list only when read); the folder tree is filled again first when a folder it ticked
// went or one stored has no node.
void ADO_Course_ShowStoredLinks(const CourseStored& stored, ctl::TreeView& catList, ctl::ListView& avail,
                                ctl::ListView& used);
void ADO_Course_ShowEvent(qint32 courseRef, qint32 eventNo, EventEditorView& editor);
// What became of an event asked for by its key.
enum class EventShown {
    Shown,
    Gone,   // not there (deleted by another copy): the caption reads "#Event Deleted#"
    Failed, // not read (the failure was reported)
};
// The course's event of that key, shown with its ordinal as stored: a tree another copy
// renumbered meanwhile still opens the event its node names.
EventShown ADO_Course_ShowEventByKey(qint32 courseRef, qint32 eventRef, EventEditorView& editor);
enum class EventStep { Prev, Next };
// The course's event beside the one of that key in the course's order as stored (by number,
// then date, start and key), found afresh at each step: another copy may have renumbered,
// added or deleted events since the editor read them. An event deleted meanwhile is stepped
// from where its date put it; with no event on that side the nearest is shown.
EventShown ADO_Course_ShowEventBeside(qint32 courseRef, qint32 eventRef, EventStep step, EventEditorView& editor);

// ---- enrolment and the fee rule
// What a contact owes for a course at enrolment: the course's Fee, the best discount any of
// the contact's concessions gives (percent, capped at 100) and that concession's Name.
struct EnrolmentFee {
    Currency fee;
    Currency discount;
    QString concessionType;
};
enum class EnrolOutcome {
    Enrolled,
    AlreadyEnrolled, // left as it was, fee and payments included
    Full,            // the course's limit is reached: nothing written
    OverPaid,        // the payment would go over what the enrolment owes: nothing written
    NoCourse,        // the course was deleted meanwhile: nothing written
    NoContact,       // the contact was deleted meanwhile: nothing written
    Failed,          // a database failure, already reported
};
// Enrols the contact with the fee rule and the tax of the settings, in one transaction that
// locks the course first and counts against its stored Limit (0: none). Shows nothing; a
// caller that meets Full shows CourseFullText.
EnrolOutcome ADO_Course_EnrollStudent(qint32 courseRef, qint32 contactRef);
// "This Course has a max limit of " n " enrollments."
QString CourseFullText(qint32 limit);
// "Amount tendered exceeds the amount due": a payment above what the enrolment owes.
QString OverPaymentText();
// The contact picker's hand-back: the students it added are enrolled with the fee rule and
// those it dropped removed, each read and written by key, so the work follows the change and
// not the course's size. A student enrolled meanwhile by someone else, and the fees of those
// who stay, are left alone. One transaction with the course locked: when the course would
// then hold more than limit (as passed, the course editor's; 0 or less: none) nothing is
// written and the result is Full. Likewise NoCourse when the course was deleted meanwhile, and
// NoContact when a new student's contact was, *missing then naming them. Enrolled when done.
// *change, when given, tells what was written, for a screen to show it without reading the
// course again. knownStamp: the course's change stamp as of which the caller knows that none
// of added is enrolled (EnrolledStudentsStamp of the list it took them against; -1: not
// known); while the course stands at it, they are not looked for among its students.
struct EnrolmentChange {
    QList<qint32> added, dropped;
    // The course's change stamp before this write, and as this write left it (its triggers move
    // it a statement); -1 when nothing was written.
    qint64 stampBefore = -1;
    qint64 stampAfter = -1;
    // One of those dropped has attendance stored: the event tree shows it as not enrolled.
    bool droppedAttended = false;
};
EnrolOutcome ADO_Course_EnrollStudents(qint32 courseRef, qint32 limit, const QList<qint32>& added,
                                       const QList<qint32>& dropped, QList<qint32>* missing = nullptr,
                                       EnrolmentChange* change = nullptr, qint64 knownStamp = -1);
// The limit an enrolment counts against: limit when the caller passes one (0: none), else the
// course's stored Limit (0: none; also after a failure).
qint32 ADO_Course_EnrolmentLimit(qint32 courseRef, std::optional<qint32> limit = std::nullopt);
// Takes the student off the course; attendance and payment logs stay. False after a failure.
bool ADO_Course_RemoveStudent(qint32 courseRef, qint32 contactRef);
// True also after a failure, so that nobody is offered for enrolment twice; *failed then true.
bool ADO_Course_IsEnrolled(qint32 courseRef, qint32 contactRef, bool* failed = nullptr);
// Places left: above 0 that many, 0 no limit, below 0 full (-Limit when exactly full,
// Limit less the count when over it). -1 after a failure; nothing when the course is gone.
std::optional<qint32> ADO_Course_PlacesLeft(qint32 courseRef);

// ---- a row of the fast-enrolment list (EnrolmentViews.h): its values ride on the item
// The row's values; a row that carries none gives its key's course and contact only.
FastEnrolRow FastEnrolRowOf(const ctl::ListItem& item);
// Keeps the values with the item and shows them in its columns (never the card number).
void SetFastEnrolRow(ctl::ListItem& item, const FastEnrolRow& row);
// "?" CourseRef "!" ContactRef.
QString FastEnrolKey(qint32 courseRef, qint32 contactRef);
// "10.00%, 15.00 (Student)": the discount, its amount and the concession (when one gave it).
QString DiscountText(Currency fee, Currency discount, const QString& concessionType);
// "Tax @ 17.50%".
QString TaxText(const QString& taxName, Currency taxRate);
// Prices the row by the fee rule without writing: fee, discount, tax and, as its cash
// payment, the total due. A course without a fee leaves the row as it was.
void ADO_Course_DummyEnrollStudent(qint32 courseRef, qint32 contactRef, ctl::ListItem& item);

// ---- the enrolled students and attendance
// Refills the list with the course's students, keyed "?" ContactRef ("Surname, Forename"), by
// name; column 1 their payment status (PaymentStatus). The first is selected.
void ADO_Course_ShowEnrolledStudents(qint32 courseRef, ctl::ListView& list);
// The same in a fast list (the course editor's): each row keyed by its ContactRef.
void ADO_Course_ShowEnrolledStudents(qint32 courseRef, ctl::FastListView& list);
// The course's change stamp as of the list's last full read (or of what was placed in it
// since); -1 when unknown.
qint64 EnrolledStudentsStamp(const QObject& list);
// Shows the change in the list as a full read would: the rows of those dropped go, those of
// the students added are read by key and put at their places in the list's order (the engine
// asked to confirm the order around each). False when the list was not read as of the
// change's stamp or the order could not be confirmed, and then the list is to be read whole;
// *placed, in the list's order, tells where the added went, for the event tree.
bool ADO_Course_PlaceEnrolledStudents(qint32 courseRef, ctl::FastListView& list, const EnrolmentChange& change,
                                      QList<restree::ResourceTree::PlacedStudent>* placed);
// The query of that list (the course key bound), for the benchmarks' plain SQL; byKeys, only
// the students of a list of keys (bound next, as ado::numberListValue).
QString EnrolledStudentsQuery(bool byKeys = false);
// Records one attendance unless it is there. False after a failure.
bool ADO_Course_StudentAttended(qint32 courseRef, qint32 eventRef, qint32 contactRef);
// Makes the event's attendance equal to the contacts of chosen (none: the event's attendance
// cleared), in one transaction. False after a failure (the event gone among them). Contacts
// another copy removed meanwhile are passed over and named in removed.
bool ADO_Course_Attended(qint32 courseRef, qint32 eventRef, const ctl::FastListModel& chosen,
                         RemovedMeanwhile* removed = nullptr);
// The course's students with those who attended the event ticked; an attendee not enrolled
// follows at the end, keyed "!" ContactRef, ticked, column 1 "Not Enrolled".
void ADO_Course_ShowAttendedStudents(qint32 courseRef, qint32 eventRef, ctl::ListView& list);

// ---- one student's account
// Fills the student payment screen: the stored fee, discount, tax and payment totals, with the
// net fee, discount amount, total due, paid and owed worked out as a student's account (no new
// payment offered when nothing is owed). A student no longer enrolled is shown as such, with
// no payment, OK or Edit.
void ADO_Course_StudentInfo(StudentInfoView& form, qint32 courseRef, qint32 contactRef);
// A student's stored fee, discount, tax and running payment totals.
struct StudentAccount {
    qint32 courseRef = 0;
    qint32 contactRef = 0;
    Currency basicFee, discount;
    QString concessionType, receiptNo, notes, taxName;
    Currency taxRate;
    PaymentSplit paid; // the totals, not one payment
};
// Writes the columns of the student's row where account differs from shown (the account as
// the screen showed it; none: every column). False after a failure.
bool ADO_Course_UpdateStudent(const StudentAccount& account, const std::optional<StudentAccount>& shown = std::nullopt);

// ---- payments and their logs
// One payment as the payment log keeps it.
struct PaymentLog {
    qint32 courseRef = 0;
    qint32 contactRef = 0;
    qint32 date = 0; // YYYYMMDD
    QString receiptNo;
    PaymentSplit paid;
    qint32 creditCardRef = 0; // 0: no card row logged with it
};
// Appends the payment with the voucher labels of the settings as they stand. False after a
// failure.
bool ADO_Course_Log_Transaction(const PaymentLog& log);
// One card payment as the card log keeps it; the amount exactly, the verification code never.
struct CardPaymentLog {
    qint32 courseRef = 0;
    qint32 contactRef = 0;
    qint32 date = 0; // YYYYMMDD
    Currency amount;
    CardDetails card;
};
// The new row's CreditCardRef; -1 after a failure.
qint32 ADO_Course_Log_CreditCardTransaction(const CardPaymentLog& log);
enum class PaymentOutcome {
    Recorded,
    OverPaid,    // the stored totals with the payment would pass the amount due: nothing written
    NotEnrolled, // the student's row has gone: nothing written
    Failed,      // a database failure, already reported: nothing written
    MayBeStored, // its COMMIT went unanswered, already reported: it may be stored (ChangeMayBeStored)
};
// The payment screen's save, one transaction with the student's row locked first: the fee,
// discount, concession, tax, receipt and notes of account are written, and each stored running
// total gains, in the statement that writes it, payment's amount of its kind plus corrections
// (the overrides typed over the totals the screen was filled with; account.paid is not used).
// A payment that is not 0 is refused (OverPaid) when the stored totals would then pass what
// the enrolment owes (AmountDue of account's fee, discount and tax), so payments taken
// meanwhile by others count. Then the card row (a card part with card details) and the
// payment log carrying its key. *stored gets the totals as stored when the unit ends. With
// shown (the account as the screen showed it) only the fee, discount, concession, tax, receipt
// and notes the person changed are written, the others as stored counting for OverPaid.
PaymentOutcome ADO_Course_RecordPayment(const StudentAccount& account, const PaymentSplit& corrections,
                                        const PaymentLog& payment, const CardDetails& card,
                                        PaymentSplit* stored = nullptr,
                                        const std::optional<StudentAccount>& shown = std::nullopt);

// ---- fast enrolment (rows of FastEnrolRow, see EnrolmentViews.h)
// A row of the list passed over, and why: OverPaid, NoCourse or NoContact.
struct FastEnrolRefusal {
    ctl::ListItem* item = nullptr;
    EnrolOutcome outcome = EnrolOutcome::Failed;
};
// Works down the list from the top, one transaction a row: an enrolment row enrols its pair
// (an absent pair only; one enrolled meanwhile keeps its fee and gains the payment), with its
// fee, discount, tax and payment, and logs the payment and its card part; a waiting row puts
// the pair on the waiting list once. Each row done leaves the list. A row whose payment would
// take the enrolment's stored totals above what it owes (AmountDue), or whose course or
// contact no longer exists (each held against a delete while the row is written), writes
// nothing, stays in the list and is added to passedOver; the rows below go on. Full when a
// row's course is full (its limit counted with the course locked): that row and those below
// stay, nothing of it written; Failed likewise after a failure. Otherwise the outcome of the
// first row passed over, else Enrolled.
EnrolOutcome ADO_Course_FastEnroll(ctl::ListView& list, QList<FastEnrolRefusal>* passedOver = nullptr);

// ---- re-pricing after a concession changed
// Finds the courses whose students were enrolled under the concession name, asks whether to
// update them ("Concession Update"), lets the user choose them in picker and gives every such
// student of a chosen course the concession's new discount, worked out from the student's own
// BasicFee: the fixed amount as a percentage when it beats the percentage, neither above 100.
// One transaction a course; a failure stops there, earlier courses staying re-priced.
void ADO_Course_ChangePercentage(const QString& name, Currency percentage, Currency hardDiscount,
                                 PercentPickerView& picker);

// ---- the course's assessments
// The course's assessments, item data ExamRef.
void ADO_Course_ShowExamList(qint32 courseRef, ctl::ComboBox& combo);

// ---- assessments: records, grade bands and the award link
// New ExamRef, 0 when the name and reference exist, -1 on failure. The bands follow.
qint32 ADO_Course_AddExam(const QString& examName, qint32 examNameRef, qint32 examTypeRef, qint32 organRef,
                          qint32 venueRef, qint32 dateTo, qint32 dateFrom, const QString& resultFormat,
                          const QString& notes, const QString& reference);
// examRef, 0 when another assessment has the name and reference, -1 on failure.
qint32 ADO_Course_UpdateExam(qint32 examRef, const QString& examName, qint32 examNameRef, qint32 examTypeRef,
                             qint32 organRef, qint32 venueRef, qint32 dateTo, qint32 dateFrom,
                             const QString& resultFormat, const QString& notes, const QString& reference);
// Fills the assessment editor; a missing key sets only its caption to "Exam not found".
void ADO_Course_ShowExam(ExamEditorView& editor, qint32 examRef);
// False also after a cancelled error.
bool ADO_Course_CheckExam(qint32 examRef);
bool ADO_Course_ExamCertWipe(qint32 examRef);
bool ADO_Course_AddExamCert(qint32 examRef, qint32 awardRef);
// Band 0 to 9; any other band is refused (false) and nothing is written.
bool ADO_Course_AddExamGrade(qint32 examRef, double score, const QString& grade, qint32 band);
// The grade of the highest band the score reaches; when that is empty, the candidate's recorded grade.
QString ADO_Course_GetGrade(qint32 examRef, qint32 courseRef, qint32 contactRef, double score);

// The assessment editor's save, read from the screen before it starts.
struct ExamBand {
    Currency score;
    QString grade;
};
struct CandidateResult {
    qint32 contactRef = 0;
    qint32 courseRef = 0;
    Currency result, estimated;
    QString notes, grade;
    QString name; // as a message names it, should another copy remove the row
};
struct ExamSave {
    qint32 examRef = 0;          // 0 adds a new assessment
    bool writeDefinition = true; // false: a stored assessment's results alone
    QString examName, reference, resultFormat, notes;
    qint32 examNameRef = 1, examTypeRef = 1, venueRef = 1;
    qint32 dateFrom = 0, dateTo = 0; // YYYYMMDD
    qint32 awardRef = 0;             // the award it leads to; 0 for none
    QList<ExamBand> bands;           // band 0 first, at most ten
    bool writeResults = false;       // the candidates' rows below too
    QList<CandidateResult> results;
};
// The row, its award link, its bands (writeDefinition) and the candidates' rows
// (writeResults), in one transaction: the key, 0 when another assessment has the name and
// reference (nothing written), RecordMissing when the assessment is gone, -1 after a failure
// (nothing written). shown: the assessment as the editor showed it; only what differs from it
// is written, so another copy's change to anything else stands. Without it everything is.
// removed: the candidates whose rows another copy removed meanwhile, passed over.
qint32 ADO_Course_SaveExam(const ExamSave& save, const std::optional<ExamSave>& shown = std::nullopt,
                           RemovedMeanwhile* removed = nullptr);

// ---- a course's assessments and their candidates
// Rows "?" ExamRef with subject, type, organisation and venue; keys already listed are skipped.
void ADO_Course_FillExamInfo(qint32 examRef, ctl::ListView& list);
void ADO_Course_FillExamInfoAll(qint32 courseRef, ctl::ListView& list);
// Makes the course's assessments those of the list ("?" ExamRef rows), in one transaction; an
// assessment taken off loses its candidates on the course.
bool ADO_Course_AddCourseExam(qint32 courseRef, const ctl::ListView& list);
// The same for a list of ExamRefs.
bool ADO_Course_SetCourseExams(qint32 courseRef, const QList<qint32>& examRefs);
// Makes the assessment's candidates on the course the contacts of chosen, in one transaction;
// a new candidate starts at 0, 0 with the assessment's unit.
bool ADO_Course_AddStudentsExam(qint32 courseRef, qint32 examRef, const ctl::FastListModel& chosen);
bool ADO_Course_RemoveStudentExam(qint32 courseRef, qint32 examRef, qint32 contactRef);
// A candidate's results as a screen shows them.
struct CandidateCells {
    double result = 0, estimated = 0;
    QString notes, grade;
};
// Writes the cells that differ from shown (the row as the screen showed it; none: every cell).
// gone: set where another copy removed the row meanwhile (nothing written).
bool ADO_Course_UpdateStudentExam(qint32 contactRef, qint32 courseRef, qint32 examRef, double examResult,
                                  double estimatedResult, const QString& notes, const QString& awardGrade,
                                  const std::optional<CandidateCells>& shown = std::nullopt, bool* gone = nullptr);
// The candidates ("?" ContactRef "!" CourseRef); course 0 lists every course, with the title.
void ADO_Course_ExamStudents(qint32 courseRef, qint32 examRef, ctl::ListView& list);
// The same in a fast list: each row keyed by its ContactRef, its CourseRef the row's tag.
void ADO_Course_ExamStudents(qint32 courseRef, qint32 examRef, ctl::FastListView& list);
// The candidates' query of ADO_Course_ExamStudents (oneCourse: a second parameter, the course).
QString ExamCandidatesQuery(bool oneCourse);
// What the assessment editor reads besides its candidates, in order: the assessment (its key),
// its award (its key), then its lists of subjects, types, awards and venues.
QStringList ExamEditorQueries();

// ---- awards and issuing
qint32 ADO_Course_AddExamAward(const QString& awardName, const QString& reference, const QString& notes,
                               qint32 reportRef, qint32 board);
// An award's own columns as its editor holds them.
struct AwardFields {
    QString name, reference, notes;
    qint32 reportRef = 0;
    qint32 board = 0;
};
// Writes the columns of award that differ from shown (as the editor showed them; none: every
// column). awardRef, 0 for a duplicate, -1 on failure.
qint32 ADO_Course_UpdateExamAward(qint32 awardRef, const AwardFields& award,
                                  const std::optional<AwardFields>& shown = std::nullopt);
void ADO_Course_ShowExamAward(AwardEditorView& editor, qint32 awardRef);
// Assessments whose last day is on or before date (YYYYMMDD).
void ADO_Course_ShowCompletedExams(qint32 date, ctl::ComboBox& combo);
void ADO_Course_ShowAwards(qint32 examRef, ctl::ComboBox& combo);
// The course's students with "attended/events percent%" in the user's number format.
void ADO_Course_ShowCourseStudents(qint32 courseRef, ctl::ListView& list);
// True also after a cancelled error, so nobody is issued twice unasked.
bool ADO_Course_AlreadySentAward(qint32 contactRef, qint32 awardRef);
// What became of an award to issue.
enum class IssueOutcome {
    Issued,
    AlreadyIssued, // a first issue of a pair issued meanwhile: nothing written
    ContactGone,   // the contact was deleted meanwhile: nothing written, nothing told yet
    AwardGone,     // the award was deleted meanwhile: nothing written, nothing told yet
    Failed,        // reported; nothing written
};
// Records the award as issued to the contact on issueDate (YYYYMMDD) with its audit row, in
// one transaction holding both against their deletes, numbered (IssueNo) after the pair's
// earlier issues. reissue false asks for a first issue only.
IssueOutcome ADO_Course_IssueCeritificate(qint32 contactRef, qint32 awardRef, qint32 issueDate, bool reissue);
