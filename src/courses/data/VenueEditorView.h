#pragma once
// What the venue loading needs of the venue editor (frmVenues): each control by its name.
#include "platform/controls/Controls.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>

class VenueEditorView {
public:
    virtual ~VenueEditorView() = default;
    // The data-changed flag; the fields' change handlers set it.
    virtual bool Warn() const = 0;
    virtual void setWarn(bool warn) = 0;
    virtual QAbstractButton& AddBtn() = 0;
    // The key of the venue shown, which the save updates; 0 while adding.
    virtual qint32 AddBtnTag() const = 0;
    virtual void setAddBtnTag(qint32 venueRef) = 0;
    // The venue's name (the Description column).
    virtual QLineEdit& VenueName() = 0;
    virtual QLineEdit& RefName() = 0;
    // The venue's notes (the Notes column).
    virtual QPlainTextEdit& Description() = 0;
    virtual QLineEdit& Rate() = 0;
    // Organisations, item data OrganRef.
    virtual ctl::ComboBox& OrganList() = 0;
};
