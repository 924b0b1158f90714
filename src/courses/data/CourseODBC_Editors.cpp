// The course editor's and the event editor's fills.
#include "contacts/ContactModule.h"
#include "core/DecodeDateFunc.h"
#include "core/TreeHelpers.h"
#include "courses/data/CourseEditorView.h"
#include "courses/data/CourseModule.h"
#include "courses/data/CourseODBC.h"
#include "courses/data/CourseODBC_p.h"
#include "courses/data/EventEditorView.h"

#include <QSignalBlocker>

#include <algorithm>
#include <tuple>

using namespace coursedb;

namespace {

// Tabs and the selected frame off while loading, on when done.
void setTabsLoading(QTabWidget& tabs, bool loading)
{
    tabs.setEnabled(!loading);
    if (QWidget* frame = tabs.currentWidget())
        frame->setVisible(!loading);
}

// The course's characteristics; raises the engine's error.
QList<qint32> courseChars(qint32 courseRef)
{
    QList<qint32> chars;
    DBConnection().readColumns(
        QStringLiteral("SELECT ConcessionRef FROM CourseChar WHERE CourseRef = ? ORDER BY ConcessionRef"), {courseRef},
        [&](const ado::RowView& row) { chars.append(qint32(row.integer(0))); });
    return chars;
}

// Every characteristic in avail but those of the course, which are in used.
void showCourseChars(const QList<qint32>& chars, ctl::ListView& avail, ctl::ListView& used)
{
    // A link whose characteristic is gone has no item to move and is passed over.
    Course_FillListViewByKind(3, avail);
    used.clearItems();
    QList<qint32> shown;
    for (qint32 key : chars) {
        const QString k = itemKey(key);
        if (ctl::ListItem* item = avail.findItem(k)) {
            const QString text = item->text();
            avail.removeItem(k);
            if (!used.findItem(k)) {
                used.addItem(k, text);
                shown.append(key);
            }
        }
    }
    SetKeysAsRead(used, shown);
    selectFirst(avail);
    selectFirst(used);
}

} // namespace

void ADO_Course_ShowCourseChars(qint32 courseRef, ctl::ListView& avail, ctl::ListView& used)
{
    QList<qint32> chars;
    if (RunWithRetry(QStringLiteral("ADO_Course_ShowCourseChars"), [&] { chars = courseChars(courseRef); }))
        showCourseChars(chars, avail, used);
}

void ADO_Course_ShowStoredLinks(const CourseStored& stored, ctl::TreeView& catList, ctl::ListView& avail,
                                ctl::ListView& used)
{
    if (stored.folders) {
        bool refill = stored.folderGone;
        for (qint32 href : *stored.folders)
            refill = refill || !catList.hasKey(folders::folderKey(href));
        if (refill)
            ADO_Course_ShowFolders(catList, true, true);
        // Kept as the person left it unless filled again.
        folders::ShowLinks(catList, *stored.folders, refill);
    }
    if (stored.chars) {
        QList<qint32> shown;
        for (const ctl::ListItem* item : used.items())
            shown.append(LeadingNumber(item->key().mid(1)));
        std::sort(shown.begin(), shown.end());
        if (shown == *stored.chars)
            SetKeysAsRead(used, shown);
        else
            showCourseChars(*stored.chars, avail, used);
    }
}

void ADO_Course_ShowCourseFields(CourseEditorView& editor, const CourseFields& course)
{
    editor.Title().setText(course.title);
    editor.RefName().setText(course.reference);
    editor.CourseDescript().setPlainText(course.description);
    editor.Fee().setText(course.fee.toLocaleText(2));
    editor.Limit().setText(QString::number(course.limit));
    editor.fieldsShown();
}

void ADO_Course_ShowCourse(CourseEditorView& editor, qint32 courseRef)
{
    const QString proc = QStringLiteral("ADO_Course_ShowCourse");
    editor.setAddBtnTag(courseRef);
    setTabsLoading(editor.TabStrip1(), true);
    editor.AddBtn().setVisible(false);
    editor.setCaption(QStringLiteral("Loading Course Information"));

    std::optional<CourseFields> course;
    QList<qint32> chars;
    const bool read = RunWithRetry(proc, [&] {
        course.reset();
        chars.clear();
        DBConnection().readColumns(QStringLiteral("SELECT Title, Description, Fee, \"Limit\", ReferenceID FROM "
                                                  "Courses WHERE CourseRef = ?"),
                                   {courseRef}, [&](const ado::RowView& row) { course = courseFieldsOf(row); });
        if (course)
            chars = courseChars(courseRef);
    });
    if (!read || !course) {
        if (read)
            editor.setCaption(QStringLiteral("#Course Deleted#"));
        editor.setDataChanged(false);
        return;
    }
    editor.setCaption(course->title);
    ADO_Course_ShowCourseFields(editor, *course);

    showCourseChars(chars, editor.AvailChar(), editor.UsedChar());

    ADO_Course_ShowEnrolledStudents(courseRef, editor.Students());
    if (editor.Students().count() > 0) {
        editor.InfoBtn().setEnabled(true);
    } else {
        editor.RemBtn().setEnabled(false);
        editor.InfoBtn().setEnabled(false);
    }
    ADO_Course_ShowExamList(courseRef, editor.ExamList());
    if (editor.ExamList().count() > 0) {
        editor.ExamList().setListIndex(0);
        editor.AddSExamBtn().setEnabled(true);
    }
    ADO_Course_ShowStaffEvents(courseRef, editor.MasterResourceList());
    selectFirst(editor.ShowEventList());

    editor.AddBtn().setVisible(true);
    setTabsLoading(editor.TabStrip1(), false);
    for (int i = 0; i < editor.TabStrip1().count(); ++i)
        editor.TabStrip1().setTabEnabled(i, true);
    editor.AddBtn().setText(QStringLiteral("&Update Course"));
    editor.setDataChanged(false);
}

