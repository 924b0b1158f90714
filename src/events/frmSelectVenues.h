#pragma once
// The venue picker "Select Venues": venues booked under the selected events of a master tree.
#include "events/ResourcePicker.h"

class frmSelectVenues : public ResourcePicker {
    Q_OBJECT
public:
    explicit frmSelectVenues(QWidget* parent = nullptr);
    ctl::ListView& VenueAvail() const { return Avail(); }
    ctl::ListView& VenueUsed() const { return Used(); }
};

// Opens the shared venue picker on the opener's master tree and returns when it closes.
void SelectVenues(ctl::TreeView& masterResourceList);
