// The contact report wizard driven as a person would: pages, buttons, choices and the page.
#include "ReportTestSupport.h"

#include "contacts/ContactListModel.h"
#include "contacts/frmContact.h"
#include "core/INIfile.h"
#include "platform/controls/Controls.h"
#include "reports/frmContactWiz.h"
#include "shell/SSWizardNavBar.h"
#include "shell/ScreenRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace {

// Walks the wizard through its visible controls, then checks page titles, button states, stored
// field ticks and the HTML written. A test loads the screen, picks a report with choose(), moves
// with press() and reads the widgets directly. ContactReportFields is global state shared with the
// wizard: it decides which items open ticked and is written back by Finish but not by Cancel, so a
// test sets it before load(). Two tests meet the wizard as a modal dialog instead and drive it
// from a handler registered beforehand.
class ContactWizardTest : public tbtest::ReportDbTest {
protected:
    // The screen is made by name through the registry, as a plain dialog, and cast back. show()
    // returns at once, so the test keeps control while the wizard is open.
    frmContactWiz* load()
    {
        QDialog* d = LoadRegisteredScreen(QStringLiteral("frmContactWiz"));
        EXPECT_NE(d, nullptr);
        auto* w = qobject_cast<frmContactWiz*>(d);
        w->show();
        return w;
    }
    static QPushButton* nav(frmContactWiz* w, int button) { return w->SSWizardNavBar1->cmdNav(button); }
    static void press(frmContactWiz* w, int button)
    {
        // click() on a disabled button does nothing, so without this check a blocked step would
        // pass unnoticed. The assertion returns from this helper only; the calling test carries
        // on.
        ASSERT_TRUE(nav(w, button)->isEnabled()) << button;
        nav(w, button)->click();
    }
    static QString title(frmContactWiz* w) { return w->Title->text(); }
    static void choose(frmContactWiz* w, const char* report)
    {
        // The name must match an entry exactly, because findText() gives -1 otherwise and the list
        // would be left with no report chosen.
        w->RepList->setCurrentIndex(w->RepList->findText(QLatin1String(report)));
    }
    // Returns the first item whose text matches in full, or nullptr. The tests use the result
    // directly, so their texts must follow the list to the letter, down to the two spaces in
    // "Organisation:  Notes".
    static ctl::ListItem* item(ctl::ListView* list, const char* text)
    {
        for (ctl::ListItem* i : list->items())
            if (i->text() == QLatin1String(text))
                return i;
        return nullptr;
    }
};

struct ContactPathCase {
    const char* report;
    // An empty list marks a report that can be finished straight from the welcome page.
    QStringList titles; // after each Next
    const char* backTo; // after Finish and Back
};

TEST_P(ContactWizardTest, PathsOfEveryReport)
{
    const ContactPathCase cases[] = {
        {"Contact Details", {"Contact Report", "Selecting Relevant Information"}, "Selecting Relevant Information"},
        {"Staff Details", {"Contact Report", "Selecting Relevant Information"}, "Selecting Relevant Information"},
        {"Characteristics & Discounts", {}, "Welcome to the Contact Report Wizard"},
        {"Organisations", {"Organisations"}, "Organisations"},
        {"Contacts by Characteristic",
         {"Contact Report", "Selecting Relevant Information"},
         "Selecting Relevant Information"},
        {"Contacts, ordered by Group Type then Group",
         {"Contact Report", "Selecting Relevant Information"},
         "Selecting Relevant Information"},
        {"Contacts, ordered by Group then Group Type",
         {"Contact Report", "Selecting Relevant Information"},
         "Selecting Relevant Information"},
    };
    contact(QStringLiteral("Ann"), QStringLiteral("Lee"));
    for (const ContactPathCase& c : cases) {
        SCOPED_TRACE(c.report);
        frmContactWiz* w = load();
        // Option 0 does not depend on contacts picked beforehand; option 1 does, and is disabled
        // when there are none.
        w->ConOpt[0]->setChecked(true);
        EXPECT_EQ(title(w), QStringLiteral("Welcome to the Contact Report Wizard"));
        choose(w, c.report);
        EXPECT_FALSE(nav(w, SSWizardNavBar::Back)->isEnabled());
        // Next and Finish are opposites here: a report with pages to visit offers only Next, and
        // one without offers only Finish.
        EXPECT_EQ(nav(w, SSWizardNavBar::Next)->isEnabled(), !c.titles.isEmpty());
        EXPECT_EQ(nav(w, SSWizardNavBar::Finish)->isEnabled(), c.titles.isEmpty());
        for (const QString& t : c.titles) {
            press(w, SSWizardNavBar::Next);
            EXPECT_EQ(title(w), t);
        }
        EXPECT_FALSE(nav(w, SSWizardNavBar::Next)->isEnabled());
        // Counted afresh for each report, so entries left by earlier ones do not matter; each
        // Finish must then add exactly one.
        const int before = int(opened().size());
        press(w, SSWizardNavBar::Finish);
        EXPECT_EQ(opened().size(), before + 1);
        EXPECT_EQ(title(w), QStringLiteral("Processing Report"));
        // Tab 3 is the processing page for all the reports, even when Finish was pressed on the
        // welcome page and the tabs between were skipped.
        EXPECT_EQ(w->SSActiveTabs1->currentIndex(), 3);
        EXPECT_FALSE(nav(w, SSWizardNavBar::Next)->isEnabled());
        EXPECT_TRUE(nav(w, SSWizardNavBar::Finish)->isEnabled());
        EXPECT_EQ(w->ProgBar->value(), w->ProgBar->maximum());
        EXPECT_PAGE_VALID(HtmlReportPath());
        // Back returns to the page where Finish was pressed, not simply to the previous tab: the
        // welcome page for "Characteristics & Discounts", the first page after it for
        // "Organisations".
        press(w, SSWizardNavBar::Back);
        EXPECT_EQ(title(w), QLatin1String(c.backTo));
        // Finish again from there.
        press(w, SSWizardNavBar::Finish);
        EXPECT_EQ(opened().size(), before + 2);
        press(w, SSWizardNavBar::Cancel);
        EXPECT_FALSE(w->isVisible());
    }
}

