/*
 * Shows one event of a course on five tabs and saves changes to its date, times, description,
 * attendance and bookings. The course and event keys travel as text in "Tag" properties of the
 * controls, and the Course_ functions fill the dialog through the reference they are given. Edits
 * and moves between the lists raise m_warn; SaveEvent then gathers fields and lists into one
 * EventSave, writes it and has the event shown again. Stepping to a neighbour and closing both
 * pass a question about unsaved changes first. m_stored gathers, over the whole opening, whether
 * the opener has to read the events again.
 */
#include "events/frmEvent.h"

#include "contacts/ContactModule.h"
#include "contacts/ContactODBC.h"
#include "contacts/frmSelectContacts.h"
#include "core/DbRetry.h"
#include "core/DecodeDateFunc.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "core/RightsAreas.h"
#include "courses/data/CourseModule.h"
#include "courses/data/EnrolmentViews.h"
#include "platform/controls/Controls.h"
#include "platform/controls/DatePicker.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The lowest right that may edit: ApplyUserRights tests with "less than", so 3 itself still edits
// and 2 only browses.
constexpr int kEditLevel = 3;

// The number a list item stands for: its key from the second character.
qint32 itemNumber(const ctl::ListItem* item)
{
    // One marker character comes before the number, so a key such as "!42" gives 42. A rest that
    // is not a number gives 0.
    return item->key().mid(1).toInt();
}

QList<EventSave::Item> itemsOf(const ctl::ListView& list)
{
    QList<EventSave::Item> out;
    for (const ctl::ListItem* item : list.items())
        out.append({itemNumber(item), item->text()});
    return out;
}

ctl::ListView* makeList(QWidget* parent, const QString& name, const QStringList& columns)
{
    auto* list = Named(new ctl::ListView(parent), name);
    list->setColumns(columns);
    list->setRootIsDecorated(false);
    // Several rows can be selected at once, and moveSelected moves them all on one click.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

} // namespace

