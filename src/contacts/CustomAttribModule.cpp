/*
 * The screens' way to custom attributes: calls go on to the ADO_ functions, and what the user must
 * be told is added on the way back. Adding and updating pass their result through ReportDuplicate
 * with a message and a title, and storing passes through ToldIfMissing. The other calls hand on
 * what they get, without a message of their own.
 */
#include "contacts/CustomAttribModule.h"

#include "contacts/CustomAttribODBC.h"
#include "core/MiscODBC.h"
#include "platform/dialogs/Dialogs.h"

namespace {

// A name clash reads the same whether it came from adding or from updating; the title passed
// beside it tells the two apart.
const QString kAttribExists = QStringLiteral("Attribute already exists in database.");
const QString kValueExists = QStringLiteral("Attribute Value already exists for this Attribute.");

} // namespace

void CustomAttrib_Show(ctl::TreeView& tree, qint32 section)
{
    ADO_CustomAttrib_Show(tree, section);
}

void CustomAttrib_Get(ctl::TreeView& tree, qint32 appliesToRef, qint32 section)
{
    ADO_CustomAttrib_Get(tree, appliesToRef, section);
}

bool CustomAttrib_Store(const ctl::TreeView& tree, qint32 appliesToRef, qint32 section)
{
    return ToldIfMissing(ADO_CustomAttrib_Store(tree, appliesToRef, section), QStringLiteral("Update Contact"));
}

qint32 CustomAttrib_AddAttrib(const QString& name, qint32 selectType, qint32 appliesTo)
{
    return ReportDuplicate(ADO_CustomAttrib_AddAttrib(name, selectType, appliesTo), kAttribExists,
                           QStringLiteral("Add Attribute"));
}

// shown holds the values as the screen displayed them, record those to be saved; the update is
// built from both, so swapping them would write the old values.
qint32 CustomAttrib_UpdateAttrib(qint32 attributeRef, const AttributeRecord& record, const AttributeRecord& shown)
{
    return ReportDuplicate(ADO_CustomAttrib_UpdateAttrib(attributeRef, record, shown), kAttribExists,
                           QStringLiteral("Update Attribute"));
}

qint32 CustomAttrib_AddAttribVal(const QString& value, qint32 attributeRef)
{
    return ReportDuplicate(ADO_CustomAttrib_AddAttribVal(value, attributeRef), kValueExists,
                           QStringLiteral("Add Attribute Value"));
}

// attributeRef only narrows the duplicate check to one attribute; attributeValueRef names the row
// that changes.
qint32 CustomAttrib_UpdateAttribVal(const QString& value, qint32 attributeRef, qint32 attributeValueRef)
{
    return ReportDuplicate(ADO_CustomAttrib_UpdateAttribVal(value, attributeRef, attributeValueRef), kValueExists,
                           QStringLiteral("Update Attribute Value"));
}

bool CustomAttrib_DelAttrib(qint32 attributeRef)
{
    return ADO_CustomAttrib_DelAttrib(attributeRef);
}

bool CustomAttrib_DelAttribVal(qint32 attributeValueRef)
{
    return ADO_CustomAttrib_DelAttribVal(attributeValueRef);
}

void CustomAttrib_ShowAttrib(AttributeView& dialog, qint32 attributeRef)
{
    ADO_CustomAttrib_ShowAttrib(dialog, attributeRef);
}
