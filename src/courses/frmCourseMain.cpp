/*
 * Shows one of eight lists at a time and maps its section number to a caption, a rights area and a
 * list kind through one table. Choosing a section sets the buttons from the user's level in that
 * area and refills the list. Add and edit then go through openEditor, which picks the editor by
 * section number, while delete works on the selected rows by list kind. The view-only flag set
 * when a section is chosen is read later by openEditor, so the rights must be applied before a row
 * is opened. Editors answer through the shared DialogResult and DialogResultText, and a positive
 * result is the saved key.
 */
#include "courses/frmCourseMain.h"

#include "core/DecodeDateFunc.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "core/RefLists.h"
#include "courses/CourseRights.h"
#include "courses/data/AwardEditorView.h"
#include "courses/data/CourseModule.h"
#include "courses/data/ExamEditorView.h"
#include "courses/frmCourseMainAddEdit.h"
#include "courses/frmFacilities.h"
#include "courses/frmVenues.h"
#include "platform/controls/Controls.h"
#include "platform/controls/DatePicker.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>

namespace {

struct Section {
    qint32 number;
    const char* text;
    int area;
    qint32 kind; // CourseListKind
};

// The numbers are also the cases of openEditor and, less 4, the index into its screen names, so a
// section cannot be renumbered here alone. For sections 1 to 3 the kinds must agree with
// CourseItemKind, which maps the same numbers as tags.
const Section kSections[] = {
    {1, "Characteristics", CourseCharNamesArea, 3},
    {2, "Assessment Subjects", ExamNamesArea, 8},
    {3, "Assessment Types", ExamTypesArea, 7},
    {4, "Awards", AwardNamesArea, 9},
    {5, "Venues", VenuesArea, 4},
    {6, "Facilities", FacilitiesArea, 5},
    {7, "Assessments", ExamsArea, 10},
    {8, "Exclude Dates", ExclusionDatesArea, 11},
};

// The pointer leads into the constant table, so callers may keep it, as the callbacks of
// DelBtn_Click do. An unknown number gives null, and each caller tests for that before using it.
const Section* sectionOf(qint32 number)
{
    for (const Section& s : kSections)
        if (s.number == number)
            return &s;
    return nullptr;
}

// The row of a list that the deletes of the others fall back to.
bool isPlaceholderRow(qint32 kind, qint32 key)
{
    return IsPlaceholderEntry(CourseListKindOf(kind), key);
}

// Drops the one-character prefix of the key: "!12" gives 12. No item, or a key without a number
// after the prefix, gives 0, which openEditor takes as a new record.
qint32 rowKey(const ctl::ListItem* item)
{
    return item ? item->key().mid(1).toInt() : 0;
}

// The editors of other subsystems name their change flag DataChanged or Warn.
void clearChanges(QDialog* editor)
{
    // The property is looked up first because setProperty on an undeclared name would silently
    // attach a new dynamic property to the editor.
    for (const char* name : {"DataChanged", "Warn"})
        if (editor->metaObject()->indexOfProperty(name) >= 0)
            editor->setProperty(name, false);
}

template <class W>
void lockField(QDialog* editor, const char* name)
{
    if (auto* w = editor->findChild<W*>(QLatin1String(name))) {
        // A read-only line edit still lets its text be selected and copied; other widgets have no
        // such common switch and are disabled instead. A name the editor does not have is passed
        // over.
        if constexpr (std::is_same_v<W, QLineEdit>)
            w->setReadOnly(true);
        else
            w->setEnabled(false);
    }
}

void hideField(QDialog* editor, const char* name)
{
    if (auto* w = editor->findChild<QWidget*>(QLatin1String(name)))
        w->hide();
}

// The save button of a registered editor: its record in the "Tag" text ("" for a new one).
QAbstractButton* prepareSaveButton(QDialog* editor, qint32 key)
{
    auto* button = editor->findChild<QAbstractButton*>(QStringLiteral("AddBtn"));
    if (button) {
        button->setProperty("Tag", key > 0 ? QString::number(key) : QString());
        if (key > 0)
            button->setText(QStringLiteral("&Update"));
    }
    return button;
}

} // namespace

