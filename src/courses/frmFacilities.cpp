/*
 * Sets up the shared venue and facility editor for facilities by passing its constructor the form
 * name, the heading, the name field and the functions that show, add and update a facility.
 */
#include "courses/frmFacilities.h"

#include "courses/data/CourseModule.h"

frmFacilities::frmFacilities(QWidget* parent)
    : VenueFacilityEditor({"frmFacilities", "Define a Facility (e.g. OHP, Welding Torch, Trampoline)", "FacName",
                           [](VenueFacilityEditor& editor, qint32 key) { Course_ShowFacility(editor, key); },
                           Course_AddFacility, Course_UpdateFacility},
                          parent)
{
}

int OpenFacilityEditor(const ResourceOpening& opening, QWidget* parent)
{
    frmFacilities editor(parent);
    return RunResourceEditor(editor, opening);
}
