#include "core/FolderODBC.h"

#include "core/DbRetry.h"
#include "core/DeleteOrders.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "core/TreeHelpers.h"
#include "platform/ado/Dialect.h"
#include "platform/dialogs/Dialogs.h"

#include <QHash>
#include <algorithm>
#include <charconv>

namespace {

constexpr int kLabelLength = 50;
constexpr int kUnticked = 6;
constexpr int kTicked = 7;
constexpr int kTickTopImage = 3;
const QString kRootKey = QStringLiteral("!0");

// The procedure's name; "%" stands for the item word.
QString proc(const FolderTables& t, const char* name)
{
    return QLatin1String(t.procPrefix)
           + QString(QLatin1String(name)).replace(QLatin1Char('%'), QLatin1String(t.itemWord));
}

// The statement with the tables' names put in: %F folders, %L links, %T items, %I item,
// %C link column.
QString sql(const FolderTables& t, const char* text)
{
    QString s = QLatin1String(text);
    s.replace(QLatin1String("%F"), QLatin1String(t.folders));
    s.replace(QLatin1String("%L"), QLatin1String(t.links));
    s.replace(QLatin1String("%T"), QLatin1String(t.itemTable));
    s.replace(QLatin1String("%I"), QLatin1String(t.itemColumn));
    s.replace(QLatin1String("%C"), QLatin1String(t.linkColumn));
    return s;
}

// A folder row as the copy reads it.
struct FolderRow {
    qint32 parent = 0;
    QString label, description;
};

QHash<qint32, FolderRow> readFolders(const FolderTables& t)
{
    QHash<qint32, FolderRow> out;
    RecordsetPtr rs = OpenRecordset(sql(t, "SELECT HRef, Parent, Label, Description FROM %F"));
    for (; !rs->eof(); rs->moveNext())
        out.insert(rs->integer(QStringLiteral("HRef")),
                   {rs->integer(QStringLiteral("Parent")), rs->text(QStringLiteral("Label")),
                    rs->text(QStringLiteral("Description"))});
    return out;
}

// The filed items as records their links hang on.
RecordTable itemRecords(const FolderTables& t)
{
    return {t.itemTable, t.itemColumn};
}

// The folders as records their subfolders and links hang on.
RecordTable folderRecords(const FolderTables& t)
{
    return {t.folders, "HRef"};
}

// The items linked to folder href (0: the root level), in one statement however many.
void fileIn(const FolderTables& t, const QList<qint32>& items, qint32 href)
{
    if (items.isEmpty())
        return;
    ado::Connection& db = DBConnection();
    db.execute(sql(t, "INSERT INTO %L (%I, %C) SELECT l.n, CAST(? AS INTEGER) FROM ") + ado::numberListSql(db.dialect())
                   + QStringLiteral(" AS l"),
               {href, ado::numberListValue(db.dialect(), items)});
}

QList<qint32> itemsFiledIn(const FolderTables& t, qint32 href)
{
    QList<qint32> out;
    RecordsetPtr rs = OpenRecordset(sql(t, "SELECT %I FROM %L WHERE %C = ? ORDER BY %I"), {href});
    for (; !rs->eof(); rs->moveNext())
        out.append(rs->integer(QLatin1String(t.itemColumn)));
    return out;
}

// Taken first by every change of a tree's folders, so copies, moves, deletes and new folders
// of two copies of the program run one after the other, each seeing the other's result, and
// no two of them can wait for each other.
void lockFolders(const FolderTables& t)
{
    LockTableForDuplicateCheck(QLatin1String(t.folders));
}

// Inside the unit, after lockFolders: 0 is the root level, always there.
bool folderStored(const FolderTables& t, qint32 href)
{
    return href == 0 || !OpenRecordset(sql(t, "SELECT HRef FROM %F WHERE HRef = ?"), {href})->eof();
}

// The subtree with every item filed only there (the root counts as elsewhere) and the links.
// With keepItems such an item is filed at the root level instead: a move without its links
// must not lose it.
void deleteSubtree(const FolderTables& t, const QList<qint32>& subtree, bool keepItems = false)
{
    const QSet<qint32> inside(subtree.begin(), subtree.end());
    QSet<qint32> seen;
    QList<qint32> onlyHere;
    for (qint32 href : subtree)
        for (qint32 itemRef : itemsFiledIn(t, href)) {
            if (seen.contains(itemRef))
                continue;
            seen.insert(itemRef);
            RecordsetPtr rs = OpenRecordset(sql(t, "SELECT %C FROM %L WHERE %I = ?"), {itemRef});
            bool elsewhere = false;
            for (; !rs->eof() && !elsewhere; rs->moveNext())
                elsewhere = !inside.contains(rs->integer(QLatin1String(t.linkColumn)));
            if (!elsewhere)
                onlyHere.append(itemRef);
        }
    if (keepItems) {
        // An item deleted meanwhile by another user needs no link.
        fileIn(t, HeldRecords(itemRecords(t), onlyHere), 0);
        onlyHere.clear();
    }
    // One delete with the items, in the order of tables every delete takes.
    DeleteRecordSets({{itemRecords(t), onlyHere}, {folderRecords(t), subtree}});
}

// Copies the subtree as it is now under target; the new top folder's key, -1 when the source
// does not exist. A copy beside its source is "Copy of" it, then "Copy (2) of" ...; elsewhere
// its own label, then "Copy (0) of" ...; names cut to 50 characters.
qint32 copySubtree(const FolderTables& t, qint32 source, qint32 target, bool copyLinks)
{
    const QList<qint32> tree = folders::subtree(t, source);
    if (tree.isEmpty())
        return folders::kSourceGone;
    if (!folderStored(t, target))
        return folders::kTargetGone;
    const QHash<qint32, FolderRow> rows = readFolders(t);
    QHash<qint32, qint32> newKeys;
    for (qint32 href : tree) {
        const FolderRow row = rows.value(href);
        int counter = row.parent == target ? 2 : 0;
        // Its parent's copy when the parent is in the subtree, else the target.
        const qint32 newParent = newKeys.value(row.parent, target);
        QString name = (counter > 0 ? QStringLiteral("Copy of ") + row.label : row.label).left(kLabelLength);
        qint32 key = folders::addFolder(t, newParent, name, row.description);
        while (key == 0) {
            name = (QStringLiteral("Copy (") + QString::number(counter++) + QStringLiteral(") of ") + row.label)
                       .left(kLabelLength);
            key = folders::addFolder(t, newParent, name, row.description);
        }
        newKeys.insert(href, key);
        // An item deleted meanwhile by another user is not filed in the copy.
        if (copyLinks)
            fileIn(t, HeldRecords(itemRecords(t), itemsFiledIn(t, href)), key);
    }
    return newKeys.value(source);
}

} // namespace

