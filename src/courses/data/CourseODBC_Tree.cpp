// The course trees: folder nodes, course nodes under their folders or as one flat list, and
// the folder records behind them.
#include "courses/data/CourseODBC.h"

#include "core/TreeHelpers.h"
#include "courses/data/CourseODBC_p.h"

#include <QHash>
#include <QSet>
#include <algorithm>

using namespace coursedb;
using folders::filedKey;
using folders::FiledKey;
using folders::FiledLinks;
using folders::folderKey;
using folders::FolderQueries;
using folders::NodeList;
using folders::selectFirstNode;
using folders::showAndSelect;

namespace {

// Every link of a course to a folder that is there, read apart from the titles: joined, the
// server would sort the titles without regard to case row against row, where alone they come
// in order from their index.
const QStringList kCourseLinks = folders::FiledLinksQueries(courseFolders());
const QString kCourses = QStringLiteral("SELECT CourseRef, Title FROM Courses ORDER BY Title, CourseRef");
// A course linked to no folder that is there is unfiled.
const QString kUnfiledCourses = QStringLiteral("SELECT CourseRef, Title FROM Courses WHERE ")
                                + folders::UnfiledCondition(courseFolders())
                                + QStringLiteral(" ORDER BY Title, CourseRef");

const QString kCard = QStringLiteral("card");
const QString kCardSelected = QStringLiteral("cardselect");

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
        spec.picture = kCard;
        spec.selectedPicture = kCardSelected;
    }
    return spec;
}

// Its texts stored by the caller: a course's title and a folder's key serve every node that
// shows or names them, with nothing compared or looked up per node.
void addCourseNode(ctl::NodeBatch& nodes, ctl::NodeBatch::Text parent, ctl::NodeBatch::Text key,
                   ctl::NodeBatch::Text title, bool tickBoxes)
{
    if (tickBoxes)
        nodes.addStored(parent, key, title, ImgUncheck, 4);
    else
        nodes.addStored(parent, key, title, kCard, kCardSelected);
}

} // namespace

QStringList CourseTreeQueries(bool flat)
{
    return flat ? QStringList{kCourses} : QStringList{kCourses} << kCourseLinks << FolderQueries(courseFolders());
}

// ---------------------------------------------------------------- folder nodes

void ADO_Course_ShowFolders(ctl::TreeView& tree, bool withRoot, bool tickBoxes)
{
    folders::ShowFolders(courseFolders(), tree, withRoot, tickBoxes);
}

// ---------------------------------------------------------------- course nodes

