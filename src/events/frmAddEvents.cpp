/*
 * Builds the dialog that adds a run of events to one course, with the events, exclusions and
 * resources on three tabs. DoBtn_Click is the main path: RunSpec copies the form, PlanEventRun
 * works out the days, Course_AddEventRun stores events and bookings, and refused bookings are then
 * reported. Until that call the choices live in the controls. The course comes in through the Tag
 * of ExitBtn and the number of its stored events through the Tag of EventNo; the outcome goes out
 * through DialogResult, where 1 means that events were or may have been stored.
 */
#include "events/frmAddEvents.h"

#include "contacts/ContactODBC.h"
#include "contacts/frmSelectStaff.h"
#include "core/DbRetry.h"
#include "core/DecodeDateFunc.h"
#include "core/EventTreeKey.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/RightsAreas.h"
#include "core/TreeHelpers.h"
#include "courses/data/CourseModule.h"
#include "core/ResourceTree.h"
#include "events/frmAddExcludeDates.h"
#include "events/frmSelectFacilities.h"
#include "events/frmSelectVenues.h"
#include "platform/controls/Controls.h"
#include "platform/controls/DatePicker.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Index 0 is Monday, the same order as EventRunSpec::days and as QDate::dayOfWeek less one; the
// form's day arrays are indexed the same way.
const char* const kWeekdays[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const QString kTitle = QStringLiteral("Adding Event(s)");

QTimeEdit* makeTime(QWidget* parent, const QString& name)
{
    auto* t = Named(new QTimeEdit(parent), name);
    t->setDisplayFormat(QStringLiteral("HH:mm"));
    t->setTime(QTime(0, 0));
    return t;
}

// 09:05 becomes 905 and midnight 0, the HHMM form that TimePair takes.
qint32 hhmm(const QTimeEdit* t)
{
    return t->time().hour() * 100 + t->time().minute();
}

} // namespace

frmAddEvents::frmAddEvents(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAddEvents"));
    setWindowTitle(kTitle);
    TabStrip1 = Named(new ctl::TabWidget(this), QStringLiteral("TabStrip1"));
    TabStrip1->addTab(buildEventsTab(), QStringLiteral("Events"));
    TabStrip1->addTab(buildExclusionsTab(), QStringLiteral("Exclusions"));
    TabStrip1->addTab(buildResourcesTab(), QStringLiteral("Resources"));

    ProgressBar1 = Named(new QProgressBar(this), QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Progress"));
    ProgressBar1->hide();
    DoBtn = MakeButton(this, QStringLiteral("DoBtn"), QStringLiteral("Create &Events"));
    DoBtn->setEnabled(false);
    ExitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("&Cancel"));
    // Enter in a box must not press Cancel and lose what was entered.
    ExitBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ProgressBar1, 1);
    buttons->addStretch(0);
    buttons->addWidget(DoBtn);
    buttons->addWidget(ExitBtn);
    auto* main = new QVBoxLayout(this);
    main->addWidget(TabStrip1);
    main->addLayout(buttons);
    ctl::nameControlsFromLabels(this);

    connect(TabStrip1, &QTabWidget::currentChanged, this, [this] { TabStrip1_TabChange(); });
    connect(EDate, &ctl::DatePicker::valueChanged, this, [this] { EDate_Change(); });
    connect(RegEventChk, &QCheckBox::toggled, this, [this] { RegEventChk_Click(); });
    // toggled also reports ticks set by code, and EDate_Change relies on that to show the start
    // day's time boxes.
    for (QCheckBox* box : DayCheck)
        connect(box, &QCheckBox::toggled, this, [this] { DayCheck_Click(); });
    // The end times and the event count are acted on when the focus leaves them, which eventFilter
    // watches for.
    for (QTimeEdit* t : TimeTo)
        t->installEventFilter(this);
    connect(EventNo, &QLineEdit::textChanged, this, [this] { EventNo_Change(); });
    EventNo->installEventFilter(this);
    connect(NewDateBtn, &QPushButton::clicked, this, [this] { NewDateBtn_Click(); });
    connect(AddDate, &QPushButton::clicked, this, [this] { AddDate_Click(); });
    connect(DelEBtn, &QPushButton::clicked, this, [this] { DelEBtn_Click(); });
    connect(DoBtn, &QPushButton::clicked, this, [this] { DoBtn_Click(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });
    connect(ShowEventList, &QComboBox::currentIndexChanged, this, [this] { ShowEventList_Click(); });
    connect(ResourceList, &ctl::TreeView::itemSelectionChanged, this, [this] { ResourceList_Click(); });
    connect(AddResourceBtn, &QPushButton::clicked, this, [this] { AddResourceBtn_Click(); });
    connect(DeleteResourceBtn, &QPushButton::clicked, this, [this] { DeleteResourceBtn_Click(); });
    connect(SelectAllResourceBtn, &QPushButton::clicked, this, [this] { SelectAllResourceBtn_Click(); });
    connect(ExpandBtn, &QPushButton::clicked, this, [this] { ExpandBtn_Click(); });
    connect(CollaspeBtn, &QPushButton::clicked, this, [this] { CollaspeBtn_Click(); });
    // Comes after the connections: the start date set there ticks a weekday, and DayCheck_Click
    // has to hear of it.
    Form_Load();
}

