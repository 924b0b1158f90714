/*
 * Configures ResourcePicker for venues through one constant; opening it hands the shared screen
 * and the caller's tree to RunResourcePicker.
 */
#include "events/frmSelectVenues.h"

#include "courses/data/CourseODBC.h"
#include "shell/ScreenRegistry.h"

namespace {

const ResourcePickerKind kVenues{"frmSelectVenues", "Select Venues", "Venues", "V", "Venue", 4, ImgVenue};

} // namespace

frmSelectVenues::frmSelectVenues(QWidget* parent) : ResourcePicker(kVenues, parent) {}

void SelectVenues(ctl::TreeView& masterResourceList)
{
    RunResourcePicker(*SharedScreen<frmSelectVenues>(), masterResourceList);
}