frmEvent::frmEvent(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEvent"));
    setWindowTitle(QStringLiteral("Edit Event"));

    // The Event tab.
    auto* eventPage = Named(new QWidget, QStringLiteral("TabFrame_0"));
    m_courseLbl = MakeLabel(eventPage, QStringLiteral("CourseLbl"), QString());
    m_eventNo = MakeTextBox(eventPage, QStringLiteral("EventNo"), 10);
    // The position among the course's events is shown, never typed.
    m_eventNo->setReadOnly(true);
    m_eventNo->setFocusPolicy(Qt::NoFocus);
    m_eventNo->setAlignment(Qt::AlignCenter);
    // The button colour behind the text makes the field look like part of the form rather than a
    // place to type.
    QPalette face = m_eventNo->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    m_eventNo->setPalette(face);
    m_eventLbl = MakeLabel(eventPage, QStringLiteral("EventLbl"), QStringLiteral("EventNo:"), m_eventNo);
    m_description = MakeTextBox(eventPage, QStringLiteral("Description"), 255);
    m_eDate = Named(new ctl::DatePicker(eventPage), QStringLiteral("EDate"));
    m_eDate->setAllowEmpty(false);
    m_eDate->setCalendarPopup(true);
    m_timeFrom = Named(new QTimeEdit(eventPage), QStringLiteral("TimeFrom"));
    m_timeTo = Named(new QTimeEdit(eventPage), QStringLiteral("TimeTo"));
    // Seconds are not displayed but a QTimeEdit's time can still hold them, which is why
    // putTimesInOrder leaves them out of its comparison.
    for (QTimeEdit* t : {m_timeFrom, m_timeTo})
        t->setDisplayFormat(QStringLiteral("HH:mm"));
    auto* eventGrid = new QGridLayout(eventPage);
    eventGrid->addWidget(m_courseLbl, 0, 0, 1, 2);
    eventGrid->addWidget(m_eventLbl, 1, 0);
    eventGrid->addWidget(m_eventNo, 1, 1);
    eventGrid->addWidget(
        MakeLabel(eventPage, QStringLiteral("Label1"), QStringLiteral("Event Description:"), m_description), 2, 0);
    eventGrid->addWidget(m_description, 2, 1);
    eventGrid->addWidget(MakeLabel(eventPage, QStringLiteral("Label2"), QStringLiteral("Date:"), m_eDate), 3, 0);
    eventGrid->addWidget(m_eDate, 3, 1);
    eventGrid->addWidget(MakeLabel(eventPage, QStringLiteral("Label4"), QStringLiteral("TimeFrom:"), m_timeFrom), 4, 0);
    eventGrid->addWidget(m_timeFrom, 4, 1);
    eventGrid->addWidget(MakeLabel(eventPage, QStringLiteral("Label5"), QStringLiteral("TimeTo:"), m_timeTo), 5, 0);
    eventGrid->addWidget(m_timeTo, 5, 1);
    // The empty last row takes the spare height, so the fields stay together at the top.
    eventGrid->setRowStretch(6, 1);

    // Attendance.
    auto* attendancePage = Named(new QWidget, QStringLiteral("TabFrame_1"));
    m_students = makeList(attendancePage, QStringLiteral("Students"),
                          {QStringLiteral("Contact"), QStringLiteral("Paid")});
    // Overrides the multiple selection of makeList, because InfoBtn_Click opens the record of one
    // row.
    m_students->setSelectionMode(QAbstractItemView::SingleSelection);
    m_students->setCheckboxes(true);
    m_addStudentBtn = MakeButton(attendancePage, QStringLiteral("AddStudentBtn"), QStringLiteral("Other"));
    m_infoBtn = MakeButton(attendancePage, QStringLiteral("InfoBtn"), QStringLiteral("Payment Record"));
    auto* attendance = new QGridLayout(attendancePage);
    attendance->addWidget(
        MakeLabel(attendancePage, QStringLiteral("Label6"), QStringLiteral("Name && Attendance Check"), m_students), 0,
        0);
    attendance->addWidget(MakeLabel(attendancePage, QStringLiteral("Label7"), QStringLiteral("Paid")), 0, 1);
    attendance->addWidget(m_students, 1, 0, 1, 2);
    auto* attendanceButtons = new QHBoxLayout;
    attendanceButtons->addStretch(1);
    attendanceButtons->addWidget(m_addStudentBtn);
    attendanceButtons->addWidget(m_infoBtn);
    attendance->addLayout(attendanceButtons, 2, 0, 1, 2);

    // A page of an available list, its booked list and the three buttons between them.
    const auto bookingPage = [](QWidget* page, QLayout* top, QLabel* availLabel, ctl::ListView* avail,
                                QLabel* usedLabel, ctl::ListView* used, QPushButton* add, QPushButton* rem,
                                QPushButton* clear) {
        // The row counter lets one layout serve both cases. With a top line, as on the staff page,
        // that takes row 0, the labels row 1 and the lists row 2; without one, the labels are in
        // row 0 and the lists in row 1.
        auto* grid = new QGridLayout(page);
        int row = 0;
        if (top)
            grid->addLayout(top, row++, 0, 1, 3);
        grid->addWidget(availLabel, row, 0);
        grid->addWidget(usedLabel, row++, 2);
        grid->addWidget(avail, row, 0);
        auto* buttons = new QVBoxLayout;
        buttons->addStretch(1);
        for (QPushButton* b : {add, rem, clear})
            buttons->addWidget(b);
        buttons->addStretch(1);
        grid->addLayout(buttons, row, 1);
        grid->addWidget(used, row, 2);
    };
    auto* staffPage = Named(new QWidget, QStringLiteral("TabFrame_2"));
    m_roleList = MakeDropList(staffPage, QStringLiteral("RoleList"));
    m_staffAvail = makeList(staffPage, QStringLiteral("StaffAvail"), {QStringLiteral("Contact")});
    m_staffUsed = makeList(staffPage, QStringLiteral("StaffUsed"), {QStringLiteral("Contact")});
    m_label3 = MakeLabel(staffPage, QStringLiteral("Label3"), QStringLiteral("Staff:"), m_staffUsed);
    m_addTBtn = MakeButton(staffPage, QStringLiteral("AddTBtn"), QStringLiteral("Add"));
    m_remTBtn = MakeButton(staffPage, QStringLiteral("RemTBtn"), QStringLiteral("Remove"));
    m_clearTBtn = MakeButton(staffPage, QStringLiteral("ClearTBtn"), QStringLiteral("Clear"));
    bookingPage(
        staffPage, CaptionDropList(m_roleList, QStringLiteral("Role")),
        MakeLabel(staffPage, QStringLiteral("Label8"), QStringLiteral("Available Staff for Role:"), m_staffAvail),
        m_staffAvail, m_label3, m_staffUsed, m_addTBtn, m_remTBtn, m_clearTBtn);

    // The facilities and the venues: a page each of the same make.
    const auto resourcePage = [&](const QString& frame, const QString& kind, const QString& column,
                                  const QString& letter, const QString& availCaption, const QString& usedCaption,
                                  ctl::ListView*& avail, ctl::ListView*& used, QPushButton*& add, QPushButton*& rem,
                                  QPushButton*& clear) {
        // The object names are put together from kind and letter: "Venue" and "V" give VenueAvail,
        // VenueUsed, AddVBtn, RemVBtn and ClearVBtn. The lists and buttons go back through
        // references to the member pointers, so these are set before the signals are connected
        // further down.
        auto* page = Named(new QWidget, frame);
        avail = makeList(page, kind + QStringLiteral("Avail"), {column});
        used = makeList(page, kind + QStringLiteral("Used"), {column});
        add = MakeButton(page, QStringLiteral("Add%1Btn").arg(letter), QStringLiteral("Add"));
        rem = MakeButton(page, QStringLiteral("Rem%1Btn").arg(letter), QStringLiteral("Remove"));
        clear = MakeButton(page, QStringLiteral("Clear%1Btn").arg(letter), QStringLiteral("Clear"));
        bookingPage(page, nullptr, MakeLabel(page, kind + QStringLiteral("AvailLbl"), availCaption, avail), avail,
                    MakeLabel(page, kind + QStringLiteral("UsedLbl"), usedCaption, used), used, add, rem, clear);
        return page;
    };
    QWidget* facilityPage = resourcePage(QStringLiteral("TabFrame_3"), QStringLiteral("Fac"),
                                         QStringLiteral("Facilities"), QStringLiteral("C"),
                                         QStringLiteral("Available Facilities:"), QStringLiteral("Facilities Booked:"),
                                         m_facAvail, m_facUsed, m_addCBtn, m_remCBtn, m_clearCBtn);
    QWidget* venuePage = resourcePage(QStringLiteral("TabFrame_4"), QStringLiteral("Venue"), QStringLiteral("Venues"),
                                      QStringLiteral("V"), QStringLiteral("Available Venues:"),
                                      QStringLiteral("Venues Booked:"), m_venueAvail, m_venueUsed, m_addVBtn, m_remVBtn,
                                      m_clearVBtn);

    m_tabStrip1 = Named(new ctl::TabWidget(this), QStringLiteral("TabStrip1"));
    m_tabStrip1->addTab(eventPage, QStringLiteral("Event"));
    m_tabStrip1->addTab(attendancePage, QStringLiteral("Attendance"));
    m_tabStrip1->addTab(staffPage, QStringLiteral("Staff Employed"));
    m_tabStrip1->addTab(facilityPage, QStringLiteral("Facilities Employed"));
    m_tabStrip1->addTab(venuePage, QStringLiteral("Venues Employed"));

    m_upBtn = MakeButton(this, QStringLiteral("UpBtn"), QStringLiteral("&Update"));
    m_prevBtn = MakeButton(this, QStringLiteral("PrevBtn"), QStringLiteral("<< &Prev"));
    m_nextBtn = MakeButton(this, QStringLiteral("NextBtn"), QStringLiteral("&Next >>"));
    m_exitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("E&xit"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_prevBtn);
    buttons->addWidget(m_nextBtn);
    buttons->addStretch(1);
    buttons->addWidget(m_upBtn);
    buttons->addWidget(m_exitBtn);
    // In a QDialog an auto-default button would be clicked by Enter in a text field. The loop must
    // come after the pages were added to the tab widget, since findChildren only reaches buttons
    // already under this dialog.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_tabStrip1, 1);
    main->addLayout(buttons);
    ctl::nameControlsFromLabels(this);

    // These signals also fire when code fills the fields, so whatever loads an event has to clear
    // m_warn afterwards, as SaveEvent does.
    connect(m_description, &QLineEdit::textChanged, this, [this] { m_warn = true; });
    connect(m_eDate, &ctl::DatePicker::valueChanged, this, [this] { m_warn = true; });
    connect(m_timeFrom, &QTimeEdit::timeChanged, this, [this] { m_warn = true; });
    connect(m_timeTo, &QTimeEdit::timeChanged, this, [this] { m_warn = true; });
    // Only the end time is watched. Swapping as soon as the start is left would turn the pair
    // round while the person is still on the way to typing the new end.
    m_timeTo->installEventFilter(this);
    connect(m_upBtn, &QPushButton::clicked, this, [this] { UpBtn_Click(); });
    connect(m_prevBtn, &QPushButton::clicked, this, [this] { PrevBtn_Click(); });
    connect(m_nextBtn, &QPushButton::clicked, this, [this] { NextBtn_Click(); });
    connect(m_exitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });
    connect(m_infoBtn, &QPushButton::clicked, this, [this] { InfoBtn_Click(); });
    connect(m_addStudentBtn, &QPushButton::clicked, this, [this] { AddStudentBtn_Click(); });
    // The signal comes on changes made by code as well, so putting the role back after a reload
    // also runs RoleList_Click if the index really changes.
    connect(m_roleList, &QComboBox::currentIndexChanged, this, [this] { RoleList_Click(); });
    connect(m_students, &ctl::ListView::itemCheck, this, [this](ctl::ListItem* item) { Students_ItemCheck(item); });
    connect(m_students, &QTreeWidget::itemDoubleClicked, this, [this] { InfoBtn_Click(); });

    // The moves between each pair of lists; a double click runs the button out of its list.
    const struct {
        QPushButton* button;
        ctl::ListView* from;
        ctl::ListView* to;
    } moves[] = {{m_addCBtn, m_facAvail, m_facUsed},     {m_remCBtn, m_facUsed, m_facAvail},
                 {m_addVBtn, m_venueAvail, m_venueUsed}, {m_remVBtn, m_venueUsed, m_venueAvail},
                 {m_addTBtn, m_staffAvail, m_staffUsed}, {m_remTBtn, m_staffUsed, m_staffAvail}};
    for (const auto& m : moves) {
        // The list pointers are copied into the lambda, because the moves table is a local that no
        // longer exists when the button is clicked.
        connect(m.button, &QPushButton::clicked, this, [this, from = m.from, to = m.to] { moveSelected(*from, *to); });
        // Going through the button makes a double click obey ApplyUserRights, which disables these
        // buttons for a person who may only browse.
        connect(m.from, &QTreeWidget::itemDoubleClicked, this, [button = m.button] {
            if (button->isEnabled())
                button->click();
        });
    }
    // The last argument is the list kind clearBooked refills the available list with: 5 for
    // facilities, 4 for venues. Staff need a role as well, so they have a method of their own.
    connect(m_clearCBtn, &QPushButton::clicked, this, [this] { clearBooked(*m_facUsed, *m_facAvail, 5); });
    connect(m_clearVBtn, &QPushButton::clicked, this, [this] { clearBooked(*m_venueUsed, *m_venueAvail, 4); });
    connect(m_clearTBtn, &QPushButton::clicked, this, [this] { ClearTBtn_Click(); });
    m_timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });

    // Form_Load
    ApplyUserRights();
    // Cleared last, as setting up the controls may already have raised it.
    m_warn = false;
    m_timer1->start();
}

