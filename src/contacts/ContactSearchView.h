#pragma once
// The contact search dialog as the search engine reads it (frmSearchContact), and the
// engine itself.
#include <QString>

class ContactSearchResults;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QRadioButton;
namespace ctl {
class ComboBox;
class TreeView;
} // namespace ctl

class ContactSearchView {
public:
    virtual ~ContactSearchView() = default;
    virtual ctl::ComboBox& SearchDesList() = 0;
    virtual ctl::ComboBox& SearchCityList() = 0;
    virtual ctl::ComboBox& SearchCountyList() = 0;
    virtual ctl::ComboBox& SearchCountryList() = 0;
    virtual ctl::ComboBox& SearchEthnicList() = 0;
    virtual ctl::ComboBox& SearchOrgCityList() = 0;
    virtual ctl::ComboBox& SearchOrgCountyList() = 0;
    virtual ctl::ComboBox& SearchOrgCountryList() = 0;
    // Item data -1 for the empty entry, else the SexCode.
    virtual ctl::ComboBox& SearchSexList() = 0;
    virtual QLineEdit& SearchForename() = 0;
    virtual QLineEdit& SearchSurname() = 0;
    virtual QLineEdit& SearchAddr1() = 0;
    virtual QLineEdit& SearchPostcode() = 0;
    virtual QLineEdit& SearchOrgAddr1() = 0;
    virtual QLineEdit& SearchOrgPostcode() = 0;
    virtual QLineEdit& AgeFrom() = 0;
    virtual QLineEdit& AgeTo() = 0;
    // The operator toggles 0 to 14, each showing "=" or "<>".
    virtual QAbstractButton& LblEquals(int index) = 0;
    // The criteria's captions 0 to 15.
    virtual QLabel& Label(int index) = 0;
    // 0 "AND", 1 "OR".
    virtual QRadioButton& Opt_AndOr(int index) = 0;
    // Marks are pictures: 6 none, 7 "=", 8 "<>".
    virtual ctl::TreeView& SearchCharList() = 0;
    virtual ctl::TreeView& AttribList() = 0;
    virtual ContactSearchResults& ContactInfo() = 0;
    // Called each time the search is about to let the window work, with the rows read so far.
    virtual void SearchProgress(int rowsRead) = 0;
};

// Runs the search the dialog's criteria and marks describe into its result list, shows the
// summary and returns it; "Search Error!" after a failure not retried. Yields to the message
// loop as it reads, and ends before the next row once SearchStopFlag is set.
QString ADO_Contact_Search(ContactSearchView& dialog);
// " AND " or " OR ", as the dialog's logic option stands now.
QString ADO_Contact_SearchConnector(ContactSearchView& dialog);
