/*
 * Edits which assessments a course has, by copying them from a list of available ones into a
 * selected one. Form_Setup sets the course and the buttons' rights, and showing the dialog notes
 * what SelectedList then holds. Adding, removing and clearing change the lists alone;
 * ExitBtn_Click compares the result with the noted rows and saves, so leaving by Esc keeps the
 * course as it was. Assessments are created and edited in the separate "frmExam" screen, whose
 * outcome is read from DialogResult; the same variable tells this dialog's opener whether that
 * happened.
 */
#include "awards/frmSelectExams.h"

#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/RightsAreas.h"
#include "courses/data/CourseModule.h"
#include "courses/data/ExamEditorView.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The key is one leading character and then the number. Rows of both lists are read this way, so a
// row of one can be matched in the other.
qint32 examOf(const ctl::ListItem* row)
{
    return row->key().mid(1).toInt();
}

// Not kept in a member: Form_Setup and ExitBtn_Click each ask again.
int level()
{
    return GetSecurityRight(RightsArea::Assessments);
}

} // namespace

frmSelectExams::frmSelectExams(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectExams"));
    setWindowTitle(QStringLiteral("Add Assessments to Course"));
    ExamList = Named(new ctl::ListView(this), QStringLiteral("ExamList"));
    SelectedList = Named(new ctl::ListView(this), QStringLiteral("SelectedList"));
    for (ctl::ListView* list : {ExamList, SelectedList}) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Without this policy the lists don't emit customContextMenuRequested, which is what opens
        // the menu.
        list->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    AddCBtn = MakeButton(this, QStringLiteral("AddCBtn"), QStringLiteral("Add"));
    RemCBtn = MakeButton(this, QStringLiteral("RemCBtn"), QStringLiteral("Remove"));
    ClearCBtn = MakeButton(this, QStringLiteral("ClearCBtn"), QStringLiteral("Clear"));
    RefBtn = MakeButton(this, QStringLiteral("RefBtn"), QStringLiteral("Refresh"));
    AddBtn = MakeButton(this, QStringLiteral("AddBtn"), QStringLiteral("&New Exam"));
    ViewBtn = MakeButton(this, QStringLiteral("ViewBtn"), QStringLiteral("&View Exam"));
    ExitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("E&xit"));
    // Keeps Enter from pressing one of these buttons, as a QDialog does with auto-default ones.
    for (QPushButton* b : {AddCBtn, RemCBtn, ClearCBtn, RefBtn, AddBtn, ViewBtn, ExitBtn})
        b->setAutoDefault(false);

    auto* lists = new QGridLayout;
    lists->addWidget(MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Available Assessments:"), ExamList), 0,
                     0);
    lists->addWidget(ExamList, 1, 0);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    for (QPushButton* b : {AddCBtn, RemCBtn, ClearCBtn, RefBtn})
        middle->addWidget(b);
    middle->addStretch(1);
    lists->addLayout(middle, 1, 1);
    lists->addWidget(MakeLabel(this, QStringLiteral("Label2"), QStringLiteral("Selected Assessments:"), SelectedList),
                     0, 2);
    lists->addWidget(SelectedList, 1, 2);
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddBtn);
    buttons->addWidget(ViewBtn);
    buttons->addStretch(1);
    buttons->addWidget(ExitBtn);
    auto* main = new QVBoxLayout(this);
    main->addLayout(lists, 1);
    main->addLayout(buttons);

    ctl::nameControlsFromLabels(this);
    Menu = new QMenu(this);
    Menu->setObjectName(QStringLiteral("ID_Menu"));
    // The click handler keeps id as a bare pointer, so pass string literals, which outlive the
    // menu. The object name is how showMenu finds the action again.
    const auto tool = [this](const char* id, const char* caption) {
        QAction* a = Menu->addAction(QLatin1String(caption));
        a->setObjectName(QLatin1String(id));
        connect(a, &QAction::triggered, this, [this, id] { Menu_ToolClick(QLatin1String(id)); });
    };
    tool("ID_New", "New Exam");
    Menu->addSeparator();
    tool("ID_Add", "Add Selected Exam(s)");
    tool("ID_Remove", "Remove Selected Exam(s)");
    Menu->addSeparator();
    tool("ID_SelectAll", "Select All");
    Menu->addSeparator();
    tool("ID_Refresh", "Refresh");

    connect(AddCBtn, &QPushButton::clicked, this, [this] { AddCBtn_Click(); });
    connect(RemCBtn, &QPushButton::clicked, this, [this] { RemCBtn_Click(); });
    connect(ClearCBtn, &QPushButton::clicked, this, [this] { ClearCBtn_Click(); });
    connect(RefBtn, &QPushButton::clicked, this, [this] { RefBtn_Click(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtn_Click(); });
    connect(ViewBtn, &QPushButton::clicked, this, [this] { ViewBtn_Click(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });
    connect(ExamList, &QTreeWidget::itemDoubleClicked, this, [this] { openExam(*ExamList); });
    connect(SelectedList, &QTreeWidget::itemDoubleClicked, this, [this] { openExam(*SelectedList); });
    // A scroll area gives this position in its viewport's coordinates; mapping it from the list
    // itself would shift the menu by the header and frame.
    connect(ExamList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showMenu(true, ExamList->viewport()->mapToGlobal(at)); });
    connect(SelectedList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showMenu(false, SelectedList->viewport()->mapToGlobal(at)); });

    // Form_Load
    SelectedList->setColumns({QStringLiteral("Exam"), QStringLiteral("Name"), QStringLiteral("Type"),
                              QStringLiteral("Board"), QStringLiteral("Venue")});
    ExamList->setColumns({QStringLiteral("Available Exams")});
    Course_FillListViewByKind(10, *ExamList);
    ExamsChanged = false;
}

