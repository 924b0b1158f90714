#pragma once
// The course report wizard's nine reports, apart from its screen so each can be run and
// tested alone. The reports of a course subset read the connection's CourseSubset table
// (FillCourseSubset, core/RefTable.h); the sections of "Course Details" are
// CourseReportFields 0 to 4 (GlobalCode.h).
#include "reports/ReportSupport.h"

#include <QString>
#include <QStringList>

// The wizard's other choices that the course reports read.
struct CourseReportChoices {
    bool noDates = false; // "Don't consider dates": the period is ignored
    QString fromDate;     // the period, DD/MM/YYYY as the wizard holds it, both days included
    QString toDate;
    QString currencySymbol;
};

bool Course_Report_HTML(const QString& heading, const CourseReportChoices& choices, const ReportRun& run);
bool Course_Accounts_Report_HTML(const QString& heading, const CourseReportChoices& choices, const ReportRun& run);
bool Attend_Report_HTML(const CourseReportChoices& choices, const ReportRun& run);
bool Venue_Report_HTML(const QString& heading, const CourseReportChoices& choices, const ReportRun& run);
bool Staff_Report_HTML(const CourseReportChoices& choices, const ReportRun& run);
bool Fac_Report_HTML(const QString& heading, const CourseReportChoices& choices, const ReportRun& run);
bool ListVenue_Rep_HTML(const CourseReportChoices& choices, const ReportRun& run);
bool ListFac_Rep_HTML(const CourseReportChoices& choices, const ReportRun& run);
bool Transactions_HTML(const CourseReportChoices& choices, const ReportRun& run);

// Hours from start to end, both HHMM; no wrap past midnight (an end before the start is
// negative).
double HoursBetween(qint32 start, qint32 end);

// What "Course Details" reads for the choices, one query per section (for the benchmark's
// plain SQL), with the values each binds.
QList<QPair<QString, QVariantList>> CourseDetailsQueries(const CourseReportChoices& choices);
