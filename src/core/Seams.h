#pragma once
// Where later subsystems plug into start-up and shutdown. Each is empty until the
// subsystem that owns it fills it in at program start.
#include <QString>
#include <functional>

namespace seams {
// Signs a user in; true when the name and password are accepted (the users module).
inline std::function<bool(const QString& user, const QString& password)> checkLogin;
// Loads and shows the splash screen, in sign-in mode when signIn is true.
inline std::function<void(bool signIn)> showSplash;
// Unloads every open screen, the last opened first.
inline std::function<void()> unloadScreens;
} // namespace seams
