#pragma once
// What the two report wizards share around their pages.
#include <QList>
#include <QString>
#include <functional>

class QDialog;
class QLabel;
class QTabWidget;
class QWidget;
class SSWizardNavBar;

// A report wizard's frame, laid out in the dialog: the caption "Report Wizard", the page title
// "Title" above the pages "SSActiveTabs1" (turned only by the wizard: no tab headers), and the
// navigation bar with its Help button.
struct WizardFrame {
    QLabel* title = nullptr;
    QTabWidget* tabs = nullptr;
    SSWizardNavBar* bar = nullptr;
    QList<QWidget*> pages; // "SSActiveTabPanel1" ...
};
WizardFrame MakeWizardFrame(QDialog* wizard, const QString& objectName, int pageCount);

// "Help not available." under the wizard's caption.
void ShowWizardHelp(QWidget* wizard);
// Runs one of a wizard's loading or navigation handlers: an error is shown under "Unexpected
// Error" with its number and text; Retry runs the handler again, Abort and Ignore end it.
void RunWizardHandler(const std::function<void()>& handler);
