/*
 * Opens addresses through the desktop and reports whether it has an opener and how wide its screen
 * is. A stored handler or a width above zero takes the place of the real desktop; both are plain
 * process-wide variables.
 */
#include "platform/shell/Shell.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

namespace shell {

namespace {
OpenHandler g_handler;
int g_screenWidth = 0;
} // namespace

bool openUrl(const QUrl& url)
{
    if (g_handler)
        return g_handler(url);
    return QDesktopServices::openUrl(url);
}

bool canOpenDocuments()
{
    if (g_handler)
        return true;
    // Platforms without a desktop open nothing, whatever is installed.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
}

int screenWidth()
{
    if (g_screenWidth > 0)
        return g_screenWidth;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

void setScreenWidth(int pixels)
{
    g_screenWidth = pixels;
}

OpenHandler setOpenHandler(OpenHandler handler)
{
    // The old handler is moved out before the new one goes in, so passing the returned one back
    // later restores it.
    OpenHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

} // namespace shell
