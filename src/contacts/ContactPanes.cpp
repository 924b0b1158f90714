/*
 * Builds the buttons, the layout and the pop-up menu of a screen with two contact lists, and leads
 * the menu's tools to the screen's virtual handlers. makePaneButtons must run before layOutPanes,
 * which places the move column it stored, and makeMenu before popUpMenu and menuOverAvailable,
 * which find the tools in Menu by object name. The enabled state of "ID_Add" doubles as the record
 * of which list the menu was opened over.
 */
#include "contacts/ContactPanes.h"

#include "core/FormSupport.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

void ContactPanes::makePaneButtons(QWidget* screen, const QString& viewCaption, const QString& findCaption)
{
    const MoveButtons moves = MakeMoveButtons(screen, QStringLiteral("AddCBtn"), QStringLiteral("RemCBtn"),
                                              QStringLiteral("ClearCBtn"));
    AddCBtn = moves.add;
    RemCBtn = moves.remove;
    ClearCBtn = moves.clear;
    m_moveColumn = moves.column;
    AddBtn = MakeButton(screen, QStringLiteral("AddBtn"), QStringLiteral("&New Contact"));
    ViewBtn = MakeButton(screen, QStringLiteral("ViewBtn"), viewCaption);
    FindBtn = MakeButton(screen, QStringLiteral("FindBtn"), findCaption);
    RefBtn = MakeButton(screen, QStringLiteral("RefBtn"), QStringLiteral("Refresh"));
    ExitBtn = MakeButton(screen, QStringLiteral("ExitBtn"), QStringLiteral("E&xit"));
}

void ContactPanes::layOutPanes(QWidget* screen, QLayout* available, QLayout* chosen, int chosenStretch,
                               std::initializer_list<QPushButton*> buttons)
{
    auto* lists = new QHBoxLayout;
    lists->addLayout(available, 1);
    lists->addLayout(m_moveColumn);
    lists->addLayout(chosen, chosenStretch);

    auto* row = new QHBoxLayout;
    for (QPushButton* b : buttons)
        row->addWidget(b);
    // The stretch goes in front of the last button: with five buttons it takes index 4 and pushes
    // the fifth to the right edge.
    row->insertStretch(row->count() - 1, 1);

    auto* layout = new QVBoxLayout(screen);
    layout->addLayout(lists, 1);
    layout->addLayout(row);
}

void ContactPanes::makeMenu(QWidget* screen, const char* newToolId, std::initializer_list<OwnTool> own)
{
    // Only the pointer is kept, and popUpMenu reads it later, so the text must live as long as
    // this object, as a string literal does.
    m_newToolId = newToolId;
    Menu = Named(new QMenu(screen), QStringLiteral("ID_Menu"));
    const auto tool = [this](const char* id, const char* caption, const std::function<void()>& run, bool separated) {
        // run is captured by copy, since the function it refers to may be a temporary that ends
        // with the call.
        AddMenuTool(Menu, id, caption, [run](const QString&) {
            if (run)
                run();
        });
        if (separated)
            Menu->addSeparator();
    };
    tool(
        newToolId, "New Contact", [this] { AddBtn_Click(); }, true);
    tool(
        "ID_Add", "Add Selected Contact(s)", [this] { AddCBtn_Click(); }, false);
    tool(
        "ID_Remove", "Remove Selected Contact(s)", [this] { RemCBtn_Click(); }, true);
    tool(
        "ID_SelectAll", "Select All", [this] { selectAll(); }, true);
    for (const OwnTool& t : own)
        tool(t.id, t.caption, t.run, true);
    tool(
        "ID_Refresh", "Refresh", [this] { RefBtn_Click(); }, false);
}

void ContactPanes::popUpMenu(bool overAvailable, const QPoint& at)
{
    const auto tool = [this](const char* id) { return Menu->findChild<QAction*>(QLatin1String(id)); };
    // Read from the button at each opening, so a screen that disables "AddBtn" need not touch the
    // menu.
    tool(m_newToolId)->setEnabled(AddBtn->isEnabled());
    tool("ID_Add")->setEnabled(overAvailable);
    tool("ID_Remove")->setEnabled(!overAvailable);
    tool("ID_SelectAll")->setEnabled(true);
    tool("ID_Refresh")->setEnabled(true);
    Menu->popup(at);
}

bool ContactPanes::menuOverAvailable() const
{
    // The state outlasts the menu's closing, so a handler run from a tool can still ask which list
    // was meant.
    const QAction* add = Menu->findChild<QAction*>(QStringLiteral("ID_Add"));
    return add && add->isEnabled();
}
