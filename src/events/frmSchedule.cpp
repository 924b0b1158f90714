/*
 * Shows a month as six weeks of seven days, marks the days that have something running and lists
 * the current day's entries by event, venue, staff or facility. A change of month or year redraws
 * the cells in UpdateCal, which ends in TypeChange; a change of type runs TypeChange alone. The
 * cells carry the shared state, the date as value and the marker as picture, so dates must be set
 * before days are marked, and marks before a day is listed. Opening a row's event in the editor
 * ends with the marks and list being read again.
 */
#include "events/frmSchedule.h"

#include "contacts/ContactODBC.h"
#include "core/DecodeDateFunc.h"
#include "core/FormSupport.h"
#include "core/MiscODBC.h"
#include "courses/data/CourseModule.h"
#include "courses/data/EventEditorView.h"
#include "events/ScheduleModule.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Grid.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"

#include <QAction>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Both ends are included, so the year list has 52 entries, and the year buttons wrap from one end
// to the other.
constexpr int kFirstListYear = 1999;
constexpr int kLastListYear = 2050;
// Must stay in calendar order: the position plus one becomes the month's entry data, and the first
// three letters label the day cells.
const char* const kMonths[12] = {"January", "Febuary", "March",     "April",   "May",      "June",
                                 "July",    "August",  "September", "October", "November", "December"};

// Back colours that tell a cell's year as well as its month.
const QColor kThisMonth(0xFF, 0xFF, 0xFF);
const QColor kOtherMonth(0xDD, 0xDD, 0xDD);
// One step of green away from kOtherMonth, as kLastYear is one step of red: the eye sees the same
// grey while the stored colour still differs.
const QColor kNextYear(0xDD, 0xDE, 0xDD);
const QColor kLastYear(0xDE, 0xDD, 0xDD);

// Twips to pixels at 96 dots per inch (1440 / 96 = 15). The division drops the remainder: 3000
// gives 200, 680 gives 45.
int pixels(int twips)
{
    return twips / 15;
}

// What the day list looks like for one type: the frame's title, then each column's heading with
// its width in twips.
struct DayColumns {
    const char* caption;
    QList<QPair<const char*, int>> columns;
};

// The type counts from 1 and is held within 1 to 4, so 0 gives the events layout and 9 the
// facilities layout. The column order matters beyond the looks: EventInfo_DblClick reads the
// course name by its position.
const DayColumns& dayColumns(qint32 showType)
{
    static const DayColumns kinds[4] = {
        {"Running Events:", {{"Course Name", 3000}, {"Time", 1800}, {"Event", 700}, {"Description", 5000}}},
        {"Running Venues:",
         {{"Venue", 2500}, {"Time", 1800}, {"Course Name", 3000}, {"Event", 700}, {"Description", 5000}}},
        {"Running Staff:",
         {{"Staff Name", 2500},
          {"Role", 2500},
          {"Time", 1800},
          {"Course Name", 3000},
          {"Event", 700},
          {"Description", 5000}}},
        {"Running Facilities:",
         {{"Facilities", 2500}, {"Time", 1800}, {"Course Name", 3000}, {"Event", 700}, {"Description", 5000}}},
    };
    return kinds[qBound(1, showType, 4) - 1];
}

// A heading's width as the list draws it.
int headingWidth(const ctl::ListView& list, const QString& caption)
{
    return list.header()->fontMetrics().horizontalAdvance(caption)
           + 2 * list.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list.header());
}

// Sets the columns of a kind, which fit what they hold: the resource's name and the course's
// title are read whole.
void setDayColumns(ctl::ListView& list, const DayColumns& kind)
{
    QStringList headers;
    for (const auto& [caption, width] : kind.columns)
        headers << QLatin1String(caption);
    list.setColumns(headers);
    list.setNameColumn(0);
    // For events the course name is column 0, already set as the name column, so only the other
    // kinds set a title column: 3 for staff, 2 for venues and facilities.
    if (const auto course = int(headers.indexOf(QStringLiteral("Course Name"))); course > 0)
        list.setTitleColumns({course});
}

// The width at which the list shows every column of a kind whole: the calendar opens at it for
// its events.
int dayColumnsWidth(const ctl::ListView& list, const DayColumns& kind)
{
    // The last column counts only as wide as its heading, not its 5000 twips. For events that is
    // 200 + 120 + 46 = 366 pixels plus the "Description" heading, the frame and room for a scroll
    // bar.
    int width = headingWidth(list, QLatin1String(kind.columns.last().first));
    for (int i = 0; i + 1 < kind.columns.size(); ++i)
        width += pixels(kind.columns[i].second);
    return width + 2 * list.frameWidth() + list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
}

