/*
 * Runs a modal contact search: the user sets criteria on three tabs, Contact_Search works on the
 * dialog through its ContactSearchView accessors, and the rows found can be browsed in the editor
 * or copied into the opener's list. The constructor builds the controls and then loads their
 * starting values; Form_Setup has to name the target list before Select can do anything. While a
 * search runs, m_busy keeps the window from closing and SearchStopFlag carries the request to
 * stop. Operator buttons and tree marks keep their state in their own text and image, with no
 * second copy here to keep in step.
 */
#include "contacts/frmSearchContact.h"

#include "contacts/ContactModule.h"
#include "contacts/frmAddContact.h"
#include "contacts/ContactSearchResults.h"
#include "contacts/CustomAttribModule.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/RefTable.h"
#include "platform/controls/Controls.h"
#include "platform/controls/FastList.h"
#include "platform/dialogs/Dialogs.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSelectionFile = QStringLiteral("CurrentContactSelection.txt");

// The mark pictures 6 "nothing", 7 "equal", 8 "not".
QIcon markIcon(const QString& sign)
{
    // The box is drawn first and the sign centred over it, so an empty sign leaves a bare box,
    // which is the look of an unmarked entry.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    p.drawRect(1, 1, 13, 13);
    p.setPen(Qt::black);
    p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, sign);
    return QIcon(pm);
}

// Changes a node's picture and its spoken description together, so that a screen reader hears the
// same state the icon shows. The description is looked up by image minus 6: image 7 gives
// states[1], "equal". An image outside 6 to 8 is still set, but the description is left as it was.
void setMark(ctl::TreeNode* node, int image)
{
    node->setImage(image);
    static const char* const states[] = {"not marked", "equal", "not equal"};
    if (image >= 6 && image <= 8)
        node->setData(0, Qt::AccessibleDescriptionRole, QLatin1String(states[image - 6]));
}

// Adds the spoken description to nodes that were given their picture by the code that filled the
// tree and so did not go through setMark. Nodes with an image below 6 carry no mark and are passed
// over.
void describeMarks(ctl::TreeView* tree)
{
    for (ctl::TreeNode* node : tree->nodes()) {
        if (node->image() >= 6)
            setMark(node, node->image());
    }
}

// Both mark trees are made here so that images 6, 7 and 8 mean the same in each; setMark and
// cycleMark depend on those three numbers. Tick boxes are off because a mark has three states, not
// two.
ctl::TreeView* makeMarkTree(const QString& name, const QString& accessible, QWidget* parent)
{
    auto* tree = Named(new ctl::TreeView(parent), name);
    tree->setHeaderHidden(true);
    tree->setTickBoxes(false);
    tree->setScreenTicks(true);
    tree->setAccessibleName(accessible);
    tree->setImageIcon(6, markIcon(QString()));
    tree->setImageIcon(7, markIcon(QStringLiteral("=")));
    tree->setImageIcon(8, markIcon(QStringLiteral("\u2260")));
    return tree;
}

} // namespace

// The order matters: Form_Load writes to controls that are null until buildScreen has made them.
frmSearchContact::frmSearchContact(QWidget* parent) : QDialog(parent)
{
    buildScreen();
    Form_Load();
}

// The index is not checked, so callers must keep it within 0 to 14, the size of the Equals array.
QAbstractButton& frmSearchContact::LblEquals(int index)
{
    return *Equals[index];
}

ContactSearchResults& frmSearchContact::ContactInfo()
{
    return ContactInfoView->results();
}

