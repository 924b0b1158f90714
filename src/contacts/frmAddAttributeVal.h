#pragma once
// The value dialog: one value of an attribute, added or renamed.
#include "contacts/AttributeNameDialog.h"

class frmAddAttributeVal : public AttributeNameDialog {
    Q_OBJECT
public:
    explicit frmAddAttributeVal(QWidget* parent = nullptr);
    // The attribute the value belongs to (the form's tag).
    qint32 AttributeRef = 0;

protected:
    bool saveRecord() override;
};
