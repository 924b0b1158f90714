/*
 * Drives the event editor through its buttons, lists and fields, then compares what it shows with
 * what the database holds. The first fixture stores a course with three dated events and opens the
 * editor on one of them; the second derives from it, makes five events and lets another connection
 * delete, add or renumber them while the editor is open. A test stores its contacts, venues and
 * bookings, opens the editor, acts on it, then reads back rows, list items, DialogResult and the
 * messages gathered by m_responder. DialogResult is set to 0 on opening, so a later 1 comes from a
 * save made in that editor.
 */
#include "courses/CourseScreenSupport.h"

#include "contacts/frmSelectContacts.h"
#include "core/DecodeDateFunc.h"
#include "core/RightsAreas.h"
#include "events/frmEvent.h"
#include "platform/controls/DatePicker.h"

#include <QLabel>
#include <QTimeEdit>

using namespace coursetest;

namespace {

// A date written as the number yyyymmdd, here 15 March 2027. The tests add days to it as plain
// integers, which gives a real date only within March: kDay + 7 is the 22nd, but kDay + 17 would
// be no date at all.
constexpr qint32 kDay = 20270315;

// Gives the tests a course called Pottery with events 1 to 3 on successive days, and helpers that
// open the editor and select list rows by key. Tests needing more events append to m_events
// themselves, before opening the editor.
class EventEditorScreenTest : public CourseScreenTest {
protected:
    void SetUp() override
    {
        CourseScreenTest::SetUp();
        // Without a ready base fixture there is no database to fill, so nothing is stored.
        if (!m_ready)
            return;
        m_course = course(QStringLiteral("Pottery"));
        // Event n falls on kDay + n - 1 from 9:00 to 10:00, times being written as the number
        // hhmm. Event 3, for example, is on 20270317 and its key lands in m_events[2].
        for (int n = 1; n <= 3; ++n)
            m_events << eventAt(m_course, kDay + n - 1, 900, 1000, n);
    }
    // As the course editor opens it (count given) or the calendar (no count, no Prev/Next).
    frmEvent* open(qint32 n, const QString& count = QString())
    {
        auto* editor = dynamic_cast<frmEvent*>(LoadRegisteredScreen(QStringLiteral("frmEvent")));
        EXPECT_NE(editor, nullptr);
        // Cleared for this opening, so that a value left by an earlier editor cannot pass for a
        // save in this one.
        DialogResult = 0;
        // The total travels in the label's Tag and is set before the event is shown. With "10" and
        // event 10 the position reads "10/10"; with no Tag set the number stands alone.
        if (!count.isEmpty())
            child<QLabel>(editor, "EventLbl")->setProperty("Tag", count);
        // Takes the event's number within the course, not its key; Course_ShowEventByKey, used by
        // the second fixture, takes the key.
        Course_ShowEvent(m_course, n, *editor);
        child<QLabel>(editor, "CourseLbl")->setText(QStringLiteral("Pottery"));
        // The calendar's part is played here by hiding the two buttons. Qt keeps an explicitly
        // hidden child hidden when its window is shown, so this may come before show().
        if (count.isEmpty()) {
            child<QWidget>(editor, "PrevBtn")->hide();
            child<QWidget>(editor, "NextBtn")->hide();
        }
        editor->show();
        return editor;
    }
    // Replaces the selection rather than adding to it. A key must be in the list, because the item
    // found is used without a check. Keys carry a prefix before the number, such as "!12" for a
    // venue.
    static void selectKeys(ctl::ListView& list, const QStringList& keys)
    {
        list.clearSelection();
        for (const QString& key : keys)
            list.item(key)->setSelected(true);
    }
    // Counts a whole table, whichever course or event its rows belong to. The name is pasted into
    // the statement because SQL cannot bind a table name as a parameter.
    qint64 rows(const char* table)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    }

    // Key of the Pottery course, handed to the helpers that store events, enrolments and bookings.
    qint32 m_course = 0;
    // Event keys in order of their first number, so event n is m_events[n - 1]. Booking and
    // attendance rows refer to these keys, not to the numbers.
    QList<qint32> m_events;
};

TEST_P(EventEditorScreenTest, FromTheCalendarTheOrdinalShowsAlone)
{
    // Opened without a count, so "2" is expected rather than "2/3", although three events are
    // stored.
    frmEvent* editor = open(2);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Event 2"));
    EXPECT_EQ(editor->EventNo().text(), QStringLiteral("2"));
    EXPECT_TRUE(child<QWidget>(editor, "PrevBtn")->isHidden());
    EXPECT_TRUE(child<QWidget>(editor, "NextBtn")->isHidden());
    EXPECT_FALSE(editor->Warn());
}