void frmSelectExams::Form_Setup(qint32 courseRef)
{
    m_courseRef = courseRef;
    // Adding (and creating) from level 2; taking assessments off the course at full rights.
    const int l = level();
    AddBtn->setEnabled(l >= 2);
    AddCBtn->setEnabled(l >= 2);
    RemCBtn->setEnabled(l >= 9);
    ClearCBtn->setEnabled(l >= 9);
}

void frmSelectExams::showEvent(QShowEvent* event)
{
    // SelectedList has to be filled before the dialog is shown, since ExitBtn_Click judges
    // additions and removals against these numbers.
    m_openedWith.clear();
    for (const ctl::ListItem* row : SelectedList->items())
        m_openedWith.append(examOf(row));
    QDialog::showEvent(event);
}

void frmSelectExams::removeFromList(ctl::ListView& list, qint32 examRef)
{
    for (const ctl::ListItem* row : list.items())
        if (examOf(row) == examRef) {
            // Returns straight after the removal, so the loop doesn't go on from a row that has
            // left the list.
            list.removeItem(row->key());
            return;
        }
}

void frmSelectExams::AddCBtn_Click()
{
    // The menu leads here as well as the button, so the enabled state set by Form_Setup serves as
    // the gate for both.
    if (!AddCBtn->isEnabled())
        return;
    WaitCursor wait;
    for (ctl::ListItem* row : ExamList->items()) {
        if (!row->isSelected())
            continue;
        const qint32 examRef = examOf(row);
        if (Course_CheckExam(examRef)) {
            Course_FillExamInfo(examRef, *SelectedList);
            // The row stays among the available ones; losing its selection keeps a second press
            // from adding it again.
            row->setSelected(false);
        } else {
            // Deleted elsewhere: it leaves both lists.
            removeFromList(*SelectedList, examRef);
            ExamList->removeItem(row->key());
        }
    }
}

void frmSelectExams::RemCBtn_Click()
{
    if (!RemCBtn->isEnabled() || SelectedList->count() == 0)
        return;
    WaitCursor wait;
    for (ctl::ListItem* row : SelectedList->items()) {
        if (!row->isSelected())
            continue;
        const qint32 examRef = examOf(row);
        // An assessment deleted elsewhere leaves the available list too; the selected row goes in
        // either case.
        if (!Course_CheckExam(examRef))
            removeFromList(*ExamList, examRef);
        SelectedList->removeItem(row->key());
    }
    if (SelectedList->count() > 0)
        SelectedList->setSelectedItem(SelectedList->itemAt(1));
}

void frmSelectExams::ClearCBtn_Click()
{
    if (!ClearCBtn->isEnabled())
        return;
    // Only the rows go; the course keeps its assessments until ExitBtn_Click saves.
    SelectedList->clearItems();
}

void frmSelectExams::RefBtn_Click()
{
    WaitCursor wait;
    Course_FillListViewByKind(10, *ExamList);
    // The numbers are copied out before clearItems takes the rows away, and the refill follows
    // their order.
    QList<qint32> order;
    for (const ctl::ListItem* row : SelectedList->items())
        order.append(examOf(row));
    SelectedList->clearItems();
    for (qint32 examRef : order)
        Course_FillExamInfo(examRef, *SelectedList);
    if (SelectedList->count() > 0)
        SelectedList->setSelectedItem(SelectedList->itemAt(1));
}

void frmSelectExams::AddBtn_Click()
{
    if (!AddBtn->isEnabled())
        return;
    QDialog* editor = LoadRegisteredScreen(QStringLiteral("frmExam"));
    if (!editor)
        return;
    // A new assessment gets an empty Tag, where openExam puts the assessment's number.
    if (auto* save = editor->findChild<QAbstractButton*>(QStringLiteral("AddBtn")))
        save->setProperty("Tag", QString());
    editor->setProperty("DataChanged", false);
    // Reset before the editor opens, so a value left by an earlier dialog isn't read as a change.
    DialogResult = 0;
    dlg::showModal(editor);
    if (DialogResult != 0) {
        RefBtn_Click();
        ExamsChanged = true;
    }
}

