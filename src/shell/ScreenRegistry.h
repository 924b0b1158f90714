#pragma once
// How the main window reaches the screens of the other subsystems. Each subsystem
// registers what its tools do when it is built; a tool with nothing registered does
// nothing, so the menus can be complete before every screen exists.
#include <QString>
#include <functional>
#include <typeinfo>

class QDialog;
class QWidget;

// ---- tools ----
using ToolAction = std::function<void()>;
// What a click on the tool does (open a screen modal or as a child window, ...).
void RegisterTool(const QString& toolId, ToolAction action);
void UnregisterTool(const QString& toolId);
bool IsToolRegistered(const QString& toolId);
// Runs the tool's action; false when none is registered.
bool RunRegisteredTool(const QString& toolId);

// ---- screens the main window loads, adjusts and then shows itself ----
// The loader returns the loaded (not yet shown) dialog, or nullptr.
using ScreenLoader = std::function<QDialog*()>;
void RegisterScreen(const QString& screenName, ScreenLoader loader);
void UnregisterScreen(const QString& screenName);
// nullptr when the screen is not registered.
QDialog* LoadRegisteredScreen(const QString& screenName);

// ---- child windows ----
// Shows the screen as a child window of the main window; an open one is brought
// forward. Without a main window the screen is shown on its own.
void ShowChildScreen(QWidget* screen);

// ---- loaded screens ----
// Records a screen as loaded, so that the closing work unloads it.
void TrackScreen(QWidget* screen);
// Unloads every loaded screen but the main window, the last loaded first: the shared
// instances, the main window's child windows and any other window still shown. Safe to
// call from a handler of a screen being unloaded (deletion is deferred).
void UnloadScreens();

// The shared instance of a screen, made (and tracked) on first use. After the closing
// work the next call makes a fresh one.
QWidget* FindSharedScreen(const char* key);
void AddSharedScreen(const char* key, QWidget* screen);

template <class T>
T* SharedScreen()
{
    if (QWidget* w = FindSharedScreen(typeid(T).name()))
        return static_cast<T*>(w);
    T* screen = new T();
    AddSharedScreen(typeid(T).name(), screen);
    return screen;
}

// A screen loaded anew for each use under its shared name: the instance of the previous use
// is unloaded first, so nothing of it (captions, hidden controls, held values) carries over.
template <class T>
T* ReloadedScreen()
{
    delete FindSharedScreen(typeid(T).name());
    T* screen = new T();
    AddSharedScreen(typeid(T).name(), screen);
    return screen;
}
