/*
 * Builds the dialog of a chooser above a list, and passes button clicks and changes of choice to
 * handlers that the derived screens define. The constructor only makes the controls. Filling the
 * chooser is a separate step, because it calls the pure virtual SecList_Click, which cannot be
 * reached while this base class is still being constructed.
 */
#include "core/MaintenanceScreen.h"

#include "platform/controls/Controls.h"

#include <QHBoxLayout>

MaintenanceScreen::MaintenanceScreen(const QString& name, const QString& title, const QString& chooserCaption,
                                     QWidget* parent)
    : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(title);
    auto* chooser = new QWidget(this);
    m_secList = MakeDropList(chooser, QStringLiteral("SecList"));
    QHBoxLayout* row = CaptionDropList(m_secList, chooserCaption);
    row->setContentsMargins(0, 0, 0, 0);
    chooser->setLayout(row);
    m_list = MakeListScreen(this, chooser,
                            {[this] { AddBtn_Click(); }, [this] { EditBtn_Click(); }, [this] { DelBtn_Click(); },
                             [this] { RefBtn_Click(); }});
    m_list.mainList->setAccessibleName(QStringLiteral("Entries"));
    m_list.mainList->setColumns({QString()});
    resize(480, 420);
}

void MaintenanceScreen::listSections(const QList<QPair<QString, qint32>>& entries)
{
    AddEntriesSorted(*m_secList, entries);
    m_secList->setListIndex(0);
    SecList_Click();
    // Connected last, so that filling the chooser and choosing its first entry do not run
    // SecList_Click on top of the direct call.
    connect(m_secList, &QComboBox::currentIndexChanged, this, [this] { SecList_Click(); });
}

qint32 MaintenanceScreen::chosenSection() const
{
    return m_secList->currentData32();
}

QString MaintenanceScreen::chosenCaption() const
{
    return m_secList->currentText();
}
