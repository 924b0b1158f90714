#include "core/ResourceTree.h"

#include "core/EventTreeKey.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"

#include <QHash>
#include <QItemSelectionModel>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

namespace restree {

namespace {

int letterOf(const ctl::TreeNode* node)
{
    return node && !node->key().isEmpty() ? int(node->key().at(0).unicode()) : -1;
}

std::optional<QString> parentKeyOf(QStringView key)
{
    const NodeKey k = NodeKey::parse(key);
    if (k.kind == NodeKey::Kind::None)
        return std::nullopt;
    return k.kind == NodeKey::Kind::Event ? QString() : k.parentKey().text();
}

// The nodes a user can select or be shown, in the order they were added: none is made for them.
QList<ctl::TreeNode*> shownInAddOrder(const ctl::TreeView& tree)
{
    QList<ctl::TreeNode*> out = tree.madeNodesInAddOrder();
    out.removeIf([&tree](const ctl::TreeNode* n) { return !tree.indexFromItem(n).isValid(); });
    return out;
}

// Makes node the focused one, shown and selected, leaving the rest of the selection as it is.
void focusNode(ctl::TreeView& tree, ctl::TreeNode* node)
{
    if (!node)
        return;
    const QModelIndex index = tree.indexFromItem(node);
    tree.selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select);
    node->setSelected(true);
    tree.scrollToItem(node);
}

} // namespace

bool IsEventNode(const ctl::TreeNode* node)
{
    return node && !node->parentNode();
}

int KindOf(const ctl::TreeNode* node)
{
    return IsEventNode(node) ? EventKind : letterOf(node);
}

bool IsItemNode(const ctl::TreeNode* node)
{
    return node && node->parentNode() && node->key().contains(QLatin1Char(';'));
}

ctl::TreeNode* EventOf(ctl::TreeNode* node)
{
    while (node && node->parentNode())
        node = node->parentNode();
    return node;
}

qint32 EventNumber(const ctl::TreeNode* event)
{
    return event ? NodeKey::parse(event->keyView()).eventRef : 0;
}

qint32 ItemNumber(const ctl::TreeNode* node)
{
    return node ? LeadingNumber(node->key().mid(1)) : 0;
}

QList<ctl::TreeNode*> SelectedNodes(const ctl::TreeView& tree)
{
    return tree.selectedNodesInAddOrder();
}

int AddUnderSelectedEvents(ctl::TreeView& tree, QChar letter, const QList<PickedItem>& items, int image,
                           int secondImage)
{
    if (items.isEmpty())
        return 0;
    int added = 0;
    for (ctl::TreeNode* node : SelectedNodes(tree)) {
        const qint32 eventRef = EventNumber(EventOf(node));
        const QString group = NodeKey::group(letter, eventRef).text();
        if (!tree.hasKey(group))
            continue;
        for (const PickedItem& item : items) {
            const QString key = NodeKey::item(letter, item.ref, eventRef).text();
            if (tree.hasKey(key))
                continue;
            ctl::TreeNode* child = tree.addNode(group, key, item.text, image);
            if (secondImage)
                child->setSecondImage(secondImage);
            ++added;
        }
    }
    return added;
}

