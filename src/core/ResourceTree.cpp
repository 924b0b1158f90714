#include "core/ResourceTree.h"

#include "core/EventTreeKey.h"
#include "core/FormSupport.h"
#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"

#include <QHash>
#include <QItemSelectionModel>
#include <QSet>

#include <algorithm>

namespace restree {

namespace {

int letterOf(const ctl::TreeNode* node)
{
    return node && !node->key().isEmpty() ? int(node->key().at(0).unicode()) : -1;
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
    QList<ctl::TreeNode*> out;
    for (ctl::TreeNode* node : tree.nodesInAddOrder())
        if (node->isSelected())
            out.append(node);
    return out;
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
        if (!tree.findNode(group))
            continue;
        for (const PickedItem& item : items) {
            const QString key = NodeKey::item(letter, item.ref, eventRef).text();
            if (tree.findNode(key))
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

void ResourceTree::filter(int code, bool copyExpanded)
{
    ctl::TreeFill fill(m_visible);
    if (m_visible.topLevelItemCount() == 0 && !copyExpanded) {
        // Nothing shown yet (the editor opening, a rebuild): a copy of what the master holds,
        // its nodes under closed ones left unmade in both until they are opened.
        m_master.copyNodesTo(m_visible, [code](QStringView key, QStringView parentKey) {
            if (key.isEmpty())
                return false;
            return code == 0 || parentKey.isEmpty() || key.front() == QChar(code) || parentKey.front() == QChar(code);
        });
        m_visible.setTag(QStringLiteral("0"));
        return;
    }
    const QList<ctl::TreeNode*> masterNodes = m_master.nodesInAddOrder();
    // Added in one insertion per run; a parent shown before the fill or added earlier in it.
    QList<ctl::NodeSpec> specs;
    QSet<QString> adding;
    QList<QPair<QString, bool>> expanded;
    for (ctl::TreeNode* node : masterNodes) {
        ctl::TreeNode* parent = node->parentNode();
        if (parent && code != 0 && letterOf(node) != code && letterOf(parent) != code)
            continue;
        const QString key = node->key();
        if (key.isEmpty() || m_visible.findNode(key) || adding.contains(key))
            continue;
        const QString parentKey = parent ? parent->key() : QString();
        if (parent && !m_visible.findNode(parentKey) && !adding.contains(parentKey))
            continue;
        ctl::NodeSpec spec;
        spec.parentKey = parentKey;
        spec.key = key;
        spec.text = node->text();
        spec.image = node->image();
        spec.secondImage = node->secondImage();
        spec.picture = node->picture();
        spec.selectedPicture = node->selectedPicture();
        specs.append(spec);
        adding.insert(key);
        if (copyExpanded)
            expanded.append({key, node->isExpanded()});
    }
    m_visible.addNodes(specs);
    for (const auto& [key, open] : std::as_const(expanded))
        if (ctl::TreeNode* shown = m_visible.findNode(key))
            shown->setExpanded(open);
    if (code != 0) {
        // By key: removing a node takes its children with it, so a list of nodes would dangle.
        QStringList keys;
        for (ctl::TreeNode* node : m_visible.nodesInAddOrder())
            keys.append(node->key());
        for (const QString& key : std::as_const(keys)) {
            ctl::TreeNode* node = key.isEmpty() ? nullptr : m_visible.findNode(key);
            ctl::TreeNode* parent = node ? node->parentNode() : nullptr;
            if (parent && letterOf(node) != code && letterOf(parent) != code)
                m_visible.removeNode(key);
        }
    }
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

void ResourceTree::selectAll(int kind)
{
    if (m_visible.nodeCount() == 0)
        return;
    for (ctl::TreeNode* node : m_visible.nodesInAddOrder()) {
        const bool event = IsEventNode(node);
        if ((event && kind == EventKind) || (!event && letterOf(node) == kind))
            node->setSelected(true);
    }
    m_visible.scrollToItem(m_visible.topLevelItem(0));
}

void ResourceTree::copySelectionToMaster()
{
    m_master.clearSelection();
    for (ctl::TreeNode* node : SelectedNodes(m_visible))
        if (ctl::TreeNode* mine = m_master.findNode(node->key()))
            mine->setSelected(true);
}

void ResourceTree::removeSelected(int kind)
{
    WaitCursor wait;
    ctl::TreeFill fill(m_visible);
    QList<ctl::TreeNode*> order = m_visible.nodesInAddOrder();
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
        if (ctl::TreeNode* mine = m_master.findNode(node->key()))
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
    const QList<ctl::TreeNode*> left = m_visible.nodesInAddOrder();
    if (s <= left.size())
        focusNode(m_visible, left.at(s - 1));
    else if (!left.isEmpty())
        focusNode(m_visible, left.first());
}

void ResourceTree::removeEmptyRoles(ctl::TreeView& tree)
{
    for (ctl::TreeNode* node : tree.nodesInAddOrder())
        if (letterOf(node) == RoleKind && node->childCount() == 0)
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
    QList<ctl::TreeNode*> changing;
    if (!focus->key().contains(QLatin1Char(';'))) {
        for (ctl::TreeNode* child : focus->children())
            if (child->image() == from)
                changing.append(child);
    } else {
        for (ctl::TreeNode* node : SelectedNodes(m_visible))
            if (node->image() == from)
                changing.append(node);
    }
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
    // A node missing from the master (keys out of step) changes on screen only.
    if (ctl::TreeNode* mine = m_master.findNode(node->key()))
        mine->setImage(image);
}

} // namespace restree