// Makes the controls first and places them afterwards, because the layout code picks labels,
// operators and boxes out of the arrays by index. The signals are connected last, before Form_Load
// puts any values in.
void frmSearchContact::buildScreen()
{
    setObjectName(QStringLiteral("frmSearchContact"));
    setWindowTitle(QStringLiteral("Search for Contact(s)"));

    // The position of a caption is its index in Labels. The addRow calls and the accessible names
    // of the text boxes below use these numbers, and Label(index) hands them out, so a new caption
    // must not shift the existing ones.
    static const char* const captions[19] = {"Gender:",    "Title ",        "Forename ",        "Surname ",
                                             "Address ",   "Town/City ",    "State/County ",    "ZIP/Postcode ",
                                             "Country ",   "Aged Between ", "Ethnic origin ",   "Address ",
                                             "Town/City ", "State/County ", "ZIP/Postcode ",    " Country ",
                                             "And:",       "Organisation:", "Personal Details:"};
    SSActiveTabs1 = Named(new ctl::TabWidget(this), QStringLiteral("SSActiveTabs1"));
    for (int i = 0; i < 3; ++i) {
        TabFrame[i] = Named(new QWidget, QStringLiteral("TabFrame_%1").arg(i));
    }
    for (int i = 0; i < 19; ++i) {
        Labels[i] = MakeLabel(TabFrame[0], QStringLiteral("Label_%1").arg(i), QLatin1String(captions[i]));
    }
    for (int i = 0; i < 15; ++i) {
        Equals[i] = Named(new QToolButton(TabFrame[0]), QStringLiteral("LblEquals_%1").arg(i));
        Equals[i]->setText(QStringLiteral("="));
        Equals[i]->setAutoRaise(false);
        Equals[i]->setMinimumWidth(28);
        // The button's text is the operator itself: a click turns "=" into "<>", and a second
        // click turns it back.
        connect(Equals[i], &QToolButton::clicked, this, [this, i] {
            Equals[i]->setText(Equals[i]->text() == QLatin1String("<>") ? QStringLiteral("=") : QStringLiteral("<>"));
        });
    }
    // The order must match the accessors in the header, where SearchDesList is Lookup[0] and
    // SearchOrgCountryList is Lookup[7], and also the kinds table in Form_Load.
    static const char* const lookupNames[8] = {"SearchDesList",       "SearchCityList",      "SearchCountyList",
                                               "SearchCountryList",   "SearchEthnicList",    "SearchOrgCityList",
                                               "SearchOrgCountyList", "SearchOrgCountryList"};
    for (int i = 0; i < 8; ++i) {
        Lookup[i] = MakeLookupCombo(TabFrame[0], QLatin1String(lookupNames[i]));
        ctl::ComboBox* combo = Lookup[i];
        // Typed text is checked when the user presses Enter or leaves the field, so a half-typed
        // entry is not replaced while it is being written.
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, combo] { Combo_Validate(combo); });
    }
    // The order is fixed by the header's accessors: entries 0 to 3 are personal details, 4 and 5
    // belong to the organisation.
    static const char* const textNames[6] = {"SearchForename", "SearchSurname",  "SearchAddr1",
                                             "SearchPostcode", "SearchOrgAddr1", "SearchOrgPostcode"};
    for (int i = 0; i < 6; ++i) {
        Text[i] = MakeTextBox(TabFrame[0], QLatin1String(textNames[i]), 255);
    }
    SexList = MakeDropList(TabFrame[0], QStringLiteral("SearchSexList"));
    // Accepts nothing or up to three digits, so an age box can be empty but can't hold a sign, a
    // letter or a number above 999.
    auto* ages = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), this);
    AgeFromBox = MakeTextBox(TabFrame[0], QStringLiteral("AgeFrom"), 3);
    AgeToBox = MakeTextBox(TabFrame[0], QStringLiteral("AgeTo"), 3);
    for (QLineEdit* age : {AgeFromBox, AgeToBox}) {
        age->setValidator(ages);
        age->setMaximumWidth(48);
    }
    connect(AgeToBox, &QLineEdit::editingFinished, this, [this] { AgeTo_LostFocus(); });

    // Contact Details: each row a caption, its operator and its box.
    auto* grid = new QGridLayout(TabFrame[0]);
    int row = 0;
    // Places one criterion in the next grid row and ties its caption to it. A toggle of -1 means
    // the criterion has no operator, as for gender. The section text goes into the accessible
    // names only, since captions such as "Address" occur twice and would sound alike without it.
    auto addRow = [&](int label, int toggle, QWidget* box, const QString& section) {
        grid->addWidget(Labels[label], row, 0);
        if (toggle >= 0) {
            grid->addWidget(Equals[toggle], row, 1);
            Equals[toggle]->setAccessibleName(section + Labels[label]->text().trimmed()
                                              + QStringLiteral(" comparison"));
        }
        grid->addWidget(box, row, 2);
        Labels[label]->setBuddy(box);
        // An editable combo takes its typing in an inner line edit, so that is the control given
        // the name; a box without one is skipped.
        if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->lineEdit())
            combo->lineEdit()->setAccessibleName(section + Labels[label]->text().trimmed());
        ++row;
    };
    // Section headings span all three columns and advance the row counter themselves, because they
    // don't go through addRow.
    grid->addWidget(Labels[18], row++, 0, 1, 3);
    addRow(1, 0, Lookup[0], QString());
    addRow(2, 1, Text[0], QString());
    addRow(3, 2, Text[1], QString());
    addRow(0, -1, SexList, QString());
    auto* ageRow = new QWidget(TabFrame[0]);
    auto* ageLayout = new QHBoxLayout(ageRow);
    ageLayout->setContentsMargins(0, 0, 0, 0);
    ageLayout->addWidget(AgeFromBox);
    ageLayout->addWidget(Labels[16]);
    ageLayout->addWidget(AgeToBox);
    ageLayout->addStretch(1);
    addRow(9, 8, ageRow, QString());
    // addRow has just made the whole age row the caption's buddy. That is a plain container, so
    // each caption is pointed at its own edit box instead.
    Labels[9]->setBuddy(AgeFromBox);
    Labels[16]->setBuddy(AgeToBox);
    AgeFromBox->setAccessibleName(QStringLiteral("Aged Between"));
    AgeToBox->setAccessibleName(QStringLiteral("Aged Between, to"));
    addRow(4, 3, Text[2], QString());
    addRow(5, 4, Lookup[1], QString());
    addRow(6, 5, Lookup[2], QString());
    addRow(8, 7, Lookup[3], QString());
    addRow(7, 6, Text[3], QString());
    addRow(10, 9, Lookup[4], QString());
    grid->addWidget(Labels[17], row++, 0, 1, 3);
    const QString org = QStringLiteral("Organisation ");
    addRow(11, 10, Text[4], org);
    addRow(12, 11, Lookup[5], org);
    addRow(13, 12, Lookup[6], org);
    addRow(15, 14, Lookup[7], org);
    addRow(14, 13, Text[5], org);
    // By now row is the first unused row; giving it the stretch keeps the criteria packed at the
    // top when the tab is taller than they need.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(2, 1);
    // The inner list maps a text box to its caption, with the organisation prefix from box 4 on.
    // For i = 5 it takes Labels[14] and gives "Organisation ZIP/Postcode".
    for (int i = 0; i < 6; ++i)
        Text[i]->setAccessibleName((i >= 4 ? org : QString())
                                   + Labels[QList<int>{2, 3, 4, 7, 11, 14}[i]]->text().trimmed());

    // Each tree sits inside its tab frame, so disabling the three frames during a search also
    // locks the marks.
    CharTree = makeMarkTree(QStringLiteral("SearchCharList"), QStringLiteral("Characteristics"), TabFrame[1]);
    (new QVBoxLayout(TabFrame[1]))->addWidget(CharTree);
    AttribTree = makeMarkTree(QStringLiteral("AttribList"), QStringLiteral("Custom Attributes"), TabFrame[2]);
    (new QVBoxLayout(TabFrame[2]))->addWidget(AttribTree);
    SSActiveTabs1->addTab(TabFrame[0], QStringLiteral("Contact Details"));
    SSActiveTabs1->addTab(TabFrame[1], QStringLiteral("Characteristics"));
    SSActiveTabs1->addTab(TabFrame[2], QStringLiteral("Custom Attributes"));

    FindBtn = MakeButton(this, QStringLiteral("FindBtn"), QStringLiteral("&Search Now"));
    StopBtn = MakeButton(this, QStringLiteral("StopBtn"), QStringLiteral("S&top"));
    ClearBtn = MakeButton(this, QStringLiteral("ClearBtn"), QStringLiteral("&Clear"));
    ExitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("E&xit"));
    ViewBtn = MakeButton(this, QStringLiteral("ViewBtn"), QStringLiteral("&View Contact(s)"));
    SelectBtn = MakeButton(this, QStringLiteral("SelectBtn"), QStringLiteral("Select "));
    // Enter in an age box swaps the ages, never starts a search.
    for (QPushButton* b : {FindBtn, StopBtn, ClearBtn, ExitBtn, ViewBtn, SelectBtn})
        b->setAutoDefault(false);
    SelectBtn->setAccessibleName(QStringLiteral("Select"));
    // Stands in for the search animation: busy while rows are read.
    Animation1 = Named(new QProgressBar(this), QStringLiteral("Animation1"));
    // A range of 0 to 1 at value 0 is an idle, empty bar. FindBtn_Click changes the range to 0 to
    // 0, which Qt shows as a busy indicator with no known end.
    Animation1->setRange(0, 1);
    Animation1->setValue(0);
    Animation1->setTextVisible(false);
    Animation1->setAccessibleName(QStringLiteral("Search progress"));
    frmLogic = Named(new QGroupBox(QStringLiteral("Logic"), this), QStringLiteral("frmLogic"));
    auto* logic = new QVBoxLayout(frmLogic);
    for (int i = 0; i < 2; ++i) {
        AndOr[i] = Named(new QRadioButton(i == 0 ? QStringLiteral("AND") : QStringLiteral("OR"), frmLogic),
                         QStringLiteral("Opt_AndOr_%1").arg(i));
        logic->addWidget(AndOr[i]);
    }
    auto* right = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(FindBtn), static_cast<QWidget*>(StopBtn), static_cast<QWidget*>(ClearBtn),
                       static_cast<QWidget*>(Animation1), static_cast<QWidget*>(frmLogic)})
        right->addWidget(w);
    right->addStretch(1);
    right->addWidget(ExitBtn);
    auto* top = new QHBoxLayout;
    top->addWidget(SSActiveTabs1, 1);
    top->addLayout(right);

    // One container holds the table and its buttons, so setExpanded can show or hide the whole
    // result part with a single call.
    ResultArea = Named(new QWidget(this), QStringLiteral("ResultArea"));
    ContactInfoView = Named(new ContactSearchResultView(ResultArea), QStringLiteral("ContactInfo"));
    ContactInfoView->setAccessibleName(QStringLiteral("Contacts found"));
    auto* resultButtons = new QVBoxLayout;
    resultButtons->addWidget(ViewBtn);
    resultButtons->addWidget(SelectBtn);
    resultButtons->addStretch(1);
    auto* bottom = new QHBoxLayout(ResultArea);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(ContactInfoView, 1);
    bottom->addLayout(resultButtons);
    auto* main = new QVBoxLayout(this);
    // The criteria keep their height once results show; the window's growth goes to the results.
    main->addLayout(top);
    main->addWidget(ResultArea, 1);

    connect(FindBtn, &QPushButton::clicked, this, [this] { FindBtn_Click(); });
    connect(StopBtn, &QPushButton::clicked, this, [this] { StopBtn_Click(); });
    connect(ClearBtn, &QPushButton::clicked, this, [this] { ClearBtn_Click(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });
    connect(ViewBtn, &QPushButton::clicked, this, [this] { ViewBtn_Click(); });
    connect(SelectBtn, &QPushButton::clicked, this, [this] { SelectBtn_Click(); });
    connect(ContactInfoView, &QTableView::doubleClicked, this, [this] {
        // ViewBtn is hidden during a search and after one that found nothing, so a double click
        // opens the editor only when the button would.
        if (!ViewBtn->isHidden())
            ViewBtn_Click();
    });
    // Each tree gets its own flag, recording that a mouse action expanded, collapsed or
    // double-clicked an entry. Tree_MouseUp reads it to tell such an action from a plain click
    // that should change the mark.
    for (auto [tree, tag] : {std::pair{CharTree, &m_charListTag}, std::pair{AttribTree, &m_attribListTag}}) {
        // Plain copies are taken because lambdas could not capture structured bindings before
        // C++20. The flag points at a member of this dialog, so it stays valid as long as the
        // connections do.
        bool* flag = tag;
        ctl::TreeView* t = tree;
        connect(t, &ctl::TreeView::mouseUp, this, [this, t, flag](Qt::MouseButton b) { Tree_MouseUp(t, *flag, b); });
        connect(t, &ctl::TreeView::keyDown, this, [this, t](int key) { Tree_KeyDown(t, key); });
        connect(t, &ctl::TreeView::itemExpanded, this, [flag] { *flag = true; });
        connect(t, &ctl::TreeView::itemCollapsed, this, [flag] { *flag = true; });
        connect(t, &ctl::TreeView::itemDoubleClicked, this, [flag] { *flag = true; });
    }
    resize(720, 560);
}