namespace folders {

bool NodeList::add(ctl::NodeSpec spec)
{
    if ((!spec.parentKey.isEmpty() && !has(spec.parentKey)) || has(spec.key))
        return false;
    m_keys.insert(spec.key);
    m_specs.append(std::move(spec));
    return true;
}

void NodeList::clear()
{
    m_specs.clear();
    m_keys.clear();
}

void NodeList::reserve(qsizetype n)
{
    m_specs.reserve(n);
    m_keys.reserve(n);
}

QString folderKey(qint64 href)
{
    // "!" and the number as QString::number writes it, made in one go.
    char text[24] = {'!'};
    const char* end = std::to_chars(text + 1, text + sizeof text, href).ptr;
    return QString::fromLatin1(text, end - text);
}

QString filedKey(qint64 itemRef, const QString& folder)
{
    return FiledKey().make(itemRef, folder).toString();
}

QStringView FiledKey::make(qint64 itemRef, QStringView folder)
{
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, itemRef).ptr;
    m_chars.resize(1 + (end - digits) + folder.size());
    char16_t* out = m_chars.data();
    *out++ = u'?';
    for (const char* d = digits; d != end; ++d)
        *out++ = char16_t(*d);
    std::copy(folder.begin(), folder.end(), reinterpret_cast<QChar*>(out));
    return QStringView(m_chars.constData(), m_chars.size());
}

void selectFirstNode(ctl::TreeView& tree)
{
    if (ctl::TreeNode* first = tree.topLevelItem(0))
        tree.setSelectedNode(ctl::TreeView::asNode(first));
}

void showAndSelect(ctl::TreeView& tree, ctl::TreeNode* node)
{
    if (!node)
        return;
    tree.scrollToItem(node);
    tree.setSelectedNode(node);
}

