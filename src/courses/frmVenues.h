#pragma once
// "Define a Venue": one row of Venues, in the design shared with the facility editor.
#include "courses/VenueFacilityEditor.h"
#include "courses/data/VenueEditorView.h"

class frmVenues : public VenueFacilityEditor, public VenueEditorView {
    Q_OBJECT
public:
    explicit frmVenues(QWidget* parent = nullptr);

    // ---- VenueEditorView
    bool Warn() const override { return DataChanged(); }
    void setWarn(bool warn) override { setDataChanged(warn); }
    QAbstractButton& AddBtn() override;
    qint32 AddBtnTag() const override { return m_tag; }
    void setAddBtnTag(qint32 venueRef) override { m_tag = venueRef; }
    QLineEdit& VenueName() override { return *NameBox; }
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

// A fresh venue editor opened as the opening says; DialogResult after it has closed.
int OpenVenueEditor(const ResourceOpening& opening, QWidget* parent = nullptr);