void frmSearchContact::Form_Load()
{
    setExpanded(false);
    // The blank entry carries -1 because 0 is already taken by "Not Specified", which is a
    // criterion in its own right.
    SexList->addEntry(QString(), -1);
    SexList->addEntry(QStringLiteral("Female"), 1);
    SexList->addEntry(QStringLiteral("Male"), 2);
    SexList->addEntry(QStringLiteral("Not Specified"), 0);
    SexList->setListIndex(0);
    AgeFromBox->setText(QStringLiteral("0"));
    AgeToBox->setText(QStringLiteral("0"));
    // One kind for each Lookup entry. Kinds 2, 3 and 4 appear twice because the personal and the
    // organisation address use the same town, county and country lists.
    static const qint32 kinds[8] = {1, 2, 3, 4, 5, 2, 3, 4};
    for (int i = 0; i < 8; ++i)
        FillComboByKind(kinds[i], *Lookup[i], false);
    Contact_ShowChar(*CharTree);
    describeMarks(CharTree);
    CustomAttrib_Show(*AttribTree, AttributeSectionContacts);
    describeMarks(AttribTree);
    // Filling the trees may expand entries and so raise the flags; without this reset the user's
    // first click could be swallowed.
    m_charListTag = m_attribListTag = false;
    // A combo that came back without entries has no first one to select, hence the count check.
    for (ctl::ComboBox* combo : Lookup) {
        if (combo->count() > 0)
            combo->setListIndex(0);
    }
    AndOr[0]->setChecked(true);
}

