#include "reports/WizardSupport.h"

#include "core/ErrorHandler.h"
#include "platform/dialogs/Dialogs.h"

#include <QWidget>

void ShowWizardHelp(QWidget* wizard)
{
    dlg::messageBox(QStringLiteral("Help not available."), dlg::Information, wizard->windowTitle());
}

void RunWizardHandler(const std::function<void()>& handler)
{
    for (;;) {
        try {
            handler();
            return;
        } catch (...) {
            const ErrorInfo error = ErrorInfo::fromCurrentException();
            QList<QPair<long, QString>> entries;
            for (const ado::DbErrorItem& item : error.engineErrors)
                entries.append({item.number, item.description});
            if (entries.isEmpty())
                entries.append({error.number, error.description});
            bool retry = false;
            for (const auto& entry : entries) {
                const int answer = dlg::messageBox(
                    QStringLiteral("Error number: ") + QString::number(entry.first) + QLatin1Char('\r') + entry.second,
                    dlg::AbortRetryIgnore + dlg::Critical, QStringLiteral("Unexpected Error"));
                if (answer == dlg::Retry) {
                    retry = true;
                    break;
                }
                if (answer == dlg::Abort)
                    break;
            }
            if (!retry)
                return;
        }
    }
}
