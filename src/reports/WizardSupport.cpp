/*
 * Builds the page on which a wizard's report is picked, and guards the wizard's handlers against
 * errors. The page's controls are laid out in a grid and handed back as pointers for the wizard to
 * keep. A handler runs in a loop that ends when it returns normally or the user declines to retry,
 * so an exception it throws is shown rather than passed on to Qt.
 */
#include "reports/WizardSupport.h"

#include "core/ErrorHandler.h"
#include "core/FormSupport.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

ReportChoicePage MakeReportChoicePage(QWidget* page, const QString& label)
{
    ReportChoicePage p;
    auto* grid = new QGridLayout(page);
    p.repList = MakeDropList(page, QStringLiteral("RepList"));
    grid->addWidget(MakeLabel(page, QStringLiteral("Label1"), label, p.repList), 0, 0);
    grid->addWidget(p.repList, 1, 0);
    p.htmlOpt = Named(new QCheckBox(QStringLiteral("Use Table Border.."), page), QStringLiteral("HTMLopt"));
    grid->addWidget(p.htmlOpt, 2, 0);
    grid->setRowStretch(3, 1);
    return p;
}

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
            // One box for each engine error, or a single box for the error itself when the engine
            // reported none. With three errors, Ignore on the first shows the second, and Retry
            // there skips the third and runs the whole handler again.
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
