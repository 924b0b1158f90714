#pragma once
// The one design of the venue and facility editors: a name, a reference, notes, a charge rate
// and the organisation that provides the place or the equipment, which may be typed in new.
// frmVenues and frmFacilities differ only in what VenueFacilityDesign names.
#include "core/Currency.h"

#include <QDialog>
#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
namespace ctl {
class ComboBox;
}

// What an opener decides before the editor is shown.
struct ResourceOpening {
    qint32 key = 0; // 0 adds a new record
    bool readOnly = false;
    // The charge rate kept as it is (as stored, or 0.00 for a new record).
    bool rateLocked = false;
};

class VenueFacilityEditor : public QDialog {
    Q_OBJECT
public:
    bool DataChanged() const { return m_dataChanged; }
    void setDataChanged(bool changed) { m_dataChanged = changed; }

    // The opener's part: the record shown, the caption "&Update", the locks.
    void Open(const ResourceOpening& opening);

    void AddBtn_Click();
    void CanBtn_Click();
    void Timer1_Timer();
    // The rate in the regional form with two decimals; anything else becomes zero.
    void Rate_Validate();
    // Finds the typed organisation in the list, or adds it (and may complete it at once).
    void OrganList_Validate();

    QLineEdit* NameBox = nullptr; // VenueName or FacName
    QLineEdit* RefName = nullptr;
    QLineEdit* Description = nullptr;
    QLineEdit* Rate = nullptr;
    ctl::ComboBox* OrganList = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* CanBtn = nullptr;
    QTimer* Timer1 = nullptr;
    QFrame* TabFrame = nullptr;
    // 0 "Name:", 1 "Notes:", 2 "Charge Rate", 3 "Reference ID:".
    std::array<QLabel*, 4> Label{};
    QLabel* Label20 = nullptr; // "Organisation:"

public slots:
    // Esc, the close box and Exit: the close question, which may keep the dialog open.
    void reject() override;

protected:
    struct Design {
        const char* objectName;
        const char* caption;
        const char* nameBox;
    };
    VenueFacilityEditor(const Design& design, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The record's fill (Course_ShowVenue or Course_ShowFacility) and the save services;
    // the saved key, 0 for a duplicate, -1 after a failure.
    virtual void showRecord(qint32 key) = 0;
    virtual qint32 addRecord(const QString& name, const QString& notes, const Currency& rate, qint32 organRef,
                             const QString& reference)
        = 0;
    virtual qint32 updateRecord(qint32 key, const QString& name, const QString& notes, const Currency& rate,
                                qint32 organRef, const QString& reference)
        = 0;

    qint32 m_tag = 0; // the record shown; 0 while adding

private:
    void Form_Load();
    void Name_Change();
    void ApplyUserRights();
    bool Save();
    // Fills OrganList and chooses the entry of organRef when it is listed; true when it was.
    bool refillOrganisations(qint32 organRef);

    bool m_dataChanged = false;
    bool m_readOnly = false;
    bool m_saved = false;
};

// Opens the editor as the opening says and shows it modal; DialogResult after it has closed
// (the saved key, 0 when nothing was saved).
int RunResourceEditor(VenueFacilityEditor& editor, const ResourceOpening& opening);
