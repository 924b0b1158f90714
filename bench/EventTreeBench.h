#pragma once
// The plain SQL of the course editor's event tree read again, shared by the benchmarks that
// time the tree.
#include "BenchSupport.h"

#include "courses/data/CourseODBC.h"

namespace bench {

// The tree build's own queries (and the renumbering's read) with their values.
inline QList<std::pair<QString, QVariantList>> treeQueries(qint32 course)
{
    QList<std::pair<QString, QVariantList>> out{
        {QStringLiteral("SELECT EventRef, EventNo FROM CourseEvents WHERE CourseRef = ? "
                        "ORDER BY EDate, TimeFrom, EventRef"),
         {course}}};
    for (const QString& sql : EventTreeQueries())
        out.append({sql, sql.contains(QLatin1Char('?')) ? QVariantList{course} : QVariantList{}});
    return out;
}

// The same, run bare and sent together, as the build sends them.
inline void plainTree(qint32 course)
{
    plainQueries(treeQueries(course));
}

} // namespace bench