TEST_P(EventEditorScreenTest, PrevFromTheLastEventEnablesNext)
{
    // Seven more events bring the course to ten, so that stepping back goes from a two-digit
    // number to a one-digit one, "10/10" to "9/10".
    for (int n = 4; n <= 10; ++n)
        m_events << eventAt(m_course, kDay + n - 1, 900, 1000, n);
    frmEvent* editor = open(10, QStringLiteral("10"));
    EXPECT_EQ(editor->EventNo().text(), QStringLiteral("10/10"));
    EXPECT_FALSE(editor->NextBtn().isEnabled());
    click(editor, "PrevBtn");
    EXPECT_EQ(editor->EventNo().text(), QStringLiteral("9/10"));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Event 9"));
    EXPECT_TRUE(editor->NextBtn().isEnabled());
    // Event 9 is on kDay + 9 - 1, the 23rd, which shows that the fields moved with the number and
    // not the caption alone.
    EXPECT_EQ(editor->EDate().value(), LongToDate(kDay + 8));
}

TEST_P(EventEditorScreenTest, TimesInReverseAreExchangedAndUnchangedUpdateIsIdle)
{
    frmEvent* editor = open(1, QStringLiteral("3"));
    // Update with nothing changed must leave DialogResult at 0, so the caller is not told of a
    // save.
    click(editor, "UpBtn");
    EXPECT_EQ(DialogResult, 0);
    editor->TimeFrom().setTime(QTime(14, 30));
    editor->TimeTo().setTime(QTime(9, 15));
    // The times are exchanged when focus leaves them, and focus changes reach widgets only in an
    // active window. Hence the wait, and the ASSERT that stops the test if the window never
    // becomes active.
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    // A widget on a tab page that is not showing cannot take the focus, so the page is chosen
    // before the focus is moved.
    editor->TabStrip1().setCurrentIndex(0);
    // Moving from the end time to the description is what sets off the exchange: 14:30 to 9:15
    // becomes 9:15 to 14:30 before Update is pressed.
    editor->TimeTo().setFocus();
    editor->Description().setFocus();
    EXPECT_EQ(editor->TimeFrom().time(), QTime(9, 15));
    EXPECT_EQ(editor->TimeTo().time(), QTime(14, 30));
    click(editor, "UpBtn");
    EXPECT_EQ(DialogResult, 1);
    // Times are stored as the integer hhmm, so 9:15 reads back as 915 and 14:30 as 1430.
    EXPECT_EQ(value(QStringLiteral("SELECT TimeFrom FROM CourseEvents WHERE EventRef = ?"), {m_events[0]}).toInt(),
              915);
    EXPECT_EQ(value(QStringLiteral("SELECT TimeTo FROM CourseEvents WHERE EventRef = ?"), {m_events[0]}).toInt(), 1430);
}

TEST_P(EventEditorScreenTest, AClashingVenueIsRefusedAndTheRestSaved)
{
    const qint32 hall = venue(QStringLiteral("Hall"));
    const qint32 room = venue(QStringLiteral("Room"));
    const qint32 other = course(QStringLiteral("Weaving"));
    const qint32 otherEvent = eventAt(other, kDay, 930, 1100);
    // Hall is taken from 9:30 to 11:00 on the day of event 1, which runs from 9:00 to 10:00. The
    // shared half hour is what makes the booking clash; Room stays free.
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), other, otherEvent, hall, kDay, 930, 1100);
    const qint32 tutor = roleType(QStringLiteral("Tutor"));
    const qint32 helper = roleType(QStringLiteral("Helper"));
    const qint32 ann = contact(QStringLiteral("Adams"));
    // A contact of -1 is a place still to be appointed, not a person. It is stored before Ann's
    // row and in another role, so the test can tell which role the editor opens on.
    staffRow(m_course, m_events[0], -1, tutor, kDay, 900, 1000);
    staffRow(m_course, m_events[0], ann, helper, kDay, 900, 1000);

    frmEvent* editor = open(1, QStringLiteral("3"));
    editor->Description().setText(QStringLiteral("Glazing"));
    // Both venues are moved across together, so a refusal of Hall must not take Room with it.
    selectKeys(editor->VenueAvail(), {QStringLiteral("!%1").arg(hall), QStringLiteral("!%1").arg(room)});
    click(editor, "AddVBtn");
    // The role shown first is that of the course's first booking; a place to be appointed stays.
    EXPECT_EQ(editor->RoleList().currentData32(), tutor);
    EXPECT_EQ(child<QLabel>(editor, "Label3")->text(), QStringLiteral("Tutor(s) employed:"));
    // Lists only the role on show. Ann, booked as Helper, is missing here yet must still be stored
    // after the update. The key "--1" is a dash followed by the contact number -1.
    EXPECT_EQ(listItems(*child<ctl::ListView>(editor, "StaffUsed")),
              QStringList{QStringLiteral("--1=[ To Be Appointed 1 ]")});
    click(editor, "UpBtn");
    EXPECT_EQ(shown(m_responder), QStringList{QStringLiteral(
                                      "Venue Event Booking|Unable to book venue 'Hall' already booked in 'Weaving'.")});
    // A refused venue does not make the save a failure: the result is 1 and no change is left
    // pending.
    EXPECT_EQ(DialogResult, 1);
    EXPECT_FALSE(editor->Warn());
    EXPECT_EQ(
        value(QStringLiteral("SELECT Description FROM CourseEvents WHERE EventRef = ?"), {m_events[0]}).toString(),
        QStringLiteral("Glazing"));
    // EventNo in the booking tables holds the event's key, whereas EventNo in CourseEvents is its
    // number within the course. One row is left, for Room.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VenuesEmployed WHERE EventNo = ?"), {m_events[0]}), 1);
    EXPECT_EQ(listItems(editor->VenueUsed()), QStringList{QStringLiteral("!%1=Room").arg(room)});
    // Both staff rows must outlive the save, the unfilled Tutor place and the Helper who was not
    // on show when Update was pressed.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE EventNo = ? AND ContactRef = -1"),
                    {m_events[0]}),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE EventNo = ? AND ContactRef = ?"),
                    {m_events[0], ann}),
              1);
}

