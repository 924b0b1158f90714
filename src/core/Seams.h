#pragma once
// Where core reaches the procedures of the screens above it: start-up, sign-off and the
// connection's logon prompt. The shell sets each at program start; unset, each fails closed.
#include <QString>
#include <functional>

namespace seams {
// The users module's sign-in: 1 when the name and password are accepted, else 0. Unset,
// nobody is signed in.
inline std::function<int(const QString& userName, const QString& password)> CheckLogin;
// Loads and shows the splash screen, in sign-in mode when signIn is true. Unset, nothing shows.
inline std::function<void(bool signIn)> ShowSplash;
// Unloads every open screen, the last opened first. Unset, nothing is unloaded.
inline std::function<void()> UnloadScreens;
// The logon prompt of a database that refused the login: sets DialogResult to 1 with the
// typed DBUserID and DBPassword. Unset, the prompt counts as cancelled.
inline std::function<void()> ShowDBLogon;
} // namespace seams
