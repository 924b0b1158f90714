/*
 * Supplies the shared list entry editor with the two steps that depend on the list: reading a
 * stored entry and saving one. Both derive the list kind from the tag kept by Open, so Open must
 * run before the editor is shown.
 */
#include "courses/frmCourseMainAddEdit.h"

#include "core/RefTable.h"
#include "courses/data/CourseModule.h"

qint32 CourseItemKind(const QString& listTag)
{
    if (listTag == QLatin1String("1"))
        return 3;
    if (listTag == QLatin1String("2"))
        return 8;
    if (listTag == QLatin1String("3"))
        return 7;
    return 0;
}

frmCourseMainAddEdit::frmCourseMainAddEdit(QWidget* parent)
    : ListEntryEditor(QStringLiteral("frmCourseMainAddEdit"), parent)
{
    finishForm();
}

void frmCourseMainAddEdit::Open(const CourseItemOpening& opening)
{
    // Stored first, since the base class may call readStored from here on.
    m_listTag = opening.listTag;
    beginOpening(opening, 50);
    endOpening(opening);
}

void frmCourseMainAddEdit::readStored(qint32 key)
{
    GetExamRefListTable(CourseItemKind(m_listTag), key, this);
}

qint32 frmCourseMainAddEdit::store(const QString& name, const QString& reference, qint32 storedKey)
{
    const qint32 kind = CourseItemKind(m_listTag);
    // Key 0 adds an entry; another key updates that one.
    return storedKey == 0 ? Course_AddItem(kind, name, reference) : Course_UpdateItem(kind, name, storedKey, reference);
}

int OpenCourseItemEditor(const CourseItemOpening& opening, QWidget* parent)
{
    frmCourseMainAddEdit editor(parent);
    editor.Open(opening);
    return editor.showOpened();
}
