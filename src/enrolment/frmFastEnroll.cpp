// The fast-enrolment screen: its layout, the two selection lists and the enrolment list.
#include "enrolment/frmFastEnroll.h"

#include "contacts/ContactListModel.h"
#include "contacts/ContactModule.h"
#include "contacts/frmAddContact.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/System.h"
#include "core/TreeHelpers.h"
#include "courses/data/CourseEditorView.h"
#include "courses/data/CourseModule.h"
#include "enrolment/frmWaitList.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A course without a limit takes this many rows at one press.
constexpr int kNoLimit = 9999;

// Course nodes are told from folder nodes by the leading "?" of their key. Ticks, viewing and
// enrolling apply to course nodes alone, so callers test this before they read a course number
// from a key.
bool isCourseKey(const QString& key)
{
    return key.startsWith(QLatin1Char('?'));
}

// The number after "?" up to a "!" (the folder of a course node).
qint32 courseOfKey(const QString& key)
{
    const qsizetype bang = key.indexOf(QLatin1Char('!'));
    return key.mid(1, bang < 0 ? -1 : bang - 1).toInt();
}

// Stacks label, body and button row. The body has the only stretch factor, so it takes the spare
// height, and the stretch after the buttons keeps them to the left. The layout comes back without
// a parent; the caller must add it to another layout, which then owns it.
QVBoxLayout* column(QWidget* label, QWidget* body, const QList<QWidget*>& buttons)
{
    auto* box = new QVBoxLayout;
    box->addWidget(label);
    box->addWidget(body, 1);
    auto* row = new QHBoxLayout;
    for (QWidget* b : buttons)
        row->addWidget(b);
    row->addStretch(1);
    box->addLayout(row);
    return box;
}

} // namespace

// The order matters. Form_Load writes to the labels, boxes and frames of the panel as well as to
// the lists, and these pointers are null until both build steps have run.
frmFastEnroll::frmFastEnroll(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFastEnroll"));
    setWindowTitle(QStringLiteral("Fast Enrol"));
    buildLists();
    buildPanel();
    Form_Load();
}

