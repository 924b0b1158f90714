// The course trees: folder nodes, course nodes under their folders or as one flat list, and
// the folder records behind them.
#include "courses/data/CourseODBC.h"

#include "core/TreeHelpers.h"
#include "courses/data/CourseODBC_p.h"

#include <QSet>
#include <QSqlQuery>

using namespace coursedb;

namespace {

const QString kRootKey = QStringLiteral("!0");
const QString kTopFolders = QStringLiteral("SELECT HRef, Label FROM CoursesHierarchy WHERE Parent = 0 "
                                           "ORDER BY Label, HRef");
// By key: a folder is always made after its parent, so a parent comes before its children.
const QString kSubFolders = QStringLiteral("SELECT HRef, Label, Parent FROM CoursesHierarchy WHERE Parent > 0 "
                                           "ORDER BY HRef");
// Every course with each of its links (a NULL folder for a course without one), in one query.
const QString kCoursesWithLinks = QStringLiteral(
    "SELECT Courses.CourseRef, Courses.Title, CoursesRelationships.CourseHierarchyRef "
    "FROM Courses LEFT JOIN CoursesRelationships ON CoursesRelationships.CourseRef = Courses.CourseRef "
    "ORDER BY Courses.Title, Courses.CourseRef, CoursesRelationships.CourseHierarchyRef");
const QString kCourses = QStringLiteral("SELECT CourseRef, Title FROM Courses ORDER BY Title, CourseRef");
const QString kUnfiledCourses = QStringLiteral(
    "SELECT CourseRef, Title FROM Courses WHERE NOT EXISTS (SELECT CourseRef FROM CoursesRelationships "
    "WHERE CoursesRelationships.CourseRef = Courses.CourseRef) ORDER BY Title, CourseRef");
// Files a course at the root unless something filed it meanwhile.
const QString kFileAtRoot = QStringLiteral(
    "INSERT INTO CoursesRelationships (CourseRef, CourseHierarchyRef) SELECT CourseRef, 0 FROM Courses "
    "WHERE CourseRef = ? AND NOT EXISTS (SELECT CourseRef FROM CoursesRelationships WHERE CourseRef = ?)");

QString folderKey(qint64 href)
{
    return QLatin1Char('!') + QString::number(href);
}

QString courseKey(qint64 courseRef)
{
    return QLatin1Char('?') + QString::number(courseRef);
}

// A course node in the style asked for: the card pictures, or an unticked box.
ctl::NodeSpec courseNode(const QString& parent, const QString& key, const QString& title, bool tickBoxes)
{
    ctl::NodeSpec spec;
    spec.parentKey = parent;
    spec.key = key;
    spec.text = title;
    if (tickBoxes) {
        spec.image = ImgUncheck;
        spec.secondImage = 4;
    } else {
        spec.picture = QStringLiteral("card");
        spec.selectedPicture = QStringLiteral("cardselect");
    }
    return spec;
}

ctl::NodeSpec folderNode(const QString& parent, const QString& key, const QString& label, bool tickBoxes, bool top)
{
    ctl::NodeSpec spec;
    spec.parentKey = parent;
    spec.key = key;
    spec.text = label;
    if (tickBoxes) {
        spec.image = ImgUncheck;
        spec.secondImage = 3;
    } else {
        spec.picture = top ? QStringLiteral("rootclosed") : QStringLiteral("closed");
        spec.selectedPicture = top ? QStringLiteral("rootopen") : QStringLiteral("open");
    }
    return spec;
}

// The nodes of a fill, checked as they come: a node whose parent is neither in the tree
// nor among the new ones, or whose key is taken, is passed over.
class NodeList {
public:
    explicit NodeList(const ctl::TreeView& tree) : m_tree(tree) {}
    bool has(const QString& key) const { return m_keys.contains(key) || m_tree.findNode(key); }
    bool add(ctl::NodeSpec spec)
    {
        if ((!spec.parentKey.isEmpty() && !has(spec.parentKey)) || has(spec.key))
            return false;
        m_keys.insert(spec.key);
        m_specs.append(std::move(spec));
        return true;
    }
    void clear()
    {
        m_specs.clear();
        m_keys.clear();
    }
    void reserve(qsizetype n)
    {
        m_specs.reserve(n);
        m_keys.reserve(n);
    }
    const QList<ctl::NodeSpec>& specs() const { return m_specs; }

private:
    const ctl::TreeView& m_tree;
    QList<ctl::NodeSpec> m_specs;
    QSet<QString> m_keys;
};

void selectFirstNode(ctl::TreeView& tree)
{
    if (QTreeWidgetItem* first = tree.topLevelItem(0))
        tree.setSelectedNode(ctl::TreeView::asNode(first));
}

void showAndSelect(ctl::TreeView& tree, ctl::TreeNode* node)
{
    if (!node)
        return;
    tree.scrollToItem(node);
    tree.setSelectedNode(node);
}

} // namespace