void frmSelectExams::openExam(ctl::ListView& list)
{
    ctl::ListItem* row = list.count() > 0 ? list.selectedItem() : nullptr;
    // Nothing chosen (the rows just added are unselected): nothing to open.
    if (!row)
        return;
    QDialog* editor = LoadRegisteredScreen(QStringLiteral("frmExam"));
    if (!editor)
        return;
    // Read now, because RefBtn_Click at the end rebuilds both lists and row must not be used after
    // that.
    const qint32 examRef = examOf(row);
    if (auto* save = editor->findChild<QAbstractButton*>(QStringLiteral("AddBtn"))) {
        save->setProperty("Tag", QString::number(examRef));
        save->setText(QStringLiteral("&Update"));
    }
    if (auto* name = editor->findChild<QLineEdit*>(QStringLiteral("ExamName")))
        name->setText(row->text());
    // An editor that doesn't implement ExamEditorView still opens, but without this fill.
    if (auto* view = dynamic_cast<ExamEditorView*>(editor))
        Course_ShowExam(examRef, *view);
    // Called by name because the editor is known here only as a QDialog; it is found only if it is
    // a slot or marked invokable.
    QMetaObject::invokeMethod(editor, "Form_Security");
    // Comes after the boxes are filled, so that the filling doesn't count as the user's edit.
    editor->setProperty("DataChanged", false);
    DialogResult = 0;
    dlg::showModal(editor);
    if (DialogResult != 0) {
        ExamsChanged = true;
        RefBtn_Click();
    }
}

void frmSelectExams::ViewBtn_Click()
{
    // Looks at the available list only; rows of the selected list are opened by double-click.
    openExam(*ExamList);
}

void frmSelectExams::showMenu(bool overAvailable, const QPoint& globalPos)
{
    // popup returns at once, so the list is remembered for a "Select All" chosen later.
    m_menuOverAvailable = overAvailable;
    const auto action = [this](const char* id) { return Menu->findChild<QAction*>(QLatin1String(id)); };
    action("ID_New")->setEnabled(AddBtn->isEnabled());
    // Adding works on the available list and removing on the selected one, so each is off over the
    // other list whatever the rights.
    action("ID_Add")->setEnabled(overAvailable && AddCBtn->isEnabled());
    action("ID_Remove")->setEnabled(!overAvailable && RemCBtn->isEnabled());
    Menu->popup(globalPos);
}

void frmSelectExams::Menu_ToolClick(const QString& toolId)
{
    if (toolId == QLatin1String("ID_New"))
        AddBtn_Click();
    else if (toolId == QLatin1String("ID_Remove"))
        RemCBtn_Click();
    else if (toolId == QLatin1String("ID_Add"))
        AddCBtn_Click();
    else if (toolId == QLatin1String("ID_Refresh"))
        RefBtn_Click();
    else if (toolId == QLatin1String("ID_SelectAll"))
        (m_menuOverAvailable ? ExamList : SelectedList)->selectAll();
}

void frmSelectExams::ExitBtn_Click()
{
    // What the level allows of the list: additions from 2, removals at 9.
    const int l = level();
    QList<qint32> wanted;
    for (const ctl::ListItem* row : SelectedList->items()) {
        const qint32 examRef = examOf(row);
        // Below level 2 a row that wasn't there at opening is left out.
        if (l >= 2 || m_openedWith.contains(examRef))
            wanted.append(examRef);
    }
    // Below 9, whatever was there at opening is put back at the end. At level 2, opened with 1 and
    // 2 and now listing 2 and 3, wanted starts as 2, 3 and becomes 2, 3, 1.
    if (l < 9)
        for (qint32 examRef : m_openedWith)
            if (!wanted.contains(examRef))
                wanted.append(examRef);
    const QSet<qint32> before(m_openedWith.begin(), m_openedWith.end());
    const QSet<qint32> after(wanted.begin(), wanted.end());
    // Compared as sets, so a change of order alone saves nothing; when there is a save, wanted
    // goes in list order.
    if (before != after && !Course_SetCourseExams(m_courseRef, wanted))
        return; // reported; the list stays for another try
    accept();
}

void frmSelectExams::done(int result)
{
    // accept and reject both pass through here, so Esc reports as well. The value is set at
    // closing because the editor's use of DialogResult would overwrite an earlier one. It tells of
    // assessments created or edited, not of changes to the course's list.
    DialogResult = ExamsChanged ? 1 : 0;
    QDialog::done(result);
}
