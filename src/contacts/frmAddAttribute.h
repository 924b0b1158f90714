#pragma once
// The attribute dialog: an attribute's name, select type and the sections it applies to.
#include "contacts/AttributeNameDialog.h"
#include "contacts/CustomAttribView.h"

class frmAddAttribute : public AttributeNameDialog, public AttributeView {
    Q_OBJECT
public:
    explicit frmAddAttribute(QWidget* parent = nullptr);
    void setViewOnly() override;

    QRadioButton* SelectOptBtn[2] = {};
    ctl::ListView* ApplyListView = nullptr;

    // ---- AttributeView
    QLineEdit& AttribName() override { return *AttributeNameDialog::AttribName; }
    ctl::ListView& ApplyList() override { return *ApplyListView; }
    QRadioButton& SelectOpt(int index) override { return *SelectOptBtn[index]; }
    void setAddBtnTag(const QString& tag) override { AddBtnTag = tag; }
    void RecordShown() override { m_shown = gatherRecord(); }

protected:
    bool saveRecord() override;

private:
    // The fields as they stand; the shown copy and a save both come from here.
    AttributeRecord gatherRecord() const;
    AttributeRecord m_shown; // as loaded: a save writes only the fields that differ
};