TEST_P(EventEditorScreenTest, AFailureAfterTheWipesLeavesEveryRowAndTheEdits)
{
    const qint32 hall = venue(QStringLiteral("Hall"));
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), m_course, m_events[0], hall, kDay, 900, 1000);
    const qint32 ann = contact(QStringLiteral("Adams"));
    enrol(m_course, ann);
    attended(m_course, ann, m_events[0]);
    frmEvent* editor = open(1, QStringLiteral("3"));
    editor->Description().setText(QStringLiteral("Glazing"));
    // The failing statement is the one that writes the event itself. Venue and attendance rows
    // must still be there afterwards, so anything removed earlier in the same save has to be
    // undone with it.
    failStatementsStartingWith(QStringLiteral("UPDATE CourseEvents"), m_responder);
    click(editor, "UpBtn");
    // The injector is static to the connection class, so it is taken off before the checks below
    // run statements and before another test starts.
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(rows("VenuesEmployed"), 1);
    EXPECT_EQ(rows("AttendanceRecord"), 1);
    EXPECT_EQ(
        value(QStringLiteral("SELECT Description FROM CourseEvents WHERE EventRef = ?"), {m_events[0]}).toString(),
        QString());
    // The editor stays open with the typed text and its change flag still set, so the person can
    // try again, and DialogResult stays 0 because nothing was stored.
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(editor->Warn());
    EXPECT_EQ(editor->Description().text(), QStringLiteral("Glazing"));
    EXPECT_EQ(DialogResult, 0);
}

