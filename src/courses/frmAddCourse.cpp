/*
 * Runs the dialog that adds a course or edits a stored one, on five tabs from its own fields to
 * its events and attendance. The constructor builds the widgets and loads an empty form;
 * Form_Setup then fits it to the course or folder the opener chose. While m_courseRef is 0 a save
 * adds, afterwards it updates. Edits raise m_dataChanged, and AddBtn_Click stores them with
 * m_shown, the fields as last shown or saved, to compare with. After a save of unknown outcome the
 * database is read before anything is written again. Closing runs through reject, which hands the
 * result back in DialogResult and DialogResultText.
 */
#include "courses/frmAddCourse.h"

#include "core/Currency.h"
#include "core/DbRetry.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "core/System.h"
#include "core/TreeHelpers.h"
#include "courses/CourseRights.h"
#include "courses/data/CourseModule.h"
#include "courses/frmCourseMainAddEdit.h"
#include "enrolment/MoneyBox.h"
#include "platform/controls/Controls.h"
#include "platform/controls/TextDelegate.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/UsersModule.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kTitleLength = 100;
// A plain text edit has no length limit of its own, so the textChanged handler in buildControls
// cuts the description to this.
constexpr int kDescriptionLength = 255;

// Makes either characteristics list. The object name alone picks the captions: "AvailChar" gives
// the available side and any other name the applied side, so renaming the widget changes its
// heading. Several rows can be selected, as the Add and Remove buttons move a whole selection.
ctl::ListView* makeCharList(QWidget* parent, const QString& name)
{
    auto* list = Named(new ctl::ListView(parent), name);
    const bool available = name == QLatin1String("AvailChar");
    list->setColumns({available ? QStringLiteral("Available") : QStringLiteral("Applied")});
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setAccessibleName(available ? QStringLiteral("Available characteristics")
                                      : QStringLiteral("Applied characteristics"));
    return list;
}

// The leading digits of a text as a number; 0 for none.
qint32 leadingDigits(const QString& text)
{
    qint64 value = 0;
    for (QChar c : text) {
        // The size test comes before the next digit is taken, so the result has at most six
        // significant digits and fits a qint32: "1234567" gives 123456. "30 places" gives 30,
        // while a leading blank ends the loop at once and gives 0, which is why the callers trim
        // first.
        if (!c.isDigit() || value > 99999)
            break;
        value = value * 10 + c.digitValue();
    }
    return qint32(value);
}

} // namespace

frmAddCourse::frmAddCourse(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAddCourse"));
    setWindowTitle(QStringLiteral("Add Course"));
    // Form_Load fills and reads the widgets, so they must be built first.
    buildControls();
    Form_Load();
}

QAbstractButton& frmAddCourse::AddBtn()
{
    return *m_addBtn;
}
QAbstractButton& frmAddCourse::InfoBtn()
{
    return *m_infoBtn;
}
QAbstractButton& frmAddCourse::RemBtn()
{
    return *m_remBtn;
}
QAbstractButton& frmAddCourse::AddSExamBtn()
{
    return *m_addSExamBtn;
}

