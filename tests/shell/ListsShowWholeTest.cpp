// The lists, trees and boxes of the screens a person reads names in, filled with long names and
// titles and opened on a 1280x1024 desktop: no row, node or box shows its text cut ("…"); a
// list narrower than its columns scrolls sideways instead. Folder trees open with the ticked
// folder's parents in view.
#include "SeenWidth.h"
#include "awards/AwardScreenSupport.h"

#include "awards/frmIssueAward.h"
#include "awards/frmSelectExams.h"
#include "contacts/ContactListModel.h"
#include "contacts/frmContactMainAddEdit.h"
#include "contacts/frmSelectContacts.h"
#include "core/GlobalCode.h"
#include "courses/data/CourseModule.h"
#include "courses/frmAddCourse.h"
#include "courses/frmCourse.h"
#include "enrolment/frmFastEnroll.h"
#include "enrolment/frmWaitList.h"
#include "events/frmEvent.h"
#include "organisations/OrganisationModule.h"
#include "organisations/frmAddOrg.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/SSWizardNavBar.h"
#include "shell/frmDBProps.h"
#include "transfer/frmImportWiz.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTreeView>

namespace {

const QString kLongCourse = QStringLiteral("Intermediate Food Hygiene 4321");
const QString kLongExam = QStringLiteral("Intermediate Food Hygiene 4321 Written Paper");

// The rows of a view in sight, every level of a tree.
QList<QModelIndex> rowsInSightOf(const QAbstractItemView* view)
{
    QList<QModelIndex> rows;
    const QRect sight = view->viewport()->rect();
    const auto* tree = qobject_cast<const QTreeView*>(view);
    QList<QModelIndex> pending;
    for (int r = view->model()->rowCount(view->rootIndex()) - 1; r >= 0; --r)
        pending.append(view->model()->index(r, 0, view->rootIndex()));
    while (!pending.isEmpty()) {
        const QModelIndex index = pending.takeLast();
        const QRect rect = view->visualRect(index);
        if (rect.isValid() && rect.bottom() >= 0 && rect.top() < sight.height())
            rows.append(index);
        if (tree && tree->isExpanded(index))
            for (int r = view->model()->rowCount(index) - 1; r >= 0; --r)
                pending.append(view->model()->index(r, 0, index));
    }
    return rows;
}

// Every text of the window's current page that a list, a tree or a box cuts.
QStringList elidedTexts(QWidget* window)
{
    QStringList cut;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        if (!view->isVisibleTo(window) || !view->model() || qobject_cast<QHeaderView*>(view))
            continue;
        const auto* tree = qobject_cast<const QTreeView*>(view);
        for (const QModelIndex& row : rowsInSightOf(view)) {
            for (int c = 0; c < view->model()->columnCount(row.parent()); ++c) {
                if (tree && tree->isColumnHidden(c))
                    continue;
                const QModelIndex index = row.siblingAtColumn(c);
                const QString text = index.data().toString();
                const int needed = view->sizeHintForIndex(index).width();
                const int got = view->visualRect(index).width();
                if (!text.isEmpty() && needed > got)
                    cut << shelltest::cutText(view, text, needed, got) + QStringLiteral(" (row)");
            }
        }
    }
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
        if (!box->isVisibleTo(window) || box->text().isEmpty() || box->echoMode() != QLineEdit::Normal
            || qobject_cast<QAbstractSpinBox*>(box->parentWidget()) || qobject_cast<QComboBox*>(box->parentWidget()))
            continue;
        const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
        const int needed = box->fontMetrics().horizontalAdvance(box->text());
        const int got = box->contentsRect().width() - 2 * frame - 4;
        if (needed > got)
            cut << shelltest::cutText(box, box->text(), needed, got) + QStringLiteral(" (box)");
    }
    for (QComboBox* combo : window->findChildren<QComboBox*>()) {
        if (!combo->isVisibleTo(window) || combo->isEditable() || combo->currentText().isEmpty())
            continue;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.currentText = combo->currentText();
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                                           combo);
        const int needed = combo->fontMetrics().horizontalAdvance(combo->currentText());
        if (needed > field.width())
            cut << shelltest::cutText(combo, combo->currentText(), needed, field.width()) + QStringLiteral(" (list)");
    }
    return cut;
}