QStringList FolderQueries(const FolderTables& t)
{
    // By key: a folder is always made after its parent, so a parent comes before its children.
    return {sql(t, "SELECT HRef, Label FROM %F WHERE Parent = 0 ORDER BY Label, HRef"),
            sql(t, "SELECT HRef, Label, Parent FROM %F WHERE Parent > 0 ORDER BY HRef")};
}

QStringList FiledLinksQueries(const FolderTables& t)
{
    // The links alone, then the folders' keys, each read whole and matched by the client: the
    // server would join every link to its folder, and SQLite look each one up by a subquery.
    // Read in this order, a link whose folder is gone between the two is dropped, and none can
    // name a folder made after its read.
    return {sql(t, "SELECT %I, %C FROM %L"), sql(t, "SELECT HRef FROM %F")};
}

void FiledLinks::read(const FolderTables& t)
{
    DBConnection().readColumns(reads(t));
}

std::array<ado::Connection::Read, 2> FiledLinks::reads(const FolderTables& t)
{
    m_links.clear();
    m_starts.clear();
    m_folders.clear();
    const QStringList queries = FiledLinksQueries(t);
    return {ado::Connection::Read{queries[0],
                                  {},
                                  [this](const ado::RowView& row) {
                                      m_links.push_back({row.integer(0), row.integer(1)});
                                  },
                                  {}},
            ado::Connection::Read{queries[1],
                                  {},
                                  [this](const ado::RowView& row) { m_folders.push_back(row.integer(0)); },
                                  [this] {
                                      std::vector<qint64> folders;
                                      folders.swap(m_folders);
                                      keepFiled(folders);
                                  }}};
}

void FiledLinks::keepFiled(std::vector<qint64>& folders)
{
    // A link to the root, or to a folder that is there: marked by key when the keys are close
    // together, as numbered rows are, else found by search.
    const qint64 highest = folders.empty() ? 0 : *std::max_element(folders.begin(), folders.end());
    if (highest >= 0 && quint64(highest) < 4 * folders.size() + 1024) {
        std::vector<bool> there(std::size_t(highest) + 1);
        for (qint64 href : folders)
            if (href >= 0)
                there[std::size_t(href)] = true;
        std::erase_if(m_links, [&there](const Link& link) {
            return link.folder != 0
                   && (link.folder < 0 || quint64(link.folder) >= there.size() || !there[std::size_t(link.folder)]);
        });
    } else {
        std::sort(folders.begin(), folders.end());
        std::erase_if(m_links, [&folders](const Link& link) {
            return link.folder != 0 && !std::binary_search(folders.begin(), folders.end(), link.folder);
        });
    }
    if (m_links.empty())
        return;
    const auto [low, high] = std::minmax_element(m_links.begin(), m_links.end(),
                                                 [](const Link& a, const Link& b) { return a.item < b.item; });
    const qint64 first = low->item;
    const quint64 span = quint64(high->item - first) + 1;
    if (span > 4 * m_links.size() + 1024) {
        std::sort(m_links.begin(), m_links.end(), [](const Link& a, const Link& b) {
            return a.item != b.item ? a.item < b.item : a.folder < b.folder;
        });
        return;
    }
    // Counted into place by item; each item's few links then put in folder order.
    m_firstItem = first;
    m_starts.assign(span + 1, 0);
    for (const Link& link : m_links)
        ++m_starts[link.item - first + 1];
    for (std::size_t i = 1; i < m_starts.size(); ++i)
        m_starts[i] += m_starts[i - 1];
    std::vector<qint32> next(m_starts.begin(), m_starts.end() - 1);
    std::vector<Link> placed(m_links.size());
    for (const Link& link : m_links)
        placed[next[link.item - first]++] = link;
    m_links.swap(placed);
    for (std::size_t i = 0; i + 1 < m_starts.size(); ++i)
        if (m_starts[i + 1] - m_starts[i] > 1)
            std::sort(m_links.begin() + m_starts[i], m_links.begin() + m_starts[i + 1],
                      [](const Link& a, const Link& b) { return a.folder < b.folder; });
}

