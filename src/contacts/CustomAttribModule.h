#pragma once
// Custom attributes and their values: what the screens call. Texts are bound further
// down, so they are passed on unquoted; duplicates are reported here.
#include "contacts/CustomAttribView.h"

#include <QString>
#include <QtGlobal>

class AttributeView;
namespace ctl {
class TreeView;
}

// AttributeSelectType
constexpr qint32 AttributeSingleSelect = 1;
constexpr qint32 AttributeMultiSelect = 2;
// AttributeSection: the sections a record may belong to (a mask in AppliesTo).
constexpr qint32 AttributeSectionContacts = 1;
// The security area of the attribute screens.
constexpr int CustomAttribArea = 120;

// Fills the tree with the attributes of a section ("!" + AttributeRef, bold) and their
// values ("?" + AttributeValueRef) in name order, every node expanded. A tree that shows
// pictures gives attributes 1 (single select) or 2 and values 6 (unticked).
void CustomAttrib_Show(ctl::TreeView& tree, qint32 section);
// Ticks (picture 7) the values stored for a record; unticks nothing.
void CustomAttrib_Get(ctl::TreeView& tree, qint32 appliesToRef, qint32 section);
// Replaces the record's stored values by the ticked values of the tree, in one transaction.
bool CustomAttrib_Store(const ctl::TreeView& tree, qint32 appliesToRef, qint32 section);
// New key; 0 for a duplicate (after its message); -1 on failure.
qint32 CustomAttrib_AddAttrib(const QString& name, qint32 selectType, qint32 appliesTo);
qint32 CustomAttrib_UpdateAttrib(qint32 attributeRef, const AttributeRecord& record, const AttributeRecord& shown);
qint32 CustomAttrib_AddAttribVal(const QString& value, qint32 attributeRef);
qint32 CustomAttrib_UpdateAttribVal(const QString& value, qint32 attributeRef, qint32 attributeValueRef);
// An attribute with its values and every record's ticks of them, in one transaction;
// true when deleted.
bool CustomAttrib_DelAttrib(qint32 attributeRef);
// A value with every record's ticks of it, in one transaction; true when deleted.
bool CustomAttrib_DelAttribVal(qint32 attributeValueRef);
// Fills the attribute dialog with the attribute; a key that matches none leaves it alone.
void CustomAttrib_ShowAttrib(AttributeView& dialog, qint32 attributeRef);
