// Contact Maintenance and its three editors, driven as a person uses them.
#include "ContactTestSupport.h"

#include "contacts/frmContactMain.h"
#include "contacts/frmContactMainAddEdit.h"
#include "core/Currency.h"
#include "core/FormSupport.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace contacttest;

namespace {

// Finds a widget by object name at any depth, and only if it is a T. A miss is recorded as a
// failure but null is still returned, so a caller that uses the result at once needs the name and
// the class to be right.
template <class T = QWidget>
T* child(QWidget* screen, const char* name)
{
    T* w = screen->findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Sends a real mouse click, so a disabled button ignores it. Tests that must get past the button's
// state call the screen's _Click method instead.
void click(QWidget* screen, const char* button)
{
    QTest::mouseClick(child<QAbstractButton>(screen, button), Qt::LeftButton);
}

// Types into a box and leaves it with Tab, as its check runs when the focus moves on.
void type(QWidget* screen, const char* box, const QString& text)
{
    QLineEdit* edit = child<QLineEdit>(screen, box);
    QWidget* window = screen->window();
    window->activateWindow();
    // Focus changes reach a box only in an active window. Without this wait the Tab below might
    // not set off the check that runs on leaving.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    edit->setFocus();
    // With the old text selected, the first key replaces it instead of adding to it.
    edit->selectAll();
    // keyClicks sends nothing for an empty string, so emptying the box takes a Backspace on the
    // selection.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

QString text(QWidget* screen, const char* box)
{
    return child<QLineEdit>(screen, box)->text();
}

QStringList rowTexts(const ctl::ListView& list)
{
    QStringList out;
    for (ctl::ListItem* item : list.items())
        out << item->text();
    return out;
}

// Runs the maintenance tool with its modal dialogs scripted. SetUp gives the responder a handler
// for the main screen and for each editor; run() opens the tool, the screen's handler calls
// screenStep, and any editor that step opens calls editorStep. A dialog blocks its caller until it
// closes, so steps and answers must be in place before the click that needs them. The handlers
// read the two step fields when they fire, so a screenStep can change editorStep between clicks.
class ContactMaintenanceTest : public ContactDbTest {
protected:
    void SetUp() override
    {
        ContactDbTest::SetUp();
        // Kept for TearDown, because some tests replace the default locale of the whole process.
        m_locale = QLocale();
        rights({});
        RegisterContactMaintenance();
        // Closes the screen once the step is done; otherwise its modal loop would go on and run()
        // would not return.
        m_responder.onModal(QStringLiteral("frmContactMain"), [this](QDialog* d) {
            screenStep(static_cast<frmContactMain&>(*d));
            d->reject();
        });
        for (const char* editor : {"frmContactMainAddEdit", "frmAddEditRoleTypes", "frmGroupName"}) {
            m_responder.onModal(QLatin1String(editor), [this](QDialog* d) {
                // Counted before the step, so an editor counts even when no step is set for it.
                ++editorsOpened;
                if (editorStep)
                    editorStep(d);
                // A step may have closed the editor by saving or cancelling. One that only looked
                // at it leaves it open, and it is closed here.
                if (d->isVisible())
                    d->reject();
            });
        }
    }
    void TearDown() override
    {
        UnloadScreens();
        UnregisterTool(QStringLiteral("ID_ContactMaintenance"));
        // Global like the locale, so levels set by one test must not reach the next.
        CurrentSecurityRights.clear();
        QLocale::setDefault(m_locale);
        ContactDbTest::TearDown();
    }
    // Full rights except the levels given by area.
    void rights(std::initializer_list<std::pair<int, char>> levels)
    {
        // The rights are a string with one character per area, indexed by area number. For
        // example, rights({{26, '1'}}) gives 256 characters of '9' with a '1' at index 26. Each
        // call starts again from full rights, so levels from an earlier call are lost.
        CurrentSecurityRights = QString(256, QLatin1Char('9'));
        for (const auto& [area, level] : levels)
            CurrentSecurityRights[area] = QLatin1Char(level);
    }
    // Runs the tool with screenStep driving the screen.
    void run() { ASSERT_TRUE(RunRegisteredTool(QStringLiteral("ID_ContactMaintenance"))); }
    // Changing the current section makes the screen load its rows, so the list can be read
    // straight afterwards. The name must match an entry exactly.
    static void choose(frmContactMain& screen, const QString& section)
    {
        screen.SecList().setCurrentIndex(screen.SecList().findText(section));
    }
    // Rows count from 1, in the order shown. The old selection is cleared first because the screen
    // selects a row by itself after loading.
    static void select(frmContactMain& screen, std::initializer_list<int> rows)
    {
        screen.MainList().clearSelection();
        for (int r : rows)
            screen.MainList().itemAt(r)->setSelected(true);
    }
    qint32 concession(const QString& name, const QString& percentage = QStringLiteral("0"))
    {
        return row(QStringLiteral("Concessions"), QStringLiteral("Name"), name, QStringLiteral("ConcessionRef"),
                   QStringLiteral(", Percentage"), {percentage});
    }

    QLocale m_locale;
    // Lives for the whole test, so messages pile up over several run() calls until clear() is
    // called.
    dlg::Responder m_responder;
    // Must be set before run(): the handler calls it without a check, and an empty std::function
    // throws. An empty editorStep is allowed.
    std::function<void(frmContactMain&)> screenStep;
    std::function<void(QDialog*)> editorStep;
    int editorsOpened = 0;
};

TEST_P(ContactMaintenanceTest, OpensOnCharacteristicsWithSectionsSorted)
{
    // Added in reverse order, so the sorted list can't come from insertion order.
    concession(QStringLiteral("Student"));
    concession(QStringLiteral("Senior"));
    QStringList sections, rows;
    QString shown, header;
    screenStep = [&](frmContactMain& screen) {
        for (int i = 0; i < screen.SecList().count(); ++i)
            sections << screen.SecList().itemText(i);
        shown = screen.SecList().currentText();
        header = screen.MainList().headerItem()->text(0);
        rows = rowTexts(screen.MainList());
        // The first row is selected on opening, which is why some tests click Edit or Delete
        // without choosing a row.
        EXPECT_EQ(screen.MainList().selectedItem(), screen.MainList().itemAt(1));
    };
    run();
    EXPECT_EQ(sections, (QStringList{"Characteristics", "Cities", "Counties", "Countries", "Ethnic Types",
                                     "Group Types", "Groups", "Organisations", "Roles", "Titles"}));
    EXPECT_EQ(shown, QStringLiteral("Characteristics"));
    EXPECT_EQ(header, QStringLiteral("Characteristics"));
    EXPECT_EQ(rows, (QStringList{"Senior", "Student"}));
}

// What each level in a section's area allows, and how the entry opens.
struct RightsCase {
    // The digit stored for the area, '0' to '9'.
    char level;
    const char* editText;
    // State of the Add and Delete buttons, whether the entry can be opened at all, and whether its
    // editor then locks the boxes and hides Save.
    bool add, del, opens, editorReadOnly;
};

TEST_P(ContactMaintenanceTest, ButtonsFollowTheSectionsRights)
{
    // Each right starts at a threshold: 1 opens the entry for viewing, 2 allows adding, 3 allows
    // editing and 9 allows deleting. Level 2 is the odd one, as Add is enabled while an existing
    // entry still opens read-only under "&View". Level 8 shows that nothing between 3 and 9
    // unlocks deletion.
    const RightsCase cases[] = {
        {'0', "&View", false, false, false, true}, {'1', "&View", false, false, true, true},
        {'2', "&View", true, false, true, true},   {'3', "&Edit", true, false, true, false},
        {'8', "&Edit", true, false, true, false},  {'9', "&Edit", true, true, true, false},
    };
    // The one row in the list, so it is the selected one that the Edit and Delete steps act on.
    concession(QStringLiteral("Student"), QStringLiteral("10"));
    for (const RightsCase& c : cases) {
        SCOPED_TRACE(c.level);
        rights({{CharacteristicArea, c.level}});
        // Reset for each level, since the count is compared with the two attempts below.
        editorsOpened = 0;
        bool readOnly = false, saveShown = false;
        editorStep = [&](QDialog* d) {
            readOnly = child<QLineEdit>(d, "CatName")->isReadOnly() && child<QLineEdit>(d, "Percentage")->isReadOnly();
            saveShown = child<QWidget>(d, "AddBtn")->isVisible();
        };
        screenStep = [&](frmContactMain& screen) {
            EXPECT_EQ(child<QPushButton>(&screen, "EditBtn")->text(), QLatin1String(c.editText));
            EXPECT_EQ(child<QPushButton>(&screen, "AddBtn")->isEnabled(), c.add);
            EXPECT_EQ(child<QPushButton>(&screen, "DelBtn")->isEnabled(), c.del);
            // Called directly, then tried again with Return on the list. Both ways in must obey
            // the level, so an allowed level opens two editors and a refused one none.
            screen.EditBtn_Click();
            QTest::keyClick(&screen.MainList(), Qt::Key_Return);
            // Answers the delete question where one comes. No keeps the row, which the remaining
            // levels still need.
            m_responder.answerMessage(dlg::No);
            QTest::keyClick(&screen.MainList(), Qt::Key_Delete);
        };
        m_responder.clear();
        run();
        EXPECT_EQ(editorsOpened, c.opens ? 2 : 0);
        if (c.opens) {
            EXPECT_EQ(readOnly, c.editorReadOnly);
            EXPECT_EQ(saveShown, !c.editorReadOnly);
        }
        // Only full rights make the Delete key ask.
        EXPECT_EQ(m_responder.messageTexts().contains(QStringLiteral("Okay to delete item 'Student'")), c.del);
    }
}

TEST_P(ContactMaintenanceTest, EntriesAreAddedRefusedAndShownWithTheirReference)
{
    QStringList afterAdds;
    QString lastKey;
    // Three adds in one opening of the screen: one stored, one refused twice and then cancelled,
    // and one stored with references shown.
    screenStep = [&](frmContactMain& screen) {
        choose(screen, QStringLiteral("Cities"));
        // A new city, then the same name and reference, then no name at all.
        editorStep = [&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Cities"));
            type(d, "CatName", QStringLiteral("Leeds"));
            type(d, "RefName", QStringLiteral("L1"));
            click(d, "AddBtn");
        };
        click(&screen, "AddBtn");
        editorStep = [&](QDialog* d) {
            type(d, "CatName", QStringLiteral("Leeds"));
            type(d, "RefName", QStringLiteral("L1"));
            click(d, "AddBtn");
            // A refused save leaves the editor open with what was typed, so the user can correct
            // it.
            EXPECT_TRUE(d->isVisible());
            // The reference is still L1, so the empty name alone makes the form incomplete.
            type(d, "CatName", QString());
            click(d, "AddBtn");
            EXPECT_TRUE(d->isVisible());
            // Queued for the question about unsaved changes, which would otherwise come up on
            // Cancel without its answer.
            m_responder.answerMessage(dlg::No);
            click(d, "CanBtn");
        };
        click(&screen, "AddBtn");
        // Switched on between the adds, so that only the row added after it is written with its
        // reference.
        ShowIDs = 1;
        editorStep = [&](QDialog* d) {
            type(d, "CatName", QStringLiteral("Newtown"));
            type(d, "RefName", QStringLiteral("R9"));
            click(d, "AddBtn");
        };
        click(&screen, "AddBtn");
        afterAdds = rowTexts(screen.MainList());
        lastKey = screen.MainList().itemAt(screen.MainList().count())->key();
    };
    run();
    const qint32 leeds = key(QStringLiteral("SELECT City_ID FROM City WHERE City = 'Leeds'"));
    const qint32 newtown = key(QStringLiteral("SELECT City_ID FROM City WHERE City = 'Newtown'"));
    EXPECT_GT(leeds, 1);
    // Leeds has reference L1 but still shows without it. An add therefore appends one row and
    // leaves the others as they are; a refill would have given "[L1] Leeds".
    EXPECT_EQ(afterAdds.mid(afterAdds.size() - 2), (QStringList{"Leeds", "[R9] Newtown"}));
    // A row added by the editor has "!" before its key, where a filled row has "?". Code that
    // reads keys must accept both.
    EXPECT_EQ(lastKey, QLatin1Char('!') + QString::number(newtown));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM City WHERE City = 'Leeds'")), 1);
    const QList<dlg::Asked> asked = m_responder.messages();
    // At least two, as closing the editor can add a question after the two refusals.
    ASSERT_GE(asked.size(), 2);
    EXPECT_EQ(asked[0].text, QStringLiteral("Item already exists in database."));
    EXPECT_EQ(asked[0].title, QStringLiteral("Add Item"));
    EXPECT_EQ(asked[1].title, QStringLiteral("Form not complete"));
    EXPECT_EQ(asked[1].text, QStringLiteral("The followings fields must be completed:\r    Description\r"));
}

TEST_P(ContactMaintenanceTest, DeletingAsksForEachRowAndKeepsRolesInUse)
{
    // Dr, Mr and Ms sort into rows 1, 2 and 3, which is how the selection below refers to them.
    const qint32 dr = row(QStringLiteral("Designation"), QStringLiteral("Title"), QStringLiteral("Dr"),
                          QStringLiteral("Designation_ID"));
    row(QStringLiteral("Designation"), QStringLiteral("Title"), QStringLiteral("Mr"), QStringLiteral("Designation_ID"));
    const qint32 ms = row(QStringLiteral("Designation"), QStringLiteral("Title"), QStringLiteral("Ms"),
                          QStringLiteral("Designation_ID"));
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // Ann uses Ms, so deleting that title must also repoint her. A title in use can go; a role in
    // use can't.
    exec(QStringLiteral("UPDATE Contacts SET Cust_Designation = ? WHERE ContactRef = ?"), {ms, ann});
    const qint32 tutor = row(QStringLiteral("RoleTypes"), QStringLiteral("Name"), QStringLiteral("Tutor"),
                             QStringLiteral("RoleTypeRef"));
    row(QStringLiteral("RoleTypes"), QStringLiteral("Name"), QStringLiteral("Usher"), QStringLiteral("RoleTypeRef"));
    // CourseStaff links a contact and a role to a course, so a course is needed to put Tutor in
    // use.
    const qint32 pottery = key(QStringLiteral("INSERT INTO Courses (Title) VALUES ('Pottery') RETURNING CourseRef"));
    exec(QStringLiteral("INSERT INTO CourseStaff (CourseRef, ContactRef, RoleTypeRef) VALUES (?, ?, ?)"),
         {pottery, ann, tutor});
    QStringList titlesLeft, rolesLeft;
    screenStep = [&](frmContactMain& screen) {
        choose(screen, QStringLiteral("Titles"));
        select(screen, {1, 2, 3});
        // One answer for each selected row, in list order: Dr goes, Mr stays, Ms goes.
        for (int answer : {dlg::Yes, dlg::No, dlg::Yes})
            m_responder.answerMessage(answer);
        click(&screen, "DelBtn");
        titlesLeft = rowTexts(screen.MainList());
        // After a partial deletion one row is selected again, leaving the screen with a current
        // entry.
        EXPECT_EQ(screen.MainList().selectedItems().size(), 1);
        choose(screen, QStringLiteral("Roles"));
        select(screen, {1, 2});
        // Tutor takes two answers, Yes to the question and Ok to the refusal that follows it. The
        // last Yes is for Usher. One refused row must not stop the rest of the selection.
        m_responder.answerMessage(dlg::Yes);
        m_responder.answerMessage(dlg::Ok);
        m_responder.answerMessage(dlg::Yes);
        click(&screen, "DelBtn");
        rolesLeft = rowTexts(screen.MainList());
    };
    run();
    EXPECT_EQ(titlesLeft, QStringList{"Mr"});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Designation WHERE Designation_ID IN (?, ?)"), {dr, ms}), 0);
    // Ann falls back to the placeholder title.
    EXPECT_EQ(key(QStringLiteral("SELECT Cust_Designation FROM Contacts WHERE ContactRef = ?"), {ann}), 1);
    EXPECT_EQ(rolesLeft, QStringList{"Tutor"});
    EXPECT_TRUE(m_responder.messageTexts().contains(QStringLiteral("Unable to delete Role 'Tutor' already in use!")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RoleTypes WHERE Name = 'Tutor'")), 1);
}

TEST_P(ContactMaintenanceTest, ThePlaceholderRowIsRefusedBeforeAnyQuestion)
{
    // An unnamed placeholder is left out of the list, so it needs a name before it can be
    // selected.
    exec(QStringLiteral("UPDATE City SET City = 'Anytown' WHERE City_ID = 1"));
    row(QStringLiteral("City"), QStringLiteral("City"), QStringLiteral("York"), QStringLiteral("City_ID"));
    QStringList left;
    screenStep = [&](frmContactMain& screen) {
        choose(screen, QStringLiteral("Cities"));
        select(screen, {1, 2});
        m_responder.answerMessage(dlg::Ok);  // the refusal
        m_responder.answerMessage(dlg::Yes); // York
        click(&screen, "DelBtn");
        left = rowTexts(screen.MainList());
    };
    run();
    EXPECT_EQ(left, QStringList{"Anytown"});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM City WHERE City_ID = 1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM City WHERE City = 'York'")), 0);
    const QList<dlg::Asked> asked = m_responder.messages();
    // Exactly one refusal and one question. A third entry would mean the placeholder had been
    // asked about too.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].title, QStringLiteral("Confirm Deletion"));
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("cannot be deleted")));
    // No Yes/No buttons in the style, so this is a plain notice the user can't agree to.
    EXPECT_EQ(asked[0].style & dlg::YesNo, 0);
    EXPECT_EQ(asked[1].text, QStringLiteral("Okay to delete item 'York'"));
}

// A discount typed in the user's form, as the editor writes it back.
struct DiscountCase {
    // Sets both the decimal sign and the grouping sign that the boxes accept.
    const char* locale;
    const char* typed;
    // What the Percentage box shows after it is left.
    const char* percentage;
    // What the HardDiscount box shows for the same typing. The two differ where a value is too
    // large for a percentage.
    const char* amount;
};

TEST_P(ContactMaintenanceTest, DiscountsAreReadInTheUsersFormAndStoredExactly)
{
    // 150 becomes 0 as a percentage but stays 150 as an amount, and 1.234,5 in German form,
    // 1234.5, does the same. Trailing zeros go, so 12.50 becomes 12.5. Text that isn't a number in
    // the user's form becomes 0.00, and that includes 12.5 in German form, where the point is the
    // grouping sign and doesn't fit there. Negative values are kept.
    const DiscountCase cases[] = {
        {"en_GB", "150", "0", "150"},         {"en_GB", "12.50", "12.5", "12.5"}, {"en_GB", "abc", "0.00", "0.00"},
        {"en_GB", "7.00", "7", "7"},          {"en_GB", "-5", "-5", "-5"},        {"de_DE", "12,50", "12,5", "12,5"},
        {"de_DE", "1.234,5", "0", "1.234,5"}, {"de_DE", "12.5", "0.00", "0.00"},
    };
    for (const DiscountCase& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.typed);
        // Set before the editor is built, so that every step from opening to leaving the box uses
        // this form.
        QLocale::setDefault(QLocale(QLatin1String(c.locale)));
        frmContactMainAddEdit editor;
        EntryEditorOpening opening;
        opening.caption = QStringLiteral("Characteristics");
        opening.listKind = 6;
        opening.characteristic = true;
        editor.Open(opening);
        editor.show();
        type(&editor, "Percentage", QString::fromUtf8(c.typed));
        type(&editor, "HardDiscount", QString::fromUtf8(c.typed));
        EXPECT_EQ(editor.Percentage->text(), QLatin1String(c.percentage));
        EXPECT_EQ(editor.HardDiscount->text(), QLatin1String(c.amount));
        // Typing in the boxes marks the editor as changed. The mark is then cleared so that
        // nothing is left to ask about when the editor goes.
        EXPECT_TRUE(editor.Warn());
        editor.setWarn(false);
    }
    // 12.5 in German form is stored as exactly 12.5.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    editorStep = [&](QDialog* d) {
        type(d, "CatName", QStringLiteral("Student"));
        type(d, "Percentage", QStringLiteral("12,5"));
        type(d, "HardDiscount", QStringLiteral("0,75"));
        click(d, "AddBtn");
    };
    screenStep = [&](frmContactMain& screen) { click(&screen, "AddBtn"); };
    run();
    // Compared as Currency, which counts in ten-thousandths: raw 125000 is 12.5 and raw 7500 is
    // 0.75. The comparison is exact, with no rounding of floating-point values.
    EXPECT_EQ(Currency::fromVariant(db().scalar(QStringLiteral("SELECT Percentage FROM Concessions WHERE Name = ?"),
                                                {QStringLiteral("Student")})),
              Currency::fromRaw(125000));
    EXPECT_EQ(Currency::fromVariant(db().scalar(QStringLiteral("SELECT HardDiscount FROM Concessions WHERE Name = ?"),
                                                {QStringLiteral("Student")})),
              Currency::fromRaw(7500));
}

TEST_P(ContactMaintenanceTest, DiscountFieldsLockWithoutFullDiscountRights)
{
    const qint32 student = concession(QStringLiteral("Student"), QStringLiteral("10"));
    // Level 3 is enough to edit entries elsewhere, but the discount boxes want more. The
    // characteristics area itself keeps full rights, so the lock can come only from the discount
    // area.
    rights({{ContactDiscountArea, '3'}});
    // 0 opens a new entry, the other an existing one. Both must lock, or a discount could be set
    // while adding.
    for (qint32 key : {0, student}) {
        frmContactMainAddEdit editor;
        EntryEditorOpening opening;
        opening.caption = QStringLiteral("Characteristics");
        opening.listKind = 6;
        opening.key = key;
        opening.characteristic = true;
        editor.Open(opening);
        EXPECT_TRUE(editor.Percentage->isReadOnly()) << key;
        EXPECT_TRUE(editor.HardDiscount->isReadOnly()) << key;
    }
}

TEST_P(ContactMaintenanceTest, RoleTypesAreCheckedNormalisedAndStored)
{
    // Given a reference because the duplicate check for roles is tested below with both name and
    // reference equal.
    row(QStringLiteral("RoleTypes"), QStringLiteral("Name"), QStringLiteral("Tutor"), QStringLiteral("RoleTypeRef"),
        QStringLiteral(", ReferenceID"), {QStringLiteral("T")});
    QStringList rows;
    screenStep = [&](frmContactMain& screen) {
        choose(screen, QStringLiteral("Roles"));
        editorStep = [&](QDialog* d) {
            // Saving the untouched form brings up the missing name first, which is asked[0] below.
            click(d, "AddBtn");
            type(d, "RoleName", QStringLiteral("Tutor"));
            type(d, "RefName", QStringLiteral("T"));
            click(d, "AddBtn");
            EXPECT_TRUE(d->isVisible());
            // A new name is enough to pass the duplicate check; the reference T stays in its box
            // and is shared with Tutor.
            type(d, "RoleName", QStringLiteral("Marker"));
            type(d, "Rate", QStringLiteral("7.5"));
            // Leaving the box pads the rate to two decimals, where the discount boxes drop
            // trailing zeros.
            EXPECT_EQ(text(d, "Rate"), QStringLiteral("7.50"));
            auto* active = child<ctl::ComboBox>(d, "ActiveList");
            active->setCurrentIndex(active->findText(QStringLiteral("No")));
            click(d, "AddBtn");
        };
        click(&screen, "AddBtn");
        rows = rowTexts(screen.MainList());
    };
    run();
    const QList<dlg::Asked> asked = m_responder.messages();
    ASSERT_GE(asked.size(), 2);
    EXPECT_EQ(asked[0].text, QStringLiteral("The followings fields must be completed:\r    Role Name\r"));
    EXPECT_EQ(asked[1].text, QStringLiteral("Role already exists in database."));
    EXPECT_EQ(asked[1].title, QStringLiteral("Add Role"));
    // Marker would sort before Tutor, so its place at the end shows that a new role is appended to
    // the list.
    EXPECT_EQ(rows.last(), QStringLiteral("Marker"));
    // "No" in the active list is stored as Status 2.
    EXPECT_EQ(key(QStringLiteral("SELECT Status FROM RoleTypes WHERE Name = 'Marker'")), 2);
    EXPECT_EQ(Currency::fromVariant(db().scalar(QStringLiteral("SELECT ChargeRate FROM RoleTypes WHERE Name = ?"),
                                                {QStringLiteral("Marker")})),
              Currency::fromRaw(75000));
    // An inactive role type is not offered to contacts.
    ctl::ComboBox offered;
    // The fill has to filter on Status, as the row itself is in the table.
    Contact_FillRoleTypeList(offered, false);
    EXPECT_EQ(offered.findText(QStringLiteral("Marker")), -1);
}

TEST_P(ContactMaintenanceTest, RoleRateLocksWithoutFullRateRightsWhenAddingToo)
{
    rights({{RoleRateArea, '3'}});
    // Starts as the opposite of what is expected, so the test also fails if the editor never
    // opens.
    bool locked = false;
    screenStep = [&](frmContactMain& screen) {
        choose(screen, QStringLiteral("Roles"));
        editorStep = [&](QDialog* d) { locked = child<QLineEdit>(d, "Rate")->isReadOnly(); };
        click(&screen, "AddBtn");
    };
    run();
    EXPECT_TRUE(locked);
}

TEST_P(ContactMaintenanceTest, GroupsAreUniqueAcrossTypesAndKeepTheirMembersWhenMoved)
{
    const qint32 family = row(QStringLiteral("LinkNames"), QStringLiteral("LinkName"), QStringLiteral("Family"),
                              QStringLiteral("LinkRef"));
    const qint32 work = row(QStringLiteral("LinkNames"), QStringLiteral("LinkName"), QStringLiteral("Work"),
                            QStringLiteral("LinkRef"));
    // Alpha starts under Family, and Ann's membership row names that type as well. The type is
    // thus held in two tables, and both have to change when the group moves.
    const qint32 alpha = row(QStringLiteral("GroupNames"), QStringLiteral("Name"), QStringLiteral("Alpha"),
                             QStringLiteral("GroupRef"), QStringLiteral(", LinkRef"), {family});
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    exec(QStringLiteral("INSERT INTO Groups (ContactRef, LinkRef, GroupRef) VALUES (?, ?, ?)"), {ann, family, alpha});
    screenStep = [&](frmContactMain& screen) {
        choose(screen, QStringLiteral("Groups"));
        editorStep = [&](QDialog* d) {
            // Same name under another type. It is refused all the same, because group names are
            // unique over all types.
            type(d, "GroupName", QStringLiteral("Alpha"));
            auto* types = child<ctl::ComboBox>(d, "LinkList");
            types->setCurrentIndex(types->findText(QStringLiteral("Work")));
            click(d, "AddBtn");
            EXPECT_TRUE(d->isVisible());
            m_responder.answerMessage(dlg::No);
            click(d, "CanBtn");
        };
        click(&screen, "AddBtn");
        select(screen, {1});
        // The same name is now accepted along with the new type, as the group doesn't clash with
        // itself.
        editorStep = [&](QDialog* d) {
            EXPECT_EQ(child<QPushButton>(d, "AddBtn")->text(), QStringLiteral("&Update"));
            EXPECT_EQ(text(d, "GroupName"), QStringLiteral("Alpha"));
            auto* types = child<ctl::ComboBox>(d, "LinkList");
            types->setCurrentIndex(types->findText(QStringLiteral("Work")));
            click(d, "AddBtn");
        };
        click(&screen, "EditBtn");
        choose(screen, QStringLiteral("Group Types"));
        // Family sorts before Work, so row 1 is the type that Alpha has just left.
        select(screen, {1});
        m_responder.answerMessage(dlg::Yes);
        click(&screen, "DelBtn");
    };
    run();
    EXPECT_EQ(m_responder.messages().first().text, QStringLiteral("Group name already exists in database."));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LinkNames WHERE LinkRef = ?"), {family}), 0);
    EXPECT_EQ(key(QStringLiteral("SELECT LinkRef FROM GroupNames WHERE GroupRef = ?"), {alpha}), work);
    // If the move had left Family in the membership row, Ann's link would now name a type that no
    // longer exists.
    EXPECT_EQ(key(QStringLiteral("SELECT LinkRef FROM Groups WHERE GroupRef = ? AND ContactRef = ?"), {alpha, ann}),
              work);
}

TEST_P(ContactMaintenanceTest, GroupEditorFollowsGroupAndTypeRights)
{
    const qint32 family = row(QStringLiteral("LinkNames"), QStringLiteral("LinkName"), QStringLiteral("Family"),
                              QStringLiteral("LinkRef"));
    row(QStringLiteral("GroupNames"), QStringLiteral("Name"), QStringLiteral("Alpha"), QStringLiteral("GroupRef"),
        QStringLiteral(", LinkRef"), {family});
    // Level 2 for groups allows adding but not editing, so Add gives a working editor and Edit a
    // read-only one. Level 2 for group types closes the type list.
    rights({{GroupNameArea, '2'}, {GroupTypeArea, '2'}});
    // Each value starts opposite to its expected result, so a step that doesn't run makes the test
    // fail.
    bool readOnly = false, saveShown = true, typesClosed = false;
    screenStep = [&](frmContactMain& screen) {
        choose(screen, QStringLiteral("Groups"));
        // Looked at while adding, where the group's own rights lock nothing and the closed list
        // must come from the type rights.
        editorStep = [&](QDialog* d) { typesClosed = IsLookupClosed(*child<ctl::ComboBox>(d, "LinkList")); };
        click(&screen, "AddBtn");
        select(screen, {1});
        editorStep = [&](QDialog* d) {
            readOnly = child<QLineEdit>(d, "GroupName")->isReadOnly();
            saveShown = child<QWidget>(d, "AddBtn")->isVisible();
        };
        click(&screen, "EditBtn");
    };
    run();
    EXPECT_TRUE(typesClosed);
    EXPECT_TRUE(readOnly);
    EXPECT_FALSE(saveShown);
}

TEST_P(ContactMaintenanceTest, OrganisationsAreDeletedButNotTheirPlaceholder)
{
    // Named so that it appears in the list and can be selected together with Acme.
    exec(QStringLiteral("UPDATE Organisations SET OrganName = 'No Organisation' WHERE OrganRef = 1"));
    const qint32 acme = row(QStringLiteral("Organisations"), QStringLiteral("OrganName"), QStringLiteral("Acme"),
                            QStringLiteral("OrganRef"));
    QStringList left;
    screenStep = [&](frmContactMain& screen) {
        choose(screen, QStringLiteral("Organisations"));
        select(screen, {1, 2});
        // Acme sorts before "No Organisation", so the first Yes is for Acme.
        m_responder.answerMessage(dlg::Yes);
        m_responder.answerMessage(dlg::Yes);
        click(&screen, "DelBtn");
        left = rowTexts(screen.MainList());
    };
    run();
    EXPECT_EQ(left, QStringList{"No Organisation"});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE OrganRef = ?"), {acme}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Organisations WHERE OrganRef = 1")), 1);
    // Acme is asked about; the placeholder is refused with no question about it.
    const QStringList shown = m_responder.messageTexts();
    // The full list of messages is printed on failure, since the number alone wouldn't show which
    // one was missing or repeated.
    EXPECT_EQ(shown.filter(QStringLiteral("cannot be deleted")).size(), 1)
        << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown.filter(QStringLiteral("Okay to delete item 'No Organisation'")).isEmpty());
}

