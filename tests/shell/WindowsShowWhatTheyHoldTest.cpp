// The windows a user opens on records with long names, on a 1280x1024 desktop: each opens at a
// size that shows what it holds whole, every row of a short list, every cell of its columns,
// every box's and drop-down's text, without the user widening anything.
#include "SeenWidth.h"
#include "TestSupport.h"

#include "awards/frmAwardBoard.h"
#include "awards/frmExam.h"
#include "contacts/frmAddContact.h"
#include "contacts/frmContactMainAddEdit.h"
#include "core/GlobalCode.h"
#include "courses/data/CourseModule.h"
#include "courses/frmCourseMainAddEdit.h"
#include "enrolment/frmWaitList.h"
#include "platform/controls/TreeView.h"
#include "platform/dialogs/Dialogs.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDate>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOption>
#include <QTabWidget>
#include <QTest>

#include <functional>

// Named apart: the helpers share a unity file with the captions test's own.
namespace showwhole {
namespace {

using shelltest::cutText;
using shelltest::seenWidth;

// The size is fixed here rather than read from the screen, so notWhole judges a window by the same
// bounds wherever the tests run. The award boards test asserts that the primary screen really has
// this size.
constexpr QSize kDesktop(1280, 1024);

// A box's text shows whole: no tip stands in for it here.
void checkBox(const QLineEdit* box, QStringList& found)
{
    // An empty box has nothing to cut. In the other echo modes the box does not draw text() as it
    // stands, so measuring that text would give a wrong width.
    if (box->text().isEmpty() || box->echoMode() != QLineEdit::Normal)
        return;
    // The style works out the text area from an option, and QLineEdit's own initStyleOption is
    // protected, so the parts needed are filled in by hand.
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    // A box without a frame gets a line width of 0, so no room is taken off for a border that is
    // not drawn.
    option.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) : 0;
    const QRect text = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box) - box->textMargins();
    const int needed = box->fontMetrics().horizontalAdvance(box->text());
    // If seenWidth gives 120, got is 116: a text 116 wide passes and one 117 wide is reported.
    const int got = seenWidth(box, text) - 4; // the box's own margin of 2 a side
    if (needed > got)
        found << cutText(box, box->text(), needed, got) + QStringLiteral(" (box)");
}

// A drop-down list's chosen entry shows whole, typed into or not.
void checkList(const QComboBox* list, QStringList& found)
{
    // With nothing chosen or typed there is no text to measure, so the list passes.
    if (list->currentText().isEmpty())
        return;
    // Whether the list is editable and framed must be set before the style is asked, since both
    // can change the rectangle it returns for the edit field.
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    option.frame = list->hasFrame();
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    const int needed = list->fontMetrics().horizontalAdvance(list->currentText());
    // An editable list draws its text in an inner line edit, which keeps the same 2 pixels a side
    // as in checkBox. A plain list has no such editor, so nothing is taken off.
    const int got = seenWidth(list, field) - (list->isEditable() ? 4 : 0);
    if (needed > got)
        found << cutText(list, list->currentText(), needed, got) + QStringLiteral(" (list)");
}

