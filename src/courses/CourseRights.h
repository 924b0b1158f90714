#pragma once
// The security areas of the course catalogue screens, by name.
constexpr int CourseReportsArea = 47;
constexpr int CourseEditArea = 48; // 2 adds courses and folders, 3 edits, 9 deletes
constexpr int CourseFeeArea = 49;
constexpr int CourseCharArea = 50; // applying characteristics to a course
constexpr int CourseStudentsArea = 52;
constexpr int CourseExamsArea = 58;
constexpr int CourseCharNamesArea = 60; // the list of course characteristics
