/*
 * Lets the user pick holders of one role type by moving rows between two lists, then adds them as
 * staff nodes to a resource tree. SelectStaff runs Form_Load, Form_Setup and the modal showing in
 * that order, because Form_Load clears the target that Form_Setup stores. Showing another role
 * type empties the chosen list, so the rows written belong to the role type the combo box still
 * shows. Only ExitBtn_Click writes to the tree; closing the window any other way leaves it
 * unchanged.
 */
#include "contacts/frmSelectStaff.h"
#include "core/GlobalCode.h"

#include "contacts/ContactModule.h"
#include "core/FormSupport.h"
#include "courses/data/CourseModule.h"
#include "core/EventTreeKey.h"
#include "core/ResourceTree.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmSelectStaff::frmSelectStaff(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectStaff"));
    setWindowTitle(QStringLiteral("Select Staff"));

    RoleList = MakeDropList(this, QStringLiteral("RoleList"));
    NameDropList(RoleList, QStringLiteral("Role Type"));
    StaffAvail = Named(new ctl::ListView(this), QStringLiteral("StaffAvail"));
    StaffUsed = Named(new ctl::ListView(this), QStringLiteral("StaffUsed"));
    for (ctl::ListView* list : {StaffAvail, StaffUsed}) {
        list->setColumns({QStringLiteral("Contact")});
        list->setRootIsDecorated(false);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    auto* availLabel = MakeLabel(this, QStringLiteral("Label1"), QStringLiteral("Available Staff for Role Type:"),
                                 StaffAvail);
    Label3 = MakeLabel(this, QStringLiteral("Label3"), QStringLiteral("Staff:"), StaffUsed);
    const MoveButtons moves = MakeMoveButtons(this, QStringLiteral("AddTBtn"), QStringLiteral("RemTBtn"),
                                              QStringLiteral("ClearTBtn"));
    AddTBtn = moves.add;
    RemTBtn = moves.remove;
    ClearTBtn = moves.clear;
    ExitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("E&xit"));
    // Enter in a list presses no button behind the user's back.
    for (QPushButton* b : {AddTBtn, RemTBtn, ClearTBtn, ExitBtn})
        b->setAutoDefault(false);

    auto* lists = new QGridLayout;
    lists->addWidget(RoleList, 0, 0, 1, 3);
    lists->addWidget(availLabel, 1, 0);
    lists->addWidget(Label3, 1, 2);
    lists->addWidget(StaffAvail, 2, 0);
    lists->addLayout(moves.column, 2, 1);
    lists->addWidget(StaffUsed, 2, 2);
    lists->setRowStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ExitBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    SetTabOrder({RoleList, StaffAvail, AddTBtn, RemTBtn, ClearTBtn, StaffUsed, ExitBtn});
    ctl::nameControlsFromLabels(this);

    connect(RoleList, &QComboBox::currentIndexChanged, this, [this] { RoleList_Click(); });
    connect(AddTBtn, &QPushButton::clicked, this, [this] { AddTBtn_Click(); });
    connect(RemTBtn, &QPushButton::clicked, this, [this] { RemTBtn_Click(); });
    connect(ClearTBtn, &QPushButton::clicked, this, [this] { ClearTBtn_Click(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });
    // Each list is paired with the button that moves rows out of it, so a double-click sends a row
    // to the opposite list.
    PressOnDoubleClick(StaffAvail, AddTBtn);
    PressOnDoubleClick(StaffUsed, RemTBtn);
    resize(560, 400);
}

void frmSelectStaff::Form_Load()
{
    m_target = nullptr;
    Label3->setText(QStringLiteral("Staff:"));
    // Both lists are emptied first because RoleList_Click returns early when there is no role
    // type, which would leave the last use's rows showing.
    StaffAvail->clearItems();
    StaffUsed->clearItems();
    // Every role type, active or not; choosing the first lists its staff.
    const QSignalBlocker quiet(RoleList);
    Contact_FillRoleTypeList(*RoleList, true);
    // Called directly because the blocker holds back the combo box's signal until this method
    // returns; the staff are listed once, not while the role types are still being added.
    RoleList_Click();
}

