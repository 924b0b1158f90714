#pragma once
// Driving the course screens as a person does: controls by name, clicks, typing, rights.
#include "CourseTestSupport.h"

#include "courses/frmAddCourse.h"

#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <memory>

namespace coursetest {

template <class T = QWidget>
T* child(QWidget* screen, const char* name)
{
    T* w = screen->findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

inline void click(QWidget* screen, const char* button)
{
    QTest::mouseClick(child<QAbstractButton>(screen, button), Qt::LeftButton);
}

// Types into a box and leaves it with Tab, as its check runs when the focus moves on.
// A click on a node as a person makes it: the closed branches above it opened first by their
// expanders.
inline void clickNodeInSight(ctl::TreeView& tree, ctl::TreeNode* node)
{
    QList<ctl::TreeNode*> closed;
    for (ctl::TreeNode* up = node->parentNode(); up; up = up->parentNode())
        if (!up->isExpanded())
            closed.prepend(up);
    for (ctl::TreeNode* up : std::as_const(closed)) {
        tree.scrollToItem(up);
        const QRect rect = tree.visualItemRect(up);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                          QPoint(rect.left() - tree.indentation() / 2, rect.center().y()));
    }
    tree.scrollToItem(node);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(node).center());
}

inline void type(QWidget* screen, const char* box, const QString& text)
{
    QLineEdit* edit = child<QLineEdit>(screen, box);
    QWidget* window = screen->window();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

// A column another copy sets while an editor is open, or the person sets in it.
struct ColumnChange {
    const char* column;
    QVariant value;
};

class CourseScreenTest : public CourseDbTest {
protected:
    void SetUp() override
    {
        CourseDbTest::SetUp();
        rights({});
    }
    void TearDown() override
    {
        UnloadScreens();
        CurrentSecurityRights.clear();
        CourseDbTest::TearDown();
    }
    // Full rights except the levels given by area.
    static void rights(std::initializer_list<std::pair<int, char>> levels)
    {
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
        for (const auto& [area, level] : levels)
            CurrentSecurityRights[area] = QLatin1Char(level);
    }

    qint32 folder(const QString& label, qint32 parent = 0)
    {
        return insert(QStringLiteral("INSERT INTO CoursesHierarchy (Label, Parent) VALUES (?, ?) RETURNING HRef"),
                      {label, parent});
    }
    void link(qint32 courseRef, qint32 href)
    {
        exec(QStringLiteral("INSERT INTO CoursesRelationships (CourseRef, CourseHierarchyRef) VALUES (?, ?)"),
             {courseRef, href});
    }
    // The course's folders, by key.
    QList<qint32> linksOf(qint32 courseRef)
    {
        QList<qint32> out;
        auto rs = db().openRecordset(QStringLiteral("SELECT CourseHierarchyRef FROM CoursesRelationships "
                                                    "WHERE CourseRef = ? ORDER BY CourseHierarchyRef"),
                                     {courseRef});
        for (; !rs->eof(); rs->moveNext())
            out.append(rs->integer(QStringLiteral("CourseHierarchyRef")));
        return out;
    }
    qint32 characteristic(const QString& name, const QString& reference = QString())
    {
        return insert(QStringLiteral("INSERT INTO CourseCharNames (Name, ReferenceID) VALUES (?, ?) "
                                     "RETURNING ConcessionRef"),
                      {name, reference});
    }
    QList<qint32> charsOf(qint32 courseRef)
    {
        QList<qint32> out;
        auto rs = db().openRecordset(
            QStringLiteral("SELECT ConcessionRef FROM CourseChar WHERE CourseRef = ? ORDER BY ConcessionRef"),
            {courseRef});
        for (; !rs->eof(); rs->moveNext())
            out.append(rs->integer(QStringLiteral("ConcessionRef")));
        return out;
    }
    // Another copy of the program, on a connection of its own, runs the statement.
    void otherCopyRuns(const QString& sql, const QVariantList& values)
    {
        ado::Connection other;
        other.open(m_settings);
        other.execute(sql, values);
        other.close();
    }
    // ... and writes one column of the row.
    void otherCopySets(const char* table, const char* key, qint32 keyValue, const ColumnChange& change)
    {
        otherCopyRuns(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                          .arg(QLatin1String(table), QLatin1String(change.column), QLatin1String(key)),
                      {change.value, keyValue});
    }
    QVariant stored(const char* table, const char* key, qint32 keyValue, const char* column)
    {
        return value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                         .arg(QLatin1String(column), QLatin1String(table), QLatin1String(key)),
                     {keyValue});
    }

    dlg::Responder m_responder;
};

// The course editor opened as its openers do.
class CourseEditorFixture : public CourseScreenTest {
protected:
    void TearDown() override
    {
        m_editor.reset();
        CourseScreenTest::TearDown();
    }
    // A fresh editor for a new course (preselect: the folder node to tick) or a stored one.
    frmAddCourse& open(qint32 courseRef = 0, const QString& preselect = QString())
    {
        m_editor = std::make_unique<frmAddCourse>();
        if (courseRef > 0)
            Course_ShowCourse(*m_editor, courseRef);
        else
            m_editor->CatList().setTag(preselect);
        m_editor->Form_Setup();
        m_editor->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_editor.get()));
        return *m_editor;
    }

    std::unique_ptr<frmAddCourse> m_editor;
};

// Keys of a tree's nodes whose tick box is ticked.
inline QStringList tickedKeys(const ctl::TreeView& tree)
{
    QStringList out;
    for (const ctl::TreeNode* node : tree.nodesInAddOrder())
        if (node->image() == 7)
            out << node->key();
    return out;
}

} // namespace coursetest
