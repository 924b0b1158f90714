// What a user of the course editor waits for on the course with the most students, each
// click timed from the click until the editor is painted and idle again, beside the plain SQL
// of the same writes in one transaction and the reads of what the screen shows afterwards:
//   (a) fee changed     "Update Course" with only the fee changed;
//   (b) one tick        a click on one student's tick box under one event, "Update Course";
//   (c) all attended    "All attended" on the attendance of one more event (added for the
//                       run), "Update Course";
//   (d) event deleted   "Delete" on that event, every student ticked on it, "Update Course";
//   (e) 500 picked      the contact picker's OK with 500 students added, until the Students
//                       tab is painted with their rows read by key and put in place (and the
//                       tree given their nodes), "Update Course";
//   (g) select all      "Select All Events" with an event selected: no node made, no SQL;
//   (f) the same clicks on a copy of the course with a tenth of its students, beside those on
//       the course itself: the medians' ratio and the plain SQL's own, and the tenth's click
//       against the one target.
// Each case is undone after each run, untimed, so the data is left as it was found; the copy
// is deleted at the end. Each figure is the median of --runs runs (default 7) after one
// warm-up run. --students N times the clicks on a copy of the course with N students instead
// (its own students first, then contacts not enrolled).
//
//   tbbench_course_save --sqlite FILE [--runs N] [--students N]
//   tbbench_course_save --pg "host=H port=P user=U password=W" --database NAME [--runs N] [--students N]
#include "BenchSupport.h"
#include "EventTreeBench.h"

#include "contacts/frmSelectContacts.h"
#include "core/System.h"
#include "courses/data/CourseModule.h"
#include "courses/data/CourseODBC.h"
#include "courses/frmAddCourse.h"
#include "platform/ado/Dialect.h"
#include "platform/controls/FastList.h"
#include "platform/dialogs/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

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

QVariant numberList(const QList<qint32>& numbers)
{
    return ado::numberListValue(db().dialect(), numbers);
}

QString inNumberList()
{
    return QStringLiteral(" IN ") + ado::numberListSql(db().dialect());
}

// Every write under a record holds it against a delete: on PostgreSQL the rows are locked
// in one statement a table; SQLite's transaction holds the whole file already.
void hold(const QString& table, const QString& key, const QString& which, const QVariantList& values = {})
{
    if (db().dialect() == ado::Dialect::Postgres)
        db().readRows(QStringLiteral("SELECT %1 FROM %2 WHERE %1 %3 FOR KEY SHARE").arg(key, table, which), values,
                      [](const ado::RowView&) {});
}

// A record locked as a delete or a count of its rows locks it.
void lockForUpdate(const QString& table, const QString& key, qint32 value)
{
    if (db().dialect() == ado::Dialect::Postgres)
        db().readRows(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ? FOR UPDATE").arg(key, table), {value},
                      [](const ado::RowView&) {});
}

void holdKeys(const QString& table, const QString& key, const QList<qint32>& keys)
{
    if (keys.isEmpty() || db().dialect() != ado::Dialect::Postgres)
        return;
    db().readRows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 FOR KEY SHARE")
                      .arg(key, table, ado::numberListCondition(db().dialect(), key)),
                  {numberList(keys)}, [](const ado::RowView&) {});
}

// A unit's last statement, sent with its COMMIT's note as the program sends its own last ones.
void executeLast(const QString& sql, const QVariantList& params)
{
    const ado::Connection::Read last{sql, params, [](const ado::RowView&) {}, {}};
    db().readColumnsBeforeCommit({&last, 1});
}

void inTransaction(const std::function<void()>& work)
{
    db().beginTransaction();
    work();
    db().commitTransaction();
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
    // The course row, then its characteristics and folders read back for the lists: the
    // editor writes those only as the person changed them, here not at all; last, when
    // nothing follows them in their transaction.
    void plainWrite(const QVariant& newFee, bool last = false) const
    {
        db().execute(QStringLiteral("UPDATE Courses SET Title = ?, Description = ?, Fee = ?, \"Limit\" = ?, "
                                    "ReferenceID = ? WHERE CourseRef = ?"),
                     {title, description, newFee, limit, reference, ref});
        // The course row is held by its update; the characteristics and folders it names are
        // held too, the folders by the lock a folder's delete takes.
        holdKeys(QStringLiteral("CourseCharNames"), QStringLiteral("ConcessionRef"), chars);
        if (db().dialect() == ado::Dialect::Postgres)
            db().scalar(QStringLiteral("SELECT pg_advisory_xact_lock_shared(1952539, hashtext(lower(?)))"),
                        {QStringLiteral("CoursesHierarchy")});
        const ado::Connection::Read reads[]{
            {QStringLiteral("SELECT ConcessionRef FROM CourseChar WHERE CourseRef = ?"),
             {ref},
             [](const ado::RowView&) {},
             {}},
            {QStringLiteral("SELECT CourseHierarchyRef FROM CoursesRelationships WHERE CourseRef = ?"),
             {ref},
             [](const ado::RowView&) {},
             {}}};
        if (last)
            db().readColumnsBeforeCommit(reads);
        else
            db().readColumns(reads);
    }
};

