// Two copies of the program changing one folder tree at the same moment, on the course tree
// and on the document tree. The other copy is this test program started again: both wait at a
// file barrier, then each runs its change on its own connection.
#include "TestSupport.h"

#include "core/FolderODBC.h"
#include "core/GlobalCode.h"
#include "courses/data/CourseModule.h"
#include "documents/DocumentModule.h"
#include "platform/dialogs/Dialogs.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

namespace {

// One folder tree as its manager reaches it.
struct Tree {
    const char* name;
    const char* folders;
    const char* links;
    const char* itemColumn;
    const char* linkColumn;
    const char* items; // keyed by itemColumn
    const char* newItem;
    qint32 (*add)(qint32 parent, const QString& label, const QString& description);
    bool (*remove)(qint32 href);
    qint32 (*copy)(qint32 source, qint32 target, bool copyLinks);
    qint32 (*move)(qint32 source, qint32 target, bool copyLinks);
};

const Tree kTrees[] = {
    {"courses", "CoursesHierarchy", "CoursesRelationships", "CourseRef", "CourseHierarchyRef", "Courses",
     "INSERT INTO Courses (Title) VALUES (?) RETURNING CourseRef", Course_AddFolder, Course_DeleteFolder,
     Course_CopyFolder, Course_MoveFolder},
    {"documents", "ReportHierarchy", "ReportRelationships", "ReportRef", "ReportHierarchyRef", "Reports",
     "INSERT INTO Reports (ReportName) VALUES (?) RETURNING ReportRef", Document_AddFolder, Document_DeleteFolder,
     Document_CopyFolder, Document_MoveFolder},
};

QString sql(const Tree& t, const char* text)
{
    return QString::fromLatin1(text)
        .replace(QLatin1String("%F"), QLatin1String(t.folders))
        .replace(QLatin1String("%L"), QLatin1String(t.links))
        .replace(QLatin1String("%I"), QLatin1String(t.itemColumn))
        .replace(QLatin1String("%C"), QLatin1String(t.linkColumn))
        .replace(QLatin1String("%T"), QLatin1String(t.items));
}

// One change of a copy: its result and the messages it showed.
struct Outcome {
    qint32 result = 0;
    QStringList messages;
};

Outcome runChange(const Tree& t, const QString& op, qint32 a, qint32 b)
{
    dlg::Responder responder;
    responder.answerMessage(dlg::Yes);
    Outcome out;
    if (op == QLatin1String("delete"))
        out.result = t.remove(a) ? 1 : -1;
    else if (op == QLatin1String("copy"))
        out.result = t.copy(a, b, true);
    else if (op == QLatin1String("move"))
        out.result = t.move(a, b, true);
    else if (op == QLatin1String("add"))
        out.result = t.add(a, QStringLiteral("New Folder"), QString());
    for (const dlg::Asked& m : responder.messages())
        out.messages << m.text;
    return out;
}

// The other copy: started by FolderRaceTest with its connection and barrier folder, it runs
// round after round until told to end. Run alone it skips.
TEST(FolderRaceOtherCopy, RunsTheChangesItIsGiven)
{
    tbtest::runAsOtherCopy("TB_FOLDER_RACE", [](const QJsonObject& r) {
        const Outcome out = runChange(kTrees[r.value(QLatin1String("tree")).toInt()],
                                      r.value(QLatin1String("op")).toString(), r.value(QLatin1String("a")).toInt(),
                                      r.value(QLatin1String("b")).toInt());
        return QJsonObject{{QStringLiteral("result"), out.result},
                           {QStringLiteral("messages"), QJsonArray::fromStringList(out.messages)}};
    });
}

class FolderRaceTest : public tbtest::DbTest {
protected:
    qint64 count(const Tree& t, const char* text, const QVariantList& params = {})
    {
        return db().scalar(sql(t, text), params).toLongLong();
    }
    qint32 folder(const Tree& t, const QString& label, qint32 parent)
    {
        return db()
            .scalar(sql(t, "INSERT INTO %F (Label, Parent, Description) VALUES (?, ?, '') RETURNING HRef"),
                    {label, parent})
            .toInt();
    }
    qint32 item(const Tree& t, const QString& name, const QList<qint32>& filedIn)
    {
        const qint32 key = db().scalar(QString::fromLatin1(t.newItem), {name}).toInt();
        for (qint32 f : filedIn)
            db().execute(sql(t, "INSERT INTO %L (%I, %C) VALUES (?, ?)"), {key, f});
        return key;
    }

