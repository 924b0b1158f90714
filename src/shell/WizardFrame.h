#pragma once
// The frame the wizards share (the CSV and the report wizards): the page title above, the pages
// (one shown at a time, without tabs of their own) and the navigation bar below, in mode 1.
#include <QString>
#include <QStringList>

class QDialog;
class QLabel;
class QTabWidget;
class QWidget;
class SSWizardNavBar;

struct WizardFrame {
    QLabel* title = nullptr;
    QTabWidget* pages = nullptr;
    QList<QWidget*> page; // page 1 at index 0
    SSWizardNavBar* navBar = nullptr;
};
// Lays the frame out on dialog with one page per title; page 1 is shown.
WizardFrame MakeWizardFrame(QDialog* dialog, const QStringList& titles);
// Shows page number (from 1) and its title.
void ShowWizardPage(const WizardFrame& frame, const QStringList& titles, int number);