// Creates each tab's widgets and layouts, then makes the connections at the end. That order
// matters: the starting texts "0.00" and "0" are set while nothing listens, so they raise no
// change flag. Everything Form_Load does later does reach the handlers.
void frmAddCourse::buildControls()
{
    m_tabs = Named(new ctl::TabWidget(this), QStringLiteral("TabStrip1"));

    // ---- "Course"
    auto* course = new QWidget;
    m_title = MakeTextBox(course, QStringLiteral("Title"), kTitleLength);
    // A stored title is read whole.
    ShowCharacters(m_title, 30);
    m_refName = MakeTextBox(course, QStringLiteral("RefName"), 20);
    m_descript = Named(new QPlainTextEdit(course), QStringLiteral("CourseDescript"));
    // Tab leaves the description for the next field, as in the single-line boxes, and types no tab
    // character.
    m_descript->setTabChangesFocus(true);
    m_fee = MakeAmountBox(course, QStringLiteral("Fee"));
    m_fee->setText(QStringLiteral("0.00"));
    m_limit = MakeTextBox(course, QStringLiteral("Limit"), 5);
    m_limit->setText(QStringLiteral("0"));
    m_label[0] = MakeLabel(course, QStringLiteral("Label_0"), QStringLiteral("Course Name:"), m_title);
    m_label[1] = MakeLabel(course, QStringLiteral("Label_1"), QStringLiteral("Description:"), m_descript);
    m_label[2] = MakeLabel(course, QStringLiteral("Label_2"), QStringLiteral("Course Enrollment Limit [0 = no limit]:"),
                           m_limit);
    m_label[3] = MakeLabel(course, QStringLiteral("Label_3"), QStringLiteral("Reference ID:"), m_refName);
    m_label[6] = MakeLabel(course, QStringLiteral("Label_6"), QStringLiteral("Fee "), m_fee);
    m_catList = Named(new ctl::TreeView(course), QStringLiteral("CatList"));
    m_catList->setAccessibleName(QStringLiteral("Folders"));
    m_catList->setScreenTicks(true);
    QGridLayout* grid = MakeFieldGrid({{m_label[0], m_title},
                                       {m_label[3], m_refName},
                                       {m_label[1], m_descript},
                                       {m_label[6], m_fee},
                                       {m_label[2], m_limit}},
                                      course);
    // The folder tree stands beside the fields and spans their five rows; a field added to the
    // grid above needs a larger span here.
    grid->addWidget(m_catList, 0, 2, 5, 1);
    m_tabs->addTab(course, QStringLiteral("Course"));

    // ---- "Characteristics"
    auto* chars = new QWidget;
    m_availChar = makeCharList(chars, QStringLiteral("AvailChar"));
    m_usedChar = makeCharList(chars, QStringLiteral("UsedChar"));
    m_addCBtn = MakeButton(chars, QStringLiteral("AddCBtn"), QStringLiteral("Add"));
    m_remCBtn = MakeButton(chars, QStringLiteral("RemCBtn"), QStringLiteral("Remove"));
    m_clearCBtn = MakeButton(chars, QStringLiteral("ClearCBtn"), QStringLiteral("Clear"));
    m_newCBtn = MakeButton(chars, QStringLiteral("NewCBtn"), QStringLiteral("&New"));
    auto* charButtons = new QVBoxLayout;
    for (QPushButton* b : {m_addCBtn, m_remCBtn, m_clearCBtn, m_newCBtn})
        charButtons->addWidget(b);
    charButtons->addStretch(1);
    auto* charRow = new QHBoxLayout(chars);
    charRow->addWidget(m_availChar);
    charRow->addLayout(charButtons);
    charRow->addWidget(m_usedChar);
    m_tabs->addTab(chars, QStringLiteral("Characteristics"));

    // ---- "Students"
    auto* students = new QWidget;
    // A course's thousands of students: a fast list, one buffer of text for every row.
    auto* studentRows = new ctl::FastListModel({QStringLiteral("Contact"), QStringLiteral("Paid")});
    m_students = Named(new ctl::FastListView(studentRows, students), QStringLiteral("Students"));
    // A Qt view does not own the model it shows. Made a child of the view, the model is deleted
    // with it.
    studentRows->setParent(m_students);
    m_students->setSelectionMode(QAbstractItemView::SingleSelection);
    // A view does not own its delegate either, hence the view as its parent.
    m_students->setItemDelegate(new ctl::TextDelegate(m_students));
    // Each column half the list, as the tab widens too; a name longer than its half widens it.
    m_students->setEvenColumns();
    m_students->setAccessibleName(QStringLiteral("Students"));
    m_addStudentBtn = MakeButton(students, QStringLiteral("AddStudentBtn"), QStringLiteral("Add Students"));
    m_remBtn = MakeButton(students, QStringLiteral("RemBtn"), QStringLiteral("Remove"));
    m_infoBtn = MakeButton(students, QStringLiteral("InfoBtn"), QStringLiteral("Payment Record"));
    auto* studentButtons = new QHBoxLayout;
    for (QPushButton* b : {m_addStudentBtn, m_remBtn, m_infoBtn})
        studentButtons->addWidget(b);
    auto* studentBox = new QVBoxLayout(students);
    studentBox->addWidget(m_students);
    studentBox->addLayout(studentButtons);
    m_tabs->addTab(students, QStringLiteral("Students"));

    // ---- "Assessments"
    auto* exams = new QWidget;
    m_examList = MakeDropList(exams, QStringLiteral("ExamList"));
    // A course's thousands of candidates: a fast list, one buffer of text for every row.
    auto* candidateRows = new ctl::FastListModel({QStringLiteral("Contact"), QStringLiteral("Est Result"),
                                                  QStringLiteral("Result"), QStringLiteral("Grade"),
                                                  QStringLiteral("Notes")});
    m_studentExam = Named(new ctl::FastListView(candidateRows, exams), QStringLiteral("StudentExam"));
    // Tied to its view's lifetime, as the students' model is.
    candidateRows->setParent(m_studentExam);
    m_studentExam->setSelectionMode(QAbstractItemView::SingleSelection);
    m_studentExam->setItemDelegate(new ctl::TextDelegate(m_studentExam));
    auto* candidates = MakeLabel(exams, QStringLiteral("Label6"), QStringLiteral("Candidates for Assessment:"),
                                 m_studentExam);
    m_addExamBtn = MakeButton(exams, QStringLiteral("AddExamBtn"), QStringLiteral("Add Assessment"));
    m_addSExamBtn = MakeButton(exams, QStringLiteral("AddSExamBtn"), QStringLiteral("Add Candidates"));
    m_remSExamBtn = MakeButton(exams, QStringLiteral("RemSExamBtn"), QStringLiteral("Remove"));
    m_examInfoBtn = MakeButton(exams, QStringLiteral("ExamInfoBtn"), QStringLiteral("View"));
    auto* examButtons = new QHBoxLayout;
    for (QPushButton* b : {m_addExamBtn, m_addSExamBtn, m_remSExamBtn, m_examInfoBtn})
        examButtons->addWidget(b);
    auto* examBox = new QVBoxLayout(exams);
    examBox->addLayout(CaptionDropList(m_examList, QStringLiteral("Assessment")));
    examBox->addWidget(candidates);
    examBox->addWidget(m_studentExam);
    examBox->addLayout(examButtons);
    m_tabs->addTab(exams, QStringLiteral("Assessments"));

    // ---- "Resources && Attendance": the master tree is the model and never shown.
    auto* resources = new QWidget;
    m_showEventList = MakeDropList(resources, QStringLiteral("ShowEventList"));
    m_resourceList = Named(new ctl::TreeView(resources), QStringLiteral("ResourceList"));
    m_resourceList->setAccessibleName(QStringLiteral("Events and resources"));
    m_resourceList->setScreenTicks(true);
    m_master = Named(new ctl::TreeView(resources), QStringLiteral("MasterResourceList"));
    m_master->setAccessibleName(QStringLiteral("All events and resources"));
    m_master->hide();
    // A large course's events hold a student's node each: made only as an event is opened.
    // The buttons act on a group's attendees without them made, so selecting it makes none.
    for (ctl::TreeView* tree : {m_resourceList, m_master}) {
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree->setLazyChildren(true);
        tree->setSelectionMakesChildren(false);
    }
    // An event's rows go with it: the thousands of keys below its node are not noted one by one.
    m_master->setRemovalEditsNodeAlone(true);
    // Made once both trees have their settings. The hidden master comes first and the tree on
    // screen second; the two are not interchangeable, as the save and the event stamp work on the
    // master.
    m_tree = std::make_unique<restree::ResourceTree>(*m_master, *m_resourceList);
    m_addResourceBtn = MakeButton(resources, QStringLiteral("AddResourceBtn"), QStringLiteral("Add Events"));
    m_deleteResourceBtn = MakeButton(resources, QStringLiteral("DeleteResourceBtn"), QStringLiteral("Delete"));
    m_selectAllResourceBtn = MakeButton(resources, QStringLiteral("SelectAllResourceBtn"),
                                        QStringLiteral("Select All"));
    m_miscResourceBtn = MakeButton(resources, QStringLiteral("MiscResourceBtn"), QStringLiteral("All attended"));
    m_viewResourceBtn = MakeButton(resources, QStringLiteral("ViewResourceBtn"), QStringLiteral("View"));
    m_expandBtn = MakeButton(resources, QStringLiteral("ExpandBtn"), QStringLiteral("Expand"));
    m_collaspeBtn = MakeButton(resources, QStringLiteral("CollaspeBtn"), QStringLiteral("Collapse"));
    auto* resourceButtons = new QVBoxLayout;
    for (QPushButton* b : {m_addResourceBtn, m_deleteResourceBtn, m_selectAllResourceBtn, m_miscResourceBtn,
                           m_viewResourceBtn, m_expandBtn, m_collaspeBtn})
        resourceButtons->addWidget(b);
    resourceButtons->addStretch(1);
    auto* resourceRow = new QHBoxLayout;
    resourceRow->addWidget(m_resourceList, 1);
    resourceRow->addLayout(resourceButtons);
    // Shown while the tree does not hold every stored row: it is then only looked at.
    m_eventsNote = Named(new QLabel(QStringLiteral("The events of this course could not all be read, so they "
                                                   "cannot be changed here."),
                                    resources),
                         QStringLiteral("EventsNoteLbl"));
    m_eventsNote->setWordWrap(true);
    m_eventsNote->hide();
    auto* resourceBox = new QVBoxLayout(resources);
    resourceBox->addWidget(m_eventsNote);
    resourceBox->addLayout(CaptionDropList(m_showEventList, QStringLiteral("Show")));
    resourceBox->addLayout(resourceRow);
    m_tabs->addTab(resources, QStringLiteral("Resources && Attendance"));

    m_addBtn = MakeButton(this, QStringLiteral("AddBtn"), QStringLiteral("&Add Course"));
    m_exitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("E&xit"));
    // A push button in a QDialog is auto-default, so Enter in a field could press it. With this
    // off for both buttons, Enter neither saves nor closes the editor through them.
    m_addBtn->setAutoDefault(false);
    m_exitBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_addBtn);
    buttons->addWidget(m_exitBtn);
    auto* main = new QVBoxLayout(this);
    main->addWidget(m_tabs);
    main->addLayout(buttons);

    // Form_Load starts the timer and reject stops it.
    m_timer1 = MakeEditorTimer(this, [this] { Timer1_Timer(); });
    connect(m_title, &QLineEdit::textChanged, this, [this] { Title_Change(); });
    for (QLineEdit* box : {m_refName, m_fee, m_limit})
        connect(box, &QLineEdit::textChanged, this, [this] { m_dataChanged = true; });
    connect(m_descript, &QPlainTextEdit::textChanged, this, [this] {
        // The column holds 255 characters: a longer paste is cut there.
        if (m_descript->toPlainText().size() > kDescriptionLength) {
            QString text = m_descript->toPlainText().left(kDescriptionLength);
            // This raises textChanged again and so runs this handler a second time from within.
            // The inner run finds exactly 255 characters, which is not over the limit, and cuts
            // nothing, so it ends there: 300 pasted characters take one cut and one nested call.
            m_descript->setPlainText(text);
            // setPlainText puts the cursor at the start of the text; the user typing or pasting
            // expects to go on at its end.
            m_descript->moveCursor(QTextCursor::End);
        }
        m_dataChanged = true;
    });
    // Both boxes pass their key presses through eventFilter, which lets in only what belongs in a
    // number.
    m_fee->installEventFilter(this);
    m_limit->installEventFilter(this);
    connect(m_fee, &QLineEdit::editingFinished, this, [this] { Fee_LostFocus(); });
    connect(m_limit, &QLineEdit::editingFinished, this, [this] { Limit_LostFocus(); });
    connect(m_addBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(m_exitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });
    connect(m_addCBtn, &QPushButton::clicked, this, [this] { AddCBtn_Click(); });
    connect(m_remCBtn, &QPushButton::clicked, this, [this] { RemCBtn_Click(); });
    connect(m_clearCBtn, &QPushButton::clicked, this, [this] { ClearCBtn_Click(); });
    connect(m_newCBtn, &QPushButton::clicked, this, [this] { NewCBtn_Click(); });
    PressOnDoubleClick(m_availChar, m_addCBtn);
    PressOnDoubleClick(m_usedChar, m_remCBtn);
    // A click that opens or closes a branch never changes a tick.
    const auto suppress = [this] { m_catList->setTag(QStringLiteral("1")); };
    connect(m_catList, &ctl::TreeView::itemExpanded, this, suppress);
    connect(m_catList, &ctl::TreeView::itemCollapsed, this, suppress);
    connect(m_catList, &ctl::TreeView::itemDoubleClicked, this, suppress);
    // The tree's tag is a one-shot flag between the signals of one click. Opening a branch sets it
    // to "1", so the release that follows toggles nothing and puts it back to "0"; the next plain
    // click finds "0" and toggles. A release of another mouse button also resets the flag but
    // never toggles.
    connect(m_catList, &ctl::TreeView::mouseUp, this, [this](Qt::MouseButton button) {
        if (button == Qt::LeftButton && m_catList->tag().toString() == QLatin1String("0"))
            toggleSelectedTick();
        m_catList->setTag(QStringLiteral("0"));
    });
    connect(m_catList, &ctl::TreeView::keyDown, this, [this](int key) {
        if (key == Qt::Key_Space)
            toggleSelectedTick();
    });
    connect(m_showEventList, &QComboBox::currentIndexChanged, this, [this] { ShowEventList_Click(); });

    connect(m_addStudentBtn, &QPushButton::clicked, this, [this] { AddStudentBtn_Click(); });
    connect(m_remBtn, &QPushButton::clicked, this, [this] { RemBtn_Click(); });
    connect(m_infoBtn, &QPushButton::clicked, this, [this] { InfoBtn_Click(); });
    connect(m_students, &QAbstractItemView::doubleClicked, this, [this] { Students_DblClick(); });
    connect(m_addExamBtn, &QPushButton::clicked, this, [this] { AddExamBtn_Click(); });
    connect(m_examList, &QComboBox::currentIndexChanged, this, [this] { ExamList_Click(); });
    connect(m_addSExamBtn, &QPushButton::clicked, this, [this] { AddSExamBtn_Click(); });
    connect(m_remSExamBtn, &QPushButton::clicked, this, [this] { RemSExamBtn_Click(); });
    connect(m_examInfoBtn, &QPushButton::clicked, this, [this] { ExamInfoBtn_Click(); });
    connect(m_studentExam, &QAbstractItemView::doubleClicked, this, [this] { StudentExam_DblClick(); });

    connect(m_resourceList, &ctl::TreeView::itemSelectionChanged, this, [this] { ResourceList_Click(); });
    // The release that ends a click on an expander, or a double-click, toggles no tick.
    const auto suppressTick = [this] { m_resourceList->setTag(QStringLiteral("1")); };
    connect(m_resourceList, &ctl::TreeView::itemExpanded, this, suppressTick);
    connect(m_resourceList, &ctl::TreeView::itemCollapsed, this, suppressTick);
    connect(m_resourceList, &ctl::TreeView::itemDoubleClicked, this, suppressTick);
    // Works as the folder tree's handler does, with the flag in this tree's own tag. An unset tag
    // is not "0" either, so the first release would only set it.
    connect(m_resourceList, &ctl::TreeView::mouseUp, this, [this](Qt::MouseButton button) {
        if (button == Qt::LeftButton && m_resourceList->tag().toString() == QLatin1String("0"))
            toggleResourceTick();
        m_resourceList->setTag(QStringLiteral("0"));
    });
    connect(m_resourceList, &ctl::TreeView::keyDown, this, [this](int key) {
        if (key == Qt::Key_Space)
            toggleResourceTick();
    });
    connect(m_addResourceBtn, &QPushButton::clicked, this, [this] { AddResourceBtn_Click(); });
    connect(m_deleteResourceBtn, &QPushButton::clicked, this, [this] { DeleteResourceBtn_Click(); });
    connect(m_selectAllResourceBtn, &QPushButton::clicked, this, [this] { SelectAllResourceBtn_Click(); });
    connect(m_miscResourceBtn, &QPushButton::clicked, this, [this] { MiscResourceBtn_Click(); });
    connect(m_viewResourceBtn, &QPushButton::clicked, this, [this] { ViewResourceBtn_Click(); });
    connect(m_expandBtn, &QPushButton::clicked, this, [this] { ExpandBtn_Click(); });
    connect(m_collaspeBtn, &QPushButton::clicked, this, [this] { CollaspeBtn_Click(); });
}

