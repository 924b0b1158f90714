#include "courses/frmFacilities.h"

#include "courses/data/CourseModule.h"

#include <QPushButton>

frmFacilities::frmFacilities(QWidget* parent)
    : VenueFacilityEditor({"frmFacilities", "Define a Facility (e.g. OHP, Welding Torch, Trampoline)", "FacName"},
                          parent)
{
}

QAbstractButton& frmFacilities::AddBtn()
{
    return *VenueFacilityEditor::AddBtn;
}

void frmFacilities::showRecord(qint32 key)
{
    Course_ShowFacility(*this, key);
}

qint32 frmFacilities::addRecord(const QString& name, const QString& notes, const Currency& rate, qint32 organRef,
                                const QString& reference)
{
    return Course_AddFacility(name, notes, rate, organRef, reference);
}

qint32 frmFacilities::updateRecord(qint32 key, const QString& name, const QString& notes, const Currency& rate,
                                   qint32 organRef, const QString& reference)
{
    return Course_UpdateFacility(key, name, notes, rate, organRef, reference);
}

int OpenFacilityEditor(const ResourceOpening& opening, QWidget* parent)
{
    frmFacilities editor(parent);
    return RunResourceEditor(editor, opening);
}
