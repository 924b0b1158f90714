#pragma once
// Course service procedures: what the screens call. They pass values on to CourseODBC
// (bound there, so texts are not quoted here) and show the duplicate messages.
#include "courses/data/CourseODBC.h"

// ---- course records
// New CourseRef; 0 for a duplicate (after the message); -1 on failure.
qint32 Course_AddCourse(const QString& title, const QString& description, Currency fee, qint32 limit,
                        const QString& reference);
// courseRef; 0 for a duplicate (after the message); -1 on failure. Callers test for both.
qint32 Course_UpdateCourse(qint32 courseRef, const CourseFields& course,
                           const std::optional<CourseFields>& shown = std::nullopt);
qint32 Course_RenameCourse(const QString& title, qint32 courseRef);
bool Course_DeleteCourse(qint32 courseRef);
bool Course_CheckCourse(qint32 courseRef);
// The course of that title and reference (ADO_Course_FindCourse); 0 for none, -1 after a failure.
qint32 Course_FindCourse(const QString& title, const QString& reference);

// ---- the course trees and folders
void Course_ShowFolders(ctl::TreeView& tree, bool withRoot, bool tickBoxes);
// withFolders: in folder form, the folders shown first as Course_ShowFolders(tree, false, false)
// shows them, read with the courses in one go.
void Course_FillCourseList(ctl::TreeView& tree, bool flat, bool tickBoxes, bool withFolders = false);
void Course_RepairCourseList(ctl::TreeView& tree, bool deleteForm);
void Course_NewCourseToList(ctl::TreeView& tree, qint32 courseRef, const QString& text);
qint32 Course_AddFolder(qint32 parent, const QString& label, const QString& description);
void Course_AddCat(const QString& label, const QString& description, const ctl::TreeView& tickTree,
                   ctl::TreeView& target);
// href; 0 for a sibling of that label (after the message); -1 on failure.
qint32 Course_UpdateFolder(const QString& label, const QString& description, qint32 href, qint32 parent);
qint32 Course_RenameFolder(const QString& label, qint32 href, qint32 parent);
bool Course_CheckFolder(qint32 href);

// ---- folder links, characteristics and whole folders
void Course_ShowCourseRelations(qint32 courseRef, ctl::TreeView& tree);
// The course's characteristics in used as stored, every other one in avail.
void Course_ShowCourseChars(qint32 courseRef, ctl::ListView& avail, ctl::ListView& used);
bool Course_UpdateCourseRelations(qint32 courseRef, const ctl::TreeView& tree);
// Only AlreadyFiled is the screens' "Course already exists at this level".
CourseLinkResult Course_AddCourseRelations(qint32 courseRef, qint32 href);
bool Course_RemoveCourseRelations(qint32 courseRef, qint32 href);
bool Course_UpdateConcessions(qint32 courseRef, const ctl::ListView& list);
bool Course_DeleteFolder(qint32 href);
// The new top folder's key; -1 after "Folder copying terminated unexpectly." under "Folder Copy".
qint32 Course_CopyFolder(qint32 source, qint32 target, bool copyLinks);
// The new key; -1 after the refusal of a paste into the folder itself, below it or into the
// folder that holds it, after saying which folder was deleted meanwhile, or after the copy's
// failure message, nothing changed in each.
qint32 Course_MoveFolder(qint32 source, qint32 target, bool copyLinks);

// ---- course duplication
qint32 Course_DupeCourse(qint32 source, const QString& title);
bool Course_DupeChar(qint32 source, qint32 copy);
bool Course_DupeEvents(qint32 source, qint32 copy);
bool Course_DupeStudentsEnrolled(qint32 source, qint32 copy);
bool Course_DupeStaff(qint32 source, qint32 copy);
bool Course_DupeHierarchy(qint32 source, qint32 copy);
bool Course_DupeFacilities(qint32 source, qint32 copy);
bool Course_DupeVenues(qint32 source, qint32 copy);
CourseDuplicate Course_PasteDuplicate(qint32 source, const QString& text, qint32 target);

// ---- events
qint32 Course_AddEvent(qint32 courseRef, qint32 eventNo, qint32 eDate, qint32 timeFrom, qint32 timeTo);
void Course_UpdateEvent(qint32 eventRef, qint32 courseRef, const QString& description, qint32 eventNo, qint32 eDate,
                        qint32 timeFrom, qint32 timeTo);
