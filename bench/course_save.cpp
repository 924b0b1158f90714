// What a user of the course editor waits for after clicking "Update Course" on the course with
// the most students, until the editor is idle again, each beside the plain SQL of the same
// writes in one transaction (and the reads the screen needs afterwards):
//   fee            only the fee changed;
//   one tick       one student ticked as attending one event;
//   event ticked   every student ticked on one more event (an event added for the run);
//   event deleted  that event, with its attendance, deleted from the tree;
//   picker         500 students added through the contact picker's hand-back.
// Each case is undone after each run, untimed, so the data is left as it was found. Each
// figure is the median of --runs runs (default 7) after one warm-up run.
//
//   tbbench_course_save --sqlite FILE [--runs N]
//   tbbench_course_save --pg "host=H port=P user=U password=W" --database NAME [--runs N]
#include "BenchSupport.h"

#include "core/System.h"
#include "core/TreeHelpers.h"
#include "courses/data/CourseModule.h"
#include "courses/data/CourseODBC.h"
#include "courses/frmAddCourse.h"
#include "platform/ado/Dialect.h"

#include <QApplication>
#include <QLineEdit>

namespace {

using namespace bench;

ado::Connection& db()
{
    return DBConnection();
}

qint32 scalarInt(const QString& sql, const QVariantList& params = {})
{
    return db().scalar(sql, params).toInt();
}

QList<qint32> column(const QString& sql, const QVariantList& params)
{
    QList<qint32> out;
    db().readColumns(sql, params, [&](const ado::RowView& r) { out.append(qint32(r.integer(0))); });
    return out;
}

QString placeholders(qsizetype rows, const QString& one)
{
    QStringList parts;
    for (qsizetype i = 0; i < rows; ++i)
        parts << one;
    return parts.join(QStringLiteral(", "));
}

// The course as the editor saves it, and the plain SQL of that save's own rows.
struct Course {
    qint32 ref = 0;
    QString title, description, reference;
    QVariant fee;
    qint32 limit = 0;
    QList<qint32> chars, folders;

    void read()
    {
        db().readColumns(QStringLiteral("SELECT Title, Description, Fee, \"Limit\", ReferenceID FROM Courses "
                                        "WHERE CourseRef = ?"),
                         {ref}, [&](const ado::RowView& r) {
                             title = r.text(0);
                             description = r.text(1);
                             fee = Currency::fromText(r.text(2)).toVariant();
                             limit = qint32(r.integer(3));
                             reference = r.text(4);
                         });
        chars = column(QStringLiteral("SELECT ConcessionRef FROM CourseChar WHERE CourseRef = ?"), {ref});
        folders = column(QStringLiteral("SELECT CourseHierarchyRef FROM CoursesRelationships WHERE CourseRef = ?"),
                         {ref});
    }
    // The course row, its characteristics and its folders, each table in one statement.
    void plainWrite(const QVariant& newFee) const
    {
        db().execute(QStringLiteral("UPDATE Courses SET Title = ?, Description = ?, Fee = ?, \"Limit\" = ?, "
                                    "ReferenceID = ? WHERE CourseRef = ?"),
                     {title, description, newFee, limit, reference, ref});
        rewriteLinks(QStringLiteral("CourseChar"), QStringLiteral("ConcessionRef"), chars);
        rewriteLinks(QStringLiteral("CoursesRelationships"), QStringLiteral("CourseHierarchyRef"), folders);
    }
    // The course's rows of a link table: all deleted, then all inserted in one statement.
    void rewriteLinks(const QString& table, const QString& column, const QList<qint32>& keys) const
    {
        db().execute(QStringLiteral("DELETE FROM %1 WHERE CourseRef = ?").arg(table), {ref});
        if (keys.isEmpty())
            return;
        QVariantList v;
        for (qint32 k : keys)
            v << ref << k;
        db().execute(QStringLiteral("INSERT INTO %1 (CourseRef, %2) VALUES ").arg(table, column)
                         + placeholders(keys.size(), QStringLiteral("(?, ?)")),
                     v);
    }
};

void inTransaction(const std::function<void()>& work)
{
    db().beginTransaction();
    work();
    db().commitTransaction();
}

struct Timings {
    QList<double> program, plain;
    Pair medians() const { return {median(program), median(plain)}; }
};

// Runs each case's program click and plain SQL in turn, each after its preparation and
// followed by its undoing, untimed.
Pair measureCase(int runs, const std::function<void()>& prepare, const std::function<void()>& click,
                 const std::function<void()>& plain, const std::function<void()>& undo)
{
    Timings t;
    for (int i = 0; i <= runs; ++i) {
        prepare();
        const double a = milliseconds(click);
        undo();
        const double b = milliseconds(plain);
        undo();
        if (i > 0) {
            t.program.append(a);
            t.plain.append(b);
        }
    }
    return t.medians();
}

// The statements of a click that write attendance or bookings.
int g_rowStatements = 0;

} // namespace

