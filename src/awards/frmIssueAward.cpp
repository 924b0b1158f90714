/*
 * Runs the award dialog as two lists, candidates above and approved recipients below. The chosen
 * option decides what fills the candidate and award lists; ticked candidates are then copied into
 * the approved list with the award and date of that moment. An approved row carries what issuing
 * needs in its key and texts, so it stays valid while the upper lists are refilled. Issuing walks
 * those rows, drops the ones recorded and leaves the rest for another try, then hands on the
 * recipients. The constructor makes its fills before it checks an option, as that shows the first
 * lists.
 */
#include "awards/frmIssueAward.h"

#include "contacts/ContactModule.h"
#include "contacts/frmSelectContacts.h"
#include "core/DecodeDateFunc.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/RefTable.h"
#include "core/RightsAreas.h"
#include "courses/data/CourseModule.h"
#include "platform/controls/Controls.h"
#include "platform/controls/DatePicker.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr qint32 kCoursesKind = 0;
constexpr qint32 kAwardsKind = 9;

// The parts of an approved row's key: "?" ContactRef ["!" CourseRef] "!" AwardRef.
qint32 contactOf(const QString& key)
{
    // Drops the leading "?" and takes the first part, so "?12", "?12!7" and "?12!3!7" all give 12.
    // toInt gives 0 where that part is no number.
    return key.mid(1).section(QLatin1Char('!'), 0, 0).toInt();
}

qint32 awardOf(const QString& key)
{
    // Counts from the end because the course part may be absent: "?12!7" and "?12!3!7" both give
    // 7. A candidate's own key has no award part, so this is for approved rows.
    return key.section(QLatin1Char('!'), -1).toInt();
}

// "5/3/2024" read day first whatever the locale; 0 for a text that is no date.
qint32 rowDate(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return 0;
    // QDate takes year, month, day, so the parts go in backwards. A part that is no number becomes
    // 0, which makes the date invalid and the result 0.
    const QDate date(parts[2].toInt(), parts[1].toInt(), parts[0].toInt());
    return date.isValid() ? DateToLong(date) : 0;
}

// Has to keep the order and the slashes that rowDate splits on: 5 March 2024 is written "5/3/2024"
// and read back as the same day.
QString dateText(const QDate& date)
{
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

} // namespace

