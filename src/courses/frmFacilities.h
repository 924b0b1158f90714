#pragma once
// "Define a Facility": one row of Facilities, in the design shared with the venue editor.
#include "courses/VenueFacilityEditor.h"

class frmFacilities : public VenueFacilityEditor {
    Q_OBJECT
public:
    explicit frmFacilities(QWidget* parent = nullptr);
};

// A fresh facility editor opened as the opening says; DialogResult after it has closed.
int OpenFacilityEditor(const ResourceOpening& opening, QWidget* parent = nullptr);
