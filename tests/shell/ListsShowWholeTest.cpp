// The lists, trees, boxes and captions of the screens a person reads names in, filled with names
// and titles of 55 to 60 characters (some in capitals, references before them) and one of 200,
// opened on a 1280x1024 desktop: every window lies on the desktop, no row, node, box or caption
// shows its text cut ("…") while its window could still widen, a cut text is whole in its tip,
// and every column of a list starts in view beside the longest name. Folder trees open with the
// ticked folder's parents in view.
#include "SeenWidth.h"
#include "awards/AwardScreenSupport.h"

#include "awards/frmIssueAward.h"
#include "awards/frmSelectExams.h"
#include "contacts/ContactListModel.h"
#include "contacts/ContactModule.h"
#include "contacts/frmAddContact.h"
#include "contacts/frmContact.h"
#include "contacts/frmContactMainAddEdit.h"
#include "contacts/frmSearchContact.h"
#include "contacts/frmSelectContacts.h"
#include "core/GlobalCode.h"
#include "courses/data/CourseModule.h"
#include "courses/frmAddCourse.h"
#include "courses/frmCourse.h"
#include "enrolment/frmFastEnroll.h"
#include "enrolment/frmWaitList.h"
#include "events/frmEvent.h"
#include "events/frmSchedule.h"
#include "organisations/OrganisationModule.h"
#include "organisations/frmAddOrg.h"
#include "platform/controls/FastList.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/SSWizardNavBar.h"
#include "shell/ScreenRegistry.h"
#include "shell/frmDBProps.h"
#include "shell/frmMain.h"
#include "transfer/frmImportWiz.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeView>

namespace {

using shelltest::cutText;
using shelltest::seenWidth;
using shelltest::textWidth;

const QString kLongCourse = QStringLiteral("Intermediate Food Hygiene for Health and Social Care 4321");
const QString kTwinCourse = QStringLiteral("Intermediate Food Hygiene for Health and Social Care 4322");
const QString kLongExam = QStringLiteral("Intermediate Food Hygiene for Care 4321 Written Paper A1");
const QString kLongOrganisation = QStringLiteral("Halley Library Community Services and Regional Training");
const QString kLongVenue = QStringLiteral("CHURCH LANE ROOM 229 MAIN HALL WWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
const QString kLongAddress = QStringLiteral("Flat 12, The Old Grammar School, Wellington Road Industrial");
const QString kLongTown = QStringLiteral("GREAT WOLSTENHOLME-UNDER-WHITTINGHAM ST MARGARETS WOLDS WEST");
// A name longer than any a person types (an import's) is read in its tip; one up to this long
// is whole while the screen has room, a reference before it ("[S000309] ") not counted.
constexpr int kLongestWhole = 60;

// The characters of a text that count against kLongestWhole.
qsizetype nameLength(const QString& text)
{
    static const QRegularExpression reference(QStringLiteral("^\\[[^\\]\\s]{1,20}\\] "));
    const QRegularExpressionMatch found = reference.match(text);
    return text.size() - (found.hasMatch() ? found.capturedLength() : 0);
}

// The tip a person sees resting the pointer on a cell.
QString tipOf(QAbstractItemView* view, const QModelIndex& index)
{
    const QPoint at = (view->visualRect(index) & view->viewport()->rect()).center();
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &help);
    const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return tip;
}

// Set while a child window keeps the size its area's tiling gave it.
bool g_tiled = false;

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

const QHeaderView* columnHeadings(const QAbstractItemView* view)
{
    for (const QHeaderView* header : view->findChildren<QHeaderView*>(Qt::FindDirectChildrenOnly))
        if (header->orientation() == Qt::Horizontal && !header->isHidden())
            return header;
    return nullptr;
}

bool holdsOverlong(const QAbstractItemView* view, int column)
{
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
        if (nameLength(model->index(r, column, view->rootIndex()).data().toString()) > kLongestWhole)
            return true;
    return false;
}

// The width a column needs for its texts shown whole, of an overlong one its first characters
// and the ellipsis after them.
int wholeWidth(const QAbstractItemView* view, int column)
{
    const QAbstractItemModel* model = view->model();
    const QFontMetrics metrics = view->fontMetrics();
    int widest = 0;
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
        const QModelIndex index = model->index(r, column, view->rootIndex());
        const QString text = index.data().toString();
        int width = view->sizeHintForIndex(index).width();
        if (const qsizetype prefix = text.size() - nameLength(text); nameLength(text) > kLongestWhole)
            width += metrics.horizontalAdvance(text.left(prefix + kLongestWhole) + QChar(0x2026))
                     - metrics.horizontalAdvance(text);
        widest = std::max(widest, width);
    }
    return widest;
}

