// The contact editor driven on screen: required fields, add and update, viewing and
// editing, browsing, rights, the close prompt, and the one-transaction save.
#include "ContactTestSupport.h"

#include "contacts/frmAddContact.h"
#include "core/MiscODBC.h"
#include "platform/controls/DatePicker.h"
#include "platform/shell/Shell.h"
#include "shell/UsersModule.h"
#include "shell/frmLocalOptions.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QListWidget>
#include <QTest>

using namespace contacttest;

namespace {

// The picker is tested by itself, without a database or an editor, because the date of birth and
// role date tests build on how it treats an empty value.
TEST(ContactEditorDatePicker, EmptyPickerStartsFromTodayAndOnlyAnOptionalOneEmpties)
{
    ctl::DatePicker picker;
    // The starting date is neither today nor empty, so each later value of seen must have come
    // from the signal.
    QDate seen(2000, 1, 1);
    QObject::connect(&picker, &ctl::DatePicker::valueChanged, [&seen](const QDate& d) { seen = d; });
    EXPECT_TRUE(picker.isEmpty());
    EXPECT_FALSE(picker.value().isValid());
    QTest::keyClick(&picker, Qt::Key_Up); // not a step from the blank's stand-in
    EXPECT_EQ(picker.value(), QDate::currentDate());
    EXPECT_EQ(seen, QDate::currentDate());
    // Delete empties a picker that allows it and reports the change with an invalid date.
    QTest::keyClick(&picker, Qt::Key_Delete);
    EXPECT_TRUE(picker.isEmpty());
    EXPECT_FALSE(seen.isValid());
    // The digits are read day first: 02, 01, 1980 gives 2 January 1980.
    QTest::keyClicks(&picker, QStringLiteral("02011980")); // typed over the blank
    EXPECT_EQ(picker.value(), QDate(1980, 1, 2));

    picker.clear();
    picker.setAllowEmpty(false); // a picker that must hold a date starts from today
    EXPECT_EQ(picker.value(), QDate::currentDate());
    // With empty values disallowed, neither an invalid date set by code nor the Delete key moves
    // the picker off today.
    picker.setValue(QDate());
    QTest::keyClick(&picker, Qt::Key_Delete);
    EXPECT_EQ(picker.value(), QDate::currentDate());
}

// The fixture opens as many editors as a test asks for and keeps them until TearDown(), so a test
// can still read one that has closed. It also replaces the global warning colour and rights
// string, which are shared with the editors and put back or cleared at the end.
class ContactEditorTest : public ContactDbTest {
protected:
    void SetUp() override
    {
        ContactDbTest::SetUp();
        m_noTextCol = NoTextCol;
        NoTextCol = 0x0000FF; // red, unlike any window text
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
    }
    void TearDown() override
    {
        // The editors are destroyed while the colour, the rights and the database are still in
        // place.
        m_editors.clear();
        CurrentSecurityRights.clear();
        NoTextCol = m_noTextCol;
        ContactDbTest::TearDown();
    }

    // A key above 0 loads that contact before the window is shown, and 0 leaves a new record. The
    // references returned stay valid when m_editors grows, because the vector moves pointers and
    // not the editors.
    frmAddContact& openEditor(qint32 contactRef = 0)
    {
        m_editors.push_back(std::make_unique<frmAddContact>());
        frmAddContact& editor = *m_editors.back();
        if (contactRef > 0)
            Contact_ShowContact(editor, contactRef);
        editor.show();
        return editor;
    }

