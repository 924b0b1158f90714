#include "platform/shell/Shell.h"

#include <QDesktopServices>

namespace shell {

namespace {
OpenHandler g_handler;
}

bool openUrl(const QUrl& url)
{
    if (g_handler)
        return g_handler(url);
    return QDesktopServices::openUrl(url);
}

OpenHandler setOpenHandler(OpenHandler handler)
{
    OpenHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

} // namespace shell
