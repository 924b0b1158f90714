// What a user of the course manager waits for, beside the plain SQL that reads the same
// folders, courses and links on the same engine:
//   open         the manager made and shown until its tree of folders and courses is
//                filled and painted;
//   simple list  the switch to the flat list of every course and back to the tree.
// Each figure is the median of --runs runs (default 7) after one warm-up run.
//
//   tbbench_courses --sqlite FILE [--runs N]
//   tbbench_courses --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "TreeManagerBench.h"

#include "courses/data/CourseModule.h"
#include "courses/frmCourse.h"

int main(int argc, char** argv)
{
    return bench::runTreeManagerBench<frmCourse>(
        argc, argv, {"tbbench_courses", "Course manager", "courses", &CourseTreeQueries}, &frmCourse::CourseList);
}