// Every row in view and every cell's text whole, with no sideways scrolling.
void checkRows(QAbstractItemView* view, QStringList& found)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const QRect viewport = view->viewport()->rect();
    // rowCount() and index() are called without a parent, so in a tree just the top-level rows are
    // visited.
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            const QString text = index.data().toString();
            // visualRect answers in viewport coordinates, which lets it be intersected with the
            // viewport's rectangle below. A hidden table column gives an empty rectangle and is
            // skipped.
            const QRect cell = view->visualRect(index);
            if (text.isEmpty() || cell.isEmpty())
                continue;
            // The band has the row's height but the viewport's full width, so this step tests the
            // vertical position alone. A row 20 high with 10 pixels below the viewport's edge
            // leaves 10 < 20 and is reported; a cell off to the side is left to the width check.
            const QRect rowBand(viewport.left(), cell.top(), viewport.width(), cell.height());
            if ((rowBand & viewport).height() < cell.height()) {
                found << view->objectName() + QStringLiteral(": row %1 \"%2\" out of view").arg(r + 1).arg(text);
                // The rest of the row is cut off in the same way, so one message per row is
                // enough.
                break;
            }
            // The size hint comes from the view's delegate and includes the margins it puts around
            // the text, which the bare text width would miss.
            const int needed = view->sizeHintForIndex(index).width();
            // Just the part of the cell inside the viewport counts. A column wide enough for its
            // text still fails if it runs past the right edge, which is how the need for sideways
            // scrolling shows up.
            const int got = (cell & viewport).width();
            if (needed > got)
                found << cutText(view, text, needed, got) + QStringLiteral(" (row %1)").arg(r + 1);
        }
    }
}

// What the shown page of the window does not show whole, and whether the window fits the desktop.
QStringList notWhole(QWidget* window)
{
    // Laying out one widget can post layout requests for others, so a single round could leave
    // sizes that are still about to change. Three rounds let nested layouts settle before anything
    // is measured.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    QStringList found;
    // The frame geometry takes in the title bar and borders, where geometry() would give the
    // client area alone.
    const QRect frame = window->frameGeometry();
    // The desktop covers x from 0 to 1279 and y from 0 to 1023. A frame 1200 wide placed at x 100
    // ends at 1299 and is reported.
    if (!QRect(QPoint(0, 0), kDesktop).contains(frame))
        found << QStringLiteral("window %1x%2 at %3,%4 leaves the desktop")
                     .arg(frame.width())
                     .arg(frame.height())
                     .arg(frame.x())
                     .arg(frame.y());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Widgets on tab pages that are not selected are not visible to the window, so a call
        // judges the current page alone. To check another page, select it first and call again.
        if (!w->isVisibleTo(window))
            continue;
        // The order and the parent checks keep a text from being measured twice: the line edit
        // inside an editable drop-down is also found as a child, but checkList has already judged
        // its text. The editor inside a spin box is left out too.
        if (auto* list = qobject_cast<QComboBox*>(w))
            checkList(list, found);
        else if (auto* box = qobject_cast<QLineEdit*>(w); box && !qobject_cast<QComboBox*>(w->parentWidget())
                                                          && !qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            checkBox(box, found);
        else if (auto* view = qobject_cast<QAbstractItemView*>(w); view && !qobject_cast<QComboBox*>(w->parentWidget()))
            checkRows(view, found);
    }
    return found;
}

// Opens screen as the program does and hands it to look once it is on the desktop.
void onDesktop(QDialog* screen, const std::function<void(QDialog*)>& look)
{
    // The responder and its callback must be in place before showModal, because the checks run
    // while the dialog is open and not after the call.
    dlg::Responder responder;
    bool shown = false;
    responder.onModal(screen->objectName(), [&](QDialog* d) {
        // Without this flag a dialog that never reached the callback would skip all its checks and
        // the test would still pass.
        shown = true;
        // An ASSERT that fails inside look returns from look alone, so done() below still closes
        // the dialog.
        look(d);
        d->done(QDialog::Rejected);
    });
    dlg::showModal(screen);
    EXPECT_TRUE(shown) << screen->objectName().toStdString();
}

// Test fixture that adds rows straight into the test database and hands back their keys, so that a
// test can link records before it opens a window on them.
class WindowsShowWhatTheyHoldTest : public tbtest::DbTest {
protected:
    void SetUp() override
    {
        tbtest::DbTest::SetUp();
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
        ShowIDs = 1; // references before the names, as a user with them on sees the lists
    }
    // The statement has to end in RETURNING with the key column, because the callers use the
    // result as a reference in later rows.
    qint32 insert(const char* sql, const QVariantList& values)
    {
        return db().insertReturning(QLatin1String(sql), values).toInt();
    }
    // Each call makes a new contact, even for a name already stored, and returns its ContactRef.
    qint32 contact(const QString& forename, const QString& surname)
    {
        return insert("INSERT INTO Contacts (Cust_Forename, Cust_Surname) VALUES (?, ?) RETURNING ContactRef",
                      {forename, surname});
    }
};