frmAddEvents::~frmAddEvents() = default;

QWidget* frmAddEvents::buildEventsTab()
{
    auto* tab = new QWidget;
    EDate = Named(new ctl::DatePicker(tab), QStringLiteral("EDate"));
    EDate->setAllowEmpty(false);
    EDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    EventNo = MakeTextBox(tab, QStringLiteral("EventNo"), 4);
    // Up to four digits, so a run has at most 9999 events. Empty is allowed while typing;
    // EventNo_Validate turns it into 0 afterwards.
    EventNo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), EventNo));
    RegEventChk = Named(new QCheckBox(QStringLiteral("Use Regular Event Pattern"), tab), QStringLiteral("RegEventChk"));

    NoRegEventFrame = Named(new QGroupBox(tab), QStringLiteral("NoRegEventFrame"));
    TimeFrom[7] = makeTime(NoRegEventFrame, QStringLiteral("TimeFrom_7"));
    TimeTo[7] = makeTime(NoRegEventFrame, QStringLiteral("TimeTo_7"));
    auto* single = new QHBoxLayout(NoRegEventFrame);
    single->addWidget(
        MakeLabel(NoRegEventFrame, QStringLiteral("Label_15"), QStringLiteral("Start Time:"), TimeFrom[7]));
    single->addWidget(TimeFrom[7]);
    single->addWidget(MakeLabel(NoRegEventFrame, QStringLiteral("Label_16"), QStringLiteral("End Time:"), TimeTo[7]));
    single->addWidget(TimeTo[7]);
    single->addStretch(1);

    RegEventFrame = Named(
        new QGroupBox(QStringLiteral("Select which day(s) and times you would like the events on:"), tab),
        QStringLiteral("RegEventFrame"));
    auto* days = new QGridLayout(RegEventFrame);
    // Day i owns labels 2i + 1 and 2i + 2: Monday has 1 and 2, Sunday 13 and 14. DayCheck_Click
    // finds them by the same sum, so the numbering must change in both places.
    for (int i = 0; i < 7; ++i) {
        const QString day = QLatin1String(kWeekdays[i]);
        DayCheck[size_t(i)] = Named(new QCheckBox(day, RegEventFrame), QStringLiteral("DayCheck_%1").arg(i));
        TimeFrom[size_t(i)] = makeTime(RegEventFrame, QStringLiteral("TimeFrom_%1").arg(i));
        TimeTo[size_t(i)] = makeTime(RegEventFrame, QStringLiteral("TimeTo_%1").arg(i));
        Label[size_t(2 * i + 1)] = MakeLabel(RegEventFrame, QStringLiteral("Label_%1").arg(2 * i + 1),
                                             QStringLiteral("Start Time:"), TimeFrom[size_t(i)]);
        Label[size_t(2 * i + 2)] = MakeLabel(RegEventFrame, QStringLiteral("Label_%1").arg(2 * i + 2),
                                             QStringLiteral("End Time:"), TimeTo[size_t(i)]);
        // Seven pairs share their labels' words: the weekday tells them apart.
        TimeFrom[size_t(i)]->setAccessibleName(day + QStringLiteral(" Start Time"));
        TimeTo[size_t(i)]->setAccessibleName(day + QStringLiteral(" End Time"));
        days->addWidget(DayCheck[size_t(i)], i, 0);
        days->addWidget(Label[size_t(2 * i + 1)], i, 1);
        days->addWidget(TimeFrom[size_t(i)], i, 2);
        days->addWidget(Label[size_t(2 * i + 2)], i, 3);
        days->addWidget(TimeTo[size_t(i)], i, 4);
        // Hidden until the day is ticked. DayCheck_Click also takes a hidden box as the sign that
        // the day has just been ticked.
        for (QWidget* w :
             {static_cast<QWidget*>(TimeFrom[size_t(i)]), static_cast<QWidget*>(TimeTo[size_t(i)]),
              static_cast<QWidget*>(Label[size_t(2 * i + 1)]), static_cast<QWidget*>(Label[size_t(2 * i + 2)])})
            w->hide();
    }
    EventFollow = MakeDropList(RegEventFrame, QStringLiteral("EventFollow"));
    days->addWidget(MakeLabel(RegEventFrame, QStringLiteral("Label_17"), QStringLiteral("Events happen:"), EventFollow),
                    7, 0);
    days->addWidget(EventFollow, 7, 1, 1, 2);
    RegEventFrame->hide();

    auto* form = new QGridLayout;
    form->addWidget(MakeLabel(tab, QStringLiteral("Label_18"), QStringLiteral("Start Date:"), EDate), 0, 0);
    form->addWidget(EDate, 0, 1);
    form->addWidget(MakeLabel(tab, QStringLiteral("Label_19"), QStringLiteral("Number of events:"), EventNo), 1, 0);
    form->addWidget(EventNo, 1, 1);
    form->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(form);
    layout->addWidget(RegEventChk);
    layout->addWidget(NoRegEventFrame);
    layout->addWidget(RegEventFrame);
    layout->addStretch(1);
    return tab;
}