// Sets up the form before any course is known. It runs once, from the constructor: a second run
// would append to the fee caption and add the entries of the Show list again.
void frmAddCourse::Form_Load()
{
    m_loading = true;
    m_label[6]->setText(m_label[6]->text() + GetSystemValue(2));
    m_showEventList->addEntry(QStringLiteral("All Items"), 0);
    m_showEventList->addEntry(QStringLiteral("Attendance Only"), 65);
    m_showEventList->addEntry(QStringLiteral("Facilities Only"), 70);
    m_showEventList->addEntry(QStringLiteral("Staff Only"), 83);
    m_showEventList->addEntry(QStringLiteral("Venues Only"), 86);
    {
        // Nothing chosen yet, so that the course's loading choosing "All Items" fills the tree.
        const QSignalBlocker quiet(m_showEventList);
        m_showEventList->setListIndex(-1);
    }
    // Tabs after the first need a stored course. For a new one AddBtn_Click enables them once the
    // add has given a key.
    for (int i = 1; i < m_tabs->count(); ++i)
        m_tabs->setTabEnabled(i, false);
    // An empty title box has sent no textChanged, so the handler is called by hand to give the
    // label its missing-field look. It also raises m_dataChanged, which is cleared at the end of
    // this method.
    Title_Change();
    Course_ShowFolders(*m_catList, true, true);
    ResourceList_Click();
    m_loading = false;
    RecordSaved = false;
    m_dataChanged = false;
    m_timer1->start();
}