namespace {

// One of a course's events as the event editor shows it.
struct StoredEvent {
    qint32 eventRef = 0, eventNo = 0, date = 0, timeFrom = 0, timeTo = 0;
    QString description;
};

// The course's order as stored: by number, then date, start and key (an event saved with a
// new date keeps its number until the course is numbered again).
bool storedBefore(const StoredEvent& a, const StoredEvent& b)
{
    return std::tuple(a.eventNo, a.date, a.timeFrom, a.eventRef)
           < std::tuple(b.eventNo, b.date, b.timeFrom, b.eventRef);
}

// How many of the events a gone event stood after: its place by date, where numbering puts it.
qsizetype placeOf(const QList<StoredEvent>& events, const EventPlace& place)
{
    return std::count_if(events.cbegin(), events.cend(), [&](const StoredEvent& e) {
        return std::tuple(e.date, e.timeFrom, e.eventRef) < std::tuple(place.date, place.timeFrom, place.eventRef);
    });
}

// Which of the course's events to show.
struct EventWanted {
    enum Kind { Ordinal, Key, Prev, Next } kind;
    qint32 value; // the ordinal, or the key (of the event shown for Prev and Next)
};

// The index in events (in the stored order) of the event wanted; -1 for none. before and after
// tell whether events are stored before and after it, or where the event wanted stood.
qsizetype chooseEvent(const QList<StoredEvent>& events, const EventWanted& wanted, const EventPlace& shown,
                      bool& before, bool& after)
{
    const auto at = [&](const auto& is) {
        const auto it = std::find_if(events.cbegin(), events.cend(), is);
        return it == events.cend() ? qsizetype(-1) : qsizetype(it - events.cbegin());
    };
    const qsizetype last = events.size() - 1;
    qsizetype found = wanted.kind == EventWanted::Ordinal
                          ? at([&](const StoredEvent& e) { return e.eventNo == wanted.value; })
                          : at([&](const StoredEvent& e) { return e.eventRef == wanted.value; });
    if (wanted.kind == EventWanted::Prev || wanted.kind == EventWanted::Next) {
        const bool next = wanted.kind == EventWanted::Next;
        if (found >= 0) {
            found = std::clamp(found + (next ? 1 : -1), qsizetype(0), last);
        } else if (!events.isEmpty()) {
            // Deleted meanwhile: the event on that side of where it stood, else the nearest.
            const qsizetype p = shown.eventRef == wanted.value ? placeOf(events, shown) : 0;
            found = next ? std::min(p, last) : std::max(p - 1, qsizetype(0));
        }
    }
    if (found >= 0) {
        before = found > 0;
        after = found < last;
    } else if (wanted.kind == EventWanted::Key && shown.eventRef == wanted.value) {
        const qsizetype p = placeOf(events, shown);
        before = p > 0;
        after = p <= last;
    } else {
        before = after = false;
    }
    return found;
}

// Fills the editor with the course's event wanted, its position, count and Prev and Next from
// the course's events as stored at this moment, all read by one statement.
EventShown showEvent(qint32 courseRef, const EventWanted& wanted, EventEditorView& editor)
{
    const QString proc = QStringLiteral("ADO_Course_ShowEvent");
    setTabsLoading(editor.TabStrip1(), true);
    editor.setCaption(QStringLiteral("Loading Event Information"));

    QList<StoredEvent> events;
    qint32 firstRole = 0;
    const bool read = RunWithRetry(proc, [&] {
        events.clear();
        DBConnection().readColumns(QStringLiteral("SELECT EventRef, EventNo, EDate, TimeFrom, TimeTo, Description "
                                                  "FROM CourseEvents WHERE CourseRef = ?"),
                                   {courseRef}, [&](const ado::RowView& row) {
                                       events.append({qint32(row.integer(0)), qint32(row.integer(1)),
                                                      qint32(row.integer(2)), qint32(row.integer(3)),
                                                      qint32(row.integer(4)), row.text(5)});
                                   });
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT RoleTypeRef FROM StaffEmployed WHERE CourseRef = ? "
                                                       "ORDER BY EDate, TimeFrom, EventNo, RoleTypeRef, ContactRef "
                                                       "LIMIT 1"),
                                        {courseRef});
        firstRole = rs->eof() ? 0 : rs->integer(QStringLiteral("RoleTypeRef"));
    });
    if (!read) {
        editor.setWarn(false);
        return EventShown::Failed;
    }
    std::sort(events.begin(), events.end(), storedBefore);
    bool before = false, after = false;
    const qsizetype index = chooseEvent(events, wanted, editor.ShownPlace(), before, after);
    // The count beside the number is the course's as stored, when the opener shows one.
    if (!editor.EventLblTag().isEmpty())
        editor.setEventLblTag(QString::number(events.isEmpty() ? 0 : events.last().eventNo));
    const QString count = editor.EventLblTag();

    if (index >= 0) {
        const StoredEvent& e = events.at(index);
        editor.setShownPlace({e.eventRef, e.date, e.timeFrom});
        editor.setExitBtnTag(courseRef);
        editor.setEventNoTag(e.eventRef);
        editor.EventNo().setText(count.isEmpty() ? QString::number(e.eventNo)
                                                 : QString::number(e.eventNo) + QLatin1Char('/') + count);
        editor.setCaption(QStringLiteral("Event ") + QString::number(e.eventNo));
        editor.TimeFrom().setTime(QTime(HourOfLong(e.timeFrom), MinuteOfLong(e.timeFrom)));
        editor.TimeTo().setTime(QTime(HourOfLong(e.timeTo), MinuteOfLong(e.timeTo)));
        editor.Description().setText(e.description);
        // An event without a date shows today, so the picker holds a date the user can keep.
        const QDate day = e.date > 0 ? LongToDate(e.date) : QDate::currentDate();
        editor.EDate().setValue(day.isValid() ? day : QDate::currentDate());
        editor.fieldsShown();

        ADO_Course_ShowAttendedStudents(courseRef, e.eventRef, editor.Students());
        editor.InfoBtn().setEnabled(editor.Students().count() > 0);
        ctl::ComboBox& roles = editor.RoleList();
        {
            // The role shown is that of the course's first booking, else the first: chosen
            // quietly, its staff are read with the venues and facilities, not at each choice.
            const QSignalBlocker quiet(&roles);
            Contact_FillRoleTypeList(roles, false);
            const int i = firstRole != 0 ? roles.findEntryData(firstRole) : -1;
            if (i >= 0)
                roles.setListIndex(i);
        }
        const bool role = roles.listIndex() >= 0;
        EventLists lists;
        lists.venueAvail = &editor.VenueAvail();
        lists.venueUsed = &editor.VenueUsed();
        lists.facAvail = &editor.FacAvail();
        lists.facUsed = &editor.FacUsed();
        if (role) {
            lists.staffAvail = &editor.StaffAvail();
            lists.staffUsed = &editor.StaffUsed();
        }
        ADO_Course_ShowEventLists(lists, courseRef, e.eventRef, role ? roles.currentData32() : 0);
        if (role)
            editor.roleShown();
        setTabsLoading(editor.TabStrip1(), false);
    } else {
        editor.setCaption(QStringLiteral("#Event Deleted#"));
    }
    editor.PrevBtn().setEnabled(before);
    editor.NextBtn().setEnabled(after);

    if (index < 0 && firstRole != 0) {
        const int i = editor.RoleList().findEntryData(firstRole);
        if (i >= 0)
            editor.RoleList().setListIndex(i);
    }
    editor.setWarn(false);
    return index >= 0 ? EventShown::Shown : EventShown::Gone;
}

} // namespace