    template <class T = QWidget>
    static T* child(frmAddContact& editor, const QString& name)
    {
        T* w = editor.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    static void click(frmAddContact& editor, const QString& button)
    {
        QTest::mouseClick(child<QAbstractButton>(editor, button), Qt::LeftButton);
    }
    // Replaces the text of a box with real key presses, so that the box's own handling runs. A
    // read-only line edit ignores typed text, so a stored contact must be switched to editing
    // first.
    static void type(frmAddContact& editor, const QString& box, const QString& text)
    {
        QLineEdit* edit = child<QLineEdit>(editor, box);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Fills in the same person that annLee() describes, closely enough for the duplicate check to
    // treat the two as one contact.
    static void typeAnnLee(frmAddContact& editor)
    {
        type(editor, QStringLiteral("Forname"), QStringLiteral("Ann"));
        type(editor, QStringLiteral("Surname"), QStringLiteral("Lee"));
        type(editor, QStringLiteral("Addr1"), QStringLiteral("1 High St"));
        type(editor, QStringLiteral("RefID_0"), QStringLiteral("R1"));
    }
    // This asks whether the control itself was hidden. isVisible() would also be false for a
    // control on a tab that is not in front.
    static bool shown(frmAddContact& editor, const QString& name) { return !child<QWidget>(editor, name)->isHidden(); }

    qint64 contacts() { return count(QStringLiteral("SELECT COUNT(*) FROM Contacts")); }
    QString column(qint32 key, const QString& name)
    {
        // A column name cannot be bound as a parameter, so it is joined into the text, while the
        // key is bound.
        return db()
            .scalar(QStringLiteral("SELECT ") + name + QStringLiteral(" FROM Contacts WHERE ContactRef = ?"), {key})
            .toString();
    }
    // A contact's characteristics and roles as stored, for before-and-after comparisons.
    QString children(qint32 key)
    {
        // The result is one line such as "c3 r2:20240101-0": characteristic 3, then role 2 with
        // its start and end dates. Both queries are ordered by key, so the order of storage does
        // not affect a comparison.
        QStringList out;
        auto chars = db().openRecordset(
            QStringLiteral("SELECT ConcessionRef FROM ContactConcession WHERE ContactRef = ? ORDER BY ConcessionRef"),
            {key});
        for (; !chars->eof(); chars->moveNext())
            out << QStringLiteral("c") + chars->text(QStringLiteral("ConcessionRef"));
        auto roles = db().openRecordset(QStringLiteral("SELECT RoleTypeRef, StartDate, EndDate FROM ContactRoles "
                                                       "WHERE ContactRef = ? ORDER BY RoleTypeRef"),
                                        {key});
        for (; !roles->eof(); roles->moveNext())
            out << QStringLiteral("r%1:%2-%3")
                       .arg(roles->text(QStringLiteral("RoleTypeRef")), roles->text(QStringLiteral("StartDate")),
                            roles->text(QStringLiteral("EndDate")));
        return out.join(QLatin1Char(' '));
    }

    std::vector<std::unique_ptr<frmAddContact>> m_editors;
    qint32 m_noTextCol = 0;
};

// Two incomplete records are saved, one with no names and one with only a forename. The single
// message must list exactly what is missing, and the stored count must not move.
TEST_P(ContactEditorTest, MissingNamesAreListedOnTheDetailsTabAndNothingIsWritten)
{
    const struct {
        QString forename, expected;
    } cases[] = {
        {QString(), QStringLiteral("The followings fields must be completed:\r    Forename\r    Surname\r")},
        {QStringLiteral("Ann"), QStringLiteral("The followings fields must be completed:\r    Surname\r")},
    };
    for (const auto& c : cases) {
        frmAddContact& editor = openEditor();
        if (!c.forename.isEmpty())
            type(editor, QStringLiteral("Forname"), c.forename);
        // Saving from another tab makes the return to tab 0 a result of the check and not of where
        // the editor began.
        editor.SSActiveTabs1().setCurrentIndex(3);
        const qint64 before = contacts();
        dlg::Responder responder;
        click(editor, QStringLiteral("OkBtn"));

        ASSERT_EQ(responder.messages().size(), 1);
        EXPECT_EQ(responder.messages()[0].text, c.expected);
        EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Form not complete"));
        EXPECT_EQ(responder.messages()[0].style, dlg::OkOnly);
        EXPECT_EQ(editor.SSActiveTabs1().currentIndex(), 0);
        EXPECT_EQ(contacts(), before);
        // An empty RecordKey() marks a record that has not been stored.
        EXPECT_EQ(editor.RecordKey(), QString());
        // The surname is missing in both cases, so the same label is in the warning colour each
        // time.
        EXPECT_EQ(child<QLabel>(editor, QStringLiteral("Label_2"))->palette().color(QPalette::WindowText),
                  ColourFromRGB(NoTextCol));
    }
}

TEST_P(ContactEditorTest, DuplicateStaysANewRecordAndHandsBackNothing)
{
    // The stored twin comes first, so that the typed contact is the one refused.
    ASSERT_GT(Contact_AddContact(annLee()), 1);
    frmAddContact& editor = openEditor();
    typeAnnLee(editor);
    dlg::Responder responder;
    click(editor, QStringLiteral("OkBtn"));

    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].text, QStringLiteral("Contact already exists in database."));
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Add Contact"));
    // The button still offers to add, so the refused save did not turn the editor into one for the
    // existing contact.
    EXPECT_EQ(editor.OkBtn().text(), QStringLiteral("&Add Record"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Contacts WHERE Cust_Surname = 'Lee'")), 1);

    responder.clear();
    responder.answerMessage(dlg::No); // "Okay to update before exiting?"
    // The 77 is a marker that the close must overwrite. Finding 0 afterwards shows that a contact
    // never stored hands back no key.
    DialogResult = 77;
    click(editor, QStringLiteral("ExitBtn"));
    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].text,
              QStringLiteral("Some of the data has changed.\nOkay to update before exiting?"));
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Warning"));
    // The second of Yes, No and Cancel is the default, so Enter pressed without thought does not
    // save.
    EXPECT_EQ(responder.messages()[0].style, dlg::YesNoCancel | dlg::Question | dlg::DefaultButton2);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(DialogResult, 0);
}

// The editor is opened through the hook that other screens use. The call blocks while the editor
// is up, so the handler does the typing and copies what it sees into locals, which are checked
// after the call returns.
TEST_P(ContactEditorTest, AddThroughTheOpeningHookViewsTheNewContactAndHandsBackItsKey)
{
    QString okText, caption, editText;
    bool viewing = false, editShown = false;
    dlg::Responder responder;
    responder.onModal(QStringLiteral("frmAddContact"), [&](QDialog* dialog) {
        auto& editor = static_cast<frmAddContact&>(*dialog);
        typeAnnLee(editor);
        click(editor, QStringLiteral("OkBtn"));
        okText = editor.OkBtn().text();
        caption = editor.Caption();
        editText = editor.EditBtn().text();
        editShown = !editor.EditBtn().isHidden();
        viewing = editor.Forname().isReadOnly();
        click(editor, QStringLiteral("ExitBtn"));
    });
    const int result = OpenContactEditor(ContactEditorNew, 0, nullptr);

    EXPECT_TRUE(responder.messages().isEmpty()) << responder.messageTexts().join(QLatin1Char('|')).toStdString();
    // The qualified call is needed because the new variable already hides the fixture's key()
    // within its own initializer.
    const qint32 key = this->key(QStringLiteral("SELECT ContactRef FROM Contacts WHERE Cust_Surname = 'Lee'"));
    EXPECT_GT(key, 1);
    EXPECT_EQ(result, key);
    EXPECT_EQ(okText, QStringLiteral("&Update Record"));
    EXPECT_EQ(caption, QStringLiteral("Lee, Ann"));
    EXPECT_EQ(editText, QStringLiteral("&Edit"));
    EXPECT_TRUE(editShown);
    EXPECT_TRUE(viewing);
    EXPECT_EQ(column(key, QStringLiteral("Cust_DOB")), QStringLiteral("0")); // untouched: no date of birth
    // A contact saved without an emergency contact points at key 1.
    EXPECT_EQ(column(key, QStringLiteral("ContactContactRef")), QStringLiteral("1"));
}

TEST_P(ContactEditorTest, DateOfBirthCanBeEmptyAndAStoredZeroShowsEmpty)
{
    frmAddContact& editor = openEditor();
    auto* dob = child<ctl::DatePicker>(editor, QStringLiteral("Dob"));
    EXPECT_TRUE(dob->isEmpty());
    typeAnnLee(editor);
    // A date is set and then deleted, which tests more than a box never touched: the editor must
    // not keep the earlier value.
    dob->setValue(QDate(1980, 1, 2));
    QTest::keyClick(dob, Qt::Key_Delete); // cleared again by the user
    EXPECT_TRUE(dob->isEmpty());
    dlg::Responder responder;
    click(editor, QStringLiteral("OkBtn"));
    // After a successful save OkBtnTag() holds the key of the stored contact.
    const qint32 key = editor.OkBtnTag();
    ASSERT_GT(key, 1);
    EXPECT_EQ(column(key, QStringLiteral("Cust_DOB")), QStringLiteral("0"));

    frmAddContact& again = openEditor(key);
    EXPECT_TRUE(child<ctl::DatePicker>(again, QStringLiteral("Dob"))->isEmpty());
    // The date is written behind the open editor. MainRefBtn then has to read the record again for
    // it to appear.
    exec(QStringLiteral("UPDATE Contacts SET Cust_DOB = 19800102 WHERE ContactRef = ?"), {key});
    click(again, QStringLiteral("MainRefBtn"));
    EXPECT_EQ(child<ctl::DatePicker>(again, QStringLiteral("Dob"))->value(), QDate(1980, 1, 2));
}

// Each change is made by itself to a different kind of control. Warn() must rise at once, and the
// save button takes the warning colour when the timer handler next runs, which the test calls
// directly instead of waiting.
TEST_P(ContactEditorTest, EveryFieldMarksTheRecordChangedAndTheTimerPaintsTheSaveButton)
{
    const qint32 key = Contact_AddContact(annLee());
    frmAddContact& editor = openEditor(key);
    click(editor, QStringLiteral("EditBtn"));
    const QColor warn = ColourFromRGB(NoTextCol);
    const std::function<void()> changes[] = {
        [&] { QTest::keyClicks(child<QLineEdit>(editor, QStringLiteral("RefID_2")), QStringLiteral("x")); },
        [&] { child<ctl::DatePicker>(editor, QStringLiteral("Dob"))->setValue(QDate(1990, 5, 6)); },
        [&] { child<ctl::ComboBox>(editor, QStringLiteral("SexList"))->setListIndex(1); },
        [&] { QTest::keyClicks(child<QLineEdit>(editor, QStringLiteral("Telday")), QStringLiteral("1")); },
    };
    int i = 0;
    for (const auto& change : changes) {
        SCOPED_TRACE(i++);
        // The flag is lowered and the button repainted before each change, otherwise the previous
        // change would make this one pass.
        editor.setWarn(false);
        editor.Timer1_Timer();
        EXPECT_NE(editor.OkBtn().palette().color(QPalette::Button), warn);
        change();
        EXPECT_TRUE(editor.Warn());
        editor.Timer1_Timer();
        EXPECT_EQ(editor.OkBtn().palette().color(QPalette::Button), warn);
    }
    dlg::Responder responder;
    click(editor, QStringLiteral("OkBtn"));
    EXPECT_FALSE(editor.Warn());
    // One save carries the changes made through the loop, and it lowers the flag again.
    EXPECT_EQ(column(key, QStringLiteral("AltRef2")), QStringLiteral("x"));
    EXPECT_EQ(column(key, QStringLiteral("Cust_DOB")), QStringLiteral("19900506"));
    EXPECT_EQ(column(key, QStringLiteral("Cust_Sex")), QStringLiteral("1"));
}

// The test walks a set of five from the third record to the end and back, with a save that fails,
// a save refused by the user and a save that works. Moving on is allowed in the last two cases
// only.
TEST_P(ContactEditorTest, BrowsingStepsThroughTheSetAndAsksBeforeDroppingChanges)
{
    QList<qint32> keys;
    // The surnames run from Lee1 to Lee5, so the caption tells which record is shown: keys[2] is
    // Lee3 and record 3 of 5.
    for (int i = 1; i <= 5; ++i)
        keys << contact(QStringLiteral("Ann"), QStringLiteral("Lee%1").arg(i));
    frmAddContact& editor = openEditor(keys[2]);
    editor.SetBrowseSet(keys, keys[2]);
    EXPECT_EQ(editor.Caption(), QStringLiteral("Lee3, Ann (RECORD 3 OF 5)"));

    click(editor, QStringLiteral("NextBtn"));
    EXPECT_EQ(editor.Caption(), QStringLiteral("Lee4, Ann (RECORD 4 OF 5)"));
    EXPECT_TRUE(editor.findChild<QWidget*>(QStringLiteral("NextBtn"))->isEnabled());
    EXPECT_TRUE(editor.findChild<QWidget*>(QStringLiteral("PrevBtn"))->isEnabled());
    click(editor, QStringLiteral("NextBtn"));
    EXPECT_TRUE(editor.Caption().endsWith(QStringLiteral(" (RECORD 5 OF 5)")));
    // The last record has nothing after it, so Next is closed off.
    EXPECT_FALSE(editor.findChild<QWidget*>(QStringLiteral("NextBtn"))->isEnabled());

    // A change, then Prev: a failed save (no surname) stays put with what was typed.
    click(editor, QStringLiteral("EditBtn"));
    type(editor, QStringLiteral("Surname"), QString());
    dlg::Responder responder;
    responder.answerMessage(dlg::Yes);
    click(editor, QStringLiteral("PrevBtn"));
    // The failed save may add a message of its own after the question, so only the first message
    // is pinned down.
    ASSERT_GE(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].text, QStringLiteral("Okay to update record?"));
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Record Changed"));
    EXPECT_EQ(responder.messages()[0].style, dlg::YesNo | dlg::Question);
    // The editor is still on the fifth record, with the surname as empty as the user left it.
    EXPECT_EQ(editor.OkBtnTag(), keys[4]);
    EXPECT_TRUE(editor.Surname().text().isEmpty());