QWidget* frmAddEvents::buildExclusionsTab()
{
    auto* tab = new QWidget;
    ExcludeList = MakeDropList(tab, QStringLiteral("ExcludeList"));
    AddDate = MakeButton(tab, QStringLiteral("AddDate"), QStringLiteral("Add"));
    NewDateBtn = MakeButton(tab, QStringLiteral("NewDateBtn"), QStringLiteral("New"));
    DelEBtn = MakeButton(tab, QStringLiteral("DelEBtn"), QStringLiteral("Remove Exclusion"));
    // Off until there is something to act on: fillExcludeList turns Add on, and the first listed
    // range turns Remove on.
    AddDate->setEnabled(false);
    DelEBtn->setEnabled(false);
    Exclusions = Named(new ctl::ListView(tab), QStringLiteral("Exclusions"));
    Exclusions->setRootIsDecorated(false);
    Exclusions->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Exclusions->setAccessibleName(QStringLiteral("Exclusions"));
    auto* note = MakeLabel(tab, QStringLiteral("Label6"),
                           QStringLiteral("Informs the Regular Event Pattern to skip the dates in the exclude list, it "
                                          "will continue until it can find the next valid day."));
    note->setWordWrap(true);
    auto* row = CaptionDropList(ExcludeList, QStringLiteral("Exclusion dates"));
    row->addWidget(AddDate);
    row->addWidget(NewDateBtn);
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(row);
    layout->addWidget(Exclusions, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    bottom->addWidget(DelEBtn);
    layout->addLayout(bottom);
    return tab;
}

QWidget* frmAddEvents::buildResourcesTab()
{
    auto* tab = new QWidget;
    ShowEventList = MakeDropList(tab, QStringLiteral("ShowEventList"));
    NameDropList(ShowEventList, QStringLiteral("Show"));
    ResourceList = Named(new ctl::TreeView(tab), QStringLiteral("ResourceList"));
    ResourceList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ResourceList->setHeaderHidden(true);
    ResourceList->setAccessibleName(QStringLiteral("Resources"));
    // The hidden master holds the whole set of bookings; ResourceList is a view of it, narrowed by
    // ShowEventList.
    MasterResourceList = Named(new ctl::TreeView(tab), QStringLiteral("MasterResourceList"));
    // Several nodes must be able to stay selected at once, because the selection in this hidden
    // tree tells the pickers which nodes to book under.
    MasterResourceList->setSelectionMode(QAbstractItemView::MultiSelection);
    MasterResourceList->hide();
    AddResourceBtn = MakeButton(tab, QStringLiteral("AddResourceBtn"), QStringLiteral("Add Staff"));
    DeleteResourceBtn = MakeButton(tab, QStringLiteral("DeleteResourceBtn"), QStringLiteral("Remove Staff"));
    SelectAllResourceBtn = MakeButton(tab, QStringLiteral("SelectAllResourceBtn"), QStringLiteral("Select All Staff"));
    ExpandBtn = MakeButton(tab, QStringLiteral("ExpandBtn"), QStringLiteral("+"));
    ExpandBtn->setAccessibleName(QStringLiteral("Expand all"));
    CollaspeBtn = MakeButton(tab, QStringLiteral("CollaspeBtn"), QStringLiteral("-"));
    CollaspeBtn->setAccessibleName(QStringLiteral("Collapse all"));
    m_tree = std::make_unique<restree::ResourceTree>(*MasterResourceList, *ResourceList);

    auto* top = new QHBoxLayout;
    top->addWidget(ShowEventList, 1);
    top->addWidget(ExpandBtn);
    top->addWidget(CollaspeBtn);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddResourceBtn);
    buttons->addWidget(DeleteResourceBtn);
    buttons->addWidget(SelectAllResourceBtn);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(top);
    layout->addWidget(ResourceList, 1);
    layout->addWidget(MasterResourceList);
    layout->addLayout(buttons);
    return tab;
}

