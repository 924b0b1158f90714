#pragma once
// The attribute dialog as the attribute procedures fill it (frmAddAttribute).
#include <QString>

class QLineEdit;
class QRadioButton;
namespace ctl {
class ListView;
}

class AttributeView {
public:
    virtual ~AttributeView() = default;
    virtual QLineEdit& AttribName() = 0;
    // Sections with a tick box each; an item's tag is its AttributeSection value.
    virtual ctl::ListView& ApplyList() = 0;
    // 0 "Single Select Attribute", 1 "Multi-Select Attribute".
    virtual QRadioButton& SelectOpt(int index) = 0;
    // The attribute being edited; empty when adding.
    virtual void setAddBtnTag(const QString& tag) = 0;
    // The fields now hold the stored attribute: what a later save compares with.
    virtual void RecordShown() {}
};

// An attribute's own fields, as its dialog shows and saves them.
struct AttributeRecord {
    QString name;
    qint32 selectType = 1; // AttributeSingleSelect or AttributeMultiSelect
    qint32 appliesTo = 0;  // a mask of AttributeSection values
};