    // Starts the other copy on this database; it waits for its first round.
    void startOtherCopy() { m_other.start("TB_FOLDER_RACE", m_settings, QStringLiteral("FolderRaceOtherCopy.*")); }
    // Both copies start their change together; the other copy's outcome.
    Outcome race(int round, const Tree& t, const QString& op, qint32 a, qint32 b, const QJsonObject& theirs,
                 int delayMs, Outcome& mine)
    {
        QJsonObject spec = theirs;
        spec.insert(QStringLiteral("tree"), int(&t - kTrees));
        m_other.give(round, spec);
        if (delayMs > 0)
            QThread::msleep(delayMs);
        mine = runChange(t, op, a, b);
        Outcome out;
        const QJsonObject r = m_other.outcome(round);
        out.result = r.value(QLatin1String("result")).toInt();
        for (const QJsonValue& m : r.value(QLatin1String("messages")).toArray())
            out.messages << m.toString();
        return out;
    }
    void endOtherCopy(int round) { m_other.end(round); }

    // What must hold whoever won: no folder under a missing parent, no link to a missing
    // folder or item, no item of ours left in no folder, and nothing but the program's own
    // messages shown.
    void expectSound(const Tree& t, const QList<qint32>& items, const QStringList& shown)
    {
        EXPECT_EQ(count(t, "SELECT COUNT(*) FROM %F f WHERE f.Parent <> 0 AND NOT EXISTS "
                           "(SELECT 1 FROM %F p WHERE p.HRef = f.Parent)"),
                  0);
        EXPECT_EQ(count(t, "SELECT COUNT(*) FROM %L l WHERE l.%C <> 0 AND NOT EXISTS "
                           "(SELECT 1 FROM %F f WHERE f.HRef = l.%C)"),
                  0);
        EXPECT_EQ(count(t, "SELECT COUNT(*) FROM %L l WHERE NOT EXISTS (SELECT 1 FROM %T i WHERE i.%I = l.%I)"), 0);
        for (qint32 key : items) {
            if (count(t, "SELECT COUNT(*) FROM %T WHERE %I = ?", {key}) > 0) {
                EXPECT_GT(count(t, "SELECT COUNT(*) FROM %L WHERE %I = ?", {key}), 0) << "item " << key;
            }
        }
        const QStringList allowed{
            QStringLiteral("The folder to be pasted has been deleted by another user; nothing was pasted."),
            QStringLiteral("The folder to paste into has been deleted by another user; nothing was pasted."),
            QStringLiteral("The folder to add into has been deleted by another user; no folder was added.")};
        for (const QString& text : shown)
            EXPECT_TRUE(allowed.contains(text)) << text.toStdString();
    }

    tbtest::OtherCopy m_other;
};

// The screen's check passed, then another copy deleted the folder: the unit itself refuses.
TEST_P(FolderRaceTest, AFolderDeletedBeforeTheChangeRefusesItAndNothingChanges)
{
    const QString sourceGone = QStringLiteral(
        "The folder to be pasted has been deleted by another user; nothing was pasted.");
    const QString targetGone = QStringLiteral(
        "The folder to paste into has been deleted by another user; nothing was pasted.");
    const QString parentGone = QStringLiteral(
        "The folder to add into has been deleted by another user; no folder was added.");
    for (const Tree& t : kTrees) {
        const qint32 a = folder(t, QStringLiteral("A"), 0), sub = folder(t, QStringLiteral("Sub"), a);
        const qint32 b = folder(t, QStringLiteral("B"), 0), gone = folder(t, QStringLiteral("Gone"), 0);
        const QList<qint32> items{item(t, QStringLiteral("in Sub"), {sub}), item(t, QStringLiteral("in B"), {b})};
        db().execute(sql(t, "DELETE FROM %F WHERE HRef = ?"), {gone});
        const struct {
            const char* op;
            qint32 a, b;
            const QString& message;
        } cases[] = {
            {"move", a, gone, targetGone}, {"copy", a, gone, targetGone}, {"move", gone, b, sourceGone},
            {"copy", gone, b, sourceGone}, {"add", gone, 0, parentGone},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(t.name) + ": " + c.op);
            const qint64 folders = count(t, "SELECT COUNT(*) FROM %F"), links = count(t, "SELECT COUNT(*) FROM %L");
            const Outcome out = runChange(t, QLatin1String(c.op), c.a, c.b);
            EXPECT_EQ(out.result, -1);
            EXPECT_EQ(out.messages, QStringList{c.message});
            EXPECT_EQ(count(t, "SELECT COUNT(*) FROM %F"), folders);
            EXPECT_EQ(count(t, "SELECT COUNT(*) FROM %L"), links);
            expectSound(t, items, out.messages);
        }
    }
}