Buttons ButtonsFor(const Selection& s)
{
    Buttons b;
    const QString focusText = s.focus ? s.focus->text() : QString();
    switch (s.kind) {
    case NothingSelected: b.add = QStringLiteral("Add Events"); return b;
    case EventKind:
        b.add = QStringLiteral("Add Events");
        b.remove = s.count >= 2 ? QStringLiteral("Remove Events") : QStringLiteral("Remove Event");
        b.selectAll = QStringLiteral("Select All Events");
        if (s.count == 1)
            b.view = QStringLiteral("Event Info");
        break;
    case AttendanceKind:
        b.add = QStringLiteral("Add Other");
        b.remove = QStringLiteral("None attended");
        b.selectAll = QStringLiteral("Select All Attendees");
        if (IsItemNode(s.focus))
            b.view = QStringLiteral("Contact Info");
        b.misc = true;
        break;
    case FacilityKind:
        b.add = QStringLiteral("Add Facilities");
        b.remove = QStringLiteral("Remove Facilities");
        b.selectAll = QStringLiteral("Select All Facilities");
        break;
    case StaffKind:
        b.add = QStringLiteral("Add Staff");
        b.remove = QStringLiteral("Remove Staff");
        b.selectAll = QStringLiteral("Select All Staff");
        if (s.count == 1 && s.itemChosen)
            b.view = QStringLiteral("Contact Info");
        break;
    case RoleKind:
        b.add = QStringLiteral("Add Staff");
        b.remove = QStringLiteral("Remove ") + focusText;
        b.selectAll = QStringLiteral("Select All ") + focusText;
        break;
    case VenueKind:
        b.add = QStringLiteral("Add Venues");
        b.remove = QStringLiteral("Remove Venues");
        b.selectAll = QStringLiteral("Select All Venues");
        break;
    default: break;
    }
    // Remove is offered for events, items, and anything of attendance, never for groups alone.
    if (!s.itemChosen)
        b.remove.clear();
    return b;
}

// ---------------------------------------------------------------- ResourceTree

ResourceTree::ResourceTree(ctl::TreeView& master, ctl::TreeView& visible) : m_master(master), m_visible(visible)
{
    for (ctl::TreeView* tree : {&m_master, &m_visible})
        tree->setParentKeyRule(parentKeyOf);
}

void ResourceTree::filter(int code, bool copyExpanded)
{
    ctl::TreeFill fill(m_visible);
    // Shown with the same filter, the tree lacks only what the master gained since.
    const bool again = code == m_shownCode && !copyExpanded && m_visible.topLevelItemCount() > 0;
    QStringList opening;
    if (copyExpanded)
        for (const ctl::TreeNode* node : m_master.expandedNodes())
            if (!m_visible.hasKey(node->key()))
                opening.append(node->key());
    // Nodes under closed ones are copied unmade and stay so in both until they are opened;
    // shown whole, the tree shares the master's unmade nodes instead of walking them.
    if (code == 0 && !again)
        m_master.copyAllTo(m_visible);
    else
        m_master.copyNodesTo(
            m_visible,
            [code](QStringView key, QStringView parentKey) {
                if (key.isEmpty())
                    return false;
                return code == 0 || parentKey.isEmpty() || key.front() == QChar(code)
                       || parentKey.front() == QChar(code);
            },
            again ? m_mergedUpTo : 0);
    for (const QString& key : std::as_const(opening))
        if (ctl::TreeNode* shown = m_visible.findNodeAlone(key))
            shown->setExpanded(true);
    if (code != 0 && !again)
        m_visible.removeNodes([code](QStringView key, QStringView parentKey) {
            return !parentKey.isEmpty() && key.front() != QChar(code) && parentKey.front() != QChar(code);
        });
    m_shownCode = code;
    m_mergedUpTo = m_master.lastAddOrder();
    m_visible.setTag(QStringLiteral("0"));
}

void ResourceTree::selectFirst()
{
    if (m_visible.topLevelItemCount() == 0)
        return;
    m_visible.clearSelection();
    ctl::TreeNode* first = ctl::TreeView::asNode(m_visible.topLevelItem(0));
    m_visible.scrollToItem(first);
    m_visible.setSelectedNode(first);
}

Selection ResourceTree::trimSelection()
{
    Selection s;
    // Only shown nodes can be selected: none is made for the question.
    const QList<ctl::TreeNode*> selected = m_visible.selectedNodesInAddOrder();
    if (selected.isEmpty())
        return s;
    ctl::TreeNode* focus = ctl::TreeView::asNode(m_visible.currentItem());
    if (!focus || !focus->isSelected())
        focus = m_visible.selectedNode();
    s.focus = focus;
    s.kind = KindOf(focus);
    s.itemChosen = s.kind == EventKind || s.kind == AttendanceKind;
    for (ctl::TreeNode* node : selected) {
        if (KindOf(node) != s.kind) {
            node->setSelected(false);
            continue;
        }
        ++s.count;
        if (IsItemNode(node))
            s.itemChosen = true;
    }
    return s;
}