bool Course_RenumberEvents(qint32 courseRef);
bool Course_DeleteEvent_ALL(qint32 courseRef);
// The course's stored events (ADO_Course_EventCount); -1 after a failure.
qint32 Course_EventCount(qint32 courseRef);
// The event run generator's one change (ADO_Course_AddEventRun).
EventRunResult Course_AddEventRun(qint32 courseRef, bool replace, const QList<RunEvent>& events,
                                  const QList<RunResource>& resources,
                                  const std::function<void(qsizetype)>& progress = {});

// ---- reference lists by kind (CourseListKindOf)
// Kinds 0, 4, 7, 8, 9 and 10; the others leave the combo box alone.
void Course_FillComboByKind(qint32 listKind, ctl::ComboBox& combo);
// Kinds 3, 4, 5, 7, 8, 9, 10 and 11; the others leave the list alone.
void Course_FillListViewByKind(qint32 listKind, ctl::ListView& list);
// Kinds 3, 4, 7, 8 and 9: new key; 0 for a duplicate or another kind (after the message); -1 on failure.
qint32 Course_AddItem(qint32 listKind, const QString& name, const QString& reference);
// Kinds 3, 7 and 8: key; 0 for a duplicate or another kind (after the message); -1 on failure.
qint32 Course_UpdateItem(qint32 listKind, const QString& name, qint32 key, const QString& reference);
// Kinds 0, 5, 6 and 7: the row's text; an invalid QVariant (Empty) without a row or for another kind.
QVariant Course_GetItem(qint32 listKind, qint32 key);
// Kinds 0, 5, 6 and 7: as ADO_Course_FindItem; an empty text for another kind.
std::optional<QString> Course_FindItem(qint32 listKind, qint32 key);
// Sends Course_FindItem's question ahead (see ado::Connection::readAhead).
void Course_FindItemAhead(qint32 listKind, qint32 key);
// Kinds 3, 4, 5, 7, 8, 9, 10 and 11: true when the delete went through; false when it
// failed, was refused (a placeholder row 1) or the kind has no delete.
bool Course_DeleteByKind(qint32 listKind, qint32 key);

// ---- exclusion dates
void Course_FillExclusionDates2(ctl::ComboBox& combo, qint32 date);
qint32 Course_AddExclusionDate(qint32 dateFrom, qint32 dateTo, const QString& name);
qint32 Course_UpdateExclusionDate(qint32 excludeRef, const ExclusionDateRow& range,
                                  const std::optional<ExclusionDateRow>& shown = std::nullopt);
bool Course_GetExclusionDate(qint32 excludeRef, ExclusionDateRow& row);

// ---- venues and facilities
qint32 Course_AddFacility(const QString& name, const QString& description, Currency rate, qint32 organRef,
                          const QString& reference);
qint32 Course_UpdateFacility(qint32 facilityRef, const ResourceRecord& record, const ResourceRecord& shown);
void Course_ShowFacility(FacilityEditorView& editor, qint32 facilityRef);
qint32 Course_AddVenue(const QString& name, const QString& notes, Currency rate, qint32 organRef,
                       const QString& reference);
qint32 Course_UpdateVenue(qint32 venueRef, const ResourceRecord& record, const ResourceRecord& shown);
void Course_ShowVenue(VenueEditorView& editor, qint32 venueRef);

// ---- event bookings: kinds 4 venue, 5 facility; the service procedures show nothing
// (BookingRefusalText gives each caller its message).
BookingResult Course_EventBooking(qint32 listKind, qint32 courseRef, qint32 eventRef, qint32 resourceRef, qint32& date,
                                  qint32& timeFrom, qint32& timeTo);
BookingResult Course_StaffBooking(qint32 courseRef, qint32 eventRef, qint32 contactRef, qint32 roleTypeRef,
                                  qint32& date, qint32& timeFrom, qint32& timeTo);
// Kinds 1 attendance, 4 venues, 5 facilities.
bool Course_EventWipe(qint32 listKind, qint32 courseRef, qint32 eventRef);
bool Course_WipeStaff(qint32 eventRef, qint32 courseRef, qint32 roleTypeRef);

// ---- event resource lists
void Course_FillStaffList(ctl::ListView& list, qint32 roleTypeRef);
void Course_ShowUsedStaff(ctl::ListView& avail, ctl::ListView& used, qint32 courseRef, qint32 roleTypeRef,
                          qint32 eventRef);
void Course_ShowEventLists(const EventLists& lists, qint32 courseRef, qint32 eventRef, qint32 roleTypeRef);

// ---- the course editor's event tree and save
void Course_ShowStaffEvents(qint32 courseRef, ctl::TreeView& tree);
// The course editor's whole save: the duplicate message under "Update Course", what another
// copy removed meanwhile in one message, then the refusals of the event tree. courseRef; 0 for
// a duplicate; -1 after a failure. events, when given, learns what the event tree's save did;
// links the folders and characteristics the course was saved without; stored those lists as
// stored after the save.
qint32 Course_SaveCourseEditor(const CourseEditorSave& save, EventTreeSave* events = nullptr,
                               RemovedMeanwhile* links = nullptr, CourseStored* stored = nullptr);