void frmSelectStaff::Form_Setup(ctl::TreeView& target)
{
    m_target = &target;
}

void frmSelectStaff::RoleList_Click()
{
    if (RoleList->currentText().isEmpty())
        return;
    Label3->setText(RoleList->currentText() + QStringLiteral("(s) to employe:"));
    // The chosen staff belong to the role type shown: another one starts afresh.
    Course_FillStaffList(*StaffAvail, RoleList->currentData32());
    StaffUsed->clearItems();
}

void frmSelectStaff::AddTBtn_Click()
{
    MoveSelectedRows(*StaffAvail, *StaffUsed);
}

void frmSelectStaff::RemTBtn_Click()
{
    MoveSelectedRows(*StaffUsed, *StaffAvail);
}

void frmSelectStaff::ClearTBtn_Click()
{
    // With nothing chosen, the available list has lost no rows to this one, so it is not read
    // again.
    if (StaffUsed->count() == 0)
        return;
    WaitCursor wait;
    StaffUsed->clearItems();
    Course_FillStaffList(*StaffAvail, RoleList->currentData32());
}

void frmSelectStaff::ExitBtn_Click()
{
    // The tree is written before accept(), which ends in done() and lets the target go. With
    // nothing chosen, not even an empty role node is added.
    if (m_target && StaffUsed->count() > 0)
        writeStaff(*m_target);
    accept();
}

// Works from each selected node up to its event, makes sure the role node exists there, then adds
// the chosen contacts beneath it. With contacts 5 and 9 chosen and two nodes of event 12 selected,
// the first pass adds both contacts and the second finds them there and adds nothing.
void frmSelectStaff::writeStaff(ctl::TreeView& tree)
{
    const qint32 roleTypeRef = RoleList->currentData32();
    const QString roleName = RoleList->currentText();
    // Nodes added on the way are never selected, so the selection can be taken first.
    for (ctl::TreeNode* node : restree::SelectedNodes(tree)) {
        const restree::NodeKey event = restree::NodeKey::parse(restree::EventOf(node)->keyView());
        if (event.kind != restree::NodeKey::Kind::Event)
            continue; // a top node that names no event
        // The key holds the event as well as the role type, so the same role under two events gets
        // two separate nodes.
        const restree::NodeKey roleNode = restree::NodeKey::role(roleTypeRef, event.eventRef);
        const QString roleKey = roleNode.text();
        // A role node already there is refused and used as it is; without the event's
        // staff group nothing can be added under it.
        try {
            tree.addNode(roleNode.parentKey().text(), roleKey, roleName, ImgRoleType);
        } catch (const ctl::ControlError&) {
        }
        // The lookup decides, not the exception: it finds a node just added as well as one that
        // was already there.
        if (!tree.findNode(roleKey))
            continue;
        for (ctl::ListItem* row : StaffUsed->items()) {
            qint32 contactRef = 0;
            // A row whose key yields no contact number cannot form a staff key and is passed over.
            if (!KeyNumber(row->key(), contactRef))
                continue;
            const QString staffKey = restree::NodeKey::staff(contactRef, roleTypeRef, event.eventRef).text();
            // Tested first because addNode throws on a key already in the tree, and here that
            // would end the whole write with the remaining staff and events undone.
            if (!tree.findNode(staffKey))
                tree.addNode(roleKey, staffKey, row->text(), ImgUser);
        }
    }
}

void frmSelectStaff::done(int result)
{
    // The picker is shared and outlives this showing, so a kept pointer would still lead to the
    // last opener's tree.
    m_target = nullptr;
    QDialog::done(result);
}

void SelectStaff(ctl::TreeView& masterResourceList)
{
    frmSelectStaff* picker = SharedScreen<frmSelectStaff>();
    picker->Form_Load();
    picker->Form_Setup(masterResourceList);
    dlg::showModal(picker);
}
