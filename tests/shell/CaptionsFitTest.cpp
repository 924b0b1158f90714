// Every screen opened as a new user sees it on a 1280x1024 desktop: each caption, heading, tab
// title and hint shows whole in the width it got, no form scrolls sideways, and the window
// fits on the screen.
#include "SeenWidth.h"
#include "TestSupport.h"

#include "awards/frmAward.h"
#include "awards/frmAwardBoard.h"
#include "awards/frmCopyGrade.h"
#include "awards/frmExam.h"
#include "awards/frmExamInfo.h"
#include "awards/frmIssueAward.h"
#include "awards/frmSelectExams.h"
#include "contacts/frmAddAttribute.h"
#include "contacts/frmAddAttributeVal.h"
#include "contacts/frmAddContact.h"
#include "contacts/frmAddEditRoleTypes.h"
#include "contacts/frmContact.h"
#include "contacts/frmContactMain.h"
#include "contacts/frmContactMainAddEdit.h"
#include "contacts/frmCustomAttributes.h"
#include "contacts/frmGroupName.h"
#include "contacts/frmSearchContact.h"
#include "contacts/frmSelectContacts.h"
#include "contacts/frmSelectStaff.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "courses/data/CourseModule.h"
#include "courses/frmAddCourse.h"
#include "core/frmCategory.h"
#include "courses/frmCourse.h"
#include "courses/frmCourseMain.h"
#include "courses/frmCourseMainAddEdit.h"
#include "courses/frmDuplicateOpts.h"
#include "courses/frmFacilities.h"
#include "courses/frmVenues.h"
#include "documents/frmAddDoc.h"
#include "documents/frmDoc.h"
#include "documents/frmSelectFile.h"
#include "enrolment/frmCCard.h"
#include "enrolment/frmCreditCardLog.h"
#include "enrolment/frmFastEnroll.h"
#include "enrolment/frmPercent.h"
#include "enrolment/frmStudentInfo.h"
#include "enrolment/frmWaitList.h"
#include "events/frmAddEvents.h"
#include "events/frmAddExcludeDates.h"
#include "events/frmEvent.h"
#include "events/frmSchedule.h"
#include "events/frmSelectFacilities.h"
#include "events/frmSelectVenues.h"
#include "organisations/frmAddOrg.h"
#include "organisations/frmOrganisations.h"
#include "platform/dialogs/Dialogs.h"
#include "reports/frmContactWiz.h"
#include "reports/frmCourseWiz.h"
#include "shell/frmAbout.h"
#include "shell/frmAddEditUser.h"
#include "shell/frmDBLogon.h"
#include "shell/frmDBOptions.h"
#include "shell/frmDBPass.h"
#include "shell/frmDBProps.h"
#include "shell/frmLocalOptions.h"
#include "shell/frmODBCLogon.h"
#include "shell/frmRegisterDB.h"
#include "shell/frmSplash.h"
#include "shell/frmUsers.h"
#include "shell/ScreenRegistry.h"
#include "shell/frmMain.h"
#include "shell/frmUsersPassword.h"
#include "transfer/frmChangeMap.h"
#include "transfer/frmExportWiz.h"
#include "transfer/frmImportPreview.h"
#include "transfer/frmImportWiz.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QLineEdit>
#include <QToolTip>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

using shelltest::seenWidth;
using shelltest::shownText;
using shelltest::textWidth;

constexpr QSize kDesktop(1280, 1024);

QString describe(const QWidget* w, const QString& text, int needed, int got)
{
    return QStringLiteral("%1 \"%2\": needs %3 px, shows %4")
        .arg(w->objectName(), shownText(text))
        .arg(needed)
        .arg(got);
}