TEST_P(WindowsShowWhatTheyHoldTest, AwardBoardsShowEveryOrganisationWhole)
{
    // The widths found below mean something only on the desktop they are meant for, so another
    // screen size stops the test here.
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), kDesktop);
    const char* const names[] = {"Bradley Housing Association", "Richardson-Hamilton Training Partnership",
                                 "Intermediate Food Hygiene 4321 Awarding Body",
                                 "The Northern Regional Institute of Occupational Health and Safety"};
    // The four names repeat with a running number, which keeps them distinct: the first row is
    // "Bradley Housing Association 1" with ORG-0001, and the last, i = 39, takes names[3] with 40
    // and ORG-0040.
    for (int i = 0; i < 40; ++i)
        insert("INSERT INTO Organisations (OrganName, ReferenceID) VALUES (?, ?) RETURNING OrganRef",
               {QStringLiteral("%1 %2").arg(QLatin1String(names[i % 4])).arg(i + 1),
                QStringLiteral("ORG-%1").arg(i + 1, 4, 10, QLatin1Char('0'))});
    frmAwardBoard boards;
    onDesktop(&boards, [](QDialog* d) {
        auto* list = d->findChild<QAbstractItemView*>(QStringLiteral("MainList"));
        ASSERT_NE(list, nullptr);
        // An empty list would have nothing to report and pass notWhole, so the row count is
        // checked first.
        EXPECT_EQ(list->model()->rowCount(), 40);
        const QStringList found = notWhole(d);
        EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
    });
}

TEST_P(WindowsShowWhatTheyHoldTest, AssessmentEditorShowsItsCandidatesWhole)
{
    const qint32 course = insert("INSERT INTO Courses (Title, ReferenceID) VALUES (?, ?) RETURNING CourseRef",
                                 {QStringLiteral("Intermediate Food Hygiene 4321"), QStringLiteral("FH-4321")});
    // Counted back from today, so the assessment is a week past whenever the test runs.
    const QDate ended = QDate::currentDate().addDays(-7);
    // Dates are stored as whole numbers in year, month, day order: 5 March 2024 becomes 2024 *
    // 10000 + 3 * 100 + 5 = 20240305.
    const qint32 exam = insert("INSERT INTO Exam (ExamName, ReferenceID, DateFrom, DateTo, ResultFormat, OrganRef) "
                               "VALUES (?, '', ?, ?, '', 0) RETURNING ExamRef",
                               {QStringLiteral("Intermediate Food Hygiene 4321 Written Paper"),
                                ended.year() * 10000 + ended.month() * 100 + ended.day(),
                                ended.year() * 10000 + ended.month() * 100 + ended.day()});
    // Long and short values are mixed so that the columns must suit the widest. Two candidates
    // share the name Adam Abbott and must still give two rows. Empty notes give cells that
    // checkRows skips.
    const struct {
        const char* forename;
        const char* surname;
        const char* grade;
        const char* notes;
    } candidates[] = {
        {"Alexandra", "Richardson-Hamilton", "Distinction with Honours", "Resat after illness"},
        {"Adam", "Abbott", "Distinction", ""},
        {"Adam", "Abbott", "Merit", "Second sitting"},
        {"Maximiliana", "Featherstonehaugh-Cholmondeley", "Pass", ""},
    };
    // contact() runs once per candidate, so the two Adam Abbotts get different references.
    for (const auto& c : candidates)
        db().execute(QStringLiteral("INSERT INTO StudentExams (CourseRef, ExamRef, ContactRef, ExamResult, "
                                    "EstimatedResult, AwardGrade, Notes) VALUES (?, ?, ?, 81.5, 75, ?, ?)"),
                     {course, exam, contact(QLatin1String(c.forename), QLatin1String(c.surname)),
                      QLatin1String(c.grade), QLatin1String(c.notes)});
    frmExam editor;
    // The editor is prepared for the stored exam before it is opened: the reference goes into the
    // button's Tag as text, and then to Course_ShowExam as a number.
    editor.findChild<QPushButton*>(QStringLiteral("AddBtn"))->setProperty("Tag", QString::number(exam));
    Course_ShowExam(exam, editor);
    onDesktop(&editor, [](QDialog* d) {
        auto* tabs = d->findChild<QTabWidget*>(QStringLiteral("SSActiveTabs1"));
        // Pages count from 0, so this is the third one. It has to be available before it is
        // selected, or notWhole would judge some other page.
        ASSERT_TRUE(tabs->isTabVisible(2));
        tabs->setCurrentIndex(2);
        auto* results = d->findChild<QAbstractItemView*>(QStringLiteral("ResultInfo"));
        ASSERT_EQ(results->model()->rowCount(), 4);
        const QStringList found = notWhole(d);
        EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
    });
}