std::span<const FiledLinks::Link> FiledLinks::of(qint64 item) const
{
    if (!m_starts.empty()) {
        if (item < m_firstItem || quint64(item - m_firstItem) + 1 >= m_starts.size())
            return {};
        const std::size_t i = std::size_t(item - m_firstItem);
        return {m_links.data() + m_starts[i], std::size_t(m_starts[i + 1] - m_starts[i])};
    }
    const auto [first, last] = std::equal_range(m_links.begin(), m_links.end(), Link{item, 0},
                                                [](const Link& a, const Link& b) { return a.item < b.item; });
    return {first, last};
}

QString UnfiledCondition(const FolderTables& t)
{
    return sql(t, "NOT EXISTS (SELECT 1 FROM %L WHERE %L.%I = %T.%I AND (%L.%C = 0 OR EXISTS "
                  "(SELECT 1 FROM %F WHERE %F.HRef = %L.%C)))");
}

QList<qint32> fileAtRoot(const FolderTables& t, const QList<qint32>& items)
{
    // Held first: an item deleted meanwhile by another user is left alone.
    const QList<qint32> there = HeldRecords(itemRecords(t), items);
    if (there.isEmpty())
        return {};
    ado::Connection& db = DBConnection();
    const QString in = ado::numberListCondition(db.dialect(), QLatin1String(t.itemColumn));
    const QVariantList list{ado::numberListValue(db.dialect(), there)};
    db.execute(sql(t, "DELETE FROM %L WHERE %C <> 0 AND NOT EXISTS (SELECT 1 FROM %F WHERE %F.HRef = %L.%C) AND ") + in,
               list);
    QSet<qint32> unfiled;
    db.readColumns(sql(t, "SELECT %I FROM %T WHERE ") + in + QStringLiteral(" AND ") + UnfiledCondition(t), list,
                   [&](const ado::RowView& r) { unfiled.insert(qint32(r.integer(0))); });
    QList<qint32> filed;
    for (qint32 itemRef : there)
        if (unfiled.contains(itemRef))
            filed.append(itemRef);
    fileIn(t, filed, 0);
    return filed;
}

void ShowFolders(const FolderTables& t, ctl::TreeView& tree, bool withRoot, bool tickBoxes)
{
    const ctl::TreeFill fill(tree);
    tree.clearNodes();
    FolderNodes nodes(t, tree, withRoot, tickBoxes);
    RunWithRetry(proc(t, "ShowFolders"), [&] { DBConnection().readColumns(nodes.reads()); });
}

FolderNodes::FolderNodes(const FolderTables& t, ctl::TreeView& tree, bool withRoot, bool tickBoxes)
    : m_t(t), m_tree(tree), m_withRoot(withRoot), m_tickBoxes(tickBoxes)
{
}

std::array<ado::Connection::Read, 2> FolderNodes::reads()
{
    m_top.clear();
    m_sub.clear();
    const QStringList queries = FolderQueries(m_t);
    return {ado::Connection::Read{queries[0],
                                  {},
                                  [this](const ado::RowView& row) {
                                      m_top.append({qint32(row.integer(0)), 0, row.text(1)});
                                  },
                                  {}},
            ado::Connection::Read{queries[1],
                                  {},
                                  [this](const ado::RowView& row) {
                                      m_sub.append({qint32(row.integer(0)), qint32(row.integer(2)), row.text(1)});
                                  },
                                  [this] { show(); }}};
}

void FolderNodes::show()
{
    // Each folder's key made once, its children naming it by the same text. The tree passes
    // over a folder whose parent is gone, and so its whole subtree, or whose key is taken.
    QHash<qint32, QString> keys;
    keys.reserve(m_top.size() + m_sub.size());
    // A view of the key's text, which stays where it is however the table grows.
    const auto keyOf = [&keys](qint32 href) -> QStringView {
        auto at = keys.find(href);
        if (at == keys.end())
            at = keys.insert(href, folderKey(href));
        return at.value();
    };
    const QString rootPicture = QStringLiteral("rootclosed"), rootSelected = QStringLiteral("rootopen");
    const QString picture = QStringLiteral("closed"), selected = QStringLiteral("open");
    ctl::NodeBatch nodes;
    const auto add = [&](QStringView parent, QStringView key, QStringView label, bool isTop) {
        if (m_tickBoxes)
            nodes.add(parent, key, label, kUnticked, isTop ? kTickTopImage : m_t.tickSubFolderImage);
        else
            nodes.add(parent, key, label, isTop ? rootPicture : picture, isTop ? rootSelected : selected);
    };
    if (m_withRoot)
        add({}, kRootKey, QStringLiteral("Root Level"), true);
    for (const Folder& f : std::as_const(m_top))
        add(m_withRoot ? QStringView(kRootKey) : QStringView(), keyOf(f.href), f.label, !m_withRoot);
    for (const Folder& f : std::as_const(m_sub))
        add(keyOf(f.parent), keyOf(f.href), f.label, false);
    // Shown afresh when read again after a failure.
    if (m_tree.nodeCount() > 0)
        m_tree.clearNodes();
    m_tree.addBatch(nodes, ctl::TreeView::BadNodes::PassOver);
}

