#pragma once
// "Define a Venue": one row of Venues, in the design shared with the facility editor.
#include "courses/VenueFacilityEditor.h"

class frmVenues : public VenueFacilityEditor {
    Q_OBJECT
public:
    explicit frmVenues(QWidget* parent = nullptr);
};

// A fresh venue editor opened as the opening says; DialogResult after it has closed.
int OpenVenueEditor(const ResourceOpening& opening, QWidget* parent = nullptr);
