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

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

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
    m_list = MakeListScreen(this, nullptr,
                            {[this] { AddBtn_Click(); }, [this] { EditBtn_Click(); }, [this] { DelBtn_Click(); },
                             [this] { RefBtn_Click(); }});
    m_list.mainList->setAccessibleName(QStringLiteral("Organisations"));
    resize(520, 420);
}

void frmOrganisations::Form_Load()
{
    m_list.mainList->setColumns({QStringLiteral("Organisations")});
    fill();
    ApplyUserRights();
}

void frmOrganisations::fill()
{
    FillListViewByKind(kOrganisationsKind, *m_list.mainList);
}

void frmOrganisations::ApplyUserRights()
{
    const int level = GetSecurityRight(OrganisationArea);
    m_list.addBtn->setEnabled(level >= 2);
    m_mayEdit = level >= 3;
    m_list.editBtn->setText(m_mayEdit ? QStringLiteral("&Edit") : QStringLiteral("&View"));
    m_list.delBtn->setEnabled(level == 9);
}

void frmOrganisations::AddBtn_Click()
{
    OpenOrganisationEditor(0, true, this);
    fill();
}

void frmOrganisations::EditBtn_Click()
{
    const qint32 organRef = organRefOf(m_list.mainList->selectedItem());
    if (organRef == 0)
        return; // nothing chosen opens nothing
    OpenOrganisationEditor(organRef, m_mayEdit, this);
    fill();
    m_list.mainList->setSelectedItem(nullptr);
    m_list.mainList->setSelectedItem(m_list.mainList->findItem(QLatin1Char('?') + QString::number(organRef)));
}

void frmOrganisations::DelBtn_Click()
{
    DeleteSelectedRows(
        *m_list.mainList,
        [](ctl::ListItem* item) {
            // A delete that failed was reported; the run ends there, that row and the later
            // ones left as they are.
            return Organisation_Delete(organRefOf(item)) ? RowDeletion::Deleted : RowDeletion::Stop;
        },
        [](ctl::ListItem* item) {
            if (organRefOf(item) != 1)
                return false;
            // Every delete points its records back to this row: it stays.
            dlg::messageBox(QStringLiteral("This item cannot be deleted."), dlg::OkOnly | dlg::Information,
                            QStringLiteral("Confirm Deletion"));
            return true;
        });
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

namespace {

// The organisation editors open now, the outermost first.
QList<QPointer<frmAddOrg>>& openEditors()
{
    static QList<QPointer<frmAddOrg>> editors;
    return editors;
}

} // namespace

int OpenOrganisationEditor(qint32 organRef, bool edit, QWidget* parent)
{
    // The editor can be reached again from a screen it opened (a contact's "Edit Organisation").
    // An editor already open on the organisation stays as it stands: it waits behind the modal
    // screen that asks, so the user is told where it is; any other opening gets an editor of
    // its own, so none is ever reloaded under the user.
    if (organRef > 0) {
        for (const QPointer<frmAddOrg>& open : std::as_const(openEditors())) {
            if (open && open->isVisible() && open->ShownOrganisation() == organRef) {
                dlg::messageBox(QStringLiteral("This Organisation is already open in the window behind this one."),
                                dlg::OkOnly | dlg::Information, QStringLiteral("Edit Organisation"));
                DialogResult = 0;
                return 0;
            }
        }
    }
    QPointer<frmAddOrg> editor = new frmAddOrg(parent);
    openEditors().append(editor);
    if (organRef > 0)
        Organisation_ShowOrganisation(*editor, organRef);
    if (edit)
        editor->EditBtn_Click();
    DialogResult = 0;
    dlg::showModal(editor);
    openEditors().removeAll(editor);
    delete editor.data();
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