void checkLabel(const QLabel* label, QStringList& cut)
{
    if (label->text().isEmpty() || Qt::mightBeRichText(label->text()))
        return;
    const QRect contents = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height())
            cut << describe(label, label->text(), needed, label->height()) + QStringLiteral(" high");
        return;
    }
    const int needed = textWidth(label->fontMetrics(), label->text()) + std::max(0, label->indent());
    const int got = seenWidth(label, contents);
    if (needed > got)
        cut << describe(label, label->text(), needed, got);
}

void checkButton(QAbstractButton* button, QStringList& cut)
{
    if (button->text().isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton*>(button))
        contents = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<QPushButton*>(button))
        return; // tool buttons show their pictures
    const QRect room = button->style()->subElementRect(contents, &option, button);
    int needed = textWidth(button->fontMetrics(), button->text());
    if (!button->icon().isNull())
        needed += button->iconSize().width() + 4;
    const int got = seenWidth(button, room);
    if (needed > got)
        cut << describe(button, button->text(), needed, got);
}

void checkTabs(const QTabBar* bar, QStringList& cut)
{
    const int padding = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QRect tab = bar->tabRect(i);
        int needed = textWidth(bar->fontMetrics(), bar->tabText(i)) + padding;
        if (!bar->tabIcon(i).isNull())
            needed += bar->iconSize().width() + 4;
        // A tab behind the scroll arrows is as hidden as a cut one.
        const int got = bar->rect().contains(tab) ? seenWidth(bar, tab) : 0;
        if (needed > got)
            cut << describe(bar, bar->tabText(i), needed, got) + QStringLiteral(" (tab)");
    }
}

void checkGroupBox(const QGroupBox* box, QStringList& cut)
{
    if (box->title().isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    option.textAlignment = box->alignment();
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const int needed = textWidth(box->fontMetrics(), box->title());
    const int got = seenWidth(box, label & box->rect());
    if (needed > got)
        cut << describe(box, box->title(), needed, got) + QStringLiteral(" (group)");
}

// Column headings show whole, and a list shows a sideways scroll bar only for rows wider
// than it is.
void checkHeadings(const QHeaderView* header, QStringList& cut)
{
    if (header->orientation() != Qt::Horizontal || !header->isVisible() || !header->model())
        return;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
        const int needed = textWidth(header->fontMetrics(), text) + 2 * margin;
        const int start = header->sectionViewportPosition(i);
        const int got = std::min(header->sectionSize(i), header->viewport()->width() - start);
        if (!text.isEmpty() && needed > got)
            cut << describe(header, text, needed, got) + QStringLiteral(" (heading)");
    }
}

// A row's text cut by its column shows whole as its tip when the pointer rests on it.
void checkRows(QTreeWidget* list, QStringList& cut)
{
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        for (int c = 0; c < list->columnCount(); ++c) {
            const QString text = item->text(c);
            if (text.isEmpty() || list->isColumnHidden(c) || item->toolTip(c) == text)
                continue;
            const QModelIndex index = list->model()->index(i, c);
            QRect cell = list->visualRect(index) & list->viewport()->rect();
            if (!item->icon(c).isNull())
                cell.setLeft(cell.left() + list->iconSize().width() + 4);
            const int needed = list->fontMetrics().horizontalAdvance(text) + 2 * margin;
            if (needed <= cell.width() || cell.isEmpty())
                continue;
            QHelpEvent rest(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
            QCoreApplication::sendEvent(list->viewport(), &rest);
            if (QToolTip::text() != text)
                cut << describe(list, text, needed, cell.width()) + QStringLiteral(" (row, no tip)");
            QToolTip::hideText();
        }
    }
}

// A table's cells (the calendar's days) show their texts on one line.
void checkCells(const QTableWidget* table, QStringList& cut)
{
    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            const QTableWidgetItem* item = table->item(r, c);
            if (!item || item->text().isEmpty())
                continue;
            const QFontMetrics metrics(item->font());
            const int needed = metrics.horizontalAdvance(item->text()) + 6;
            if (needed > table->columnWidth(c))
                cut << describe(table, item->text(), needed, table->columnWidth(c)) + QStringLiteral(" (cell)");
        }
    }
}