void frmFastEnroll::buildLists()
{
    ContactList = Named(new ContactListView(this), QStringLiteral("ContactList"));
    CourseList = Named(new ctl::TreeView(this), QStringLiteral("CourseList"));
    CourseList->setScreenTicks(true);
    CourseList->setHeaderHidden(true);
    QLabel* contactsLabel = MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Select Contacts:"), ContactList);
    QLabel* coursesLabel = MakeLabel(this, QStringLiteral("Label2"), QStringLiteral("Select Courses:"), CourseList);
    SelAllConBtn = MakeButton(this, QStringLiteral("SelAllConBtn"), QStringLiteral("Select ALL"));
    ClearConBtn = MakeButton(this, QStringLiteral("ClearConBtn"), QStringLiteral("Clear"));
    NewConBtn = MakeButton(this, QStringLiteral("NewConBtn"), QStringLiteral("New"));
    ViewConBtn = MakeButton(this, QStringLiteral("ViewConBtn"), QStringLiteral("View"));
    AllCourseBtn = MakeButton(this, QStringLiteral("AllCourseBtn"), QStringLiteral("Select ALL"));
    ClearCourseBtn = MakeButton(this, QStringLiteral("ClearCourseBtn"), QStringLiteral("Clear"));
    NewCourseBtn = MakeButton(this, QStringLiteral("NewCourseBtn"), QStringLiteral("New"));
    ViewCourseBtn = MakeButton(this, QStringLiteral("ViewCourseBtn"), QStringLiteral("View"));
    CheckView = Named(new QCheckBox(QStringLiteral("Simple"), this), QStringLiteral("CheckView"));
    // Each pair of buttons names its own list to a screen reader.
    for (QPushButton* b : {SelAllConBtn, ClearConBtn, NewConBtn, ViewConBtn})
        b->setAccessibleName(b->text() + QStringLiteral(" contacts"));
    for (QPushButton* b : {AllCourseBtn, ClearCourseBtn, NewCourseBtn, ViewCourseBtn})
        b->setAccessibleName(b->text() + QStringLiteral(" courses"));

    EnrollBtn = MakeButton(this, QStringLiteral("EnrollBtn"), QStringLiteral("&Add to Enrollment List"));
    Paidchk = Named(new QCheckBox(QStringLiteral("Paid as default"), this), QStringLiteral("Paidchk"));
    Paidchk->setChecked(true);
    EnrollInfo = Named(new ctl::ListView(this), QStringLiteral("EnrollInfo"));
    EnrollInfo->setSelectionMode(QAbstractItemView::ExtendedSelection);
    EnrollInfo->setRootIsDecorated(false);
    QLabel* listLabel = MakeLabel(this, QStringLiteral("Label3"), QStringLiteral("Current Enrollment List:"),
                                  EnrollInfo);
    RemBtn = MakeButton(this, QStringLiteral("RemBtn"), QStringLiteral("&Remove"));
    EnrolSelAll = MakeButton(this, QStringLiteral("EnrolSelAll"), QStringLiteral("Select ALL"));
    EnrolSelAll->setAccessibleName(QStringLiteral("Select ALL enrollments"));
    EnrolClear = MakeButton(this, QStringLiteral("EnrolClear"), QStringLiteral("&Clear"));
    OkBtn = MakeButton(this, QStringLiteral("OkBtn"), QStringLiteral("E&NROL"));
    CanBtn = MakeButton(this, QStringLiteral("CanBtn"), QStringLiteral("&Close"));
    // Push buttons in a QDialog are auto-default, so Enter pressed in a text box could set one
    // off. The search finds the buttons that exist by now; those made later by buildPanel are not
    // reached by this loop.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    connect(SelAllConBtn, &QPushButton::clicked, this, [this] { SelAllConBtn_Click(); });
    connect(ClearConBtn, &QPushButton::clicked, this, [this] { ClearConBtn_Click(); });
    connect(NewConBtn, &QPushButton::clicked, this, [this] { NewConBtn_Click(); });
    connect(ViewConBtn, &QPushButton::clicked, this, [this] { ViewConBtn_Click(); });
    connect(ContactList, &QAbstractItemView::doubleClicked, this, [this] { ViewConBtn_Click(); });
    connect(AllCourseBtn, &QPushButton::clicked, this, [this] { AllCourseBtn_Click(); });
    connect(ClearCourseBtn, &QPushButton::clicked, this, [this] { ClearCourseBtn_Click(); });
    connect(NewCourseBtn, &QPushButton::clicked, this, [this] { NewCourseBtn_Click(); });
    connect(ViewCourseBtn, &QPushButton::clicked, this, [this] { ViewCourseBtn_Click(); });
    connect(CheckView, &QCheckBox::clicked, this, [this] { CheckView_Click(); });
    // A click that opens or closes a branch, or a double click, turns no tick.
    const auto suppress = [this] { m_suppressTick = true; };
    // Opening or closing a branch raises the flag before the mouse button is released, so the
    // mouseUp handler below leaves the tick alone. Expanding from code raises it too, which is why
    // rebuildCourses lowers it at its end.
    connect(CourseList, &ctl::TreeView::itemExpanded, this, suppress);
    connect(CourseList, &ctl::TreeView::itemCollapsed, this, suppress);
    connect(CourseList, &ctl::TreeView::itemClicked, this, [this](ctl::TreeNode* item) {
        // A click whose node went with a deleted course turns no other node's tick.
        const int before = CourseList->nodeCount();
        CourseList_NodeClick(ctl::TreeView::asNode(item));
        if (CourseList->nodeCount() != before)
            m_suppressTick = true;
    });
    connect(CourseList, &ctl::TreeView::itemDoubleClicked, this, [this] {
        m_suppressTick = true;
        ViewCourseBtn_Click();
    });
    // The tick turns on release, once the click handlers have had their say through
    // m_suppressTick. The flag is lowered after every release, whichever the button, so it holds
    // back one release at most. The space bar goes past the flag, as no click comes before it.
    connect(CourseList, &ctl::TreeView::mouseUp, this, [this](Qt::MouseButton button) {
        if (button == Qt::LeftButton && !m_suppressTick)
            toggleSelectedTick();
        m_suppressTick = false;
    });
    connect(CourseList, &ctl::TreeView::keyDown, this, [this](int key) {
        if (key == Qt::Key_Space)
            toggleSelectedTick();
    });
    connect(EnrollBtn, &QPushButton::clicked, this, [this] { EnrollBtn_Click(); });
    connect(RemBtn, &QPushButton::clicked, this, [this] { RemBtn_Click(); });
    connect(EnrolSelAll, &QPushButton::clicked, this, [this] { EnrolSelAll_Click(); });
    connect(EnrolClear, &QPushButton::clicked, this, [this] { EnrolClear_Click(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtn_Click(); });
    connect(CanBtn, &QPushButton::clicked, this, [this] { CanBtn_Click(); });
    // The panel follows the selection through this signal. Methods that block the signals of
    // EnrollInfo while they change rows must therefore call EnrollInfo_Click themselves
    // afterwards.
    connect(EnrollInfo, &QTreeWidget::itemSelectionChanged, this, [this] { EnrollInfo_Click(); });

    auto* lists = new QHBoxLayout;
    lists->addLayout(column(contactsLabel, ContactList, {SelAllConBtn, ClearConBtn, NewConBtn, ViewConBtn}), 1);
    lists->addLayout(
        column(coursesLabel, CourseList, {AllCourseBtn, ClearCourseBtn, NewCourseBtn, ViewCourseBtn, CheckView}), 1);
    auto* adding = new QHBoxLayout;
    adding->addWidget(EnrollBtn);
    adding->addWidget(Paidchk);
    adding->addStretch(1);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(RemBtn);
    listButtons->addWidget(EnrolSelAll);
    listButtons->addWidget(EnrolClear);
    listButtons->addStretch(1);
    listButtons->addWidget(OkBtn);
    listButtons->addWidget(CanBtn);

    auto* main = new QVBoxLayout(this);
    main->addLayout(lists, 3);
    main->addLayout(adding);
    main->addWidget(listLabel);
    main->addWidget(EnrollInfo, 2);
    main->addLayout(listButtons);
    resize(1000, 820);
}

// Meant to run once for each screen: it appends the currency symbol to the captions already there,
// so a second run would append it twice.
void frmFastEnroll::Form_Load()
{
    // The voucher kinds in use, each named with the currency.
    const QString symbol = QLatin1Char(' ') + GetSystemValue(SystemCurrencySymbol);
    m_hiddenVouchers = 0;
    for (int k = 0; k < 5; ++k) {
        const QString name = GetSystemValue(SystemFirstVoucherName + k);
        if (name.isEmpty()) {
            // A kind without a name loses its caption and box in the panel and in both totals
            // frames. The list type is spelled out because labels and line edits share no type the
            // compiler could deduce.
            for (QWidget* w : std::initializer_list<QWidget*>{LblVouchersName[k], VPayment[k], TVoucherLbl[k],
                                                              TVouchers[k], SVoucherLbl[k], SVouchers[k]})
                w->hide();
            ++m_hiddenVouchers;
        } else {
            for (QLabel* l : {LblVouchersName[k], TVoucherLbl[k], SVoucherLbl[k]})
                l->setText(name + symbol);
        }
    }
    // The tab at index 3 goes when none of the five kinds has a name; one named kind is enough to
    // keep it.
    PaymentTab->setTabVisible(3, m_hiddenVouchers < 5);
    for (const char* name : {"LblCourseFee", "LblDiscount", "LblNetFee", "lblTotalDue", "LblTotal", "LblOwed",
                             "LblNewPayment_0", "LblNewPayment_1", "LblNewPayment_2", "TCashLbl", "SCashLbl",
                             "TChequeLbl", "SChequeLbl", "TCCardLbl", "SCCardLbl", "TTotalLbl", "STotalLbl"}) {
        // The labels are found by object name and used without a null check, so a label renamed or
        // dropped in the panel must be changed in this list as well.
        auto* label = findChild<QLabel*>(QLatin1String(name));
        label->setText(label->text() + symbol);
    }

    fillContacts();
    rebuildCourses({});

    QStringList headers{QStringLiteral("Student"), QStringLiteral("Course"), QStringLiteral("Basic Fee"),
                        QStringLiteral("Discount"), QStringLiteral("Tax Rate")};
    // The headings are copied from the captions after the symbol was added above, so the columns
    // carry the currency too. Moved before those loops, this would give headings without it.
    for (QLabel* l : LblNewPayment)
        headers << l->text();
    for (QLabel* l : LblVouchersName)
        headers << l->text();
    // With these the list has 24 columns: 0 to 4 for names and fee, 5 to 7 for the payments, 8 to
    // 12 for the vouchers, 13 and 14 for receipt and notes, and 15 to 23 for the rest. The numbers
    // used below and in addWaitingRow depend on this order.
    headers << QStringLiteral("Receipt No") << QStringLiteral("Notes") << QStringLiteral("Credit Card Holder")
            << QStringLiteral("Credit Card Addr") << QStringLiteral("Card Type") << QStringLiteral("Valid From")
            << QStringLiteral("Valid To") << QStringLiteral("Issue No") << QStringLiteral("Keywords")
            << QStringLiteral("LatestDate") << QStringLiteral("Vcode");
    EnrollInfo->setColumns(headers);
    EnrollInfo->setTitleColumns({1});
    // The list fits its columns to the students and courses it shows.
    for (int c = 0; c < 24; ++c) {
        // Columns from 15 on are kept out of sight, as are those of unnamed voucher kinds: column
        // 10 goes when LblVouchersName[2] was hidden. isHidden is asked, not isVisible, because
        // nothing is visible before the dialog itself is shown.
        const bool unused = c >= 15 || (c >= 8 && c <= 12 && LblVouchersName[c - 8]->isHidden());
        EnrollInfo->setColumnHidden(c, unused);
    }

    showPanel(false);
    SelectedFrame->hide();
    AllFrame->hide();
}

// ---------------------------------------------------------------- contacts

void frmFastEnroll::fillContacts()
{
    WaitCursor wait;
    FillListViewByKind(0, ContactList->contacts());
}

// Returns contact keys, not row numbers, so that a selection can outlive a refill of the list,
// after which the same contact may stand in another row.
QList<qint32> frmFastEnroll::selectedContacts() const
{
    QList<qint32> keys;
    for (int row : ContactList->selectedRowNumbers())
        keys << ContactList->contacts().keyAt(row);
    return keys;
}

// Replaces the present selection. A key the list no longer holds is passed over, so the result may
// be smaller than asked for, or empty.
void frmFastEnroll::selectContacts(const QList<qint32>& keys)
{
    QList<int> rows;
    for (qint32 key : keys) {
        const int row = ContactList->contacts().findKey(key);
        if (row >= 0)
            rows << row;
    }
    ContactList->deselectAll();
    ContactList->selectRows(rows);
}

void frmFastEnroll::SelAllConBtn_Click()
{
    WaitCursor wait;
    ContactList->selectAllRows();
}

void frmFastEnroll::ClearConBtn_Click()
{
    WaitCursor wait;
    ContactList->deselectAll();
}

// Serves the button and the double click. When the editor returns 0 the list and its selection
// stay as they are; otherwise the list is filled anew and the viewed contact alone is selected, in
// place of any wider selection.
void frmFastEnroll::ViewConBtn_Click()
{
    const int row = ContactList->currentRow();
    if (ContactList->count() == 0 || row < 0)
        return;
    const qint32 contactRef = ContactList->contacts().keyAt(row);
    // One deleted meanwhile is passed over here; adding it to the list says so.
    if (!Contact_CheckContact(contactRef))
        return;
    if (OpenContactEditor(ContactEditorShow, contactRef, this) == 0)
        return;
    fillContacts();
    selectContacts({contactRef});
}

// The selection is read before the editor opens and put back after the refill. A contact just
// created is thus listed but not selected.
void frmFastEnroll::NewConBtn_Click()
{
    const QList<qint32> selected = selectedContacts();
    if (OpenContactEditor(ContactEditorNew, 0, this) == 0)
        return;
    fillContacts();
    selectContacts(selected);
}

// ---------------------------------------------------------------- courses

QList<qint32> frmFastEnroll::tickedCourses() const
{
    QList<qint32> keys;
    for (const ctl::TreeNode* node : tickedNodes())
        if (!keys.contains(courseOfKey(node->key())))
            keys << courseOfKey(node->key());
    return keys;
}

QList<ctl::TreeNode*> frmFastEnroll::tickedNodes() const
{
    QList<ctl::TreeNode*> out;
    // Kept as the ticks change, so a tree of thousands of courses is not walked at each press.
    for (const QString& key : m_ticked) {
        // Keys can outlast their nodes, as removeCourseNodes does not touch m_ticked. Such a key
        // finds no node and drops out here. Image 7 is the ticked box and 6 the empty one, as
        // setTick sets them.
        ctl::TreeNode* node = CourseList->findNode(key);
        if (node && node->image() == 7)
            out << node;
    }
    // In the order the nodes were added, as the tree counts them.
    std::stable_sort(out.begin(), out.end(), [](const ctl::TreeNode* a, const ctl::TreeNode* b) {
        return a->data(0, ctl::AddOrderRole).toLongLong() < b->data(0, ctl::AddOrderRole).toLongLong();
    });
    return out;
}

// Ticks are restored by course, so a course standing under two folders gets both its nodes ticked,
// even if one of them was ticked before. Pointers to nodes taken before this call must not be used
// after it.
void frmFastEnroll::rebuildCourses(const QList<qint32>& ticked)
{
    WaitCursor wait;
    {
        const ctl::TreeFill fill(*CourseList);
        const bool simple = CheckView->isChecked();
        // The set has to be emptied before the fill, since its keys belong to the old nodes;
        // setTick below enters those of the new ones.
        m_ticked.clear();
        // The fill gives every course node an unticked box; the folders come with it, read in
        // the same go.
        Course_FillCourseList(*CourseList, simple, true, !simple);
        if (!ticked.isEmpty())
            for (ctl::TreeNode* node : CourseList->nodes())
                if (isCourseKey(node->key()) && ticked.contains(courseOfKey(node->key())))
                    setTick(node, true);
    }
    if (CourseList->nodeCount() > 0)
        ExpandAllFolders(CourseList);
    // Only a user's click on a branch sign keeps the next release from turning a tick.
    m_suppressTick = false;
}

// Acts on the selected node, not on the one under the mouse. With nothing or a folder selected it
// does nothing.
void frmFastEnroll::toggleSelectedTick()
{
    ctl::TreeNode* node = CourseList->selectedNode();
    if (node && isCourseKey(node->key()))
        setTick(node, node->image() == 6);
}

// Every change of a tick goes through here so that the image and m_ticked agree. A node whose
// image was set elsewhere would look ticked and still be missed by tickedNodes.
void frmFastEnroll::setTick(ctl::TreeNode* node, bool ticked)
{
    node->setImage(ticked ? 7 : 6);
    if (ticked)
        m_ticked.insert(node->key());
    else
        m_ticked.remove(node->key());
}

void frmFastEnroll::AllCourseBtn_Click()
{
    WaitCursor wait;
    for (ctl::TreeNode* node : CourseList->nodes())
        if (isCourseKey(node->key()) && node->image() != 7)
            setTick(node, true);
}

void frmFastEnroll::ClearCourseBtn_Click()
{
    WaitCursor wait;
    // tickedNodes hands out a list of its own, so setTick may take keys from m_ticked during the
    // loop. The clear that follows drops keys whose nodes have already gone.
    for (ctl::TreeNode* node : tickedNodes())
        setTick(node, false);
    m_ticked.clear();
}

// The ticks are collected before rebuildCourses empties m_ticked. They travel as course numbers
// because a node key can name a folder, and the other view need not have the same nodes.
void frmFastEnroll::CheckView_Click()
{
    rebuildCourses(tickedCourses());
}

// Keys are gathered first and the nodes removed afterwards, so no pointer to a removed node is
// followed. The course goes from every folder it stands under.
void frmFastEnroll::removeCourseNodes(qint32 courseRef)
{
    QStringList gone;
    for (const ctl::TreeNode* node : CourseList->nodesInAddOrder())
        if (isCourseKey(node->key()) && courseOfKey(node->key()) == courseRef)
            gone << node->key();
    for (const QString& key : gone)
        CourseList->removeNode(key);
}

// Checks that the clicked course or folder still exists. If not, the user is told, its nodes are
// removed, and the first remaining node is selected and checked in turn. The loop ends at a node
// that still exists or with an empty tree; a null node ends it at once. The passed node may be
// gone on return.
void frmFastEnroll::CourseList_NodeClick(ctl::TreeNode* node)
{
    // Each node removed makes the first node the one to check next.
    while (node) {
        // The key is copied because the node it comes from may be removed further down.
        const QString key = node->key();
        if (isCourseKey(key)) {
            const qint32 courseRef = courseOfKey(key);
            if (Course_CheckCourse(courseRef))
                return;
            dlg::messageBox(QStringLiteral("Course has been deleted."), dlg::OkOnly | dlg::Information,
                            QStringLiteral("Courses"));
            removeCourseNodes(courseRef);
        } else {
            if (Course_CheckFolder(key.mid(1).toInt()))
                return;
            dlg::messageBox(QStringLiteral("Folder has been deleted."), dlg::OkOnly | dlg::Information,
                            QStringLiteral("Courses"));
            CourseList->removeNode(key);
        }
        node = CourseList->nodeCount() > 0 ? CourseList->nodesInAddOrder().value(0) : nullptr;
        if (node)
            CourseList->setSelectedNode(node);
    }
}

void frmFastEnroll::ViewCourseBtn_Click()
{
    ctl::TreeNode* node = CourseList->selectedNode();
    if (!node || !isCourseKey(node->key()))
        return;
    const qint32 courseRef = courseOfKey(node->key());
    if (!Course_CheckCourse(courseRef)) {
        // Reports the deletion and tidies the tree the same way a click on the node would.
        CourseList_NodeClick(node);
        return;
    }
    // Read before the editor opens, as the node does not outlive the rebuild at the end.
    const bool ticked = node->image() == 7;
    DialogResult = 0;
    {
        QDialog* editor = LoadRegisteredScreen(QStringLiteral("frmAddCourse"));
        auto* course = dynamic_cast<CourseEditorView*>(editor);
        if (!course)
            return;
        Course_ShowCourse(*course, courseRef);
        course->Form_Setup();
        // DialogResult is shared by the screens. It is zeroed again after the setup so that a
        // value above 0 after showModal can come from the dialog alone; it is then read as the key
        // of the saved course.
        DialogResult = 0;
        dlg::showModal(editor);
    }
    const qint32 key = DialogResult;
    DialogResult = 0;
    if (key <= 0)
        return;
    // The edited course shows under its folders as saved, its tick as it was.
    QList<qint32> keep = tickedCourses();
    // The tick of the opened node decides for the course. With 4 and 9 ticked, opening 9 through
    // its ticked node keeps both. Opening an unticked 7 leaves 7 out and still keeps 4 and 9.
    keep.removeAll(key);
    if (ticked)
        keep << key;
    rebuildCourses(keep);
}

// A saved course appears in the rebuilt tree without a tick, since the list of ticks was taken
// before it existed. If the editor closes with no key above 0, the tree is left as it is.
void frmFastEnroll::NewCourseBtn_Click()
{
    const QList<qint32> ticked = tickedCourses();
    DialogResult = 0;
    {
        QDialog* editor = LoadRegisteredScreen(QStringLiteral("frmAddCourse"));
        auto* course = dynamic_cast<CourseEditorView*>(editor);
        if (!course)
            return;
        course->setNewCourseFolder(QStringLiteral("!0"));
        course->Form_Setup();
        DialogResult = 0;
        dlg::showModal(editor);
    }
    const qint32 key = DialogResult;
    DialogResult = 0;
    if (key > 0)
        rebuildCourses(ticked);
}

// ---------------------------------------------------------------- the enrolment list

int frmFastEnroll::listedEnrolments(qint32 courseRef) const
{
    int n = 0;
    for (const ctl::ListItem* item : EnrollInfo->items()) {
        const FastEnrolRow row = FastEnrolRowOf(*item);
        if (row.courseRef == courseRef && !row.waiting)
            ++n;
    }
    return n;
}

void frmFastEnroll::addEnrolmentRow(qint32 courseRef, const QString& courseText, qint32 contactRef,
                                    const QString& contactText)
{
    // Made whole before it joins the list, so the list redraws it once.
    ctl::ListItem* item = EnrollInfo->makeItem(FastEnrolKey(courseRef, contactRef), contactText);
    FastEnrolRow row;
    row.courseRef = courseRef;
    row.contactRef = contactRef;
    // The tag has to be in place before Course_DummyEnrollStudent gets the item. The row is then
    // read back from the item, so that what the call put there is kept when SetFastEnrolRow writes
    // the whole row.
    item->setTag(QVariant::fromValue(row));
    item->setSubItem(1, courseText);
    Course_DummyEnrollStudent(courseRef, contactRef, *item);
    row = FastEnrolRowOf(*item);
    // Without "Paid as default" the cash amount is set to zero; the other kinds of payment stay as
    // the row has them. Receipt number and notes are taken from the panel only if their boxes are
    // ticked.
    if (!Paidchk->isChecked())
        row.paid.cash = Currency();
    if (ReceiptCheck->isChecked())
        row.receiptNo = Receipt->text();
    if (NotesCheck->isChecked())
        row.notes = Info->toPlainText();
    SetFastEnrolRow(*item, row);
    EnrollInfo->addItems({item});
}

void frmFastEnroll::addWaitingRow(qint32 courseRef, const QString& courseText, qint32 contactRef,
                                  const QString& contactText, qint32 latestDate, const QString& keywords)
{
    ctl::ListItem* item = EnrollInfo->addItem(FastEnrolKey(courseRef, contactRef), contactText);
    FastEnrolRow row;
    row.courseRef = courseRef;
    row.contactRef = contactRef;
    row.waiting = true;
    row.keywords = keywords;
    row.latestDate = latestDate;
    SetFastEnrolRow(*item, row);
    // A waiting row holds no amounts.
    for (int c = 2; c <= 13; ++c)
        item->setSubItem(c, QString());
    item->setSubItem(1, courseText);
    item->setIcon(0, style()->standardIcon(QStyle::SP_BrowserReload));
}

// Pairs every ticked course with every selected contact. A pair is dropped if the course or
// contact is deleted, the contact is already enrolled, or the pair is already listed. What remains
// becomes an enrolment row while places last, and after that a waiting row if the user agrees.
// Nothing is enrolled here; that waits for OkBtn_Click.
void frmFastEnroll::EnrollBtn_Click()
{
    settleEdits();
    {
        WaitCursor wait;
        const QList<int> contactRows = ContactList->selectedRowNumbers();
        for (const ctl::TreeNode* node : tickedNodes()) {
            const qint32 courseRef = courseOfKey(node->key());
            const QString courseText = node->text();
            std::optional<qint32> left;
            if (Course_CheckCourse(courseRef))
                left = Course_PlacesLeft(courseRef);
            if (!left) {
                ShowDeletedForEnrolment(CourseDeletedText(courseText));
                continue;
            }
            // The rows listed for the course already take their places.
            int places = *left > 0 ? qMax(0, *left - listedEnrolments(courseRef)) : *left == 0 ? kNoLimit : 0;
            for (int r : contactRows) {
                const qint32 contactRef = ContactList->contacts().keyAt(r);
                const QString contactText = ContactList->contacts().textAt(r);
                if (!Contact_CheckContact(contactRef)) {
                    ShowDeletedForEnrolment(ContactDeletedText(contactText));
                    continue;
                }
                bool failed = false;
                const bool enrolled = Course_IsEnrolled(courseRef, contactRef, &failed);
                if (failed)
                    continue; // reported, and the user chose to leave the pair out
                if (enrolled) {
                    dlg::messageBox(QLatin1Char('\'') + contactText
                                        + QStringLiteral("' is already enrolled on course '") + courseText
                                        + QStringLiteral("'\nItem skipped"),
                                    dlg::OkOnly | dlg::Exclamation, QStringLiteral("Warning"));
                    continue;
                }
                // The key is made of course and contact, so one pair has at most one row. This
                // also covers a course ticked under two folders, whose second node meets the rows
                // its first one added. The test stands before the count, so a repeated pair uses
                // up no place.
                if (EnrollInfo->findItem(FastEnrolKey(courseRef, contactRef)))
                    continue;
                if (places > 0) {
                    --places;
                    addEnrolmentRow(courseRef, courseText, contactRef, contactText);
                    continue;
                }
                if (dlg::messageBox(QStringLiteral("Course '") + courseText + QStringLiteral("' is full.\n\n")
                                        + QStringLiteral("Want to add '") + contactText
                                        + QStringLiteral("' to the waiting list?"),
                                    dlg::YesNo | dlg::Question, QStringLiteral("Add to Waiting List"))
                    != dlg::Yes)
                    continue;
                // -1 stands for a cancelled dialog. Any result from 0 up is taken as the latest
                // date for the waiting row, with DialogResultText as its keywords, so 0 is a valid
                // answer here and cannot serve as the starting value.
                DialogResult = -1;
                DialogResultText.clear();
                QDialog* waitList = LoadRegisteredScreen(QStringLiteral("frmWaitList"));
                if (!waitList)
                    continue;
                if (auto* options = qobject_cast<frmWaitList*>(waitList))
                    options->Keywords->setText(courseText);
                dlg::showModal(waitList);
                if (DialogResult > -1)
                    addWaitingRow(courseRef, courseText, contactRef, contactText, DialogResult, DialogResultText);
                // Both shared values are cleared so that no later dialog finds the date or
                // keywords of this one.
                DialogResult = 0;
                DialogResultText.clear();
            }
        }
    }
    EnrollInfo->setFocus();
    EnrollInfo_Click();
}

void frmFastEnroll::RemBtn_Click()
{
    if (EnrollInfo->count() == 0)
        return;
    settleEdits();
    {
        // One refresh for the whole change, not one a row.
        const QSignalBlocker quiet(EnrollInfo);
        for (ctl::ListItem* item : EnrollInfo->items())
            if (item->isSelected())
                EnrollInfo->removeItem(item->key());
    }
    if (EnrollInfo->count() > 0) {
        // Rows are counted from 1, so this selects the first one left, and the panel has a row to
        // show after the removal.
        EnrollInfo->setSelectedItem(EnrollInfo->itemAt(1));
        EnrollInfo->scrollToItem(EnrollInfo->itemAt(1));
    }
    EnrollInfo->setFocus();
    EnrollInfo_Click();
}

// Open edits are settled before the selection widens, so a value typed for one row is written
// while that row is still the one shown.
void frmFastEnroll::EnrolSelAll_Click()
{
    settleEdits();
    EnrollInfo->selectAll();
    EnrollInfo->setFocus();
    EnrollInfo_Click();
}

void frmFastEnroll::EnrolClear_Click()
{
    settleEdits();
    {
        const QSignalBlocker quiet(EnrollInfo);
        EnrollInfo->clearItems();
    }
    // The signals were blocked while the rows went, so the panel is told here that its row is
    // gone.
    EnrollInfo_Click();
}

// Course_FastEnroll works on the list itself and may take rows out of it. The signals stay blocked
// meanwhile, so the panel does not follow each single change.
void frmFastEnroll::OkBtn_Click()
{
    settleEdits();
    {
        WaitCursor wait;
        const QSignalBlocker quiet(EnrollInfo);
        Course_FastEnroll(*EnrollInfo);
    }
    // The panel shows a row still listed, never one that has gone.
    EnrollInfo_Click();
}

// An empty list closes without a question. Otherwise the answer "Yes" is needed, and any other
// keeps the screen open with its rows.
bool frmFastEnroll::mayClose()
{
    settleEdits();
    if (EnrollInfo->count() == 0)
        return true;
    return dlg::messageBox(QStringLiteral("Want to Close without processing the listed enrollments?"),
                           dlg::YesNo | dlg::Question)
           == dlg::Yes;
}

void frmFastEnroll::CanBtn_Click()
{
    reject();
}

void frmFastEnroll::reject()
{
    if (!m_closing && !mayClose())
        return;
    // Set before the base call, so a further reject() while the dialog closes does not ask again.
    // It is not lowered afterwards, so a screen that has been closed would not ask at its next
    // closing.
    m_closing = true;
    QDialog::reject();
}

// The screen lives on the stack for as long as it is shown. Each use therefore starts with an
// empty pending list, captions without a doubled symbol and m_closing lowered.
void RegisterFastEnroll()
{
    RegisterTool(QStringLiteral("ID_FastEnroll"), [] {
        frmFastEnroll screen;
        dlg::showModal(&screen);
    });
}
