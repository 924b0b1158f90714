#pragma once
// The main window: menu bar, status bar and the child windows of the list screens.
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Opening: pictures, caption, the first child windows, then Login.
    void Form_Load();
    // Status bar and tools for the current connection and the signed-in user's rights.
    void Login();
    // Every connected database is accepted.
    bool CheckDB(const QVariant& value);

    // Appends the connection to the product name and shows the database password tool
    // only where the database has a login whose password it can change.
    void SetConnectionCaption();
    // Runs the action of a tool by its "ID_" text; unknown ones (menu titles) do nothing.
    void ToolClick(const QString& toolId);
    // Closes the window with the closing work; with thenMain start-up runs again after it,
    // otherwise the program ends.
    void Unload(bool thenMain);

    bool DBInvalid() const { return m_dbInvalid; }
    QMdiArea* MdiArea() const { return m_mdi; }
    QAction* Tool(const QString& toolId) const { return m_tools.value(toolId); }
    QList<QAction*> Tools() const { return m_tools.values(); }
    // Panels count from 1, as the status bar's.
    QString PanelText(int panel) const;
    void SetPanelText(int panel, const QString& text);

    // Child window arrangements of the Window menu.
    void TileVertically();
    void ArrangeIcons();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* addTool(QMenu* menu, const QString& id, const QString& caption, const QString& status = QString());
    QMenu* addMenu(QMenu* parentMenu, const QString& id, const QString& caption);
    void buildMenus();
    void showToolStatus(const QString& toolId);
    void setToolEnabled(const QString& toolId, bool enabled);
    void showDatabaseProperties();
    void showChildOf(const QString& toolId);

    QMdiArea* m_mdi = nullptr;
    QLabel* m_panels[3] = {};
    QHash<QString, QAction*> m_tools;
    QHash<QString, QString> m_statusTexts;
    bool m_dbInvalid = true;
    bool m_closed = false;
    bool m_runMainAgain = false;
};

// The open main window, or nullptr.
frmMain* MainWindow();
// Makes the main window, runs its opening and shows it.
void ShowMainWindow();
// Hooks the main window into start-up (the splash opens it) and shutdown (the screens it
// unloads). Called once at program start.
void RegisterMainWindow();

// The screen width in pixels (platform/shell: tests set it to act as a small or exact screen).
int ScreenWidthPixels();
// The vendor's web site, opened from the Help menu.
inline const char* const kWebSiteAddress = "https://tolvenbrook.example";