int main(int argc, char** argv)
{
    bench::prepareScreenBench();
    QApplication app(argc, argv);
    bench::ScreenBench setup;
    if (const int failed = bench::startScreenBench("tbbench_course_save", setup))
        return failed;
    const int runs = setup.runs;
    const ado::ConnectionSettings& settings = setup.db;

    Course course;
    course.ref = scalarInt(QStringLiteral("SELECT CourseRef FROM StudentsEnrolled GROUP BY CourseRef "
                                          "ORDER BY COUNT(*) DESC, CourseRef LIMIT 1"));
    if (course.ref == 0) {
        std::fprintf(stderr, "tbbench_course_save: the database holds no enrolments; run tbgenerate first\n");
        return 1;
    }
    course.read();
    const qint32 ref = course.ref;
    const QList<qint32> students = column(
        QStringLiteral("SELECT DISTINCT ContactRef FROM StudentsEnrolled WHERE CourseRef = ?"), {ref});
    // A student not ticked on some event, for the one tick.
    qint32 tickEvent = 0, tickStudent = 0;
    db().readColumns(QStringLiteral("SELECT e.EventRef, s.ContactRef FROM CourseEvents e "
                                    "INNER JOIN StudentsEnrolled s ON s.CourseRef = e.CourseRef "
                                    "WHERE e.CourseRef = ? AND NOT EXISTS (SELECT 1 FROM AttendanceRecord a "
                                    "WHERE a.CourseRef = e.CourseRef AND a.EventNo = e.EventRef "
                                    "AND a.ContactRef = s.ContactRef) ORDER BY e.EventRef, s.ContactRef LIMIT 1"),
                     {ref}, [&](const ado::RowView& r) {
                         tickEvent = qint32(r.integer(0));
                         tickStudent = qint32(r.integer(1));
                     });
    const qint32 lastDate = scalarInt(QStringLiteral("SELECT MAX(EDate) FROM CourseEvents WHERE CourseRef = ?"), {ref});
    const qint32 events = scalarInt(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE CourseRef = ?"), {ref});
    const qint64 attendance
        = db().scalar(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE CourseRef = ?"), {ref}).toLongLong();

    // The statements that write the course's attendance or bookings are counted.
    ado::Connection::setFaultInjector([](const QString& sql) {
        for (const char* table : {"AttendanceRecord", "StaffEmployed", "FacilitiesEmployed", "VenuesEmployed"})
            if (sql.contains(QLatin1String(table))
                && (sql.startsWith(QLatin1String("INSERT")) || sql.startsWith(QLatin1String("DELETE"))
                    || sql.startsWith(QLatin1String("UPDATE"))))
                ++g_rowStatements;
        return false;
    });

    // The editor on its events tab, as the user sees it.
    frmAddCourse editor;
    Course_ShowCourse(editor, ref);
    editor.Form_Setup();
    editor.TabStrip1().setCurrentIndex(4);
    editor.show();
    QApplication::processEvents();
    ctl::TreeView& master = editor.MasterResourceList();
    ctl::TreeView& shown = editor.ResourceList();
    if (master.tag().toString() != QLatin1String("0")) {
        std::fprintf(stderr, "tbbench_course_save: the course's event tree could not be read whole\n");
        return 1;
    }
    std::printf("Course save on %s (%s): course %d, %d events, %lld students, %lld attendance rows, %d tree "
                "nodes; median of %d runs\n",
                engineName(settings), qPrintable(settings.database), ref, events, qint64(students.size()), attendance,
                master.nodeCount(), runs);
    std::printf("  %-30s %13s %13s %7s\n", "", "program", "plain SQL", "ratio");
    const auto line = [](const QString& what, const Pair& t) {
        const double ratio = t.plain > 0 ? t.manager / t.plain : 0;
        const bool ok = ratio <= 1.5 || (t.plain < 16 && t.manager < 16);
        std::printf("  %-30s %10.2f ms %10.2f ms %7.2f  %s\n", qPrintable(what), t.manager, t.plain, ratio,
                    ok ? "ok" : "OVER 1.5");
    };
    const auto click = [&] {
        editor.AddBtn_Click();
        QApplication::processEvents();
    };
    const auto setTick = [&](const QString& key, int image) {
        for (ctl::TreeView* tree : {&master, &shown})
            if (ctl::TreeNode* node = tree->findNode(key))
                node->setImage(image);
    };

    // (a) The fee alone: two fees in turn, the course's own put back at the end.
    const QString feeA = QStringLiteral("123.45"), feeB = QStringLiteral("234.56");
    int feeRun = 0;
    g_rowStatements = 0;
    line(QStringLiteral("fee changed"),
         measureCase(
             runs, [&] { editor.Fee().setText(++feeRun % 2 ? feeA : feeB); }, click,
             [&] {
                 inTransaction([&] { course.plainWrite(Currency::fromText(feeRun % 2 ? feeA : feeB).toVariant()); });
             },
             [] {}));
    std::printf("  %-30s %10d\n", "attendance/booking writes", g_rowStatements);
    inTransaction([&] { course.plainWrite(course.fee); });
    editor.Fee().setText(Currency::fromVariant(course.fee).toLocaleText(2));

    // (b) One tick.
    if (tickEvent != 0) {
        const QString key = QStringLiteral("A%1;%2").arg(tickStudent).arg(tickEvent);
        const auto undo = [&] {
            db().execute(QStringLiteral("DELETE FROM AttendanceRecord WHERE CourseRef = ? AND EventNo = ? AND "
                                        "ContactRef = ?"),
                         {ref, tickEvent, tickStudent});
            setTick(key, ImgUncheck);
            master.markUnedited();
        };
        line(QStringLiteral("one student ticked"),
             measureCase(
                 runs, [&] { setTick(key, ImgCheck); }, click,
                 [&] {
                     inTransaction([&] {
                         course.plainWrite(course.fee);
                         db().execute(QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) "
                                                     "VALUES (?, ?, ?)"),
                                      {ref, tickStudent, tickEvent});
                     });
                 },
                 undo));
    }

    // One more event, after the last, for the last two cases; gone again at the end.
    const qint32 added = db().insertReturning(QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate, "
                                                             "TimeFrom, TimeTo) VALUES (?, ?, ?, 900, 1700) "
                                                             "RETURNING EventRef"),
                                              {ref, events + 1, lastDate + 1})
                             .toInt();
    const auto dropAdded = [&] {
        inTransaction([&] {
            db().execute(QStringLiteral("DELETE FROM AttendanceRecord WHERE CourseRef = ? AND EventNo = ?"),
                         {ref, added});
            db().execute(QStringLiteral("DELETE FROM CourseEvents WHERE EventRef = ?"), {added});
        });
    };
    const auto rebuild = [&] {
        Course_ShowStaffEvents(ref, master);
        shown.clearNodes();
        editor.ShowEventList_Click();
        QApplication::processEvents();
    };
    rebuild();
    QStringList addedKeys;
    for (qint32 s : students)
        addedKeys << QStringLiteral("A%1;%2").arg(s).arg(added);
    const QString plainTickAll = QStringLiteral(
        "INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) "
        "SELECT DISTINCT CourseRef, ContactRef, CAST(? AS INTEGER) FROM StudentsEnrolled "
        "WHERE CourseRef = ?");

    // (c) Every student ticked on the new event.
    line(QStringLiteral("every student on one event"),
         measureCase(
             runs,
             [&] {
                 for (const QString& key : std::as_const(addedKeys))
                     setTick(key, ImgCheck);
             },
             click,
             [&] {
                 inTransaction([&] {
                     course.plainWrite(course.fee);
                     db().execute(plainTickAll, {added, ref});
                 });
             },
             [&] {
                 db().execute(QStringLiteral("DELETE FROM AttendanceRecord WHERE CourseRef = ? AND EventNo = ?"),
                              {ref, added});
                 for (const QString& key : std::as_const(addedKeys))
                     setTick(key, ImgUncheck);
                 master.markUnedited();
             }));

    // (d) The new event, every student ticked on it, deleted from the tree.
    const QString eventKey = QLatin1Char('?') + QString::number(added);
    const auto restoreEvent = [&] {
        if (scalarInt(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE EventRef = ?"), {added}) == 0)
            db().execute(QStringLiteral("INSERT INTO CourseEvents (EventRef, CourseRef, EventNo, EDate, TimeFrom, "
                                        "TimeTo) VALUES (?, ?, ?, ?, 900, 1700)"),
                         {added, ref, events + 1, lastDate + 1});
        db().execute(QStringLiteral("DELETE FROM AttendanceRecord WHERE CourseRef = ? AND EventNo = ?"), {ref, added});
        db().execute(plainTickAll, {added, ref});
    };
    restoreEvent();
    rebuild();
    line(QStringLiteral("one event deleted"),
         measureCase(
             runs,
             [&] {
                 if (!master.findNode(eventKey)) {
                     restoreEvent();
                     rebuild();
                 }
                 // As "Delete Event" takes it from both trees.
                 shown.removeNode(eventKey);
                 master.removeNode(eventKey);
             },
             click,
             [&] {
                 inTransaction([&] {
                     course.plainWrite(course.fee);
                     for (const char* table :
                          {"AttendanceRecord", "StaffEmployed", "FacilitiesEmployed", "VenuesEmployed"})
                         db().execute(QStringLiteral("DELETE FROM %1 WHERE CourseRef = ? AND EventNo = ?")
                                          .arg(QLatin1String(table)),
                                      {ref, added});
                     db().execute(QStringLiteral("DELETE FROM CourseEvents WHERE EventRef = ?"), {added});
                 });
             },
             [&] { restoreEvent(); }));

    // (e) 500 students added through the picker: its list holds the course's students and the
    // new ones, as the picker hands it back (the limit passed is none).
    const QList<qint32> newcomers = column(
        QStringLiteral("SELECT ContactRef FROM Contacts WHERE ContactRef NOT IN "
                       "(SELECT ContactRef FROM StudentsEnrolled WHERE CourseRef = ?) "
                       "ORDER BY ContactRef LIMIT 500"),
        {ref});
    ctl::ListView picked;
    {
        QList<ctl::ListItem*> rows;
        for (qint32 s : students + newcomers)
            rows << picked.makeItem(QLatin1Char('?') + QString::number(s), QStringLiteral("Student"));
        picked.addItems(rows);
    }
    const QVariant newcomerList = ado::numberListValue(db().dialect(), newcomers);
    const QString inNewcomers = QStringLiteral(" IN ") + ado::numberListSql(db().dialect());
    const Currency fee = Currency::fromVariant(course.fee);
    const QString taxLabel = GetSystemValue(16);
    bool rateRead = false;
    const QVariant rate = Currency::fromText(GetSystemValue(17), &rateRead).rounded(2).toVariant();
    bool enrolledAll = true;
    line(QStringLiteral("500 students picked"),
         measureCase(
             runs, [] {},
             [&] {
                 enrolledAll = Course_EnrollStudents(ref, 0, picked, students) && enrolledAll;
                 QApplication::processEvents();
             },
             [&] {
                 inTransaction([&] {
                     // The best concession of each: the fixed amount as a share of the fee first,
                     // then the percentage, neither past 100.
                     QHash<qint32, std::pair<Currency, QString>> best;
                     db().readColumns(
                         QStringLiteral("SELECT cc.ContactRef, c.Name, c.Percentage, c.HardDiscount FROM Concessions "
                                        "c INNER JOIN ContactConcession cc ON c.ConcessionRef = cc.ConcessionRef "
                                        "WHERE cc.ContactRef")
                             + inNewcomers + QStringLiteral(" ORDER BY cc.ContactRef, c.ConcessionRef"),
                         {newcomerList}, [&](const ado::RowView& r) {
                             if (fee <= Currency())
                                 return;
                             auto& [discount, name] = best[qint32(r.integer(0))];
                             const Currency hard = Currency::fromText(r.text(3));
                             const Currency hundred = Currency::fromUnits(100);
                             if (hard > Currency() && qMin(Currency::percentage(hard, fee), hundred) > discount) {
                                 discount = qMin(Currency::percentage(hard, fee), hundred);
                                 name = r.text(1);
                             }
                             if (qMin(Currency::fromText(r.text(2)), hundred) > discount) {
                                 discount = qMin(Currency::fromText(r.text(2)), hundred);
                                 name = r.text(1);
                             }
                         });
                     // Fifty rows a statement: one statement of all binds its values far slower.
                     for (qsizetype from = 0; from < newcomers.size(); from += 50) {
                         const QList<qint32> batch = newcomers.mid(from, 50);
                         QVariantList v;
                         for (qint32 s : batch) {
                             const auto it = best.constFind(s);
                             v << ref << s << course.fee << (it == best.cend() ? Currency() : it->first).toVariant()
                               << (it == best.cend() ? QStringLiteral("") : it->second) << taxLabel << rate;
                         }
                         db().execute(
                             QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, "
                                            "Discount, AmountPaid, ConcessionType, ReceiptNo, Vouchers, TaxName, "
                                            "TaxRate) VALUES ")
                                 + placeholders(batch.size(), QStringLiteral("(?, ?, ?, ?, 0, ?, '0', 0, ?, ?)")),
                             v);
                     }
                 });
             },
             [&] {
                 db().execute(QStringLiteral("DELETE FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef")
                                  + inNewcomers,
                              {ref, newcomerList});
             }));
    if (!enrolledAll || newcomers.size() < 500)
        std::fprintf(stderr, "tbbench_course_save: the picker did not enrol %lld students\n", qint64(newcomers.size()));

    dropAdded();
    ado::Connection::setFaultInjector({});
    std::printf("  %-30s %10ld MB\n", "peak memory", peakMegabytes());
    editor.hide();
    DiscardDBConnection();
    return 0;
}