TEST_P(EventEditorScreenTest, SelectedVenuesMoveInOrderToTheEnd)
{
    QList<qint32> v;
    for (const char* name : {"A", "B", "C", "D", "E", "F"})
        v << venue(QLatin1String(name));
    // F is booked beforehand, to show that venues added later go after those already in use.
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), m_course, m_events[0], v[5], kDay, 900, 1000);
    frmEvent* editor = open(1, QStringLiteral("3"));
    // Selected in the order D, A, C on purpose. The result is F, A, C, D: the moved venues keep
    // the order of the list they came from, not the order of selection.
    selectKeys(editor->VenueAvail(),
               {QStringLiteral("!%1").arg(v[3]), QStringLiteral("!%1").arg(v[0]), QStringLiteral("!%1").arg(v[2])});
    click(editor, "AddVBtn");
    EXPECT_TRUE(editor->Warn());
    QStringList used;
    for (const ctl::ListItem* item : editor->VenueUsed().items())
        used << item->text();
    EXPECT_EQ(used, (QStringList{QStringLiteral("F"), QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D")}));
    // Six venues less the one booked and the three moved leaves B and E.
    EXPECT_EQ(editor->VenueAvail().count(), 2);
}

TEST_P(EventEditorScreenTest, ARemovedPlaceDoesNotJoinTheAvailableStaff)
{
    const qint32 tutor = roleType(QStringLiteral("Tutor"));
    // Contact -2 is another place to be appointed, shown under the key "--2". It stands for no
    // person, so there is nobody to hand back to the available list when it is removed.
    staffRow(m_course, m_events[0], -2, tutor, kDay, 900, 1000);
    frmEvent* editor = open(1, QStringLiteral("3"));
    auto* used = child<ctl::ListView>(editor, "StaffUsed");
    auto* avail = child<ctl::ListView>(editor, "StaffAvail");
    selectKeys(*used, {QStringLiteral("--2")});
    click(editor, "RemTBtn");
    EXPECT_EQ(used->count(), 0);
    EXPECT_EQ(avail->findItem(QStringLiteral("--2")), nullptr);
    click(editor, "UpBtn");
    // Removing the row from the list touches the screen; the stored booking has to be gone after
    // Update.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed")), 0);
}

TEST_P(EventEditorScreenTest, BelowEditLevelTheEditorOnlyBrowses)
{
    // Set before the editor is opened, so that it is shown under these rights.
    rights({{RightsArea::Events, '1'}});
    const qint32 ann = contact(QStringLiteral("Adams"));
    enrol(m_course, ann);
    frmEvent* editor = open(1, QStringLiteral("3"));
    EXPECT_TRUE(child<QWidget>(editor, "UpBtn")->isHidden());
    EXPECT_TRUE(editor->Description().isReadOnly());
    EXPECT_FALSE(child<QWidget>(editor, "AddVBtn")->isEnabled());
    // Payment details can still be looked at, while Update is hidden and adding venues is
    // disabled.
    EXPECT_TRUE(editor->InfoBtn().isEnabled());
    ctl::ListItem* row = editor->Students().item(QStringLiteral("?%1").arg(ann));
    // The tick is set from code, past any disabling of the list, and the editor must put it back
    // by itself. Were it to stay, Exit would have a change to ask about.
    row->setCheckState(0, Qt::Checked);
    EXPECT_FALSE(row->isChecked());
    click(editor, "ExitBtn");
    EXPECT_TRUE(m_responder.messages().isEmpty());
    EXPECT_FALSE(editor->isVisible());
}

TEST_P(EventEditorScreenTest, OtherOpensThePickerWithTheAttendeesChosen)
{
    const qint32 ann = contact(QStringLiteral("Adams"));
    const qint32 bob = contact(QStringLiteral("Brown"), QStringLiteral("Bob"));
    enrol(m_course, ann);
    enrol(m_course, bob);
    // Ann attends event 2 while Bob is only enrolled, so the picker must open with one chosen
    // contact, not two.
    attended(m_course, ann, m_events[1]);
    frmEvent* editor = open(2, QStringLiteral("3"));
    QString caption;
    QStringList chosen;
    // Runs while the picker is up and copies out what is needed, as the dialog may not be there
    // once the click returns. It also serves the second click: a caption still empty then means
    // that no picker opened.
    m_responder.onModal(QStringLiteral("frmSelectContacts"), [&](QDialog* d) {
        caption = d->windowTitle();
        chosen = listItems(static_cast<frmSelectContacts*>(d)->SelectedList->rows());
    });
    click(editor, "AddStudentBtn");
    EXPECT_EQ(caption, QStringLiteral("Add Contacts in Pottery on Event 2"));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_TRUE(chosen[0].startsWith(QStringLiteral("?%1=Adams").arg(ann)));

    // The attendees cannot be read: the picker, whose OK would store an empty list, stays shut.
    caption.clear();
    m_responder.clear();
    // Only statements beginning with this text fail, so the rest of the editor's work goes on as
    // usual and the one message expected is about the attendees.
    failStatementsStartingWith(QStringLiteral("SELECT Contacts.ContactRef"), m_responder);
    click(editor, "AddStudentBtn");
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(m_responder.messages().size(), 1);
    EXPECT_TRUE(caption.isEmpty());
    EXPECT_EQ(rows("AttendanceRecord"), 1);
}

TEST_P(EventEditorScreenTest, PaymentRecordOpensForTheChosenStudent)
{
    const qint32 ann = contact(QStringLiteral("Adams"));
    enrol(m_course, ann);
    // No WHERE is needed, since Ann's is the only enrolment the test makes. 80 less 20 paid gives
    // the "60.00" expected under Owed.
    exec(QStringLiteral("UPDATE StudentsEnrolled SET BasicFee = 80, AmountPaid = 20"));
    frmEvent* editor = open(1, QStringLiteral("3"));
    QString caption, owed;
    m_responder.onModal(QStringLiteral("frmStudentInfo"), [&](QDialog* d) {
        caption = d->windowTitle();
        owed = child<QLineEdit>(d, "Owed")->text();
    });
    // No student is selected first; Ann is the only one in the list and the record opens for her.
    click(editor, "InfoBtn");
    EXPECT_EQ(caption, QStringLiteral("For Adams, Ann"));
    EXPECT_EQ(owed, QStringLiteral("60.00"));
}

TEST_P(EventEditorScreenTest, AnOutsideAttendeeShowsNotEnrolledAndGoesWhenUnticked)
{
    const qint32 visitor = contact(QStringLiteral("Visitor"), QStringLiteral("Val"));
    // Attendance without an enrolment. Such a row has the key prefix "!", where an enrolled
    // student has "?".
    attended(m_course, visitor, m_events[0]);
    frmEvent* editor = open(1, QStringLiteral("3"));
    ctl::ListItem* row = editor->Students().item(QStringLiteral("!%1").arg(visitor));
    EXPECT_EQ(row->text(), QStringLiteral("Visitor, Val"));
    EXPECT_EQ(row->subItem(1), QStringLiteral("Not Enrolled"));
    EXPECT_TRUE(row->isChecked());
    row->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(editor->Warn());
    // The visitor was listed only because of the attendance row, so once Update deletes it the
    // list is empty. An enrolled student would not depend on that row.
    click(editor, "UpBtn");
    EXPECT_EQ(rows("AttendanceRecord"), 0);
    EXPECT_EQ(editor->Students().count(), 0);
}

// The event moves to a day where the helper, a role not on show, teaches elsewhere: the helper
// is refused as one of the role on show would be, and everyone else goes with the event.
TEST_P(EventEditorScreenTest, AMoveRefusesAMemberOfARoleNotShownWhoIsBookedElsewhere)
{
    const qint32 tutor = roleType(QStringLiteral("Tutor"));
    const qint32 helper = roleType(QStringLiteral("Helper"));
    const qint32 ann = contact(QStringLiteral("Adams"));
    const qint32 bob = contact(QStringLiteral("Brown"), QStringLiteral("Bob"));
    staffRow(m_course, m_events[0], ann, tutor, kDay, 900, 1000);
    staffRow(m_course, m_events[0], bob, helper, kDay, 900, 1000);
    const qint32 weaving = course(QStringLiteral("Weaving"));
    const qint32 elsewhere = eventAt(weaving, kDay + 7, 1400, 1600);
    // Bob teaches Weaving from 14:00 to 16:00 on the 22nd. The move below puts event 1 at 14:30 to
    // 15:30 that day, wholly inside his booking.
    staffRow(weaving, elsewhere, bob, tutor, kDay + 7, 1400, 1600);

    frmEvent* editor = open(1, QStringLiteral("3"));
    // Makes sure that Bob's role is not the one on show; otherwise the test would prove nothing
    // about hidden roles.
    ASSERT_EQ(editor->RoleList().currentData32(), tutor);
    editor->EDate().setValue(LongToDate(kDay + 7));
    editor->TimeFrom().setTime(QTime(14, 30));
    editor->TimeTo().setTime(QTime(15, 30));
    click(editor, "UpBtn");
    EXPECT_EQ(shown(m_responder),
              QStringList{QStringLiteral(
                  "Staff Event Booking|Unable to book staff member 'Brown, Bob' already booked in 'Weaving'.")});
    EXPECT_EQ(DialogResult, 1);
    // Ann's is the one staff row left for the event, and the next check wants it at the new day
    // and times, not at the old ones.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE EventNo = ?"), {m_events[0]}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE EventNo = ? AND ContactRef = ? AND "
                                   "EDate = ? AND TimeFrom = 1430 AND TimeTo = 1530"),
                    {m_events[0], ann, kDay + 7}),
              1);
    // Bob keeps his Weaving booking alone. His row for this event is dropped rather than left
    // behind on the old day.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM StaffEmployed WHERE ContactRef = ?"), {bob}), 1);
}