TEST_P(ContactMaintenanceTest, AReadOnlyEntryEditorRefusesToSave)
{
    row(QStringLiteral("Designation"), QStringLiteral("Title"), QStringLiteral("Dr"), QStringLiteral("Designation_ID"));
    // Area 26 governs Titles. Level 1 still opens the entry, but for viewing.
    rights({{26, '1'}});
    bool stayedOpen = false, closed = false;
    QString title;
    screenStep = [&](frmContactMain& screen) {
        choose(screen, QStringLiteral("Titles"));
        editorStep = [&](QDialog* d) {
            auto* editor = static_cast<frmContactMainAddEdit*>(d);
            title = d->windowTitle();
            // Set from code because a read-only box takes no typing. This gives the save something
            // it would store if it went ahead.
            editor->CatName->setText(QStringLiteral("Prof"));
            // Called directly, as the button is hidden at this level. The refusal must sit in the
            // save itself and not depend on the button being out of reach.
            editor->AddBtn_Click();
            stayedOpen = d->isVisible();
            // Nothing to save, so closing asks nothing.
            QTest::keyClick(d, Qt::Key_Escape);
            closed = !d->isVisible();
        };
        click(&screen, "EditBtn");
    };
    run();
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(closed);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Designation WHERE Title = 'Prof'")), 0);
    // The refusal says why, under the editor's title.
    ASSERT_EQ(m_responder.messages().size(), 1);
    // One message in all, so Escape asked nothing about the changed name.
    EXPECT_EQ(m_responder.messages()[0].text, EditorDialog::SaveRefusedText());
    EXPECT_EQ(m_responder.messages()[0].title, title);
}