// ---------------------------------------------------------------- copies of the course

const QString kCopyTitle = QStringLiteral("Benchmark copy of %1 with %2 students");

const char* const kCourseTables[] = {"AttendanceRecord", "StaffEmployed", "FacilitiesEmployed", "VenuesEmployed",
                                     "StudentsEnrolled", "CourseEvents",  "CourseChar",         "CoursesRelationships"};

void dropCourse(qint32 ref)
{
    inTransaction([&] {
        for (const char* table : kCourseTables)
            db().execute(QStringLiteral("DELETE FROM %1 WHERE CourseRef = ?").arg(QLatin1String(table)), {ref});
        db().execute(QStringLiteral("DELETE FROM Courses WHERE CourseRef = ?"), {ref});
    });
}

// Copies left by a run that stopped half-way.
void dropCopies()
{
    for (qint32 ref : column(QStringLiteral("SELECT CourseRef FROM Courses WHERE Title LIKE ?"),
                             {QStringLiteral("Benchmark copy of %")}))
        dropCourse(ref);
}

// A copy of the course, its events, characteristics and folders, with these students: those
// enrolled on it keep their enrolment and attendance, the others are enrolled at the course's
// fee and attend four events in five.
qint32 copyCourse(const Course& source, const QList<qint32>& students)
{
    const QList<qint32> enrolled = column(QStringLiteral("SELECT ContactRef FROM StudentsEnrolled WHERE CourseRef = ?"),
                                          {source.ref});
    const QSet<qint32> theirs(enrolled.cbegin(), enrolled.cend());
    QList<qint32> kept, extra;
    for (qint32 s : students)
        (theirs.contains(s) ? kept : extra).append(s);
    qint32 ref = 0;
    inTransaction([&] {
        ref = db().insertReturning(QStringLiteral("INSERT INTO Courses (Title, Description, Fee, \"Limit\", "
                                                  "ReferenceID) VALUES (?, ?, ?, 0, ?) RETURNING CourseRef"),
                                   {kCopyTitle.arg(source.ref).arg(students.size()), source.description, source.fee,
                                    source.reference})
                  .toInt();
        db().execute(QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate, TimeFrom, TimeTo, "
                                    "Description) SELECT ?, EventNo, EDate, TimeFrom, TimeTo, Description FROM "
                                    "CourseEvents WHERE CourseRef = ?"),
                     {ref, source.ref});
        db().execute(QStringLiteral("INSERT INTO CourseChar (CourseRef, ConcessionRef) SELECT ?, ConcessionRef "
                                    "FROM CourseChar WHERE CourseRef = ?"),
                     {ref, source.ref});
        db().execute(QStringLiteral("INSERT INTO CoursesRelationships (CourseRef, CourseHierarchyRef) SELECT ?, "
                                    "CourseHierarchyRef FROM CoursesRelationships WHERE CourseRef = ?"),
                     {ref, source.ref});
        db().execute(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, Discount, "
                                    "AmountPaid, ChequePaid, CCardPaid, Vouchers, Vouchers2, Vouchers3, Vouchers4, "
                                    "Vouchers5, ConcessionType, ReceiptNo, Notes, TaxName, TaxRate) SELECT ?, "
                                    "ContactRef, BasicFee, Discount, AmountPaid, ChequePaid, CCardPaid, Vouchers, "
                                    "Vouchers2, Vouchers3, Vouchers4, Vouchers5, ConcessionType, ReceiptNo, Notes, "
                                    "TaxName, TaxRate FROM StudentsEnrolled WHERE CourseRef = ? AND ContactRef")
                         + inNumberList(),
                     {ref, source.ref, numberList(kept)});
        db().execute(QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) SELECT ?, "
                                    "a.ContactRef, n.EventRef FROM AttendanceRecord a INNER JOIN CourseEvents o ON "
                                    "o.EventRef = a.EventNo INNER JOIN CourseEvents n ON n.CourseRef = ? AND "
                                    "n.EventNo = o.EventNo WHERE a.CourseRef = ? AND a.ContactRef")
                         + inNumberList(),
                     {ref, ref, source.ref, numberList(kept)});
        if (extra.isEmpty())
            return;
        db().execute(QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, ConcessionType, "
                                    "ReceiptNo, TaxName) SELECT ?, ContactRef, ?, '', '0', '' FROM Contacts WHERE "
                                    "ContactRef")
                         + inNumberList(),
                     {ref, source.fee, numberList(extra)});
        db().execute(QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) SELECT ?, "
                                    "c.ContactRef, e.EventRef FROM Contacts c INNER JOIN CourseEvents e ON "
                                    "e.CourseRef = ? WHERE (c.ContactRef + e.EventNo) % 5 <> 0 AND c.ContactRef")
                         + inNumberList(),
                     {ref, ref, numberList(extra)});
    });
    // The server plans by what it knows of the tables, as it would of a course long there.
    if (db().dialect() == ado::Dialect::Postgres)
        for (const char* table : {"Courses", "CourseEvents", "StudentsEnrolled", "AttendanceRecord"})
            db().execute(QStringLiteral("ANALYZE %1").arg(QLatin1String(table)));
    return ref;
}