qint32 addFolder(const FolderTables& t, qint32 parent, const QString& label, const QString& description)
{
    lockFolders(t);
    if (!folderStored(t, parent))
        return kTargetGone;
    if (!OpenRecordset(sql(t, "SELECT HRef FROM %F WHERE Label = ? AND Parent = ?"), {label, parent})->eof())
        return 0;
    return InsertReturningKey(proc(t, "AddFolder"),
                              sql(t, "INSERT INTO %F (Label, Parent, Description) VALUES (?, ?, ?) RETURNING HRef"),
                              {label, parent, description});
}

qint32 AddFolder(const FolderTables& t, qint32 parent, const QString& label, const QString& description)
{
    qint32 result = -1;
    const bool ok = RunInTransaction(proc(t, "AddFolder"), [&] { result = addFolder(t, parent, label, description); });
    if (ok && result == kTargetGone) {
        dlg::messageBox(QStringLiteral("The folder to add into has been deleted by another user; no folder was added."),
                        dlg::OkOnly | dlg::Exclamation, QStringLiteral("Add Folder"));
        return -1;
    }
    return ok ? result : -1;
}

void AddCat(const FolderTables& t, const QString& label, const QString& description, const ctl::TreeView& tickTree,
            ctl::TreeView& target)
{
    QList<QString> parents;
    for (const ctl::TreeNode* n : tickTree.nodesInAddOrder())
        if (IsNodeTicked(n))
            parents.append(n->key());
    if (parents.isEmpty())
        parents.append(kRootKey);
    for (const QString& parentKey : parents) {
        const qint32 href = AddFolder(t, parentKey.mid(1).toInt(), label, description);
        if (href <= 0)
            continue;
        const bool top = parentKey == kRootKey;
        // A folder whose parent has no node (a flat list) is stored without one.
        if (!top && !target.findNode(parentKey))
            continue;
        ctl::TreeNode* n = target.addNode(top ? QString() : parentKey, folderKey(href), label,
                                          top ? QStringLiteral("rootclosed") : QStringLiteral("closed"),
                                          top ? QStringLiteral("rootopen") : QStringLiteral("open"));
        showAndSelect(target, n);
    }
}

qint32 UpdateFolder(const FolderTables& t, const QString& label, const QString& description, qint32 href, qint32 parent)
{
    return UpdateUnlessDuplicate(
        proc(t, "UpdateFolder"), sql(t, "SELECT HRef FROM %F WHERE Label = ? AND HRef <> ? AND Parent = ?"),
        {label, href, parent}, sql(t, "UPDATE %F SET Description = ?, Label = ? WHERE HRef = ?"),
        {description, label, href}, href);
}

qint32 RenameFolder(const FolderTables& t, const QString& label, qint32 href, qint32 parent)
{
    return UpdateUnlessDuplicate(
        proc(t, "RenameFolder"), sql(t, "SELECT HRef FROM %F WHERE Label = ? AND HRef <> ? AND Parent = ?"),
        {label, href, parent}, sql(t, "UPDATE %F SET Label = ? WHERE HRef = ?"), {label, href}, href);
}

bool CheckFolder(const FolderTables& t, qint32 href)
{
    bool result = true;
    RunWithRetry(proc(t, "CheckFolder"),
                 [&] { result = !OpenRecordset(sql(t, "SELECT HRef FROM %F WHERE HRef = ?"), {href})->eof(); });
    return result;
}