// The widest the window of view may be: the screen's free area, for a child window its area
// (its own width while it keeps its tiled size).
int widestWindow(const QAbstractItemView* view, const QWidget*& window)
{
    window = view->window();
    int widest = window->screen()->availableGeometry().width() - (window->frameGeometry().width() - window->width());
    for (const QWidget* w = view; w; w = w->parentWidget())
        if (const auto* sub = qobject_cast<const QMdiSubWindow*>(w); sub && sub->mdiArea()) {
            window = sub;
            widest = g_tiled ? sub->width() : sub->mdiArea()->viewport()->width();
            break;
        }
    return widest;
}

// Every row in sight shows each cell whole while its window could widen, and a cut one whole in
// its tip. An overlong name's column takes no more than the whole part of a name or the room
// the other columns leave; every column starts in view; a list scrolls sideways only in a
// window as wide as the screen allows.
void checkView(QAbstractItemView* view, QStringList& cut)
{
    const QWidget* window = nullptr;
    const int widest = widestWindow(view, window);
    const bool roomLeft = window->width() < widest - 2;
    const auto* tree = qobject_cast<const QTreeView*>(view);
    for (const QModelIndex& row : rowsInSightOf(view)) {
        for (int c = 0; c < view->model()->columnCount(row.parent()); ++c) {
            if (tree && tree->isColumnHidden(c))
                continue;
            const QModelIndex index = row.siblingAtColumn(c);
            const QString text = index.data().toString();
            const int needed = view->sizeHintForIndex(index).width();
            const QRect cell = view->visualRect(index) & view->viewport()->rect();
            const int got = cell.isValid() ? cell.width() : 0;
            if (text.isEmpty() || needed <= got)
                continue;
            if (nameLength(text) <= kLongestWhole && roomLeft)
                cut << cutText(view, text, needed, got) + QStringLiteral(" (row)");
            else if (got > 0 && tipOf(view, index) != text)
                cut << cutText(view, text, needed, got) + QStringLiteral(" (row, not whole in its tip)");
        }
    }
    const QHeaderView* header = columnHeadings(view);
    if (!header || header->count() - header->hiddenSectionCount() < 2)
        return;
    const int width = view->viewport()->width();
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const QString heading = view->model()->headerData(c, Qt::Horizontal).toString();
        if (header->sectionViewportPosition(c) >= width)
            cut << QStringLiteral("%1: column \"%2\" starts at %3 px, out of a list %4 px wide")
                       .arg(view->objectName(), heading)
                       .arg(header->sectionViewportPosition(c))
                       .arg(width);
        if (!holdsOverlong(view, c))
            continue;
        const int others = header->length() - header->sectionSize(c);
        const int allowed = std::max(wholeWidth(view, c), width - others);
        if (header->sectionSize(c) > allowed + 4)
            cut << QStringLiteral(
                       "%1: column \"%2\" %3 px wide for an overlong name, beyond its whole names' %4 px and "
                       "the room the others leave")
                       .arg(view->objectName(), heading)
                       .arg(header->sectionSize(c))
                       .arg(wholeWidth(view, c));
    }
    if (header->length() > width && roomLeft)
        cut << QStringLiteral(
                   "%1: columns of %2 px in a list %3 px wide, in a window %4 px wide that the screen or its area "
                   "lets widen")
                   .arg(view->objectName())
                   .arg(header->length())
                   .arg(width)
                   .arg(window->width());
}

