#pragma once
// What the contact manager and the contact picker build alike around their two lists: the
// move buttons between the available and the chosen contacts, the row of buttons below the
// lists, and the pop-up menu of both lists, whose tools run the screen's own handlers.
#include <QString>

#include <functional>
#include <initializer_list>

class QLayout;
class QMenu;
class QPoint;
class QPushButton;
class QVBoxLayout;
class QWidget;

class ContactPanes {
public:
    QPushButton *AddCBtn = nullptr, *RemCBtn = nullptr, *ClearCBtn = nullptr, *AddBtn = nullptr, *ViewBtn = nullptr,
                *FindBtn = nullptr, *RefBtn = nullptr, *ExitBtn = nullptr;
    QMenu* Menu = nullptr;

    // The handlers the menu's shared tools run.
    virtual void AddBtn_Click() = 0;
    virtual void AddCBtn_Click() = 0;
    virtual void RemCBtn_Click() = 0;
    virtual void RefBtn_Click() = 0;

protected:
    ~ContactPanes() = default;

    // Every row of the list the menu was opened over selected.
    virtual void selectAll() = 0;

    // The move buttons "AddCBtn", "RemCBtn" and "ClearCBtn", and the buttons "AddBtn" ("&New
    // Contact"), "ViewBtn", "FindBtn", "RefBtn" ("Refresh") and "ExitBtn" ("E&xit").
    void makePaneButtons(QWidget* screen, const QString& viewCaption, const QString& findCaption);
    // The available side, the move buttons and the chosen side (chosenStretch times as wide as
    // the available side) over the row of buttons, whose last stands alone at the right.
    void layOutPanes(QWidget* screen, QLayout* available, QLayout* chosen, int chosenStretch,
                     std::initializer_list<QPushButton*> buttons);

    // A tool of the screen's own in the menu, with what it runs (nothing when run is empty).
    struct OwnTool {
        const char* id;
        const char* caption;
        std::function<void()> run;
    };
    // The pop-up menu "ID_Menu": "New Contact" (named newToolId), "Add Selected Contact(s)"
    // ("ID_Add"), "Remove Selected Contact(s)" ("ID_Remove"), "Select All" ("ID_SelectAll"), the
    // screen's own tools, then "Refresh" ("ID_Refresh"); separators as the groups go.
    void makeMenu(QWidget* screen, const char* newToolId, std::initializer_list<OwnTool> own = {});
    // Pops the menu up at `at` over the available list or the chosen one: "New Contact" as
    // "AddBtn" allows, "Add" only over the available list, "Remove" only over the chosen one.
    void popUpMenu(bool overAvailable, const QPoint& at);
    // Whether the menu was last popped up over the available list.
    bool menuOverAvailable() const;

private:
    QVBoxLayout* m_moveColumn = nullptr;
    const char* m_newToolId = "";
};
