#pragma once
// The editor of one entry of the simple course-side lists (characteristics, assessment
// subjects, assessment types): a name and a free reference text. Openers prepare it through
// CourseItemOpening and read DialogResult and DialogResultText after it closes.
#include "core/ListEntryEditor.h"

// What an opener sets before the editor is shown.
struct CourseItemOpening : ListEntryOpening {
    // The form's tag: "1" characteristics, "2" assessment subjects, "3" assessment types.
    QString listTag = QStringLiteral("1");
};

class frmCourseMainAddEdit : public ListEntryEditor {
    Q_OBJECT
public:
    explicit frmCourseMainAddEdit(QWidget* parent = nullptr);

    bool DataChanged() const { return m_changed; }
    void setDataChanged(bool changed) { m_changed = changed; }

    // The opener's part: caption, tags, limits and, for a stored entry, its fields.
    void Open(const CourseItemOpening& opening);

private:
    void readStored(qint32 key) override;
    qint32 store(const QString& name, const QString& reference, qint32 storedKey) override;

    QString m_listTag;
};

// The list kind of a form tag: "1" characteristics (3), "2" subjects (8), "3" types (7); 0 else.
qint32 CourseItemKind(const QString& listTag);

// Opens a fresh editor as the opening says and shows it modal; DialogResult after it has
// closed (the saved key, or 0 or less when nothing was saved).
int OpenCourseItemEditor(const CourseItemOpening& opening, QWidget* parent = nullptr);
