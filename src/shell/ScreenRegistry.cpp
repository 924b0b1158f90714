/*
 * Keeps process-wide tables of tool actions, screen loaders, loaded screens and shared instances.
 * Actions and loaders are looked up by name and run from a copy. AddSharedScreen also tracks what
 * it adds, so UnloadScreens can empty both screen tables and then unload the widgets. Screens are
 * held by QPointer, so one deleted elsewhere reads as null.
 */
#include "shell/ScreenRegistry.h"
#include "shell/frmMain.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <map>
#include <string>
#include <utility>

namespace {

// Made on first use, so the table exists even if something registers during static initialisation.
QHash<QString, ToolAction>& tools()
{
    static QHash<QString, ToolAction> map;
    return map;
}

QHash<QString, ScreenLoader>& loaders()
{
    static QHash<QString, ScreenLoader> map;
    return map;
}

// Loading order, oldest first.
QList<QPointer<QWidget>>& loaded()
{
    static QList<QPointer<QWidget>> list;
    return list;
}

// Keyed by std::string so that keys compare by their text, not by the address of the pointer
// passed in.
std::map<std::string, QPointer<QWidget>>& shared()
{
    static std::map<std::string, QPointer<QWidget>> map;
    return map;
}

// A child window is unloaded with the frame the MDI area gave it.
QWidget* outermost(QWidget* screen)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(screen->parentWidget()))
        return sub;
    return screen;
}

void unload(QWidget* w)
{
    // Hidden at once, because the deletion waits for the event loop.
    w->hide();
    w->deleteLater();
}

} // namespace

void RegisterTool(const QString& toolId, ToolAction action)
{
    tools().insert(toolId, std::move(action));
}

void UnregisterTool(const QString& toolId)
{
    tools().remove(toolId);
}

bool IsToolRegistered(const QString& toolId)
{
    // A missing id and one registered with an empty action both count as not registered.
    return bool(tools().value(toolId));
}

bool RunRegisteredTool(const QString& toolId)
{
    // A copy: the action may register or unregister tools itself.
    const ToolAction action = tools().value(toolId);
    if (!action)
        return false;
    action();
    return true;
}

void RegisterScreen(const QString& screenName, ScreenLoader loader)
{
    loaders().insert(screenName, std::move(loader));
}

void UnregisterScreen(const QString& screenName)
{
    loaders().remove(screenName);
}

QDialog* LoadRegisteredScreen(const QString& screenName)
{
    const ScreenLoader loader = loaders().value(screenName);
    return loader ? loader() : nullptr;
}

void ShowChildScreen(QWidget* screen)
{
    if (!screen)
        return;
    frmMain* main = MainWindow();
    if (!main) {
        dlg::fitToScreen(screen);
        screen->show();
        screen->raise();
        screen->activateWindow();
        return;
    }
    QMdiArea* area = main->MdiArea();
    // The area holds wrappers, so an open screen is recognised by the widget inside; this must
    // come before addSubWindow.
    for (QMdiSubWindow* sub : area->subWindowList()) {
        if (sub->widget() == screen) {
            if (sub->isMinimized())
                sub->showNormal();
            area->setActiveSubWindow(sub);
            return;
        }
    }
    dlg::fitContents(screen);
    QMdiSubWindow* sub = area->addSubWindow(screen);
    // A widget that was hidden explicitly stays hidden when its frame is shown, so both are shown.
    screen->show();
    sub->show();
    dlg::fitChildWindow(sub);
    area->setActiveSubWindow(sub);
}

void TrackScreen(QWidget* screen)
{
    if (!screen)
        return;
    // A screen is listed once and keeps its first place in the loading order.
    for (const QPointer<QWidget>& w : loaded())
        if (w == screen)
            return;
    loaded().append(screen);
}

void UnloadScreens()
{
    // Forget the instances first, so that a start-up run straight after makes new ones
    // even before the deferred deletions have happened.
    const QList<QPointer<QWidget>> screens = std::exchange(loaded(), {});
    shared().clear();
    frmMain* main = MainWindow();

    for (auto it = screens.crbegin(); it != screens.crend(); ++it) {
        if (*it && *it != main)
            unload(outermost(*it));
    }
    if (main) {
        // Stacking order puts the topmost window last, so walking backwards starts at the top.
        // Tracked children turn up here again, as their deletion is still pending; a second
        // deleteLater has no further effect.
        const QList<QMdiSubWindow*> children = main->MdiArea()->subWindowList(QMdiArea::StackingOrder);
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            unload(*it);
    }
    // Windows nobody tracked are closed; only their owners may delete them.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The visibility test also passes over the tracked windows hidden above.
        if (w != main && !w->parentWidget() && w->isVisible())
            w->close();
    }
}

QWidget* FindSharedScreen(const char* key)
{
    const auto it = shared().find(key);
    // nullptr for an unknown key and for a screen deleted since; SharedScreen then makes a new
    // one.
    return it == shared().end() ? nullptr : it->second.data();
}

void AddSharedScreen(const char* key, QWidget* screen)
{
    shared()[key] = screen;
    TrackScreen(screen);
}