// Called once, by the constructor, so nothing is cleared first: a second call would add the nodes
// and entries again.
void frmAddEvents::Form_Load()
{
    m_lastStart = QTime(0, 0);
    m_lastEnd = QTime(0, 0);
    // The run's one root stands for every event it makes.
    using restree::NodeKey;
    // The events have no numbers yet, so the root and its groups are keyed with 0. The root goes
    // in first, since the groups name it as their parent.
    const QString root = NodeKey::event(0).text();
    MasterResourceList->addNode(QString(), root, QStringLiteral("All Events have"), QStringLiteral("closed"),
                                QStringLiteral("open"));
    MasterResourceList->addNode(root, NodeKey::group(QLatin1Char('F'), 0).text(), QStringLiteral("Facilities"),
                                QStringLiteral("facilities"), QString());
    MasterResourceList->addNode(root, NodeKey::group(QLatin1Char('S'), 0).text(), QStringLiteral("Staff"),
                                QStringLiteral("staff"), QString());
    MasterResourceList->addNode(root, NodeKey::group(QLatin1Char('V'), 0).text(), QStringLiteral("Venues"),
                                QStringLiteral("venues"), QString());
    MasterResourceList->node(root)->setExpanded(true);
    {
        const QSignalBlocker quiet(ShowEventList);
        ShowEventList->addEntry(QStringLiteral("All Items"), 0);
        ShowEventList->addEntry(QStringLiteral("Facilities Only"), 'F');
        ShowEventList->addEntry(QStringLiteral("Staff Only"), 'S');
        ShowEventList->addEntry(QStringLiteral("Venues Only"), 'V');
    }
    ShowEventList->setListIndex(0);
    // Called outright, as setListIndex reports nothing if entry 0 is already current.
    ShowEventList_Click();

    Exclusions->setColumns(
        {QStringLiteral("Reference ID"), QStringLiteral("Exclude From"), QStringLiteral("Exclude To")});
    // The entry's number is the period in days that RunSpec passes on. Monthly means four weeks,
    // which keeps the weekday: a run on Monday 1 January goes on with Monday 29 January.
    EventFollow->addEntry(QStringLiteral("Weekly"), 7);
    EventFollow->addEntry(QStringLiteral("Fortnightly"), 14);
    EventFollow->addEntry(QStringLiteral("Monthly"), 28);
    EventFollow->setListIndex(0);
    EDate->setValue(QDate::currentDate());
    // Needed when the picker already showed today and so reported no change; running it twice
    // gives the same ticks.
    EDate_Change();
    ApplyUserRights();
}

void frmAddEvents::ApplyUserRights()
{
    // The right limits making new exclusion dates; existing ones can still be added to the run.
    NewDateBtn->setEnabled(GetSecurityRight(RightsArea::ExclusionDates) >= 2);
}

qint32 frmAddEvents::courseRef() const
{
    // The course is handed over in the Cancel button's Tag property. Unset, it reads as 0.
    return ExitBtn->property("Tag").toString().toInt();
}

// ---------------------------------------------------------------- the run