QStringList CourseTreeQueries(bool flat)
{
    return flat ? QStringList{kCourses} : QStringList{kTopFolders, kSubFolders, kCoursesWithLinks};
}

// ---------------------------------------------------------------- folder nodes

void ADO_Course_ShowFolders(ctl::TreeView& tree, bool withRoot, bool tickBoxes)
{
    struct Folder {
        qint32 href, parent;
        QString label;
    };
    QList<Folder> top, sub;
    const ctl::TreeFill fill(tree);
    tree.clearNodes();
    RunWithRetry(QStringLiteral("ADO_Course_ShowFolders"), [&] {
        top.clear();
        sub.clear();
        DBConnection().readRows(kTopFolders, {}, [&](const QSqlQuery& q) {
            top.append({q.value(0).toInt(), 0, q.value(1).toString()});
        });
        DBConnection().readRows(kSubFolders, {}, [&](const QSqlQuery& q) {
            sub.append({q.value(0).toInt(), q.value(2).toInt(), q.value(1).toString()});
        });
    });

    NodeList nodes(tree);
    nodes.reserve(top.size() + sub.size() + 1);
    if (withRoot)
        nodes.add(folderNode(QString(), kRootKey, QStringLiteral("Root Level"), tickBoxes, true));
    for (const Folder& f : top)
        nodes.add(folderNode(withRoot ? kRootKey : QString(), folderKey(f.href), f.label, tickBoxes, !withRoot));
    // A folder whose parent is gone is passed over, and so its whole subtree.
    for (const Folder& f : sub)
        nodes.add(folderNode(folderKey(f.parent), folderKey(f.href), f.label, tickBoxes, false));
    tree.addNodes(nodes.specs());
}

// ---------------------------------------------------------------- course nodes

void ADO_Course_FillCourseList(ctl::TreeView& tree, bool flat, bool tickBoxes)
{
    const QString proc = QStringLiteral("ADO_Course_FillCourseList");
    const ctl::TreeFill fill(tree);
    if (flat)
        tree.clearNodes();
    NodeList nodes(tree);
    QList<qint32> unfiled;
    RunWithRetry(proc, [&] {
        nodes.clear();
        unfiled.clear();
        if (flat) {
            DBConnection().readRows(kCourses, {}, [&](const QSqlQuery& q) {
                nodes.add(courseNode(QString(), courseKey(q.value(0).toInt()), q.value(1).toString(), tickBoxes));
            });
            return;
        }
        DBConnection().readRows(kCoursesWithLinks, {}, [&](const QSqlQuery& q) {
            const qint32 courseRef = q.value(0).toInt();
            const QVariant folder = q.value(2);
            if (folder.isNull()) {
                unfiled.append(courseRef);
                nodes.add(courseNode(QString(), courseKey(courseRef), q.value(1).toString(), tickBoxes));
                return;
            }
            const qint32 href = folder.toInt();
            if (href == 0) {
                nodes.add(courseNode(QString(), courseKey(courseRef), q.value(1).toString(), tickBoxes));
                return;
            }
            // A link to a folder without a node adds nothing.
            const QString parent = folderKey(href);
            if (nodes.has(parent))
                nodes.add(courseNode(parent, courseKey(courseRef) + parent, q.value(1).toString(), tickBoxes));
        });
    });
    tree.addNodes(nodes.specs());
    // A course without a folder is filed at the root from now on.
    if (!unfiled.isEmpty())
        RunInTransaction(proc, [&] {
            for (qint32 courseRef : unfiled)
                DBConnection().execute(kFileAtRoot, {courseRef, courseRef});
        });
    selectFirstNode(tree);
}

void ADO_Course_RepairCourseList(ctl::TreeView& tree, bool deleteForm)
{
    // Both forms file a course left without a link at the root: the courses of a deleted
    // folder went with it, so one still without a link here has rows nobody asked to lose.
    Q_UNUSED(deleteForm);
    const QString proc = QStringLiteral("ADO_Course_RepairCourseList");
    QList<QPair<qint32, QString>> filed;
    RunInTransaction(proc, [&] {
        filed.clear();
        RecordsetPtr rs = OpenRecordset(kUnfiledCourses);
        for (; !rs->eof(); rs->moveNext()) {
            const qint32 courseRef = rs->integer(QStringLiteral("CourseRef"));
            if (DBConnection().execute(kFileAtRoot, {courseRef, courseRef}) > 0)
                filed.append({courseRef, rs->text(QStringLiteral("Title"))});
        }
    });
    const ctl::TreeFill fill(tree);
    NodeList nodes(tree);
    for (const auto& [courseRef, title] : filed)
        nodes.add(courseNode(QString(), courseKey(courseRef), title, false));
    tree.addNodes(nodes.specs());
}

