#pragma once
#include <QUrl>
#include <functional>

// Hands files and addresses to the desktop's associated programs.
namespace shell {

// True when the desktop accepted it.
bool openUrl(const QUrl& url);

// Tests replace the desktop; the previous handler is returned so it can be restored.
using OpenHandler = std::function<bool(const QUrl&)>;
OpenHandler setOpenHandler(OpenHandler handler);

} // namespace shell