// Fits the loaded form to its opening: m_courseRef and the folder tree's tag have to be set before
// it runs. It finishes with the rights, then clears the change flag, because filling the fields
// has raised it.
void frmAddCourse::Form_Setup()
{
    // Until now the tag may carry the key of the folder to preselect. It is read before any node
    // is expanded, since expanding a branch writes "1" into the same tag.
    const QString preselect = m_catList->tag().toString();
    if (m_courseRef == 0) {
        if (!preselect.isEmpty()) {
            // Goes through every folder, not just the chosen one: each other node is set back to
            // image 6, and all are expanded so that the chosen folder is in view wherever it lies.
            for (ctl::TreeNode* node : m_catList->nodesInAddOrder()) {
                const bool chosen = node->key() == preselect;
                node->setImage(chosen ? 7 : 6);
                if (chosen)
                    m_catList->setSelectedNode(node);
                node->setExpanded(true);
            }
        }
    } else {
        Course_ShowCourseRelations(m_courseRef, *m_catList);
    }
    // From here on the tag is the click flag of the mouse-up handler. Set after the expanding
    // above, it lets the user's first click on a folder toggle its tick.
    m_catList->setTag(QStringLiteral("0"));
    // Still unset when no loading chose an entry, as for a new course. The first entry is then
    // shown with signals blocked, so ShowEventList_Click does not run.
    if (m_showEventList->listIndex() < 0) {
        const QSignalBlocker quiet(m_showEventList);
        m_showEventList->setListIndex(0);
    }
    // With a limit of 20 and 20 students listed the course is full and no more can be added; a
    // limit of 0 means there is none. ApplyUserRights below cannot undo this, as it only takes
    // away.
    const qint32 limit = m_limit->text().toInt();
    if (limit != 0 && limit == m_students->count())
        m_addStudentBtn->setEnabled(false);
    if (m_studentExam->count() == 0) {
        m_examInfoBtn->setEnabled(false);
        m_remSExamBtn->setEnabled(false);
    }
    if (m_examList->count() == 0)
        m_addSExamBtn->setEnabled(false);
    ApplyUserRights();
    showEventsState();
    m_dataChanged = false;
}

