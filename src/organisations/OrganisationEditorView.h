#pragma once
// What filling an organisation into its editor (frmAddOrg) needs of the editor: each
// control by its name. The editor implements this over its own widgets.
#include "platform/controls/Controls.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

class OrganisationEditorView {
public:
    virtual ~OrganisationEditorView() = default;

    virtual QString Caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
    // The data-changed flag; the fields' change handlers set it.
    virtual bool Warn() const = 0;
    virtual void setWarn(bool warn) = 0;

    virtual QTabWidget& SSActiveTabs1() = 0;
    virtual QAbstractButton& EditBtn() = 0;
    // The save button; its tag is the key of the organisation shown, 0 while adding.
    virtual QAbstractButton& OkBtn() = 0;
    virtual qint32 OkBtnTag() const = 0;
    virtual void setOkBtnTag(qint32 organRef) = 0;
    // The fields now hold the stored organisation: what a later save compares with.
    virtual void OrganisationShown() {}
    // The buttons that open the e-mail and web addresses.
    virtual QAbstractButton& EBtn() = 0;
    virtual QAbstractButton& GoBtn() = 0;
    // The characteristic buttons and the label of the available characteristics.
    virtual QAbstractButton& AddCBtn() = 0;
    virtual QAbstractButton& RemCBtn() = 0;
    virtual QAbstractButton& ClearCBtn() = 0;
    virtual QAbstractButton& ClearBtn() = 0;
    virtual QWidget& Label3() = 0;

    virtual QLineEdit& OrgName() = 0;
    virtual QLineEdit& RefName() = 0;
    virtual QLineEdit& Addr1() = 0;
    virtual QLineEdit& Addr2() = 0;
    virtual QLineEdit& Addr3() = 0;
    virtual QLineEdit& Addr4() = 0;
    virtual QLineEdit& Postcode() = 0;
    virtual QLineEdit& Telout() = 0;
    virtual QLineEdit& Telday() = 0;
    virtual QLineEdit& Fax() = 0;
    virtual QLineEdit& email() = 0;
    virtual QLineEdit& URL() = 0;
    virtual QPlainTextEdit& Notes() = 0;
    virtual QAbstractButton& AwardBoardChk() = 0;

    // Filled by the editor's load with the contact-side lists, keys in the item data.
    virtual ctl::ComboBox& CountyList() = 0;
    virtual ctl::ComboBox& CityList() = 0;
    virtual ctl::ComboBox& CountryList() = 0;

    virtual ctl::ListView& AvailCriteria() = 0;
    virtual ctl::ListView& UsedCriteria() = 0;
    virtual ctl::ListView& ContactInfo() = 0;
    // Filled by the editor's load with every facility and venue ("!" + key).
    virtual ctl::ListView& AvailFac() = 0;
    virtual ctl::ListView& UsedFac() = 0;
    virtual ctl::ListView& AvailVenues() = 0;
    virtual ctl::ListView& UsedVenues() = 0;
};
