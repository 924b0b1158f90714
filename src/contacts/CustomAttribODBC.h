#pragma once
// The SQL of custom attributes: the attribute tables and the values applied to records.
#include "contacts/CustomAttribView.h"

#include <QList>
#include <QString>

class AttributeView;
namespace ctl {
class TreeView;
}

// One ticked value as the tree holds it: the attribute from the parent node's key, the
// value from the node's own.
struct AppliedAttribute {
    qint32 attributeRef;
    qint32 attributeValueRef;
};
// The ticked value nodes of an attribute tree, first to last.
QList<AppliedAttribute> TickedAttributes(const ctl::TreeView& tree);

void ADO_CustomAttrib_Show(ctl::TreeView& tree, qint32 section);
void ADO_CustomAttrib_Get(ctl::TreeView& tree, qint32 appliesToRef, qint32 section);
bool ADO_CustomAttrib_Store(const ctl::TreeView& tree, qint32 appliesToRef, qint32 section);
qint32 ADO_CustomAttrib_AddAttrib(const QString& name, qint32 selectType, qint32 appliesTo);
// Writes only the fields where record differs from shown, the attribute as the person saw it.
qint32 ADO_CustomAttrib_UpdateAttrib(qint32 attributeRef, const AttributeRecord& record, const AttributeRecord& shown);
qint32 ADO_CustomAttrib_AddAttribVal(const QString& value, qint32 attributeRef);
qint32 ADO_CustomAttrib_UpdateAttribVal(const QString& value, qint32 attributeRef, qint32 attributeValueRef);
bool ADO_CustomAttrib_DelAttrib(qint32 attributeRef);
bool ADO_CustomAttrib_DelAttribVal(qint32 attributeValueRef);
void ADO_CustomAttrib_ShowAttrib(AttributeView& dialog, qint32 attributeRef);