// Takes away what the user's rights do not allow and gives nothing back: it disables, hides and
// makes read-only, but enables nothing. Code that enables a button must therefore call it
// afterwards, as AddBtn_Click and Limit_LostFocus do, or the button would stay open to users
// without the right.
void frmAddCourse::ApplyUserRights()
{
    if (GetSecurityRight(CourseEditArea) < 3) {
        for (QLineEdit* box : {m_title, m_refName, m_limit, m_fee})
            box->setReadOnly(true);
        m_descript->setReadOnly(true);
        // The hidden button also marks the editor as read-only for other methods:
        // toggleSelectedTick then leaves the folders alone and reject does not ask about saving.
        m_addBtn->hide();
        for (QPushButton* b :
             {m_remCBtn, m_addCBtn, m_clearCBtn, m_remBtn, m_addStudentBtn, m_addExamBtn, m_remSExamBtn, m_addSExamBtn})
            b->setEnabled(false);
        // Without the save button the trees are only looked at.
        for (QPushButton* b : {m_addResourceBtn, m_deleteResourceBtn, m_miscResourceBtn})
            b->setEnabled(false);
    } else {
        // With the right to edit, each area is judged by its own level. A user may edit the title
        // yet find the fee read-only, or add students (2 and up) without being able to remove them
        // (9).
        if (GetSecurityRight(CourseFeeArea) < 9)
            m_fee->setReadOnly(true);
        if (GetSecurityRight(CourseCharArea) < 9)
            for (QPushButton* b : {m_remCBtn, m_addCBtn, m_clearCBtn})
                b->setEnabled(false);
        if (GetSecurityRight(CourseStudentsArea) < 2)
            m_addStudentBtn->setEnabled(false);
        if (GetSecurityRight(CourseStudentsArea) < 9)
            m_remBtn->setEnabled(false);
        if (GetSecurityRight(CourseExamsArea) < 2) {
            m_addExamBtn->setEnabled(false);
            m_addSExamBtn->setEnabled(false);
        }
        if (GetSecurityRight(CourseExamsArea) < 9)
            m_remSExamBtn->setEnabled(false);
    }
    // Tested outside the branches above, because creating a characteristic has its own right
    // whether or not the course can be edited.
    if (GetSecurityRight(CourseCharNamesArea) < 3)
        m_newCBtn->setEnabled(false);
}

