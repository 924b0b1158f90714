#pragma once
// The facility picker "Select Facilities": facilities booked under the selected events of a
// master tree.
#include "events/ResourcePicker.h"

class frmSelectFacilities : public ResourcePicker {
    Q_OBJECT
public:
    explicit frmSelectFacilities(QWidget* parent = nullptr);
    ctl::ListView& FacAvail() const { return Avail(); }
    ctl::ListView& FacUsed() const { return Used(); }
};

// Opens the shared facility picker on the opener's master tree and returns when it closes.
void SelectFacilities(ctl::TreeView& masterResourceList);
