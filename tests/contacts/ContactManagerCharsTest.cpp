/*
 * Drives the characteristic side of the contact manager: typing or picking an entry in the apply
 * list, filtering by one, and writing links for the chosen contacts. A test inserts its rows,
 * calls open() so that the window lists them, acts through the controls, and then compares the
 * controls with the Concessions and ContactConcession tables. Answers to message boxes have to be
 * queued on a Responder before the click that raises them.
 */
#include "ContactManagerSupport.h"

#include <QTest>

using namespace contacttest;

namespace {

class ContactManagerCharsTest : public ContactManagerDbTest {
protected:
    qint32 concession(const QString& name, const QString& reference)
    {
        // RETURNING hands back the new key from the insert itself, so no second query has to find
        // the row by name.
        return db()
            .scalar(QStringLiteral("INSERT INTO Concessions (Name, ReferenceID) VALUES (?, ?) RETURNING ConcessionRef"),
                    {name, reference})
            .toInt();
    }
    // Types into the apply list and ends with Enter.
    void type(const QString& text)
    {
        // keyClicks adds to the text already there, so the box is emptied first.
        charList().lineEdit()->clear();
        QTest::keyClicks(&charList(), text);
        QTest::keyClick(&charList(), Qt::Key_Return);
    }
    qint64 concessions() { return count(QStringLiteral("SELECT COUNT(*) FROM Concessions")); }
    QList<qint32> holders(qint32 concessionRef)
    {
        // Ordered by ContactRef, so callers list the expected keys in ascending order whatever
        // order the links were written in.
        QList<qint32> out;
        for (auto rs = db().openRecordset(
                 QStringLiteral("SELECT ContactRef FROM ContactConcession WHERE ConcessionRef = ? "
                                "ORDER BY ContactRef"),
                 {concessionRef});
             !rs->eof(); rs->moveNext())
            out << rs->integer(QStringLiteral("ContactRef"));
        return out;
    }
};

TEST_P(ContactManagerCharsTest, TypedCodeAndNameCreateACharacteristic)
{
    concession(QStringLiteral("Student"), QString());
    open();
    dlg::Responder responder;
    type(QStringLiteral("[X1] Vegan"));

    // Looking up by name and code together proves that the typed text was split: X1 went to
    // ReferenceID and Vegan to Name, without the brackets.
    const qint32 vegan = key(
        QStringLiteral("SELECT ConcessionRef FROM Concessions WHERE Name = 'Vegan' AND ReferenceID = 'X1'"));
    ASSERT_GT(vegan, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Concessions WHERE ConcessionRef = ? AND Percentage = 0 "
                                   "AND HardDiscount = 0"),
                    {vegan}),
              1);
    EXPECT_TRUE(responder.asked().isEmpty());
    // Shown as typed, chosen, and in the filter list at the same place; the filter keeps its choice.
    EXPECT_EQ(charList().currentText(), QStringLiteral("[X1] Vegan"));
    EXPECT_EQ(charList().currentData32(), vegan);
    EXPECT_EQ(comboEntries(filter()), comboEntries(charList()));
    EXPECT_EQ(filter().currentIndex(), 0);

    // A code with no name creates nothing.
    type(QStringLiteral("[X2]"));
    // The two are Student, inserted above, and Vegan, created by typing.
    EXPECT_EQ(concessions(), 2);

    // Leaving the box for another control of the window validates it too.
    window().activateWindow();
    // Qt delivers focus changes only within an active window, and the check below depends on the
    // box losing focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    charList().setFocus(Qt::TabFocusReason);
    charList().lineEdit()->clear();
    QTest::keyClicks(&charList(), QStringLiteral("Halal"));
    // Typing alone stores nothing; the row appears once the focus moves on.
    EXPECT_EQ(concessions(), 2);
    button("AddToConBtn")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Concessions WHERE Name = 'Halal'")), 1);
}