void ADO_Course_NewCourseToList(ctl::TreeView& tree, qint32 courseRef, const QString& text)
{
    QList<qint32> folders;
    RunWithRetry(QStringLiteral("ADO_Course_NewCourseToList"), [&] {
        folders.clear();
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT CourseHierarchyRef FROM CoursesRelationships "
                                                       "WHERE CourseRef = ? ORDER BY CourseHierarchyRef"),
                                        {courseRef});
        for (; !rs->eof(); rs->moveNext())
            folders.append(rs->integer(QStringLiteral("CourseHierarchyRef")));
    });
    NodeList nodes(tree);
    QString last;
    for (qint32 href : folders) {
        const QString parent = href == 0 ? QString() : folderKey(href);
        const QString key = courseKey(courseRef) + parent;
        if (nodes.add(courseNode(parent, key, text, false)))
            last = key;
    }
    tree.addNodes(nodes.specs());
    if (!last.isEmpty())
        showAndSelect(tree, tree.findNode(last));
}

// ---------------------------------------------------------------- folder records

qint32 coursedb::addFolder(qint32 parent, const QString& label, const QString& description)
{
    if (!OpenRecordset(QStringLiteral("SELECT HRef FROM CoursesHierarchy WHERE Label = ? AND Parent = ?"),
                       {label, parent})
             ->eof())
        return 0;
    return InsertReturningKey(QStringLiteral("ADO_Course_AddFolder"),
                              QStringLiteral("INSERT INTO CoursesHierarchy (Label, Parent, Description) "
                                             "VALUES (?, ?, ?) RETURNING HRef"),
                              {label, parent, description});
}

qint32 ADO_Course_AddFolder(qint32 parent, const QString& label, const QString& description)
{
    qint32 result = -1;
    const bool ok = RunInTransaction(QStringLiteral("ADO_Course_AddFolder"),
                                     [&] { result = addFolder(parent, label, description); });
    return ok ? result : -1;
}

void ADO_Course_AddCat(const QString& label, const QString& description, const ctl::TreeView& tickTree,
                       ctl::TreeView& target)
{
    QList<QString> parents;
    for (const ctl::TreeNode* n : tickTree.nodesInAddOrder())
        if (IsNodeTicked(n))
            parents.append(n->key());
    const bool none = parents.isEmpty();
    if (none)
        parents.append(kRootKey);
    for (const QString& parentKey : parents) {
        const qint32 href = ADO_Course_AddFolder(parentKey.mid(1).toInt(), label, description);
        if (href <= 0)
            continue;
        const bool top = parentKey == kRootKey;
        // A folder whose parent has no node (a flat course list) is stored without one.
        if (!top && !target.findNode(parentKey))
            continue;
        ctl::TreeNode* n = target.addNode(top ? QString() : parentKey, folderKey(href), label,
                                          top ? QStringLiteral("rootclosed") : QStringLiteral("closed"),
                                          top ? QStringLiteral("rootopen") : QStringLiteral("open"));
        showAndSelect(target, n);
    }
}

qint32 ADO_Course_UpdateFolder(const QString& label, const QString& description, qint32 href, qint32 parent)
{
    return UpdateUnlessDuplicate(
        QStringLiteral("ADO_Course_UpdateFolder"),
        QStringLiteral("SELECT HRef FROM CoursesHierarchy WHERE Label = ? AND HRef <> ? AND Parent = ?"),
        {label, href, parent}, QStringLiteral("UPDATE CoursesHierarchy SET Description = ?, Label = ? WHERE HRef = ?"),
        {description, label, href}, href);
}

qint32 ADO_Course_RenameFolder(const QString& label, qint32 href, qint32 parent)
{
    return UpdateUnlessDuplicate(
        QStringLiteral("ADO_Course_RenameFolder"),
        QStringLiteral("SELECT HRef FROM CoursesHierarchy WHERE Label = ? AND HRef <> ? AND Parent = ?"),
        {label, href, parent}, QStringLiteral("UPDATE CoursesHierarchy SET Label = ? WHERE HRef = ?"), {label, href},
        href);
}

bool ADO_Course_CheckFolder(qint32 href)
{
    bool result = true;
    RunWithRetry(QStringLiteral("ADO_Course_CheckFolder"), [&] {
        result = !OpenRecordset(QStringLiteral("SELECT HRef FROM CoursesHierarchy WHERE HRef = ?"), {href})->eof();
    });
    return result;
}