QAbstractButton& frmEvent::InfoBtn()
{
    return *m_infoBtn;
}

QAbstractButton& frmEvent::PrevBtn()
{
    return *m_prevBtn;
}

QAbstractButton& frmEvent::NextBtn()
{
    return *m_nextBtn;
}

void frmEvent::setExitBtnTag(qint32 courseRef)
{
    m_exitBtn->setProperty("Tag", QString::number(courseRef));
}

// A "Tag" that was not set or is not a number gives 0, which SaveEvent takes as no event being
// shown.
qint32 frmEvent::CourseKey() const
{
    return m_exitBtn->property("Tag").toString().toInt();
}

// The key of the event is in the field's "Tag" while its text holds the position in the course.
// Saving and stepping go by the key.
qint32 frmEvent::EventNoTag() const
{
    return m_eventNo->property("Tag").toString().toInt();
}

void frmEvent::setEventNoTag(qint32 eventRef)
{
    m_eventNo->setProperty("Tag", QString::number(eventRef));
}

QString frmEvent::EventLblTag() const
{
    return m_eventLbl->property("Tag").toString();
}

void frmEvent::setEventLblTag(const QString& count)
{
    m_eventLbl->setProperty("Tag", count);
}

// Good for titles and messages only: the position can change when events are added or deleted, the
// key in the "Tag" does not.
qint32 frmEvent::ordinal() const
{
    return LeadingNumber(m_eventNo->text().trimmed());
}