TEST_P(ContactManagerCharsTest, ANameInOtherLettersCaseSelectsTheOneThereIs)
{
    const qint32 vegan = concession(QStringLiteral("Vegan"), QStringLiteral("X1"));
    const qint32 student = concession(QStringLiteral("Student"), QString());
    struct Case {
        const char* name;
        qint32 showIds;
        const char* typed;
        qint32 expected;
    };
    // In the last case the entry shows no code, so comparing the typed text with the entry's text
    // would not find it; code and name have to be matched separately.
    const Case cases[] = {
        {"the entry's text in capitals", 0, "STUDENT", student},
        {"code and name as shown, other case", 1, "[x1] vEGAN", vegan},
        {"code and name with the code not shown", 0, "[x1] vegan", vegan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before open(), because the new window builds its entries with or without codes from
        // it.
        ShowIDs = c.showIds;
        open();
        dlg::Responder responder;
        type(QLatin1String(c.typed));
        EXPECT_EQ(charList().currentData32(), c.expected);
        EXPECT_EQ(concessions(), 2);
        EXPECT_TRUE(responder.asked().isEmpty());
    }
}

TEST_P(ContactManagerCharsTest, ApplyingAsksBeforeReplacingTheHolders)
{
    const qint32 vegan = concession(QStringLiteral("Vegan"), QString());
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Able"));
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
    const qint32 cy = contact(QStringLiteral("Cy"), QStringLiteral("Cole"));
    // Ann holds the characteristic beforehand and Bob does not, so applying to both covers a
    // repeated link and a new one.
    exec(QStringLiteral("INSERT INTO ContactConcession (ContactRef, ConcessionRef) VALUES (?, ?)"), {ann, vegan});
    open();
    selectAvailable({QStringLiteral("Able, Ann"), QStringLiteral("Bell, Bob")});
    click("AddCBtn");
    filter().setCurrentIndex(filter().findEntryData(vegan));
    EXPECT_EQ(availableTexts(), QStringList{QStringLiteral("Able, Ann")});

    dlg::Responder responder;
    click("AddToConBtn"); // the blank entry applies nothing
    EXPECT_TRUE(responder.asked().isEmpty());

    charList().setCurrentIndex(charList().findEntryData(vegan));
    responder.answerMessage(dlg::No);
    click("AddToConBtn");
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].text, QStringLiteral("Remove all previous contacts added to this type?"));
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Contact Update"));
    // After No the old holder stays and Bob is added; Ann, who was in both sets, is still listed
    // once.
    EXPECT_EQ(holders(vegan), (QList<qint32>{ann, bob}));
    // The filter shows that characteristic, so the list shows its new holders.
    EXPECT_EQ(availableTexts(), (QStringList{QStringLiteral("Able, Ann"), QStringLiteral("Bell, Bob")}));

    // The filter has to go back to blank as well, since Cy does not hold the characteristic and
    // could not be selected while it is set.
    click("ClearCBtn");
    filter().setCurrentIndex(0);
    selectAvailable({QStringLiteral("Cole, Cy")});
    click("AddCBtn");
    responder.answerMessage(dlg::Yes);
    click("AddToConBtn");
    // After Yes, Ann and Bob lose the link and Cy is the one holder left.
    EXPECT_EQ(holders(vegan), QList<qint32>{cy});
}

TEST_P(ContactManagerCharsTest, TypingIsLimitedAndNeedsTheRight)
{
    open();
    QLineEdit* edit = charList().lineEdit();
    QTest::keyClicks(&charList(), QString(52, QLatin1Char('a')));
    EXPECT_EQ(edit->text().size(), 50);
    QTest::keyClick(&charList(), Qt::Key_Backspace);
    EXPECT_EQ(edit->text().size(), 49);

    // Below level 2 in area 31 nothing can be typed, so nothing is created.
    CurrentSecurityRights[31] = QLatin1Char('1');
    window().Form_Refresh();
    type(QStringLiteral("Vegan"));
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(concessions(), 0);
}

TB_ENGINE_TESTS(ContactManagerCharsTest);

} // namespace
