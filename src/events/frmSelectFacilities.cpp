/*
 * Supplies the facility settings to the general ResourcePicker and runs the shared picker on the
 * caller's tree; the picking itself is done by the base class.
 */
#include "events/frmSelectFacilities.h"

#include "courses/data/CourseODBC.h"
#include "shell/ScreenRegistry.h"

namespace {

const ResourcePickerKind kFacilities{
    "frmSelectFacilities", "Select Facilities", "Facilities", "F", "Fac", 5, ImgFacility};

} // namespace

frmSelectFacilities::frmSelectFacilities(QWidget* parent) : ResourcePicker(kFacilities, parent) {}

void SelectFacilities(ctl::TreeView& masterResourceList)
{
    RunResourcePicker(*SharedScreen<frmSelectFacilities>(), masterResourceList);
}