// The label a control is the buddy of, if any.
const QLabel* captionOf(const QWidget* control)
{
    for (const QLabel* label : control->window()->findChildren<QLabel*>())
        if (label->buddy() == control)
            return label;
    return nullptr;
}

// A box typed into is at least as wide as its caption, or as the characters it takes where
// they need less: a box squeezed beside its caption shows only the last letters typed.
void checkBoxWidth(const QLineEdit* box, QStringList& cut)
{
    const QLabel* caption = captionOf(box);
    if (box->isReadOnly() || !caption || !caption->isVisibleTo(box->window()))
        return;
    const int holds = box->fontMetrics().averageCharWidth() * TypedLimit(box);
    const int needed = std::min(textWidth(caption->fontMetrics(), caption->text()), holds);
    const int got = seenWidth(box, box->rect());
    if (needed > got)
        cut << describe(box, caption->text(), needed, got) + QStringLiteral(" (box narrower than its caption)");
}

// A box's value shows whole, or whole as its tip when the pointer rests on the box.
void checkBox(QLineEdit* box, QStringList& cut)
{
    checkBoxWidth(box, cut);
    if (box->text().isEmpty() || box->echoMode() != QLineEdit::Normal || box->toolTip() == box->text())
        return;
    const int needed = box->fontMetrics().horizontalAdvance(box->text());
    const int got = seenWidth(box, box->contentsRect().adjusted(4, 0, -4, 0));
    if (needed <= got)
        return;
    const QPoint middle = box->rect().center();
    QHelpEvent rest(QEvent::ToolTip, middle, box->mapToGlobal(middle));
    QCoreApplication::sendEvent(box, &rest);
    if (QToolTip::text() != box->text())
        cut << describe(box, box->text(), needed, got) + QStringLiteral(" (box, no tip)");
    QToolTip::hideText();
}

// A drop-down list shows its chosen entry whole, and a screen reader, which names it by that
// entry, reads what it is for from a label: its own, not the title of the group it stands in,
// which names every list of the group alike.
void checkCombo(QComboBox* combo, QStringList& cut)
{
    bool labelled = false;
    if (QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(combo))
        for (const auto& [label, relation] : reader->relations(QAccessible::Label))
            labelled = labelled || qobject_cast<QLabel*>(label->object());
    if (!labelled)
        cut << combo->objectName() + QStringLiteral(": no label to read it by (list)");
    if (combo->isEditable() || combo->currentText().isEmpty())
        return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.currentText = combo->currentText();
    option.editable = false;
    option.frame = combo->hasFrame();
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                                       combo);
    int needed = combo->fontMetrics().horizontalAdvance(combo->currentText());
    if (!combo->itemIcon(combo->currentIndex()).isNull())
        needed += combo->iconSize().width() + 4;
    const int got = seenWidth(combo, field);
    if (needed > got)
        cut << describe(combo, combo->currentText(), needed, got) + QStringLiteral(" (list)");
}

void checkScrolling(QAbstractScrollArea* area, QStringList& cut)
{
    const auto* view = qobject_cast<QAbstractItemView*>(area);
    const bool empty = view && view->model() && view->model()->rowCount(view->rootIndex()) == 0;
    if ((!view || empty) && area->horizontalScrollBar()->isVisible())
        cut << area->objectName() + QStringLiteral(": scrolls sideways");
}