bool ResourceTree::placeStudents(qsizetype listed, const QList<PlacedStudent>& added, const QList<qint32>& dropped)
{
    if (!dropped.isEmpty()) {
        const QSet<qint32> going(dropped.cbegin(), dropped.cend());
        const auto theirs = [&going](QStringView key, QStringView parentKey) {
            if (key.isEmpty() || key.front() != u'A' || parentKey.isEmpty())
                return false;
            const NodeKey k = NodeKey::parse(key);
            return k.kind == NodeKey::Kind::Attendance && going.contains(k.ref);
        };
        m_master.removeNodes(theirs);
        m_visible.removeNodes(theirs);
    }
    if (added.isEmpty())
        return true;
    QList<qint32> events;
    for (int i = 0; i < m_master.topLevelItemCount(); ++i)
        if (const NodeKey event = NodeKey::parse(m_master.topLevelItem(i)->keyView());
            event.kind == NodeKey::Kind::Event)
            events.append(event.eventRef);
    // Attendees not enrolled come after the students: one of them now enrolled would move.
    // Most events list none, and the new students are looked up only where one does.
    QSet<qint32> adding;
    for (qint32 eventRef : std::as_const(events))
        for (const QString& key : m_master.childKeys(NodeKey::group(QLatin1Char('A'), eventRef).text(), listed)) {
            if (adding.isEmpty())
                for (const PlacedStudent& p : added)
                    adding.insert(p.contactRef);
            if (const NodeKey k = NodeKey::parse(key); k.kind == NodeKey::Kind::Attendance && adding.contains(k.ref))
                return false;
        }
    // Keys made of their parts once: thousands of nodes are keyed for it. The head of each
    // student's key, and of the key of the student before it where that is not new, in one
    // text; each event's number is then copied in after them.
    QString heads;
    heads.reserve(added.size() * 2 * 13); // 'A', a number and ';', for the student and the one before
    QList<qsizetype> headAt, afterAt;     // where each head starts; -1: no head of one before
    QList<qsizetype> headSize, afterSize;
    headAt.reserve(added.size());
    afterAt.reserve(added.size());
    headSize.reserve(added.size());
    afterSize.reserve(added.size());
    const auto appendHead = [&heads](qint32 contactRef, QList<qsizetype>& at, QList<qsizetype>& size) {
        at.append(heads.size());
        heads += QLatin1Char('A');
        AppendNumber(heads, contactRef);
        heads += QLatin1Char(';');
        size.append(heads.size() - at.constLast());
    };
    qsizetype headChars = 0;
    for (qsizetype i = 0; i < added.size(); ++i) {
        const PlacedStudent& p = added.at(i);
        appendHead(p.contactRef, headAt, headSize);
        headChars += headSize.constLast();
        const bool afterNew = i > 0 && added.at(i - 1).at == p.at - 1;
        if (afterNew || !p.after) {
            afterAt.append(-1);
            afterSize.append(0);
        } else {
            appendHead(p.after, afterAt, afterSize);
            headChars += afterSize.constLast();
        }
    }
    // Room in both trees for every event's nodes at once: grown event by event, what each
    // holds of the last ones would be copied again and again.
    qsizetype perEvent = 0;
    for (qsizetype i = 0; i < added.size(); ++i)
        perEvent += headSize.at(i) + added.at(i).text.size();
    qsizetype chars = 0;
    for (qint32 eventRef : std::as_const(events))
        chars += perEvent + (added.size() + 2) * NodeKey::group(QLatin1Char('A'), eventRef).text().size();
    for (ctl::TreeView* tree : {&m_master, &m_visible})
        tree->reserveInserts(events.size() * added.size(), chars);
    QString keys;
    QList<ctl::TreeView::ChildInsert> nodes;
    // Where each key's event number lies in `keys`: an event numbered with as many digits as the
    // last one's takes the last one's keys and nodes with only those digits written over.
    QList<qsizetype> tailsAt;
    qsizetype tailSize = -1;
    for (qint32 eventRef : std::as_const(events)) {
        const QString group = NodeKey::group(QLatin1Char('A'), eventRef).text();
        const QString tail = QString::number(eventRef);
        if (tail.size() == tailSize) {
            // Each key's digits in one copy: char by char they cost more than the rest of
            // the event's keys.
            QChar* const out = keys.data();
            const QChar* const digits = tail.constData();
            const std::size_t bytes = std::size_t(tailSize) * sizeof(QChar);
            for (const qsizetype at : std::as_const(tailsAt))
                std::memcpy(out + at, digits, bytes);
        } else {
            tailSize = tail.size();
            tailsAt.clear();
            // NodeKey::attendance's texts, in one text the nodes view: written whole first.
            qsizetype tails = 0;
            for (qsizetype i = 0; i < added.size(); ++i)
                tails += afterAt.at(i) < 0 ? 1 : 2;
            tailsAt.reserve(tails);
            keys.resize(headChars + tails * tail.size());
            QChar* const first = keys.data();
            QChar* to = first;
            const QChar* const from = heads.constData();
            const auto write = [&to, first, from, &tail, &tailsAt](qsizetype at, qsizetype size) {
                std::copy_n(from + at, size, to);
                to += size;
                tailsAt.append(to - first);
                to = std::copy_n(tail.constData(), tail.size(), to);
            };
            nodes.resize(added.size());
            ctl::TreeView::ChildInsert* const node = nodes.data();
            const QStringView all(keys);
            for (qsizetype i = 0; i < added.size(); ++i) {
                const PlacedStudent& p = added.at(i);
                const qsizetype keyAt = to - first;
                write(headAt.at(i), headSize.at(i));
                const QStringView key = all.sliced(keyAt, to - first - keyAt);
                QStringView after;
                if (i > 0 && added.at(i - 1).at == p.at - 1) {
                    after = node[i - 1].key;
                } else if (afterAt.at(i) >= 0) {
                    const qsizetype afterKeyAt = to - first;
                    write(afterAt.at(i), afterSize.at(i));
                    after = all.sliced(afterKeyAt, to - first - afterKeyAt);
                }
                node[i] = {p.at, after, key, p.text, ImgUncheck, ImgUser};
            }
        }
        // Every event lists the students alike, as the build lists them: the places read under
        // the first hold under the others.
        if (!m_master.insertChildrenWith(m_visible, group, nodes, eventRef != events.constFirst()))
            return false;
    }
    return true;
}