void frmAddEvents::EDate_Change()
{
    // dayOfWeek runs from 1 to 7, so a Wednesday gives 2. Without a valid date -1 matches no box:
    // all are unticked and enabled.
    const int start = EDate->value().isValid() ? EDate->value().dayOfWeek() - 1 : -1;
    for (int i = 0; i < 7; ++i) {
        // A new start date drops the other ticks. The start's own day is ticked and locked, in
        // line with the pattern rule of EventRunSpec.
        DayCheck[size_t(i)]->setChecked(i == start);
        DayCheck[size_t(i)]->setEnabled(i != start);
    }
}

void frmAddEvents::DayCheck_Click()
{
    for (int i = 0; i < 7; ++i) {
        const size_t d = size_t(i);
        const bool ticked = DayCheck[d]->isChecked();
        // isHidden tells whether the box itself was hidden. isVisible would also be false while
        // the frame or the tab is not showing, and the times of days ticked earlier would be
        // overwritten.
        if (ticked && TimeFrom[d]->isHidden()) {
            TimeFrom[d]->setTime(m_lastStart);
            TimeTo[d]->setTime(m_lastEnd);
        }
        for (QWidget* w : {static_cast<QWidget*>(TimeFrom[d]), static_cast<QWidget*>(TimeTo[d]),
                           static_cast<QWidget*>(Label[2 * d + 1]), static_cast<QWidget*>(Label[2 * d + 2])})
            w->setVisible(ticked);
    }
}

void frmAddEvents::RegEventChk_Click()
{
    // The hidden frame keeps its values, so ticking and unticking loses nothing.
    RegEventFrame->setVisible(RegEventChk->isChecked());
    NoRegEventFrame->setVisible(!RegEventChk->isChecked());
}

bool frmAddEvents::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Left, even unchanged: an empty box reads 0.
        if (watched == EventNo)
            EventNo_Validate();
        for (int i = 0; i < 8; ++i)
            if (watched == TimeTo[size_t(i)])
                TimeTo_LostFocus(i);
    }
    return QDialog::eventFilter(watched, event);
}

// Puts a pair in order: 12:30 to 09:05 becomes 09:05 to 12:30, and equal times stay. A pair
// therefore lies within one day; 22:00 to 02:00 turns into 02:00 to 22:00. DoBtn_Click runs it for
// all eight pairs as well.
void frmAddEvents::TimeTo_LostFocus(int index)
{
    QTimeEdit* from = TimeFrom[size_t(index)];
    QTimeEdit* to = TimeTo[size_t(index)];
    // Remembered for the next weekday ticked, which starts with this end time.
    m_lastEnd = to->time();
    if (from->time() > to->time()) {
        const QTime start = to->time();
        to->setTime(from->time());
        from->setTime(start);
        m_lastStart = from->time();
        m_lastEnd = to->time();
    }
}

void frmAddEvents::EventNo_Change()
{
    DoBtn->setEnabled(LeadingNumber(EventNo->text()) != 0);
}

void frmAddEvents::EventNo_Validate()
{
    if (EventNo->text().isEmpty())
        EventNo->setText(QStringLiteral("0"));
}

void frmAddEvents::TabStrip1_TabChange()
{
    // Tab 1 is Exclusions, by the order of addTab in the constructor. The list is filled anew at
    // each visit because it depends on the start date, which may have changed.
    if (TabStrip1->currentIndex() == 1)
        fillExcludeList();
}

void frmAddEvents::fillExcludeList()
{
    Course_FillExclusionDates2(*ExcludeList, DateToLong(EDate->value()));
    AddDate->setEnabled(ExcludeList->count() > 0);
}

void frmAddEvents::NewDateBtn_Click()
{
    auto* dialog = SharedScreen<frmAddExcludeDates>();
    dialog->Form_Load();
    dialog->setWarn(false);
    // DialogResult is shared between the dialogs, so it is cleared first; an old value would look
    // like a saved date. What this dialog leaves there does not reach the opener, as reject and
    // DoBtn_Click set it again.
    DialogResult = 0;
    dlg::showModal(dialog);
    if (DialogResult > 0)
        fillExcludeList();
}

