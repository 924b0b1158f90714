/*
 * Sets up the shared venue and facility editor for venues, passing its constructor the form texts,
 * the name field and the functions that show, add and update a venue.
 */
#include "courses/frmVenues.h"

#include "courses/data/CourseModule.h"

frmVenues::frmVenues(QWidget* parent)
    : VenueFacilityEditor({"frmVenues", "Define a Venue (e.g. Computer Room)", "VenueName",
                           [](VenueFacilityEditor& editor, qint32 key) { Course_ShowVenue(editor, key); },
                           Course_AddVenue, Course_UpdateVenue},
                          parent)
{
}

int OpenVenueEditor(const ResourceOpening& opening, QWidget* parent)
{
    frmVenues editor(parent);
    return RunResourceEditor(editor, opening);
}