void settleWindow()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// The window as it opens, then each page of its tabs.
QStringList elidedOnEveryPage(QWidget* window)
{
    settleWindow();
    QStringList cut = elidedTexts(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(window))
            continue;
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == shown || !tabs->isTabEnabled(i))
                continue;
            tabs->setCurrentIndex(i);
            settleWindow();
            cut << elidedTexts(tabs->widget(i));
        }
        tabs->setCurrentIndex(shown);
    }
    cut.removeDuplicates();
    return cut;
}

class ListsShowWholeTest : public coursetest::AwardScreenTest {
protected:
    void SetUp() override
    {
        coursetest::AwardScreenTest::SetUp();
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1280, 1024));
        m_course = course(kLongCourse);
        // Two people of one surname and first initial, told apart only by the whole name.
        for (const char* forename : {"Alexandra", "Alexander"}) {
            const qint32 who = contact(QStringLiteral("Richardson-Hamilton"), QLatin1String(forename));
            m_contacts << who;
            enrol(m_course, who);
        }
        // A name longer than most lists are wide, enrolled too: read whole by scrolling sideways
        // where it is longer still.
        enrol(m_course, contact(QStringLiteral("Aardvark-Featherstonehaugh"),
                                QStringLiteral("Bartholomew-Alexander Maximilian")));
        m_exam = exam(kLongExam, QDate::currentDate().addDays(-3), QDate::currentDate().addDays(-1));
        exec(QStringLiteral("INSERT INTO CourseExams (CourseRef, ExamRef) VALUES (?, ?)"), {m_course, m_exam});
        for (qint32 who : m_contacts)
            candidate(m_course, m_exam, who, 71, 70, QStringLiteral("Distinction"));
        m_event = eventAt(m_course, coursetest::dateLong(QDate::currentDate()), 900, 1700);
        for (qint32 who : m_contacts)
            attended(m_course, who, m_event);
        // The course's folder three deep among more folders before and after it than the tree
        // shows at once.
        for (const char* filler : {"Apprenticeships %1", "Zone %1"})
            for (int i = 1; i <= 30; ++i)
                folder(QString::fromLatin1(filler).arg(i, 2, 10, QLatin1Char('0')));
        const qint32 subject = folder(QStringLiteral("Food Safety and Hygiene"));
        const qint32 level = folder(QStringLiteral("Level 2"), subject);
        m_unit = folder(QStringLiteral("Unit 4: Controls"), level);
        link(m_course, m_unit);
        m_twin = course(QStringLiteral("Intermediate Food Hygiene 4322"));
        link(m_twin, m_unit);
    }

    // Opened as its opener opens it: fitted to the screen, then shown.
    QStringList opened(QWidget* window, const std::function<void(QWidget*)>& drive = {})
    {
        dlg::fitToScreen(window);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        settleWindow();
        if (drive) {
            drive(window);
            settleWindow();
        }
        return elidedOnEveryPage(window);
    }

    qint32 m_course = 0, m_twin = 0, m_exam = 0, m_event = 0, m_unit = 0;
    QList<qint32> m_contacts;
};