QString frmEvent::eventName() const
{
    // As the course editor's tree names it, by the date it was read with rather than one typed.
    return QStringLiteral("Event ") + QString::number(ordinal()) + QStringLiteral(" on ")
           + LongToDateString(QVariant(m_place.date));
}

void frmEvent::ApplyUserRights()
{
    if (GetSecurityRight(RightsArea::Events) >= kEditLevel)
        return;
    // Browsing only: events, roles and payment records can still be looked at.
    m_readOnly = true;
    // UpBtn_Click reads this read-only state as its sign that saving is not allowed, so it must be
    // set together with m_readOnly.
    m_description->setReadOnly(true);
    for (QWidget* w :
         {static_cast<QWidget*>(m_eDate), static_cast<QWidget*>(m_timeFrom), static_cast<QWidget*>(m_timeTo)})
        w->setEnabled(false);
    // The Students list is left enabled so that a row can still be chosen for its payment record;
    // Students_ItemCheck takes back any tick instead.
    for (QPushButton* b : {m_addStudentBtn, m_addCBtn, m_remCBtn, m_clearCBtn, m_addTBtn, m_remTBtn, m_clearTBtn,
                           m_addVBtn, m_remVBtn, m_clearVBtn})
        b->setEnabled(false);
    m_upBtn->hide();
}