QIcon markerPicture()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x80, 0, 0));
    p.setBrush(QColor(0xC0, 0, 0));
    p.drawEllipse(QRectF(3, 3, 10, 10));
    return QIcon(pm);
}

} // namespace

frmSchedule::frmSchedule(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSchedule"));
    setWindowTitle(QStringLiteral("Calendar"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Made before Form_Load runs at the end of the constructor, because loading already draws the
    // month and marks its days.
    m_marker = markerPicture();

    SSActiveToolBars1 = Named(new QToolBar(this), QStringLiteral("SSActiveToolBars1"));
    // The handler keeps the id as a bare pointer for as long as the action lives, so callers must
    // pass string literals, not temporary text.
    const auto tool = [this](const char* id, const QString& caption) {
        QAction* a = SSActiveToolBars1->addAction(caption);
        a->setObjectName(QLatin1String(id));
        connect(a, &QAction::triggered, this, [this, id] { ToolClick(QLatin1String(id)); });
    };
    // A list whose entries say what it is for (a month, a year) has its caption hidden.
    const auto list = [this](const char* id, const QString& caption, bool captionShown = false) {
        auto* combo = Named(new ctl::ComboBox(SSActiveToolBars1), QLatin1String(id));
        NameDropList(combo, caption);
        if (captionShown) {
            // Relies on NameDropList having made a label named after the list with "Lbl" added;
            // the name must match for it to be found.
            auto* label = SSActiveToolBars1->findChild<QLabel*>(combo->objectName() + QLatin1String("Lbl"));
            label->setText(caption); // the bar's caption stands as it is, without a colon
            label->setContentsMargins(4, 0, 4, 0);
            // Shown before the bar takes it: the bar's tool stays hidden for a widget hidden then.
            label->show();
            SSActiveToolBars1->addWidget(label);
        }
        combo->setToolTip(caption);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        QAction* a = SSActiveToolBars1->addWidget(combo);
        a->setObjectName(QLatin1String(id));
        // Connected before the list has entries, so filling it and choosing an entry in Form_Load
        // reaches ComboChange too.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, id] { ComboChange(QLatin1String(id)); });
        return combo;
    };
    tool("ID_PrevMonth", QStringLiteral("Previous Month"));
    IDMonth = list("ID_Month", QStringLiteral("Month"));
    tool("ID_NextMonth", QStringLiteral("Next Month"));
    SSActiveToolBars1->addSeparator();
    tool("ID_PrevYear", QStringLiteral("Previous Year"));
    IDYear = list("ID_Year", QStringLiteral("Year"));
    tool("ID_NextYear", QStringLiteral("Next Year"));
    SSActiveToolBars1->addSeparator();
    IDType = list("ID_Type", QStringLiteral("Information For"), true);
    SSActiveToolBars1->addSeparator();
    tool("ID_Refresh", QStringLiteral("Refresh"));
    tool("ID_View", QStringLiteral("View Event"));
    SSActiveToolBars1->addSeparator();
    tool("ID_Exit", QStringLiteral("Exit"));

    Frame1 = Named(new QGroupBox(this), QStringLiteral("Frame1"));
    Frame2 = Named(new QGroupBox(this), QStringLiteral("Frame2"));
    Grid1 = Named(new ctl::Grid(6, 7, Frame1), QStringLiteral("Grid1"));
    EventInfo = Named(new ctl::ListView(Frame2), QStringLiteral("EventInfo"));
    EventInfo->setRootIsDecorated(false);
    EventInfo->setMinimumWidth(dayColumnsWidth(*EventInfo, dayColumns(1)));
    (new QVBoxLayout(Frame1))->addWidget(Grid1);
    (new QVBoxLayout(Frame2))->addWidget(EventInfo);
    auto* frames = new QHBoxLayout;
    frames->addWidget(Frame1);
    frames->addWidget(Frame2, 1);
    auto* main = new QVBoxLayout(this);
    main->addWidget(SSActiveToolBars1);
    main->addLayout(frames, 1);

    // The grid counts rows from 0 while this class's own methods count them from 1; columns count
    // from 0 in both. Rows are converted here and in the small cell helpers.
    connect(Grid1, &ctl::Grid::enterCell, this, [this](int row, int column) { EnterCell(row + 1, column); });
    connect(EventInfo, &QTreeWidget::itemDoubleClicked, this, [this] { EventInfo_DblClick(); });
    // Comes last because it uses the lists, the grid and the connections made above.
    Form_Load();
}

// Chooses the type first, while the grid is still empty, so MarkEventDays returns early. The first
// drawing comes once a month and a year are both chosen.
void frmSchedule::Form_Load()
{
    // The entry data 1 to 4 are the values ShowType returns: they pick the layout in dayColumns
    // and are handed to the Schedule_ calls.
    IDType->addEntry(QStringLiteral("Events"), 1);
    IDType->addEntry(QStringLiteral("Venues"), 2);
    IDType->addEntry(QStringLiteral("Staff"), 3);
    IDType->addEntry(QStringLiteral("Facilities"), 4);
    IDType->setListIndex(0);
    for (int m = 0; m < 12; ++m)
        IDMonth->addEntry(QLatin1String(kMonths[m]), m + 1);
    for (int y = kFirstListYear; y <= kLastListYear; ++y)
        IDYear->addEntry(QString::number(y), y);

    // Sunday comes first, which has to agree with the start date UpdateCal works out.
    static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QStringList headers;
    for (const char* d : kDays)
        headers << QLatin1String(d);
    Grid1->setHorizontalHeaderLabels(headers);
    QFont headerFont = Grid1->horizontalHeader()->font();
    headerFont.setBold(true);
    Grid1->horizontalHeader()->setFont(headerFont);
    Grid1->horizontalHeader()->setDefaultAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Each day as wide as the widest day's text ("30 Sep", bold for today) needs on one line:
    // at 45 pixels "10 Dec" wrapped where "1 Dec" did not.
    QFont bold = Grid1->font();
    bold.setBold(true);
    const QFontMetrics dayMetrics(bold);
    int dayWidth = pixels(680);
    for (const char* month : kMonths)
        dayWidth = std::max(dayWidth,
                            dayMetrics.horizontalAdvance(QStringLiteral("30 ") + QLatin1String(month).left(3)) + 12);
    for (int c = 0; c < 7; ++c)
        Grid1->setColumnWidth(c, dayWidth);
    for (int r = 0; r < 6; ++r)
        Grid1->setRowHeight(r, pixels(800));
    Grid1->setWordWrap(false);
    Grid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The base width allows for columns of 45 pixels, so whatever the widest day text adds is
    // counted seven times: a day width of 50 gives 321 + 8 + 35 = 364.
    Grid1->setMinimumSize(pixels(4824) + 8 + 7 * (dayWidth - pixels(680)), pixels(5100));

    const QDate today = QDate::currentDate();
    IDMonth->setListIndex(IDMonth->findEntryData(today.month()));
    IDYear->setListIndex(IDYear->findEntryData(today.year()));
}

qint32 frmSchedule::ShowType() const
{
    return IDType->currentData32();
}

void frmSchedule::ComboChange(const QString& toolId)
{
    if (toolId == QLatin1String("ID_Month") || toolId == QLatin1String("ID_Year"))
        UpdateCal();
    else if (toolId == QLatin1String("ID_Type"))
        TypeChange();
}

// Redraws all 42 cells for the chosen month and year, then refreshes marks and list through
// TypeChange. Does nothing until both lists have a choice.
void frmSchedule::UpdateCal()
{
    if (IDMonth->listIndex() < 0 || IDYear->listIndex() < 0)
        return;
    WaitCursor wait;
    Frame1->setTitle(IDMonth->currentText() + QLatin1Char(' ') + IDYear->currentText());
    Grid1->setAccessibleName(Frame1->title());
    // Setting the current cell below would otherwise make EnterCell list a day before the new
    // month's days are marked.
    m_drawing = true;
    Grid1->setUpdatesEnabled(false);
    const QDate first(IDYear->currentData32(), IDMonth->currentData32(), 1);
    // Qt numbers Monday 1 to Sunday 7, so the remainder by 7 is the number of days back to Sunday.
    // 1 May 2024 is a Wednesday: 3 days back gives 28 April, and the cells run to 8 June. Six
    // weeks always suffice, as at most 6 + 31 = 37 cells are needed.
    const QDate start = first.addDays(-(first.dayOfWeek() % 7));
    const QDate today = QDate::currentDate();
    int todayCell = -1;
    for (int k = 0; k < 42; ++k) {
        const QDate day = start.addDays(k);
        const int row = k / 7, column = k % 7;
        // Works because the month list holds January at index 0 and so on in order.
        const QString monthText = IDMonth->itemText(day.month() - 1).left(3);
        Grid1->setCellText(row, column, QString::number(day.day()) + QLatin1Char(' ') + monthText,
                           Qt::AlignRight | Qt::AlignBottom);
        Grid1->setCellValue(row, column, day);
        Grid1->setCellBold(row, column, day == today);
        if (day == today)
            todayCell = k;
        // Comparing the month alone is enough for the first test, since 42 days cannot reach the
        // same month of another year. The year tests matter only around January and December: with
        // December 2024 shown, January 2025 gets kNextYear.
        const QColor colour = day.month() == first.month() ? kThisMonth
                              : day.year() > first.year()  ? kNextYear
                              : day.year() < first.year()  ? kLastYear
                                                           : kOtherMonth;
        Grid1->setCellBackColour(row, column, colour);
    }
    // Today may also lie in the leading or trailing days of a neighbouring month, and is then
    // still made current. Without today in view the first cell is chosen.
    if (todayCell >= 0)
        Grid1->setCurrentCell(todayCell / 7, todayCell % 7);
    else
        Grid1->setCurrentCell(0, 0);
    Grid1->setUpdatesEnabled(true);
    m_drawing = false;
    // Runs after the drawing flag is cleared and the cells hold their new dates, which the marking
    // reads back.
    TypeChange();
}

void frmSchedule::TypeChange()
{
    const DayColumns& kind = dayColumns(ShowType());
    EventInfo->clearItems();
    // The columns of the kind, made afresh only when another kind had the list.
    if (Frame2->title() != QLatin1String(kind.caption))
        setDayColumns(*EventInfo, kind);
    // The title also records which kind the columns were made for, so it may change only after the
    // comparison above.
    Frame2->setTitle(QLatin1String(kind.caption));
    EventInfo->setAccessibleName(Frame2->title());
    // Must come before the test below, which reads the pictures this sets.
    MarkEventDays();
    if (CurrentRow() > 0 && CellMarked(CurrentRow(), CurrentColumn()))
        listDay(CurrentRow(), CurrentColumn());
}

void frmSchedule::MarkEventDays()
{
    // The grid has never been drawn.
    if (Grid1->cellText(0, 0).isEmpty())
        return;
    // One call covers the whole grid, from the first cell to the last, and each cell is then
    // looked up in the returned set. Unmarked days get an empty icon, which removes a marker left
    // from the previous month or type.
    const QSet<qint32> marked = Schedule_EventDays(DateToLong(CellDate(1, 0)), DateToLong(CellDate(6, 6)), ShowType());
    for (int row = 1; row <= 6; ++row)
        for (int column = 0; column < 7; ++column)
            Grid1->setCellPicture(row - 1, column,
                                  marked.contains(DateToLong(CellDate(row, column))) ? m_marker : QIcon());
    if (Grid1->isVisible())
        Grid1->setFocus();
}

// Lists a day only when it carries a marker; an unmarked day just empties the list without a call
// for its entries.
void frmSchedule::EnterCell(int row, int column)
{
    if (m_drawing)
        return;
    if (CellMarked(row, column))
        listDay(row, column);
    else
        EventInfo->clearItems();
}

void frmSchedule::listDay(int row, int column)
{
    Schedule_DisplayEvents(DateToLong(CellDate(row, column)), *EventInfo, ShowType());
}

QDate frmSchedule::CellDate(int row, int column) const
{
    return Grid1->cellValue(row - 1, column).toDate();
}

bool frmSchedule::CellMarked(int row, int column) const
{
    return Grid1->hasCellPicture(row - 1, column);
}

// A grid with no current cell reports row -1, which becomes 0 here; callers therefore test for a
// row above 0.
int frmSchedule::CurrentRow() const
{
    return Grid1->currentRow() + 1;
}

int frmSchedule::CurrentColumn() const
{
    return Grid1->currentColumn();
}

void frmSchedule::SetCurrentCell(int row, int column)
{
    Grid1->setCurrentCell(row - 1, column);
}

void frmSchedule::Form_Refresh()
{
    // Kept because UpdateCal moves the current cell to today or to the first cell. It is the
    // position that is restored, not the date, which comes to the same while month and year stay
    // unchanged.
    const int row = CurrentRow(), column = CurrentColumn();
    UpdateCal();
    if (row > 0 && column >= 0)
        SetCurrentCell(row, column);
    Grid1->setFocus();
}

void frmSchedule::ToolClick(const QString& toolId)
{
    // Steps round the list. Adding the count keeps the sum from going negative: January back is (0
    // - 1 + 12) % 12 = 11, December. Only the one list moves, so the year stays the same. With
    // nothing chosen it takes the given entry, which also avoids a division by zero on an empty
    // list.
    const auto step = [](ctl::ComboBox* combo, int by, int none) {
        const int n = combo->count();
        const int i = combo->listIndex();
        combo->setListIndex(i < 0 ? none : (i + by + n) % n);
    };
    if (toolId == QLatin1String("ID_PrevMonth"))
        step(IDMonth, -1, 11);
    else if (toolId == QLatin1String("ID_NextMonth"))
        step(IDMonth, 1, 0);
    else if (toolId == QLatin1String("ID_PrevYear"))
        step(IDYear, -1, IDYear->count() - 1);
    else if (toolId == QLatin1String("ID_NextYear"))
        step(IDYear, 1, 0);
    else if (toolId == QLatin1String("ID_Refresh"))
        Form_Refresh();
    else if (toolId == QLatin1String("ID_View"))
        EventInfo_DblClick();
    else if (toolId == QLatin1String("ID_Exit"))
        (parentWidget() && parentWidget()->inherits("QMdiSubWindow") ? parentWidget() : this)->close();
}

// Opens the editor on the selected row's event; the View Event tool comes here as well, so there
// may be no selection.
void frmSchedule::EventInfo_DblClick()
{
    ctl::ListItem* row = EventInfo->selectedItem();
    if (EventInfo->count() == 0 || !row)
        return;
    const QString key = row->key();
    // The key is one leading character, the course, a comma and the event number: "K12,3" gives
    // course 12 and event 3. Without a comma the event number is 0.
    const qint32 courseRef = LeadingNumber(key.mid(1));
    const qsizetype comma = key.indexOf(QLatin1Char(','));
    const qint32 eventNo = comma < 0 ? 0 : LeadingNumber(key.mid(comma + 1));
    const qint32 showType = ShowType();
    // Follows the column order in dayColumns: the course is the row's own text for events,
    // sub-item 3 for staff and 2 for venues and facilities.
    const QString courseName = showType == 1 ? row->text() : row->subItem(showType == 3 ? 3 : 2);

    QDialog* editor = LoadRegisteredScreen(QStringLiteral("frmEvent"));
    if (!editor)
        return;
    auto* view = dynamic_cast<EventEditorView*>(editor);
    // By the event's key when the row has it: another copy may have renumbered the course's events.
    const qint32 eventRef = row->tag().toInt();
    if (view && courseRef > 0 && eventRef > 0) {
        switch (Course_ShowEventByKey(courseRef, eventRef, *view)) {
        case EventShown::Shown: break;
        case EventShown::Failed: return;
        // The event has been deleted since the list was read, so the user is told its name and the
        // marks and list are read again instead of showing the editor.
        case EventShown::Gone: {
            const QString name = QStringLiteral("Event ") + QString::number(eventNo) + QStringLiteral(" of ")
                                 + courseName;
            dlg::messageBox(DeletedMeanwhileText({records::Event, eventRef, QStringLiteral("event"), name}),
                            dlg::OkOnly | dlg::Exclamation, QStringLiteral("Edit Event"));
            WaitCursor wait;
            TypeChange();
            return;
        }
        }
    } else if (view) {
        // Without a usable course or event key the event is looked up by its number within the
        // course.
        Course_ShowEvent(courseRef, eventNo, *view);
    }
    if (auto* label = editor->findChild<QLabel*>(QStringLiteral("CourseLbl")))
        label->setText(courseName);
    // The list mixes events of different courses, so an editor opened from here stays on the
    // chosen event and its stepping buttons are hidden.
    for (const char* name : {"NextBtn", "PrevBtn"})
        if (auto* button = editor->findChild<QWidget*>(QLatin1String(name)))
            button->hide();
    dlg::showModal(editor);
    WaitCursor wait;
    // Done however the editor was left, since a changed date can move the marker to another day
    // and change the list.
    TypeChange();
}

frmSchedule* ShowSchedule()
{
    // The calendar deletes itself when closed, so the returned pointer must not be used after
    // that.
    frmSchedule* calendar = SharedScreen<frmSchedule>();
    ShowChildScreen(calendar);
    return calendar;
}

void RegisterSchedule()
{
    RegisterTool(QStringLiteral("ID_ScheduleManager"), [] { ShowSchedule(); });
}
