/*
 * Builds the dialog for one custom attribute and turns its fields into an AttributeRecord that is
 * added or updated. AttributeView exposes the fields so that a stored attribute can be put into
 * them, and RecordShown then keeps a copy in m_shown. saveRecord gathers the fields again, refuses
 * a record with no section, and adds or updates depending on whether AddBtnTag is empty. The
 * outcome is left in DialogResult.
 */
#include "contacts/frmAddAttribute.h"

#include "contacts/CustomAttribModule.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"
#include "platform/dialogs/Dialogs.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmAddAttribute::frmAddAttribute(QWidget* parent) : AttributeNameDialog(parent)
{
    setObjectName(QStringLiteral("frmAddAttribute"));
    setWindowTitle(QStringLiteral("Add Attribute"));
    auto* middle = new QWidget(this);
    auto* select = Named(new QGroupBox(middle), QStringLiteral("SelectFrame"));
    auto* selectLayout = new QVBoxLayout(select);
    const QString captions[2] = {QStringLiteral("Single Select Attribute"), QStringLiteral("Multi-Select Attribute")};
    // Both buttons share the group box as parent, so Qt keeps just one of them checked. The
    // clicked signal fires for a person's click and not for setChecked, so filling the dialog from
    // code marks no change here.
    for (int i = 0; i < 2; ++i) {
        SelectOptBtn[i] = Named(new QRadioButton(captions[i], select), QStringLiteral("SelectOpt_%1").arg(i));
        selectLayout->addWidget(SelectOptBtn[i]);
        connect(SelectOptBtn[i], &QRadioButton::clicked, this, [this] { setWarn(true); });
    }
    SelectOptBtn[0]->setChecked(true);
    ApplyListView = Named(new ctl::ListView(middle), QStringLiteral("ApplyList"));
    auto* applyLbl = MakeLabel(middle, QStringLiteral("ApplyLbl"), QStringLiteral("Applies to:"), ApplyListView);
    ApplyListView->setHeaderHidden(true);
    ApplyListView->setColumns({QStringLiteral("Section")});
    ApplyListView->setCheckboxes(true);
    ApplyListView->setRootIsDecorated(false);
    ApplyListView->setAccessibleName(QStringLiteral("Applies to"));
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->addWidget(select);
    middleLayout->addWidget(applyLbl);
    middleLayout->addWidget(ApplyListView, 1);
    layOut(middle);
    setTabOrder(AttributeNameDialog::AttribName, SelectOptBtn[0]);
    setTabOrder(SelectOptBtn[0], SelectOptBtn[1]);
    setTabOrder(SelectOptBtn[1], ApplyListView);
    setTabOrder(ApplyListView, AddBtn);
    setTabOrder(AddBtn, CanBtn);
    connect(ApplyListView, &ctl::ListView::itemCheck, this, [this] { setWarn(true); });

    // Form_Load
    ctl::ListItem* contacts = ApplyListView->addItem(QString(), QStringLiteral("Contacts"));
    contacts->setTag(AttributeSectionContacts);
    contacts->setChecked(false);
    ApplyListView->setSelectedItem(contacts);
    Form_Load();
}

void frmAddAttribute::setViewOnly()
{
    AttributeNameDialog::setViewOnly();
    SelectOptBtn[0]->setEnabled(false);
    SelectOptBtn[1]->setEnabled(false);
    ApplyListView->setEnabled(false);
}

AttributeRecord frmAddAttribute::gatherRecord() const
{
    AttributeRecord r;
    r.name = AttributeNameDialog::AttribName->text();
    r.selectType = SelectOptBtn[0]->isChecked() ? AttributeSingleSelect : AttributeMultiSelect;
    // Each tag is a separate bit of the section mask, so adding the ticked tags gives the same
    // number as combining them with OR. With nothing ticked the sum stays 0, which saveRecord
    // refuses.
    for (ctl::ListItem* item : ApplyListView->items()) {
        if (item->isChecked())
            r.appliesTo += item->tag().toInt();
    }
    return r;
}

bool frmAddAttribute::saveRecord()
{
    const AttributeRecord r = gatherRecord();
    if (r.appliesTo == 0) {
        dlg::messageBox(QStringLiteral("Attribute must apply to at least one section."), dlg::OkOnly,
                        QStringLiteral("Form not complete"));
        return false;
    }
    // An update passes m_shown along so that only the differing fields are written.
    DialogResult = AddBtnTag.isEmpty() ? CustomAttrib_AddAttrib(r.name, r.selectType, r.appliesTo)
                                       : CustomAttrib_UpdateAttrib(AddBtnTag.toInt(), r, m_shown);
    if (DialogResult < 1)
        return false;
    // The stored state is now what was just saved, so a further save from the same dialog must
    // compare with this record and not with the one first loaded.
    m_shown = r;
    return true;
}
