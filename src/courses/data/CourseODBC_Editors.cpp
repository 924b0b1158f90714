// The course editor's and the event editor's fills.
#include "contacts/ContactModule.h"
#include "core/DecodeDateFunc.h"
#include "core/TreeHelpers.h"
#include "courses/data/CourseEditorView.h"
#include "courses/data/CourseModule.h"
#include "courses/data/CourseODBC.h"
#include "courses/data/CourseODBC_p.h"
#include "courses/data/EventEditorView.h"

#include <algorithm>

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

void ADO_Course_ShowStoredLinks(const CourseLinksStored& stored, ctl::TreeView& catList, ctl::ListView& avail,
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

void ADO_Course_ShowCourse(CourseEditorView& editor, qint32 courseRef)
{
    const QString proc = QStringLiteral("ADO_Course_ShowCourse");
    editor.setAddBtnTag(courseRef);
    setTabsLoading(editor.TabStrip1(), true);
    editor.AddBtn().setVisible(false);
    editor.setCaption(QStringLiteral("Loading Course Information"));

    bool found = false;
    QList<qint32> chars;
    const bool read = RunWithRetry(proc, [&] {
        chars.clear();
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT Title, ReferenceID, Description, Fee, \"Limit\" "
                                                       "FROM Courses WHERE CourseRef = ?"),
                                        {courseRef});
        found = !rs->eof();
        if (!found)
            return;
        editor.setCaption(rs->text(QStringLiteral("Title")));
        editor.Title().setText(rs->text(QStringLiteral("Title")));
        editor.RefName().setText(rs->text(QStringLiteral("ReferenceID")));
        editor.CourseDescript().setPlainText(rs->text(QStringLiteral("Description")));
        editor.Fee().setText(rateText(rs->value(QStringLiteral("Fee"))));
        editor.Limit().setText(QString::number(rs->integer(QStringLiteral("Limit"))));
        chars = courseChars(courseRef);
    });
    if (!found) {
        if (read)
            editor.setCaption(QStringLiteral("#Course Deleted#"));
        editor.setDataChanged(false);
        return;
    }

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

// Fills the editor with the course's event found by column (its ordinal "EventNo", or its key
// "EventRef") equal to value.
EventShown showEvent(qint32 courseRef, const char* column, qint32 value, EventEditorView& editor)
{
    const QString proc = QStringLiteral("ADO_Course_ShowEvent");
    setTabsLoading(editor.TabStrip1(), true);
    editor.setCaption(QStringLiteral("Loading Event Information"));

    bool found = false;
    qint32 eventRef = 0, eventNo = qstrcmp(column, "EventNo") == 0 ? value : 0, date = 0, timeFrom = 0, timeTo = 0;
    QString description;
    qint32 firstRole = 0;
    // The count shown beside the number, and how far Next goes, is the course's as stored:
    // another copy may have added or deleted events since the caller counted them.
    const bool counted = !editor.EventLblTag().isEmpty();
    qint32 events = 0;
    const bool read = RunWithRetry(proc, [&] {
        // Ordinals are unique after a renumbering; the earliest wins should two share one.
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT EventRef, EventNo, EDate, TimeFrom, TimeTo, Description "
                                                       "FROM CourseEvents WHERE CourseRef = ? AND %1 = ? "
                                                       "ORDER BY EDate, TimeFrom, EventRef LIMIT 1")
                                            .arg(QLatin1String(column)),
                                        {courseRef, value});
        found = !rs->eof();
        if (found) {
            eventRef = rs->integer(QStringLiteral("EventRef"));
            eventNo = rs->integer(QStringLiteral("EventNo"));
            date = rs->integer(QStringLiteral("EDate"));
            timeFrom = rs->integer(QStringLiteral("TimeFrom"));
            timeTo = rs->integer(QStringLiteral("TimeTo"));
            description = rs->text(QStringLiteral("Description"));
        }
        rs = OpenRecordset(QStringLiteral("SELECT RoleTypeRef FROM StaffEmployed WHERE CourseRef = ? "
                                          "ORDER BY EDate, TimeFrom, EventNo, RoleTypeRef, ContactRef LIMIT 1"),
                           {courseRef});
        firstRole = rs->eof() ? 0 : rs->integer(QStringLiteral("RoleTypeRef"));
        if (counted) {
            rs = OpenRecordset(
                QStringLiteral("SELECT COALESCE(MAX(EventNo), 0) AS Events FROM CourseEvents WHERE CourseRef = ?"),
                {courseRef});
            events = rs->integer(QStringLiteral("Events"));
        }
    });
    if (counted && read)
        editor.setEventLblTag(QString::number(events));
    const QString count = editor.EventLblTag();

    if (found) {
        editor.setExitBtnTag(courseRef);
        editor.setEventNoTag(eventRef);
        editor.EventNo().setText(count.isEmpty() ? QString::number(eventNo)
                                                 : QString::number(eventNo) + QLatin1Char('/') + count);
        editor.setCaption(QStringLiteral("Event ") + QString::number(eventNo));
        editor.TimeFrom().setTime(QTime(HourOfLong(timeFrom), MinuteOfLong(timeFrom)));
        editor.TimeTo().setTime(QTime(HourOfLong(timeTo), MinuteOfLong(timeTo)));
        editor.Description().setText(description);
        // An event without a date shows today, so the picker holds a date the user can keep.
        const QDate day = date > 0 ? LongToDate(date) : QDate::currentDate();
        editor.EDate().setValue(day.isValid() ? day : QDate::currentDate());

        ADO_Course_ShowAttendedStudents(courseRef, eventRef, editor.Students());
        editor.InfoBtn().setEnabled(editor.Students().count() > 0);
        Contact_FillRoleTypeList(editor.RoleList(), false);
        Course_FillListViewByKind(5, editor.FacAvail());
        ADO_Course_ShowUsedFacilities(editor.FacAvail(), editor.FacUsed(), courseRef, eventRef);
        Course_FillListViewByKind(4, editor.VenueAvail());
        ADO_Course_ShowUsedVenues(editor.VenueAvail(), editor.VenueUsed(), courseRef, eventRef);
        setTabsLoading(editor.TabStrip1(), false);
    } else if (read) {
        editor.setCaption(QStringLiteral("#Event Deleted#"));
    }

    if (count == QLatin1String("1")) {
        editor.PrevBtn().setEnabled(false);
        editor.NextBtn().setEnabled(false);
    } else if (eventNo == 1) {
        editor.PrevBtn().setEnabled(false);
    } else if (count == QString::number(eventNo)) {
        editor.NextBtn().setEnabled(false);
    }

    if (firstRole != 0) {
        const int index = editor.RoleList().findEntryData(firstRole);
        if (index >= 0)
            editor.RoleList().setListIndex(index);
    }
    editor.setWarn(false);
    return found ? EventShown::Shown : read ? EventShown::Gone : EventShown::Failed;
}

} // namespace

void ADO_Course_ShowEvent(qint32 courseRef, qint32 eventNo, EventEditorView& editor)
{
    showEvent(courseRef, "EventNo", eventNo, editor);
}

EventShown ADO_Course_ShowEventByKey(qint32 courseRef, qint32 eventRef, EventEditorView& editor)
{
    return showEvent(courseRef, "EventRef", eventRef, editor);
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