// The course title suggested as the waiting list's keywords, and a characteristic's name, on
// either side's dialog, as typed and as stored.
TEST_P(WindowsShowWhatTheyHoldTest, SmallDialogsShowTheirNamesWhole)
{
    for (const QString& keywords : {QStringLiteral("Intermediate Food Hygiene 4321"),
                                    QStringLiteral("[FH-4321] Intermediate Food Hygiene 4321")}) {
        // A new dialog is made for each text, so a size reached for the first cannot help the
        // second. The text is set before opening, so the dialog has to open wide enough for it.
        frmWaitList options;
        options.Keywords->setText(keywords);
        onDesktop(&options, [](QDialog* d) {
            const QStringList found = notWhole(d);
            EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
        });
    }
    const QString name = QStringLiteral("English Second Language");
    // Shared by the contact and the course dialog, which both name their box CatName. The name is
    // typed after the dialog has opened, so the box must already have the room.
    const auto typed = [&](QDialog* d) {
        auto* box = d->findChild<QLineEdit*>(QStringLiteral("CatName"));
        box->setFocus();
        QTest::keyClicks(box, name);
        const QStringList found = notWhole(d);
        EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
        box->clear(); // nothing to save on closing
    };
    frmContactMainAddEdit contactSide;
    onDesktop(&contactSide, typed);
    frmCourseMainAddEdit courseSide;
    onDesktop(&courseSide, typed);
}