    // No moves on without saving.
    type(editor, QStringLiteral("Surname"), QStringLiteral("Changed"));
    responder.clear();
    responder.answerMessage(dlg::No);
    click(editor, QStringLiteral("PrevBtn"));
    EXPECT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(editor.OkBtnTag(), keys[3]);
    // The typed surname was dropped and the stored one is untouched.
    EXPECT_EQ(column(keys[4], QStringLiteral("Cust_Surname")), QStringLiteral("Lee5"));

    // Yes with a good save writes, then moves.
    click(editor, QStringLiteral("EditBtn"));
    type(editor, QStringLiteral("Addr2"), QStringLiteral("Flat 2"));
    responder.clear();
    responder.answerMessage(dlg::Yes);
    click(editor, QStringLiteral("PrevBtn"));
    EXPECT_EQ(column(keys[3], QStringLiteral("Cust_Addr2")), QStringLiteral("Flat 2"));
    EXPECT_EQ(editor.OkBtnTag(), keys[2]);
    EXPECT_EQ(editor.Caption(), QStringLiteral("Lee3, Ann (RECORD 3 OF 5)"));
}

// Two areas are tested in turn: area 23 for the New and Edit buttons, and area 27 for typing a new
// town. The rights are set before each editor is opened, since the point is that they hold from
// the start.
TEST_P(ContactEditorTest, RightsDecideNewEditAndTypedValuesFromTheStart)
{
    const qint32 key = Contact_AddContact(annLee());
    const struct {
        char area23;
        // The levels build on each other: 1 shows neither button, 2 adds New and 3 adds Edit as
        // well.
        bool newShown, editShown;
    } levels[] = {{'1', false, false}, {'2', true, false}, {'3', true, true}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l.area23);
        CurrentSecurityRights[23] = QLatin1Char(l.area23);
        frmAddContact& editor = openEditor(key);
        EXPECT_EQ(shown(editor, QStringLiteral("NewBtn")), l.newShown);
        EXPECT_EQ(shown(editor, QStringLiteral("EditBtn")), l.editShown);
    }
    // Area 23 goes back to full rights so that the second half depends on area 27 alone.
    CurrentSecurityRights[23] = QLatin1Char('9');

    // Level 2 in area 27 closes the town list to typed values in a freshly opened new record;
    // level 3 lets a new town through.
    for (char level : {'2', '3'}) {
        SCOPED_TRACE(level);
        CurrentSecurityRights[27] = QLatin1Char(level);
        frmAddContact& editor = openEditor();
        auto* city = child<ctl::ComboBox>(editor, QStringLiteral("CityList"));
        // Each level types a town of its own, so what one pass stores cannot be found by the
        // other.
        const QString town = QStringLiteral("Harrogate%1").arg(level);
        dlg::Responder responder;
        const QString before = city->currentText();
        // With the old text selected, the first key replaces it instead of adding to it.
        city->lineEdit()->selectAll();
        QTest::keyClicks(city, town);
        // Return is what asks the list to accept the typed town.
        QTest::keyClick(city, Qt::Key_Return);
        const qint64 stored = count(QStringLiteral("SELECT COUNT(*) FROM City WHERE City = ?"), {town});
        if (level == '2') {
            EXPECT_EQ(stored, 0);
            EXPECT_EQ(city->findText(town), -1);
            EXPECT_EQ(city->currentText(), before); // every key discarded
            EXPECT_EQ(city->currentIndex(), 0);
        } else {
            EXPECT_EQ(stored, 1);
            EXPECT_EQ(city->currentText(), town);
            // The new entry has a real key of its own, above 1.
            EXPECT_GT(city->currentData32(), 1);
        }
    }
}

