#include "organisations/frmOrganisations.h"

#include "contacts/ContactModule.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "organisations/OrganisationModule.h"
#include "organisations/frmAddOrg.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kOrganisationsKind = 9;

qint32 organRefOf(const ctl::ListItem* item)
{
    return item ? item->key().mid(1).toInt() : 0;
}

} // namespace

frmOrganisations::frmOrganisations(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOrganisations"));
    setWindowTitle(QStringLiteral("Organisations"));
    m_mainList = Named(new ctl::ListView(this), QStringLiteral("MainList"));
    m_mainList->setAccessibleName(QStringLiteral("Organisations"));
    m_mainList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_mainList->installEventFilter(this);

    const auto button = [this](const char* name, const char* caption) {
        QPushButton* b = MakeButton(this, QLatin1String(name), QString::fromUtf8(caption));
        b->setAutoDefault(false);
        return b;
    };
    m_addBtn = button("AddBtn", "&Add");
    m_editBtn = button("EditBtn", "&Edit");
    m_delBtn = button("DelBtn", "&Delete");
    m_refBtn = button("RefBtn", "&Refresh");
    m_exitBtn = button("ExitBtn", "E&xit");

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_addBtn, m_editBtn, m_delBtn, m_refBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_exitBtn);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_mainList, 1);
    layout->addLayout(buttons);
    resize(520, 420);

    connect(m_addBtn, &QPushButton::clicked, this, &frmOrganisations::AddBtn_Click);
    connect(m_editBtn, &QPushButton::clicked, this, &frmOrganisations::EditBtn_Click);
    connect(m_delBtn, &QPushButton::clicked, this, &frmOrganisations::DelBtn_Click);
    connect(m_refBtn, &QPushButton::clicked, this, &frmOrganisations::RefBtn_Click);
    connect(m_exitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_mainList, &QTreeWidget::itemDoubleClicked, this, [this] { EditBtn_Click(); });
}

void frmOrganisations::Form_Load()
{
    m_mainList->setColumns({QStringLiteral("Organisations")});
    fill();
    ApplyUserRights();
}

void frmOrganisations::fill()
{
    FillListViewByKind(kOrganisationsKind, *m_mainList);
}

void frmOrganisations::ApplyUserRights()
{
    const int level = GetSecurityRight(OrganisationArea);
    m_addBtn->setEnabled(level >= 2);
    m_mayEdit = level >= 3;
    m_editBtn->setText(m_mayEdit ? QStringLiteral("&Edit") : QStringLiteral("&View"));
    m_delBtn->setEnabled(level == 9);
}

void frmOrganisations::AddBtn_Click()
{
    OpenOrganisationEditor(0, true, this);
    fill();
}

void frmOrganisations::EditBtn_Click()
{
    const qint32 organRef = organRefOf(m_mainList->selectedItem());
    if (organRef == 0)
        return; // nothing chosen opens nothing
    OpenOrganisationEditor(organRef, m_mayEdit, this);
    fill();
    m_mainList->setSelectedItem(nullptr);
    m_mainList->setSelectedItem(m_mainList->findItem(QLatin1Char('?') + QString::number(organRef)));
}

void frmOrganisations::DelBtn_Click()
{
    for (int index = 1; index <= m_mainList->count();) {
        ctl::ListItem* item = m_mainList->itemAt(index);
        if (!item->isSelected()) {
            ++index;
            continue;
        }
        const qint32 organRef = organRefOf(item);
        if (organRef == 1) {
            // Every delete points its records back to this row: it stays.
            dlg::messageBox(QStringLiteral("This item cannot be deleted."), dlg::OkOnly | dlg::Information,
                            QStringLiteral("Confirm Deletion"));
            item->setSelected(false);
            ++index;
            continue;
        }
        if (dlg::messageBox(QStringLiteral("Okay to delete item '") + item->text() + QLatin1Char('\''),
                            dlg::YesNo | dlg::Question, QStringLiteral("Confirm Deletion"))
            != dlg::Yes) {
            item->setSelected(false);
            ++index;
            continue;
        }
        // A delete that failed was reported; its row stays and the run goes on with the next.
        if (!Organisation_Delete(organRef)) {
            item->setSelected(false);
            ++index;
            continue;
        }
        m_mainList->removeItem(item->key());
    }
    if (m_mainList->count() > 0)
        m_mainList->setSelectedItem(m_mainList->itemAt(1));
}

void frmOrganisations::RefBtn_Click()
{
    fill();
}

void frmOrganisations::keyPressEvent(QKeyEvent* event)
{
    // Enter opens the chosen organisation rather than closing the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        EditBtn_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmOrganisations::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mainList && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            if (m_delBtn->isEnabled())
                DelBtn_Click();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            EditBtn_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int OpenOrganisationEditor(qint32 organRef, bool edit, QWidget* parent)
{
    frmAddOrg* editor = SharedScreen<frmAddOrg>();
    editor->Form_Load();
    if (organRef > 0)
        Organisation_ShowOrganisation(*editor, organRef);
    if (edit)
        editor->EditBtn_Click();
    DialogResult = 0;
    dlg::showModal(editor);
    return DialogResult;
}

void RegisterOrganisations()
{
    RegisterTool(QStringLiteral("ID_Organisations"), [] {
        frmOrganisations* screen = SharedScreen<frmOrganisations>();
        screen->Form_Load();
        dlg::showModal(screen);
    });
}
