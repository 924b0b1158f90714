#pragma once
#include <QUrl>
#include <functional>

// Hands files and addresses to the desktop's associated programs, and says what the
// desktop offers: an opener, the screen's width.
namespace shell {

// True when the desktop accepted it.
bool openUrl(const QUrl& url);
// True when the desktop has a program to open documents with: a test's handler, or the
// desktop's opener on a real display.
bool canOpenDocuments();

// The primary screen's width in pixels (0 without a screen).
int screenWidth();
// Tests act as a screen of that width; 0 gives the real screen's again.
void setScreenWidth(int pixels);

// Tests replace the desktop; the previous handler is returned so it can be restored.
using OpenHandler = std::function<bool(const QUrl&)>;
OpenHandler setOpenHandler(OpenHandler handler);

} // namespace shell
