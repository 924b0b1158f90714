// The shared editor pieces: the form builder, the lookup-combo rule and the save button's paint.
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The form owns what is built on it, so the controls go with it at the end of the test. Each name
// passed in becomes the object name, which is how findChild gets the box back.
TEST(FormSupport, BuilderNamesControlsAndMakesLabelsTheirBuddies)
{
    QWidget form;
    QLineEdit* box = MakeTextBox(&form, QStringLiteral("Surname"), 30);
    QLabel* label = MakeLabel(&form, QStringLiteral("Label_2"), QStringLiteral("&Surname:"), box);
    ctl::ComboBox* lookup = MakeLookupCombo(&form, QStringLiteral("CityList"));
    EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("Surname")), box);
    EXPECT_EQ(TypedLimit(box), 30);
    EXPECT_EQ(label->buddy(), box);
    EXPECT_EQ(label->objectName(), QStringLiteral("Label_2"));
    EXPECT_TRUE(lookup->isEditable());
    EXPECT_EQ(lookup->completer(), nullptr); // shows what was typed, not a guess
    EXPECT_EQ(lookup->insertPolicy(), QComboBox::NoInsert);
    EXPECT_FALSE(MakeDropList(&form, QStringLiteral("SexList"))->isEditable());
}

// A box takes typed only as many characters as its limit, but shows a stored text longer than
// that whole, and lets it be shortened: nothing of it is lost by showing it.
TEST(FormSupport, ATextBoxShowsAStoredTextLongerThanItTakesTyped)
{
    QWidget form;
    QLineEdit* box = MakeTextBox(&form, QStringLiteral("Surname"), 30);
    // Twice the limit of 30, so a box that cut stored text to its limit would show.
    const QString stored(60, QLatin1Char('W'));
    struct Case {
        const char* name;
        QString before;
        std::function<void()> act;
        QString after;
    };
    // Each act runs on a box that already shows its before text. A stored text of 60 raises the
    // ceiling to its own length, not beyond: Backspace leaves 59, "x" brings it back to 60 and "y"
    // is refused.
    const Case cases[] = {
        {"typed past the limit", QString(), [box] { QTest::keyClicks(box, QString(35, QLatin1Char('a'))); },
         QString(30, QLatin1Char('a'))},
        {"a stored text shown", QString(), [&] { box->setText(stored); }, stored},
        {"typed onto a stored text", stored,
         [box] {
             box->end(false);
             QTest::keyClicks(box, QStringLiteral("x"));
         },
         stored},
        {"a stored text shortened", stored,
         [box] {
             box->end(false);
             QTest::keyClick(box, Qt::Key_Backspace);
         },
         QString(59, QLatin1Char('W'))},
        {"a stored text's last letter typed again, and no more", stored,
         [box] {
             box->end(false);
             QTest::keyClick(box, Qt::Key_Backspace);
             QTest::keyClicks(box, QStringLiteral("xy"));
         },
         QString(59, QLatin1Char('W')) + QLatin1Char('x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One box serves all cases, so its text is set anew here and nothing typed in one case
        // reaches the next.
        box->setText(c.before);
        c.act();
        EXPECT_EQ(box->text(), c.after);
    }
}

TEST(FormSupport, TypedLookupKeys)
{
    ctl::ComboBox combo;
    combo.setEditable(true);
    // The limit passed below is 4, so "Yor" has room for one more letter and "York" has none.
    // Backspace and Delete must pass on a full text, or it could never be shortened. Return
    // carries "\r" and Enter carries no text here, yet both validate.
    const struct {
        Qt::Key key;
        const char* text;
        const char* typed;
        bool closed;
        LookupKey expected;
    } cases[] = {
        {Qt::Key_A, "a", "Yor", false, LookupKey::Pass},
        {Qt::Key_A, "a", "York", false, LookupKey::Discard}, // full at four characters
        {Qt::Key_Backspace, "", "York", false, LookupKey::Pass},
        {Qt::Key_Delete, "", "York", false, LookupKey::Pass},
        {Qt::Key_Return, "\r", "York", false, LookupKey::Validate},
        {Qt::Key_Enter, "", "", false, LookupKey::Validate},
        {Qt::Key_A, "a", "", true, LookupKey::Discard}, // closed to typed values
        {Qt::Key_Return, "\r", "", true, LookupKey::Discard},
        {Qt::Key_Down, "", "York", true, LookupKey::Pass}, // listed entries are still chosen
        {Qt::Key_Down, "", "York", false, LookupKey::Pass},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(int(c.key)));
        combo.setEditText(QLatin1String(c.typed));
        const QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier, QLatin1String(c.text));
        // The combo is reused, so the mark must also come off again: the last case is open right
        // after three closed ones.
        SetLookupClosed(&combo, c.closed);
        EXPECT_EQ(IsLookupClosed(combo), c.closed);
        EXPECT_EQ(TypedLookupKey(combo, key, 4), c.expected);
    }
}

TEST(FormSupport, SaveButtonIsPaintedWhileChangesAreUnsaved)
{
    // NoTextCol is a global shared with the other tests, so its value is kept here and put back at
    // the end.
    const qint32 saved = NoTextCol;
    // Red sits in the low byte of this colour number. Read as Qt's 0xRRGGBB it would come out
    // blue.
    NoTextCol = 0x0000FF; // red
    QPushButton button;
    // Taken before any painting, as the colour the button must return to.
    const QColor usual = button.palette().color(QPalette::Button);
    PaintSaveButton(&button, true);
    EXPECT_EQ(button.palette().color(QPalette::Button), QColor(Qt::red));
    PaintSaveButton(&button, false);
    EXPECT_EQ(button.palette().color(QPalette::Button), usual);

    bool ticked = false;
    QObject owner;
    QTimer* timer = MakeEditorTimer(&owner, [&ticked] { ticked = true; });
    EXPECT_EQ(timer->objectName(), QStringLiteral("Timer1"));
    EXPECT_EQ(timer->interval(), 500);
    timer->start();
    // The wait runs the event loop, without which no timer fires, and returns at the first tick.
    // It allows four times the 500 ms interval.
    EXPECT_TRUE(QTest::qWaitFor([&ticked] { return ticked; }, 2000));
    // The checks above are EXPECTs, which do not leave the test when they fail, so this line is
    // still reached.
    NoTextCol = saved;
}

} // namespace
