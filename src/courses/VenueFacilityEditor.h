#pragma once
// The one design of the venue and facility editors: a name, a reference, notes, a charge rate
// and the organisation that provides the place or the equipment, which may be typed in new.
// frmVenues and frmFacilities differ only in what their Design names.
#include "core/Currency.h"
#include "core/EditorDialog.h"
#include "courses/data/CourseODBC.h"
#include "courses/data/FacilityEditorView.h"
#include "courses/data/VenueEditorView.h"

#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// What an opener decides before the editor is shown.
struct ResourceOpening {
    qint32 key = 0; // 0 adds a new record
    bool readOnly = false;
    // The charge rate kept as it is (as stored, or 0.00 for a new record).
    bool rateLocked = false;
};

class VenueFacilityEditor : public EditorDialog, public VenueEditorView, public FacilityEditorView {
    Q_OBJECT
public:
    bool DataChanged() const { return m_dataChanged; }
    void setDataChanged(bool changed) { m_dataChanged = changed; }

    // The opener's part: the record shown, the caption "&Update", the locks.
    void Open(const ResourceOpening& opening);

    void Timer1_Timer();
    // The rate in the regional form with two decimals; anything else becomes zero.
    void Rate_Validate();
    // Finds the typed organisation in the list, or adds it (and may complete it at once).
    void OrganList_Validate();

    // ---- VenueEditorView and FacilityEditorView: the name box is VenueName or FacName
    bool Warn() const override { return m_dataChanged; }
    void setWarn(bool warn) override { m_dataChanged = warn; }
    QAbstractButton& AddBtn() override;
    qint32 AddBtnTag() const override { return m_tag; }
    void setAddBtnTag(qint32 key) override { m_tag = key; }
    QLineEdit& VenueName() override { return *m_name; }
    QLineEdit& FacName() override { return *m_name; }
    QLineEdit& RefName() override { return *m_refName; }
    QPlainTextEdit& Description() override { return *m_description; }
    QLineEdit& Rate() override { return *m_rate; }
    ctl::ComboBox& OrganList() override { return *m_organList; }

protected:
    // What tells the venue editor from the facility editor.
    struct Design {
        const char* objectName;
        const char* caption;
        const char* nameBox;
        void (*show)(VenueFacilityEditor& editor, qint32 key);
        // The saved key, 0 for a duplicate (said by the service), -1 after a failure.
        qint32 (*add)(const QString& name, const QString& notes, Currency rate, qint32 organRef,
                      const QString& reference);
        // Writes only the fields where record differs from shown.
        qint32 (*update)(qint32 key, const ResourceRecord& record, const ResourceRecord& shown);
    };
    VenueFacilityEditor(const Design& design, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Name_Change();
    void ApplyUserRights();
    bool Save() override;
    // The fields as they stand; the shown copy and a save both come from here.
    ResourceRecord gatherRecord() const;
    bool hasUnsavedChanges() const override { return m_dataChanged && !m_readOnly; }
    bool maySave() const override { return !m_readOnly; }
    QTimer* editorTimer() const override { return m_timer1; }
    // Fills OrganList and chooses the entry of organRef when it is listed; true when it was.
    bool refillOrganisations(qint32 organRef);

    const Design m_design;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_refName = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLineEdit* m_rate = nullptr;
    ctl::ComboBox* m_organList = nullptr;
    QPushButton* m_addBtn = nullptr;
    QPushButton* m_canBtn = nullptr;
    QTimer* m_timer1 = nullptr;
    QFrame* m_tabFrame = nullptr;
    // 0 "Name:", 1 "Notes:", 2 "Charge Rate", 3 "Reference ID:".
    std::array<QLabel*, 4> m_label{};
    QLabel* m_label20 = nullptr; // "Organisation:"
    qint32 m_tag = 0;            // the record shown; 0 while adding
    ResourceRecord m_shown;      // as loaded: a save writes only the fields that differ
    bool m_dataChanged = false;
    bool m_readOnly = false;
};

// Opens the editor as the opening says and shows it modal; DialogResult after it has closed
// (the saved key, 0 when nothing was saved).
int RunResourceEditor(VenueFacilityEditor& editor, const ResourceOpening& opening);
