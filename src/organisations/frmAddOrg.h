#pragma once
// The organisation editor: one organisation's details, notes and characteristics, contacts,
// facilities and venues, viewed or edited, saved in one go.
#include "core/EditorDialog.h"
#include "organisations/OrganisationEditorView.h"
#include "organisations/OrganisationODBC.h"

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

class frmAddOrg : public EditorDialog, public OrganisationEditorView {
    Q_OBJECT
public:
    explicit frmAddOrg(QWidget* parent = nullptr);

    // ---- what other screens use
    bool RecChange() const { return m_recChange; }
    bool Warn() const override { return m_warn; }
    void setWarn(bool warn) override { m_warn = warn; }
    // Switches between viewing and editing; editing needs level 2 in the organisation area
    // for a new organisation and 3 for a stored one.
    void EditBtn_Click();

    // Empties the editor for a new opening: a new organisation, viewing.
    void Form_Load();

    // ---- handlers (public for the screens that drive them and for tests)
    void OkBtn_Click();
    void NewBtn_Click();
    void ResetForm();
    void Timer1_Timer();
    void AddContactBtn_Click();
    void DeleteContactBtn_Click();
    void UpdateJTitleBtn_Click();
    void ContactInfo_DblClick();
    // A double click on a characteristic moves the chosen ones as Add and Remove do.
    void AvailCriteria_DblClick();
    void UsedCriteria_DblClick();
    void ViewBtn_Click();
    // The stored organisation the editor shows and a save updates; 0 while it holds a new one.
    // After "New &Org" the save button's tag still names the organisation it came from.
    qint32 ShownOrganisation() const;

    // ---- OrganisationEditorView
    QString Caption() const override { return windowTitle(); }
    void setCaption(const QString& caption) override { setWindowTitle(caption); }
    QTabWidget& SSActiveTabs1() override { return *m_tabs; }
    QAbstractButton& EditBtn() override;
    QAbstractButton& OkBtn() override;
    qint32 OkBtnTag() const override { return m_okTag; }
    void setOkBtnTag(qint32 organRef) override { m_okTag = organRef; }
    void OrganisationShown() override { m_shown = gatherRecord(); }
    QAbstractButton& EBtn() override;
    QAbstractButton& GoBtn() override;
    QAbstractButton& AddCBtn() override;
    QAbstractButton& RemCBtn() override;
    QAbstractButton& ClearCBtn() override;
    QAbstractButton& ClearBtn() override;
    QWidget& Label3() override;
    QLineEdit& OrgName() override { return *m_text[0]; }
    QLineEdit& RefName() override { return *m_text[1]; }
    QLineEdit& Addr1() override { return *m_text[2]; }
    QLineEdit& Addr2() override { return *m_text[3]; }
    QLineEdit& Addr3() override { return *m_text[4]; }
    QLineEdit& Addr4() override { return *m_text[5]; }
    QLineEdit& Postcode() override { return *m_text[6]; }
    QLineEdit& Telday() override { return *m_text[7]; }
    QLineEdit& Telout() override { return *m_text[8]; }
    QLineEdit& Fax() override { return *m_text[9]; }
    QLineEdit& email() override { return *m_text[10]; }
    QLineEdit& URL() override { return *m_text[11]; }
    QPlainTextEdit& Notes() override { return *m_notes; }
    QAbstractButton& AwardBoardChk() override;
    ctl::ComboBox& CountyList() override { return *m_combos[1]; }
    ctl::ComboBox& CityList() override { return *m_combos[0]; }
    ctl::ComboBox& CountryList() override { return *m_combos[2]; }
    ctl::ListView& AvailCriteria() override { return *m_lists[0]; }
    ctl::ListView& UsedCriteria() override { return *m_lists[1]; }
    ctl::ListView& ContactInfo() override { return *m_lists[6]; }
    ctl::ListView& AvailFac() override { return *m_lists[2]; }
    ctl::ListView& UsedFac() override { return *m_lists[3]; }
    ctl::ListView& AvailVenues() override { return *m_lists[4]; }
    ctl::ListView& UsedVenues() override { return *m_lists[5]; }

    // Closing hands back the organisation saved during this opening (0 when none was).
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Save() override;
    // The organisation's own fields as they stand on screen; a save and the shown copy both
    // come from here, so that equal means unchanged.
    OrganisationRecord gatherRecord();
    // Only an editing editor holds changes to ask about.
    bool hasUnsavedChanges() const override { return m_warn && isEditing(); }
    QTimer* editorTimer() const override { return m_timer1; }
    // Level 2 in the organisation area adds, 3 updates.
    bool maySave() const override;
    void SetViewMode();
    void SetEditMode();
    void ApplyUserRights();
    bool isEditing() const;
    void AddressList_Validate(int index);
    // "Clear" of a pair (0 characteristics, 1 facilities, 2 venues): a chosen list that holds
    // anything is emptied and the full list read again.
    void clearPair(int pair);
    // "Add" (add) or "Remove" of a pair: the chosen items go to the end of the other list.
    void movePair(int pair, bool add);
    // Rereads the rows from the database and adds contacts stored with the organisation.
    void refreshContacts(const QList<ctl::ListItem*>& items);
    // Asks before taking each listed record from another organisation; a No takes it off
    // the list (back to the full list when there is one). The keys kept, in list order;
    // self, the organisation being saved, counts as no other.
    QList<qint32> confirmOwnership(const QString& noun, const QString& title, ctl::ListView& used, ctl::ListView* all,
                                   QString (*check)(qint32, qint32), qint32 self);

    QTabWidget* m_tabs = nullptr;
    std::array<QLineEdit*, 12> m_text{};
    std::array<QLabel*, 12> m_label{};
    QPlainTextEdit* m_notes = nullptr;
    QCheckBox* m_awardBoardChk = nullptr;
    std::array<ctl::ComboBox*, 3> m_combos{}; // City, County, Country
    std::array<ctl::ListView*, 7> m_lists{};
    std::array<QLabel*, 8> m_listLabels{}; // Label3, Label2, Label7, Label6, Label4, Label5
    // Add, Remove and Clear of characteristics, facilities and venues.
    std::array<std::array<QPushButton*, 3>, 3> m_moveBtns{};
    QLineEdit* m_jobTitle = nullptr;
    QPushButton* m_addContactBtn = nullptr;
    QPushButton* m_deleteContactBtn = nullptr;
    QPushButton* m_viewBtn = nullptr;
    QPushButton* m_updateJTitleBtn = nullptr;
    QPushButton* m_okBtn = nullptr;
    QPushButton* m_newBtn = nullptr;
    QPushButton* m_clearBtn = nullptr;
    QPushButton* m_exitBtn = nullptr;
    QPushButton* m_editBtn = nullptr;
    QPushButton* m_eBtn = nullptr;
    QPushButton* m_goBtn = nullptr;
    QTimer* m_timer1 = nullptr;
    qint32 m_okTag = 0;
    // The organisation as loaded or last saved, read back through gatherRecord: a save writes
    // only the fields that differ from it.
    OrganisationRecord m_shown;
    bool m_recChange = false;
    bool m_warn = false;
};