// Every text shown on the window's current pages that does not show whole.
QStringList cutTexts(QWidget* window)
{
    QStringList cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            checkLabel(label, cut);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            checkButton(button, cut);
        else if (auto* bar = qobject_cast<QTabBar*>(w))
            checkTabs(bar, cut);
        else if (auto* box = qobject_cast<QGroupBox*>(w))
            checkGroupBox(box, cut);
        else if (auto* header = qobject_cast<QHeaderView*>(w))
            checkHeadings(header, cut);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            checkCombo(combo, cut);
        else if (auto* box = qobject_cast<QLineEdit*>(w); box && !qobject_cast<QComboBox*>(w->parentWidget())
                                                          && !qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            checkBox(box, cut);
        if (auto* table = qobject_cast<QTableWidget*>(w))
            checkCells(table, cut);
        if (auto* list = qobject_cast<QTreeWidget*>(w))
            checkRows(list, cut);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            checkScrolling(area, cut);
    }
    return cut;
}

// The window on the desktop, then every page of its tabs in turn.
QStringList checkWindow(QWidget* window, const QString& name)
{
    QStringList found;
    // Layouts asked for as the screen filled, and the lists' columns, settle first.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    const QRect frame = window->frameGeometry();
    if (!QRect(QPoint(0, 0), kDesktop).contains(frame))
        found << QStringLiteral("window %1,%2 %3x%4 leaves the desktop")
                     .arg(frame.x())
                     .arg(frame.y())
                     .arg(frame.width())
                     .arg(frame.height());
    found << cutTexts(window);
    // No empty band at the foot: the lowest control stands within a margin of the bottom. A
    // control hidden in a place kept for it (it shows as the screen is used) counts.
    int lowest = 0;
    for (QWidget* w : window->findChildren<QWidget*>())
        if ((w->isVisibleTo(window) || w->sizePolicy().retainSizeWhenHidden()) && w->parentWidget() == window)
            lowest = std::max(lowest, w->geometry().bottom());
    if (window->height() - lowest > 40)
        found << QStringLiteral("an empty band of %1 px at the foot").arg(window->height() - lowest);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(window))
            continue;
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == shown || !tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
                continue;
            tabs->setCurrentIndex(i);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            found << cutTexts(tabs->widget(i));
        }
        tabs->setCurrentIndex(shown);
    }
    found.removeDuplicates();
    for (QString& f : found)
        f.prepend(name + QStringLiteral(": "));
    return found;
}

class CaptionsFitTest : public tbtest::DbTest {
protected:
    void SetUp() override
    {
        tbtest::DbTest::SetUp();
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
    }
    void TearDown() override
    {
        CurrentSecurityRights.clear();
        tbtest::DbTest::TearDown();
    }
};