// The window on the desktop, a child window in its area.
void checkFrame(const QWidget* window, QStringList& cut)
{
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (const auto* sub = qobject_cast<const QMdiSubWindow*>(w); sub && sub->mdiArea()) {
            if (!sub->mdiArea()->viewport()->rect().contains(sub->geometry()))
                cut << QStringLiteral("child window %1x%2 at %3,%4 leaves its area")
                           .arg(sub->width())
                           .arg(sub->height())
                           .arg(sub->x())
                           .arg(sub->y());
            window = sub->mdiArea()->window();
            break;
        }
    const QRect frame = window->frameGeometry();
    if (!window->screen()->availableGeometry().contains(frame))
        cut << QStringLiteral("window %1x%2 at %3,%4 leaves the desktop")
                   .arg(frame.width())
                   .arg(frame.height())
                   .arg(frame.x())
                   .arg(frame.y());
}

// A box's text is whole, or, in a window as wide as the screen, whole in its tip.
void checkBox(QLineEdit* box, QStringList& cut)
{
    if (box->text().isEmpty() || box->echoMode() != QLineEdit::Normal)
        return;
    const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
    const int needed = box->fontMetrics().horizontalAdvance(box->text());
    const int got = std::min(box->contentsRect().width(), seenWidth(box, box->contentsRect())) - 2 * frame - 4;
    if (needed <= got)
        return;
    const QWidget* window = box->window();
    const int widest = window->screen()->availableGeometry().width()
                       - (window->frameGeometry().width() - window->width());
    if (window->width() < widest - 2) {
        cut << cutText(box, box->text(), needed, got) + QStringLiteral(" (box)");
        return;
    }
    const QPoint at = box->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, box->mapToGlobal(at));
    QCoreApplication::sendEvent(box, &help);
    const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    if (tip != box->text())
        cut << cutText(box, box->text(), needed, got) + QStringLiteral(" (box, not whole in its tip)");
}

void checkList(const QComboBox* combo, QStringList& cut)
{
    if (combo->isEditable() || combo->currentText().isEmpty())
        return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.currentText = combo->currentText();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                                       combo);
    const int needed = combo->fontMetrics().horizontalAdvance(combo->currentText());
    if (needed > field.width())
        cut << cutText(combo, combo->currentText(), needed, field.width()) + QStringLiteral(" (list)");
}

// A caption, or a label showing a stored name (the course an event belongs to), on one line.
void checkLabel(const QLabel* label, QStringList& cut)
{
    if (label->text().isEmpty() || label->wordWrap() || Qt::mightBeRichText(label->text()))
        return;
    const QRect contents = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
    const int needed = textWidth(label->fontMetrics(), label->text()) + std::max(0, label->indent());
    const int got = seenWidth(label, contents);
    if (needed > got)
        cut << cutText(label, label->text(), needed, got) + QStringLiteral(" (caption)");
}

// Every text of the window's current page that a list, a tree, a box or a caption cuts.
QStringList notShownWhole(QWidget* window)
{
    QStringList cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        QWidget* parent = w->parentWidget();
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            if (view->model() && !qobject_cast<QHeaderView*>(w) && !qobject_cast<QComboBox*>(parent)
                && !w->inherits("QComboBoxListView"))
                checkView(view, cut);
        } else if (auto* box = qobject_cast<QLineEdit*>(w)) {
            if (!qobject_cast<QAbstractSpinBox*>(parent) && !qobject_cast<QComboBox*>(parent))
                checkBox(box, cut);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            checkList(combo, cut);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            checkLabel(label, cut);
        }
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
QStringList notWholeOnEveryPage(QWidget* window)
{
    settleWindow();
    QStringList cut = notShownWhole(window);
    checkFrame(window, cut);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(window))
            continue;
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == shown || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
                continue;
            tabs->setCurrentIndex(i);
            settleWindow();
            cut << notShownWhole(window);
        }
        tabs->setCurrentIndex(shown);
    }
    cut.removeDuplicates();
    return cut;
}