// The folder ticks and characteristics as the editor's save found them stored.
void Course_ShowStoredLinks(const CourseStored& stored, ctl::TreeView& catList, ctl::ListView& avail,
                            ctl::ListView& used);
// Writes the attendance row once (course, event, contact).
void Course_StudentAttended(qint32 courseRef, qint32 eventRef, qint32 contactRef);
// The event editor's save (ADO_Course_SaveEvent), then each refused booking's message under
// its title. True when saved.
bool Course_SaveEvent(const EventSave& save);

// ---- the editors' fills
void Course_ShowCourse(CourseEditorView& editor, qint32 courseRef);
void Course_ShowCourseFields(CourseEditorView& editor, const CourseFields& course);
void Course_ShowEvent(qint32 courseRef, qint32 eventNo, EventEditorView& editor);
EventShown Course_ShowEventByKey(qint32 courseRef, qint32 eventRef, EventEditorView& editor);
EventShown Course_ShowEventBeside(qint32 courseRef, qint32 eventRef, EventStep step, EventEditorView& editor);

// ---- assessments and awards
// New key; 0 for a duplicate (after the message); -1 on failure.
qint32 Course_AddExam(const QString& examName, qint32 examNameRef, qint32 examTypeRef, qint32 organRef, qint32 venueRef,
                      qint32 dateTo, qint32 dateFrom, const QString& resultFormat, const QString& notes,
                      const QString& reference);
qint32 Course_UpdateExam(qint32 examRef, const QString& examName, qint32 examNameRef, qint32 examTypeRef,
                         qint32 organRef, qint32 venueRef, qint32 dateTo, qint32 dateFrom, const QString& resultFormat,
                         const QString& notes, const QString& reference);
// The editor's whole save (ADO_Course_SaveExam), with "Exam already exists in database." under
// "Add Exam" or "Update Exam" for a duplicate, and the candidates another copy removed meanwhile
// named after the save.
qint32 Course_SaveExam(const ExamSave& save, const std::optional<ExamSave>& shown = std::nullopt);
void Course_ShowExam(qint32 examRef, ExamEditorView& editor);
bool Course_CheckExam(qint32 examRef);
bool Course_ExamCertWipe(qint32 examRef);
bool Course_AddExamCert(qint32 examRef, qint32 awardRef);
bool Course_AddExamGrade(qint32 examRef, double score, const QString& grade, qint32 band);
QString Course_GetGrade(qint32 examRef, qint32 courseRef, qint32 contactRef, double score);
void Course_FillExamInfo(qint32 examRef, ctl::ListView& list);
void Course_FillExamInfoAll(qint32 courseRef, ctl::ListView& list);
void Course_ShowExamList(qint32 courseRef, ctl::ComboBox& combo);
bool Course_AddCourseExam(qint32 courseRef, const ctl::ListView& list);
bool Course_SetCourseExams(qint32 courseRef, const QList<qint32>& examRefs);
bool Course_AddStudentsExam(qint32 courseRef, qint32 examRef, const ctl::FastListModel& chosen);
bool Course_RemoveStudentExam(qint32 courseRef, qint32 examRef, qint32 contactRef);
// A candidate's row another copy removed meanwhile is named (shownName, as the list shows it)
// and gone set.
bool Course_UpdateStudentExam(qint32 contactRef, qint32 courseRef, qint32 examRef, double examResult,
                              double estimatedResult, const QString& notes, const QString& awardGrade,
                              const std::optional<CandidateCells>& shown = std::nullopt, const QString& shownName = {},
                              bool* gone = nullptr);
void Course_ExamStudents(qint32 courseRef, qint32 examRef, ctl::ListView& list);
void Course_ExamStudents(qint32 courseRef, qint32 examRef, ctl::FastListView& list);
qint32 Course_AddExamAward(const QString& awardName, const QString& reference, const QString& notes, qint32 reportRef,
                           qint32 board);
qint32 Course_UpdateExamAward(qint32 awardRef, const AwardFields& award,
                              const std::optional<AwardFields>& shown = std::nullopt);