QList<qint32> subtree(const FolderTables& t, qint32 href)
{
    QHash<qint32, QList<qint32>> children;
    bool found = false;
    RecordsetPtr rs = OpenRecordset(sql(t, "SELECT HRef, Parent FROM %F ORDER BY HRef"));
    for (; !rs->eof(); rs->moveNext()) {
        const qint32 key = rs->integer(QStringLiteral("HRef"));
        found = found || key == href;
        children[rs->integer(QStringLiteral("Parent"))].append(key);
    }
    if (!found)
        return {};
    QList<qint32> out{href};
    for (qsizetype i = 0; i < out.size(); ++i)
        for (qint32 child : children.value(out[i]))
            if (!out.contains(child)) // a damaged table with a loop still ends
                out.append(child);
    return out;
}

void ShowRelations(const FolderTables& t, qint32 itemRef, ctl::TreeView& tree)
{
    QList<qint32> links;
    // Unread, nothing is ticked and none kept as read: a save adds what is ticked then.
    RunWithRetry(proc(t, "Show%Relations"), [&] {
        links.clear();
        RecordsetPtr rs = OpenRecordset(sql(t, "SELECT %C FROM %L WHERE %I = ? ORDER BY %C"), {itemRef});
        for (; !rs->eof(); rs->moveNext())
            links.append(rs->integer(QLatin1String(t.linkColumn)));
    });
    ShowLinks(tree, links, true);
}

void ShowLinks(ctl::TreeView& tree, const QList<qint32>& links, bool reveal)
{
    const QList<ctl::TreeNode*> all = tree.nodes();
    QSet<const ctl::TreeNode*> linked;
    for (qint32 href : links)
        if (const ctl::TreeNode* n = tree.findNode(folderKey(href)))
            linked.insert(n);
    // Only a tick that differs is set: each set repaints its row, hundreds of folders for the
    // one or two that changed, if any.
    for (ctl::TreeNode* n : all) {
        const int image = linked.contains(n) ? kTicked : kUnticked;
        if (n->image() != image)
            n->setImage(image);
        if (reveal)
            n->setExpanded(true);
    }
    QList<qint32> shown;
    for (qint32 href : links)
        if (ctl::TreeNode* n = tree.findNode(folderKey(href))) {
            if (!shown.contains(href))
                shown.append(href);
            if (reveal)
                showAndSelect(tree, n);
        }
    SetKeysAsRead(tree, shown);
}

QList<qint32> TickedLinks(const ctl::TreeView& tree)
{
    // The few ticked put in their order of adding, not the hundreds of folders.
    QList<const ctl::TreeNode*> ticked;
    for (const ctl::TreeNode* n : tree.nodes())
        if (IsNodeTicked(n) && n->keyView().startsWith(QLatin1Char('!')))
            ticked.append(n);
    std::stable_sort(ticked.begin(), ticked.end(),
                     [](const ctl::TreeNode* a, const ctl::TreeNode* b) { return a->addOrder() < b->addOrder(); });
    QList<qint32> out;
    for (const ctl::TreeNode* n : ticked)
        out.append(LeadingNumber(n->keyView().mid(1)));
    return out;
}

QList<qint32> heldFolders(const FolderTables& t, const QList<qint32>& folderRefs)
{
    QList<qint32> wanted;
    for (qint32 f : folderRefs)
        if (f != 0 && !wanted.contains(f))
            wanted.append(f);
    // Those this transaction found already stay so under the lock until it ends.
    const QByteArray held = QByteArray("folders ") + t.folders;
    const QList<qint32> asked = NotYetHeld(held.constData(), wanted);
    QSet<qint32> there;
    std::vector<ado::Connection::Read> found;
    ado::Connection& db = DBConnection();
    if (!asked.isEmpty())
        found.push_back({sql(t, "SELECT HRef FROM %F WHERE HRef IN ") + ado::numberListSql(db.dialect()),
                         {ado::numberListValue(db.dialect(), asked)},
                         [&](const ado::RowView& row) { there.insert(qint32(row.integer(0))); },
                         {}});
    // Looked for under the lock, in its round trip.
    ShareTableLock(QLatin1String(t.folders), found);
    if (!asked.isEmpty())
        NoteHeld(held.constData(), QList<qint32>(there.cbegin(), there.cend()));
    const QSet<qint32> askedSet(asked.cbegin(), asked.cend());
    QList<qint32> out;
    for (qint32 f : folderRefs)
        if (!out.contains(f) && (f == 0 || !askedSet.contains(f) || there.contains(f)))
            out.append(f);
    return out;
}