void ADO_Course_FillCourseList(ctl::TreeView& tree, bool flat, bool tickBoxes, bool withFolders)
{
    const QString proc = QStringLiteral("ADO_Course_FillCourseList");
    const ctl::TreeFill fill(tree);
    withFolders = withFolders && !flat;
    // Either list replaces the whole tree: emptied while the server works on the rows sent
    // ahead, rather than once they are read.
    if (withFolders || flat)
        tree.clearNodes();
    folders::FolderNodes folderNodes(courseFolders(), tree, false, false);
    // Checked by the tree as it adds them, each key looked up once: a node whose parent is
    // missing or whose key is taken is passed over.
    ctl::NodeBatch nodes;
    QList<qint32> unfiled;
    // Each folder's key made and stored once: thousands of course nodes name their folder.
    struct FolderKey {
        QString text;
        ctl::NodeBatch::Text stored;
    };
    QHash<qint64, FolderKey> folderKeys;
    FiledKey key;
    // A course's title goes into a text kept from row to row: the batch copies it.
    QString title;
    FiledLinks links;
    struct Course {
        qint64 courseRef;
        ctl::NodeBatch::Text shown;
    };
    std::vector<Course> courses;
    RunWithRetry(proc, [&] {
        nodes.clear();
        unfiled.clear();
        folderKeys.clear(); // their stored texts went with the batch's
        if (flat) {
            DBConnection().readColumns(kCourses, {}, [&](const ado::RowView& row) {
                const ctl::NodeBatch::Text shown = nodes.storeText(row.text(1, title));
                addCourseNode(nodes, {}, nodes.storeText(key.make(row.integer(0))), shown, tickBoxes);
            });
            return;
        }
        // Each course in title order, under each of its folders in folder order. The courses come
        // first, their rows kept while the server works on the links and the folders; their nodes
        // are made once the links are kept.
        const auto folderReads = withFolders ? folderNodes.reads() : decltype(folderNodes.reads()){};
        auto linkReads = links.reads(courseFolders());
        courses.clear();
        const auto onCourse = [&](const ado::RowView& row) {
            courses.push_back({row.integer(0), nodes.storeText(row.text(1, title))});
        };
        const auto addCourses = [&] {
            for (const auto& [courseRef, shown] : courses) {
                const std::span<const FiledLinks::Link> filed = links.of(courseRef);
                if (filed.empty()) {
                    unfiled.append(qint32(courseRef));
                    addCourseNode(nodes, {}, nodes.storeText(key.make(courseRef)), shown, tickBoxes);
                    continue;
                }
                for (const FiledLinks::Link& link : filed) {
                    const qint64 href = link.folder;
                    if (href == 0) {
                        addCourseNode(nodes, {}, nodes.storeText(key.make(courseRef)), shown, tickBoxes);
                        continue;
                    }
                    // A link to a folder without a node adds nothing.
                    auto parent = folderKeys.find(href);
                    if (parent == folderKeys.end()) {
                        parent = folderKeys.insert(href, {folderKey(href), {}});
                        parent->stored = nodes.storeText(parent->text);
                    }
                    addCourseNode(nodes, parent->stored, nodes.storeText(key.make(courseRef, parent->text)), shown,
                                  tickBoxes);
                }
            }
        };
        linkReads[1].onEnd = [keep = std::move(linkReads[1].onEnd), &addCourses] {
            keep();
            addCourses();
        };
        const ado::Connection::Read reads[] = {
            {kCourses, {}, onCourse, {}}, linkReads[0], linkReads[1], folderReads[0], folderReads[1]};
        DBConnection().readColumns(std::span(reads).first(withFolders ? std::size(reads) : 1 + linkReads.size()));
    });
    tree.addBatch(std::move(nodes), ctl::TreeView::BadNodes::PassOver);
    // A course in no folder that is there is filed at the root from now on.
    if (!unfiled.isEmpty())
        RunInTransaction(proc, [&] { folders::fileAtRoot(courseFolders(), unfiled); });
    selectFirstNode(tree);
}

void ADO_Course_RepairCourseList(ctl::TreeView& tree, bool deleteForm)
{
    // Both forms file a course left in no folder that is there at the root: the courses of a
    // deleted folder went with it, so one still unfiled here has rows nobody asked to lose.
    Q_UNUSED(deleteForm);
    const QString proc = QStringLiteral("ADO_Course_RepairCourseList");
    QList<QPair<qint32, QString>> filed;
    RunInTransaction(proc, [&] {
        filed.clear();
        QList<qint32> unfiled;
        QHash<qint32, QString> titles;
        RecordsetPtr rs = OpenRecordset(kUnfiledCourses);
        for (; !rs->eof(); rs->moveNext()) {
            const qint32 courseRef = rs->integer(QStringLiteral("CourseRef"));
            unfiled.append(courseRef);
            titles.insert(courseRef, rs->text(QStringLiteral("Title")));
        }
        for (qint32 courseRef : folders::fileAtRoot(courseFolders(), unfiled))
            filed.append({courseRef, titles.value(courseRef)});
    });
    const ctl::TreeFill fill(tree);
    NodeList nodes(tree);
    for (const auto& [courseRef, title] : filed)
        nodes.add(courseNode(QString(), filedKey(courseRef), title, false));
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
        const QString key = filedKey(courseRef) + parent;
        if (nodes.add(courseNode(parent, key, text, false)))
            last = key;
    }
    tree.addNodes(nodes.specs());
    if (!last.isEmpty())
        showAndSelect(tree, tree.findNode(last));
}

// ---------------------------------------------------------------- folder records

qint32 ADO_Course_AddFolder(qint32 parent, const QString& label, const QString& description)
{
    return folders::AddFolder(courseFolders(), parent, label, description);
}

void ADO_Course_AddCat(const QString& label, const QString& description, const ctl::TreeView& tickTree,
                       ctl::TreeView& target)
{
    folders::AddCat(courseFolders(), label, description, tickTree, target);
}

qint32 ADO_Course_UpdateFolder(const QString& label, const QString& description, qint32 href, qint32 parent)
{
    return folders::UpdateFolder(courseFolders(), label, description, href, parent);
}

qint32 ADO_Course_RenameFolder(const QString& label, qint32 href, qint32 parent)
{
    return folders::RenameFolder(courseFolders(), label, href, parent);
}

bool ADO_Course_CheckFolder(qint32 href)
{
    return folders::CheckFolder(courseFolders(), href);
}
