#pragma once
// What the two report wizards share around their pages.
#include <QString>
#include <functional>

class QWidget;

// "Help not available." under the wizard's caption.
void ShowWizardHelp(QWidget* wizard);
// Runs one of a wizard's loading or navigation handlers: an error is shown under "Unexpected
// Error" with its number and text; Retry runs the handler again, Abort and Ignore end it.
void RunWizardHandler(const std::function<void()>& handler);
