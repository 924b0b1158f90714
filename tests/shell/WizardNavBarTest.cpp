/*
 * Drives the wizard button bar on a real form and reads back the current page, the enabled buttons
 * and the emitted signal. Where a test binds the bar with SetTabControl, it arranges the pages
 * first, because binding sets the buttons from the tabs as they stand. After that the navigation
 * mode decides who acts on a click: the bar turns the pages itself, or it just reports the click
 * and leaves pages and buttons to the wizard. The last test leaves the bar unbound and checks how
 * its buttons are placed.
 */
#include "shell/SSWizardNavBar.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

// A wizard page strip with the bar under it, as the wizards place them.
struct Wizard {
    explicit Wizard(int pages)
    {
        auto* layout = new QVBoxLayout(&form);
        tabs = new QTabWidget(&form);
        for (int i = 0; i < pages; ++i)
            tabs->addTab(new QWidget(tabs), QStringLiteral("Page %1").arg(i + 1));
        bar = new SSWizardNavBar(&form);
        layout->addWidget(tabs);
        layout->addWidget(bar);
        form.resize(600, 300);
        // The form is shown so that the layout places the buttons and the simulated clicks reach
        // visible widgets.
        form.show();
    }
    // A disabled button does not react to a click, so a test that needs the click to arrive must
    // have the button enabled.
    void click(int index) { QTest::mouseClick(bar->cmdNav(index), Qt::LeftButton); }
    bool enabled(int index) const { return bar->cmdNav(index)->isEnabled(); }

    // The form owns the tabs and the bar as child widgets; the two pointers below do not own them
    // and are valid as long as the form is.
    QWidget form;
    QTabWidget* tabs = nullptr;
    SSWizardNavBar* bar = nullptr;
};

TEST(WizardNavBar, BackNextAndFinishFollowTheAvailableTabs)
{
    // Tabs count from 1 here, as the wizards number their pages.
    struct Case {
        const char* name;
        int selected;
        std::set<int> hidden;
        std::set<int> disabled;
        bool back, next, finish;
    };
    // Back needs a visible, enabled tab before the selected one and Next needs one after it;
    // Finish is on when there is none after. With tab 2 selected and 1, 3 and 4 disabled, Back and
    // Next are off and Finish is on.
    const Case cases[] = {
        {"last tab hidden, third selected", 3, {4}, {}, true, false, true},
        {"first tab selected", 1, {}, {}, false, true, false},
        {"middle tab", 2, {}, {}, true, true, false},
        {"last tab selected", 4, {}, {}, true, false, true},
        {"visible but disabled tabs do not count", 2, {}, {1, 3, 4}, false, false, true},
        {"hidden tabs before do not count", 3, {1, 2}, {}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard w(4);
        w.tabs->setCurrentIndex(c.selected - 1);
        for (int t : c.hidden)
            w.tabs->setTabVisible(t - 1, false);
        for (int t : c.disabled)
            w.tabs->setTabEnabled(t - 1, false);
        // Qt can move the selection when tabs are hidden or disabled, so this makes sure that the
        // case still tests the page it names.
        ASSERT_EQ(w.tabs->currentIndex(), c.selected - 1);
        w.bar->SetTabControl(w.tabs);
        EXPECT_EQ(w.enabled(SSWizardNavBar::Back), c.back);
        EXPECT_EQ(w.enabled(SSWizardNavBar::Next), c.next);
        EXPECT_EQ(w.enabled(SSWizardNavBar::Finish), c.finish);
        EXPECT_TRUE(w.enabled(SSWizardNavBar::Cancel));
        EXPECT_TRUE(w.bar->cmdNav(SSWizardNavBar::Help)->isHidden());
    }
}

TEST(WizardNavBar, ModeZeroTurnsThePagesItself)
{
    Wizard w(4);
    w.tabs->setTabVisible(2, false);
    QSignalSpy spy(w.bar, &SSWizardNavBar::OnNavButton);
    w.bar->SetTabControl(w.tabs);
    EXPECT_FALSE(w.enabled(SSWizardNavBar::Back));

    w.click(SSWizardNavBar::Next);
    EXPECT_EQ(w.tabs->currentIndex(), 1);
    // The hidden third page is passed over.
    w.click(SSWizardNavBar::Next);
    EXPECT_EQ(w.tabs->currentIndex(), 3);
    EXPECT_FALSE(w.enabled(SSWizardNavBar::Next));
    EXPECT_TRUE(w.enabled(SSWizardNavBar::Finish));
    w.click(SSWizardNavBar::Back);
    EXPECT_EQ(w.tabs->currentIndex(), 1);
    EXPECT_TRUE(w.enabled(SSWizardNavBar::Back));
    EXPECT_TRUE(w.enabled(SSWizardNavBar::Next));
    EXPECT_FALSE(w.enabled(SSWizardNavBar::Finish));
    // Pages turned by the bar itself are not reported.
    EXPECT_EQ(spy.count(), 0);

    // Finish and Cancel are only reported, and leave the buttons as they are.
    w.bar->EnableNavButton(SSWizardNavBar::Finish, true);
    // Page 2 is not the last one, so Finish was off and had to be switched on for this click to
    // count.
    w.click(SSWizardNavBar::Finish);
    w.click(SSWizardNavBar::Cancel);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].toInt(), 3);
    EXPECT_EQ(spy[1][0].toInt(), 4);
    EXPECT_EQ(w.tabs->currentIndex(), 1);
    EXPECT_TRUE(w.enabled(SSWizardNavBar::Finish));
    EXPECT_TRUE(w.enabled(SSWizardNavBar::Next));
}