// A save writes several tables, and the failure is placed late so that earlier writes must be
// undone. The same failure is then tried on a new contact, and at last the fault is lifted and the
// save goes through.
TEST_P(ContactEditorTest, FailureInTheMiddleOfASaveLeavesTheStoredContactWhole)
{
    const qint32 student = Contact_AddConcession(QStringLiteral("Student"), Currency(), Currency(), QString());
    const qint32 vip = Contact_AddConcession(QStringLiteral("VIP"), Currency(), Currency(), QString());
    const qint32 tutor = row(QStringLiteral("RoleTypes"), QStringLiteral("Name"), QStringLiteral("Tutor"),
                             QStringLiteral("RoleTypeRef"), QStringLiteral(", Status"), {1});
    const qint32 key = Contact_AddContact(annLee());
    Contact_AddContactConcession(key, student);
    Contact_AddContactRole(key, tutor, Currency::fromUnits(10), 20240101, 0);
    const QString before = children(key);
    // The starting state is asserted in full, so that a later match with it cannot be a match
    // between two empty strings.
    ASSERT_EQ(before, QStringLiteral("c%1 r%2:20240101-0").arg(student).arg(tutor));

    // The attribute store comes after the roles; its statement fails and the user cancels.
    frmAddContact& editor = openEditor(key);
    click(editor, QStringLiteral("EditBtn"));
    type(editor, QStringLiteral("Forname"), QStringLiteral("Anne"));
    // The characteristic is swapped and the roles emptied as well as the forename changed, so a
    // partial save would show up in more than one table.
    editor.UsedCriteria().clearItems();
    // In the contact's own list a key is a question mark followed by the ConcessionRef.
    editor.UsedCriteria().addItem(QStringLiteral("?%1").arg(vip), QStringLiteral("VIP"));
    editor.RolesInfo().clearItems();
    dlg::Responder responder;
    failStatementsStartingWith(QStringLiteral("DELETE FROM AppliedAttributes"), responder);
    click(editor, QStringLiteral("OkBtn"));
    // The fault is lifted before the stored state is read, and before the next part sets it up
    // again.
    ado::Connection::setFaultInjector({});

    EXPECT_EQ(column(key, QStringLiteral("Cust_Forename")), QStringLiteral("Ann"));
    EXPECT_EQ(children(key), before);
    EXPECT_EQ(editor.Forname().text(), QStringLiteral("Anne"));
    EXPECT_FALSE(editor.Forname().isReadOnly()); // still editing
    // The flag stays up because the typed changes are still unsaved.
    EXPECT_TRUE(editor.Warn());
    EXPECT_EQ(editor.OkBtnTag(), key);

    // A new contact that fails the same way is not added and the editor stays a new record.
    click(editor, QStringLiteral("NewBtn"));
    type(editor, QStringLiteral("Forname"), QStringLiteral("Bob"));
    // From here to the end of the test this local hides the fixture's count().
    const qint64 count = contacts();
    failStatementsStartingWith(QStringLiteral("DELETE FROM AppliedAttributes"), responder);
    click(editor, QStringLiteral("OkBtn"));
    ado::Connection::setFaultInjector({});
    EXPECT_EQ(contacts(), count);
    EXPECT_EQ(editor.RecordKey(), QString());
    // The rollback must reach the editor too. If it kept a key from the failed insert, the next
    // save would try to update a contact that does not exist.
    EXPECT_EQ(editor.OkBtn().text(), QStringLiteral("&Add Record"));

    // And with the store working, the whole save lands.
    responder.clear();
    click(editor, QStringLiteral("OkBtn"));
    const qint32 bob = editor.OkBtnTag();
    ASSERT_GT(bob, key);
    // Bob gets the characteristic left in the list and no role, since the roles list was emptied
    // earlier.
    EXPECT_EQ(children(bob), QStringLiteral("c%1").arg(vip));
}

// The question waits for the user, so it has to come when the contact is already stored and no
// transaction is open. The test finds that moment by watching for the first read of OrganChars.
TEST_P(ContactEditorTest, OrganisationQuestionComesAfterTheSaveIsCommitted)
{
    const qint32 vip = Contact_AddConcession(QStringLiteral("VIP"), Currency(), Currency(), QString());
    const qint32 acme = row(QStringLiteral("Organisations"), QStringLiteral("OrganName"), QStringLiteral("Acme"),
                            QStringLiteral("OrganRef"));
    exec(QStringLiteral("INSERT INTO OrganChars (OrganRef, ConcessionRef) VALUES (?, ?)"), {acme, vip});
    // The organisation's characteristics are first read once the save is committed.
    bool committed = false;
    // Just the first read is examined. Later ones must not overwrite what it found.
    bool asked = false;
    // The injector serves as a probe here: it sees each statement before it runs and returns
    // false, so nothing fails.
    ado::Connection::setFaultInjector([&](const QString& sql) {
        if (!asked && sql.contains(QLatin1String("FROM OrganChars"))) {
            asked = true;
            committed = !DBConnection().inTransaction();
        }
        return false;
    });
    frmAddContact& editor = openEditor();
    typeAnnLee(editor);
    // The list is set by position, which is looked up from the organisation's key.
    editor.OrganList().setListIndex(editor.OrganList().findEntryData(acme));
    dlg::Responder responder;
    responder.answerMessage(dlg::Yes);
    click(editor, QStringLiteral("OkBtn"));
    ado::Connection::setFaultInjector({});

    ASSERT_EQ(responder.messages().size(), 1);
    EXPECT_EQ(responder.messages()[0].text,
              QStringLiteral("Would you like to apply the Organisation Characteristics to this Contact?"));
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Organisation Characteristics"));
    EXPECT_TRUE(committed);
    // The characteristic is both stored for the contact and shown in the list, where its key has
    // the question mark form.
    EXPECT_EQ(children(editor.OkBtnTag()), QStringLiteral("c%1").arg(vip));
    EXPECT_EQ(listItems(editor.UsedCriteria()), QStringList{QStringLiteral("?%1=VIP").arg(vip)});
    EXPECT_TRUE(editor.Forname().isReadOnly());
}

// A new organisation typed with the box focused and Return pressed: it is added once and its
// editor opens once; the box losing the focus to that editor checks nothing again.
TEST_P(ContactEditorTest, ANewOrganisationTypedWithReturnIsAddedAndEditedOnce)
{
    const qint64 before = count(QStringLiteral("SELECT COUNT(*) FROM Organisations"));
    frmAddContact& editor = openEditor();
    editor.activateWindow();
    // The test depends on real focus changes, which reach a widget only in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    ctl::ComboBox& organ = editor.OrganList();
    organ.setFocus(Qt::MouseFocusReason);
    organ.lineEdit()->selectAll();
    QTest::keyClicks(organ.lineEdit(), QStringLiteral("Newco Ltd"));
    dlg::Responder responder;
    int editors = 0;
    // Records that the box truly lost the focus. Without that the check for a second round of
    // questions would pass for the wrong reason.
    bool focusLeft = false;
    responder.onModal(QStringLiteral("frmAddOrg"), [&](QDialog* d) {
        ++editors;
        // As a person sees it: the editor takes the focus from the contact editor's box.
        d->activateWindow();
        focusLeft = QTest::qWaitFor([&] { return !organ.lineEdit()->hasFocus(); });
        // The organisation's editor is closed without saving, yet the organisation stays, because
        // it was added before that editor opened.
        d->reject();
    });
    // This call returns only after the modal editor has been handled and closed.
    QTest::keyClick(organ.lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(focusLeft);
    EXPECT_EQ(editors, 1);
    EXPECT_TRUE(responder.messages().isEmpty()) << responder.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Organisations")), before + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE OrganName = 'Newco Ltd'")), 1);
    EXPECT_EQ(organ.currentText(), QStringLiteral("Newco Ltd"));
    // Leaving the box afterwards finds the organisation chosen, and asks nothing.
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    organ.lineEdit()->setFocus();
    // Tab leaves the box once more, this time with an organisation already chosen.
    QTest::keyClick(organ.lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(editors, 1);
    EXPECT_TRUE(responder.messages().isEmpty());
    EXPECT_EQ(organ.currentData32(),
              key(QStringLiteral("SELECT OrganRef FROM Organisations WHERE OrganName = 'Newco Ltd'")));
}

