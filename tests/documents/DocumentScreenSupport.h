/*
 * Gives the screen tests a fixture that opens the Document Manager on the test database and works
 * it by node keys, mouse and keyboard. Messages collect in m_responder and opened addresses in
 * m_opened, so tests read both instead of facing dialogs or started programs. Rights are global
 * state, set in full before each test and cleared after it.
 */
#pragma once
// Driving the document screens as a person does: controls by name, clicks, typing, rights.
#include "DocumentTestSupport.h"

#include "core/RightsAreas.h"
#include "documents/frmDoc.h"
#include "platform/controls/Controls.h"
#include "platform/shell/Shell.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QUrl>
#include <memory>

namespace doctest {

// A wrong name only records a failure and still returns null, so the name must match the control's
// object name exactly.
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

inline QString fk(qint32 href)
{
    return QStringLiteral("!") + QString::number(href);
}

// Document 7 gives "?7" at the top level or in the simple list and "?7!3" in folder 3. Folder 0 is
// not the default: it would give "?7!0".
inline QString dk(qint32 reportRef, qint32 href = -1)
{
    return QStringLiteral("?") + QString::number(reportRef) + (href < 0 ? QString() : fk(href));
}

class DocScreenTest : public DocDbTest {
protected:
    void SetUp() override
    {
        DocDbTest::SetUp();
        rights({});
        // The handler captures this fixture, so TearDown has to put the previous one back before
        // the fixture is gone.
        m_previousOpener = shell::setOpenHandler([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        // The window goes first, while the database, handler and rights it may use are still in
        // place.
        m_manager.reset();
        shell::setOpenHandler(m_previousOpener);
        UnloadScreens();
        CurrentSecurityRights.clear();
        DocDbTest::TearDown();
    }
    // Full rights except the documents area at level.
    static void rights(std::initializer_list<std::pair<int, char>> levels)
    {
        // Each area is a position in the string. It is rebuilt on every call, so levels from
        // earlier calls do not add up and an empty list restores full rights.
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
        for (const auto& [area, level] : levels)
            CurrentSecurityRights[area] = QLatin1Char(level);
    }
    frmDoc& open()
    {
        // The new window is built before the assignment destroys the old one, which also ends any
        // reference returned earlier.
        m_manager = std::make_unique<frmDoc>();
        m_manager->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_manager.get()));
        return *m_manager;
    }
    ctl::TreeView& tree() { return m_manager->DocList(); }
    void select(const QString& key)
    {
        tree().setSelectedNode(tree().node(key));
        // Runs the click handler on the node just selected. It may remove nodes or move the
        // selection, so read selectedKey() afterwards.
        m_manager->DocList_NodeClick(tree().selectedNode());
    }
    QStringList keys()
    {
        QStringList out;
        for (ctl::TreeNode* n : tree().nodesInAddOrder())
            out << n->key();
        return out;
    }
    QString selectedKey()
    {
        ctl::TreeNode* n = tree().selectedNode();
        return n ? n->key() : QString();
    }
    // Types into the label opened for editing and ends with Enter.
    void typeLabel(const QString& text)
    {
        QLineEdit* box = tree().labelEditor();
        ASSERT_NE(box, nullptr);
        box->selectAll();
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // F2 on the selected node, as a person starts a rename.
    void pressF2()
    {
        tree().setFocus();
        QTest::keyClick(&tree(), Qt::Key_F2);
    }
    QString lastMessage()
    {
        const QStringList all = shown(m_responder);
        return all.isEmpty() ? QString() : all.last();
    }

    dlg::Responder m_responder;
    std::unique_ptr<frmDoc> m_manager;
    QList<QUrl> m_opened;

private:
    shell::OpenHandler m_previousOpener;
};

} // namespace doctest