// ---------------------------------------------------------------- one course in its editor

// The statements of a click that write attendance or bookings, and the tree's reads.
int g_rowStatements = 0;
int g_treeReads = 0;

// A course open in its editor, with what the clicks need of it.
struct Scene {
    Course course;
    QList<qint32> students;
    qint32 events = 0, lastDate = 0;
    qint64 attendance = 0;
    // A student not ticked on some event, for the one tick.
    qint32 tickEvent = 0, tickStudent = 0;
    // The event added for (c) and (d).
    qint32 added = 0;
    // The 500 the picker adds for (e).
    QList<qint32> newcomers;
    std::unique_ptr<frmAddCourse> editor;
    // The nodes the shown tree had made before a click and after it.
    int madeBefore = 0, madeAfter = 0;

    qint32 ref() const { return course.ref; }
    ctl::TreeView& master() { return editor->MasterResourceList(); }
    ctl::TreeView& shown() { return editor->ResourceList(); }

    void open(qint32 courseRef)
    {
        course.ref = courseRef;
        course.read();
        const qint32 ref = courseRef;
        students = column(
            QStringLiteral("SELECT DISTINCT ContactRef FROM StudentsEnrolled WHERE CourseRef = ? ORDER BY ContactRef"),
            {ref});
        db().readColumns(QStringLiteral("SELECT e.EventRef, s.ContactRef FROM CourseEvents e "
                                        "INNER JOIN StudentsEnrolled s ON s.CourseRef = e.CourseRef "
                                        "WHERE e.CourseRef = ? AND NOT EXISTS (SELECT 1 FROM AttendanceRecord a "
                                        "WHERE a.CourseRef = e.CourseRef AND a.EventNo = e.EventRef "
                                        "AND a.ContactRef = s.ContactRef) ORDER BY e.EventRef, s.ContactRef LIMIT 1"),
                         {ref}, [&](const ado::RowView& r) {
                             tickEvent = qint32(r.integer(0));
                             tickStudent = qint32(r.integer(1));
                         });
        lastDate = scalarInt(QStringLiteral("SELECT MAX(EDate) FROM CourseEvents WHERE CourseRef = ?"), {ref});
        events = scalarInt(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE CourseRef = ?"), {ref});
        attendance = db().scalar(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE CourseRef = ?"), {ref})
                         .toLongLong();
        newcomers = column(QStringLiteral("SELECT ContactRef FROM Contacts WHERE ContactRef > 1 AND ContactRef NOT IN "
                                          "(SELECT ContactRef FROM StudentsEnrolled WHERE CourseRef = ?) "
                                          "ORDER BY ContactRef LIMIT 500"),
                           {ref});
        // One more event, after the last, for (c) and (d); gone again at the end.
        added = db().insertReturning(QStringLiteral("INSERT INTO CourseEvents (CourseRef, EventNo, EDate, TimeFrom, "
                                                    "TimeTo) VALUES (?, ?, ?, 900, 1700) RETURNING EventRef"),
                                     {ref, events + 1, lastDate + 1})
                    .toInt();
        editor = std::make_unique<frmAddCourse>();
        Course_ShowCourse(*editor, ref);
        editor->Form_Setup();
        editor->resize(900, 700);
        editor->show();
        bench::untilIdle();
    }

    void close()
    {
        editor.reset();
        inTransaction([&] {
            db().execute(QStringLiteral("DELETE FROM AttendanceRecord WHERE CourseRef = ? AND EventNo = ?"),
                         {ref(), added});
            db().execute(QStringLiteral("DELETE FROM CourseEvents WHERE EventRef = ?"), {added});
        });
    }

    bool wholeTree() { return master().tag().toString() == QLatin1String("0"); }

    // Both trees afresh from the database, as the editor shows them after opening.
    void rebuild()
    {
        Course_ShowStaffEvents(ref(), master());
        shown().clearNodes();
        editor->ShowEventList_Click();
        bench::untilIdle();
    }

    void showTab(int index)
    {
        if (editor->TabStrip1().currentIndex() != index) {
            editor->TabStrip1().setCurrentIndex(index);
            bench::untilIdle();
        }
    }

    QAbstractButton& button(const char* name)
    {
        auto* b = editor->findChild<QAbstractButton*>(QLatin1String(name));
        if (!b)
            qFatal("no button %s", name);
        return *b;
    }

    // "Update Course", until the editor is painted again.
    void save()
    {
        button("AddBtn").click();
        bench::untilIdle();
    }

    // The node shown, the closed branches above it opened by their expanders, as a user
    // brings it into sight.
    QPoint showNode(const QString& key)
    {
        ctl::TreeView& tree = shown();
        ctl::TreeNode* node = tree.node(key);
        QList<ctl::TreeNode*> closed;
        for (ctl::TreeNode* up = node->parentNode(); up; up = up->parentNode())
            if (!up->isExpanded())
                closed.prepend(up);
        for (ctl::TreeNode* up : closed) {
            tree.scrollToItem(up);
            const QRect rect = tree.visualItemRect(up);
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                              QPoint(rect.left() - tree.indentation() / 2, rect.center().y()));
        }
        tree.scrollToItem(node);
        bench::untilIdle();
        return tree.visualItemRect(node).center();
    }

    void clickNode(const QString& key)
    {
        const QPoint at = showNode(key);
        QTest::mouseClick(shown().viewport(), Qt::LeftButton, {}, at);
    }

    // The added event, every student ticked on it, stored.
    void storeAddedEvent(const QString& tickAll)
    {
        if (scalarInt(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE EventRef = ?"), {added}) == 0)
            db().execute(QStringLiteral("INSERT INTO CourseEvents (EventRef, CourseRef, EventNo, EDate, TimeFrom, "
                                        "TimeTo) VALUES (?, ?, ?, ?, 900, 1700)"),
                         {added, ref(), events + 1, lastDate + 1});
        // Stored already (the last undo did it): left as it is, so that the click meets the
        // table as the plain SQL after it does, not with a second set of rows just deleted.
        if (scalarInt(QStringLiteral("SELECT COUNT(*) FROM AttendanceRecord WHERE CourseRef = ? AND EventNo = ?"),
                      {ref(), added})
            == students.size())
            return;
        db().execute(QStringLiteral("DELETE FROM AttendanceRecord WHERE CourseRef = ? AND EventNo = ?"),
                     {ref(), added});
        db().execute(tickAll, {added, ref()});
    }
};

// A case: prepare (untimed), the click (timed: it answers its own time), undo (untimed),
// the plain SQL (timed), undo.
struct Case {
    QString name;
    std::function<void(Scene&)> prepare;
    std::function<double(Scene&)> click;
    std::function<void(Scene&)> plain, undo;
    // A click that reads and writes nothing has no plain SQL beside it: half a frame is its target (see
    // bench::withinTarget).
    bool noSql = false;
};

// A click timed from its start until it returns.
std::function<double(Scene&)> timed(std::function<void(Scene&)> click)
{
    return [click = std::move(click)](Scene& s) { return milliseconds([&] { click(s); }); };
}

struct Timings {
    QList<double> program, plain;
    // Whether a click read the event tree again: its plain SQL then reads it too.
    bool treeRead = false;
    Pair medians() const { return {median(program), median(plain)}; }
};

// Runs the case on each scene in turn, run by run, so that all meet the same state of the
// machine.
QList<Timings> measureCase(int runs, const Case& c, const QList<Scene*>& scenes)
{
    QList<Timings> t(scenes.size());
    for (int i = 0; i <= runs; ++i)
        for (qsizetype s = 0; s < scenes.size(); ++s) {
            Scene& scene = *scenes[s];
            c.prepare(scene);
            // What the preparation's own clicks set going is done before the timed click starts.
            bench::untilIdle();
            g_treeReads = 0;
            const double a = c.click(scene);
            const bool treeRead = g_treeReads > 0;
            c.undo(scene);
            const double b = milliseconds([&] {
                c.plain(scene);
                if (treeRead)
                    plainTree(scene.ref());
            });
            c.undo(scene);
            if (i > 0) {
                t[s].program.append(a);
                t[s].plain.append(b);
                t[s].treeRead = t[s].treeRead || treeRead;
            }
        }
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    bench::prepareScreenBench();
    QApplication app(argc, argv);
    bench::ScreenBench setup;
    int wanted = 0;
    const auto students = [&wanted](const QString& name, const QString& value) {
        if (name != QLatin1String("--students"))
            return false;
        wanted = value.toInt();
        return true;
    };
    if (const int failed = bench::startScreenBench("tbbench_course_save", setup, students, " [--students N]"))
        return failed;
    const int runs = setup.runs;
    const ado::ConnectionSettings& settings = setup.db;
    // Messages are answered as a user would, and the picker's hand-back is the user's OK.
    dlg::Responder responder;

    dropCopies();
    Course largest;
    largest.ref = scalarInt(QStringLiteral("SELECT CourseRef FROM StudentsEnrolled GROUP BY CourseRef "
                                           "ORDER BY COUNT(*) DESC, CourseRef LIMIT 1"));
    if (largest.ref == 0) {
        std::fprintf(stderr, "tbbench_course_save: the database holds no enrolments; run tbgenerate first\n");
        return 1;
    }
    largest.read();
    // The course timed, and its copy with a tenth of its students.
    QList<qint32> copies;
    qint32 timedRef = largest.ref;
    if (wanted > 0) {
        QList<qint32> chosen = column(
            QStringLiteral("SELECT ContactRef FROM StudentsEnrolled WHERE CourseRef = ? ORDER BY ContactRef"),
            {largest.ref});
        if (wanted < chosen.size()) {
            QList<qint32> some;
            for (qsizetype i = 0; i < wanted; ++i)
                some.append(chosen.at(i * chosen.size() / wanted));
            chosen = some;
        } else if (wanted > chosen.size()) {
            chosen += column(
                QStringLiteral("SELECT ContactRef FROM Contacts WHERE ContactRef > 1 AND ContactRef NOT IN "
                               "(SELECT ContactRef FROM StudentsEnrolled WHERE CourseRef = ?) ORDER BY "
                               "ContactRef LIMIT ?"),
                {largest.ref, wanted - qint32(chosen.size())});
        }
        timedRef = copyCourse(largest, chosen);
        copies.append(timedRef);
    }

    // The statements that write the course's attendance or bookings are counted, and the
    // event tree's reads.
    QStringList treeQueries = EventTreeQueries();
    ado::Connection::setFaultInjector([&treeQueries](const QString& sql) {
        if (treeQueries.contains(sql))
            ++g_treeReads;
        for (const char* table : {"AttendanceRecord", "StaffEmployed", "FacilitiesEmployed", "VenuesEmployed"})
            if (sql.contains(QLatin1String(table))
                && (sql.startsWith(QLatin1String("INSERT")) || sql.startsWith(QLatin1String("DELETE"))
                    || sql.startsWith(QLatin1String("UPDATE"))))
                ++g_rowStatements;
        return false;
    });

    Scene big;
    big.open(timedRef);
    Course timedCourse = big.course;
    QList<qint32> tenth;
    for (qsizetype i = 0; i < big.students.size(); i += 10)
        tenth.append(big.students.at(i));
    const qint32 smallRef = copyCourse(timedCourse, tenth);
    copies.append(smallRef);
    Scene small;
    small.open(smallRef);
    for (Scene* s : {&big, &small})
        if (!s->wholeTree()) {
            std::fprintf(stderr, "tbbench_course_save: the event tree of course %d could not be read whole\n",
                         s->ref());
            return 1;
        }
    const QList<Scene*> scenes{&big, &small};

    std::printf("Course save on %s (%s): course %d, %d events, %lld students, %lld attendance rows, %d tree "
                "nodes; median of %d runs\n",
                engineName(settings), qPrintable(settings.database), big.ref(), big.events, qint64(big.students.size()),
                big.attendance, big.master().nodeCount(), runs);
    // nodeCount made every node: the trees start again as a user finds them.
    big.rebuild();
    reportHeading();

    const QString plainTickAll = QStringLiteral(
        "INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) "
        "SELECT DISTINCT CourseRef, ContactRef, CAST(? AS INTEGER) FROM StudentsEnrolled "
        "WHERE CourseRef = ?");
    // Two fees in turn.
    const auto otherFee = [](const Scene& s) {
        const Currency a = Currency::fromText(QStringLiteral("123.45")),
                       b = Currency::fromText(QStringLiteral("234.56"));
        return Currency::fromLocaleText(s.editor->Fee().text()) == a ? b : a;
    };
    const auto nothing = [](Scene&) {};
    bool allDone = true;
    const auto expect = [&allDone](bool done, const char* what, const Scene& s) {
        if (!done) {
            std::fprintf(stderr, "tbbench_course_save: %s did not reach the database on course %d\n", what, s.ref());
            allDone = false;
        }
    };

    QList<Case> cases;
    // (a) The fee alone: two fees in turn; the course's own is put back at the end.
    cases.append({QStringLiteral("(a) fee changed"),
                  [&](Scene& s) {
                      s.showTab(0);
                      s.editor->Fee().setText(otherFee(s).toLocaleText(2));
                  },
                  timed([](Scene& s) { s.save(); }),
                  [](Scene& s) {
                      inTransaction([&] {
                          s.course.plainWrite(Currency::fromLocaleText(s.editor->Fee().text()).toVariant(), true);
                      });
                  },
                  nothing});
    // (b) One tick, clicked.
    const auto tickKey = [](const Scene& s) { return QStringLiteral("A%1;%2").arg(s.tickStudent).arg(s.tickEvent); };
    cases.append({QStringLiteral("(b) one student ticked"),
                  [&](Scene& s) {
                      s.showTab(4);
                      s.showNode(tickKey(s));
                  },
                  timed([&](Scene& s) {
                      QTest::mouseClick(s.shown().viewport(), Qt::LeftButton, {},
                                        s.shown().visualItemRect(s.shown().findNode(tickKey(s))).center());
                      s.save();
                  }),
                  [](Scene& s) {
                      inTransaction([&] {
                          s.course.plainWrite(s.course.fee);
                          holdKeys(QStringLiteral("CourseEvents"), QStringLiteral("EventRef"), {s.tickEvent});
                          holdKeys(QStringLiteral("Contacts"), QStringLiteral("ContactRef"), {s.tickStudent});
                          executeLast(QStringLiteral("INSERT INTO AttendanceRecord (CourseRef, ContactRef, EventNo) "
                                                     "VALUES (?, ?, ?)"),
                                      {s.ref(), s.tickStudent, s.tickEvent});
                      });
                  },
                  [&](Scene& s) {
                      expect(db().execute(QStringLiteral("DELETE FROM AttendanceRecord WHERE CourseRef = ? AND "
                                                         "EventNo = ? AND ContactRef = ?"),
                                          {s.ref(), s.tickEvent, s.tickStudent})
                                 == 1,
                             "the tick", s);
                      for (ctl::TreeView* tree : {&s.master(), &s.shown()})
                          if (ctl::TreeNode* node = tree->findNode(tickKey(s)))
                              node->setImage(ImgUncheck);
                      s.master().markUnedited();
                      // The tree shows what is stored again: the stamp its rows' triggers moved
                      // (the tick's delete here, the plain SQL's writes) is the tree's too.
                      SetEventTreeStamp(
                          s.master(),
                          db().scalar(QStringLiteral("SELECT ChangeStamp FROM Courses WHERE CourseRef = ?"), {s.ref()})
                              .toLongLong());
                  }});
    // (c) "All attended" on the added event's attendance.
    cases.append({QStringLiteral("(c) all attended on one event"),
                  [&](Scene& s) {
                      s.rebuild();
                      s.showTab(4);
                      s.clickNode(QLatin1Char('A') + QString::number(s.added));
                  },
                  timed([](Scene& s) {
                      s.button("MiscResourceBtn").click();
                      s.save();
                  }),
                  [&](Scene& s) {
                      inTransaction([&] {
                          s.course.plainWrite(s.course.fee);
                          holdKeys(QStringLiteral("CourseEvents"), QStringLiteral("EventRef"), {s.added});
                          hold(QStringLiteral("Contacts"), QStringLiteral("ContactRef"),
                               QStringLiteral("IN (SELECT ContactRef FROM StudentsEnrolled WHERE CourseRef = ?)"),
                               {s.ref()});
                          executeLast(plainTickAll, {s.added, s.ref()});
                      });
                  },
                  [&](Scene& s) {
                      expect(db().execute(QStringLiteral("DELETE FROM AttendanceRecord WHERE CourseRef = ? AND "
                                                         "EventNo = ?"),
                                          {s.ref(), s.added})
                                 == s.students.size(),
                             "All attended", s);
                  }});
    // (d) "Delete" on the added event, every student ticked on it.
    cases.append(
        {QStringLiteral("(d) one event deleted"),
         [&](Scene& s) {
             s.storeAddedEvent(plainTickAll);
             s.rebuild();
             s.showTab(4);
             s.clickNode(QLatin1Char('?') + QString::number(s.added));
         },
         timed([](Scene& s) {
             s.button("DeleteResourceBtn").click();
             s.save();
         }),
         [](Scene& s) {
             inTransaction([&] {
                 s.course.plainWrite(s.course.fee);
                 // A delete locks its record first, as a writer's hold waits for.
                 lockForUpdate(QStringLiteral("CourseEvents"), QStringLiteral("EventRef"), s.added);
                 for (const char* table : {"AttendanceRecord", "StaffEmployed", "FacilitiesEmployed", "VenuesEmployed"})
                     db().execute(
                         QStringLiteral("DELETE FROM %1 WHERE CourseRef = ? AND EventNo = ?").arg(QLatin1String(table)),
                         {s.ref(), s.added});
                 executeLast(QStringLiteral("DELETE FROM CourseEvents WHERE EventRef = ?"), {s.added});
             });
         },
         [&](Scene& s) {
             expect(scalarInt(QStringLiteral("SELECT COUNT(*) FROM CourseEvents WHERE EventRef = ?"), {s.added}) == 0,
                    "Delete", s);
             s.storeAddedEvent(plainTickAll);
         }});
    // (e) 500 students added through the picker, its OK clicked: from the click until the
    // Students tab is painted, then "Update Course". The picker's own opening is not timed.
    QElapsedTimer pickerClock;
    Scene* picking = nullptr;
    responder.onModal(QStringLiteral("frmSelectContacts"), [&](QDialog* dialog) {
        auto* picker = static_cast<frmSelectContacts*>(dialog);
        ctl::FastListModel rows(picker->SelectedList->rows().headers());
        rows.beginFill();
        for (qint32 s : std::as_const(picking->newcomers))
            rows.appendRow(s, {u"Student"});
        rows.endFill();
        picker->SelectedList->rows().appendRows(rows);
        // The picker as a person sees it before the OK, painted with its rows: what its opening
        // and the adding set going is done before the OK's click.
        bench::untilIdle();
        shell::clearVectorState(); // as the OK's click begins an event
        pickerClock.start();
        picker->ExitBtn->click();
    });
    const QString taxLabel = GetSystemValue(16);
    bool rateRead = false;
    const QVariant rate = Currency::fromText(GetSystemValue(17), &rateRead).rounded(2).toVariant();
    cases.append(
        {QStringLiteral("(e) 500 students picked"),
         [&](Scene& s) {
             // The students tab as stored, and the tree as it stands after the last undo.
             Course_ShowEnrolledStudents(s.ref(), s.editor->Students());
             s.rebuild();
             s.showTab(2);
             picking = &s;
         },
         [&](Scene& s) {
             // Timed from the picker's OK, on the clock the responder starts.
             s.button("AddStudentBtn").click();
             bench::untilIdle();
             s.save();
             return pickerClock.nsecsElapsed() / 1e6;
         },
         [&](Scene& s) {
             const Currency fee = Currency::fromVariant(s.course.fee);
             inTransaction([&] {
                 // The course is locked while its places are counted; the newcomers are held.
                 lockForUpdate(QStringLiteral("Courses"), QStringLiteral("CourseRef"), s.ref());
                 holdKeys(QStringLiteral("Contacts"), QStringLiteral("ContactRef"), s.newcomers);
                 // The best concession of each: the fixed amount as a share of the fee first,
                 // then the percentage, neither past 100.
                 QHash<qint32, std::pair<Currency, QString>> best;
                 db().readColumns(
                     QStringLiteral("SELECT cc.ContactRef, c.Name, c.Percentage, c.HardDiscount FROM "
                                    "Concessions c INNER JOIN ContactConcession cc ON c.ConcessionRef = "
                                    "cc.ConcessionRef WHERE cc.ContactRef")
                         + inNumberList() + QStringLiteral(" ORDER BY cc.ContactRef, c.ConcessionRef"),
                     {numberList(s.newcomers)}, [&](const ado::RowView& r) {
                         if (fee <= Currency())
                             return;
                         auto& [discount, name] = best[qint32(r.integer(0))];
                         const Currency hard = Currency::fromColumn(r, 3);
                         const Currency hundred = Currency::fromUnits(100);
                         if (hard > Currency() && qMin(Currency::percentage(hard, fee), hundred) > discount) {
                             discount = qMin(Currency::percentage(hard, fee), hundred);
                             name = r.text(1);
                         }
                         if (const Currency percent = qMin(Currency::fromColumn(r, 2), hundred); percent > discount) {
                             discount = percent;
                             name = r.text(1);
                         }
                     });
                 // Every row in one statement, bound as one value.
                 QList<QVariantList> rows;
                 for (qint32 c : std::as_const(s.newcomers)) {
                     const auto it = best.constFind(c);
                     rows.append({c, fee.toVariant(), (it == best.cend() ? Currency() : it->first).toVariant(),
                                  it == best.cend() ? QStringLiteral("") : it->second});
                 }
                 executeLast(
                     QStringLiteral("INSERT INTO StudentsEnrolled (CourseRef, ContactRef, BasicFee, "
                                    "Discount, AmountPaid, ConcessionType, ReceiptNo, Vouchers, TaxName, "
                                    "TaxRate) SELECT CAST(? AS INTEGER), r.c0, r.c1, r.c2, 0, r.c3, '0', 0, "
                                    "CAST(? AS TEXT), CAST(? AS NUMERIC) FROM ")
                         + ado::rowListSql(db().dialect(), {QStringLiteral("INTEGER"), QStringLiteral("NUMERIC"),
                                                            QStringLiteral("NUMERIC"), QStringLiteral("TEXT")})
                         + QStringLiteral(" AS r"),
                     {s.ref(), taxLabel, rate, ado::rowListValue(rows)});
             });
             // The new students' rows, which the Students tab then shows among its own, and
             // "Update Course".
             plainQuery(EnrolledStudentsQuery(true), {s.ref(), numberList(s.newcomers)});
             inTransaction([&] { s.course.plainWrite(s.course.fee, true); });
         },
         [&](Scene& s) {
             expect(db().execute(QStringLiteral("DELETE FROM StudentsEnrolled WHERE CourseRef = ? AND "
                                                "ContactRef")
                                     + inNumberList(),
                                 {s.ref(), numberList(s.newcomers)})
                        == s.newcomers.size(),
                    "The picker's enrolment", s);
         }});
    // (g) "Select All Events" with an event selected: every event selected, no node made.
    cases.append({QStringLiteral("(g) select all events"),
                  [&](Scene& s) {
                      s.rebuild();
                      s.showTab(4);
                      s.clickNode(QLatin1Char('?') + QString::number(s.added));
                      s.madeBefore = s.shown().madeNodeCount();
                  },
                  timed([](Scene& s) {
                      s.button("SelectAllResourceBtn").click();
                      bench::untilIdle();
                      s.madeAfter = s.shown().madeNodeCount();
                  }),
                  nothing,
                  [&](Scene& s) {
                      if (s.madeAfter < 0)
                          return; // undone already
                      expect(s.shown().selectedItems().size() == s.events + 1, "Select All Events", s);
                      if (s.madeAfter != s.madeBefore) {
                          std::fprintf(stderr, "tbbench_course_save: Select All Events made %d nodes on course %d\n",
                                       s.madeAfter - s.madeBefore, s.ref());
                          allDone = false;
                      }
                      s.shown().clearSelection();
                      s.madeAfter = -1;
                  },
                  true});

    QList<QList<Timings>> all;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& c = cases.at(i);
        g_rowStatements = 0;
        const QList<Timings> t = measureCase(runs, c, scenes);
        all.append(t);
        if (c.noSql)
            std::printf("  %-30s %10.2f ms %13s %7s  %s\n", qPrintable(c.name), t.first().medians().program, "-", "-",
                        verdictText(t.first().medians()));
        else
            report(c.name + (t.first().treeRead ? QStringLiteral(", tree read") : QString()), t.first().medians());
        if (i == 0)
            std::printf("  %-30s %10d\n", "attendance/booking writes", g_rowStatements);
    }
    std::printf("  (f) the same clicks on course %d, a tenth of the students (%lld, %lld attendance rows): the "
                "medians of %d runs on each\n",
                small.ref(), qint64(small.students.size()), small.attendance, runs);
    std::printf("  %-30s %13s %13s %7s %7s\n", "", "largest", "a tenth", "ratio", "plain");
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Pair large = all.at(i).at(0).medians();
        const Pair tenthOf = all.at(i).at(1).medians();
        const double ratio = tenthOf.program > 0 ? large.program / tenthOf.program : 0;
        const double plainRatio = tenthOf.plain > 0 ? large.plain / tenthOf.plain : 0;
        // The growth is shown; the verdict is the one target, met by the click on the tenth.
        if (cases.at(i).noSql)
            std::printf("  %-30s %10.2f ms %10.2f ms %7.2f %7s  %s\n", qPrintable(cases.at(i).name), large.program,
                        tenthOf.program, ratio, "-", verdictText(tenthOf));
        else
            std::printf("  %-30s %10.2f ms %10.2f ms %7.2f %7.2f  %s\n", qPrintable(cases.at(i).name), large.program,
                        tenthOf.program, ratio, plainRatio, verdictText(tenthOf));
    }

    big.editor->Fee().setText(Currency::fromVariant(big.course.fee).toLocaleText(2));
    inTransaction([&] { big.course.plainWrite(big.course.fee); });
    ado::Connection::setFaultInjector({});
    std::printf("  %-30s %10ld MB\n", "peak memory", peakMegabytes());
    big.close();
    small.close();
    for (qint32 ref : copies)
        dropCourse(ref);
    if (!allDone)
        return 1;
    DiscardDBConnection();
    return 0;
}