void ADO_Course_ShowEvent(qint32 courseRef, qint32 eventNo, EventEditorView& editor)
{
    showEvent(courseRef, {EventWanted::Ordinal, eventNo}, editor);
}

EventShown ADO_Course_ShowEventByKey(qint32 courseRef, qint32 eventRef, EventEditorView& editor)
{
    return showEvent(courseRef, {EventWanted::Key, eventRef}, editor);
}

EventShown ADO_Course_ShowEventBeside(qint32 courseRef, qint32 eventRef, EventStep step, EventEditorView& editor)
{
    return showEvent(courseRef, {step == EventStep::Next ? EventWanted::Next : EventWanted::Prev, eventRef}, editor);
}

// ---------------------------------------------------------------- a course's assessments

void ADO_Course_ShowExamList(qint32 courseRef, ctl::ComboBox& combo)
{
    RunWithRetry(QStringLiteral("ADO_Course_ShowExamList"), [&] {
        combo.clear();
        RecordsetPtr rs = OpenRecordset(
            QStringLiteral("SELECT DISTINCT Exam.ExamRef, Exam.ExamName FROM CourseExams "
                           "INNER JOIN Exam ON CourseExams.ExamRef = Exam.ExamRef "
                           "WHERE CourseExams.CourseRef = ? ORDER BY Exam.ExamName, Exam.ExamRef"),
            {courseRef});
        for (; !rs->eof(); rs->moveNext())
            combo.addEntry(rs->text(QStringLiteral("ExamName")), rs->integer(QStringLiteral("ExamRef")));
    });
}
