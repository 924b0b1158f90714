#pragma once
// What the contact loading needs of the contact editor (frmAddContact) and of the two small
// dialogs the reference-list screen loads: each control by its name. The screens implement
// these over their own widgets.
#include "platform/controls/Controls.h"

#include <QAbstractButton>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

class ContactEditorView {
public:
    virtual ~ContactEditorView() = default;

    // The form
    virtual QString Caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
    // The data-changed flag; the fields' change handlers set it.
    virtual bool Warn() const = 0;
    virtual void setWarn(bool warn) = 0;
    // Switches between viewing and editing and applies the user's rights to EditBtn.
    virtual void EditBtn_Click() = 0;

    // Tabs 1 "Details" ... 4 "Roles", 5 "Groups", 6 "Courses" (index 0 to 5).
    virtual QTabWidget& SSActiveTabs1() = 0;
    virtual QAbstractButton& EditBtn() = 0;
    virtual QAbstractButton& MainRefBtn() = 0;
    virtual QAbstractButton& OkBtn() = 0;
    // The key of the contact shown, 0 while adding.
    virtual qint32 OkBtnTag() const = 0;
    virtual void setOkBtnTag(qint32 contactRef) = 0;

    // Text boxes; Forname's read-only state is the editor's viewing mode.
    virtual QLineEdit& Forname() = 0;
    virtual QLineEdit& Surname() = 0;
    virtual QLineEdit& Addr1() = 0;
    virtual QLineEdit& Addr2() = 0;
    virtual QLineEdit& Addr3() = 0;
    virtual QLineEdit& Addr4() = 0;
    virtual QLineEdit& Postcode() = 0;
    virtual QLineEdit& Televe() = 0;
    virtual QLineEdit& Telday() = 0;
    virtual QLineEdit& TelExt() = 0;
    virtual QLineEdit& Fax() = 0;
    virtual QLineEdit& email() = 0;
    virtual QLineEdit& URL() = 0;
    virtual QLineEdit& JobTitle() = 0;
    virtual QPlainTextEdit& Notes() = 0;
    // 0 the reference, 1 to 4 the alternative references.
    virtual QLineEdit& RefID(int index) = 0;

    // The date-of-birth picker: its tag text (DD/MM/YYYY) and its date; an empty tag and a
    // null date for a contact without one.
    virtual void setDob(const QString& tag, const QDate& date) = 0;
    // The contact asked for no longer exists (the caption reads "#Contact Deleted#").
    virtual void ContactDeleted() {}
    // The fields now hold the stored contact: what a later save compares with.
    virtual void ContactShown() {}

    // Combo boxes whose item data are keys.
    virtual ctl::ComboBox& SexList() = 0;
    virtual ctl::ComboBox& DesList() = 0;
    virtual ctl::ComboBox& CountyList() = 0;
    virtual ctl::ComboBox& CityList() = 0;
    virtual ctl::ComboBox& CountryList() = 0;
    virtual ctl::ComboBox& EthnicList() = 0;
    virtual ctl::ComboBox& ContactList() = 0;
    virtual ctl::ComboBox& OrganList() = 0;

    virtual ctl::ListView& AvailCriteria() = 0;
    virtual ctl::ListView& UsedCriteria() = 0;
    virtual ctl::ListView& RolesInfo() = 0;
    virtual ctl::ListView& GroupList() = 0;

    virtual ctl::TreeView& AttribList() = 0;
    virtual ctl::TreeView& GroupTree() = 0;
};

// The group-name dialog (frmGroupName).
class GroupNameView {
public:
    virtual ~GroupNameView() = default;
    virtual bool Warn() const = 0;
    virtual void setWarn(bool warn) = 0;
    virtual QLineEdit& GroupName() = 0;
    virtual QLineEdit& RefName() = 0;
    virtual ctl::ComboBox& LinkList() = 0;
    // The fields now hold the stored group: what a later save compares with.
    virtual void RecordShown() {}
};

// The role-type dialog (frmAddEditRoleTypes).
class RoleTypeView {
public:
    virtual ~RoleTypeView() = default;
    virtual QAbstractButton& AddBtn() = 0;
    // The key of the role type loaded, which the save updates.
    virtual qint32 AddBtnTag() const = 0;
    virtual void setAddBtnTag(qint32 roleTypeRef) = 0;
    // The fields now hold the stored role type: what a later save compares with.
    virtual void RecordShown() {}
    virtual QLineEdit& RoleName() = 0;
    virtual QLineEdit& RefName() = 0;
    virtual QLineEdit& Description() = 0;
    virtual QLineEdit& Rate() = 0;
    // "Yes" (1) and "No" (2).
    virtual ctl::ComboBox& ActiveList() = 0;
};
