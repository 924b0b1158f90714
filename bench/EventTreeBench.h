#pragma once
// The plain SQL of the course editor's event tree read again, shared by the benchmarks that
// time the tree.
#include "BenchSupport.h"

#include "courses/data/CourseODBC.h"

namespace bench {

// The tree build's own queries (and the renumbering's read), run bare.
inline void plainTree(qint32 course)
{
    plainQuery(QStringLiteral("SELECT EventRef, EventNo FROM CourseEvents WHERE CourseRef = ? "
                              "ORDER BY EDate, TimeFrom, EventRef"),
               {course});
    for (const QString& sql : EventTreeQueries())
        plainQuery(sql, sql.contains(QLatin1Char('?')) ? QVariantList{course} : QVariantList{});
}

} // namespace bench
