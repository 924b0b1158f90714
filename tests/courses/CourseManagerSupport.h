#pragma once
// The course manager opened as a person opens it, with the editors and dialogs it opens
// answered by the test's step.
#include "CourseScreenSupport.h"

#include "courses/frmCourse.h"

namespace coursetest {

inline QString fk(qint32 href)
{
    return QStringLiteral("!") + QString::number(href);
}

class CourseManagerTest : public CourseScreenTest {
protected:
    void SetUp() override
    {
        CourseScreenTest::SetUp();
        for (const char* screen : {"frmAddCourse", "frmCategory"})
            m_responder.onModal(QLatin1String(screen), [this](QDialog* d) {
                if (m_step)
                    m_step(d);
            });
    }
    void TearDown() override
    {
        m_manager.reset();
        CourseScreenTest::TearDown();
    }
    frmCourse& open()
    {
        m_manager = std::make_unique<frmCourse>();
        m_manager->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_manager.get()));
        return *m_manager;
    }
    void select(const QString& key)
    {
        ctl::TreeView& tree = m_manager->CourseList();
        tree.setSelectedNode(tree.node(key));
        m_manager->CourseList_NodeClick(tree.selectedNode());
    }
    QStringList keys()
    {
        QStringList out;
        for (ctl::TreeNode* n : m_manager->CourseList().nodesInAddOrder())
            out << n->key();
        return out;
    }
    QString selectedKey()
    {
        ctl::TreeNode* n = m_manager->CourseList().selectedNode();
        return n ? n->key() : QString();
    }
    qint64 rows(const char* table) { return count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)); }

    std::unique_ptr<frmCourse> m_manager;
    // What the user does in the editor or dialog the manager opens.
    std::function<void(QDialog*)> m_step;
};

} // namespace coursetest