// A stored contact in viewing and in editing mode: the telephone beside its extension, the
// e-mail and web addresses beside their buttons, the organisation with its reference; the
// Groups tab shows the contact's groups under a caption in the whole tab.
TEST_P(WindowsShowWhatTheyHoldTest, ContactEditorShowsItsBoxesWhole)
{
    const qint32 organisation = insert(
        "INSERT INTO Organisations (OrganName, ReferenceID) VALUES (?, ?) RETURNING OrganRef",
        {QStringLiteral("Bradley Housing Association"), QStringLiteral("BHA-0042")});
    // The key is kept because the update, the group membership and the editor all refer to this
    // contact.
    const qint32 alexandra = contact(QStringLiteral("Alexandra"), QStringLiteral("Richardson-Hamilton"));
    db().execute(QStringLiteral("UPDATE Contacts SET Cust_TelDay = ?, Cust_TelExt = ?, Cust_TelEve = ?, Cust_Email = "
                                "?, Cust_URL = ?, OrganRef = ? WHERE ContactRef = ?"),
                 {QStringLiteral("01483 486751"), QStringLiteral("2207"), QStringLiteral("01483 486752"),
                  QStringLiteral("a.richardson-hamilton@bradley.org.uk"), QStringLiteral("www.bradley-housing.org.uk"),
                  organisation, alexandra});
    // The rows are added in the order of their references: the type first, then the group that
    // names it, then the membership that names both and the contact.
    const qint32 type = insert("INSERT INTO LinkNames (LinkName) VALUES ('Committee') RETURNING LinkRef", {});
    const qint32 group = insert("INSERT INTO GroupNames (Name, LinkRef) VALUES ('Tenants Panel', ?) RETURNING GroupRef",
                                {type});
    db().execute(QStringLiteral("INSERT INTO Groups (ContactRef, LinkRef, GroupRef) VALUES (?, ?, ?)"),
                 {alexandra, type, group});
    // OpenContactEditor makes its own dialog, so onDesktop, which needs one handed in, cannot be
    // used. The callback is registered under the dialog's object name instead.
    dlg::Responder responder;
    bool shown = false;
    responder.onModal(QStringLiteral("frmAddContact"), [&](QDialog* d) {
        shown = true;
        // Both modes are checked in one opened dialog, viewing first.
        for (const bool editing : {false, true}) {
            SCOPED_TRACE(editing ? "editing" : "viewing");
            auto* forename = d->findChild<QLineEdit*>(QStringLiteral("Forname"));
            // The button is clicked just when the box is in the wrong mode. Viewing with a
            // read-only box compares true with false and clicks nothing; editing with a read-only
            // box compares true with true and clicks.
            if (forename->isReadOnly() == editing)
                QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("EditBtn")), Qt::LeftButton);
            ASSERT_EQ(forename->isReadOnly(), !editing);
            auto* tabs = d->findChild<QTabWidget*>(QStringLiteral("SSActiveTabs1"));
            // The viewing pass ends on another page, so the first one is selected again for the
            // editing pass.
            tabs->setCurrentIndex(0);
            QStringList found = notWhole(d);
            // An empty box would pass checkBox unseen, so these must hold their stored text for
            // the result to count.
            for (const char* name : {"Telday", "email", "URL"})
                EXPECT_EQ(d->findChild<QLineEdit*>(QLatin1String(name))->text().isEmpty(), false) << name;
            EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("OrganList"))->currentText(),
                      QStringLiteral("[BHA-0042] Bradley Housing Association"));
            EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
            if (editing)
                break;
            // Viewing: the tree of groups fills the tab under its caption.
            tabs->setCurrentIndex(4);
            // The findings are not used. The call is made for its layout rounds, so that the new
            // page has its final geometry before it is read below.
            notWhole(d);
            auto* tree = d->findChild<ctl::TreeView*>(QStringLiteral("GroupTree"));
            auto* caption = d->findChild<QLabel*>(QStringLiteral("GroupTreeLbl"));
            ASSERT_TRUE(tree->isVisible());
            ASSERT_TRUE(caption && caption->isVisible());
            EXPECT_EQ(caption->text(), QStringLiteral("Groups:"));
            EXPECT_EQ(caption->buddy(), tree);
            const QWidget* page = tabs->currentWidget();
            // On a page 400 high the caption must start above 20 and the tree must reach below
            // 380, so the two together span the page.
            EXPECT_LT(caption->geometry().top(), 20);
            EXPECT_GT(tree->geometry().bottom(), page->height() - 20);
        }
        // The answer has to be ready before done(), since closing the dialog can bring up the
        // question.
        responder.answerMessage(dlg::No); // leaving the editing mode's untouched record
        d->done(QDialog::Rejected);
    });
    OpenContactEditor(ContactEditorShow, alexandra, nullptr);
    EXPECT_TRUE(shown);
}

// Instantiates the parameterised tests above; without an instantiation gtest would not run them.
TB_ENGINE_TESTS(WindowsShowWhatTheyHoldTest);

} // namespace
} // namespace showwhole