frmCourseMain::frmCourseMain(QWidget* parent)
    : MaintenanceScreen(QStringLiteral("frmCourseMain"), QStringLiteral("Course Maintenance"), QStringLiteral("List"),
                        parent)
{
    listSections(kSections, &Section::text, &Section::number);
}

void frmCourseMain::SecList_Click()
{
    m_list.mainList->setHeaderLabels({chosenCaption()});
    const Section* section = sectionOf(chosenSection());
    if (!section)
        return;
    // The rights are applied on every section change, since the level in one area says nothing
    // about the next. This also renews m_viewOnly for the rows about to be listed.
    ApplyUserRights(GetSecurityRight(qint16(section->area)));
    Course_FillListViewByKind(section->kind, *m_list.mainList);
}

// Starts from the most restricted state and opens it step by step, returning at the first level
// not reached. Below 2 there is only viewing, 2 allows adding, 3 and up allow editing, and
// deleting needs exactly 9. At level 2 a user can add a record and yet only view the stored ones.
void frmCourseMain::ApplyUserRights(qint16 level)
{
    m_list.addBtn->setEnabled(false);
    m_list.delBtn->setEnabled(false);
    m_list.editBtn->setText(QStringLiteral("&View"));
    m_viewOnly = true;
    if (level < 2)
        return;
    m_list.addBtn->setEnabled(true);
    if (level < 3)
        return;
    m_viewOnly = false;
    m_list.editBtn->setText(QStringLiteral("&Edit"));
    if (level != 9)
        return;
    m_list.delBtn->setEnabled(true);
}

// Sections 1 to 3, 5 and 6 have typed openers that take everything in one structure and return the
// result themselves. Sections 4, 7 and 8 use screens registered by name, whose fields are filled
// from here before they are shown. An unknown section, or a screen that does not load, gives 0,
// which callers treat as nothing saved.
int frmCourseMain::openEditor(qint32 number, qint32 key, const QString& rowText)
{
    const Section* section = sectionOf(number);
    if (!section)
        return 0;
    // A new record (key 0) is never view-only, otherwise a user of level 2 could open the editor
    // to add but not fill it in.
    const bool viewOnly = key > 0 && m_viewOnly;
    DialogResult = 0;
    switch (number) {
    case 1:
    case 2:
    case 3: {
        CourseItemOpening opening;
        opening.caption = QLatin1String(section->text);
        opening.listTag = QString::number(number);
        opening.key = key;
        opening.readOnly = viewOnly;
        return OpenCourseItemEditor(opening, this);
    }
    case 5:
    case 6: {
        ResourceOpening opening;
        opening.key = key;
        opening.readOnly = viewOnly;
        // The rate is kept from below full rights in its area, for a new record as for a stored one.
        opening.rateLocked = GetSecurityRight(number == 5 ? VenueRateArea : FacilityRateArea) < 9;
        return number == 5 ? OpenVenueEditor(opening, this) : OpenFacilityEditor(opening, this);
    }
    default: break;
    }

    // Indexed by section number less 4: 4 gives "frmAward", 7 gives index 3, "frmExam", and 8
    // gives index 4. The two null entries keep the places of sections 5 and 6, which have already
    // returned above.
    static const char* const screens[] = {"frmAward", nullptr, nullptr, "frmExam", "frmAddExcludeDates"};
    QDialog* editor = LoadRegisteredScreen(QLatin1String(screens[number - 4]));
    if (!editor)
        return 0;
    prepareSaveButton(editor, key);
    if (key > 0 && number == 4) {
        if (auto* view = dynamic_cast<AwardEditorView*>(editor))
            Course_ShowExamAward(*view, key);
        if (viewOnly) {
            hideField(editor, "AddBtn");
            hideField(editor, "FileBtn");
            for (const char* name : {"AwardName", "RefName", "Notes"})
                lockField<QLineEdit>(editor, name);
            lockField<QWidget>(editor, "ExamBoardList");
        }
    } else if (key > 0 && number == 7) {
        if (auto* view = dynamic_cast<ExamEditorView*>(editor))
            Course_ShowExam(key, *view);
        // Called by name because the editor is known here only as a QDialog. It runs after the
        // record has been put into the fields.
        QMetaObject::invokeMethod(editor, "Form_Security");
    } else if (key > 0 && number == 8) {
        // The stored range, not the row's text: with ShowIDs off the row has no reference.
        ExclusionDateRow range;
        // Returning before the dialog is shown leaves DialogResult at 0, so EditBtn_Click keeps
        // the row's text as it is.
        if (!Course_GetExclusionDate(key, range)) {
            dlg::messageBox(QStringLiteral("This item is no longer in the database: '") + rowText + QLatin1Char('\''),
                            dlg::OkOnly | dlg::Information, QLatin1String(section->text));
            return 0;
        }
        if (auto* ref = editor->findChild<QLineEdit*>(QStringLiteral("RefName")))
            ref->setText(range.reference);
        if (auto* from = editor->findChild<ctl::DatePicker*>(QStringLiteral("FromDate")))
            from->setValue(LongToDate(range.dateFrom));
        if (auto* to = editor->findChild<ctl::DatePicker*>(QStringLiteral("ToDate")))
            to->setValue(LongToDate(range.dateTo));
        if (viewOnly) {
            lockField<QWidget>(editor, "FromDate");
            lockField<QWidget>(editor, "ToDate");
            lockField<QLineEdit>(editor, "RefName");
            hideField(editor, "AddBtn");
        }
    }
    // Both resets come after the filling, because setting fields can raise an editor's change flag
    // and code run meanwhile may touch DialogResult. A value left over here would look like a
    // saved key to the caller.
    DialogResult = 0;
    clearChanges(editor);
    dlg::showModal(editor);
    return DialogResult;
}