void ResourceTree::selectAll(int kind)
{
    if (m_visible.topLevelItemCount() == 0)
        return;
    // Only the branches that can hold that kind are walked, and only their nodes made: the
    // events alone for events; a group's items under their group, staff under their roles.
    const auto holdsKind = [kind](const ctl::TreeNode* node) {
        const int letter = IsEventNode(node) ? EventKind : letterOf(node);
        if (letter == EventKind)
            return kind != EventKind;
        if (kind == RoleKind)
            return letter == StaffKind;
        return letter == kind || (kind == StaffKind && letter == RoleKind);
    };
    QList<ctl::TreeNode*> chosen;
    const std::function<void(ctl::TreeNode*)> walk = [&](ctl::TreeNode* node) {
        if (IsEventNode(node) ? kind == EventKind : letterOf(node) == kind)
            chosen.append(node);
        if (holdsKind(node))
            for (ctl::TreeNode* child : node->children())
                walk(child);
    };
    for (int i = 0; i < m_visible.topLevelItemCount(); ++i)
        walk(m_visible.topLevelItem(i));
    m_visible.selectNodes(chosen);
    m_visible.scrollToItem(m_visible.topLevelItem(0));
}

void ResourceTree::copySelectionToMaster()
{
    m_master.clearSelection();
    for (ctl::TreeNode* node : SelectedNodes(m_visible)) {
        if (!m_master.hasKey(node->key()))
            continue;
        // One the master holds unmade is stood for by the nearest made node above it: the
        // pickers ask only for the event of each.
        const ctl::TreeNode* standIn = node;
        while (standIn->parentNode() && !m_master.madeNode(standIn->key()))
            standIn = standIn->parentNode();
        if (ctl::TreeNode* mine = m_master.findNodeAlone(standIn->key()))
            mine->setSelected(true);
    }
}