void frmEvent::Timer1_Timer()
{
    // The timer polls m_warn, so code that raises or clears the flag need not repaint the button
    // itself.
    PaintSaveButton(m_upBtn, m_warn);
}

bool frmEvent::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_timeTo && event->type() == QEvent::FocusOut)
        TimeTo_LostFocus();
    return QDialog::eventFilter(watched, event);
}

// Swaps the two times when the end is before the start: 14:30 to 09:00 becomes 09:00 to 14:30. An
// event therefore lies within one day, and 22:00 to 01:00 turns into 01:00 to 22:00. Hours and
// minutes alone are compared, so 10:00:40 and 10:00:10, which both show as 10:00, are left as they
// are. A swap raises m_warn through the change signals.
void frmEvent::putTimesInOrder()
{
    const QTime from = m_timeFrom->time();
    const QTime to = m_timeTo->time();
    if (QTime(from.hour(), from.minute()) > QTime(to.hour(), to.minute())) {
        m_timeFrom->setTime(to);
        m_timeTo->setTime(from);
    }
}

void frmEvent::TimeTo_LostFocus()
{
    putTimesInOrder();
}

EventFields frmEvent::fieldsNow() const
{
    return {m_description->text(), DateToLong(m_eDate->value()), TimeToLong(m_timeFrom->time()),
            TimeToLong(m_timeTo->time())};
}