// Keeps the label's missing-field mark in step with the box; AddBtn_Click hands this same label to
// ReportMissingFields. Filling the title from code raises the change flag too, so whoever fills it
// clears the flag afterwards.
void frmAddCourse::Title_Change()
{
    SetLabelWarned(m_label[0], m_title->text().isEmpty());
    m_dataChanged = true;
}

// The button's look is polled from the flag, so a handler that changes something has only to set
// m_dataChanged.
void frmAddCourse::Timer1_Timer()
{
    PaintSaveButton(m_addBtn, m_dataChanged);
}

// Filters the keys of the fee and limit boxes: true swallows a key, false lets the box have it. It
// sees keys only, so text that arrives by another way, such as a drop, is put right by
// Fee_LostFocus or Limit_LostFocus.
bool frmAddCourse::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || (watched != m_fee && watched != m_limit))
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* box = static_cast<QLineEdit*>(watched);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (box == m_fee)
            Fee_LostFocus();
        else
            Limit_LostFocus();
        // Swallowed, so Enter does not go on to the dialog. The box then sends no editingFinished
        // for it, which is why the matching handler is called directly above.
        return true;
    }
    // Moving about and editing keys work as usual, and Escape still closes the editor. A paste
    // into the fee comes back here as typed keys (MakeAmountBox).
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Tab
        || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape || key->key() == Qt::Key_Left
        || key->key() == Qt::Key_Right || key->key() == Qt::Key_Home || key->key() == Qt::Key_End
        || key->text().isEmpty() || key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Copy)
        || (box == m_fee && key->matches(QKeySequence::Paste)))
        return false;
    const QString typed = key->text();
    // A digit is refused only when the fee already holds kFeeDigits characters and nothing is
    // selected; with a selection the digit replaces text, so the length does not grow. The limit
    // box takes every digit as far as this filter goes.
    if (typed.size() == 1 && typed[0].isDigit())
        return box == m_fee && box->text().size() >= kFeeDigits && !box->hasSelectedText();
    // The regional decimal separator, once, in the fee alone.
    const QString point = QLocale().decimalPoint();
    // A second separator is refused even when the first one is selected: with "12.5" in the box
    // and a point as the regional separator, another point is swallowed. The length rule is the
    // same as for digits.
    if (box == m_fee && typed == point)
        return (box->text().size() >= kFeeDigits && !box->hasSelectedText()) || box->text().contains(point);
    // Whatever is left is swallowed: letters, signs, and in the limit box the separator and the
    // paste shortcut as well.
    return true;
}

// Brings the fee to two decimals in the regional form, so "12.5" becomes "12.50" where the
// separator is a point. Blank or unreadable text becomes "0.00". AddBtn_Click calls it too, before
// it reads the fields.
void frmAddCourse::Fee_LostFocus()
{
    bool ok = false;
    const Currency fee = Currency::fromLocaleText(m_fee->text(), &ok);
    const QString shown = ok && !m_fee->text().trimmed().isEmpty() ? fee.rounded(2).toLocaleText(2)
                                                                   : QStringLiteral("0.00");
    // setText would clear the undo history and move the cursor even for equal text, so a box that
    // already reads right is left alone. A real change raises m_dataChanged through textChanged.
    if (m_fee->text() != shown)
        m_fee->setText(shown);
}

// Reduces the text to a whole number and keeps a limit from falling below the students already
// listed. With 12 students, "5" becomes 12 and the course counts as full; "30" stays and leaves
// room; "0" or text without leading digits means no limit.
void frmAddCourse::Limit_LostFocus()
{
    qint32 limit = leadingDigits(m_limit->text().trimmed());
    const int enrolled = m_students->count();
    if (limit > 0 && limit < enrolled)
        limit = enrolled;
    if (m_limit->text() != QString::number(limit))
        m_limit->setText(QString::number(limit));
    if (limit == 0 || limit > enrolled) {
        // Enabled first and then subjected to the rights again, since room in the course does not
        // give the user the right to add students.
        m_addStudentBtn->setEnabled(true);
        ApplyUserRights();
    } else {
        m_addStudentBtn->setEnabled(false);
    }
}

void frmAddCourse::toggleSelectedTick()
{
    ctl::TreeNode* node = m_catList->selectedNode();
    // isHidden tells whether the button itself was hidden by ApplyUserRights. isVisible would not
    // do, as it is also false while the dialog is not on screen.
    if (m_addBtn->isHidden() || !node)
        return;
    ToggleNodeTick(node);
    m_dataChanged = true;
}

