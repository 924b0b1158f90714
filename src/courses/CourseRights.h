#pragma once
// The security areas of the course catalogue screens, by name.
constexpr int CourseReportsArea = 47;
constexpr int CourseEditArea = 48; // 2 adds courses and folders, 3 edits, 9 deletes
constexpr int CourseFeeArea = 49;
constexpr int CourseCharArea = 50; // applying characteristics to a course
constexpr int CourseStudentsArea = 52;
constexpr int CourseExamsArea = 58;
constexpr int CourseCharNamesArea = 60; // the list of course characteristics
// The course maintenance lists, each with its own area.
constexpr int AwardNamesArea = 59;
constexpr int ExamNamesArea = 61;
constexpr int ExamTypesArea = 62;
constexpr int ExamsArea = 63;
constexpr int ExclusionDatesArea = 66;
constexpr int FacilitiesArea = 67;
constexpr int FacilityRateArea = 68; // 9 changes a facility's charge rate
constexpr int VenuesArea = 69;
constexpr int VenueRateArea = 70; // 9 changes a venue's charge rate
