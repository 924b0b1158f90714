#pragma once
// What the two report wizards share around their pages.
#include <QString>
#include <functional>

class QCheckBox;
class QWidget;
namespace ctl {
class ComboBox;
}

// The first page of a report wizard: the list "RepList" of reports under its label, and the
// check box "HTMLopt" "Use Table Border..".
struct ReportChoicePage {
    ctl::ComboBox* repList = nullptr;
    QCheckBox* htmlOpt = nullptr;
};
ReportChoicePage MakeReportChoicePage(QWidget* page, const QString& label);

// "Help not available." under the wizard's caption.
void ShowWizardHelp(QWidget* wizard);
// Runs one of a wizard's loading or navigation handlers: an error is shown under "Unexpected
// Error" with its number and text; Retry runs the handler again, Abort and Ignore end it.
void RunWizardHandler(const std::function<void()>& handler);
