/*
 * Lets the user pick one assessment from a list filtered by type and period. The constructor sets
 * up the filters and fills the list once, and each later change of a filter fills it again through
 * fill. A click on the list enables copying, and CopyBtn_Click leaves the chosen key in
 * DialogResult for the opener to read after the modal run. The opener has to clear DialogResult
 * beforehand, because leaving by the exit button does not touch it.
 */
#include "awards/frmCopyGrade.h"

#include "core/DecodeDateFunc.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/MiscModule.h"
#include "courses/data/CourseModule.h"
#include "platform/controls/Controls.h"
#include "platform/controls/DatePicker.h"

#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmCopyGrade::frmCopyGrade(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCopyGrade"));
    setWindowTitle(QStringLiteral("Copy previous defined grades to "));
    SubjectList = MakeDropList(this, QStringLiteral("SubjectList"));
    FromDate = Named(new ctl::DatePicker(this), QStringLiteral("FromDate"));
    ToDate = Named(new ctl::DatePicker(this), QStringLiteral("ToDate"));
    for (ctl::DatePicker* picker : {FromDate, ToDate}) {
        picker->setAllowEmpty(false);
        // The dialog watches the pickers for loss of focus, so the list is filled when a date is
        // finished and not at every step of its entry.
        picker->installEventFilter(this);
    }
    AssessmentView = Named(new ctl::ListView(this), QStringLiteral("AssessmentView"));
    AssessmentView->setAccessibleName(QStringLiteral("Assessments"));
    CopyBtn = MakeButton(this, QStringLiteral("CopyBtn"), QStringLiteral("&Copy"));
    CanBtn = MakeButton(this, QStringLiteral("CanBtn"), QStringLiteral("E&xit"));
    for (QPushButton* b : {CopyBtn, CanBtn})
        b->setAutoDefault(false);

    auto* choice = new QGridLayout;
    choice->addWidget(MakeLabel(this, QStringLiteral("Label3"), QStringLiteral("Subject type:"), SubjectList), 0, 0);
    choice->addWidget(SubjectList, 0, 1);
    choice->addWidget(MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Show assessments from:"), FromDate), 1,
                      0);
    choice->addWidget(FromDate, 1, 1);
    choice->addWidget(MakeLabel(this, QStringLiteral("Label2"), QStringLiteral("and up to:"), ToDate), 1, 2);
    choice->addWidget(ToDate, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CopyBtn);
    buttons->addWidget(CanBtn);
    auto* main = new QVBoxLayout(this);
    main->addLayout(choice);
    main->addWidget(AssessmentView, 1);
    main->addLayout(buttons);

    ctl::nameControlsFromLabels(this);
    // Form_Load
    AssessmentView->setColumns({QStringLiteral("Description"), QStringLiteral("Subject"), QStringLiteral("Type"),
                                QStringLiteral("Award"), QStringLiteral("Venue"), QStringLiteral("Date From"),
                                QStringLiteral("Date To")});
    const QDate today = QDate::currentDate();
    // The period starts as the last 365 days up to today.
    FromDate->setValue(today.addDays(-365));
    ToDate->setValue(today);
    Course_FillComboByKind(7, *SubjectList);
    // Only the placeholder type goes: the empty entry for every type takes its place.
    if (SubjectList->count() > 0 && SubjectList->entryData(0) == 1
        && SubjectList->itemText(0) == SelectOrTypeNewLabel())
        SubjectList->removeItem(0);
    // Key 0 is what fill passes on for every type. It is inserted after the placeholder is
    // removed, so it becomes index 0 and the first choice.
    SubjectList->insertItem(0, QString(), QVariant::fromValue<qint32>(0));
    SubjectList->setListIndex(0);
    CopyBtn->setEnabled(false);
    // Filled before the signals are connected, so setting up the filters does not start further
    // reads.
    fill();

    connect(SubjectList, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { SubjectList_Click(); });
    connect(AssessmentView, &QTreeWidget::itemClicked, this, [this] { AssessmentView_Click(); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { CopyBtn_Click(); });
    connect(CanBtn, &QPushButton::clicked, this, [this] { reject(); });
}

void frmCopyGrade::fill()
{
    // The pickers' own dates, never their text.
    Assessments(*AssessmentView, SubjectList->currentData32(), DateToLong(FromDate->value()),
                DateToLong(ToDate->value()));
}

void frmCopyGrade::SubjectList_Click()
{
    fill();
}

// Takes a period entered backwards as meant the other way round: from 10 June to 3 June becomes 3
// June to 10 June. Equal dates stay as they are, and the list is filled in either case.
void frmCopyGrade::Date_LostFocus()
{
    const QDate from = FromDate->value();
    const QDate to = ToDate->value();
    if (from.isValid() && to.isValid() && to < from) {
        // Silenced during the swap, so nobody listening sees the moment when both pickers hold the
        // same date.
        const QSignalBlocker blockFrom(FromDate), blockTo(ToDate);
        FromDate->setValue(to);
        ToDate->setValue(from);
    }
    fill();
}

// Turns copying on after the first click in a filled list. A later refill leaves the button
// enabled, which is why CopyBtn_Click looks for a selected row itself.
void frmCopyGrade::AssessmentView_Click()
{
    if (AssessmentView->count() > 0)
        CopyBtn->setEnabled(true);
}

void frmCopyGrade::CopyBtn_Click()
{
    const ctl::ListItem* row = AssessmentView->selectedItem();
    // A list refilled since the click may hold no chosen row: nothing is handed back then.
    if (!CopyBtn->isEnabled() || !row)
        return;
    // The row key carries one leading character before the number, so "x42" would give 42. It is
    // stored before accept, since the opener reads DialogResult as soon as the modal run returns.
    DialogResult = row->key().mid(1).toInt();
    accept();
}

bool frmCopyGrade::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: it still goes on to the picker, which needs it for its own focus
    // handling.
    if (event->type() == QEvent::FocusOut && (watched == FromDate || watched == ToDate))
        Date_LostFocus();
    return QDialog::eventFilter(watched, event);
}