// Must run after the fields have been filled, as it keeps whatever they hold at that moment.
// SaveEvent sends this state along with the current one.
void frmEvent::fieldsShown()
{
    m_shown = fieldsNow();
}

// Returns true only when the event was stored. On false, m_eventGone tells a caller whether the
// event no longer exists, in which case there is nothing left to wait for, or the save failed and
// the person should stay on it.
bool frmEvent::SaveEvent()
{
    // Reset on each call, or a caller would read the answer of an earlier save.
    m_eventGone = false;
    // No event was ever shown: there is nothing to save to (and nothing could be changed).
    if (CourseKey() == 0 || EventNoTag() == 0)
        return false;
    // Needed here although leaving TimeTo does the same: the person may have changed the start
    // alone and never entered the end.
    putTimesInOrder();
    EventSave save;
    // EventSave has EventFields as its base, so this assignment fills the description, date and
    // times in one go and leaves the other members alone.
    static_cast<EventFields&>(save) = fieldsNow();
    save.shown = m_shown;
    save.courseRef = CourseKey();
    save.eventRef = EventNoTag();
    save.venues = itemsOf(*m_venueUsed);
    save.facilities = itemsOf(*m_facUsed);
    // The booked staff on show belong to the chosen role, so they go into the save together with
    // it. With no role chosen, both members keep their defaults.
    if (m_roleList->listIndex() >= 0) {
        save.roleTypeRef = m_roleList->currentData32();
        save.staff = itemsOf(*m_staffUsed);
    }
    // Only ticked rows are collected; the names go along by contact number.
    for (const ctl::ListItem* item : m_students->items())
        if (item->isChecked()) {
            save.attended.append(itemNumber(item));
            save.attendedNames.insert(itemNumber(item), item->text());
        }
    // A course or event another copy deleted meanwhile is named as the person knows it.
    const RecordNames names({{records::Course, save.courseRef, QStringLiteral("course"), m_courseLbl->text(), true},
                             {records::Event, save.eventRef, QStringLiteral("event"), eventName(), true}});
    if (!Course_SaveEvent(save)) {
        if (names.gone()) {
            // Named to the person, its changes have nowhere to go: the editor shows it gone and
            // steps on from where it stood.
            m_eventGone = true;
            Course_ShowEventByKey(save.courseRef, save.eventRef, *this);
            // After the reload, because filling the fields raises the flag again.
            m_warn = false;
            return false;
        }
        // Its COMMIT went unanswered: the event is read again, as what it shows may be stored.
        if (ChangeMayBeStored()) {
            // Reading the event again may choose another role, so the position in the list is kept
            // and put back if the new list is still long enough.
            const int role = m_roleList->listIndex();
            m_stored = true; // the opener reads the course's events again
            if (ReadAgainAfterDoubt([&] { Course_ShowEventByKey(save.courseRef, save.eventRef, *this); })) {
                if (role >= 0 && role < m_roleList->count())
                    m_roleList->setListIndex(role);
                m_warn = false;
                dlg::messageBox(QStringLiteral("The event has been read again and shows what is stored. Look at it "
                                               "before changing it again."),
                                dlg::OkOnly | dlg::Information, QStringLiteral("Edit Event"));
            } else {
                dlg::messageBox(QStringLiteral("The event could not be read again yet, so it may not show what is "
                                               "stored."),
                                dlg::OkOnly | dlg::Exclamation, QStringLiteral("Edit Event"));
            }
        }
        // Also reached when the event was read again after an unanswered COMMIT. Returning false
        // then halts the step or the closing that asked for the save, so the person can look at
        // what is stored.
        return false;
    }

    const int role = m_roleList->listIndex();
    Course_ShowEventByKey(save.courseRef, save.eventRef, *this);
    // Comes before m_warn is cleared, as choosing the role loads the staff lists again.
    if (role >= 0 && role < m_roleList->count())
        m_roleList->setListIndex(role);
    DialogResult = 1;
    m_stored = true;
    m_warn = false;
    return true;
}

