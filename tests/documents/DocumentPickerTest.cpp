// The document picker opened by name as its opener does: what each button hands back, the
// "&Ok" button following the clicks, a choice kept across "Simple List", a preset handed back
// unchanged, and a document deleted meanwhile.
#include "DocumentScreenSupport.h"

#include "documents/frmSelectFile.h"

#include <QCheckBox>
#include <QPushButton>

using namespace doctest;

namespace {

class DocumentPickerTest : public DocScreenTest {
protected:
    void SetUp() override
    {
        DocScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        a = folder(QStringLiteral("A"));
        b = folder(QStringLiteral("B"));
        plan = doc(QStringLiteral("Plan"));
        cert = doc(QStringLiteral("Certificate"));
        link(plan, a);
        link(plan, b);
        link(cert, 0);
        m_responder.onModal(QStringLiteral("frmSelectFile"), [this](QDialog* d) {
            if (m_step)
                m_step(*static_cast<frmSelectFile*>(d));
        });
    }
    // Opens the picker as its opener does: DialogResult preset to 0, loaded by name, step run
    // while it is shown.
    void pick(const std::function<void(frmSelectFile&)>& step, qint32 preset = 0)
    {
        DialogResult = 0;
        QDialog* dialog = LoadRegisteredScreen(QStringLiteral("frmSelectFile"));
        ASSERT_NE(dialog, nullptr);
        if (preset > 0)
            QMetaObject::invokeMethod(dialog, "Preset", Q_ARG(qint32, preset));
        m_step = step;
        dlg::showModal(dialog);
        m_step = nullptr;
    }
    void clickNode(frmSelectFile& p, const QString& key)
    {
        ctl::TreeView& t = p.DocList();
        ctl::TreeNode* node = t.node(key);
        t.scrollToItem(node);
        QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, t.visualItemRect(node).center());
    }
    bool okEnabled(frmSelectFile& p) { return child<QPushButton>(&p, "ExitBtn")->isEnabled(); }
    qint32 a = 0, b = 0, plan = 0, cert = 0;
    std::function<void(frmSelectFile&)> m_step;
};

TEST_P(DocumentPickerTest, EachButtonHandsBackWhatItSays)
{
    DialogResultText = QStringLiteral("before");
    pick([&](frmSelectFile& p) { click(&p, "CanBtn"); });
    EXPECT_EQ(DialogResult, 0);
    pick([&](frmSelectFile& p) { click(&p, "ClearBtn"); });
    EXPECT_EQ(DialogResult, -1);
    EXPECT_EQ(DialogResultText, QStringLiteral("before"));

    pick([&](frmSelectFile& p) {
        EXPECT_FALSE(okEnabled(p));
        p.DocList().node(fk(a))->setExpanded(true);
        clickNode(p, dk(plan, a));
        EXPECT_TRUE(okEnabled(p));
        clickNode(p, fk(b));
        EXPECT_FALSE(okEnabled(p));
        p.DocList().node(fk(b))->setExpanded(true);
        clickNode(p, dk(plan, b));
        // The choice survives the simple list, whose first node is selected.
        QTest::mouseClick(child<QCheckBox>(&p, "CheckView"), Qt::LeftButton);
        EXPECT_EQ(p.DocList().selectedNode()->key(), dk(cert));
        EXPECT_TRUE(okEnabled(p));
        click(&p, "ExitBtn");
    });
    EXPECT_EQ(DialogResult, plan);
    EXPECT_EQ(DialogResultText, QStringLiteral("Plan"));

    // A preset comes back unchanged without a click.
    DialogResultText.clear();
    pick(
        [&](frmSelectFile& p) {
            EXPECT_TRUE(okEnabled(p));
            EXPECT_EQ(p.DocList().selectedNode()->key(), dk(cert));
            click(&p, "ExitBtn");
        },
        cert);
    EXPECT_EQ(DialogResult, cert);
    EXPECT_EQ(DialogResultText, QStringLiteral("Certificate"));
}

TEST_P(DocumentPickerTest, ADocumentDeletedMeanwhileLosesItsNodes)
{
    pick([&](frmSelectFile& p) {
        exec(QStringLiteral("DELETE FROM ReportRelationships WHERE ReportRef = ?"), {plan});
        exec(QStringLiteral("DELETE FROM Reports WHERE ReportRef = ?"), {plan});
        p.DocList().node(fk(a))->setExpanded(true);
        clickNode(p, dk(plan, a));
        EXPECT_EQ(lastMessage(), QStringLiteral("Document|Document has been deleted."));
        EXPECT_EQ(p.DocList().findNode(dk(plan, a)), nullptr);
        EXPECT_EQ(p.DocList().findNode(dk(plan, b)), nullptr);
        // The first node, a folder, is taken as clicked.
        EXPECT_EQ(p.DocList().selectedNode()->key(), fk(a));
        EXPECT_FALSE(okEnabled(p));
        click(&p, "CanBtn");
    });
    EXPECT_EQ(DialogResult, 0);
}

} // namespace

TB_ENGINE_TESTS(DocumentPickerTest);