// Drags the right edge of a column's heading, as a person widens a column.
void widenByHand(QHeaderView* header, int column, int by)
{
    QWidget* grip = header->viewport();
    const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    const QPoint from(edge, header->height() / 2), to(edge + by, header->height() / 2);
    QTest::mousePress(grip, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(grip->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(grip, &move);
    QTest::mouseRelease(grip, Qt::LeftButton, {}, to);
}

class ListsShowWholeTest : public coursetest::AwardScreenTest {
protected:
    void SetUp() override
    {
        coursetest::AwardScreenTest::SetUp();
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1280, 1024));
        ShowIDs = 1; // references before the names, as a user with them on reads the lists
        m_course = course(kLongCourse);
        const qint32 city = insert(QStringLiteral("INSERT INTO City (City) VALUES (?) RETURNING City_ID"), {kLongTown});
        // Two people of one surname told apart only at the end of their names, and two whose
        // names were typed in capitals, with their addresses and references.
        int reference = 306;
        for (const auto& [surname, forename] :
             {std::pair{"Featherstonehaugh-Richardson", "Alexandra Josephine Margaret"},
              std::pair{"Featherstonehaugh-Richardson", "Alexander Josephus Maximilian"},
              std::pair{"MONTGOMERY-WHITTINGTON-BARR", "WILHELMINA GWENDOLYN ROSEMARY"},
              std::pair{"ABBOTT-WOLSTENHOLME-WADSWORTH", "AISHA WILHELMINA GWENDOLYN R"}}) {
            const qint32 who = contact(QLatin1String(surname), QLatin1String(forename));
            exec(QStringLiteral("UPDATE Contacts SET Cust_Addr1 = ?, Cust_City = ?, Cust_Postcode = ?, ReferenceID = ? "
                                "WHERE ContactRef = ?"),
                 {kLongAddress, city, QStringLiteral("ST5 1QG"),
                  QStringLiteral("S%1").arg(++reference, 6, 10, QLatin1Char('0')), who});
            m_contacts << who;
            enrol(m_course, who);
        }
        // A name of 200 characters of the widest letter, as an import may bring, enrolled and a
        // candidate too.
        m_overlong = contact(QString(177, QLatin1Char('W')), QStringLiteral("Bartholomew-Alexander"));
        exec(QStringLiteral("UPDATE Contacts SET Cust_Addr1 = ?, Cust_City = ?, Cust_Postcode = ?, ReferenceID = ? "
                            "WHERE ContactRef = ?"),
             {kLongAddress, city, QStringLiteral("ST5 1QG"), QStringLiteral("S000999"), m_overlong});
        enrol(m_course, m_overlong);
        m_exam = exam(kLongExam, QDate::currentDate().addDays(-3), QDate::currentDate().addDays(-1));
        exec(QStringLiteral("INSERT INTO CourseExams (CourseRef, ExamRef) VALUES (?, ?)"), {m_course, m_exam});
        for (qint32 who : m_contacts + QList<qint32>{m_overlong})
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
        m_twin = course(kTwinCourse);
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
        return notWholeOnEveryPage(window);
    }

    // Opened as the main window opens its child windows: in its area, at the width the area's
    // tiling gives (half the screen), then fitted and shown.
    QStringList openedAsChild(QWidget* window, const std::function<void(QWidget*)>& drive, bool tiled)
    {
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1270, 900);
        m_area->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_area.get()));
        dlg::fitContents(window);
        QMdiSubWindow* sub = m_area->addSubWindow(window);
        sub->resize(635, 600);
        window->show();
        sub->show();
        dlg::fitChildWindow(sub);
        if (tiled) {
            // As the main window tiles it beside another, keeping that size as its lists fill.
            sub->setGeometry(0, 0, std::max(635, sub->minimumSizeHint().width()), 900);
            dlg::keepSize(sub);
        }
        settleWindow();
        drive(window);
        settleWindow();
        g_tiled = tiled;
        QStringList out = notWholeOnEveryPage(window);
        g_tiled = false;
        m_area->removeSubWindow(window);
        window->setParent(nullptr);
        return out;
    }

    std::unique_ptr<QMdiArea> m_area;
    qint32 m_course = 0, m_overlong = 0, m_twin = 0, m_exam = 0, m_event = 0, m_unit = 0;
    QList<qint32> m_contacts;
};