// Keeps a bare pointer and takes no ownership, so the list must outlive the dialog. Without this
// call SelectBtn_Click returns at once.
void frmSearchContact::Form_Setup(ctl::FastListView& target)
{
    m_target = &target;
}

// Expanding does not bring ViewBtn back; FindBtn_Click shows it after it knows that rows were
// found.
void frmSearchContact::setExpanded(bool expanded)
{
    ResultArea->setVisible(expanded);
    if (!expanded)
        ViewBtn->hide();
}

// Called back while Contact_Search is still running. Disabling the frames again on later calls
// changes nothing, and FindBtn_Click enables them when the search returns.
void frmSearchContact::SearchProgress(int rowsRead)
{
    for (QWidget* w : TabFrame)
        w->setEnabled(false);
    Animation1->setAccessibleDescription(QStringLiteral("%1 rows read").arg(rowsRead));
    // The rows read so far in sight as they come, and before the summary is shown over them.
    showResultRows(false);
}

void frmSearchContact::FindBtn_Click()
{
    // The result area has to be visible before the search starts, so that SearchProgress has a
    // table to grow the window around.
    setExpanded(true);
    ViewBtn->hide();
    SelectBtn->hide();
    // Any non-empty text makes searching() true, and from here until it is cleared reject and
    // closeEvent refuse to close the window.
    m_busy = QStringLiteral("1");
    Animation1->setRange(0, 0);
    // The criteria frames are disabled when the search first lets the window work: a short
    // search is over before any input could reach them.
    for (QWidget* w : {FindBtn, ClearBtn, ExitBtn})
        w->setEnabled(false);

    // Reset before each search, or a Stop pressed during the last one would still be standing when
    // this one begins.
    SearchStopFlag = 0;
    Contact_Search(*this);

    for (QWidget* w : TabFrame)
        w->setEnabled(true);
    for (QWidget* w : {FindBtn, ClearBtn, ExitBtn})
        w->setEnabled(true);
    m_busy.clear();
    const int n = ContactInfo().count();
    setWindowTitle(QStringLiteral("Search Result: %1 items found").arg(n));
    // The first row is selected so that View has a row to open on. With no rows both buttons stay
    // hidden.
    if (n > 0) {
        ContactInfoView->selectRow(0);
        ViewBtn->show();
        SelectBtn->show();
    }
    showResultRows(true);
    Animation1->setRange(0, 1);
    Animation1->setValue(0);
}