TB_ENGINE_TESTS(EventEditorScreenTest);

// A course of five events, A to E on 15 to 19 March 2027, and the editor opened on one of them
// as the course editor opens it; another copy of the program, on a connection of its own, then
// deletes or adds events and numbers the course's events again by date, as its course editor does.
class EventEditorOtherCopyTest : public EventEditorScreenTest {
protected:
    void SetUp() override
    {
        EventEditorScreenTest::SetUp();
        // Checked again because the return in the base SetUp leaves only that function, not this
        // one.
        if (!m_ready)
            return;
        for (int n = 4; n <= 5; ++n)
            m_events << eventAt(m_course, kDay + n - 1, 900, 1000, n);
        // Letters are tied to keys, so they go on naming the same event after its number has
        // changed: C is still C when it becomes number 2.
        for (int i = 0; i < m_events.size(); ++i)
            m_letters.insert(m_events[i], QChar(u'A' + i));
    }
    frmEvent* openFromCourseEditor(QChar letter)
    {
        auto* editor = dynamic_cast<frmEvent*>(LoadRegisteredScreen(QStringLiteral("frmEvent")));
        EXPECT_NE(editor, nullptr);
        DialogResult = 0;
        // The total as it stands at opening. It goes stale once the other copy changes the course,
        // which is what the tests rely on.
        child<QLabel>(editor, "EventLbl")->setProperty("Tag", QString::number(m_events.size()));
        child<QLabel>(editor, "CourseLbl")->setText(QStringLiteral("Pottery"));
        EXPECT_EQ(Course_ShowEventByKey(m_course, keyOf(letter), *editor), EventShown::Shown);
        editor->show();
        return editor;
    }
    // Searches the hash by value, which works because no letter is used twice. An unknown letter
    // gives 0, the default key, rather than an error.
    qint32 keyOf(QChar letter) const { return m_letters.key(letter); }
    // Deletes the events named (with their attendance and bookings), adds one "X" on the day
    // given (0: none), then numbers the course's events 1, 2, 3 by date unless told not to.
    void otherCopyChanges(const QString& deleted, qint32 addedDay, bool renumber)
    {
        // A connection of its own, so the editor learns of these changes only by reading the
        // database again.
        ado::Connection other;
        other.open(m_settings);
        {
            // The inner block ends the transaction object before the connection it uses is closed.
            ado::Transaction tx(other);
            for (QChar letter : deleted) {
                for (const char* table : {"AttendanceRecord", "VenuesEmployed", "FacilitiesEmployed", "StaffEmployed"})
                    other.execute(QStringLiteral("DELETE FROM %1 WHERE EventNo = ?").arg(QLatin1String(table)),
                                  {keyOf(letter)});
                other.execute(QStringLiteral("DELETE FROM CourseEvents WHERE EventRef = ?"), {keyOf(letter)});
            }
            // The new event first gets the number after the last, 6 in a course of five, whatever
            // its day. Renumbering then puts it in its place: one on kDay - 10 becomes 1 and A
            // becomes 2.
            if (addedDay != 0)
                m_letters.insert(other
                                     .scalar(QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate, "
                                                            "TimeFrom, TimeTo) VALUES (?, ?, ?, 900, 1000) "
                                                            "RETURNING EventRef"),
                                             {m_course, m_events.size() + 1, addedDay})
                                     .toInt(),
                                 QLatin1Char('X'));
            if (renumber) {
                QList<qint32> byDate;
                auto rs = other.openRecordset(QStringLiteral("SELECT EventRef FROM CourseEvents WHERE CourseRef = ? "
                                                             "ORDER BY EDate, TimeFrom, EventRef"),
                                              {m_course});
                for (; !rs->eof(); rs->moveNext())
                    byDate << rs->integer(QStringLiteral("EventRef"));
                // Lets go of the recordset before the updates run on the same connection.
                rs.reset();
                // Numbers may be double for a moment, as when X is set to 1 while A still has it.
                // The transaction keeps that state from other connections.
                for (int i = 0; i < byDate.size(); ++i)
                    other.execute(QStringLiteral("UPDATE CourseEvents SET EventNo = ? WHERE EventRef = ?"),
                                  {i + 1, byDate[i]});
            }
            tx.commit();
        }
        other.close();
    }
    // Each stored event as "letter=number", in key order.
    QStringList storedNumbers()
    {
        QStringList out;
        auto rs = db().openRecordset(
            QStringLiteral("SELECT EventRef, EventNo FROM CourseEvents WHERE CourseRef = ? ORDER BY EventRef"),
            {m_course});
        for (; !rs->eof(); rs->moveNext())
            out << QString(m_letters.value(rs->integer(QStringLiteral("EventRef")))) + QLatin1Char('=')
                       + QString::number(rs->integer(QStringLiteral("EventNo")));
        return out;
    }
    // A number used twice makes the distinct count smaller than the row count. Gaps are allowed:
    // 1, 2, 3, 5 passes.
    bool numbersUnique()
    {
        return count(QStringLiteral("SELECT COUNT(DISTINCT EventNo) FROM CourseEvents WHERE CourseRef = ?"), {m_course})
               == count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE CourseRef = ?"), {m_course});
    }
    // What the editor shows: the event's letter, its position, then "<" and ">" for Prev and Next
    // enabled ("-" disabled); "?" for an event whose fields are not its stored ones.
    QString shows(frmEvent* editor)
    {
        const qint32 key = editor->EventNoTag();
        // The caption must agree with the number in front of the slash, the date with the stored
        // row, and the tabs must be usable. This catches an editor that has the right key but
        // still shows another event's fields.
        const bool fieldsStored
            = editor->windowTitle() != QStringLiteral("#Event Deleted#")
              && editor->windowTitle()
                     == QStringLiteral("Event ") + QString::number(LeadingNumber(editor->EventNo().text()))
              && value(QStringLiteral("SELECT EDate FROM CourseEvents WHERE EventRef = ?"), {key}).toInt()
                     == DateToLong(editor->EDate().value())
              && editor->TabStrip1().isEnabled();
        return (fieldsStored ? QString(m_letters.value(key)) : QStringLiteral("?")) + QLatin1Char(' ')
               + editor->EventNo().text() + QLatin1Char(' ') + (editor->PrevBtn().isEnabled() ? u'<' : u'-')
               + (editor->NextBtn().isEnabled() ? u'>' : u'-');
    }

    // Event key to letter. X joins when the other copy adds an event, though m_events does not
    // grow.
    QHash<qint32, QChar> m_letters;
};

