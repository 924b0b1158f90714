#pragma once
// What the facility loading needs of the facility editor (frmFacilities): each control by its name.
#include "platform/controls/Controls.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>

class FacilityEditorView {
public:
    virtual ~FacilityEditorView() = default;
    // The data-changed flag; the fields' change handlers set it.
    virtual bool Warn() const = 0;
    virtual void setWarn(bool warn) = 0;
    virtual QAbstractButton& AddBtn() = 0;
    // The key of the facility shown, which the save updates; 0 while adding.
    virtual qint32 AddBtnTag() const = 0;
    virtual void setAddBtnTag(qint32 facilityRef) = 0;
    virtual QLineEdit& FacName() = 0;
    virtual QLineEdit& RefName() = 0;
    virtual QPlainTextEdit& Description() = 0;
    virtual QLineEdit& Rate() = 0;
    // Organisations, item data OrganRef.
    virtual ctl::ComboBox& OrganList() = 0;
};
