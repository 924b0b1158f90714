#pragma once
// The contact report wizard's selection, titles, queries and report procedures, apart from
// its screen so each can be run and tested alone. The item choices are ContactReportFields
// and OrgReportFields (GlobalCode.h): an entry above 0 is ticked.
#include "reports/ReportSupport.h"

#include <QString>
#include <QStringList>
#include <array>

// The wizard's other choices that the contact reports read.
struct ContactReportChoices {
    bool selectedOnly = false; // "Selected Contacts Only": the contacts in Ref
    int nameFormat = 3;        // nameOpt: 0 "Mr Name1 Name2", 1 "Name1 Name2", 2 "Name2, Name1 (Mr)", 3 "Name2, Name1"
    std::array<QString, 4> altRefLabels; // an empty label: that reference is not in use
    QString currencySymbol;
};

// The selection clause of the contact reports: "" for every contact, else the contacts of Ref.
QString BuildWhereString(bool selectedOnly);
// The same for the staff report: role holders only (and of those the selected ones).
QString BuildStaffWhereString(bool selectedOnly);
// "Staff Details" (kind 1) or "Contact Details", "Selected " before either for a selection.
QString BuildTitleString(int kind, bool selectedOnly);
// The SELECT of the contact reports for the ticked items: contacts with their looked-up names
// in one chain of LEFT JOINs, so a contact whose town or organisation is gone still shows.
QString BuildLayoutSqlString(const std::array<QString, 4>& altRefLabels);
// The SELECT of the organisation reports for the ticked items.
QString BuildOrgSqlString();

// "Contact Details" and "Staff Details", one item per line (or tabular: type 1).
bool Contact_Rep_HTML(bool tabular, const QString& selection, const QString& title, const ContactReportChoices& choices,
                      const ReportRun& run);
// Tabular: 1 plain, 2 by characteristic, 3 by group type then group, 4 by group then group type.
bool Contact_Rep_Tabular_HTML(int type, const QString& selection, const QString& title,
                              const ContactReportChoices& choices, const ReportRun& run);
// What "Contact Details" one item per line reads, for the benchmark's plain SQL.
QStringList ContactReportQueries(const ContactReportChoices& choices, const QString& selection);
bool Org_Report_HTML(const ReportRun& run);
bool Org_Report_Tabular_HTML(const ReportRun& run);
bool Concession_Rep_HTML(const QString& currencySymbol, const ReportRun& run);