void frmAddEvents::AddDate_Click()
{
    ExclusionDateRow range;
    // The range is fetched by the entry's number; with no entry chosen, or nothing fetched, the
    // list stays as it is.
    if (ExcludeList->listIndex() < 0 || !Course_GetExclusionDate(ExcludeList->currentData32(), range))
        return;
    const QDate from = LongToDate(range.dateFrom);
    const QDate to = LongToDate(range.dateTo);
    // A range with the same first day is replaced, never listed twice.
    for (ctl::ListItem* row : Exclusions->items())
        if (row->tag().toList().value(0).toDate() == from)
            delete row;
    const QString fromText = LongToDateString(range.dateFrom);
    const QString toText = LongToDateString(range.dateTo);
    // The reference only where reference texts are shown.
    ctl::ListItem* row = Exclusions->addItem(fromText + QLatin1Char(' ') + toText,
                                             ShowIDs == 1 ? range.reference : QString());
    row->setSubItem(1, fromText);
    row->setSubItem(2, toText);
    // RunSpec reads the dates from the tag; the columns are just text for the user.
    row->setTag(QVariantList{from, to});
    if (Exclusions->count() == 1) {
        DelEBtn->setEnabled(true);
        Exclusions->setSelectedItem(row);
    }
}

void frmAddEvents::DelEBtn_Click()
{
    for (ctl::ListItem* row : Exclusions->items()) {
        // Each selected range is asked about by itself; a No takes it out of the selection and
        // goes on to the next.
        if (!row->isSelected())
            continue;
        if (dlg::messageBox(QStringLiteral("Okay to delete exclusion ") + row->subItem(1) + QStringLiteral(" - ")
                                + row->subItem(2),
                            dlg::YesNo | dlg::Question, QStringLiteral("Confirm Deletion"))
            == dlg::Yes)
            delete row;
        else
            row->setSelected(false);
    }
    if (Exclusions->count() == 0)
        DelEBtn->setEnabled(false);
}

// Copies the form into a plain value, so PlanEventRun needs no controls. Everything is copied
// whichever pattern is chosen: the pairs of unticked days and the exclusions go along, and
// spec.regular decides what counts.
EventRunSpec frmAddEvents::RunSpec() const
{
    EventRunSpec spec;
    spec.start = EDate->value();
    spec.count = LeadingNumber(EventNo->text());
    spec.regular = RegEventChk->isChecked();
    for (size_t d = 0; d < 7; ++d)
        spec.days[d] = DayCheck[d]->isChecked();
    spec.periodDays = EventFollow->currentData32();
    for (ctl::ListItem* row : Exclusions->items()) {
        const QVariantList dates = row->tag().toList();
        spec.exclusions.append({dates.value(0).toDate(), dates.value(1).toDate()});
    }
    for (size_t i = 0; i < 8; ++i)
        spec.times[i] = {hhmm(TimeFrom[i]), hhmm(TimeTo[i])};
    return spec;
}

// Called when a write may or may not have reached the database. From then on the dialog reports a
// possible change to its opener, even if it is cancelled later. Until the count has been read,
// m_mustReadAgain keeps DoBtn_Click from adding anything.
bool frmAddEvents::readAgainAfterDoubt()
{
    m_mayBeStored = true;
    DialogResult = 1;
    // -1 stands for not read: a count still negative after the attempt is treated like a failed
    // one, not as an empty course.
    qint32 events = -1;
    m_mustReadAgain = !ReadAgainAfterDoubt([&] { events = Course_EventCount(courseRef()); }) || events < 0;
    if (m_mustReadAgain) {
        dlg::messageBox(QStringLiteral("The course's events could not be read again yet. Adding Events reads them "
                                       "again before anything is stored."),
                        dlg::OkOnly | dlg::Exclamation, kTitle);
        return false;
    }
    // The course's events as stored decide, as at opening, whether the next run asks first.
    EventNo->setProperty("Tag", QString::number(events));
    // A count cannot tell earlier events from those of the run, so the user is asked to look; a
    // count of 0 settles it.
    dlg::messageBox(events == 0 ? QStringLiteral("The course's events have been read again: it has none stored, so "
                                                 "the run was not stored.")
                                : QStringLiteral("The course's events have been read again: it has %1 stored, and the "
                                                 "run may be among them. Look at them before adding the run again; "
                                                 "adding it asks first whether to delete them.")
                                      .arg(events),
                    dlg::OkOnly | dlg::Information, kTitle);
    return true;
}