void frmCourseMain::AddBtn_Click()
{
    // The enabled state of the button doubles as the rights test, so a call that does not come
    // from a click is held to it as well.
    if (!m_list.addBtn->isEnabled())
        return;
    const int result = openEditor(chosenSection(), 0, QString());
    // Only a save hands back a key: nothing else adds a row.
    const QString key = QLatin1Char('!') + QString::number(result);
    // A result of 57 becomes the row key "!57". If the list already holds that key, no second row
    // is added.
    if (result > 0 && !m_list.mainList->findItem(key))
        m_list.mainList->addItem(key, DialogResultText);
}

// There is no rights test here: ApplyUserRights only relabels this button, and m_viewOnly carries
// the restriction into openEditor.
void frmCourseMain::EditBtn_Click()
{
    ctl::ListItem* item = m_list.mainList->selectedItem();
    if (m_list.mainList->count() == 0 || !item)
        return;
    const QString key = item->key();
    const int result = openEditor(chosenSection(), rowKey(item), item->text());
    // The editor may have been anything; the row is looked up again by its key.
    if (result > 0)
        if (ctl::ListItem* row = m_list.mainList->findItem(key))
            row->setText(DialogResultText);
}

void frmCourseMain::DelBtn_Click()
{
    const Section* section = sectionOf(chosenSection());
    if (!section || !m_list.delBtn->isEnabled())
        return;
    // The first callback deletes one record and tells whether its row may go. The second answers
    // true, after a message, for a placeholder row, because records of other lists fall back to
    // it.
    DeleteSelectedRows(
        *m_list.mainList,
        [section](ctl::ListItem* item) {
            // A delete that failed was reported; its row stays to show what is stored.
            return Course_DeleteByKind(section->kind, rowKey(item)) ? RowDeletion::Deleted : RowDeletion::Kept;
        },
        [section](ctl::ListItem* item) {
            if (!isPlaceholderRow(section->kind, rowKey(item)))
                return false;
            dlg::messageBox(QStringLiteral("This item cannot be deleted."), dlg::OkOnly | dlg::Information,
                            QStringLiteral("Confirm Deletion"));
            return true;
        });
}

void RegisterCourseMaintenance()
{
    // Each use of the tool builds a new screen that is destroyed once its modal loop ends, so no
    // chosen section or view-only state carries over.
    RegisterTool(QStringLiteral("ID_CourseMaintenance"), [] {
        frmCourseMain screen;
        dlg::showModal(&screen);
    });
}
