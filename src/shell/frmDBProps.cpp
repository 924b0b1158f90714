#include "shell/frmDBProps.h"
#include "core/FormSupport.h"

#include "core/File_Tools.h"
#include "core/GlobalCode.h"
#include "core/System.h"
#include "platform/controls/Controls.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kNameLength = 50;
const QString kIndent = QStringLiteral("    ");

} // namespace

bool IsPasswordSetting(const QString& key)
{
    const QString k = key.trimmed();
    return k.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0
           || k.compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0;
}

frmDBProps::frmDBProps(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDBProps"));
    setWindowTitle(QStringLiteral("Database Properties"));

    SSTab1 = new ctl::TabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto* page = new QWidget(SSTab1);
    SSTab1->addTab(page, QStringLiteral("Database Properties"));

    DName = MakeTextBox(page, QStringLiteral("DName"), kNameLength);
    Label1 = MakeLabel(page, QStringLiteral("Label1"), QStringLiteral("Database Name:"), DName);
    DBList = new ctl::ListView(page);
    DBList->setObjectName(QStringLiteral("DBList"));
    DBList->setAccessibleName(QStringLiteral("Properties"));
    DBList->setRootIsDecorated(false);
    OpenBtn = MakeButton(page, QStringLiteral("OpenBtn"), QStringLiteral("Open &Database"));
    OpenBtn->hide();

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(Label1);
    nameRow->addWidget(DName, 1);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(nameRow);
    pageLayout->addWidget(DBList, 1);
    pageLayout->addWidget(OpenBtn, 0, Qt::AlignLeft);

    OkBtn = MakeButton(this, QStringLiteral("OkBtn"), QStringLiteral("&Ok"));
    OkBtn->setDefault(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(OkBtn, QDialogButtonBox::AcceptRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1);
    layout->addWidget(buttons);

    setTabOrder(DName, DBList);
    setTabOrder(DBList, OkBtn);

    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(OpenBtn, &QPushButton::clicked, this, &frmDBProps::OpenBtn_Click);
}

void frmDBProps::Form_Load()
{
    // A PostgreSQL database is no file to open; a SQLite file is not opened from here either.
    OpenBtn->hide();
    DName->setEnabled(true);
    const QString name = DBQName + QStringLiteral(" - ") + DBQFileName;
    DName->setText(name);
    // The box widens with the name up to half the screen; the whole name, file included even
    // past the box's length, shows as its tip.
    DName->setToolTip(name);
    DName->setMinimumWidth(std::min(DName->fontMetrics().horizontalAdvance(DName->text()) + 16, 640));

    DBList->clearItems();
    DBList->setColumns({QStringLiteral("Properties")});
    DBList->addItem(QStringLiteral("?1"), QStringLiteral("Connection properties for ") + DBQName + QLatin1Char(':'));

    // The settings are walked as pairs rather than by splitting the text at ";", so a
    // value holding ";" can never spill part of a password into a row of its own.
    if (!DBConnectionOpen())
        return;
    int counter = 2;
    for (const auto& [key, value] : DBConnection().settings().info) {
        if (!IsPasswordSetting(key))
            DBList->addItem(QLatin1Char('?') + QString::number(counter), kIndent + key + QLatin1Char('=') + value);
        ++counter;
    }
}

void frmDBProps::done(int result)
{
    if (DName->isEnabled())
        SetSystemValue(1, DName->text());
    QDialog::done(result);
}

void frmDBProps::OpenBtn_Click()
{
    QString file = DBQFileName;
    OpenDocument(this, file, QString());
}
