#pragma once
// The frame both CSV wizards share: the page title above, the pages (one shown at a time,
// without tabs of their own) and the navigation bar below, in mode 1.
#include <QString>
#include <QStringList>

#include "transfer/CsvMap.h"

class QDialog;
class QLabel;
class QTabWidget;
class QWidget;
class SSWizardNavBar;
namespace ctl {
class ComboBox;
}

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
// Lists the sets of section in list (the name, the set number as item data); a set file of
// no use is named in a message under title, and the list stays empty. The sets read.
QList<CsvSet> FillSetList(ctl::ComboBox* list, const QString& section, const QString& title);
// The file filter of both wizards' file dialogs.
QString CsvFileFilter();