TEST(WizardNavBar, ModeZeroWithoutTabsDoesNothing)
{
    Wizard w(3);
    QSignalSpy spy(w.bar, &SSWizardNavBar::OnNavButton);
    // Something that is not a tab control binds nothing.
    QWidget notTabs;
    w.bar->SetTabControl(&notTabs);
    w.bar->SetTabControl(nullptr);
    EXPECT_EQ(w.bar->TabControl(), nullptr);
    // Back to Cancel are consecutive numbers from 1 to 4, so the loop clicks these four and leaves
    // out Help.
    for (int i = SSWizardNavBar::Back; i <= SSWizardNavBar::Cancel; ++i)
        w.click(i);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(w.tabs->currentIndex(), 0);
    for (int i = SSWizardNavBar::Back; i <= SSWizardNavBar::Cancel; ++i)
        EXPECT_TRUE(w.enabled(i)) << i;
}

TEST(WizardNavBar, ModeOneOnlyReportsEveryClick)
{
    Wizard w(3);
    w.bar->setNavigationMode(1);
    EXPECT_EQ(w.bar->property("NavigationMode").toInt(), 1);
    w.bar->SetTabControl(w.tabs);
    // The spy is made after binding, so it records just the clicks that follow.
    QSignalSpy spy(w.bar, &SSWizardNavBar::OnNavButton);
    QObject::connect(w.bar, &SSWizardNavBar::OnNavButton, w.bar, [&](int index) {
        // What the wizard does with a click: here, switch the buttons it likes.
        w.bar->EnableNavButton(SSWizardNavBar::Back, index == SSWizardNavBar::Next);
    });
    // Bound, the bar set the buttons for the first page; the wizard takes over from here.
    EXPECT_FALSE(w.enabled(SSWizardNavBar::Back));
    w.bar->EnableNavButton(SSWizardNavBar::Finish, true);
    for (int i : {SSWizardNavBar::Next, SSWizardNavBar::Finish, SSWizardNavBar::Cancel})
        w.click(i);
    // The handler switched Back off again at the Finish and Cancel clicks, so it has to be enabled
    // before it can be clicked.
    w.bar->EnableNavButton(SSWizardNavBar::Back, true);
    w.click(SSWizardNavBar::Back);
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy[0][0].toInt(), 2);
    EXPECT_EQ(spy[1][0].toInt(), 3);
    EXPECT_EQ(spy[2][0].toInt(), 4);
    EXPECT_EQ(spy[3][0].toInt(), 1);
    // In this mode even Next and Back leave the page alone.
    EXPECT_EQ(w.tabs->currentIndex(), 0);

    // An unknown mode ignores the clicks.
    w.bar->setNavigationMode(7);
    w.click(SSWizardNavBar::Next);
    EXPECT_EQ(spy.count(), 4);
}

TEST(WizardNavBar, ButtonsKeepToTheRightMarginWhenWidened)
{
    Wizard w(2);
    // QRect::right() is the last pixel inside, so 1 is added to get the edge: a button at 10 and
    // 80 wide ends at 90, and a neighbour touching it starts at 90.
    const auto right = [&](int index) { return w.bar->cmdNav(index)->geometry().right() + 1; };
    const auto left = [&](int index) { return w.bar->cmdNav(index)->geometry().left(); };
    // Help's distance from the left edge serves as the margin that Cancel must keep on the right.
    const int helpLeft = left(SSWizardNavBar::Help);
    int cancelBefore = -1;
    for (const int width : {500, 900}) {
        SCOPED_TRACE(width);
        w.form.resize(width, 300);
        QCoreApplication::processEvents();
        const int barWidth = w.bar->width();
        EXPECT_EQ(barWidth - right(SSWizardNavBar::Cancel), helpLeft);
        EXPECT_EQ(right(SSWizardNavBar::Back), left(SSWizardNavBar::Next));
        EXPECT_EQ(left(SSWizardNavBar::Finish) - right(SSWizardNavBar::Next),
                  left(SSWizardNavBar::Cancel) - right(SSWizardNavBar::Finish));
        EXPECT_GT(left(SSWizardNavBar::Finish) - right(SSWizardNavBar::Next), 0);
        EXPECT_EQ(left(SSWizardNavBar::Help), helpLeft);
        // The first width compares with -1; the second proves that Cancel moved right when the
        // form grew from 500 to 900.
        EXPECT_GT(left(SSWizardNavBar::Cancel), cancelBefore);
        cancelBefore = left(SSWizardNavBar::Cancel);
    }
}

} // namespace
