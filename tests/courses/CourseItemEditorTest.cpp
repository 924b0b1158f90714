// The simple course-side item editor, driven as a person uses it.
#include "CourseScreenSupport.h"

#include "courses/frmCourseMainAddEdit.h"

#include <QLabel>
#include <QPushButton>

using namespace coursetest;

namespace {

// The editor is modal, so a test can't act on it after calling it. It hands its typing and clicks
// to open() as a step, which the responder runs while the dialog is up.
class CourseItemEditorTest : public CourseScreenTest {
protected:
    void SetUp() override
    {
        CourseScreenTest::SetUp();
        // The handler reads m_step when the dialog appears, not now, so this one registration
        // serves each open() with the step stored last.
        m_responder.onModal(QStringLiteral("frmCourseMainAddEdit"), [this](QDialog* d) { m_step(d); });
    }
    // Opens the editor with step driving it; DialogResult afterwards.
    int open(const CourseItemOpening& opening, const std::function<void(QDialog*)>& step)
    {
        // Must be stored before the editor opens: the handler calls it during the next line, and
        // calling an empty std::function throws.
        m_step = step;
        return OpenCourseItemEditor(opening);
    }
    std::function<void(QDialog*)> m_step;
    // Key 0 opens the editor for a new entry; the key of a stored row opens that row.
    static CourseItemOpening characteristic(qint32 key = 0)
    {
        CourseItemOpening o;
        o.caption = QStringLiteral("Characteristics");
        o.listTag = QStringLiteral("1");
        o.key = key;
        return o;
    }
    qint64 items(const QString& name, const QString& reference)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM CourseCharNames WHERE Name = ? AND ReferenceID = ?"),
                     {name, reference});
    }
};

TEST_P(CourseItemEditorTest, ANameRepeatsOnlyWithAnotherReference)
{
    // An accepted entry closes the dialog, so one still visible here was refused. The step then
    // has to close it itself, answering No to the question about saving, or the modal call would
    // not return.
    const auto add = [&](const QString& reference) {
        return open(characteristic(), [&](QDialog* d) {
            type(d, "CatName", QStringLiteral("Evening"));
            type(d, "RefName", reference);
            click(d, "AddBtn");
            if (d->isVisible()) {
                m_responder.answerMessage(dlg::No);
                click(d, "CanBtn");
            }
        });
    };
    ShowIDs = 1;
    EXPECT_GT(add(QStringLiteral("B")), 0);
    const int a = add(QStringLiteral("A"));
    EXPECT_GT(a, 0);
    EXPECT_EQ(DialogResultText, QStringLiteral("[A] Evening"));
    // Drops what the first two adds may have left, so that messages()[0] below belongs to the
    // third.
    m_responder.clear();
    EXPECT_EQ(add(QStringLiteral("A")), 0);
    ASSERT_FALSE(m_responder.messages().isEmpty());
    EXPECT_EQ(m_responder.messages()[0].text, QStringLiteral("Item already exists in database."));
    EXPECT_EQ(m_responder.messages()[0].title, QStringLiteral("Add Item"));
    EXPECT_EQ(items(QStringLiteral("Evening"), QStringLiteral("A")), 1);
    EXPECT_EQ(items(QStringLiteral("Evening"), QStringLiteral("B")), 1);
}

TEST_P(CourseItemEditorTest, EmptyNameIsRefusedAndClosingAsksFirst)
{
    CourseItemOpening o = characteristic();
    // The trailing colon belongs to the label only: "Characteristics:" is expected as
    // "Characteristics" in the message about missing fields.
    o.nameCaption = QStringLiteral("Characteristics:");
    const int result = open(o, [&](QDialog* d) {
        type(d, "RefName", QStringLiteral("X"));
        click(d, "AddBtn");
        EXPECT_TRUE(d->isVisible());
        // The answer is set before the click, because the question is raised and answered inside
        // it. Cancel returns to the editor.
        m_responder.answerMessage(dlg::Cancel);
        click(d, "CanBtn");
        EXPECT_TRUE(d->isVisible());
        // Yes saves first; the missing name keeps it open again.
        m_responder.answerMessage(dlg::Yes);
        // Closing by reject() meets the same question as the cancel button, so neither way out
        // skips it.
        d->reject();
        EXPECT_TRUE(d->isVisible());
        m_responder.answerMessage(dlg::No);
        click(d, "CanBtn");
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(result, 0);
    const QList<dlg::Asked> asked = m_responder.messages();
    // The messages follow the step: index 0 comes from the add button, index 1 from the first
    // cancel click. Stopping here on a short list keeps the indexing below in range.
    ASSERT_GE(asked.size(), 3);
    EXPECT_EQ(asked[0].title, QStringLiteral("Form not complete"));
    EXPECT_EQ(asked[0].text, QStringLiteral("The followings fields must be completed:\r    Characteristics\r"));
    EXPECT_EQ(asked[1].title, QStringLiteral("Warning"));
    EXPECT_EQ(asked[1].text, QStringLiteral("Some of the data has changed.\nOkay to update before exiting?"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CourseCharNames WHERE ReferenceID = 'X'")), 0);
}

TEST_P(CourseItemEditorTest, StoredEntryIsUpdatedOrShownReadOnly)
{
    const qint32 key = insert(QStringLiteral("INSERT INTO CourseCharNames (Name, ReferenceID) VALUES (?, ?) "
                                             "RETURNING ConcessionRef"),
                              {QStringLiteral("Day's end"), QStringLiteral("D")});
    CourseItemOpening view = characteristic(key);
    view.readOnly = true;
    // Both flags start opposite to what is expected, so a step that never ran would fail the
    // checks.
    bool saveShown = true, locked = false;
    QString name;
    EXPECT_EQ(open(view,
                   [&](QDialog* d) {
                       name = child<QLineEdit>(d, "CatName")->text();
                       locked = child<QLineEdit>(d, "CatName")->isReadOnly();
                       saveShown = child<QWidget>(d, "AddBtn")->isVisible();
                       click(d, "CanBtn");
                   }),
              0);
    EXPECT_EQ(name, QStringLiteral("Day's end"));
    EXPECT_TRUE(locked);
    EXPECT_FALSE(saveShown);
    // Nothing was edited, so closing raised no question.
    EXPECT_TRUE(m_responder.messages().isEmpty());

    // The same key without readOnly: the button reads as an update, and the result is the key
    // passed in, not a new one.
    EXPECT_EQ(open(characteristic(key),
                   [&](QDialog* d) {
                       EXPECT_EQ(child<QPushButton>(d, "AddBtn")->text(), QStringLiteral("&Update"));
                       type(d, "CatName", QStringLiteral("Late"));
                       click(d, "AddBtn");
                   }),
              key);
    // Only the name was typed; finding it beside "D" shows that the stored reference was loaded
    // and written back.
    EXPECT_EQ(items(QStringLiteral("Late"), QStringLiteral("D")), 1);
}

TB_ENGINE_TESTS(CourseItemEditorTest);

} // namespace