void frmSearchContact::showResultRows(bool fitWidth)
{
    // Up to this many rows in sight at once; more scroll.
    constexpr int kRowsInSight = 20;
    QTableView* view = ContactInfoView;
    // The height is worked out for at most 20 rows: 7 found rows ask for 7, 50 ask for 20 and
    // leave the rest to scrolling.
    const int rows = std::min(ContactInfo().count(), kRowsInSight);
    const int wanted = view->horizontalHeader()->sizeHint().height()
                       + rows * view->verticalHeader()->defaultSectionSize() + 2 * view->frameWidth()
                       + view->horizontalScrollBar()->sizeHint().height();
    // The amount is negative or zero when the table is already tall enough, and then the height is
    // left alone: this code grows the window but does not shrink it.
    const int grow = wanted - view->height();
    const QScreen* desktop = screen();
    if (!desktop || !isVisible())
        return;
    if (grow > 0) {
        const QRect free = desktop->availableGeometry();
        // resize sets the height without title bar and borders, while the screen's free area must
        // hold those too. With 1040 free and a frame of 40, the inner height is capped at 1000.
        const int frame = frameGeometry().height() - height();
        resize(width(), std::min(height() + grow, free.height() - frame));
        // If the bottom edge hangs 60 pixels below the free area, the window moves up by 60, but
        // not past the top of that area, so the title bar stays in reach.
        const int below = frameGeometry().bottom() - free.bottom();
        if (below > 0)
            move(x(), std::max(free.top(), y() - below));
    }
    // Wide enough for the columns of every row found, as far as the screen allows.
    if (fitWidth)
        dlg::fitToScreen(this);
}