// The contact is deleted by plain SQL while an editor has it open, as another user would do it.
// The test covers the editor's save, the update function called directly, and browsing onto the
// missing record, and none of them may add or change a contact.
TEST_P(ContactEditorTest, ContactGoneMeanwhileIsNeitherUpdatedNorShownAsAnother)
{
    const qint32 ann = Contact_AddContact(annLee());
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
    frmAddContact& editor = openEditor(ann);
    click(editor, QStringLiteral("EditBtn"));
    type(editor, QStringLiteral("Addr2"), QStringLiteral("Flat 2"));
    exec(QStringLiteral("DELETE FROM Contacts WHERE ContactRef = ?"), {ann});
    // The count is taken after the deletion, so a save that put the contact back would raise it.
    const qint64 count = contacts();
    dlg::Responder responder;
    click(editor, QStringLiteral("OkBtn"));
    ASSERT_EQ(responder.messages().size(), 1);
    // The editor names the contact that went.
    EXPECT_EQ(responder.messages()[0].text,
              QStringLiteral("The contact 'Lee, Ann' was deleted by another user: your changes cannot be saved."));
    EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Update Contact"));
    EXPECT_EQ(contacts(), count);
    // The typed text stays on screen after the refusal.
    EXPECT_EQ(editor.Addr2().text(), QStringLiteral("Flat 2"));
    responder.clear();
    // Called directly, the update has no name to give for the contact, so the general text is
    // shown.
    EXPECT_EQ(Contact_UpdateContact(ann, annLee(), annLee()), RecordMissing);
    EXPECT_EQ(responder.messageTexts(), QStringList{RecordMissingText()});
    EXPECT_EQ(contacts(), count);

    // Browsing onto it: the fields empty and nothing can be saved.
    frmAddContact& browser = openEditor(bob);
    // The set still lists the deleted key, which is how browsing can arrive at a record that has
    // gone.
    browser.SetBrowseSet({bob, ann}, bob);
    click(browser, QStringLiteral("NextBtn"));
    EXPECT_TRUE(browser.Caption().startsWith(QStringLiteral("#Contact Deleted#")));
    EXPECT_TRUE(browser.Forname().text().isEmpty());
    EXPECT_TRUE(browser.Surname().text().isEmpty());
    EXPECT_FALSE(browser.OkBtn().isEnabled());
    responder.clear();
    // A disabled button ignores mouse clicks, so the handler is called directly to show that it
    // refuses by itself.
    browser.OkBtn_Click();
    EXPECT_EQ(responder.messageTexts(), QStringList{RecordMissingText()});
    EXPECT_EQ(contacts(), count);
}

// One contact is saved and then spoiled, and the close prompt is answered in its three ways: Yes
// with a save that fails, Cancel, and No. Just the last closes the editor.
TEST_P(ContactEditorTest, ClosePromptHandsBackTheKeyAfterAFailedSecondSave)
{
    frmAddContact& editor = openEditor();
    typeAnnLee(editor);
    dlg::Responder responder;
    click(editor, QStringLiteral("OkBtn"));
    const qint32 key = editor.OkBtnTag();
    ASSERT_GT(key, 1);

    // A successful save returns the editor to viewing, so Edit has to be pressed before the
    // surname can be typed over.
    click(editor, QStringLiteral("EditBtn"));
    type(editor, QStringLiteral("Surname"), QString());
    responder.clear();
    responder.answerMessage(dlg::Yes); // update before exiting: the surname is missing
    click(editor, QStringLiteral("ExitBtn"));
    // The two messages are the prompt and the list of missing fields. The failed save keeps the
    // window open.
    EXPECT_EQ(responder.messages().size(), 2);
    EXPECT_TRUE(editor.isVisible());

    responder.clear();
    responder.answerMessage(dlg::Cancel);
    click(editor, QStringLiteral("ExitBtn"));
    EXPECT_TRUE(editor.isVisible());

    responder.answerMessage(dlg::No);
    DialogResult = 0;
    click(editor, QStringLiteral("ExitBtn"));
    EXPECT_FALSE(editor.isVisible());
    // The first save succeeded, so its key is handed back even though the later changes were
    // dropped.
    EXPECT_EQ(DialogResult, key);
    EXPECT_EQ(column(key, QStringLiteral("Cust_Surname")), QStringLiteral("Lee"));
}

// Enter on the first entry of the emergency contact list opens another contact editor on top of
// this one. The contact made there is chosen here when it closes.
TEST_P(ContactEditorTest, EnterOnTheNewContactEntryMakesAnEmergencyContactInASecondEditor)
{
    frmAddContact& editor = openEditor();
    ctl::ComboBox& emergency = editor.ContactList();
    // Data 0 belongs to the entry for a new contact, which must be the current one for Enter to
    // open the second editor.
    ASSERT_EQ(emergency.currentData32(), 0);
    bool newShown = true;
    dlg::Responder responder;
    responder.onModal(QStringLiteral("frmAddContact"), [&](QDialog* dialog) {
        auto& second = static_cast<frmAddContact&>(*dialog);
        // The second editor hides its New button, so it makes a single contact for the caller.
        newShown = !second.findChild<QWidget*>(QStringLiteral("NewBtn"))->isHidden();
        type(second, QStringLiteral("Forname"), QStringLiteral("Eve"));
        type(second, QStringLiteral("Surname"), QStringLiteral("Kin"));
        click(second, QStringLiteral("OkBtn"));
        // Leaving the second editor ends its modal run and lets the key press below return.
        click(second, QStringLiteral("ExitBtn"));
    });
    QTest::keyClick(&emergency, Qt::Key_Return);

    const qint32 eve = key(QStringLiteral("SELECT ContactRef FROM Contacts WHERE Cust_Surname = 'Kin'"));
    ASSERT_GT(eve, 1);
    EXPECT_FALSE(newShown);
    EXPECT_EQ(emergency.currentData32(), eve);
    // The list was filled again to include Eve and still begins with the entry for a new contact.
    EXPECT_EQ(emergency.itemText(0), QStringLiteral(" [ New Contact ] "));
    EXPECT_TRUE(editor.isVisible());
}

// A title carries a gender, but that link may act only when a user chooses the title. If it acted
// on loading, opening and saving a contact would change the stored value.
TEST_P(ContactEditorTest, LoadingKeepsTheStoredGenderAndOnlyAChosenTitleSetsIt)
{
    const qint32 mr = row(QStringLiteral("Designation"), QStringLiteral("Title"), QStringLiteral("Mr"),
                          QStringLiteral("Designation_ID"));
    row(QStringLiteral("Designation"), QStringLiteral("Title"), QStringLiteral("Mrs"),
        QStringLiteral("Designation_ID"));
    const qint32 key = Contact_AddContact(annLee());
    // The stored title and gender disagree on purpose, so that a load which derived one from the
    // other would be noticed.
    exec(QStringLiteral("UPDATE Contacts SET Cust_Designation = ?, Cust_Sex = 1 WHERE ContactRef = ?"), {mr, key});

    frmAddContact& editor = openEditor(key);
    auto* sex = child<ctl::ComboBox>(editor, QStringLiteral("SexList"));
    EXPECT_EQ(sex->currentData32(), 1); // Female, as stored, under the title "Mr"
    click(editor, QStringLiteral("EditBtn"));
    // The change is in an unrelated field, so the gender is saved exactly as it was loaded.
    type(editor, QStringLiteral("Addr2"), QStringLiteral("Flat 2"));
    dlg::Responder responder;
    click(editor, QStringLiteral("OkBtn"));
    EXPECT_EQ(column(key, QStringLiteral("Cust_Sex")), QStringLiteral("1"));
    EXPECT_EQ(column(key, QStringLiteral("Cust_Addr2")), QStringLiteral("Flat 2"));

    // The user's choices: one picked from the list, one typed.
    click(editor, QStringLiteral("EditBtn"));
    auto* title = child<ctl::ComboBox>(editor, QStringLiteral("DesList"));
    const int mrs = title->findText(QStringLiteral("Mrs"));
    ASSERT_GE(mrs, 0);
    title->setListIndex(mrs);
    // Qt emits activated for a choice by the user and not for an index set by code, so the test
    // emits it by hand.
    emit title->activated(mrs);
    EXPECT_EQ(sex->currentData32(), 1);
    // The gender already was 1 before the first choice, which proves little. Moving it away and
    // choosing the title again shows that the choice sets it.
    sex->setListIndex(0);
    emit title->activated(mrs);
    EXPECT_EQ(sex->currentData32(), 1);
    title->lineEdit()->selectAll();
    QTest::keyClicks(title, QStringLiteral("Mr"));
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_EQ(title->currentData32(), mr);
    // The typed title follows the same path as one picked from the list, and Mr gives 2.
    EXPECT_EQ(sex->currentData32(), 2);
}

