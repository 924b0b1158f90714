/*
 * Shows custom attributes and their values as a two-level tree, attributes on top and their values
 * beneath. The handlers tell the two apart by whether the selected node has a parent, then open
 * the matching dialog or call the matching delete. Dialogs report through the globals DialogResult
 * and DialogResultText, from which the tree is updated in place instead of being read again.
 * Form_Load has to run before each showing, because it fills the tree and sets the button states
 * and the view-only tag that the handlers rely on.
 */
#include "contacts/frmCustomAttributes.h"

#include "contacts/CustomAttribModule.h"
#include "contacts/frmAddAttribute.h"
#include "contacts/frmAddAttributeVal.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"
#include "shell/UsersModule.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Node keys are one prefix character followed by the number: "!12" for attribute 12 and "?12" for
// value 12, both read as 12. The prefix keeps an attribute and a value with the same number apart,
// so the node's level must decide which one is meant. Text that is no number gives 0, and the node
// must not be null.
qint32 keyNumber(const ctl::TreeNode* node)
{
    return node->key().mid(1).toInt();
}

} // namespace

frmCustomAttributes::frmCustomAttributes(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCustomAttributes"));
    setWindowTitle(QStringLiteral("Custom Attributes"));
    AttribList = Named(new ctl::TreeView(this), QStringLiteral("AttribList"));
    AttribList->setHeaderHidden(true);
    AttribList->setHasPictures(false);
    AttribList->setAccessibleName(QStringLiteral("Custom Attributes"));
    AddAttribBtn = MakeButton(this, QStringLiteral("AddAttribBtn"), QStringLiteral("&New Attribute"));
    AddValBtn = MakeButton(this, QStringLiteral("AddValBtn"), QStringLiteral("New &Value"));
    EditBtn = MakeButton(this, QStringLiteral("EditBtn"), QStringLiteral("&Edit"));
    DelBtn = MakeButton(this, QStringLiteral("DelBtn"), QStringLiteral("&Delete"));
    RefBtn = MakeButton(this, QStringLiteral("RefBtn"), QStringLiteral("&Refresh"));
    ExitBtn = MakeButton(this, QStringLiteral("ExitBtn"), QStringLiteral("E&xit"));
    // Enter in the tree opens the selected node, never a default button.
    for (QPushButton* b : {AddAttribBtn, AddValBtn, EditBtn, DelBtn, RefBtn, ExitBtn})
        b->setAutoDefault(false);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {AddAttribBtn, AddValBtn, EditBtn, DelBtn, RefBtn})
        buttons->addWidget(b);
    // The stretch takes up the spare height and so holds Exit at the bottom, away from the editing
    // buttons.
    buttons->addStretch(1);
    buttons->addWidget(ExitBtn);
    auto* main = new QHBoxLayout(this);
    main->addWidget(AttribList, 1);
    main->addLayout(buttons);
    resize(480, 360);

    connect(AddAttribBtn, &QPushButton::clicked, this, [this] { AddAttribBtn_Click(); });
    connect(AddValBtn, &QPushButton::clicked, this, [this] { AddValBtn_Click(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtn_Click(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtn_Click(); });
    connect(RefBtn, &QPushButton::clicked, this, [this] { RefBtn_Click(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtn_Click(); });
    // Double-clicking shares the handler of the edit button, so it follows the same view-only
    // rule.
    connect(AttribList, &ctl::TreeView::itemDoubleClicked, this, [this] { EditBtn_Click(); });
    connect(AttribList, &ctl::TreeView::keyDown, this, [this](int key) { AttribList_KeyDown(key); });
}

void frmCustomAttributes::Form_Load()
{
    RefBtn_Click();
    SetButtonsByRights();
}

// Levels below 2 can only view, 2 also adds, 3 to 8 also edit, and 9 alone deletes. The single
// space put in EditBtnTag is the state EditBtn_Click tests, so caption and tag must change
// together.
void frmCustomAttributes::SetButtonsByRights()
{
    const int level = GetSecurityRight(CustomAttribArea);
    AddAttribBtn->setEnabled(level >= 2);
    AddValBtn->setEnabled(level >= 2);
    const bool edit = level >= 3;
    EditBtn->setText(edit ? QStringLiteral("&Edit") : QStringLiteral("&View"));
    EditBtnTag = edit ? QString() : QStringLiteral(" ");
    DelBtn->setEnabled(level == 9);
}

// Keys reach this handler whatever the buttons' state, so Delete tests the button first; otherwise
// the key would get round the right to delete.
void frmCustomAttributes::AttribList_KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        EditBtn_Click();
    else if (key == Qt::Key_Delete && DelBtn->isEnabled())
        DelBtn_Click();
}

void frmCustomAttributes::RefBtn_Click()
{
    // Shown until the function returns, which covers the reading of the tree.
    WaitCursor wait;
    CustomAttrib_Show(*AttribList, AttributeSectionContacts);
}

void frmCustomAttributes::ExitBtn_Click()
{
    close();
}

void frmCustomAttributes::AddAttribBtn_Click()
{
    // Cleared beforehand so that a result left by an earlier dialog is not taken for a new
    // attribute when this one is cancelled.
    DialogResult = 0;
    frmAddAttribute dialog(this);
    dlg::showModal(&dialog);
    if (DialogResult == 0)
        return;
    // Added without a parent key, which puts it at the top level, where the other handlers take it
    // for an attribute.
    ctl::TreeNode* node = AttribList->addNode(QString(), QLatin1Char('!') + QString::number(DialogResult),
                                              DialogResultText);
    node->setBold(true);
    AttribList->setSelectedNode(node);
    AttribList->scrollToItem(node);
}

void frmCustomAttributes::AddValBtn_Click()
{
    ctl::TreeNode* selected = AttribList->selectedNode();
    if (AttribList->nodeCount() == 0 || !selected)
        return;
    // A value can be added from the attribute itself or from any of its values. With value "?7"
    // beneath attribute "!3" selected, the parent is used and AttributeRef becomes 3, so the new
    // value ends up beside the selected one.
    ctl::TreeNode* attribute = selected->parentNode() ? selected->parentNode() : selected;
    DialogResult = 0;
    frmAddAttributeVal dialog(this);
    dialog.setWindowTitle(dialog.windowTitle() + attribute->text());
    dialog.AttributeRef = keyNumber(attribute);
    dlg::showModal(&dialog);
    if (DialogResult == 0)
        return;
    // The attribute's key is passed as the parent, placing the value beneath it.
    AttribList->addNode(attribute->key(), QLatin1Char('?') + QString::number(DialogResult), DialogResultText);
}

void frmCustomAttributes::EditBtn_Click()
{
    ctl::TreeNode* selected = AttribList->selectedNode();
    if (AttribList->nodeCount() == 0 || !selected)
        return;
    const bool viewOnly = EditBtnTag == QLatin1String(" ");
    DialogResult = 0;
    // No parent means an attribute. Its dialog is filled from storage by CustomAttrib_ShowAttrib,
    // while the value dialog below gets its text from the tree node.
    if (!selected->parentNode()) {
        frmAddAttribute dialog(this);
        CustomAttrib_ShowAttrib(dialog, keyNumber(selected));
        dialog.AddBtn->setText(QStringLiteral("&Update"));
        if (viewOnly)
            dialog.setViewOnly();
        // Clearing the flag comes after the fields are filled, so that loading does not count as a
        // change by the user.
        dialog.setWarn(false);
        dlg::showModal(&dialog);
    } else {
        frmAddAttributeVal dialog(this);
        dialog.setWindowTitle(selected->text());
        // The qualified name picks the member declared in AttributeNameDialog, whatever the
        // derived dialog itself calls AttribName.
        dialog.AttributeNameDialog::AttribName->setText(selected->text());
        dialog.AttributeRef = keyNumber(selected->parentNode());
        dialog.AddBtn->setText(QStringLiteral("&Update"));
        // The tag carries the number of the value being edited; the add path above leaves it
        // alone.
        dialog.AddBtnTag = QString::number(keyNumber(selected));
        if (viewOnly)
            dialog.setViewOnly();
        dialog.setWarn(false);
        dlg::showModal(&dialog);
    }
    // A dialog closed without a result leaves the 0 set above, and the node keeps its text.
    if (DialogResult != 0)
        selected->setText(DialogResultText);
}

void frmCustomAttributes::DelBtn_Click()
{
    ctl::TreeNode* selected = AttribList->selectedNode();
    if (AttribList->nodeCount() == 0 || !selected)
        return;
    if (dlg::messageBox(QStringLiteral("Okay to delete item '") + selected->text() + QLatin1Char('\''),
                        dlg::YesNo | dlg::Question, QStringLiteral("Confirm Deletion"))
        != dlg::Yes)
        return;
    // The parent decides which delete is called, since the number alone could mean either an
    // attribute or a value.
    const bool deleted = selected->parentNode() ? CustomAttrib_DelAttribVal(keyNumber(selected))
                                                : CustomAttrib_DelAttrib(keyNumber(selected));
    if (!deleted)
        return;
    // The node goes only after the stored entry has gone, so a refused delete leaves the tree
    // matching the data. The selected pointer is not used after this point.
    AttribList->removeNode(selected->key());
    // Removing the last attribute leaves no first node to select, hence the count test.
    if (AttribList->topLevelItemCount() > 0) {
        ctl::TreeNode* first = ctl::TreeView::asNode(AttribList->topLevelItem(0));
        AttribList->setSelectedNode(first);
        AttribList->scrollToItem(first);
    }
}

void RegisterCustomAttributes()
{
    // The instance is shared, so Form_Load runs at each opening to pick up current data and rights
    // before the modal display.
    RegisterTool(QStringLiteral("ID_CustomAttributes"), [] {
        frmCustomAttributes* screen = SharedScreen<frmCustomAttributes>();
        screen->Form_Load();
        dlg::showModal(screen);
    });
}
