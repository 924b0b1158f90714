/*
 * Drives dlg::Progress through real Qt widgets and checks its window, the value it counts, the
 * progress bar it mirrors into and the ways a job is stopped. The tests build a dlg::Responder
 * before the progress under test; it records what was shown and can be told to cancel at a value.
 * The window is tied to the life of the progress object, so tests use block scopes to make it
 * close at a known point. Code outside the progress finds its window through
 * shownProgressWindow(), which searches the application's top-level widgets.
 */
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/Progress.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Returns null when no visible widget has that object name, so callers can use it both to reach
// the window and to prove that it is gone. A match that is not a QDialog also gives null, through
// qobject_cast.
QDialog* shownProgressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ProgressDialog") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

TEST(Progress, ShowsTitleLabelAndValueAndClosesWhenDone)
{
    dlg::Responder responder;
    QProgressBar mirror;
    {
        // Lives only to the end of the inner block, so the check after the block sees the state
        // once the progress is destroyed.
        dlg::Progress progress(QStringLiteral("Report Wizard"), QStringLiteral("Processing Report"), 4, nullptr,
                               &mirror);
        QDialog* window = shownProgressWindow();
        // Stops the test here if there is no window, because the following lines dereference the
        // pointer.
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Report Wizard"));
        EXPECT_TRUE(window->isModal());
        EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("LabelText"))->text(), QStringLiteral("Processing Report"));
        EXPECT_FALSE(window->findChild<QProgressBar*>(QStringLiteral("ProgressBar"))->accessibleName().isEmpty());
        EXPECT_TRUE(progress.step());
        EXPECT_TRUE(progress.step(2));
        // One step of the default size and one of 2 give 1 + 2 = 3, of a maximum of 4.
        EXPECT_EQ(progress.value(), 3);
        EXPECT_EQ(window->findChild<QProgressBar*>(QStringLiteral("ProgressBar"))->value(), 3);
        EXPECT_EQ(mirror.maximum(), 4);
        EXPECT_EQ(mirror.value(), 3);
        // Past the maximum the bar stays full rather than failing.
        EXPECT_TRUE(progress.setValue(9));
        EXPECT_EQ(mirror.value(), 4);
    }
    EXPECT_EQ(shownProgressWindow(), nullptr);
    // Must be an ASSERT: first() may not be called on an empty list.
    ASSERT_EQ(responder.asked().size(), 1);
    EXPECT_EQ(responder.asked().first().kind, QStringLiteral("progress"));
    EXPECT_EQ(responder.asked().first().text, QStringLiteral("Processing Report"));
}

TEST(Progress, ALongJobsBarFollowsWithinAThousandthAndEndsFull)
{
    dlg::Responder responder;
    QProgressBar mirror;
    dlg::Progress progress(QString(), QStringLiteral("Processing Report"), 100000, nullptr, &mirror);
    EXPECT_EQ(mirror.value(), 0);
    for (int i = 0; i < 50000; ++i)
        ASSERT_TRUE(progress.step());
    EXPECT_EQ(progress.value(), 50000);
    // The bar may lag behind the counted value, here by at most 100, a thousandth of the 100000
    // maximum. value() itself has to be exact.
    EXPECT_LE(qAbs(mirror.value() - 50000), 100);
    EXPECT_TRUE(progress.setValue(100000));
    // No lag is allowed at the end: the bar must read the full maximum.
    EXPECT_EQ(mirror.value(), 100000);
    EXPECT_TRUE(progress.setValue(0));
    EXPECT_EQ(mirror.value(), 0);
}

// The ways a person or a test stops the job: each makes step() answer false from then on.
struct CancelCase {
    const char* name;
    std::function<void(dlg::Responder&)> arrange;
    int stopsAt; // the value whose step returns false
};

class ProgressCancel : public ::testing::TestWithParam<CancelCase> {};