TEST_P(CaptionsFitTest, EveryScreenOpensWithItsTextsWholeOnAnOrdinaryDesktop)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), kDesktop);
    // Long values where the screens show names.
    DBQName = QStringLiteral("Tolvenbrook Training Records");
    DBQFileName = QStringLiteral("/home/training/Documents/Tolvenbrook databases/Northern region/records-2026.db");
    db().execute(QStringLiteral("INSERT INTO Organisations (OrganName) VALUES (?)"),
                 {QStringLiteral("The Northern Regional Institute of Occupational Health, Safety and Environmental "
                                 "Management Awards Board")});
    // A course as a user finds it: a student with a long name, an assessment, an event, so the
    // course editor opens with every tab enabled and filled.
    const auto insert = [this](const char* sql, const QVariantList& values) {
        return db().insertReturning(QLatin1String(sql), values).toInt();
    };
    const qint32 course = insert("INSERT INTO Courses (Title) VALUES (?) RETURNING CourseRef",
                                 {QStringLiteral("Advanced Certificate in Occupational Health and Safety")});
    const qint32 student = insert(
        "INSERT INTO Contacts (Cust_Forename, Cust_Surname) VALUES (?, ?) RETURNING ContactRef",
        {QStringLiteral("Maximiliana Alexandrina"), QStringLiteral("Featherstonehaugh-Cholmondeley")});
    db().execute(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, Discount, AmountPaid) "
                                "VALUES (?, ?, 100, 0, 0)"),
                 {course, student});
    const qint32 exam = insert("INSERT INTO Exam (ExamName) VALUES (?) RETURNING ExamRef",
                               {QStringLiteral("Final Written Examination")});
    db().execute(QStringLiteral("INSERT INTO CourseExams (CourseRef, ExamRef) VALUES (?, ?)"), {course, exam});
    db().execute(QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate, TimeFrom, TimeTo, Description) "
                                "VALUES (?, 1, 20260105, 900, 1700, 'Introduction')"),
                 {course});
    struct ScreenCase {
        const char* name;
        std::function<QDialog*()> make;
    };
    const ScreenCase screens[] = {
        {"frmAddContact", [] { return new frmAddContact; }}, // with its emergency contact hint
        {"frmDBOptions",
         [] {
             auto* options = new frmDBOptions;
             options->Form_Load();
             return options;
         }},
        {"frmDBProps",
         [] {
             auto* props = new frmDBProps;
             props->Form_Load();
             return props;
         }},
        {"frmIssueAward",
         [] {
             auto* issue = new frmIssueAward;
             auto* courses = issue->findChild<QComboBox*>(QStringLiteral("CourseList"));
             courses->addItem(QStringLiteral("Advanced Certificate in Occupational Health and Safety Management"));
             courses->setCurrentIndex(courses->count() - 1);
             return issue;
         }},
        {"frmAbout", [] { return new frmAbout; }},
        {"frmSplash", [] { return new frmSplash; }},
        {"frmAddEditUser", [] { return new frmAddEditUser; }},
        {"frmDBLogon", [] { return new frmDBLogon; }},
        {"frmDBPass", [] { return new frmDBPass; }},
        {"frmLocalOptions", [] { return new frmLocalOptions; }},
        {"frmODBCLogon", [] { return new frmODBCLogon; }},
        {"frmRegisterDB", [] { return new frmRegisterDB; }},
        {"frmUsersPassword", [] { return new frmUsersPassword; }},
        {"frmSelectContacts", [] { return new frmSelectContacts; }},
        {"frmSelectStaff", [] { return new frmSelectStaff; }},
        {"frmAddOrg", [] { return new frmAddOrg; }},
        {"frmOrganisations", [] { return new frmOrganisations; }},
        {"frmAddAttribute", [] { return new frmAddAttribute; }},
        {"frmAddAttributeVal", [] { return new frmAddAttributeVal; }},
        {"frmAddEditRoleTypes", [] { return new frmAddEditRoleTypes; }},
        {"frmContactMain", [] { return new frmContactMain; }},
        {"frmContactMainAddEdit", [] { return new frmContactMainAddEdit; }},
        {"frmCustomAttributes", [] { return new frmCustomAttributes; }},
        {"frmGroupName", [] { return new frmGroupName; }},
        {"frmSearchContact", [] { return new frmSearchContact; }},
        {"frmAddCourse", [] { return new frmAddCourse; }},
        {"frmAddCourse of a stored course",
         [course] {
             auto* editor = new frmAddCourse;
             Course_ShowCourse(*editor, course);
             editor->Form_Setup();
             return editor;
         }},
        {"frmAddEvents", [] { return new frmAddEvents; }},
        {"frmAddExcludeDates", [] { return new frmAddExcludeDates; }},
        {"frmCCard", [] { return new frmCCard; }},
        {"frmCourseMain", [] { return new frmCourseMain; }},
        {"frmCategory", [] { return new frmCategory(FolderOpening{}); }},
        {"frmCourseMainAddEdit", [] { return new frmCourseMainAddEdit; }},
        {"frmCreditCardLog", [] { return new frmCreditCardLog; }},
        {"frmDuplicateOpts", [] { return new frmDuplicateOpts; }},
        {"frmFacilities", [] { return new frmFacilities; }},
        {"frmFastEnroll", [] { return new frmFastEnroll; }},
        {"frmPercent", [] { return new frmPercent; }},
        {"frmSelectFacilities", [] { return new frmSelectFacilities; }},
        {"frmSelectVenues", [] { return new frmSelectVenues; }},
        {"frmStudentInfo", [] { return new frmStudentInfo; }},
        {"frmVenues", [] { return new frmVenues; }},
        {"frmEvent", [] { return new frmEvent; }},
        {"frmWaitList", [] { return new frmWaitList; }},
        {"frmExportWiz", [] { return new frmExportWiz; }},
        {"frmImportWiz", [] { return new frmImportWiz; }},
        {"frmChangeMap", [] { return new frmChangeMap; }},
        {"frmImportPreview",
         [] {
             return new frmImportPreview(
                 CsvImportPreview{1, 0, 0, 0, {QStringLiteral("Surname")}, {{QStringLiteral("Lee")}}});
         }},
        {"frmSelectFile", [] { return new frmSelectFile; }},
        {"frmAddDoc", [] { return new frmAddDoc(DocumentOpening{}); }},
        {"frmExam", [] { return new frmExam; }},
        {"frmAward", [] { return new frmAward; }},
        {"frmCopyGrade", [] { return new frmCopyGrade; }},
        {"frmSelectExams", [] { return new frmSelectExams; }},
        {"frmExamInfo", [] { return new frmExamInfo; }},
        {"frmAwardBoard", [] { return new frmAwardBoard; }}, // with the organisations
        {"frmContactWiz",
         [] {
             auto* wizard = new frmContactWiz;
             wizard->Form_Load();
             return wizard;
         }},
        {"frmCourseWiz",
         [] {
             auto* wizard = new frmCourseWiz;
             wizard->Form_Load();
             return wizard;
         }},
    };
    QStringList cut;
    for (const ScreenCase& s : screens) {
        dlg::Responder responder; // whatever a screen asks as it opens
        std::unique_ptr<QDialog> screen(s.make());
        ASSERT_NE(screen, nullptr) << s.name;
        bool shown = false;
        responder.onModal(screen->objectName(), [&](QDialog* d) {
            shown = true;
            cut << checkWindow(d, QLatin1String(s.name));
            d->done(QDialog::Rejected); // past any question a screen asks on closing
        });
        dlg::showModal(screen.get());
        EXPECT_TRUE(shown) << s.name;
    }

    // The main window's child windows, tiled as at start-up, then the others it opens.
    dlg::Responder responder;
    DBConnected = true;
    ShowMainWindow();
    frmMain* main = MainWindow();
    ASSERT_NE(main, nullptr);
    for (const char* tool : {"ID_ScheduleManager", "ID_Users", "ID_ReportManager"})
        EXPECT_TRUE(RunRegisteredTool(QLatin1String(tool))) << tool;
    QCoreApplication::processEvents();
    const QList<QMdiSubWindow*> children = main->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(children.size(), 5);
    // Each screen a tool opened, at the size it opened at.
    for (int i = 2; i < children.size(); ++i) {
        main->MdiArea()->setActiveSubWindow(children[i]);
        QCoreApplication::processEvents();
        cut << checkWindow(children[i]->widget(), children[i]->widget()->objectName() + QStringLiteral(" as opened"));
    }
    for (QMdiSubWindow* child : children) {
        main->MdiArea()->setActiveSubWindow(child);
        child->showMaximized();
        QCoreApplication::processEvents();
        cut << checkWindow(child->widget(), child->widget()->objectName() + QStringLiteral(" maximized"));
    }
    // At start-up: the course and contact managers side by side.
    for (int i = 2; i < children.size(); ++i)
        children[i]->close();
    QCoreApplication::processEvents();
    main->TileVertically();
    QCoreApplication::processEvents();
    for (int i = 0; i < 2; ++i)
        cut << checkWindow(children[i]->widget(), children[i]->widget()->objectName());
    delete main;
    UnloadScreens();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DBConnected = false;

    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
}

TB_ENGINE_TESTS(CaptionsFitTest);

} // namespace