void frmEvent::UpBtn_Click()
{
    if (m_warn && !m_description->isReadOnly())
        SaveEvent();
}

// True when another event may take this one's place: nothing was changed, the person chose not to
// save, the save went through or the event is gone. After a failed save it is false and the
// changes stay on screen.
bool frmEvent::mayLeaveEvent()
{
    if (!m_warn || m_readOnly)
        return true;
    if (dlg::messageBox(QStringLiteral("Okay to update event?"), dlg::YesNo | dlg::Question,
                        QStringLiteral("Event Changed"))
        != dlg::Yes)
        return true; // the changes are dropped
    // An event found gone has been named: the person goes on to where they were going.
    return SaveEvent() || m_eventGone;
}

void frmEvent::step(EventStep direction)
{
    if (!mayLeaveEvent())
        return;
    // From the key of the event shown, never its number: another copy may have renumbered.
    WaitCursor wait;
    Course_ShowEventBeside(CourseKey(), EventNoTag(), direction, *this);
}

void frmEvent::NextBtn_Click()
{
    step(EventStep::Next);
}

void frmEvent::PrevBtn_Click()
{
    step(EventStep::Prev);
}

void frmEvent::ExitBtn_Click()
{
    // The Exit button takes the same way out as Escape and the window's close button, which
    // QDialog also sends to reject, so the question about unsaved changes is asked in each case.
    reject();
}

// Cancel keeps the dialog open, No closes it without saving, and Yes closes it only if the save
// went through or the event turned out to be gone.
void frmEvent::reject()
{
    if (m_warn && !m_readOnly) {
        const int answer = AskToSaveBeforeClosing();
        if (answer == dlg::Cancel)
            return;
        if (answer == dlg::Yes && !SaveEvent() && !m_eventGone)
            return;
    }
    // Stopped only once the closing is certain; on the early returns above the dialog stays open
    // and its save button must go on following m_warn.
    m_timer1->stop();
    // The dialogs opened from here leave DialogResult as they close: the opener learns what
    // this opening stored.
    DialogResult = m_stored ? 1 : 0;
    QDialog::reject();
}

// ---------------------------------------------------------------- the booking lists

void frmEvent::moveSelected(ctl::ListView& from, ctl::ListView& to)
{
    WaitCursor wait;
    // True only for a removal from the booked staff, the one direction in which a row may have to
    // vanish instead of moving across.
    const bool staffBack = &from == m_staffUsed;
    for (ctl::ListItem* item : from.items()) {
        if (!item->isSelected())
            continue;
        // A place to be appointed has no one to go back among the available.
        if (!(staffBack && item->key().startsWith(QLatin1Char('-'))) && !to.findItem(item->key()))
            to.addItem(item->key(), item->text());
        // Removed even if nothing was added: an item the other list already has is not doubled,
        // and an unfilled place disappears. It has to come after the add, which still reads the
        // row's key and text.
        from.removeItem(item->key());
    }
    m_warn = true;
}

// Fills the available list afresh instead of moving rows back one at a time. With nothing booked
// the available list is left as it stands.
void frmEvent::clearBooked(ctl::ListView& used, ctl::ListView& avail, qint32 listKind)
{
    if (used.count() > 0) {
        used.clearItems();
        Course_FillListViewByKind(listKind, avail);
    }
    m_warn = true;
}