// One run of the stepping test: the event opened, what the other copy then does to the course, and
// the buttons pressed afterwards with the state expected after each.
struct StaleStep {
    const char* name;
    char openOn;
    // Letters of the events to delete, several at once if need be; "BC" removes two neighbours.
    const char* deleted;
    qint32 addedDay;
    bool renumber;
    // "N" Next, "P" Prev, "U" a new description and Update; what the editor shows after each.
    QList<std::pair<char, const char*>> steps;
};

// Every Next and Prev shows the event stored beside the one shown, its count and buttons as
// stored; an Update stores the description and never a number.
TEST_P(EventEditorOtherCopyTest, StepsAndSavesFollowWhatIsStored)
{
    // In the first case the editor opens on C as 3/5; with A gone, C is stored as 2 of 4 and the
    // first Update must show that. In the case not renumbered, 1, 2, 3 and 5 remain, so the
    // expected total is 5, the highest number, although only four events are stored.
    const StaleStep cases[] = {
        {"event 1 deleted on event 3",
         'C',
         "A",
         0,
         true,
         {{'U', "C 2/4 <>"}, {'N', "D 3/4 <>"}, {'P', "C 2/4 <>"}, {'P', "B 1/4 ->"}, {'U', "B 1/4 ->"}}},
        {"the event after the shown one deleted", 'C', "D", 0, true, {{'N', "E 4/4 <-"}, {'P', "C 3/4 <>"}}},
        {"the event after deleted, not yet renumbered",
         'C',
         "D",
         0,
         false,
         {{'U', "C 3/5 <>"}, {'N', "E 5/5 <-"}, {'P', "C 3/5 <>"}}},
        {"the shown event deleted", 'C', "C", 0, true, {{'N', "D 3/4 <>"}, {'P', "B 2/4 <>"}, {'U', "B 2/4 <>"}}},
        {"the shown event and the one before deleted", 'C', "BC", 0, true, {{'N', "D 2/3 <>"}, {'P', "A 1/3 ->"}}},
        {"the shown event deleted, going back", 'C', "C", 0, true, {{'P', "B 2/4 <>"}, {'N', "D 3/4 <>"}}},
        {"the last event deleted while shown", 'E', "E", 0, true, {{'P', "D 4/4 <-"}}},
        {"an event added after the last",
         'D',
         "",
         kDay + 10,
         true,
         {{'U', "D 4/6 <>"}, {'N', "E 5/6 <>"}, {'N', "X 6/6 <-"}, {'U', "X 6/6 <-"}}},
        {"an event added before the first",
         'C',
         "",
         kDay - 10,
         true,
         {{'U', "C 4/6 <>"}, {'N', "D 5/6 <>"}, {'P', "C 4/6 <>"}, {'P', "B 3/6 <>"}}},
    };
    for (const StaleStep& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so each starts from five fresh events. Their keys are new,
        // hence the clearing of both m_events and m_letters.
        exec(QStringLiteral("DELETE FROM CourseEvents"));
        m_events.clear();
        m_letters.clear();
        for (int n = 1; n <= 5; ++n) {
            m_events << eventAt(m_course, kDay + n - 1, 900, 1000, n);
            m_letters.insert(m_events.last(), QChar(u'A' + n - 1));
        }
        m_responder.clear();
        frmEvent* editor = openFromCourseEditor(QLatin1Char(c.openOn));
        // Done after opening, so that the editor holds a number and total which may no longer be
        // the stored ones.
        otherCopyChanges(QLatin1String(c.deleted), c.addedDay, c.renumber);
        // Taken after the other copy has finished, so any later difference is the editor's doing.
        const QStringList numbers = storedNumbers();
        int edit = 0;
        for (const auto& [step, expected] : c.steps) {
            SCOPED_TRACE(std::string(1, step) + " to " + expected);
            if (step == 'N') {
                click(editor, "NextBtn");
            } else if (step == 'P') {
                click(editor, "PrevBtn");
            } else {
                // The counter makes every text new, since an Update without a change stores
                // nothing and the check on the description would then prove little.
                const QString text = QStringLiteral("Edited %1").arg(++edit);
                type(editor, "Description", text);
                click(editor, "UpBtn");
                // Looks the row up by the key the editor holds, so a description written to a
                // neighbour would show as a mismatch.
                EXPECT_EQ(value(QStringLiteral("SELECT Description FROM CourseEvents WHERE EventRef = ?"),
                                {editor->EventNoTag()})
                              .toString(),
                          text);
                EXPECT_EQ(DialogResult, 1);
            }
            EXPECT_EQ(shows(editor).toStdString(), expected);
            EXPECT_EQ(storedNumbers().join(u' ').toStdString(), numbers.join(u' ').toStdString());
            EXPECT_TRUE(numbersUnique());
            EXPECT_FALSE(editor->Warn());
        }
        // Following the changes is meant to be silent: no question and no warning in the whole
        // case, even when the shown event was deleted.
        EXPECT_EQ(shown(m_responder), QStringList());
        editor->close();
        // Clears away this case's editor before the next one loads its own.
        UnloadScreens();
    }
}