void frmAddEvents::DoBtn_Click()
{
    // Nothing is added against a count of events that may no longer be so.
    if (m_mustReadAgain) {
        // This press only reads again, even when the reading succeeds. The user sees the result
        // and presses once more to add.
        readAgainAfterDoubt();
        return;
    }
    // Leaving an end time orders its pair, but a start time changed afterwards does not, so the
    // pairs are ordered once more before they are planned.
    for (int i = 0; i < 8; ++i)
        TimeTo_LostFocus(i);
    // Planned in full before the question about deleting, so a refused run has changed nothing and
    // asked nothing.
    const EventRunPlan plan = PlanEventRun(RunSpec());
    if (plan.outcome != EventRunPlan::Planned) {
        dlg::messageBox(EventRunRefusalText(plan.outcome), dlg::OkOnly | dlg::Exclamation, kTitle);
        return;
    }
    // The tag counts the course's events: any but "0" means there are some to keep or replace.
    bool replace = true;
    // With no events counted there is no question and replace stays true. Otherwise No is the
    // default button, so a stray Enter keeps the events, and the run is added to them.
    if (LeadingNumber(EventNo->property("Tag").toString()) != 0)
        replace = dlg::messageBox(QStringLiteral("Delete all current events?"),
                                  dlg::YesNo | dlg::Question | dlg::DefaultButton2, QStringLiteral("Question"))
                  == dlg::Yes;

    QList<RunEvent> events;
    for (const PlannedEvent& e : plan.events)
        events.append({DateToLong(e.date), e.timeFrom, e.timeTo});
    // The positions in this list matter: result.refused names resources by them, and
    // BookEventResources builds the same list again from the unchanged tree.
    const QList<RunResource> resources = RunResources();
    EventRunResult result;
    {
        // The braces end the wait cursor before a message can open.
        WaitCursor wait;
        ProgressBar1->setRange(0, int(events.size()));
        ProgressBar1->setValue(0);
        ProgressBar1->show();
        result = Course_AddEventRun(courseRef(), replace, events, resources,
                                    [this](qsizetype i) { ProgressBar1->setValue(int(i)); });
        ProgressBar1->hide();
    }
    if (!result.written) {
        // If it is unknown whether the write went through, the count is read again. If it failed
        // outright, just an earlier doubt still counts as a change. Either way the dialog stays
        // open with its entries.
        if (result.mayBeStored)
            readAgainAfterDoubt();
        else
            DialogResult = m_mayBeStored ? 1 : 0;
        return;
    }
    // Refused bookings are reported once the run is stored, one message an event.
    for (qsizetype i = 0; i < result.refused.size(); ++i) {
        // Entry i belongs to event i + 1 of the run, so refusals of the third event are shown as
        // Event 3. That is the place in the run, not a stored EventNo.
        const QString lines = BookEventResources(result.refused[i]);
        if (!lines.isEmpty())
            dlg::messageBox(QStringLiteral("Unable to book one or more items on Event ") + QString::number(i + 1)
                                + QLatin1Char('\n') + lines,
                            dlg::OkOnly | dlg::Exclamation, QStringLiteral("Event bookings"));
    }
    DialogResult = 1;
    accept();
}

void frmAddEvents::ExitBtn_Click()
{
    reject();
}

void frmAddEvents::reject()
{
    // Cancel, Escape and the title bar all come through here, so the result is set in this one
    // place. It stays 1 once a run may have been stored.
    DialogResult = m_mayBeStored ? 1 : 0;
    QDialog::reject();
}

// ---------------------------------------------------------------- the "Resources" tab

QList<RunResource> frmAddEvents::RunResources(QStringList* names) const
{
    QList<RunResource> out;
    // Bookings are taken from the hidden master, so a narrowed view leaves none out. A name is
    // appended together with its resource, which keeps names[i] beside out[i].
    for (const ctl::TreeNode* node : MasterResourceList->nodes()) {
        using restree::NodeKey;
        const NodeKey key = NodeKey::parse(node->keyView());
        RunResource r;
        r.ref = key.ref;
        switch (key.kind) {
        case NodeKey::Kind::Facility: r.kind = BookedResource::Facility; break;
        case NodeKey::Kind::Venue: r.kind = BookedResource::Venue; break;
        case NodeKey::Kind::Staff:
            r.kind = BookedResource::Staff;
            r.roleTypeRef = key.roleRef;
            break;
        default: continue; // the root, a group or a role books nothing
        }
        out.append(r);
        if (names)
            names->append(node->text());
    }
    return out;
}

