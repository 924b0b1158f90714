#pragma once
// "Define a Facility": one row of Facilities, in the design shared with the venue editor.
#include "courses/VenueFacilityEditor.h"
#include "courses/data/FacilityEditorView.h"

class frmFacilities : public VenueFacilityEditor, public FacilityEditorView {
    Q_OBJECT
public:
    explicit frmFacilities(QWidget* parent = nullptr);

    // ---- FacilityEditorView
    bool Warn() const override { return DataChanged(); }
    void setWarn(bool warn) override { setDataChanged(warn); }
    QAbstractButton& AddBtn() override;
    qint32 AddBtnTag() const override { return m_tag; }
    void setAddBtnTag(qint32 facilityRef) override { m_tag = facilityRef; }
    QLineEdit& FacName() override { return *NameBox; }
    QLineEdit& RefName() override { return *VenueFacilityEditor::RefName; }
    QLineEdit& Description() override { return *VenueFacilityEditor::Description; }
    QLineEdit& Rate() override { return *VenueFacilityEditor::Rate; }
    ctl::ComboBox& OrganList() override { return *VenueFacilityEditor::OrganList; }

protected:
    void showRecord(qint32 key) override;
    qint32 addRecord(const QString& name, const QString& notes, const Currency& rate, qint32 organRef,
                     const QString& reference) override;
    qint32 updateRecord(qint32 key, const QString& name, const QString& notes, const Currency& rate, qint32 organRef,
                        const QString& reference) override;
};

// A fresh facility editor opened as the opening says; DialogResult after it has closed.
int OpenFacilityEditor(const ResourceOpening& opening, QWidget* parent = nullptr);