// Moves rows between the two lists and nothing more; the applied list goes to the database with
// the next save, which is why the change flag is raised.
void frmAddCourse::moveSelected(ctl::ListView& from, ctl::ListView& to)
{
    WaitCursor wait;
    MoveSelectedRows(from, to);
    m_dataChanged = true;
}

void frmAddCourse::AddCBtn_Click()
{
    moveSelected(*m_availChar, *m_usedChar);
}

void frmAddCourse::RemCBtn_Click()
{
    moveSelected(*m_usedChar, *m_availChar);
}

void frmAddCourse::ClearCBtn_Click()
{
    WaitCursor wait;
    // Nothing applied means nothing to clear, and returning here keeps the change flag as it was.
    if (m_usedChar->count() == 0)
        return;
    m_usedChar->clearItems();
    // The available list is filled anew from the database; no rows are moved back from the applied
    // list.
    Course_FillListViewByKind(3, *m_availChar);
    m_dataChanged = true;
}

void frmAddCourse::NewCBtn_Click()
{
    CourseItemOpening opening;
    opening.caption = QStringLiteral("Characteristics");
    opening.nameCaption = QStringLiteral("Characteristics:");
    opening.listTag = QStringLiteral("1");
    if (OpenCourseItemEditor(opening, this) > 0) {
        const QString key = QLatin1Char('!') + QString::number(DialogResult);
        // The new item is keyed as the lists' other rows are, "!" and the number, so 42 gives
        // "!42". A characteristic already in either list is not listed twice.
        if (!m_availChar->findItem(key) && !m_usedChar->findItem(key))
            m_availChar->addItem(key, DialogResultText);
    }
    // This pair also carries the editor's own result to its opener, so the characteristic's key
    // must not linger in it.
    DialogResult = 0;
    DialogResultText.clear();
}

// Saves in one of two ways. Without a key it adds the course, then opens the other tabs and turns
// itself into the update button; with a key it updates everything the editor holds. Each failure
// returns before the lines at the end, so RecordSaved and m_dataChanged tell reject whether the
// save went through.
void frmAddCourse::AddBtn_Click()
{
    if (ReportMissingFields({m_label[0]}, u'\r'))
        return;
    WaitCursor wait;
    // A text the user left mid-way is read as the field shows it once left.
    Fee_LostFocus();
    // Read once, so that the values sent to the database and those kept in m_shown afterwards are
    // the same.
    const CourseFields fields = fieldsNow();
    if (m_courseRef == 0) {
        // After an earlier add of unknown outcome the course is looked for first. Above 0 it was
        // found and is not added again, 0 means it is not there and the add below runs, and below
        // 0 the look-up failed, which storedAfterDoubt has already told the user.
        qint32 key = m_addInDoubt ? storedAfterDoubt() : 0;
        if (key < 0)
            return;
        if (key == 0)
            key = Course_AddCourse(fields.title, fields.description, fields.fee, fields.limit, fields.reference);
        if (key <= 0 && ChangeMayBeStored()) {
            // Left in add mode, a stored course would only meet "Course already exists".
            key = storedAfterDoubt();
            if (key == 0)
                dlg::messageBox(QStringLiteral("The course was not stored. Save stores it."),
                                dlg::OkOnly | dlg::Information, QStringLiteral("Add Course"));
        }
        if (key <= 0)
            return;
        m_resourceList->setTag(QStringLiteral("0"));
        m_courseRef = key;
        // Enabled for the course that now exists; ApplyUserRights must follow to take back what
        // this user may not do.
        for (QPushButton* b : {m_remCBtn, m_addCBtn, m_clearCBtn, m_addStudentBtn, m_addExamBtn})
            b->setEnabled(true);
        for (int i = 1; i < m_tabs->count(); ++i)
            m_tabs->setTabEnabled(i, true);
        ApplyUserRights();
        m_shown = fields;
        // Shown as stored, the ticks a later save compares with.
        Course_UpdateCourseRelations(key, *m_catList);
        Course_ShowCourseRelations(key, *m_catList);
        // The Characteristics tab has just become usable, so its available list is filled now.
        Course_FillListViewByKind(3, *m_availChar);
        // A new course has no events: the empty tree is what is stored, and what the user
        // adds from here on is what the next save writes.
        m_master->markUnedited();
        SetEventTreeStamp(*m_master, 0);
        ShowEventList_Click();
        m_addBtn->setText(QStringLiteral("&Update Course"));
    } else {
        CourseEditorSave save;
        // The save's base part is CourseFields: the cast assigns the fields alone and leaves its
        // other members to the lines below.
        static_cast<CourseFields&>(save) = fields;
        save.courseRef = m_courseRef;
        // Lets the save tell what was edited here from what was not: with the fee shown as 100 and
        // now 120 while the title is the same, only the fee counts as a change.
        save.shown = m_shown;
        save.usedChar = m_usedChar;
        save.catList = m_catList;
        save.masterResourceList = m_master;
        EventTreeSave events;
        CourseStored stored;
        const RecordNames names({{records::Course, m_courseRef, QStringLiteral("course"), save.title, true}});
        if (Course_SaveCourseEditor(save, &events, nullptr, &stored) <= 0) {
            // Saved again as shown, events the save may have stored would be added twice.
            if (ChangeMayBeStored() && ReadAgainAfterDoubt([this] { rebuildTrees(); }))
                dlg::messageBox(QStringLiteral("The course's events have been read again and show what is stored."),
                                dlg::OkOnly | dlg::Information, QStringLiteral("Update Course"));
            // m_shown and m_dataChanged stay as they were, so the edited fields still count as
            // unsaved and can be saved again.
            return;
        }
        // The fields, folders and characteristics show what is stored, another copy's changes
        // included.
        if (stored.course)
            Course_ShowCourseFields(*this, *stored.course);
        else
            m_shown = fields;
        Course_ShowStoredLinks(stored, *m_catList, *m_availChar, *m_usedChar);
        // The tree is read again only when it would show otherwise than it does; the students
        // too when the course changed since they were read (another copy enrolled or removed one).
        if (events.reread || m_treeBehind) {
            rebuildTrees();
            if (EnrolledStudentsStamp(*m_students) != EventTreeStamp(*m_master)) {
                Course_ShowEnrolledStudents(m_courseRef, *m_students);
                studentButtons();
            }
        } else {
            // The tree on screen already agrees with what is stored, so it just takes over the
            // save's stamp. Where the save wrote events, changed numbers are put into both trees
            // and the master is marked unedited, so the next save does not write the same edits
            // again.
            SetEventTreeStamp(*m_master, events.stamp);
            if (events.saved) {
                if (events.renumbered)
                    RenumberEventNodes(*m_master, {m_resourceList});
                m_master->markUnedited();
            }
        }
    }
    // Both ways arrive here only after success. The change flag is cleared last, because
    // refreshing the fields and lists above may have raised it.
    RecordSaved = true;
    m_savedThisOpening = true;
    m_dataChanged = false;
}

