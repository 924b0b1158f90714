/*
 * Builds the common wizard layout on a dialog and switches between its pages. The struct handed
 * back holds plain pointers to widgets owned by the dialog, so it may be copied but must not
 * outlive the dialog.
 */
#include "shell/WizardFrame.h"

#include "core/FormSupport.h"
#include "platform/controls/Controls.h"
#include "shell/SSWizardNavBar.h"

#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

WizardFrame MakeWizardFrame(QDialog* dialog, const QStringList& titles)
{
    WizardFrame f;
    auto* layout = new QVBoxLayout(dialog);
    f.title = MakeLabel(dialog, QStringLiteral("Title"), titles.value(0));
    QFont big = f.title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    f.title->setFont(big);
    layout->addWidget(f.title);
    f.pages = Named(new ctl::TabWidget(dialog), QStringLiteral("SSActiveTabs1"));
    // Without a visible tab bar the user cannot jump to a page by clicking its tab.
    f.pages->tabBar()->hide();
    for (int i = 0; i < titles.size(); ++i) {
        auto* page = Named(new QWidget(f.pages), QStringLiteral("Page%1").arg(i + 1));
        f.pages->addTab(page, titles[i]);
        f.page << page;
    }
    layout->addWidget(f.pages, 1);
    f.navBar = new SSWizardNavBar(dialog);
    f.navBar->setNavigationMode(1);
    layout->addWidget(f.navBar);
    f.navBar->SetTabControl(f.pages);
    dialog->resize(520, 400);
    return f;
}

// Number 3 selects index 2 and titles[2]; a number without a title empties the heading.
void ShowWizardPage(const WizardFrame& frame, const QStringList& titles, int number)
{
    frame.pages->setCurrentIndex(number - 1);
    frame.title->setText(titles.value(number - 1));
    frame.title->repaint();
}