TEST_P(ProgressCancel, StepAnswersFalseOnceCancelled)
{
    dlg::Responder responder;
    // Runs before the progress exists, so a case can only prepare the cancel: it tells the
    // responder a value or queues a timer that acts later.
    GetParam().arrange(responder);
    dlg::Progress progress(QStringLiteral("Export Wizard"), QStringLiteral("Exporting"), 10);
    // Stays -1 if no step answers false, which matches no case's stopsAt.
    int stoppedAt = -1;
    for (int i = 1; i <= 10; ++i) {
        if (!progress.step()) {
            stoppedAt = i;
            break;
        }
    }
    EXPECT_EQ(stoppedAt, GetParam().stopsAt);
    EXPECT_TRUE(progress.cancelled());
    // Steps once more after the stop, to prove that the cancel lasts beyond the call that reported
    // it.
    EXPECT_FALSE(progress.step());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ProgressCancel,
    ::testing::Values(CancelCase{"ResponderAtValue", [](dlg::Responder& r) { r.cancelProgressAt(5); }, 5},
                      CancelCase{"CancelButtonClicked",
                                 [](dlg::Responder&) {
                                     // A zero timer fires only when events are next processed, and
                                     // the window is looked up at that moment, since it does not
                                     // exist yet when the timer is set. The expected stop at 1
                                     // means the click must have been handled by the time the
                                     // first step() returns.
                                     QTimer::singleShot(0, [] {
                                         if (QDialog* w = shownProgressWindow())
                                             QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("CancelBtn")),
                                                               Qt::LeftButton);
                                     });
                                 },
                                 1},
                      CancelCase{"EscapePressed",
                                 [](dlg::Responder&) {
                                     QTimer::singleShot(0, [] {
                                         if (QDialog* w = shownProgressWindow())
                                             QTest::keyClick(w, Qt::Key_Escape);
                                     });
                                 },
                                 1},
                      CancelCase{"WindowClosed",
                                 [](dlg::Responder&) {
                                     QTimer::singleShot(0, [] {
                                         if (QDialog* w = shownProgressWindow())
                                             w->close();
                                     });
                                 },
                                 1}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

TEST(Progress, ResponderCancelIsTakenOnce)
{
    dlg::Responder responder;
    // Both jobs pass the value 1, but the request is used up by the first, so the second runs to
    // its maximum of 2.
    responder.cancelProgressAt(1);
    {
        dlg::Progress first(QString(), QStringLiteral("One"), 2);
        EXPECT_FALSE(first.step());
    }
    dlg::Progress second(QString(), QStringLiteral("Two"), 2);
    EXPECT_TRUE(second.step());
    EXPECT_TRUE(second.step());
}

// A press on a button leaves a box, whose work shows the progress window: the press's release
// goes to that window. Once the window closed with the work done, the press clicks the button.
TEST(Progress, APressTheWindowTookApartClicksOnceTheWorkIsDone)
{
    const struct {
        const char* name;
        bool windowOnLeaving; // else a window came and went before the press
        bool cancelled;
        int clicks;
    } cases[] = {
        {"the work done", true, false, 1},
        {"the work cancelled", true, true, 0},
        {"a window before the press, none during it", false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* box = new QLineEdit(&window);
        auto* button = new QPushButton(QStringLiteral("Update"), &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(button);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        window.show();
        window.activateWindow();
        // The box can take keyboard focus, and later lose it, only while its window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        QWindow* handle = window.windowHandle();
        // The mouse events below go to the QWindow rather than to the button, so the button's
        // centre is converted through global coordinates into the handle's own.
        const QPoint at = handle->mapFromGlobal(button->mapToGlobal(button->rect().center()));

        dlg::Responder responder;
        struct Leaving : QObject {
            std::function<void()> work;
            bool eventFilter(QObject*, QEvent* e) override
            {
                // The work is emptied before it is called, so another FocusOut arriving while it
                // runs, or later, does not start it again.
                if (e->type() == QEvent::FocusOut && work)
                    std::exchange(work, nullptr)();
                // Lets the event go on to the box, which still handles its loss of focus normally.
                return false;
            }
        } leaving;
        if (c.windowOnLeaving) {
            leaving.work = [&] {
                dlg::Progress progress(QString(), QStringLiteral("Waiting"), 0);
                // Sent from inside the handling of the press, while the progress is still alive.
                QTest::mouseEvent(QTest::MouseRelease, handle, Qt::LeftButton, {}, at);
                if (c.cancelled)
                    progress.cancel();
            };
        } else {
            dlg::Progress(QString(), QStringLiteral("Waiting"), 0); // shown and closed at once
            QTest::qWait(50);
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        }
        // Installed only now, so that focus changes during the setup above cannot start the work
        // early.
        box->installEventFilter(&leaving);
        // Pressing the button takes the focus from the box, and that FocusOut runs the work before
        // this call returns.
        QTest::mouseEvent(QTest::MousePress, handle, Qt::LeftButton, {}, at);
        // With a window on leaving, the work has already sent the release; a second one would blur
        // what is counted.
        if (!c.windowOnLeaving)
            QTest::mouseEvent(QTest::MouseRelease, handle, Qt::LeftButton, {}, at);
        // Gives queued events time to run, so a late click, wanted or not, is counted before the
        // check.
        QTest::qWait(20);
        EXPECT_EQ(clicks, c.clicks);
        box->removeEventFilter(&leaving);
    }
}

} // namespace
