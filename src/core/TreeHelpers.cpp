#include "core/TreeHelpers.h"

#include "core/GlobalCode.h"
#include "platform/controls/Controls.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QVariant>
#include <cstdio>

namespace {

constexpr int UntickedImage = 6;
constexpr int TickedImage = 7;

QString stateFilePath(const QString& fileName)
{
    return QDir::isAbsolutePath(fileName) ? fileName : AppFile(fileName);
}

void showAndSelectFirst(ctl::TreeView* tree)
{
    ctl::TreeNode* first = tree->topLevelItem(0);
    tree->scrollToItem(first);
    tree->setSelectedNode(ctl::TreeView::asNode(first));
}

// Repaints once, after the whole change.
class RedrawOff {
public:
    explicit RedrawOff(QWidget* w) : m_w(w), m_was(w->updatesEnabled()) { m_w->setUpdatesEnabled(false); }
    ~RedrawOff() { m_w->setUpdatesEnabled(m_was); }

private:
    QWidget* m_w;
    bool m_was;
};

} // namespace

void ExpandAllNodes(ctl::TreeView* tree)
{
    if (!tree || tree->topLevelItemCount() == 0)
        return;
    RedrawOff redraw(tree);
    tree->makeAllNodes();
    tree->expandAll();
    showAndSelectFirst(tree);
}

void ExpandAllFolders(ctl::TreeView* tree)
{
    if (!tree || tree->topLevelItemCount() == 0)
        return;
    RedrawOff redraw(tree);
    tree->makeAllNodes();
    // Parents before their children, as expandAll opens them; the leaves are not walked.
    QList<ctl::TreeNode*> stack;
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        stack.append(tree->topLevelItem(i));
    while (!stack.isEmpty()) {
        ctl::TreeNode* node = stack.takeLast();
        if (node->childCount() == 0)
            continue;
        node->setExpanded(true);
        for (int i = node->childCount() - 1; i >= 0; --i)
            if (ctl::TreeNode* child = node->child(i); child->childCount() > 0)
                stack.append(child);
    }
    showAndSelectFirst(tree);
}

void CollapseAllNodes(ctl::TreeView* tree)
{
    if (!tree || tree->topLevelItemCount() == 0)
        return;
    RedrawOff redraw(tree);
    tree->collapseAll();
    tree->clearSelection();
    showAndSelectFirst(tree);
}

void SelectNodeByText(ctl::TreeView* tree, const QString& text)
{
    if (!tree)
        return;
    // Every node in the order shown, those kept back under closed folders too.
    const QList<ctl::TreeNode*> nodes = tree->nodes();
    const qsizetype from = nodes.indexOf(tree->selectedNode()) + 1;
    for (qsizetype i = from; i < nodes.size(); ++i) {
        if (nodes[i]->text().contains(text, Qt::CaseInsensitive)) {
            tree->scrollToItem(nodes[i]);
            tree->setSelectedNode(nodes[i]);
            return;
        }
    }
}

bool SaveTreeState(ctl::TreeView* tree, const QString& fileName)
{
    if (!tree)
        return false;
    QByteArray content;
    for (const ctl::TreeNode* node : tree->expandedNodes())
        content += node->key().toUtf8() + "\r\n";
    // Written beside the old state and put in its place whole, but not forced to the disk: a
    // state lost in a power cut only leaves folders closed, and a switch of view then waits
    // for no disk.
    const QString path = stateFilePath(fileName);
    // A state the file already holds is not written again: making the new file and putting
    // it in place cost a switch of view more than the rest of its saving.
    {
        QFile old(path);
        if (old.open(QIODevice::ReadOnly) && old.size() == content.size() && old.readAll() == content)
            return true;
    }
    QFile file(path + QStringLiteral(".new"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(content) == content.size() && file.flush();
    file.close();
    if (!written
        || std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        file.remove();
        return false;
    }
    return true;
}

void LoadTreeState(ctl::TreeView* tree, const QString& fileName)
{
    if (!tree)
        return;
    QFile file(stateFilePath(fileName));
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (QByteArray line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
            // A keyless node cannot be told apart from another, so an empty line opens nothing.
            if (line.isEmpty())
                continue;
            if (ctl::TreeNode* node = tree->findNode(QString::fromUtf8(line)))
                node->setExpanded(true);
        }
    }
    if (ctl::TreeNode* first = tree->topLevelItem(0))
        tree->scrollToItem(first);
}

void ToggleNodeTick(ctl::TreeNode* node)
{
    if (node)
        node->setImage(node->image() == UntickedImage ? TickedImage : UntickedImage);
}

bool IsNodeTicked(const ctl::TreeNode* node)
{
    return node && node->image() == TickedImage;
}

bool HasNodeTickBox(const ctl::TreeNode* node)
{
    return node && (node->image() == UntickedImage || node->image() == TickedImage);
}

namespace {

const char* const kKeysAsReadProperty = "keysAsRead";

// Of keys, each once, those not among others.
QList<qint32> notAmong(const QList<qint32>& keys, const QList<qint32>& others)
{
    QSet<qint32> seen(others.cbegin(), others.cend());
    QList<qint32> out;
    for (qint32 key : keys)
        if (!seen.contains(key)) {
            seen.insert(key);
            out.append(key);
        }
    return out;
}

} // namespace

void SetKeysAsRead(QObject& control, const QList<qint32>& keys)
{
    control.setProperty(kKeysAsReadProperty, QVariant::fromValue(keys));
}

QList<qint32> KeysAsRead(const QObject& control)
{
    return control.property(kKeysAsReadProperty).value<QList<qint32>>();
}

KeyChanges ChangesSinceRead(const QList<qint32>& read, const QList<qint32>& chosen)
{
    return {notAmong(chosen, read), notAmong(read, chosen)};
}

HandTicks::HandTicks(ctl::TreeView* tree, const std::function<bool()>& mayTick, const std::function<void()>& ticked)
    : QObject(tree), m_tree(tree), m_mayTick(mayTick), m_ticked(ticked)
{
    const auto suppress = [this] { m_suppressClick = true; };
    connect(tree, &ctl::TreeView::itemExpanded, this, suppress);
    connect(tree, &ctl::TreeView::itemCollapsed, this, suppress);
    connect(tree, &ctl::TreeView::itemDoubleClicked, this, suppress);
    connect(tree, &ctl::TreeView::mouseUp, this, [this](Qt::MouseButton button) {
        if (button == Qt::LeftButton && !m_suppressClick)
            toggleSelected();
        m_suppressClick = false;
    });
    connect(tree, &ctl::TreeView::keyDown, this, [this](int key) {
        if (key == Qt::Key_Space)
            toggleSelected();
    });
}

void HandTicks::toggleSelected()
{
    ctl::TreeNode* node = m_tree->selectedNode();
    if (!node || !m_mayTick())
        return;
    ToggleNodeTick(node);
    m_ticked();
}
