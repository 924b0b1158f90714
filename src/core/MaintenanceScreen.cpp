#include "core/MaintenanceScreen.h"

#include "platform/controls/Controls.h"

MaintenanceScreen::MaintenanceScreen(const QString& name, const QString& title, const QString& chooserCaption,
                                     QWidget* parent)
    : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(title);
    m_secList = MakeDropList(this, QStringLiteral("SecList"));
    NameDropList(m_secList, chooserCaption);
    m_list = MakeListScreen(this, m_secList,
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