TEST_P(ContactWizardTest, GroupReportsAreAlwaysTabularAndHelpIsNotAvailable)
{
    frmContactWiz* w = load();
    EXPECT_TRUE(w->LayOpt[0]->isChecked());
    choose(w, "Contacts, ordered by Group then Group Type");
    EXPECT_FALSE(w->LayOpt[0]->isEnabled());
    EXPECT_TRUE(w->LayOpt[1]->isChecked());
    choose(w, "Contact Details");
    EXPECT_TRUE(w->LayOpt[0]->isEnabled());
    // Leaving the group report enables layout 0 again but does not restore it: layout 1, forced by
    // the earlier choice, stays checked.
    EXPECT_TRUE(w->LayOpt[1]->isChecked());
    EXPECT_TRUE(w->nameOpt[3]->isChecked());

    press(w, SSWizardNavBar::Help);
    ASSERT_EQ(responder().messages().size(), 1);
    EXPECT_EQ(responder().messages().first().text, QStringLiteral("Help not available."));
    EXPECT_EQ(responder().messages().first().title, QStringLiteral("Report Wizard"));
    EXPECT_EQ(title(w), QStringLiteral("Welcome to the Contact Report Wizard"));
}

TEST_P(ContactWizardTest, CancelKeepsTheTicksAndFinishStoresThemPastARestart)
{
    ContactReportFields[0] = 2; // any value above 0 shows ticked
    frmContactWiz* w = load();
    EXPECT_TRUE(item(w->Basic, "Gender")->isChecked());
    EXPECT_FALSE(item(w->Basic, "Date of Birth")->isChecked());
    item(w->Basic, "Date of Birth")->setChecked(true);
    press(w, SSWizardNavBar::Cancel);
    // Field 1 belongs to "Date of Birth" and field 0 to "Gender". Cancel must leave the array
    // untouched, so even the 2 stays as it was instead of becoming 1.
    EXPECT_EQ(ContactReportFields[1], 0);
    EXPECT_EQ(ContactReportFields[0], 2);

    w = load();
    w->ConOpt[0]->setChecked(true);
    item(w->Basic, "Date of Birth")->setChecked(true);
    item(w->Basic, "Organisation:  Notes")->setChecked(true);
    press(w, SSWizardNavBar::Next);
    press(w, SSWizardNavBar::Next);
    press(w, SSWizardNavBar::Finish);
    // Finish writes back the state of the tick, not the old number, so the 2 set at the start
    // becomes 1.
    EXPECT_EQ(ContactReportFields[0], 1);
    EXPECT_EQ(ContactReportFields[1], 1);
    EXPECT_EQ(ContactReportFields[31], 1);
    press(w, SSWizardNavBar::Cancel);

    const QString ini = m_folder->file(QStringLiteral("prog.ini"));
    WriteIniFile(ini);
    // Clearing the array between writing and reading stands in for the restart: the ones found
    // below can only have come from the file.
    ContactReportFields.fill(0);
    ReadIniFile(ini);
    EXPECT_EQ(ContactReportFields[0], 1);
    EXPECT_EQ(ContactReportFields[1], 1);
    EXPECT_EQ(ContactReportFields[31], 1);
    w = load();
    EXPECT_TRUE(item(w->Basic, "Organisation:  Notes")->isChecked());
    press(w, SSWizardNavBar::Cancel);
}