void frmSearchContact::StopBtn_Click()
{
    // Just raises the flag. The controls are restored by FindBtn_Click once Contact_Search has
    // returned.
    SearchStopFlag = 1;
}

void frmSearchContact::ClearBtn_Click()
{
    setWindowTitle(QStringLiteral("Contact Search"));
    if (Lookup[0]->count() > 0)
        Lookup[0]->setListIndex(0);
    SexList->setListIndex(0);
    AgeFromBox->setText(QStringLiteral("0"));
    AgeToBox->setText(QStringLiteral("0"));
    for (QLineEdit* e : Text)
        e->clear();
    for (ctl::ComboBox* combo : Lookup) {
        if (combo->count() > 0) {
            combo->setListIndex(0);
            combo->setEditText(combo->itemText(0));
        }
    }
    AndOr[0]->setChecked(true);
    for (ctl::TreeView* tree : {CharTree, AttribTree}) {
        // Goes through setMark, not setImage, so the spoken state returns to "not marked" along
        // with the picture.
        for (ctl::TreeNode* node : tree->nodes())
            setMark(node, 6);
    }
    ContactInfo().clear();
    setExpanded(false);
}

void frmSearchContact::ExitBtn_Click()
{
    close();
}

void frmSearchContact::reject()
{
    if (searching())
        return;
    QDialog::reject();
}