// One run of the save on a deleted event: the kind of change, the button pressed, the messages in
// the order they must come and the state of the editor at the end.
struct GoneSave {
    const char* name;
    // "description" or "tick" the change; the button that saves it, and the answer asked first.
    const char* change;
    const char* button;
    // Each as "title|text". Update goes straight to the notice of deletion, while Next, Prev and
    // Exit ask first and so expect two messages.
    QStringList messages;
    // What the editor shows after: "gone" (closed after the message when empty).
    const char* after;
};

// The shown event another copy deleted: a save of a change to it names it, stores nothing, and
// the editor goes on as the person asked.
TEST_P(EventEditorOtherCopyTest, ASaveOfAnEventGoneNamesItAndStoresNothing)
{
    // The notice gives the number and date the event had when opened. C was number 3 on kDay + 2,
    // and number 3 now belongs to D.
    const QString named = QStringLiteral("Edit Event|The event 'Event 3 on 17/03/2027' was deleted by another user: "
                                         "your changes cannot be saved.");
    const QString asked = QStringLiteral("Event Changed|Okay to update event?");
    const QString askedOnExit = QStringLiteral("Warning|Some of the data has changed.\nOkay to update before exiting?");
    const GoneSave cases[] = {
        {"a description, Update", "description", "UpBtn", {named}, "gone"},
        {"a tick, Update", "tick", "UpBtn", {named}, "gone"},
        {"a description, Next answered Yes", "description", "NextBtn", {asked, named}, "D 3/4 <>"},
        {"a tick, Prev answered Yes", "tick", "PrevBtn", {asked, named}, "B 2/4 <>"},
        {"a description, Exit answered Yes", "description", "ExitBtn", {askedOnExit, named}, ""},
    };
    // Stored once, outside the loop. The reset between cases empties only CourseEvents, so Ann is
    // still enrolled and can be ticked in the later ones.
    const qint32 ann = contact(QStringLiteral("Adams"));
    enrol(m_course, ann);
    for (const GoneSave& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM CourseEvents"));
        m_events.clear();
        m_letters.clear();
        for (int n = 1; n <= 5; ++n) {
            m_events << eventAt(m_course, kDay + n - 1, 900, 1000, n);
            m_letters.insert(m_events.last(), QChar(u'A' + n - 1));
        }
        m_responder.clear();
        frmEvent* editor = openFromCourseEditor(QLatin1Char('C'));
        if (QLatin1String(c.change) == QLatin1String("tick")) {
            // The attendance list is brought to the front before a student in it is ticked.
            editor->TabStrip1().setCurrentIndex(1);
            ctl::ListItem* row = editor->Students().item(QStringLiteral("?%1").arg(ann));
            ASSERT_NE(row, nullptr);
            row->setCheckState(0, Qt::Checked);
        } else {
            type(editor, "Description", QStringLiteral("Kiln"));
        }
        // The change has to be pending before the event is deleted, or the button would have
        // nothing to save and no message would come.
        ASSERT_TRUE(editor->Warn());
        otherCopyChanges(QStringLiteral("C"), 0, true);
        const QStringList numbers = storedNumbers();
        // Answers are queued in the order they will be needed: Yes to the question about saving,
        // for the buttons that ask it, then Ok to the notice.
        if (QLatin1String(c.button) != QLatin1String("UpBtn"))
            m_responder.answerMessage(dlg::Yes);
        m_responder.answerMessage(dlg::Ok);
        click(editor, c.button);
        EXPECT_EQ(shown(m_responder), c.messages);
        EXPECT_EQ(storedNumbers().join(u' ').toStdString(), numbers.join(u' ').toStdString());
        // Covers the tick cases: no attendance may be stored for an event that is gone. The next
        // check does the same for the description.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord")), 0);
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE Description = ?"), {QStringLiteral("Kiln")}),
            0);
        EXPECT_EQ(DialogResult, 0);
        // After Exit the editor closes even though the save could not be made; the person had
        // asked to leave.
        if (QLatin1String(c.after).isEmpty()) {
            EXPECT_FALSE(editor->isVisible());
        } else if (QLatin1String(c.after) == QLatin1String("gone")) {
            // After Update the editor stays open on the deleted event, with its tabs disabled and
            // the change dropped, so that Next can move on without asking again.
            EXPECT_TRUE(editor->isVisible());
            EXPECT_EQ(editor->windowTitle(), QStringLiteral("#Event Deleted#"));
            EXPECT_FALSE(editor->TabStrip1().isEnabled());
            EXPECT_FALSE(editor->Warn());
            // Stepping on from it reaches the events stored beside where it stood.
            click(editor, "NextBtn");
            // C stood third of five. D, which followed it, is now third of four, so Next lands
            // there and does not skip to E.
            EXPECT_EQ(shows(editor).toStdString(), "D 3/4 <>");
        } else {
            EXPECT_EQ(shows(editor).toStdString(), c.after);
        }
        editor->close();
        UnloadScreens();
    }
}

TB_ENGINE_TESTS(EventEditorOtherCopyTest);

} // namespace