frmIssueAward::frmIssueAward(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmIssueAward"));
    setWindowTitle(QStringLiteral("Issue Awards"));

    auto* frame = Named(new QGroupBox(QStringLiteral("Select Candidates"), this), QStringLiteral("Frame1"));
    const char* const captions[3] = {"By Assessment:", "By Course:", "By Award:"};
    // The shared parent makes the three buttons exclusive, which lets chosenOption stop at the
    // first one checked.
    for (int i = 0; i < 3; ++i)
        CertOpt[i] = Named(new QRadioButton(QLatin1String(captions[i]), frame), QStringLiteral("CertOpt_%1").arg(i));
    ExamList = MakeDropList(frame, QStringLiteral("ExamList"));
    CourseList = MakeDropList(frame, QStringLiteral("CourseList"));
    CertList = MakeDropList(frame, QStringLiteral("CertList"));
    // Each list is read by the caption of the option beside it.
    NameDropList(ExamList, QStringLiteral("By Assessment"));
    NameDropList(CourseList, QStringLiteral("By Course"));
    NameDropList(CertList, QStringLiteral("By Award"));
    awardLabel[1] = MakeLabel(frame, QStringLiteral("awardLabel_1"), QStringLiteral("(manually select award)"));
    awardLabel[0] = MakeLabel(frame, QStringLiteral("awardLabel_0"), QStringLiteral("(manually select candidates)"));
    IssueDate = Named(new ctl::DatePicker(frame), QStringLiteral("IssueDate"));
    // An empty date would be written as "0/0/0" by dateText and read back as 0 by rowDate.
    IssueDate->setAllowEmpty(false);
    auto* choose = new QGridLayout(frame);
    choose->addWidget(CertOpt[0], 0, 0);
    choose->addWidget(ExamList, 0, 1);
    choose->addWidget(CertOpt[1], 1, 0);
    choose->addWidget(CourseList, 1, 1);
    choose->addWidget(awardLabel[1], 1, 2);
    choose->addWidget(CertOpt[2], 2, 0);
    choose->addWidget(CertList, 2, 1);
    choose->addWidget(awardLabel[0], 2, 2);
    choose->addWidget(MakeLabel(frame, QStringLiteral("Label4"), QStringLiteral("Issue Date:"), IssueDate), 3, 0);
    choose->addWidget(IssueDate, 3, 1);

    ContactInfo = Named(new ctl::ListView(this), QStringLiteral("ContactInfo"));
    // Ticks, not the selection, decide whom EnrollBtn_Click approves; the approved list below goes
    // by selection, for RemBtn_Click.
    ContactInfo->setCheckboxes(true);
    AwardInfo = Named(new ctl::ListView(this), QStringLiteral("AwardInfo"));
    AwardInfo->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SelectBtn = MakeButton(this, QStringLiteral("SelectBtn"), QStringLiteral("&Select Contacts..."));
    SelectAllBtn = MakeButton(this, QStringLiteral("SelectAllBtn"), QStringLiteral("Select All"));
    ResetBtn = MakeButton(this, QStringLiteral("ResetBtn"), QStringLiteral("Reset"));
    EnrollBtn = MakeButton(this, QStringLiteral("EnrollBtn"), QStringLiteral("&Add Candidates to Award List"));
    RemBtn = MakeButton(this, QStringLiteral("RemBtn"), QStringLiteral("&Remove"));
    ClearBtn = MakeButton(this, QStringLiteral("ClearBtn"), QStringLiteral("&Clear"));
    OkBtn = MakeButton(this, QStringLiteral("OkBtn"), QStringLiteral("&ISSUE"));
    CanBtn = MakeButton(this, QStringLiteral("CanBtn"), QStringLiteral("&Close"));
    // In a QDialog, Enter can press an auto-default button, which here might issue awards or close
    // the dialog unasked.
    for (QPushButton* b : {SelectBtn, SelectAllBtn, ResetBtn, EnrollBtn, RemBtn, ClearBtn, OkBtn, CanBtn})
        b->setAutoDefault(false);

    auto* candidateButtons = new QHBoxLayout;
    for (QPushButton* b : {SelectBtn, SelectAllBtn, ResetBtn})
        candidateButtons->addWidget(b);
    candidateButtons->addStretch(1);
    candidateButtons->addWidget(EnrollBtn);
    auto* awardButtons = new QHBoxLayout;
    awardButtons->addWidget(RemBtn);
    awardButtons->addWidget(ClearBtn);
    awardButtons->addStretch(1);
    awardButtons->addWidget(OkBtn);
    awardButtons->addWidget(CanBtn);
    auto* main = new QVBoxLayout(this);
    main->addWidget(frame);
    main->addWidget(MakeLabel(this, QStringLiteral("Label3"), QStringLiteral("Candidates:"), ContactInfo));
    main->addWidget(ContactInfo, 1);
    main->addLayout(candidateButtons);
    main->addWidget(MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Approved Recipients:"), AwardInfo));
    main->addWidget(AwardInfo, 1);
    main->addLayout(awardButtons);

    ctl::nameControlsFromLabels(this);
    // Ticked however it is, by mouse, keyboard or a screen reader's action (which toggles the
    // button without a click), the option shows its lists.
    for (int i = 0; i < 3; ++i)
        connect(CertOpt[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                CertOpt_Click(i);
        });
    // Filling a list in code can change its index too, so both handlers first check that their own
    // option is the chosen one.
    connect(ExamList, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { ExamList_Click(); });
    connect(CourseList, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { CourseList_Click(); });
    connect(IssueDate, &ctl::DatePicker::valueChanged, this, [this] { IssueDate_Change(); });
    connect(SelectBtn, &QPushButton::clicked, this, [this] { SelectBtn_Click(); });
    connect(SelectAllBtn, &QPushButton::clicked, this, [this] { SelectAllBtn_Click(); });
    connect(ResetBtn, &QPushButton::clicked, this, [this] { ResetBtn_Click(); });
    connect(EnrollBtn, &QPushButton::clicked, this, [this] { EnrollBtn_Click(); });
    connect(RemBtn, &QPushButton::clicked, this, [this] { RemBtn_Click(); });
    connect(ClearBtn, &QPushButton::clicked, this, [this] { ClearBtn_Click(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtn_Click(); });
    connect(CanBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });

    // Form_Load
    Course_FillComboByKind(kCoursesKind, *CourseList);
    // With no course listed, CourseList_Click would have nothing to look up.
    if (CourseList->count() == 0)
        CertOpt[1]->setEnabled(false);
    AwardInfo->setColumns({QStringLiteral("Issue To"), QStringLiteral("Issue Date"), QStringLiteral("Award")});
    {
        // Setting today's date could fire IssueDate_Change. The block and m_loading hold that
        // back, so the assessments are read by the direct call below.
        const QSignalBlocker block(IssueDate);
        IssueDate->setValue(QDate::currentDate());
    }
    m_loading = false;
    IssueDate_Change();
    CertOpt[2]->setChecked(true); // shows its lists
}

// The index is the one CertOpt_Click takes. It is -1 while nothing is checked, as during the
// constructor's fills, and the list handlers then do nothing.
int frmIssueAward::chosenOption() const
{
    for (int i = 0; i < 3; ++i)
        if (CertOpt[i]->isChecked())
            return i;
    return -1;
}

// Fills the combo by kind again, since ExamList_Click hands the same combo to Course_ShowAwards.
// The first entry is then chosen, so an award is ready for EnrollBtn_Click unless the list is
// empty.
void frmIssueAward::fillAwards()
{
    Course_FillComboByKind(kAwardsKind, *CertList);
    // Only the placeholder award leaves; every real award stays.
    if (CertList->count() > 0 && CertList->entryData(0) == 1 && CertList->itemText(0) == SelectOrTypeNewLabel())
        CertList->removeItem(0);
    if (CertList->count() > 0)
        CertList->setListIndex(0);
}

void frmIssueAward::IssueDate_Change()
{
    if (m_loading)
        return;
    // The candidates shown belong to an assessment that the new date may take off the list.
    if (chosenOption() == 0)
        ContactInfo->clearItems();
    // The picker's own date, never its text.
    Course_ShowCompletedExams(DateToLong(IssueDate->value()), *ExamList);
    // With nothing listed the option can't be ticked; another change of date can bring it back.
    CertOpt[0]->setEnabled(ExamList->count() > 0);
}

void frmIssueAward::CertOpt_Click(int index)
{
    // Index 0 needs a listed assessment; without one it takes the last branch, the same as
    // choosing by hand.
    if (index == 0 && ExamList->count() > 0) {
        awardLabel[0]->hide();
        awardLabel[1]->hide();
        ExamList->setEnabled(true);
        CourseList->setEnabled(false);
        SelectBtn->setEnabled(false);
        ExamList_Click();
    } else if (index == 1) {
        awardLabel[1]->show();
        awardLabel[0]->hide();
        ExamList->setEnabled(false);
        CourseList->setEnabled(true);
        SelectBtn->setEnabled(false);
        fillAwards();
        CourseList_Click();
    } else {
        awardLabel[0]->show();
        awardLabel[1]->hide();
        fillAwards();
        // Candidates are picked by hand here, so rows left by another option must go before the
        // columns change.
        ContactInfo->clearItems();
        ContactInfo->setColumns(
            {QStringLiteral("Contact Name"), QStringLiteral("Address"), QStringLiteral("City/Postcode")});
        ExamList->setEnabled(false);
        CourseList->setEnabled(false);
        SelectBtn->setEnabled(true);
        ContactInfo->clearItems();
    }
}

void frmIssueAward::ExamList_Click()
{
    if (chosenOption() != 0)
        return;
    ContactInfo->clearItems();
    ContactInfo->setColumns({QStringLiteral("Candidate"), QStringLiteral("Est Result"), QStringLiteral("Result"),
                             QStringLiteral("Grade"), QStringLiteral("Course"), QStringLiteral("Notes")});
    ContactInfo->setTitleColumns({4});
    // One assessment drives both the awards offered and the candidates, which is why this option
    // doesn't call fillAwards.
    const qint32 examRef = ExamList->currentData32();
    Course_ShowAwards(examRef, *CertList);
    Course_ExamStudents(0, examRef, *ContactInfo);
}

void frmIssueAward::CourseList_Click()
{
    if (chosenOption() != 1)
        return;
    ContactInfo->clearItems();
    ContactInfo->setColumns({QStringLiteral("Contact Name"), QStringLiteral("Attendance Record")});
    // The award combo is left alone, so moving to another course keeps the award chosen by hand.
    Course_ShowCourseStudents(CourseList->currentData32(), *ContactInfo);
}

void frmIssueAward::SelectBtn_Click()
{
    frmSelectContacts picker(this);
    picker.Form_Setup(SelectAwardRecipients, *ContactInfo, 0, 0, 0);
    // The candidates listed already are the picker's chosen ones to begin with.
    QList<qint32> listed;
    for (const ctl::ListItem* row : ContactInfo->items())
        listed << contactOf(row->key());
    // When chooseFirst returns false the picker is not shown at all.
    if (picker.chooseFirst(listed))
        dlg::showModal(&picker);
}

// Changes the candidates' ticks only. Rows already approved are separate copies made by
// EnrollBtn_Click and stay as they are.
void frmIssueAward::tickAll(bool ticked)
{
    for (ctl::ListItem* row : ContactInfo->items())
        row->setChecked(ticked);
}

void frmIssueAward::SelectAllBtn_Click()
{
    tickAll(true);
}

void frmIssueAward::ResetBtn_Click()
{
    tickAll(false);
}

void frmIssueAward::EnrollBtn_Click()
{
    if (CertList->currentText().isEmpty()) {
        dlg::messageBox(QStringLiteral("No Award to Issue!"), dlg::OkOnly | dlg::Exclamation,
                        QStringLiteral("Issue Award"));
        return;
    }
    // Text without a chosen entry has no award number behind it to build a key from.
    if (CertList->currentIndex() < 0)
        return;
    const QString award = QString::number(CertList->currentData32());
    // Award and date are read once for the batch and copied into its rows, so changing the picker
    // afterwards leaves approved rows with their old date.
    const QString date = dateText(IssueDate->value());
    for (const ctl::ListItem* candidate : ContactInfo->items()) {
        if (!candidate->isChecked())
            continue;
        // Candidate "?12!3" with award 7 becomes "?12!3!7", and "?12" becomes "?12!7". A contact
        // on two courses can thus have two rows for one award, while approving the same candidate
        // again is skipped and keeps the first date.
        const QString key = candidate->key() + QLatin1Char('!') + award;
        if (AwardInfo->findItem(key))
            continue; // approved already for this award
        ctl::ListItem* row = AwardInfo->addItem(key, candidate->text());
        row->setSubItem(1, date);
        row->setSubItem(2, CertList->currentText());
        // Left unselected so that "&Remove" takes just the rows the user picks.
        row->setSelected(false);
    }
}

void frmIssueAward::RemBtn_Click()
{
    if (AwardInfo->count() == 0)
        return;
    for (ctl::ListItem* row : AwardInfo->items())
        if (row->isSelected())
            AwardInfo->removeItem(row->key());
    if (AwardInfo->count() > 0) {
        // Positions count from 1, as in OkBtn_Click.
        AwardInfo->setSelectedItem(AwardInfo->itemAt(1));
        AwardInfo->setFocus();
    }
}

void frmIssueAward::ClearBtn_Click()
{
    AwardInfo->clearItems();
}

bool frmIssueAward::issueRow(const ctl::ListItem* row, QList<AwardNotIssued>& gone)
{
    const qint32 contactRef = contactOf(row->key());
    const qint32 awardRef = awardOf(row->key());
    const qint32 issueDate = rowDate(row->subItem(1));
    // Asked before the loop, so that a re-issue known by now is put to the user before anything is
    // recorded.
    bool reissue = Course_AlreadySentAward(contactRef, awardRef);
    // AlreadyIssued on a first issue brings another pass: the flag turns true, and the rights
    // check and the question come before the second attempt. AlreadyIssued on a re-issue returns
    // false, so that outcome can't keep the loop going.
    for (;;) {
        if (reissue) {
            const QString already = QStringLiteral("Award ") + row->subItem(2)
                                    + QStringLiteral(" was already issued to ") + row->text() + QStringLiteral(".\n");
            // Anything but level 9 is refused without the question, and the row then stays in the
            // approved list.
            if (GetSecurityRight(RightsArea::ReissueAwards) != 9) {
                dlg::messageBox(already
                                    + QStringLiteral("Only users with the correct access rights can re-issue Awards."),
                                dlg::OkOnly | dlg::Critical);
                return false;
            }
            if (dlg::messageBox(already + QStringLiteral("Are you sure you want to re-issue this Award?"),
                                dlg::YesNo | dlg::Question)
                != dlg::Yes)
                return false;
        }
        const IssueOutcome outcome = Course_IssueCeritificate(contactRef, awardRef, issueDate, reissue);
        switch (outcome) {
        case IssueOutcome::Issued: return true;
        // Not added to gone, so the message after the run doesn't name this row.
        case IssueOutcome::Failed: return false;
        case IssueOutcome::ContactGone:
        case IssueOutcome::AwardGone:
            // Told once for the whole run.
            gone.append({outcome, row->text(), row->subItem(2)});
            return false;
        case IssueOutcome::AlreadyIssued:
            // Issued by someone else meanwhile: this one is a re-issue now.
            if (reissue)
                return false;
            reissue = true;
            break;
        }
    }
}

void frmIssueAward::OkBtn_Click()
{
    m_tempList.clear();
    QList<AwardNotIssued> gone;
    int position = 1;
    while (position <= AwardInfo->count()) {
        ctl::ListItem* row = AwardInfo->itemAt(position);
        // The position moves on only past a row that stays. With A, B and C approved and B
        // refused: A is removed, B moves up to 1 and is passed, C at 2 is removed, and B alone
        // remains.
        if (!issueRow(row, gone)) {
            ++position;
            continue;
        }
        // A contact issued two awards is handed to the reports once.
        const QString recipient = QLatin1Char('?') + QString::number(contactOf(row->key()));
        if (!m_tempList.contains(recipient))
            m_tempList.append(recipient);
        // Comes last because the recipient above is still read from this row's key.
        AwardInfo->removeItem(row->key());
    }
    if (!gone.isEmpty())
        dlg::messageBox(AwardsNotIssuedText(gone), dlg::OkOnly | dlg::Exclamation);
    // Runs after every pass over the list, even when nothing was issued; the recipients are then
    // empty, having been cleared at the start.
    FillRefTable(m_tempList, QStringLiteral("CurrentAwardSelection.txt"));
}

bool frmIssueAward::mayClose()
{
    // With no approved rows the first test settles it and no question appears.
    return AwardInfo->count() == 0
           || dlg::messageBox(QStringLiteral("Want to Close without processing the Awards?"),
                              dlg::YesNo | dlg::Question)
                  == dlg::Yes;
}

void frmIssueAward::CanBtn_Click()
{
    reject();
}

void frmIssueAward::reject()
{
    // On "No" the base reject isn't called, so the dialog stays open with its rows.
    if (mayClose())
        QDialog::reject();
}

void RegisterIssueAwards()
{
    RegisterTool(QStringLiteral("ID_IssueAwards"), [] {
        // A new dialog for each use, so approved rows and recipients don't carry over from one
        // opening to the next.
        frmIssueAward screen;
        dlg::showModal(&screen);
    });
}
