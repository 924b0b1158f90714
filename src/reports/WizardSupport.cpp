#include "reports/WizardSupport.h"

#include "core/ErrorHandler.h"
#include "core/FormSupport.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/SSWizardNavBar.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

WizardFrame MakeWizardFrame(QDialog* wizard, const QString& objectName, int pageCount)
{
    WizardFrame f;
    wizard->setObjectName(objectName);
    wizard->setWindowTitle(QStringLiteral("Report Wizard"));
    f.title = Named(new QLabel(wizard), QStringLiteral("Title"));
    QFont big = f.title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    f.title->setFont(big);
    f.tabs = Named(new QTabWidget(wizard), QStringLiteral("SSActiveTabs1"));
    f.tabs->tabBar()->hide();
    for (int i = 0; i < pageCount; ++i) {
        QWidget* page = Named(new QWidget(f.tabs), QStringLiteral("SSActiveTabPanel%1").arg(i + 1));
        f.tabs->addTab(page, QString::number(i + 1));
        f.pages.append(page);
    }
    f.bar = new SSWizardNavBar(wizard);
    f.bar->cmdNav(SSWizardNavBar::Help)->show();
    auto* main = new QVBoxLayout(wizard);
    main->addWidget(f.title);
    main->addWidget(f.tabs, 1);
    main->addWidget(f.bar);
    wizard->resize(560, 500);
    return f;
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
