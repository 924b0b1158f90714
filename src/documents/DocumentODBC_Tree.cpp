// The document trees: documents under their folders, or every document once as a flat list.
#include "documents/DocumentODBC.h"

#include "core/DbRetry.h"
#include "core/File_Tools.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <string>
#include <string_view>

using folders::filedKey;
using folders::folderKey;
using folders::NodeList;

namespace {

// Every link of a document to a folder that is there, read apart from the names: joined, the
// server would sort the names without regard to case row against row, where alone they come
// in order from their index.
const QStringList kDocLinks = folders::FiledLinksQueries(DocumentFolders());
const QString kDocs = QStringLiteral("SELECT ReportRef, ReportName, Filename FROM Reports WHERE ReportName <> '' "
                                     "ORDER BY ReportName, ReportRef");
// A document linked to no folder that is there is unfiled.
const QString kUnfiledDocs = QStringLiteral("SELECT ReportRef, ReportName, Filename FROM Reports WHERE ReportName <> "
                                            "'' AND ")
                             + folders::UnfiledCondition(DocumentFolders())
                             + QStringLiteral(" ORDER BY ReportName, ReportRef");

// How a document looks: the picture of its type and whether its target is there.
struct DocLook {
    QString picture;
    bool present = false;
};

class Looks {
public:
    Looks(ctl::TreeView& tree, ImageList& images) : m_tree(tree), m_images(images)
    {
        // The tree marks the picture of a document whose target is missing with the list's
        // "none" picture.
        const auto none = images.constFind(QStringLiteral("!none"));
        if (none != images.constEnd() && tree.imageIcon(kDocMissingImage).cacheKey() != none->cacheKey())
            tree.setImageIcon(kDocMissingImage, none.value());
    }
    // The look of the target in a row's column. A big library's files mostly lie in one folder
    // already known to be missing and are of a type already seen: such a target is told from
    // the engine's own text, none made.
    DocLook of(const ado::RowView& row, int column, QString& target)
    {
        QByteArrayView utf8;
        if (row.utf8(column, utf8) && !m_lastMissingUtf8.empty()) {
            const std::string_view bytes(utf8.data(), std::size_t(utf8.size()));
            const std::string_view folder = m_lastMissingUtf8;
            if (bytes.size() > folder.size() && bytes[folder.size()] == '/' && bytes.starts_with(folder)
                && bytes.find("://") == std::string_view::npos) {
                const std::size_t dot = bytes.rfind('.');
                const std::string_view type = dot == std::string_view::npos ? std::string_view() : bytes.substr(dot);
                if (!isProgram(type))
                    for (const SeenType& seen : std::as_const(m_types))
                        if (seen.utf8 == type)
                            return {seen.picture, false};
            }
        }
        row.text(column, target);
        return of(target);
    }
    DocLook of(const QString& target)
    {
        const bool web = IsWebAddress(target);
        bool present = web, folder = false;
        if (!web && !target.isEmpty() && !inMissingFolder(target)) {
            // One look at the file system for both questions.
            const QFileInfo info(target);
            folder = info.isDir();
            present = folder || info.exists();
            if (!present)
                noteMissingFolder(target);
        }
        if (folder)
            return {pictureOf(target, true), present};
        if (web) {
            if (m_webPicture.isEmpty())
                m_webPicture = pictureOf(QStringLiteral(".URL"), false);
            return {m_webPicture, present};
        }
        // The picture follows the text from the last dot (a program has one of its own): a
        // library holds few types, so each is worked out once.
        const qsizetype dot = target.lastIndexOf(QLatin1Char('.'));
        const QStringView type = dot < 0 ? QStringView() : QStringView(target).mid(dot);
        if (isProgram(type))
            return {pictureOf(target, false), present};
        for (const SeenType& seen : std::as_const(m_types))
            if (seen.type == type)
                return {seen.picture, present};
        m_types.append({type.toString(), type.toUtf8().toStdString(), pictureOf(target, false)});
        return {m_types.last().picture, present};
    }

private:
    // ".exe" in any case, told without a case-blind comparison of every type.
    static char16_t unit(QChar c) { return c.unicode(); }
    static char16_t unit(char c) { return uchar(c); }
    template <class Text>
    static bool isProgram(Text type)
    {
        const auto is = [&type](int at, char lower) { return (unit(type.at(at)) | 0x20) == lower; };
        return type.size() == 4 && is(1, 'e') && is(2, 'x') && is(3, 'e');
    }
    QString pictureOf(const QString& target, bool folder)
    {
        const qsizetype before = m_images.size();
        const QString picture = QLatin1Char('!') + GetDocumentImageKey(target, folder, m_images);
        // A type met for the first time brings its picture to the tree before any node uses it.
        if (m_images.size() != before)
            m_tree.setPictureIcon(picture, m_images.value(picture));
        return picture;
    }
    // A library on a share that is not there: one look for each missing folder rather than
    // one for each of its files.
    bool inMissingFolder(const QString& target)
    {
        if (m_missingFolders.isEmpty())
            return false;
        // The files of a library mostly share their missing folder: it is tried first, with
        // no text made.
        if (isBelow(target, m_lastMissing))
            return true;
        for (qsizetype slash = target.lastIndexOf(QLatin1Char('/')); slash > 0;
             slash = target.lastIndexOf(QLatin1Char('/'), slash - 1)) {
            QString folder = target.left(slash);
            if (m_missingFolders.contains(folder)) {
                setLastMissing(std::move(folder));
                return true;
            }
        }
        return false;
    }
    static bool isBelow(const QString& target, const QString& folder)
    {
        return !folder.isEmpty() && target.size() > folder.size() && target.at(folder.size()) == QLatin1Char('/')
               && target.startsWith(folder);
    }
    void noteMissingFolder(const QString& target)
    {
        QString highest;
        for (qsizetype slash = target.lastIndexOf(QLatin1Char('/')); slash > 0;
             slash = target.lastIndexOf(QLatin1Char('/'), slash - 1)) {
            const QString folder = target.left(slash);
            if (m_presentFolders.contains(folder))
                break;
            if (QFileInfo::exists(folder)) {
                m_presentFolders.insert(folder);
                break;
            }
            highest = folder;
        }
        if (!highest.isEmpty()) {
            m_missingFolders.insert(highest);
            setLastMissing(highest);
        }
    }
    void setLastMissing(QString folder)
    {
        m_lastMissing = std::move(folder);
        m_lastMissingUtf8 = m_lastMissing.toStdString();
    }