TEST_P(ListsShowWholeTest, NamesAndTitlesShowWholeInEveryListTreeAndBox)
{
    const qint32 org = organisation(kLongOrganisation, 0, QStringLiteral("ORG00036"));
    exec(QStringLiteral("UPDATE Contacts SET OrganRef = ?, JobTitle = ? WHERE ContactRef = ?"),
         {org, QStringLiteral("Clerk"), m_contacts[0]});
    exec(QStringLiteral("UPDATE Contacts SET OrganRef = ?, JobTitle = ? WHERE ContactRef = ?"),
         {org, QStringLiteral(""), m_contacts[1]});
    exec(QStringLiteral("UPDATE Contacts SET OrganRef = ?, JobTitle = ? WHERE ContactRef = ?"),
         {org, QStringLiteral("Clerk"), m_overlong});
    const qint32 hall = venue(kLongVenue);
    exec(QStringLiteral("UPDATE Venues SET ReferenceID = ? WHERE VenueRef = ?"), {QStringLiteral("V0229"), hall});
    bookRow(QStringLiteral("VenuesEmployed"), QStringLiteral("VenueRef"), m_course, m_event, hall,
            coursetest::dateLong(QDate::currentDate()), 900, 1700);
    insert(QStringLiteral("INSERT INTO Concessions (Name) VALUES (?) RETURNING ConcessionRef"),
           {QStringLiteral("English Second Language")});
    DBQFileName = QStringLiteral("/home/training/Documents/Tolvenbrook databases/Northern region/records-2026.db");

    const auto selectAll = [](QWidget* w) {
        auto* manager = static_cast<frmContact*>(w);
        manager->findChild<ctl::FastListView*>(QStringLiteral("ContactList2"))->selectAll();
        coursetest::click(w, "AddCBtn");
        EXPECT_GT(manager->selectionList().rows().count(), 3);
    };
    struct ScreenCase {
        const char* name;
        std::function<QWidget*()> make;
        std::function<void(QWidget*)> drive;
        bool child = false; // one of the main window's child windows
        bool tiled = false; // at the size the main window's tiling gives it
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
        {"contact picker, Selected Contacts: a column widened by hand, then a row added",
         [this] {
             auto* picker = new frmSelectContacts;
             auto* target = new ctl::ListView(picker);
             target->hide();
             picker->Form_Setup(SelectExamCandidates, *target, m_course, 0, m_exam);
             return picker;
         },
         [](QWidget* w) {
             auto* picker = static_cast<frmSelectContacts*>(w);
             ctl::FastListView& available = *picker->ContactList;
             ASSERT_GT(available.model()->rowCount(), 2);
             for (int r = 1; r < available.model()->rowCount(); ++r)
                 available.setRowSelected(r, true);
             coursetest::click(w, "AddCBtn");
             settleWindow();
             QHeaderView* headings = picker->SelectedList->horizontalHeader();
             const int widened = headings->sectionSize(1) + 60;
             widenByHand(headings, 1, 60);
             ASSERT_EQ(headings->sectionSize(1), widened);
             available.deselectAll();
             available.setRowSelected(0, true);
             coursetest::click(w, "AddCBtn");
             settleWindow();
             EXPECT_EQ(picker->SelectedList->rows().count(), available.model()->rowCount());
             EXPECT_EQ(headings->sectionSize(1), widened) << "the column widened by hand is kept";
         }},
        {"event editor, Attendance and Venues Booked",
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
        {"Contact Manager, Selected Contacts", [] { return new frmContact; }, selectAll, true},
        {"Contact Manager, Selected Contacts at its tiled size", [] { return new frmContact; }, selectAll, true, true},
        {"calendar, Running Events and its caption", [] { return new frmSchedule; },
         [](QWidget* w) {
             auto* calendar = static_cast<frmSchedule*>(w);
             calendar->SetCurrentCell(calendar->CurrentRow(), calendar->CurrentColumn());
             EXPECT_EQ(calendar->EventInfo->count(), 1);
             const auto* caption = w->findChild<QLabel*>(QStringLiteral("ID_TypeLbl"));
             ASSERT_NE(caption, nullptr);
             EXPECT_EQ(caption->text(), QStringLiteral("Information For"));
             EXPECT_TRUE(caption->isVisible());
             EXPECT_GT(caption->width(), 0);
         },
         true},
        {"calendar, Running Events filled before it opens",
         [] {
             auto* calendar = new frmSchedule;
             calendar->SetCurrentCell(calendar->CurrentRow(), calendar->CurrentColumn());
             EXPECT_EQ(calendar->EventInfo->count(), 1);
             return calendar;
         },
         [](QWidget*) {}, true},
        {"contact search, its results", [] { return new frmSearchContact; },
         [this](QWidget* w) {
             // Every row found in view already under the summary "Number of records found".
             QString underSummary = QStringLiteral("no summary shown");
             m_responder.answerMessageWith([w, &underSummary](const dlg::Asked& asked) {
                 auto* view = w->findChild<QAbstractItemView*>(QStringLiteral("ContactInfo"));
                 const int last = view->model()->rowCount() - 1;
                 underSummary = !asked.text.contains(QStringLiteral("Number of records found")) ? asked.text
                                : last < 3 ? QStringLiteral("%1 rows found").arg(last + 1)
                                : view->visualRect(view->model()->index(last, 0)).bottom() > view->viewport()->height()
                                    ? QStringLiteral("the last row out of a list %1 px tall").arg(view->height())
                                    : QString();
                 return dlg::Ok;
             });
             coursetest::click(w, "FindBtn");
             EXPECT_EQ(underSummary, QString());
             auto* results = w->findChild<QAbstractItemView*>(QStringLiteral("ContactInfo"));
             ASSERT_GT(results->model()->rowCount(), 3);
             // Every row found in view.
             const int last = results->model()->rowCount() - 1;
             EXPECT_LE(results->visualRect(results->model()->index(last, 0)).bottom(), results->viewport()->height());
         }},
        {"contact editor, viewing",
         [this] {
             auto* editor = new frmAddContact;
             Contact_ShowContact(*editor, m_contacts[0]);
             return editor;
         },
         {}},
        {"contact editor, editing",
         [this] {
             auto* editor = new frmAddContact;
             Contact_ShowContact(*editor, m_contacts[2]);
             return editor;
         },
         [](QWidget* w) { coursetest::click(w, "EditBtn"); }},
        // The assessment editor's Results tab and the contact editor open at the size they need:
        // WindowsShowWhatTheyHoldTest holds them to it.
    };
    QStringList cut;
    for (const ScreenCase& s : screens) {
        SCOPED_TRACE(s.name);
        std::unique_ptr<QWidget> window(s.make());
        ASSERT_NE(window, nullptr) << s.name;
        for (const QString& found :
             s.child ? openedAsChild(window.get(), s.drive, s.tiled) : opened(window.get(), s.drive))
            cut << QLatin1String(s.name) + QStringLiteral(": ") + found;
        window->hide();
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

// The calendar as the program opens it: from the main window's menu, beside the managers the
// main window opened at start-up. Its child window widens within the main window for Running
// Events, filled before it opened, so that every column starts in view.
TEST_P(ListsShowWholeTest, TheCalendarOpenedFromTheMainWindowShowsEveryColumnOfRunningEvents)
{
    DBConnected = true;
    ShowMainWindow();
    frmMain* main = MainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(RunRegisteredTool(QStringLiteral("ID_ScheduleManager")));
    auto* calendar = main->findChild<frmSchedule*>();
    QStringList cut{QStringLiteral("no calendar opened")};
    if (calendar) {
        EXPECT_EQ(calendar->EventInfo->count(), 1);
        cut = notWholeOnEveryPage(calendar);
    }
    delete main;
    UnloadScreens();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DBConnected = false;
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

// The contact editor as "View Contact(s)" opens it, for a contact of long names, address, town
// and organisation whose emergency contact has a name of 200 characters: only that drop-down's
// row is too wide for the screen, so only it gives up room; the rows beside it keep their texts
// whole.
TEST_P(ListsShowWholeTest, TheContactEditorNarrowsOnlyTheRowTooWideForTheScreen)
{
    const QString forename = QStringLiteral("Alexandra Josephine Margaret Wilhelmina Gwendolyn Rosemary");
    const QString surname = QStringLiteral("FEATHERSTONEHAUGH-RICHARDSON-MONTGOMERY-WHITTINGTON-BARR");
    const qint32 org = organisation(kLongOrganisation, 0, QStringLiteral("ORG00036"));
    exec(QStringLiteral("UPDATE Contacts SET Cust_Forename = ?, Cust_Surname = ?, OrganRef = ?, JobTitle = ?, "
                        "ContactContactRef = ? WHERE ContactRef = ?"),
         {forename, surname, org, QStringLiteral("Clerk"), m_overlong, m_contacts[0]});
    QStringList out;
    bool shown = false;
    m_responder.onModal(QStringLiteral("frmAddContact"), [&](QDialog* editor) {
        shown = true;
        settleWindow();
        checkFrame(editor, out);
        // As stored, though longer than the boxes take typed.
        EXPECT_EQ(editor->findChild<QLineEdit*>(QStringLiteral("Forname"))->text(), forename);
        EXPECT_EQ(editor->findChild<QLineEdit*>(QStringLiteral("Surname"))->text(), surname);
        // Whole in the box, not merely in its tip.
        for (const char* name : {"Forname", "Surname", "Addr1", "CityList", "OrganList"}) {
            auto* w = editor->findChild<QWidget*>(QLatin1String(name));
            ASSERT_NE(w, nullptr) << name;
            auto* box = qobject_cast<QLineEdit*>(w);
            if (!box)
                box = static_cast<QComboBox*>(w)->lineEdit();
            ASSERT_NE(box, nullptr) << name;
            const int needed = box->fontMetrics().horizontalAdvance(box->text());
            const int got = std::min(box->contentsRect().width(), seenWidth(box, box->contentsRect()))
                            - 2 * box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) - 4;
            if (needed > got)
                out << cutText(w, box->text(), needed, got);
        }
        // The emergency contact's drop-down gave up the room, its name whole in its tip.
        auto* emergency = editor->findChild<QComboBox*>(QStringLiteral("ContactList"));
        ASSERT_NE(emergency, nullptr);
        const QPoint at = emergency->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, emergency->mapToGlobal(at));
        QCoreApplication::sendEvent(emergency, &help);
        const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        EXPECT_EQ(tip, emergency->currentText());
        EXPECT_EQ(nameLength(emergency->currentText()), 177 + 2 + 21);
    });
    OpenContactEditor(ContactEditorShow, m_contacts[0], nullptr);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(out.isEmpty()) << out.join(QLatin1Char('\n')).toStdString();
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
    // A receipt number and notes as long as their boxes take, beside the long names and titles.
    screen.Receipt->setText(QStringLiteral("RCPT-2026-000309-WWW"));
    screen.Info->setPlainText(QStringLiteral("PAID BY EMPLOYER: HALLEY LIBRARY COMMUNITY SERVICES INVOICE W"));
    QTest::mouseClick(screen.EnrollBtn, Qt::LeftButton);
    ASSERT_GT(screen.EnrollInfo->count(), 0);
    const QStringList cut = notWholeOnEveryPage(&screen);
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