// The clear keeps the names and the roles and empties the other details checked here. Because it
// then saves, the test also shows that the same contact is updated and not added anew.
TEST_P(ContactEditorTest, ClearAllEmptiesTheDetailsAndChoosesNoEmergencyContact)
{
    const qint32 abel = contact(QStringLiteral("Abe"), QStringLiteral("Abel")); // first in the list
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
    const qint32 tutor = row(QStringLiteral("RoleTypes"), QStringLiteral("Name"), QStringLiteral("Tutor"),
                             QStringLiteral("RoleTypeRef"), QStringLiteral(", Status"), {1});
    ContactRecord ann = annLee();
    // Bob is set as the emergency contact so that there is a choice for the clear to remove.
    ann.contactContactRef = bob;
    ann.email = QStringLiteral("ann@example.org");
    ann.notes = QStringLiteral("Allergic to nuts");
    const qint32 key = Contact_AddContact(ann);
    Contact_AddContactRole(key, tutor, Currency::fromUnits(10), 20240101, 0);

    frmAddContact& editor = openEditor(key);
    click(editor, QStringLiteral("EditBtn"));
    EXPECT_EQ(editor.ContactList().currentData32(), bob);
    click(editor, QStringLiteral("ClearBtn"));
    EXPECT_NE(editor.ContactList().currentData32(), abel);
    // Either 0, the entry for a new contact, or 1, no contact, is accepted. A list that just
    // jumped to its first person would give Abel's key.
    EXPECT_LE(editor.ContactList().currentData32(), 1);
    EXPECT_EQ(editor.Forname().text(), QStringLiteral("Ann"));
    EXPECT_EQ(editor.Surname().text(), QStringLiteral("Lee"));
    EXPECT_TRUE(editor.Addr1().text().isEmpty());
    EXPECT_TRUE(editor.email().text().isEmpty());
    EXPECT_TRUE(editor.Notes().toPlainText().isEmpty());
    EXPECT_TRUE(editor.RefID(0).text().isEmpty());
    // The gender list has no empty state here: it goes to the entry with data 2.
    EXPECT_EQ(editor.SexList().currentData32(), 2);
    EXPECT_EQ(editor.RolesInfo().count(), 1);
    EXPECT_TRUE(editor.Warn());

    dlg::Responder responder;
    click(editor, QStringLiteral("OkBtn"));
    EXPECT_EQ(editor.OkBtnTag(), key); // the same contact, updated
    EXPECT_EQ(column(key, QStringLiteral("ContactContactRef")), QStringLiteral("1"));
    EXPECT_EQ(column(key, QStringLiteral("Cust_Addr1")), QString());
    // The role survives both the clear and the save with its dates unchanged.
    EXPECT_EQ(children(key), QStringLiteral("r%1:20240101-0").arg(tutor));
}

// New takes the loaded contact as a pattern for the next one, as for members of one family at one
// address. The test checks what is carried over, which controls make no sense for an unsaved
// record, and that the pattern itself is left alone.
TEST_P(ContactEditorTest, NewContactKeepsEverythingButTheForenameAndAddsASecondContact)
{
    const qint32 tutor = row(QStringLiteral("RoleTypes"), QStringLiteral("Name"), QStringLiteral("Tutor"),
                             QStringLiteral("RoleTypeRef"), QStringLiteral(", Status"), {1});
    const qint32 vip = Contact_AddConcession(QStringLiteral("VIP"), Currency(), Currency(), QString());
    const qint32 ann = Contact_AddContact(annLee());
    const qint32 bob = contact(QStringLiteral("Bob"), QStringLiteral("Bell"));
    Contact_AddContactConcession(ann, vip);
    Contact_AddContactRole(ann, tutor, Currency::fromUnits(10), 20240101, 0);

    frmAddContact& editor = openEditor(ann);
    // With a second contact in the browse set, Next has somewhere to go, so its being hidden after
    // New is down to the new record.
    editor.SetBrowseSet({ann, bob}, ann);
    click(editor, QStringLiteral("NewBtn"));
    EXPECT_FALSE(editor.Forname().isReadOnly()); // editing
    EXPECT_TRUE(editor.Forname().text().isEmpty());
    EXPECT_EQ(editor.Surname().text(), QStringLiteral("Lee"));
    EXPECT_EQ(editor.Addr1().text(), QStringLiteral("1 High St"));
    EXPECT_EQ(editor.OkBtn().text(), QStringLiteral("&Add Record"));
    EXPECT_EQ(editor.RecordKey(), QString());
    // The copied values do not count as changes, so closing at this point would have nothing to
    // ask about.
    EXPECT_FALSE(editor.Warn());
    for (const char* name : {"PrevBtn", "NextBtn", "EditBtn", "MainRefBtn"})
        EXPECT_FALSE(shown(editor, QLatin1String(name))) << name;
    EXPECT_EQ(editor.SSActiveTabs1().currentIndex(), 0);
    // The tabs with index 4 and 5 stay closed while the record has no key.
    EXPECT_FALSE(editor.SSActiveTabs1().isTabEnabled(4));
    EXPECT_FALSE(editor.SSActiveTabs1().isTabEnabled(5));
    EXPECT_EQ(child<QListWidget>(editor, QStringLiteral("CGroup"))->count(), 0);

    type(editor, QStringLiteral("Forname"), QStringLiteral("Cy"));
    dlg::Responder responder;
    click(editor, QStringLiteral("OkBtn"));
    const qint32 cy = editor.OkBtnTag();
    // Keys grow with each insert, so one above Bob's belongs to a new contact and not to Ann.
    ASSERT_GT(cy, bob);
    EXPECT_EQ(column(cy, QStringLiteral("Cust_Addr1")), QStringLiteral("1 High St"));
    // The characteristic and the role, with its dates, are stored for the new contact as well.
    EXPECT_EQ(children(cy), QStringLiteral("c%1 r%2:20240101-0").arg(vip).arg(tutor));
    EXPECT_EQ(column(ann, QStringLiteral("Cust_Forename")), QStringLiteral("Ann"));
}