bool holdFolders(const FolderTables& t, const QList<qint32>& folderRefs)
{
    QList<qint32> wanted;
    for (qint32 f : folderRefs)
        if (!wanted.contains(f))
            wanted.append(f);
    return heldFolders(t, wanted).size() == wanted.size();
}

void writeLinks(const FolderTables& t, qint32 itemRef, const QList<qint32>& folderRefs,
                std::vector<ado::Connection::Read>* last)
{
    QList<qint32> chosen;
    for (qint32 f : folderRefs)
        if (!chosen.contains(f))
            chosen.append(f);
    if (chosen.isEmpty())
        chosen.append(0);
    if (!holdFolders(t, chosen))
        throw RecordMissingError();
    HoldRecord(itemRecords(t), itemRef);
    DBConnection().execute(sql(t, "DELETE FROM %L WHERE %I = ?"), {itemRef});
    ado::Connection& db = DBConnection();
    ado::Connection::Read insert{sql(t, "INSERT INTO %L (%I, %C) SELECT CAST(? AS INTEGER), l.n FROM ")
                                     + ado::numberListSql(db.dialect()) + QStringLiteral(" AS l"),
                                 {itemRef, ado::numberListValue(db.dialect(), chosen)},
                                 [](const ado::RowView&) {},
                                 {}};
    if (last)
        last->push_back(std::move(insert));
    else
        db.execute(insert.sql, insert.params);
}

void writeLinkChanges(const FolderTables& t, qint32 itemRef, const QList<qint32>& added, const QList<qint32>& removed,
                      std::vector<ado::Connection::Read>* last)
{
    if (added.isEmpty() && removed.isEmpty())
        return;
    HoldRecord(itemRecords(t), itemRef);
    ado::Connection& db = DBConnection();
    if (!removed.isEmpty())
        db.execute(sql(t, "DELETE FROM %L WHERE %I = ? AND ")
                       + ado::numberListCondition(db.dialect(), QLatin1String(t.linkColumn)),
                   {itemRef, ado::numberListValue(db.dialect(), removed)});
    std::vector<ado::Connection::Read> writes;
    // A link already stored (another copy filed the item there meanwhile) is not made twice.
    if (!added.isEmpty())
        writes.push_back({sql(t, "INSERT INTO %L (%I, %C) SELECT CAST(? AS INTEGER), l.n FROM ")
                              + ado::numberListSql(db.dialect())
                              + sql(t, " AS l WHERE NOT EXISTS (SELECT 1 FROM %L r WHERE r.%I = ? AND r.%C = l.n)"),
                          {itemRef, ado::numberListValue(db.dialect(), added), itemRef},
                          [](const ado::RowView&) {},
                          {}});
    // The root filing follows what is stored, another copy's links included, not the ticks.
    writes.push_back({sql(t, "INSERT INTO %L (%I, %C) SELECT CAST(? AS INTEGER), 0 WHERE NOT EXISTS (SELECT 1 "
                             "FROM %L WHERE %I = ?)"),
                      {itemRef, itemRef},
                      [](const ado::RowView&) {},
                      {}});
    for (ado::Connection::Read& w : writes) {
        if (last)
            last->push_back(std::move(w));
        else
            db.execute(w.sql, w.params);
    }
}

bool UpdateRelations(const FolderTables& t, qint32 itemRef, const ctl::TreeView& tree)
{
    const QList<qint32> chosen = TickedLinks(tree);
    return RunInTransaction(proc(t, "Update%Relations"), [&] { writeLinks(t, itemRef, chosen); });
}

LinkResult AddRelation(const FolderTables& t, qint32 itemRef, qint32 href)
{
    LinkResult result = LinkResult::Failed;
    const bool ok = RunInTransaction(proc(t, "Add%Relations"), [&] {
        result = LinkResult::Failed;
        if (!holdFolders(t, {href}))
            throw RecordMissingError();
        HoldRecord(itemRecords(t), itemRef);
        if (!OpenRecordset(sql(t, "SELECT %I FROM %L WHERE %I = ? AND %C = ?"), {itemRef, href})->eof()) {
            result = LinkResult::AlreadyFiled;
            return;
        }
        DBConnection().execute(sql(t, "INSERT INTO %L (%I, %C) VALUES (?, ?)"), {itemRef, href});
        result = LinkResult::Added;
    });
    if (!ok && RecordWasMissing()) {
        ClearRecordMissing();
        return LinkResult::Gone;
    }
    return ok ? result : LinkResult::Failed;
}