// The event is refused here because Contact_Search is still on the call stack with a reference to
// this dialog while searching() is true.
void frmSearchContact::closeEvent(QCloseEvent* event)
{
    if (searching()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Puts a reversed range in order: 40 to 25 becomes 25 to 40. Equal ages are left alone. Setting
// the text from code does not emit editingFinished, so this does not call itself again.
void frmSearchContact::AgeTo_LostFocus()
{
    const qint32 to = LeadingNumber(AgeToBox->text());
    const qint32 from = LeadingNumber(AgeFromBox->text());
    if (to < from) {
        AgeFromBox->setText(AgeToBox->text());
        // Uses the number read earlier, because AgeFromBox has already been overwritten by the
        // line above.
        AgeToBox->setText(QString::number(from));
    }
}

// Holds the combo to its own entries. A match ignores case and the text is rewritten as the entry
// spells it; text that matches nothing falls back to entry 0.
void frmSearchContact::Combo_Validate(ctl::ComboBox* combo)
{
    const QString typed = combo->currentText();
    int found = 0;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(typed, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    }
    if (combo->count() == 0)
        return;
    combo->setListIndex(found);
    combo->setEditText(combo->itemText(found));
}

void frmSearchContact::cycleMark(ctl::TreeView* tree)
{
    ctl::TreeNode* node = tree->selectedNode();
    if (!node || tree->nodeCount() == 0)
        return;
    // Attribute entries whose key begins with "!" can't be marked by click or by Space; the test
    // does not apply to the characteristics tree.
    if (tree == AttribTree && node->key().startsWith(QLatin1Char('!')))
        return;
    // The mark goes round 6, 7, 8 and back to 6: nothing, equal, not equal, nothing.
    setMark(node, node->image() == 8 ? 6 : node->image() + 1);
}

void frmSearchContact::Tree_MouseUp(ctl::TreeView* tree, bool& tag, Qt::MouseButton button)
{
    if (!tag && button == Qt::LeftButton)
        cycleMark(tree);
    // Lowered after every button release, so one expand or double click suppresses one mark change
    // and not the next.
    tag = false;
}

void frmSearchContact::Tree_KeyDown(ctl::TreeView* tree, int key)
{
    if (key == Qt::Key_Space)
        cycleMark(tree);
}

void frmSearchContact::SelectBtn_Click()
{
    if (!m_target)
        return;
    ctl::FastListModel& rows = m_target->rows();
    // The question is asked only if the list already holds rows. Any answer but Yes keeps them and
    // adds the new ones below.
    if (rows.count() > 0
        && dlg::messageBox(QStringLiteral("Clear selection box first?"), dlg::YesNo | dlg::Question,
                           QStringLiteral("Selection"))
               == dlg::Yes)
        rows.clear();
    const ContactSearchResults& found = ContactInfo();
    // Read after the possible clear, so contacts that were just removed don't count as present and
    // can be added again.
    const QList<qint32> shown = rows.keys();
    QSet<qint32> present(shown.begin(), shown.end());
    // New rows are gathered in a separate model with the same headers and then appended in one
    // step, so the opener's list is not updated row by row.
    ctl::FastListModel fresh(rows.headers());
    fresh.beginFill();
    for (int r = 0; r < found.count(); ++r) {
        const qint32 key = found.keyAt(r);
        if (present.contains(key))
            continue;
        // Noting the key at once also drops a contact that occurs twice in the result. With 5 and
        // 9 in the list and 9, 12, 12 found, only one row for 12 is added.
        present.insert(key);
        const QString t0 = found.textAt(r, 0), t1 = found.textAt(r, 1), t2 = found.textAt(r, 2),
                      t3 = found.textAt(r, 3);
        fresh.appendColumns(key, 0, {{t0}, {t1}, {t2}, {t3}});
    }
    fresh.endFill();
    rows.appendRows(fresh);
    fresh.clear();
    QStringList keys;
    // Goes over the whole list and not just the additions, so the reference table covers contacts
    // chosen earlier too.
    for (int r = 0; r < rows.count(); ++r)
        keys << rows.rowKeyAt(r);
    FillRefTable(keys, kSelectionFile);
}

void frmSearchContact::ViewBtn_Click()
{
    const ContactSearchResults& found = ContactInfo();
    if (found.count() == 0)
        return;
    // With no row selected the negative index becomes 0, and browsing starts at the first contact
    // found.
    const int row = qMax(0, ContactInfoView->selectedRow());
    QList<qint32> keys;
    keys.reserve(found.count());
    for (int r = 0; r < found.count(); ++r)
        keys.append(found.keyAt(r));
    OpenContactEditorBrowsing(keys, found.keyAt(row), this);
}

bool SearchContactsInto(ctl::FastListView& chosen, QWidget* parent)
{
    // DialogResult is shared between forms, so it is cleared first; a value left by an earlier
    // dialog would otherwise look like a save.
    DialogResult = 0;
    {
        // The inner block destroys the dialog before the result is read, and with it the pointer
        // it holds to the opener's list.
        frmSearchContact search(parent);
        search.Form_Setup(chosen);
        dlg::showModal(&search);
    }
    return DialogResult != 0;
}