// Addresses are stored in the contact, loaded into the editor and opened with its buttons. A
// replacement open handler collects what would be launched, so nothing is started while the test
// runs.
TEST_P(ContactEditorTest, WebAndMailButtonsOpenOnlyTheAddressTyped)
{
    QList<QUrl> opened;
    // The handler replaced is kept, as it is shared by the whole program and must be put back at
    // the end.
    const shell::OpenHandler previous = shell::setOpenHandler([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    const qint32 key = Contact_AddContact(annLee());
    frmAddContact& editor = openEditor(key);
    const struct {
        const char* url;
        const char* opened; // nullptr: refused with a message
    } web[] = {
        {"example.org/page", "http://example.org/page"},
        {"https://example.org", "https://example.org"},
        {"HTTP://example.org", "http://example.org"},
        {"http://example.org", "http://example.org"},
        {"JaVaScRiPt://%0Aalert(1)", nullptr},
        {"x://../../usr/bin/xterm", nullptr},
        {"file:///etc/passwd", nullptr},
    };
    for (const auto& w : web) {
        SCOPED_TRACE(w.url);
        exec(QStringLiteral("UPDATE Contacts SET Cust_URL = ? WHERE ContactRef = ?"), {QLatin1String(w.url), key});
        // The reload brings the stored address into the box, since the SQL update alone does not
        // reach the open editor.
        click(editor, QStringLiteral("MainRefBtn"));
        // Cleared after the reload, so that only the button's own result is counted.
        opened.clear();
        dlg::Responder responder;
        click(editor, QStringLiteral("GoBtn"));
        if (!w.opened) {
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_EQ(responder.messages().size(), 1);
            continue;
        }
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].toString(), QLatin1String(w.opened));
        EXPECT_TRUE(responder.messages().isEmpty());
    }

    exec(QStringLiteral("UPDATE Contacts SET Cust_Email = ? WHERE ContactRef = ?"),
         {QStringLiteral("a@b.c?attach=/etc/passwd&cc=x@y.z"), key});
    click(editor, QStringLiteral("MainRefBtn"));
    opened.clear();
    click(editor, QStringLiteral("EBtn"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    EXPECT_FALSE(opened[0].hasQuery()); // no header, no attachment
    // The whole text counts as the address. The question mark stays inside the path, where path()
    // decodes it, and does not begin a list of mail headers.
    EXPECT_EQ(opened[0].path(), QStringLiteral("a@b.c?attach=/etc/passwd&cc=x@y.z"));

    // Empty boxes open nothing.
    exec(QStringLiteral("UPDATE Contacts SET Cust_Email = '', Cust_URL = '' WHERE ContactRef = ?"), {key});
    click(editor, QStringLiteral("MainRefBtn"));
    opened.clear();
    click(editor, QStringLiteral("EBtn"));
    click(editor, QStringLiteral("GoBtn"));
    EXPECT_TRUE(opened.isEmpty());
    shell::setOpenHandler(previous);
}

// A new town is typed but not confirmed when the window is closed. It may enter the town table
// only if the user agrees to save the contact, and the loop tries both answers.
TEST_P(ContactEditorTest, TypedNewTownIsAskedAboutOnClosingAndStoredOnlyWithTheContact)
{
    const qint64 townsBefore = count(QStringLiteral("SELECT COUNT(*) FROM City"));
    const qint64 contactsBefore = contacts();
    // The order matters: Yes stores Newtown, after which the counts expected for No would no
    // longer hold.
    for (const int answer : {dlg::No, dlg::Yes}) {
        SCOPED_TRACE(answer);
        frmAddContact& editor = openEditor();
        typeAnnLee(editor);
        editor.setWarn(false); // only the town is unsaved
        auto* city = child<ctl::ComboBox>(editor, QStringLiteral("CityList"));
        city->lineEdit()->selectAll();
        // No Return follows, so the town is still nothing but text in the box.
        QTest::keyClicks(city, QStringLiteral("Newtown"));
        dlg::Responder responder;
        responder.answerMessage(answer);
        QTest::keyClick(&editor, Qt::Key_Escape);
        emit city->lineEdit()->editingFinished(); // the focus leaves the box as the window hides
        // One message in total: the late editingFinished must not raise a second question about
        // the same town.
        ASSERT_EQ(responder.messages().size(), 1);
        EXPECT_EQ(responder.messages()[0].title, QStringLiteral("Warning"));
        EXPECT_FALSE(editor.isVisible());
        const qint64 towns = count(QStringLiteral("SELECT COUNT(*) FROM City WHERE City = 'Newtown'"));
        if (answer == dlg::No) {
            EXPECT_EQ(towns, 0);
            // The full count also catches a town stored under some other spelling.
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM City")), townsBefore);
            EXPECT_EQ(contacts(), contactsBefore);
        } else {
            EXPECT_EQ(towns, 1);
            // The closed editor is still held by m_editors, so its key can be read after the
            // window has gone.
            const qint32 key = editor.OkBtnTag();
            ASSERT_GT(key, 1);
            EXPECT_EQ(column(key, QStringLiteral("Cust_City")),
                      QString::number(this->key(QStringLiteral("SELECT City_ID FROM City WHERE City = 'Newtown'"))));
        }
    }
}

// Opening the calendar must not count as choosing a date. Otherwise a user who only looked would
// leave a date of birth and a changed record behind.
TEST_P(ContactEditorTest, ClickIntoAnEmptyDateOfBirthLeavesItEmptyUntilADayIsChosen)
{
    frmAddContact& editor = openEditor();
    auto* dob = child<ctl::DatePicker>(editor, QStringLiteral("Dob"));
    ASSERT_TRUE(dob->isEmpty());
    QTest::mouseClick(dob, Qt::LeftButton);
    // Five pixels in from the right edge, at half height, the click lands on the drop-down arrow.
    QTest::mouseClick(dob, Qt::LeftButton, {}, QPoint(dob->width() - 5, dob->height() / 2)); // the drop-down
    QCoreApplication::processEvents();
    // The popup is closed without a day being picked. It is hidden only if it did open, so the
    // test also runs where it does not.
    if (QWidget* popup = dob->calendarWidget()->window(); popup->isVisible())
        popup->hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dob->isEmpty());
    EXPECT_FALSE(dob->value().isValid());
    EXPECT_FALSE(editor.Warn());

    // Three days ago differs from today, so the picked day cannot be confused with a picker that
    // merely started from the current date.
    const QDate day = QDate::currentDate().addDays(-3);
    // The calendar's own signal stands for the click on a day, which avoids having to find that
    // day's cell.
    emit dob->calendarWidget()->clicked(day);
    EXPECT_EQ(dob->value(), day);
    EXPECT_TRUE(editor.Warn());
}

// A role may have neither start nor end. The zeros load as blank cells and must go back as zeros
// when the record is saved for some other reason.
TEST_P(ContactEditorTest, EmptyRoleDatesStayEmptyThroughASave)
{
    const qint32 tutor = row(QStringLiteral("RoleTypes"), QStringLiteral("Name"), QStringLiteral("Tutor"),
                             QStringLiteral("RoleTypeRef"), QStringLiteral(", Status"), {1});
    const qint32 key = Contact_AddContact(annLee());
    Contact_AddContactRole(key, tutor, Currency::fromUnits(10), 0, 0);
    frmAddContact& editor = openEditor(key);
    ASSERT_EQ(editor.RolesInfo().count(), 1);
    // Column 2 is the start date and column 3 the end date.
    EXPECT_EQ(editor.RolesInfo().itemAt(1)->subItem(2), QString());
    EXPECT_EQ(editor.RolesInfo().itemAt(1)->subItem(3), QString());
    click(editor, QStringLiteral("EditBtn"));
    // The typed change gives the editor something to save without touching the role.
    type(editor, QStringLiteral("Addr2"), QStringLiteral("Flat 2"));
    dlg::Responder responder;
    click(editor, QStringLiteral("OkBtn"));
    EXPECT_EQ(children(key), QStringLiteral("r%1:0-0").arg(tutor));
}

TEST_P(ContactEditorTest, NotesTakeAtMostTheColumnsLength)
{
    frmAddContact& editor = openEditor();
    QTest::keyClicks(&editor.Notes(), QString(250, QLatin1Char('a')));
    QTest::keyClicks(&editor.Notes(), QStringLiteral("bcdefghij"));
    // After 250 letters there is room for five more, so of the nine typed next bcdef stay and ghij
    // are dropped.
    EXPECT_EQ(editor.Notes().toPlainText(), QString(250, QLatin1Char('a')) + QStringLiteral("bcdef"));
    // Inserting text at once bypasses the key presses, so the limit has to hold for the content
    // and not for the typing.
    editor.Notes().insertPlainText(QString(300, QLatin1Char('z'))); // pasted
    EXPECT_EQ(editor.Notes().toPlainText().size(), 255);
}

// Four groups of controls are checked by name in viewing, editing and viewing again. They differ
// in how they are closed while viewing: some are hidden, some disabled, and the text boxes made
// read-only so that their text can still be read.
TEST_P(ContactEditorTest, ViewingAndEditingEachShowTheirOwnControls)
{
    const qint32 key = Contact_AddContact(annLee());
    frmAddContact& editor = openEditor(key);
    // Shown while editing and hidden while viewing; the last three the other way round.
    const char* const editingOnly[] = {
        "EditOrgBtn",    "OkBtn",    "NewCBtn",   "AddCBtn",   "RemCBtn",   "ClearCBtn",     "AvailCriteria",
        "AvailLbl",      "ClearBtn", "RemBtn",    "ViewBtn",   "RefBtn",    "ClearLinksBtn", "MakeLinkBtn",
        "SelectBtn",     "RemGBtn",  "ClearGBtn", "GroupList", "LinkInfo",  "LinkList",      "GroupNameList",
        "GroupLbl",      "LinkLbl",  "RoleList",  "Rate",      "StartDate", "EndDate",       "AddRoleBtn",
        "DeleteRoleBtn", "RoleLbl",  "RateLbl",   "StartLbl",  "EndLbl",    "ClearAttribBtn"};
    const char* const viewingOnly[] = {"EBtn", "GoBtn", "GroupTree"};
    const char* const enabledWhileEditing[] = {"DesList",   "CountyList", "CityList",    "CountryList", "EthnicList",
                                               "OrganList", "SexList",    "ContactList", "Dob"};
    const char* const openWhileEditing[] = {"Forname", "Surname", "Addr1",   "Addr2",   "Addr3",  "Addr4", "Postcode",
                                            "Televe",  "Telday",  "TelExt",  "Fax",     "email",  "URL",   "JobTitle",
                                            "RefID_0", "RefID_1", "RefID_2", "RefID_3", "RefID_4"};
    // The second round of viewing shows that the switch also undoes what editing opened.
    for (const bool editing : {false, true, false}) {
        SCOPED_TRACE(editing ? "editing" : "viewing");
        // Forname is read-only while viewing, so equal values mean that the editor is in the wrong
        // mode. On the first pass it is already viewing, false differs from true, and no click is
        // made.
        if (editing == editor.Forname().isReadOnly())
            click(editor, QStringLiteral("EditBtn"));
        for (const char* name : editingOnly)
            EXPECT_EQ(shown(editor, QLatin1String(name)), editing) << name;
        for (const char* name : viewingOnly)
            EXPECT_EQ(shown(editor, QLatin1String(name)), !editing) << name;
        for (const char* name : enabledWhileEditing)
            EXPECT_EQ(child<QWidget>(editor, QLatin1String(name))->isEnabled(), editing) << name;
        for (const char* name : openWhileEditing)
            EXPECT_EQ(child<QLineEdit>(editor, QLatin1String(name))->isReadOnly(), !editing) << name;
        EXPECT_EQ(editor.Notes().isReadOnly(), !editing);
        EXPECT_EQ(editor.EditBtn().text(), editing ? QStringLiteral("&View") : QStringLiteral("&Edit"));
        EXPECT_EQ(editor.Caption(), editing ? QStringLiteral("Editing Lee, Ann") : QStringLiteral("Lee, Ann"));
    }
}

// Each row ties one area of the rights string to one control and gives the two neighbouring levels
// between which it opens. Testing both sides pins the threshold itself.
TEST_P(ContactEditorTest, EachRightsAreaGovernsItsOwnControl)
{
    const qint32 key = Contact_AddContact(annLee());
    // A list that is closed to typed values carries a Tag, so an empty one is read as open.
    const auto open = [](QWidget* combo) { return combo->property("Tag").toString().isEmpty(); };
    const struct {
        // Most areas open at level 3, but the rate in area 36 needs 9. Area 25 has two rows
        // because it governs both the organisation list and the button that edits an organisation.
        int area;
        char refused, granted;
        const char* control;
        std::function<bool(QWidget*)> allowed;
    } rows[] = {
        {26, '2', '3', "DesList", open},
        {27, '2', '3', "CityList", open},
        {28, '2', '3', "CountyList", open},
        {29, '2', '3', "CountryList", open},
        {30, '2', '3', "EthnicList", open},
        {31, '2', '3', "NewCBtn", [](QWidget* w) { return w->isEnabled(); }},
        {25, '2', '3', "OrganList", open},
        {33, '2', '3', "GroupNameList", open},
        {34, '2', '3', "LinkList", open},
        {36, '8', '9', "Rate", [](QWidget* w) { return !static_cast<QLineEdit*>(w)->isReadOnly(); }},
        {25, '2', '3', "EditOrgBtn", [](QWidget* w) { return w->isEnabled(); }},
    };
    for (const auto& r : rows) {
        for (const char level : {r.refused, r.granted}) {
            SCOPED_TRACE(testing::Message() << "area " << r.area << " level " << level << " " << r.control);
            // Everything else goes back to full rights, so that a refusal can come only from the
            // area being tested.
            CurrentSecurityRights = QString(256, QLatin1Char('9'));
            CurrentSecurityRights[r.area] = QLatin1Char(level);
            frmAddContact& editor = openEditor(key);
            click(editor, QStringLiteral("EditBtn")); // the switch applies the rights
            // The control must be open at the granted level and closed at the refused one, which a
            // single comparison covers.
            EXPECT_EQ(r.allowed(child<QWidget>(editor, QLatin1String(r.control))), level == r.granted);
        }
    }
    // Leaves full rights behind instead of the last row's level.
    CurrentSecurityRights = QString(256, QLatin1Char('9'));
}

// Another copy changes one field of the contact while this editor has it open; the person
// types into another and saves. Each change stands, and the editor shows both.
TEST_P(ContactEditorTest, ASaveWritesOnlyWhatWasTypedAndAnotherCopysChangeStands)
{
    // In each row the other copy's column and the typed box are different fields, so a save that
    // wrote the whole loaded record would put the old value back over the other copy's.
    const struct {
        const char* otherColumn;
        const char* otherBox;
        const char* typedBox;
        const char* typedColumn;
    } cases[] = {
        {"Cust_Surname", "Surname", "Addr2", "Cust_Addr2"},
        {"JobTitle", "JobTitle", "Forname", "Cust_Forename"},
        {"Cust_Postcode", "Postcode", "RefID_1", "AltRef1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.otherColumn);
        // Every case adds a contact of its own, and a key above 1 confirms that it was not turned
        // away as a duplicate.
        const qint32 key = Contact_AddContact(annLee(QLatin1String(c.otherColumn)));
        ASSERT_GT(key, 1);
        frmAddContact& editor = openEditor(key);
        click(editor, QStringLiteral("EditBtn"));
        // The update comes after the editor has loaded the record, so its box still holds the old
        // value when the save is made.
        exec(QStringLiteral("UPDATE Contacts SET ") + QLatin1String(c.otherColumn)
                 + QStringLiteral(" = ? WHERE ContactRef = ?"),
             {QStringLiteral("Other"), key});
        type(editor, QLatin1String(c.typedBox), QStringLiteral("Typed"));
        dlg::Responder responder;
        click(editor, QStringLiteral("OkBtn"));

        // The two changes do not meet in one field, so the user is asked nothing.
        EXPECT_TRUE(responder.asked().isEmpty()) << responder.messageTexts().join(u'|').toStdString();
        EXPECT_EQ(column(key, QLatin1String(c.otherColumn)), QStringLiteral("Other"));
        EXPECT_EQ(column(key, QLatin1String(c.typedColumn)), QStringLiteral("Typed"));
        // The box shows a value that was never typed here, so the editor must have taken it from
        // the database in the course of the save.
        EXPECT_EQ(child<QLineEdit>(editor, QLatin1String(c.otherBox))->text(), QStringLiteral("Other"));
        EXPECT_EQ(child<QLineEdit>(editor, QLatin1String(c.typedBox))->text(), QStringLiteral("Typed"));
    }
}

TB_ENGINE_TESTS(ContactEditorTest);

} // namespace