bool RemoveRelation(const FolderTables& t, qint32 itemRef, qint32 href)
{
    return RunInTransaction(proc(t, "Remove%Relations"), [&] {
        DBConnection().execute(sql(t, "DELETE FROM %L WHERE %I = ? AND %C = ?"), {itemRef, href});
    });
}

bool DeleteFolder(const FolderTables& t, qint32 href)
{
    return RunInTransaction(proc(t, "DeleteFolder"), [&] {
        lockFolders(t);
        deleteSubtree(t, subtree(t, href));
    });
}

qint32 CopyFolder(const FolderTables& t, qint32 source, qint32 target, bool copyLinks)
{
    DialogResult = -1;
    qint32 result = -1;
    const bool ok = RunInTransaction(proc(t, "CopyFolder"), [&] {
        lockFolders(t);
        result = copySubtree(t, source, target, copyLinks);
    });
    DialogResult = ok && result > 0 ? result : -1;
    return ok ? result : -1;
}

qint32 MoveFolder(const FolderTables& t, qint32 source, qint32 target, bool copyLinks)
{
    DialogResult = -1;
    qint32 result = -1;
    const bool ok = RunInTransaction(proc(t, "MoveFolder"), [&] {
        lockFolders(t);
        const QList<qint32> moved = subtree(t, source);
        if (moved.isEmpty()) {
            result = kSourceGone;
        } else if (!folderStored(t, target)) {
            result = kTargetGone;
        } else if (moved.contains(target)) {
            result = 0;
        } else if (OpenRecordset(sql(t, "SELECT Parent FROM %F WHERE HRef = ?"), {source})
                       ->integer(QStringLiteral("Parent"))
                   == target) {
            result = kAlreadyThere; // the copy would only come back as "Copy of" it
        } else {
            result = copySubtree(t, source, target, copyLinks);
            // Without their links the items filed only here go to the root level, never away.
            deleteSubtree(t, moved, true);
        }
    });
    DialogResult = ok && result > 0 ? result : -1;
    return ok ? result : -1;
}

qint32 AddNewFolder(const std::function<qint32(const QString&)>& add, QString& name)
{
    name = QStringLiteral("New Folder");
    qint32 href = add(name);
    for (qint32 counter = 2; href == 0 && counter < 65535; ++counter) {
        name = QStringLiteral("New Folder (") + QString::number(counter) + QLatin1Char(')');
        href = add(name);
    }
    return href;
}

namespace {
const QString kFolderCopy = QStringLiteral("Folder Copy");
const QString kCopyFailed = QStringLiteral("Folder copying terminated unexpectly.");

// The refusals common to the copy and the move; nothing for any other result.
void reportGone(qint32 result)
{
    QString text;
    if (result == kSourceGone)
        text = QStringLiteral("The folder to be pasted has been deleted by another user; nothing was pasted.");
    else if (result == kTargetGone)
        text = QStringLiteral("The folder to paste into has been deleted by another user; nothing was pasted.");
    else
        return;
    dlg::messageBox(text, dlg::OkOnly | dlg::Exclamation, kFolderCopy);
}
} // namespace

qint32 ReportCopy(qint32 result)
{
    if (result == -1)
        dlg::messageBox(kCopyFailed, dlg::OkOnly | dlg::Exclamation, kFolderCopy);
    else
        reportGone(result);
    return result > 0 ? result : -1;
}

qint32 ReportMove(qint32 result)
{
    if (result == 0)
        dlg::messageBox(QStringLiteral("A folder cannot be pasted into itself or into one of its sub-folders."),
                        dlg::OkOnly | dlg::Exclamation, kFolderCopy);
    else if (result == kAlreadyThere)
        dlg::messageBox(QStringLiteral("The folder is already there: a cut folder cannot be pasted where it is."),
                        dlg::OkOnly | dlg::Exclamation, kFolderCopy);
    else if (result == -1)
        dlg::messageBox(kCopyFailed, dlg::OkOnly | dlg::Exclamation, kFolderCopy);
    else
        reportGone(result);
    return result > 0 ? result : -1;
}

qint32 ReportFolderExists(qint32 result, const QString& title)
{
    return ReportDuplicate(
        result, QStringLiteral("Folder with this name already exists in the database at this level."), title);
}

} // namespace folders