void ResourceTree::removeSelected(int kind)
{
    WaitCursor wait;
    ctl::TreeFill fill(m_visible);
    QList<ctl::TreeNode*> order = shownInAddOrder(m_visible);
    int s = 1;
    int i = 1;
    while (i <= order.size()) {
        ctl::TreeNode* node = order.at(i - 1);
        if (!node->isSelected()) {
            ++i;
            continue;
        }
        ctl::TreeNode* parent = node->parentNode();
        const bool removable = kind == EventKind ? IsEventNode(node)
                                                 : parent && letterOf(node) == kind && !IsEventNode(parent);
        if (!removable) {
            // A group chosen with its items stays; its items are removed on their own.
            ++i;
            continue;
        }
        const int selectedNow = int(m_visible.selectedItems().size());
        ctl::TreeNode* lastOfSiblings = parent ? parent->child(parent->childCount() - 1)
                                               : m_visible.topLevelItem(m_visible.topLevelItemCount() - 1);
        const bool lastSibling = selectedNow == 1 && lastOfSiblings->text(0) == node->text();
        if (ctl::TreeNode* mine = m_master.findNodeAlone(node->key()))
            delete mine;
        // The node and everything under it leave the walk.
        QSet<const ctl::TreeNode*> gone;
        QList<const ctl::TreeNode*> pending{node};
        while (!pending.isEmpty()) {
            const ctl::TreeNode* n = pending.takeLast();
            gone.insert(n);
            for (int c = 0; c < n->childCount(); ++c)
                pending.append(n->child(c));
        }
        order.erase(std::remove_if(order.begin(), order.end(), [&](ctl::TreeNode* n) { return gone.contains(n); }),
                    order.end());
        delete node;
        if (lastSibling && i >= 2)
            s = i - 1;
        else if (m_visible.selectedItems().isEmpty() && i <= order.size())
            s = i;
    }
    if (kind == StaffKind) {
        removeEmptyRoles(m_visible);
        removeEmptyRoles(m_master);
    }
    const QList<ctl::TreeNode*> left = shownInAddOrder(m_visible);
    if (s <= left.size())
        focusNode(m_visible, left.at(s - 1));
    else if (!left.isEmpty())
        focusNode(m_visible, left.first());
}

void ResourceTree::removeEmptyRoles(ctl::TreeView& tree)
{
    // Roles are made with their events; the staff under them may be left unmade.
    for (ctl::TreeNode* node : tree.madeNodesInAddOrder())
        if (letterOf(node) == RoleKind && !node->hasChildren())
            delete node;
}

void ResourceTree::markAttendance(bool attended)
{
    WaitCursor wait;
    const int from = attended ? ImgUncheck : ImgCheck;
    const int to = attended ? ImgCheck : ImgUncheck;
    ctl::TreeNode* focus = ctl::TreeView::asNode(m_visible.currentItem());
    if (!focus || !focus->isSelected())
        focus = m_visible.selectedNode();
    if (!focus)
        return;
    if (!focus->key().contains(QLatin1Char(';'))) {
        // A group's attendees change where they are, those not made yet too.
        m_visible.changeChildImages(focus, from, to);
        if (ctl::TreeNode* mine = m_master.findNodeAlone(focus->key()))
            m_master.changeChildImages(mine, from, to);
        return;
    }
    QList<ctl::TreeNode*> changing;
    for (ctl::TreeNode* node : SelectedNodes(m_visible))
        if (node->image() == from)
            changing.append(node);
    for (ctl::TreeNode* node : changing)
        setImageInBoth(node, to);
}

bool ResourceTree::toggleTick(ctl::TreeNode* node)
{
    if (!node || (node->image() != ImgUncheck && node->image() != ImgCheck))
        return false;
    setImageInBoth(node, node->image() == ImgUncheck ? ImgCheck : ImgUncheck);
    return true;
}

void ResourceTree::setImageInBoth(ctl::TreeNode* node, int image)
{
    node->setImage(image);
    // A node missing from the master (keys out of step) changes on screen only; one the master
    // holds unmade changes there unmade.
    m_master.setNodeImage(node->key(), image);
}

} // namespace restree