void frmEvent::ClearTBtn_Click()
{
    if (m_staffUsed->count() == 0)
        return;
    WaitCursor wait;
    m_staffUsed->clearItems();
    // Who is available depends on the role, so the list is filled for the one chosen now. Unfilled
    // places went with the clearing and do not come back here.
    Course_FillStaffList(*m_staffAvail, m_roleList->currentData32());
    m_warn = true;
}

void frmEvent::RoleList_Click()
{
    // The index is -1 while no role is chosen, for instance when the list has been emptied, and
    // there is then no role to load staff for.
    if (m_roleList->listIndex() < 0)
        return;
    const qint32 role = m_roleList->currentData32();
    roleShown();
    EventLists lists;
    // Only the two staff lists are handed over, since the role has no bearing on facilities or
    // venues.
    lists.staffAvail = m_staffAvail;
    lists.staffUsed = m_staffUsed;
    Course_ShowEventLists(lists, CourseKey(), EventNoTag(), role);
}

void frmEvent::roleShown()
{
    // A role named "Tutor" gives "Tutor(s) employed:".
    m_label3->setText(m_roleList->currentText() + QStringLiteral("(s) employed:"));
}

// ---------------------------------------------------------------- attendance

void frmEvent::Students_ItemCheck(ctl::ListItem* item)
{
    // The box has already changed when the signal arrives, so turning it round once more undoes
    // the click for someone who may only browse.
    if (m_readOnly)
        item->setChecked(!item->isChecked());
    else
        m_warn = true;
}

void frmEvent::InfoBtn_Click()
{
    // The row is checked here because a double click reaches this method without going through the
    // button, and the button can be clicked with no row selected.
    ctl::ListItem* row = m_students->selectedItem();
    if (m_students->count() == 0 || !row)
        return;
    // The student record is the enrolment subsystem's screen, reached through the registry.
    QDialog* screen = LoadRegisteredScreen(QStringLiteral("frmStudentInfo"));
    // A dynamic_cast of a null pointer gives null, so the one test below covers both a screen that
    // could not be had and one of another type.
    auto* info = dynamic_cast<StudentInfoView*>(screen);
    if (!info)
        return;
    screen->setWindowTitle(screen->windowTitle() + QLatin1Char(' ') + row->text());
    info->setItmx(row);
    info->setExitBtnTag(CourseKey());
    Course_StudentInfo(*info, CourseKey(), itemNumber(row));
    // Cleared after the record has been filled in, so that the filling does not count as a change
    // by the person.
    info->setWarn(false);
    dlg::showModal(screen);
}

void frmEvent::AddStudentBtn_Click()
{
    frmSelectContacts picker(this);
    picker.Form_Setup(SelectEventAttendees, *m_students, CourseKey(), 0, EventNoTag());
    picker.setWindowTitle(QStringLiteral("Add Contacts in ") + m_courseLbl->text() + QStringLiteral(" on Event ")
                          + QString::number(ordinal()));
    // Contacts who are ticked, and those whose key starts with "!" even without a tick, are given
    // to the picker as already attending.
    QList<qint32> attending;
    for (const ctl::ListItem* item : m_students->items())
        if (item->isChecked() || item->key().startsWith(QLatin1Char('!')))
            attending << itemNumber(item);
    if (!picker.chooseFirst(attending))
        return;
    // Confirmed, the picker stores the attendance at once; a contact edited there is stored too.
    if (dlg::showModal(&picker) == QDialog::Accepted || DialogResult != 0)
        m_stored = true;
    // Read again whether or not the picker was confirmed, because a contact edited from there may
    // now have another name.
    Course_ShowAttendedStudents(CourseKey(), EventNoTag(), *m_students);
    // Follows the new row count, as an empty list has no payment record to open.
    m_infoBtn->setEnabled(m_students->count() > 0);
}

void RegisterEventEditor()
{
    RegisterScreen(QStringLiteral("frmEvent"), []() -> QDialog* { return ReloadedScreen<frmEvent>(); });
}