void Course_ShowExamAward(AwardEditorView& editor, qint32 awardRef);
void Course_ShowCompletedExams(qint32 date, ctl::ComboBox& combo);
void Course_ShowAwards(qint32 examRef, ctl::ComboBox& combo);
void Course_ShowCourseStudents(qint32 courseRef, ctl::ListView& list);
bool Course_AlreadySentAward(qint32 contactRef, qint32 awardRef);
IssueOutcome Course_IssueCeritificate(qint32 contactRef, qint32 awardRef, qint32 issueDate, bool reissue);
// What the issuing screen tells when the contact (contactText) or the award (awardText) of an
// award to issue was deleted meanwhile (IssueOutcome ContactGone or AwardGone).
QString AwardNotIssuedText(IssueOutcome outcome, const QString& contactText, const QString& awardText);
// An approved row not issued because its contact or award was deleted meanwhile.
struct AwardNotIssued {
    IssueOutcome outcome; // ContactGone or AwardGone
    QString contactText;
    QString awardText;
};
// One message for a run's rows: for each award gone the rows it was not issued to, for each
// contact gone the awards it was not issued; one row alone reads as AwardNotIssuedText.
QString AwardsNotIssuedText(const QList<AwardNotIssued>& rows);

// ---- enrolment
// "The course '" title "' has been deleted" and "Skipping enrollments for this course" on two
// lines; "The details of '" name "' have been deleted" and "Enrollment skipped". Each is
// shown with the exclamation icon under "Warning" (ShowDeletedForEnrolment).
QString CourseDeletedText(const QString& courseText);
QString ContactDeletedText(const QString& contactText);
void ShowDeletedForEnrolment(const QString& text);
// "Nothing was enrolled or removed.": a refused hand-back of the contact picker writes none of
// its changes, the students it dropped included.
QString NothingEnrolledText();
// The picker's hand-back (ADO_Course_EnrollStudents); a course that would go over its limit
// is refused with CourseFullText under "Course Enrollment", a new student deleted meanwhile
// with ContactDeletedText, each ending with NothingEnrolledText; a course deleted meanwhile
// as a record that no longer exists. True when the enrolments were written.
// *change tells what was written (as ADO_Course_EnrollStudents's); openedStamp the course's
// change stamp as of which openedWith were its students, -1 when not known.
bool Course_EnrollStudents(qint32 courseRef, qint32 limit, const ctl::FastListModel& chosen,
                           const QList<qint32>& openedWith, EnrolmentChange* change = nullptr, qint64 openedStamp = -1);
bool Course_RemoveStudent(qint32 courseRef, qint32 contactRef);
bool Course_IsEnrolled(qint32 courseRef, qint32 contactRef, bool* failed = nullptr);
std::optional<qint32> Course_PlacesLeft(qint32 courseRef);
void Course_DummyEnrollStudent(qint32 courseRef, qint32 contactRef, ctl::ListItem& item);

void Course_ShowEnrolledStudents(qint32 courseRef, ctl::ListView& list);
void Course_ShowEnrolledStudents(qint32 courseRef, ctl::FastListView& list);
bool Course_PlaceEnrolledStudents(qint32 courseRef, ctl::FastListView& list, const EnrolmentChange& change,
                                  QList<restree::ResourceTree::PlacedStudent>* placed);
void Course_StudentInfo(StudentInfoView& form, qint32 courseRef, qint32 contactRef);
bool Course_UpdateStudent(const StudentAccount& account, const std::optional<StudentAccount>& shown = std::nullopt);

// ---- payments and fast enrolment
bool Course_Log_Transaction(const PaymentLog& log);
qint32 Course_Log_CreditCardTransaction(const CardPaymentLog& log);
PaymentOutcome Course_RecordPayment(const StudentAccount& account, const PaymentSplit& corrections,
                                    const PaymentLog& payment, const CardDetails& card, PaymentSplit* stored = nullptr,
                                    const std::optional<StudentAccount>& shown = std::nullopt);
// ADO_Course_FastEnroll; a row whose course is full is refused with CourseFullText under
// "Course Enrollment", rows whose payment is more than their enrolment owes with
// OverPaymentText under "Warning", each named by its student and course, and rows whose
// course or contact was deleted meanwhile with CourseDeletedText or ContactDeletedText. True
// when every row was done.
bool Course_FastEnroll(ctl::ListView& list);

// ---- re-pricing: the concession editor calls this after saving a concession's new values;
// the user chooses the courses in the discount-change picker (frmPercent).
void Course_ChangePercentage(const QString& name, Currency percentage, Currency hardDiscount);

// ---- attendance
// The picker's hand-back: the event's attendance becomes the contacts of chosen.
bool Course_Attended(qint32 courseRef, qint32 eventRef, const ctl::FastListModel& chosen);
void Course_ShowAttendedStudents(qint32 courseRef, qint32 eventRef, ctl::ListView& list);
