#pragma once
// The contact editor: one contact with its details, characteristics, custom attributes,
// roles and groups, in viewing or editing mode, optionally browsing a set of contacts.
#include "contacts/ContactEditorView.h"
#include "contacts/ContactODBC.h"
#include "contacts/ContactOrganisationView.h"

#include <QDialog>
#include <array>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QToolButton;
namespace ctl {
class DatePicker;
}

class frmAddContact : public QDialog, public ContactEditorView, public ContactOrganisationView {
    Q_OBJECT
public:
    // Builds the screen and runs its load: an empty new record in editing mode.
    explicit frmAddContact(QWidget* parent = nullptr);
    ~frmAddContact() override;

    // ---- what other screens use
    // A contact was written during this opening.
    bool RecChange() const { return m_recChange; }
    void setRecChange(bool changed) { m_recChange = changed; }
    bool Warn() const override { return m_warn; }
    void setWarn(bool warn) override { m_warn = warn; }
    // Switches between viewing and editing, then applies the user's rights.
    void EditBtn_Click() override;
    // True: opened from another contact editor to make an emergency contact.
    void Form_Setup(bool subEditor);

    // ---- what openers use
    // The browse set: contact keys in the opener's order, the shown one current. With more
    // than one, Prev and Next appear and the caption gets its " (RECORD n OF m)".
    void SetBrowseSet(const QList<qint32>& keys, qint32 currentRef);
    QString RecordKey() const { return m_okTag; }

    // ---- handlers (public for the screens that drive them and for tests)
    void Timer1_Timer();
    void OkBtn_Click();
    void NewBtn_Click();
    void ClearBtn_Click();
    void ExitBtn_Click();
    void MainRefBtn_Click();
    void NextBtn_Click();
    void PrevBtn_Click();
    // The "Groups" tab
    void LinkList_Click();
    void LinkList_Validate();
    void GroupNameList_Click();
    void GroupNameList_Validate();
    void SelectBtn_Click();
    void RemGBtn_Click();
    void MakeLinkBtn_Click();
    void RemBtn_Click();
    void ClearLinksBtn_Click();
    void RefBtn_Click();
    void ViewBtn_Click();
    void GroupTree_DblClick();
    // The characteristics lists
    void AddCBtn_Click();
    void RemCBtn_Click();
    void AvailCriteria_DblClick();
    void UsedCriteria_DblClick();
    void ClearCBtn_Click();
    void NewCBtn_Click();
    // The "Roles" tab
    void RoleList_Click();
    void Rate_Validate();
    void AddRoleBtn_Click();
    void DeleteRoleBtn_Click();
    void RolesInfo_Click();
    // Choosing the "Courses" tab rebuilds the statement of a stored contact.
    void SSActiveTabs1_Click();
    // The organisation on the "Details" tab
    void OrganList_Click();
    void EditOrgBtn_Click();
    void EBtn_Click();
    void GoBtn_Click();
    void Org_EBtn_Click();
    void Org_GoBtn_Click();

    // ---- ContactEditorView
    QString Caption() const override;
    void setCaption(const QString& caption) override;
    QTabWidget& SSActiveTabs1() override { return *m_tabs; }
    QAbstractButton& EditBtn() override;
    QAbstractButton& MainRefBtn() override;
    QAbstractButton& OkBtn() override;
    qint32 OkBtnTag() const override { return m_okTag.toInt(); }
    void setOkBtnTag(qint32 contactRef) override;
    void ContactShown() override { m_shown = gatherRecord(); }
    QLineEdit& Forname() override { return *m_forname; }
    QLineEdit& Surname() override { return *m_surname; }
    QLineEdit& Addr1() override { return *m_addr[0]; }
    QLineEdit& Addr2() override { return *m_addr[1]; }
    QLineEdit& Addr3() override { return *m_addr[2]; }
    QLineEdit& Addr4() override { return *m_addr[3]; }
    QLineEdit& Postcode() override { return *m_postcode; }
    QLineEdit& Televe() override { return *m_televe; }
    QLineEdit& Telday() override { return *m_telday; }
    QLineEdit& TelExt() override { return *m_telExt; }
    QLineEdit& Fax() override { return *m_fax; }
    QLineEdit& email() override { return *m_email; }
    QLineEdit& URL() override { return *m_url; }
    QLineEdit& JobTitle() override { return *m_jobTitle; }
    QPlainTextEdit& Notes() override { return *m_notes; }
    QLineEdit& RefID(int index) override { return *m_refID[index]; }
    void setDob(const QString& tag, const QDate& date) override;
    void ContactDeleted() override;
    ctl::ComboBox& SexList() override { return *m_sexList; }
    ctl::ComboBox& DesList() override { return *m_desList; }
    ctl::ComboBox& CountyList() override { return *m_countyList; }
    ctl::ComboBox& CityList() override { return *m_cityList; }
    ctl::ComboBox& CountryList() override { return *m_countryList; }
    ctl::ComboBox& EthnicList() override { return *m_ethnicList; }
    ctl::ComboBox& ContactList() override { return *m_contactList; }
    ctl::ComboBox& OrganList() override { return *m_organList; }
    ctl::ListView& AvailCriteria() override { return *m_availCriteria; }
    ctl::ListView& UsedCriteria() override { return *m_usedCriteria; }
    ctl::ListView& RolesInfo() override { return *m_rolesInfo; }
    ctl::ListView& GroupList() override { return *m_groupList; }
    ctl::TreeView& AttribList() override { return *m_attribList; }
    ctl::TreeView& GroupTree() override { return *m_groupTree; }