// A folder A (with a sub-folder and an item filed only there), a folder B, an item filed in A
// and at the root, and one in B; each race of the table in both orders, on both trees.
TEST_P(FolderRaceTest, TwoCopiesChangingOneTreeLoseAndOrphanNothing)
{
    struct Race {
        const char* what;
        const char* mine; // run here, on A and B
        const char* theirs;
        bool theirsOnA; // the other copy's change is on A, else on B
    };
    const Race races[] = {
        {"move into a folder deleted meanwhile", "move", "delete", false},
        {"copy of a folder deleted meanwhile", "copy", "delete", true},
        {"new folder in a folder deleted meanwhile", "add", "delete", false},
        {"delete of a folder moved meanwhile", "delete", "move", true},
    };
    startOtherCopy();
    int round = 0;
    for (const Tree& t : kTrees)
        for (const Race& r : races)
            for (int delayMs : {0, 30}) {
                SCOPED_TRACE(std::string(t.name) + ": " + r.what + ", " + std::to_string(delayMs) + " ms");
                const qint32 a = folder(t, QStringLiteral("A%1").arg(round), 0);
                const qint32 sub = folder(t, QStringLiteral("Sub"), a);
                const qint32 b = folder(t, QStringLiteral("B%1").arg(round), 0);
                const QList<qint32> items{item(t, QStringLiteral("only in sub %1").arg(round), {sub}),
                                          item(t, QStringLiteral("in A and root %1").arg(round), {a, 0}),
                                          item(t, QStringLiteral("in B %1").arg(round), {b})};
                const QString mineOp = QLatin1String(r.mine);
                const qint32 mineA = mineOp == QLatin1String("add") ? b : a;
                QJsonObject theirs{{QStringLiteral("op"), QLatin1String(r.theirs)},
                                   {QStringLiteral("a"), r.theirsOnA ? a : b},
                                   {QStringLiteral("b"), b}};
                Outcome mine;
                const Outcome other = race(round++, t, mineOp, mineA, b, theirs, delayMs, mine);
                expectSound(t, items, mine.messages + other.messages);
                // A paste reported as done stands under its target; a refused one changed nothing.
                if (mineOp == QLatin1String("move") || mineOp == QLatin1String("copy")) {
                    const bool bStands = count(t, "SELECT COUNT(*) FROM %F WHERE HRef = ?", {b}) > 0;
                    if (mine.result > 0 && bStands) {
                        EXPECT_EQ(count(t, "SELECT Parent FROM %F WHERE HRef = ?", {mine.result}), b);
                    }
                    if (mine.result <= 0 && mineOp == QLatin1String("move")) {
                        EXPECT_EQ(count(t, "SELECT COUNT(*) FROM %F WHERE HRef IN (?, ?)", {a, sub}), 2);
                    }
                }
                // A folder added stands with its parent, or went with it when the delete came after.
                if (mineOp == QLatin1String("add") && mine.result > 0) {
                    EXPECT_EQ(count(t, "SELECT COUNT(*) FROM %F WHERE HRef = ?", {mine.result}),
                              count(t, "SELECT COUNT(*) FROM %F WHERE HRef = ?", {b}));
                }
            }
    endOtherCopy(round);
}

TB_ENGINE_TESTS(FolderRaceTest);

} // namespace