TEST_P(ContactMaintenanceTest, AChangedDiscountOffersRepricingOnlyAfterTheUpdateIsStored)
{
    // Student starts at 10 and Senior exists as a name to clash with. Senior also sorts first, so
    // Student is not the row selected on opening.
    const qint32 student = concession(QStringLiteral("Student"), QStringLiteral("10"));
    concession(QStringLiteral("Senior"), QStringLiteral("5"));
    const qint32 pottery = row(QStringLiteral("Courses"), QStringLiteral("Title"), QStringLiteral("Pottery"),
                               QStringLiteral("CourseRef"));
    const qint32 ann = contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    // The enrolment refers to the concession by its name and holds its own discount, so a new
    // percentage doesn't reach it without repricing.
    exec(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, Discount, ConcessionType) "
                        "VALUES (?, ?, 100, 10, 'Student')"),
         {pottery, ann});
    // Opens Student, changes it, saves and closes, in one run of the tool. An empty percentage
    // means that neither box is visited.
    const auto edit = [&](const QString& name, const QString& percentage) {
        // Name and percentage are copied, since the step stays in the fixture's field after this
        // call has returned.
        editorStep = [=, this](QDialog* d) {
            // Passing through the discount box rewrites it, which counts as a change.
            if (!percentage.isEmpty()) {
                type(d, "CatName", name);
                type(d, "Percentage", percentage);
            }
            click(d, "AddBtn");
            // Still open means the save was refused, so the changes are dropped and the editor is
            // cancelled.
            if (d->isVisible()) {
                m_responder.answerMessage(dlg::No);
                click(d, "CanBtn");
            }
        };
        screenStep = [&](frmContactMain& screen) {
            // Found by its key, so the row's position in the sorted list doesn't matter.
            screen.MainList().setSelectedItem(screen.MainList().findItem(QLatin1Char('?') + QString::number(student)));
            click(&screen, "EditBtn");
        };
        // Keeps the count of offers to this run.
        m_responder.clear();
        run();
    };
    // Counts offers by message title, so refusals and closing questions don't count.
    const auto offers = [&] {
        int n = 0;
        for (const dlg::Asked& a : m_responder.messages())
            n += a.title == QLatin1String("Concession Update");
        return n;
    };
    // Renamed onto another characteristic, the update is refused: no offer.
    edit(QStringLiteral("Senior"), QStringLiteral("20"));
    EXPECT_EQ(offers(), 0);
    // The refused rename left the row under its old name and key.
    EXPECT_EQ(key(QStringLiteral("SELECT ConcessionRef FROM Concessions WHERE Name = 'Student'")), student);
    // Stored, the new value is offered to the student's course once; No keeps the enrolment.
    m_responder.answerMessage(dlg::No);
    edit(QStringLiteral("Student"), QStringLiteral("20"));
    EXPECT_EQ(offers(), 1);
    // The offer is the first message of the run, and its count of 1 is the one course Ann is
    // enrolled on.
    EXPECT_TRUE(m_responder.messageTexts().first().startsWith(QStringLiteral("1 Course(s) have Students")));
    // The percentage is stored although repricing was declined: the answer concerns the
    // enrolments, not the characteristic.
    EXPECT_EQ(Currency::fromVariant(db().scalar(QStringLiteral("SELECT Percentage FROM Concessions WHERE "
                                                               "ConcessionRef = ?"),
                                                {student})),
              Currency::fromUnits(20));
    // Discounts left alone offer nothing.
    edit(QStringLiteral("Student"), QString());
    EXPECT_EQ(offers(), 0);
}

TB_ENGINE_TESTS(ContactMaintenanceTest);

} // namespace