    // ---- ContactOrganisationView: the chosen organisation's address, read-only
    QLineEdit& Org_Addr1() override { return *m_org[0]; }
    QLineEdit& Org_Addr2() override { return *m_org[1]; }
    QLineEdit& Org_Addr3() override { return *m_org[2]; }
    QLineEdit& Org_Addr4() override { return *m_org[3]; }
    QLineEdit& Org_City() override { return *m_org[4]; }
    QLineEdit& Org_County() override { return *m_org[5]; }
    QLineEdit& Org_PostCode() override { return *m_org[6]; }
    QLineEdit& Org_Country() override { return *m_org[7]; }
    QLineEdit& Org_Tel() override { return *m_org[8]; }
    QLineEdit& Org_Telout() override { return *m_org[9]; }
    QLineEdit& Org_Fax() override { return *m_org[10]; }
    QLineEdit& Org_Email() override { return *m_org[11]; }
    QLineEdit& Org_URL() override { return *m_org[12]; }

public slots:
    // Esc, the close box and Exit: the close prompt, which may keep the editor open.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Lookup {
        ctl::ComboBox* combo;
        qint32 listKind;
        int textLimit;
    };

    void buildScreen();
    void connectHandlers();
    void Form_Load();
    bool Form_Unload();
    // The save; true when the contact was written.
    bool Save();
    ContactRecord gatherRecord() const;
    void ResetForm();
    void ApplyUserRights();
    void Browse(int step);
    void setEditing(bool editing);
    bool isEditing() const;

    void Forname_Change();
    void Surname_Change();
    void ClearGBtn_Click();
    void ClearAttribBtn_Click();
    void AttribList_MouseUp(Qt::MouseButton button);
    void AttribList_KeyDown(int key);
    void toggleAttribute(ctl::TreeNode* node);
    void DesList_Click();
    // Typing into a lookup combo; true discards the key.
    bool Lookup_KeyPress(const Lookup& lookup, QKeyEvent* event);
    void Lookup_Validate(const Lookup& lookup);
    void AcceptLookupText(const Lookup& lookup);
    // Lookup combos holding typed text that is not yet one of their entries.
    QList<const Lookup*> pendingLookups() const;
    bool ContactList_KeyPress(QKeyEvent* event);
    // Fills the Org_ boxes from the organisation chosen, or empties them.
    void showOrganisation();
    const Lookup* lookupOf(QObject* watched) const;
    void connectGroupHandlers();
    void connectTabHandlers();
    // Typing into a group combo; true discards the key.
    bool GroupCombo_KeyPress(QObject* watched, QKeyEvent* event);
    // Asked before the member list is replaced or emptied while it holds unsaved changes:
    // Yes writes it as the shown group's members.
    void OfferPendingMembers();
    void ShowSelectedGroup();
    // The members of the group chosen in the group name list, none when no group is chosen.
    void showChosenGroup();

    // State
    bool m_recChange = false;
    bool m_warn = false;
    bool GroupMembersChanged = false;
    // The group whose members LinkInfo shows (0: none) and its entry text.
    qint32 m_shownGroupRef = 0;
    QString m_shownGroupText;
    bool m_fillingGroupNames = false;
    // Set by an expand, collapse or double-click of the attribute tree: the next button
    // release there is ignored.
    bool m_attribListTag = false;
    bool SubEditor = false;
    // Set once the user chose to leave without saving.
    bool m_discarding = false;
    bool m_checkingLookup = false; // a typed lookup entry is being checked (Lookup_Validate)
    QString m_okTag;
    // The contact as loaded or last saved, read back through gatherRecord: a save writes only
    // the fields that differ from it.
    ContactRecord m_shown;
    // The shown contact was deleted meanwhile: its fields are emptied and it cannot be saved.
    bool m_recordGone = false;

    QTabWidget* m_tabs = nullptr;
    std::array<QLabel*, 20> m_label{};
    std::array<QLabel*, 5> m_refLbl{};
    std::array<QLineEdit*, 5> m_refID{};
    std::array<QLineEdit*, 4> m_addr{};
    QLineEdit *m_forname = nullptr, *m_surname = nullptr, *m_postcode = nullptr, *m_televe = nullptr,
              *m_telday = nullptr, *m_telExt = nullptr, *m_fax = nullptr, *m_email = nullptr, *m_url = nullptr,
              *m_jobTitle = nullptr, *m_rate = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QPlainTextEdit* m_coursesText = nullptr;
    ctl::DatePicker *m_dob = nullptr, *m_startDate = nullptr, *m_endDate = nullptr;
    ctl::ComboBox *m_sexList = nullptr, *m_desList = nullptr, *m_countyList = nullptr, *m_cityList = nullptr,
                  *m_countryList = nullptr, *m_ethnicList = nullptr, *m_contactList = nullptr, *m_organList = nullptr,
                  *m_roleList = nullptr, *m_linkList = nullptr, *m_groupNameList = nullptr;
    ctl::ListView *m_availCriteria = nullptr, *m_usedCriteria = nullptr, *m_rolesInfo = nullptr, *m_groupList = nullptr,
                  *m_linkInfo = nullptr;
    ctl::TreeView *m_attribList = nullptr, *m_groupTree = nullptr;
    QListWidget* m_cGroup = nullptr;
    QLabel *m_availLbl = nullptr, *m_usedLbl = nullptr, *m_roleLbl = nullptr, *m_rateLbl = nullptr,
           *m_startLbl = nullptr, *m_endLbl = nullptr, *m_groupLbl = nullptr, *m_linkLbl = nullptr,
           *m_groupTreeLbl = nullptr;
    // The Groups tab's controls of editing mode, out of the way in viewing mode.
    QWidget* m_groupEditing = nullptr;
    QPushButton *m_okBtn = nullptr, *m_newBtn = nullptr, *m_clearBtn = nullptr, *m_exitBtn = nullptr,
                *m_editBtn = nullptr, *m_mainRefBtn = nullptr, *m_prevBtn = nullptr, *m_nextBtn = nullptr,
                *m_editOrgBtn = nullptr, *m_goBtn = nullptr, *m_eBtn = nullptr, *m_orgEBtn = nullptr,
                *m_orgGoBtn = nullptr;
    // Org_Addr1 to Org_Addr4, Org_City, Org_County, Org_PostCode, Org_Country, Org_Tel,
    // Org_Telout, Org_Fax, Org_Email, Org_URL.
    std::array<QLineEdit*, 13> m_org{};
    QPushButton *m_newCBtn = nullptr, *m_addCBtn = nullptr, *m_remCBtn = nullptr, *m_clearCBtn = nullptr;
    QPushButton *m_addRoleBtn = nullptr, *m_deleteRoleBtn = nullptr, *m_clearAttribBtn = nullptr;
    QPushButton *m_remBtn = nullptr, *m_viewBtn = nullptr, *m_refBtn = nullptr, *m_clearLinksBtn = nullptr,
                *m_makeLinkBtn = nullptr, *m_selectBtn = nullptr, *m_remGBtn = nullptr, *m_clearGBtn = nullptr;
    QTimer* m_timer1 = nullptr;
    std::array<Lookup, 6> m_lookups{};
};

// ---- opening the contact editor, as every other screen does
// mode: ContactEditorNew opens an empty new record (its "Courses" tab disabled);
// ContactEditorShow shows contactRef in viewing mode. Returns DialogResult after the editor
// has closed: the contact's key when one was written during the opening, otherwise 0.
enum ContactEditorMode { ContactEditorNew = 0, ContactEditorShow = 1 };
int OpenContactEditor(int mode, int contactRef, QWidget* parent);
// Shows contactRef with Prev and Next stepping through browseSet (contact keys in the
// opener's order); otherwise as OpenContactEditor.
int OpenContactEditorBrowsing(const QList<qint32>& browseSet, int contactRef, QWidget* parent);