TEST_P(ListsShowWholeTest, NamesAndTitlesShowWholeInEveryListTreeAndBox)
{
    const qint32 org = organisation(QStringLiteral("Bradley Housing Association"));
    exec(QStringLiteral("UPDATE Contacts SET OrganRef = ?, JobTitle = ? WHERE ContactRef = ?"),
         {org, QStringLiteral("Clerk"), m_contacts[0]});
    exec(QStringLiteral("UPDATE Contacts SET OrganRef = ?, JobTitle = ? WHERE ContactRef = ?"),
         {org, QStringLiteral(""), m_contacts[1]});
    insert(QStringLiteral("INSERT INTO Concessions (Name) VALUES (?) RETURNING ConcessionRef"),
           {QStringLiteral("English Second Language")});
    DBQFileName = QStringLiteral("/home/training/Documents/Tolvenbrook databases/Northern region/records-2026.db");

    struct ScreenCase {
        const char* name;
        std::function<QWidget*()> make;
        std::function<void(QWidget*)> drive;
    };
    const ScreenCase screens[] = {
        {"course editor (Assessments candidates, Characteristics, folders)",
         [this] {
             auto* editor = new frmAddCourse;
             Course_ShowCourse(*editor, m_course);
             editor->Form_Setup();
             return editor;
         },
         {}},
        {"candidates picker, Selected Contacts",
         [this] {
             auto* picker = new frmSelectContacts;
             auto* target = new ctl::ListView(picker);
             target->hide();
             picker->Form_Setup(SelectExamCandidates, *target, m_course, 0, m_exam);
             return picker;
         },
         [](QWidget* w) {
             auto* picker = static_cast<frmSelectContacts*>(w);
             picker->ContactList->selectAll();
             coursetest::click(w, "AddCBtn");
         }},
        {"event editor, Attendance",
         [this] {
             auto* editor = new frmEvent;
             Course_ShowEvent(m_course, 1, *editor);
             return editor;
         },
         {}},
        {"organisation editor, Contacts",
         [org] {
             auto* editor = new frmAddOrg;
             editor->Form_Load();
             Organisation_ShowOrganisation(*editor, org);
             return editor;
         },
         {}},
        {"Issue Awards, By Course", [] { return new frmIssueAward; },
         [this](QWidget* w) {
             QTest::mouseClick(coursetest::child<QRadioButton>(w, "CertOpt_1"), Qt::LeftButton);
             auto* courses = coursetest::child<ctl::ComboBox>(w, "CourseList");
             courses->setListIndex(courses->findEntryData(m_course));
         }},
        {"Issue Awards, By Assessment", [] { return new frmIssueAward; },
         [this](QWidget* w) {
             QTest::mouseClick(coursetest::child<QRadioButton>(w, "CertOpt_0"), Qt::LeftButton);
             auto* exams = coursetest::child<ctl::ComboBox>(w, "ExamList");
             exams->setListIndex(exams->findEntryData(m_exam));
         }},
        {"Add Assessments to Course",
         [this] {
             auto* picker = new frmSelectExams;
             picker->Form_Setup(m_course);
             return picker;
         },
         {}},
        {"Database Properties",
         [] {
             auto* props = new frmDBProps;
             props->Form_Load();
             return props;
         },
         {}},
        {"Waiting List Options",
         [] {
             auto* options = new frmWaitList;
             options->Keywords->setText(kLongCourse);
             return options;
         },
         {}},
        {"characteristic dialog",
         [this] {
             auto* editor = new frmContactMainAddEdit;
             EntryEditorOpening opening;
             opening.caption = QStringLiteral("Characteristics");
             opening.listKind = 6;
             opening.characteristic = true;
             opening.key = value(QStringLiteral("SELECT ConcessionRef FROM Concessions WHERE Name = ?"),
                                 {QStringLiteral("English Second Language")})
                               .toInt();
             editor->Open(opening);
             return editor;
         },
         {}},
        {"Course Manager, at the width it opens at",
         [] {
             auto* manager = new frmCourse;
             manager->resize(417, 600);
             return manager;
         },
         [](QWidget* w) {
             auto* tree = coursetest::child<ctl::TreeView>(w, "CourseList");
             tree->makeAllNodes();
             tree->expandAll();
         }},
        {"import wizard, Field Mapping",
         [this] {
             QFile::copy(QStringLiteral(TB_SOURCE_DIR "/data/system/csvmap.dat"),
                         m_folder->file(QStringLiteral("system/csvmap.dat")));
             QFile csv(m_folder->file(QStringLiteral("long titles.csv")));
             EXPECT_TRUE(csv.open(QIODevice::WriteOnly));
             csv.write("\"Contact surname\",\"Contact forename\",\"Organisation postal address line 2\"\r\n"
                       "\"Richardson-Hamilton\",\"Alexandra\",\"Bradley Housing Association\"\r\n");
             return new frmImportWiz;
         },
         [this](QWidget* w) {
             auto* wiz = static_cast<frmImportWiz*>(w);
             QTest::mouseClick(wiz->SSWizardNavBar1->cmdNav(SSWizardNavBar::Next), Qt::LeftButton);
             QTest::keyClicks(wiz->Filename, m_folder->file(QStringLiteral("long titles.csv")));
             QTest::mouseClick(wiz->SSWizardNavBar1->cmdNav(SSWizardNavBar::Next), Qt::LeftButton);
             EXPECT_EQ(wiz->ImportSel->items().size(), 3);
         }},
        // The assessment editor's Results tab and the contact editor open at the size they need:
        // WindowsShowWhatTheyHoldTest holds them to it.
    };
    QStringList cut;
    for (const ScreenCase& s : screens) {
        SCOPED_TRACE(s.name);
        std::unique_ptr<QWidget> window(s.make());
        ASSERT_NE(window, nullptr) << s.name;
        for (const QString& found : opened(window.get(), s.drive))
            cut << QLatin1String(s.name) + QStringLiteral(": ") + found;
        window->hide();
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

// Fast Enrol's Current Enrollment List, filled as a person fills it: a course ticked, the
// contacts chosen, Add.
TEST_P(ListsShowWholeTest, TheFastEnrolmentListShowsStudentsAndCoursesWhole)
{
    frmFastEnroll screen;
    dlg::fitToScreen(&screen);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    ctl::TreeView& courses = *screen.CourseList;
    ctl::TreeNode* node = nullptr;
    for (ctl::TreeNode* n : courses.nodes())
        if (n->key().section(QLatin1Char('!'), 0, 0) == QStringLiteral("?%1").arg(m_twin))
            node = n;
    ASSERT_NE(node, nullptr);
    courses.scrollToItem(node);
    settleWindow();
    QTest::mouseClick(courses.viewport(), Qt::LeftButton, {}, courses.visualItemRect(node).center());
    screen.ContactList->selectAll();
    QTest::mouseClick(screen.EnrollBtn, Qt::LeftButton);
    ASSERT_GT(screen.EnrollInfo->count(), 0);
    const QStringList cut = elidedOnEveryPage(&screen);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

// The course editor's folder tree opens with the ticked folder and its parents in view, the
// parents above it rather than scrolled away, also when the tree takes its height only after it
// is shown (as the window manager's sizing does): shown a row high, the ticked folder would
// stay the top row.
TEST_P(ListsShowWholeTest, FolderTreesOpenWithTheTickedFoldersParentsInView)
{
    frmAddCourse editor;
    Course_ShowCourse(editor, m_course);
    editor.Form_Setup();
    ctl::TreeView& tree = editor.CatList();
    tree.setMaximumHeight(tree.sizeHintForRow(0) + 2 * tree.frameWidth());
    dlg::fitToScreen(&editor);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    settleWindow();
    tree.setMaximumHeight(QWIDGETSIZE_MAX);
    dlg::fitToScreen(&editor);
    settleWindow();
    ctl::TreeNode* ticked = tree.node(QStringLiteral("!%1").arg(m_unit));
    ASSERT_NE(ticked, nullptr);
    ASSERT_GT(tree.verticalScrollBar()->maximum(), 0) << "the tree must need scrolling to show the fault";
    const QRect sight = tree.viewport()->rect();
    QStringList out;
    // Up to the tree's root node, thirty folders above: the view cannot hold it with them.
    for (const ctl::TreeNode* n = ticked; n && n->parent(); n = n->parent())
        if (!sight.contains(tree.visualItemRect(n)))
            out << n->text();
    EXPECT_TRUE(out.isEmpty()) << out.join(QStringLiteral(", ")).toStdString();
}

TB_ENGINE_TESTS(ListsShowWholeTest);

} // namespace