// Books nothing: it turns the positions of refused resources into lines for the message. With a
// facility Hall, a staff member Smith and a venue Room in the list, refused 0 and 2 give
// Facility:Hall and Venue:Room.
QString frmAddEvents::BookEventResources(const QList<qsizetype>& refused) const
{
    QStringList names;
    const QList<RunResource> resources = RunResources(&names);
    QString lines;
    for (qsizetype r : refused) {
        if (r < 0 || r >= resources.size())
            continue;
        const BookedResource kind = resources[r].kind;
        lines += (kind == BookedResource::Facility ? QStringLiteral("Facility:")
                  : kind == BookedResource::Staff  ? QStringLiteral("Staff:")
                                                   : QStringLiteral("Venue:"))
                 + names[r] + QLatin1Char('\n');
    }
    return lines;
}

void frmAddEvents::RefreshResourceList()
{
    // The entry's number is 0 for all items or the letter of the one group to show.
    m_tree->filter(ShowEventList->currentData32(), true);
}

void frmAddEvents::ShowEventList_Click()
{
    RefreshResourceList();
    if (ResourceList->nodeCount() > 0)
        m_tree->selectFirst();
    ResourceList_Click();
}

void frmAddEvents::ResourceList_Click()
{
    // trimSelection can change the selection itself, and without the block that would call this
    // method again from inside.
    const QSignalBlocker quiet(ResourceList);
    const restree::Selection s = m_tree->trimSelection();
    // FocusLetter keeps the last kind through an empty selection; the add, remove and select-all
    // buttons act by it.
    if (s.kind != restree::NothingSelected)
        FocusLetter = s.kind;
    const restree::Buttons b = restree::ButtonsFor(s);
    // The root books nothing, so its selection hides all three buttons.
    const bool root = FocusLetter == restree::EventKind;
    AddResourceBtn->setVisible(!root && s.kind != restree::NothingSelected);
    SelectAllResourceBtn->setVisible(!root && s.kind != restree::NothingSelected);
    if (!root && !b.add.isEmpty()) {
        AddResourceBtn->setText(b.add);
        SelectAllResourceBtn->setText(b.selectAll);
    }
    if (!b.remove.isEmpty())
        DeleteResourceBtn->setText(b.remove);
    DeleteResourceBtn->setVisible(!root && !b.remove.isEmpty());
}

void frmAddEvents::AddResourceBtn_Click()
{
    const int before = MasterResourceList->nodeCount();
    if (before > 0) {
        const QSignalBlocker quiet(MasterResourceList);
        // The pickers add under the nodes selected in the master, so the selection of the visible
        // tree is carried over first.
        m_tree->copySelectionToMaster();
    }
    switch (FocusLetter) {
    case restree::FacilityKind: SelectFacilities(*MasterResourceList); break;
    case restree::StaffKind:
    case restree::RoleKind: SelectStaff(*MasterResourceList); break;
    case restree::VenueKind: SelectVenues(*MasterResourceList); break;
    default: return;
    }
    // More nodes than before means something was picked; otherwise the view is left as it is.
    if (MasterResourceList->nodeCount() > before)
        RefreshResourceList();
}

void frmAddEvents::DeleteResourceBtn_Click()
{
    if (ResourceList->selectedItems().isEmpty())
        return;
    {
        // Removing can change the selection several times; blocked, the buttons are worked out
        // once, after the block ends. No question is asked, as nothing here is stored yet.
        const QSignalBlocker quiet(ResourceList);
        m_tree->removeSelected(FocusLetter);
    }
    ResourceList_Click();
}

void frmAddEvents::SelectAllResourceBtn_Click()
{
    if (ResourceList->nodeCount() == 0)
        return;
    {
        const QSignalBlocker quiet(ResourceList);
        m_tree->selectAll(FocusLetter);
    }
    ResourceList_Click();
}

void frmAddEvents::ExpandBtn_Click()
{
    if (ResourceList->nodeCount() == 0)
        return;
    WaitCursor wait;
    ExpandAllNodes(ResourceList);
    ResourceList_Click();
}

void frmAddEvents::CollaspeBtn_Click()
{
    if (ResourceList->nodeCount() == 0)
        return;
    WaitCursor wait;
    CollapseAllNodes(ResourceList);
    ResourceList_Click();
}

void RegisterEventRuns()
{
    // Everything of a run lives only while the dialog is open: each opening starts afresh.
    RegisterScreen(QStringLiteral("frmAddEvents"), []() -> QDialog* {
        auto* dialog = new frmAddEvents;
        // The dialog deletes itself on closing, so its opener has to take the outcome from
        // DialogResult and not from the dialog.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        TrackScreen(dialog);
        return dialog;
    });
}