    ctl::TreeView& m_tree;
    ImageList& m_images;
    struct SeenType {
        QString type;
        std::string utf8;
        QString picture;
    };
    QList<SeenType> m_types;
    QSet<QString> m_missingFolders, m_presentFolders;
    QString m_lastMissing, m_webPicture;
    std::string m_lastMissingUtf8;
};

ctl::NodeSpec docNode(const QString& parent, const QString& key, const QString& name, const DocLook& look)
{
    ctl::NodeSpec spec;
    spec.parentKey = parent;
    spec.key = key;
    spec.text = name;
    spec.picture = look.picture;
    if (!look.present)
        spec.secondImage = kDocMissingImage;
    return spec;
}

} // namespace

bool IsWebAddress(const QString& target)
{
    // Found by its "://" first: a case-blind search of every text costs a fill of thousands.
    const QStringView text(target);
    for (qsizetype at = text.indexOf(QLatin1Char(':')); at >= 0; at = text.indexOf(QLatin1Char(':'), at + 1)) {
        if (!text.mid(at + 1).startsWith(QLatin1String("//")))
            continue;
        const QStringView before = text.left(at);
        if (before.endsWith(QLatin1String("http"), Qt::CaseInsensitive)
            || before.endsWith(QLatin1String("https"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QStringList DocumentTreeQueries(bool simpleList)
{
    return simpleList ? QStringList{kDocs}
                      : QStringList{kDocs} << kDocLinks << folders::FolderQueries(DocumentFolders());
}

void ADO_Document_FillDocList(ctl::TreeView& tree, bool simpleList, ImageList& images, bool withFolders)
{
    const QString proc = QStringLiteral("ADO_Document_FillDocList");
    const ctl::TreeFill fill(tree);
    withFolders = withFolders && !simpleList;
    if (simpleList || withFolders)
        tree.clearNodes();
    folders::FolderNodes folderNodes(DocumentFolders(), tree, false, false);
    // Checked by the tree as it adds them, each key looked up once: a node whose parent is
    // missing or whose key is taken is passed over.
    ctl::NodeBatch nodes;
    QList<qint32> unfiled;
    Looks looks(tree, images);
    // Each folder's key made and stored once: thousands of document nodes name their folder.
    struct FolderKey {
        QString text;
        ctl::NodeBatch::Text stored;
    };
    QHash<qint32, FolderKey> folderKeys;
    folders::FiledKey key;
    // A document's name and target go into texts kept from row to row: the batch copies the
    // name once for all the document's nodes, and the target is only looked at.
    QString name, target;
    folders::FiledLinks links;
    struct Doc {
        qint32 reportRef;
        ctl::NodeBatch::Text shown;
        DocLook look;
    };
    std::vector<Doc> docs;
    const auto add = [&](ctl::NodeBatch::Text parent, QStringView nodeKey, ctl::NodeBatch::Text shown,
                         const DocLook& look) {
        nodes.addStored(parent, nodes.storeText(nodeKey), shown, look.picture, QString(),
                        look.present ? 0 : kDocMissingImage);
    };
    RunWithRetry(proc, [&] {
        nodes.clear();
        unfiled.clear();
        folderKeys.clear(); // their stored texts went with the batch's
        if (simpleList) {
            DBConnection().readColumns(kDocs, {}, [&](const ado::RowView& row) {
                const ctl::NodeBatch::Text shown = nodes.storeText(row.text(1, name));
                add({}, key.make(row.integer(0)), shown, looks.of(row, 2, target));
            });
            return;
        }
        // Each document in name order, under each of its folders in folder order. The documents
        // come first, their rows kept while the server works on the links and the folders; their
        // nodes are made once the links are kept.
        const auto folderReads = withFolders ? folderNodes.reads() : decltype(folderNodes.reads()){};
        auto linkReads = links.reads(DocumentFolders());
        docs.clear();
        const auto onDoc = [&](const ado::RowView& row) {
            const auto reportRef = qint32(row.integer(0));
            const ctl::NodeBatch::Text shown = nodes.storeText(row.text(1, name));
            docs.push_back({reportRef, shown, looks.of(row, 2, target)});
        };
        const auto addDocs = [&] {
            for (const auto& [reportRef, shown, look] : docs) {
                const std::span<const folders::FiledLinks::Link> filed = links.of(reportRef);
                if (filed.empty()) {
                    unfiled.append(reportRef);
                    add({}, key.make(reportRef), shown, look);
                    continue;
                }
                for (const folders::FiledLinks::Link& link : filed) {
                    const auto href = qint32(link.folder);
                    if (href == 0) {
                        add({}, key.make(reportRef), shown, look);
                        continue;
                    }
                    // A link to a folder without a node adds nothing.
                    auto parent = folderKeys.find(href);
                    if (parent == folderKeys.end()) {
                        parent = folderKeys.insert(href, {folderKey(href), {}});
                        parent->stored = nodes.storeText(parent->text);
                    }
                    add(parent->stored, key.make(reportRef, parent->text), shown, look);
                }
            }
        };
        linkReads[1].onEnd = [keep = std::move(linkReads[1].onEnd), &addDocs] {
            keep();
            addDocs();
        };
        const ado::Connection::Read reads[] = {
            {kDocs, {}, onDoc, {}}, linkReads[0], linkReads[1], folderReads[0], folderReads[1]};
        DBConnection().readColumns(std::span(reads).first(withFolders ? std::size(reads) : 1 + linkReads.size()));
    });
    tree.addBatch(std::move(nodes), ctl::TreeView::BadNodes::PassOver);
    // A document in no folder that is there is filed at the root from now on.
    if (!unfiled.isEmpty())
        RunInTransaction(proc, [&] { folders::fileAtRoot(DocumentFolders(), unfiled); });
    folders::selectFirstNode(tree);
}

void ADO_Document_UpdateDocList(qint32 reportRef, ctl::TreeView& tree, bool simpleList, ImageList& images)
{
    const QString proc = QStringLiteral("ADO_Document_UpdateDocList");
    QStringList old;
    for (const ctl::TreeNode* n : tree.nodesInAddOrder())
        if (n->key().startsWith(QLatin1Char('?')) && LeadingNumber(n->key().mid(1)) == reportRef)
            old.append(n->key());
    for (const QString& key : old)
        tree.removeNode(key);

    bool found = false;
    QString name, target;
    QList<qint32> links;
    const bool ok = RunWithRetry(proc, [&] {
        found = false;
        links.clear();
        RecordsetPtr rs = OpenRecordset(QStringLiteral("SELECT ReportName, Filename FROM Reports WHERE ReportRef = ?"),
                                        {reportRef});
        if (rs->eof())
            return;
        found = true;
        name = rs->text(QStringLiteral("ReportName"));
        target = rs->text(QStringLiteral("Filename"));
        if (simpleList)
            return;
        RecordsetPtr ls = OpenRecordset(QStringLiteral("SELECT ReportHierarchyRef FROM ReportRelationships "
                                                       "WHERE ReportRef = ? AND (ReportHierarchyRef = 0 OR EXISTS "
                                                       "(SELECT 1 FROM ReportHierarchy WHERE HRef = "
                                                       "ReportRelationships.ReportHierarchyRef)) "
                                                       "ORDER BY ReportHierarchyRef"),
                                        {reportRef});
        for (; !ls->eof(); ls->moveNext())
            links.append(ls->integer(QStringLiteral("ReportHierarchyRef")));
    });
    if (!ok || !found)
        return;
    Looks looks(tree, images);
    const DocLook look = looks.of(target);
    const bool unfiled = !simpleList && links.isEmpty();
    if (simpleList || unfiled)
        links = {0};
    NodeList nodes(tree);
    QStringList added;
    for (qint32 href : links) {
        const QString parent = href == 0 ? QString() : folderKey(href);
        const QString key = filedKey(reportRef) + parent;
        if (nodes.add(docNode(parent, key, name, look)))
            added.append(key);
    }
    tree.addNodes(nodes.specs());
    for (const QString& key : added)
        folders::showAndSelect(tree, tree.findNode(key));
    if (unfiled)
        RunInTransaction(proc, [&] { folders::fileAtRoot(DocumentFolders(), {reportRef}); });
}

void ADO_Document_RepairDocList(ctl::TreeView& tree, ImageList& images)
{
    struct Filed {
        qint32 reportRef;
        QString name, target;
    };
    QList<Filed> filed;
    RunInTransaction(QStringLiteral("ADO_Document_RepairDocList"), [&] {
        filed.clear();
        QList<qint32> unfiled;
        QHash<qint32, Filed> rows;
        RecordsetPtr rs = OpenRecordset(kUnfiledDocs);
        for (; !rs->eof(); rs->moveNext()) {
            const qint32 reportRef = rs->integer(QStringLiteral("ReportRef"));
            unfiled.append(reportRef);
            rows.insert(reportRef,
                        {reportRef, rs->text(QStringLiteral("ReportName")), rs->text(QStringLiteral("Filename"))});
        }
        for (qint32 reportRef : folders::fileAtRoot(DocumentFolders(), unfiled))
            filed.append(rows.value(reportRef));
    });
    const ctl::TreeFill fill(tree);
    Looks looks(tree, images);
    NodeList nodes(tree);
    for (const Filed& f : filed)
        nodes.add(docNode(QString(), filedKey(f.reportRef), f.name, looks.of(f.target)));
    tree.addNodes(nodes.specs());
}
