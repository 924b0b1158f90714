/*
 * Sets up the attribute value dialog and saves its one name field as a new or renamed value of
 * AttributeRef.
 */
#include "contacts/frmAddAttributeVal.h"

#include "contacts/CustomAttribModule.h"
#include "core/GlobalCode.h"

#include <QLineEdit>
#include <QPushButton>

frmAddAttributeVal::frmAddAttributeVal(QWidget* parent) : AttributeNameDialog(parent)
{
    setObjectName(QStringLiteral("frmAddAttributeVal"));
    setWindowTitle(QStringLiteral("Add Attribute Value to "));
    layOut(nullptr);
    setTabOrder(AttribName, AddBtn);
    setTabOrder(AddBtn, CanBtn);
    Form_Load();
}

bool frmAddAttributeVal::saveRecord()
{
    const QString name = AttribName->text();
    // AttributeRef must be set before this runs, as both calls pass it on. An empty AddBtnTag adds
    // a value, otherwise the tag is the key of the value being renamed.
    DialogResult = AddBtnTag.isEmpty() ? CustomAttrib_AddAttribVal(name, AttributeRef)
                                       : CustomAttrib_UpdateAttribVal(name, AttributeRef, AddBtnTag.toInt());
    return DialogResult >= 1;
}
