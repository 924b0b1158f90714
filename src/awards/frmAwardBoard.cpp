/*
 * Lists the organisations with a checkbox each and writes the ticks back as their award body
 * flags. The constructor fills the list and enables the update button only for a complete list and
 * a user with the right to write. UpdateBtn_Click then stores the ticks and closes the dialog.
 */
#include "awards/frmAwardBoard.h"

#include "core/FormSupport.h"
#include "core/RightsAreas.h"
#include "organisations/OrganisationODBC.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool mayWrite()
{
    return GetSecurityRight(RightsArea::Organisations) >= 3;
}

} // namespace

frmAwardBoard::frmAwardBoard(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAwardBoard"));
    setWindowTitle(QStringLiteral("Check organisations which are also award boards"));
    MainList = Named(new ctl::ListView(this), QStringLiteral("MainList"));
    MainList->setColumns({QStringLiteral("Organisation")});
    MainList->setCheckboxes(true);
    MainList->setAccessibleName(QStringLiteral("Organisations"));
    UpdateBtn = MakeButton(this, QStringLiteral("UpdateBtn"), QStringLiteral("&Update and Exit"));
    UpdateBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(UpdateBtn);
    auto* main = new QVBoxLayout(this);
    main->addWidget(MainList, 1);
    main->addLayout(buttons);
    ctl::nameControlsFromLabels(this);
    connect(UpdateBtn, &QPushButton::clicked, this, [this] { UpdateBtn_Click(); });

    // A list that stopped short would clear the flags of the organisations it never read.
    const bool whole = ADO_Organisations_GetAll(*MainList);
    UpdateBtn->setEnabled(whole && mayWrite());
    // Every organisation's whole name, and as many of them as the screen holds.
    OpenToShowList(this, MainList, MainList->count());
}

bool frmAwardBoard::UpdateBtn_Click()
{
    // Called directly, the method bypasses the button, so the button's state is tested as well: it
    // carries the result of the full read. The right is asked again at the moment of writing.
    if (!UpdateBtn->isEnabled() || !mayWrite())
        return false;
    // On failure the dialog stays open with its ticks, so the user can try again.
    if (!ADO_Organisations_SetAwardFlag(*MainList))
        return false;
    accept();
    return true;
}

void RegisterAwardBoard()
{
    RegisterTool(QStringLiteral("ID_AwardBoard"), [] {
        // Built afresh for each use, so the list and the right are read anew; it lives on the
        // stack until the modal run ends.
        frmAwardBoard screen;
        dlg::showModal(&screen);
    });
}