// Takes the fields as they stand in the boxes. The fee is not rounded here: a caller that needs
// two decimals runs Fee_LostFocus first. The limit is read by the same rule as in Limit_LostFocus.
CourseFields frmAddCourse::fieldsNow() const
{
    CourseFields out;
    out.title = m_title->text();
    out.description = m_descript->toPlainText();
    out.reference = m_refName->text();
    out.fee = Currency::fromLocaleText(m_fee->text());
    out.limit = leadingDigits(m_limit->text().trimmed());
    return out;
}

// To be called once the boxes are filled. The baseline is read back from the boxes and not from
// the stored row, so a value that merely looks different in its box is not taken for an edit.
void frmAddCourse::fieldsShown()
{
    m_shown = fieldsNow();
}

// Finds out whether an add of unknown outcome was stored: the course's key if so, 0 if not, -1 if
// that cannot be told yet. It shows the user a message in the first and last case; for 0 the
// caller decides what to say.
qint32 frmAddCourse::storedAfterDoubt()
{
    // Starts as unknown, so a look-up that does not run cannot pass for "not stored".
    qint32 key = -1;
    // No key came back from the add, so the course is looked for by its title and reference.
    const bool read = ReadAgainAfterDoubt([&] { key = Course_FindCourse(m_title->text(), m_refName->text()); });
    // Stays set until a look-up succeeds, which makes the next press of the save button look again
    // before it adds. A clear answer, found or not, ends the doubt.
    m_addInDoubt = !read || key < 0;
    if (m_addInDoubt) {
        dlg::messageBox(QStringLiteral("The course could not be looked for yet, so it may be stored already. Save "
                                       "looks for it before storing it."),
                        dlg::OkOnly | dlg::Exclamation, QStringLiteral("Add Course"));
        return -1;
    }
    if (key > 0)
        dlg::messageBox(QStringLiteral("The course is stored: the editor now shows it as stored, and saving again "
                                       "updates it."),
                        dlg::OkOnly | dlg::Information, QStringLiteral("Add Course"));
    return key;
}

// Escape and the window's close button reach a QDialog through reject, so the question about
// unsaved changes is asked here. Cancel keeps the editor open, No closes it without saving, and
// Yes closes it only if the save succeeds.
void frmAddCourse::reject()
{
    if (m_dataChanged && !m_addBtn->isHidden()) {
        const int answer = AskToSaveBeforeClosing();
        if (answer == dlg::Cancel)
            return;
        if (answer == dlg::Yes) {
            // An earlier save may have left this true. Cleared first, it shows whether this very
            // save worked, and the editor stays open with the user's edits if it did not.
            RecordSaved = false;
            AddBtn_Click();
            if (!RecordSaved)
                return;
        }
    }
    handBack();
    m_timer1->stop();
    QDialog::reject();
}

// Tells the opener what to list. It goes by any save since the editor was opened, so a course
// saved once is handed back even if later edits were dropped; otherwise key 0 and an empty text
// say there is nothing new.
void frmAddCourse::handBack()
{
    // A course stored by any save of this opening is handed back, so the opener lists it.
    if (m_savedThisOpening && m_courseRef > 0) {
        DialogResult = m_courseRef;
        DialogResultText = m_title->text();
    } else {
        DialogResult = 0;
        DialogResultText.clear();
    }
}
