#include "courses/frmVenues.h"

#include "courses/data/CourseModule.h"

#include <QPushButton>

frmVenues::frmVenues(QWidget* parent)
    : VenueFacilityEditor({"frmVenues", "Define a Venue (e.g. Computer Room)", "VenueName"}, parent)
{
}

QAbstractButton& frmVenues::AddBtn()
{
    return *VenueFacilityEditor::AddBtn;
}

void frmVenues::showRecord(qint32 key)
{
    Course_ShowVenue(*this, key);
}

qint32 frmVenues::addRecord(const QString& name, const QString& notes, const Currency& rate, qint32 organRef,
                            const QString& reference)
{
    return Course_AddVenue(name, notes, rate, organRef, reference);
}

qint32 frmVenues::updateRecord(qint32 key, const QString& name, const QString& notes, const Currency& rate,
                               qint32 organRef, const QString& reference)
{
    return Course_UpdateVenue(key, name, notes, rate, organRef, reference);
}

int OpenVenueEditor(const ResourceOpening& opening, QWidget* parent)
{
    frmVenues editor(parent);
    return RunResourceEditor(editor, opening);
}