TEST_P(ContactWizardTest, FromTheContactManagerTheSelectionIsReported)
{
    const qint32 a = contact(QStringLiteral("Ann"), QStringLiteral("Adams"));
    const qint32 b = contact(QStringLiteral("Bob"), QStringLiteral("Brown"));
    contact(QStringLiteral("Cy"), QStringLiteral("Cole"));
    CurrentSecurityRights = QString(256, QLatin1Char('9'));
    Q_UNUSED(a);
    Q_UNUSED(b);
    frmContact manager;
    manager.show();
    auto* available = manager.findChild<ContactListView*>(QStringLiteral("ContactList2"));
    ASSERT_NE(available, nullptr);
    // Rows may already be selected, so the selection is emptied before the two wanted contacts are
    // added to it.
    available->deselectAll();
    for (int r = 0; r < available->contacts().count(); ++r) {
        const QString text = available->contacts().textAt(r);
        // Rows are found by their displayed "Surname, Forename" text, so the test does not rely on
        // list order. Cy Cole is left out on purpose, to be the contact that must be absent from
        // the page.
        if (text == QLatin1String("Adams, Ann") || text == QLatin1String("Brown, Bob"))
            available->setRowSelected(r, true);
    }
    manager.findChild<QPushButton*>(QStringLiteral("AddCBtn"))->click();

    bool shown = false;
    // The handler has to be in place before RepBtn is clicked, because the wizard opens modally
    // inside that click. It also has to close the dialog, which the last Cancel does.
    responder().onModal(QStringLiteral("frmContactWiz"), [&](QDialog* d) {
        auto* w = qobject_cast<frmContactWiz*>(d);
        shown = true;
        EXPECT_TRUE(w->ConOpt[1]->isEnabled());
        EXPECT_TRUE(w->ConOpt[1]->isChecked());
        item(w->Basic, "Gender")->setChecked(true);
        press(w, SSWizardNavBar::Next);
        press(w, SSWizardNavBar::Next);
        press(w, SSWizardNavBar::Finish);
        press(w, SSWizardNavBar::Cancel);
    });
    manager.findChild<QPushButton*>(QStringLiteral("RepBtn"))->click();
    // The expectations inside the handler count for nothing if it did not run, so this is checked
    // before the page is read.
    ASSERT_TRUE(shown);
    const QString p = page();
    EXPECT_TRUE(p.contains(QStringLiteral(">Selected Contact Details<")));
    EXPECT_TRUE(p.contains(QStringLiteral(">Adams, Ann<")));
    EXPECT_TRUE(p.contains(QStringLiteral(">Brown, Bob<")));
    EXPECT_FALSE(p.contains(QStringLiteral("Cole")));
    EXPECT_PAGE_VALID(HtmlReportPath());
}

TEST_P(ContactWizardTest, FromTheMainWindowsToolThereIsNoSelectionToOffer)
{
    bool shown = false;
    responder().onModal(QStringLiteral("frmContactWiz"), [&](QDialog* d) {
        auto* w = qobject_cast<frmContactWiz*>(d);
        shown = true;
        EXPECT_FALSE(w->ConOpt[1]->isEnabled());
        EXPECT_TRUE(w->ConOpt[0]->isChecked());
        d->reject();
    });
    EXPECT_TRUE(RunRegisteredTool(QStringLiteral("ID_ContactReports")));
    EXPECT_TRUE(shown);
}

TEST_P(ContactWizardTest, TheItemListsOpenAtTheirTop)
{
    struct Case {
        const char* report;
        int nexts;
        const char* list;
    };
    const Case cases[] = {{"Contact Details", 2, "Basic"}, {"Staff Details", 2, "Basic"}};
    // All items start ticked, so applying the ticks must not leave the list scrolled down to one
    // of them.
    ContactReportFields.fill(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        frmContactWiz* w = load();
        choose(w, c.report);
        for (int i = 0; i < c.nexts; ++i)
            press(w, SSWizardNavBar::Next);
        // Lets pending layout events run, so that the scroll bar has its real range before it is
        // read.
        QApplication::processEvents();
        auto* list = w->findChild<ctl::ListView*>(QLatin1String(c.list));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isVisible());
        // Longer than it can show, so that where it starts is seen.
        EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(list->verticalScrollBar()->value(), 0);
        // Looks at the row actually drawn near the top left corner, as a second check beside the
        // scroll bar's value.
        EXPECT_EQ(list->indexAt(QPoint(2, 2)).row(), 0);
        press(w, SSWizardNavBar::Cancel);
    }
}

TB_ENGINE_TESTS(ContactWizardTest);

} // namespace
