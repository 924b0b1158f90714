#pragma once
// The rules of a resource tree pair: a hidden master tree holding the events (or a run's one
// root) with their groups, bookings and attendance, and a visible tree showing it through a
// kind filter, kept in step with it by node key. Used by every screen with such a pair.
#include <QList>
#include <QString>

namespace ctl {
class TreeView;
class TreeNode;
} // namespace ctl

// Pictures of the resource trees, by position in the editors' image list.
enum ResourceImage {
    ImgClosed = 1,
    ImgOpen,
    ImgRootClosed,
    ImgRootOpen,
    ImgCard,
    ImgUncheck,
    ImgCheck,
    ImgStaff,
    ImgUser,
    ImgVenues,
    ImgFacilities,
    ImgAttendance,
    ImgRoleType,
    ImgFacility,
    ImgVenue,
};

// Node keys: see core/EventTreeKey.h.
namespace restree {

// The kind of a node or of a selection: 0 an event (a top-level node), otherwise the code of
// the key's first letter; NothingSelected when no node is selected.
constexpr int NothingSelected = 255;
constexpr int EventKind = 0;
constexpr int AttendanceKind = 'A';
constexpr int FacilityKind = 'F';
constexpr int RoleKind = 'R';
constexpr int StaffKind = 'S';
constexpr int VenueKind = 'V';

bool IsEventNode(const ctl::TreeNode* node);
int KindOf(const ctl::TreeNode* node);
// A record under a group (a key holding ";").
bool IsItemNode(const ctl::TreeNode* node);
// The top-level node above node (node itself at the top).
ctl::TreeNode* EventOf(ctl::TreeNode* node);
// The number of a top-level node's key after its letter (0 for none).
qint32 EventNumber(const ctl::TreeNode* event);
// The node's number after its letter, up to the first ";" (the item's record key).
qint32 ItemNumber(const ctl::TreeNode* node);
// Selected nodes in the order they were added.
QList<ctl::TreeNode*> SelectedNodes(const ctl::TreeView& tree);

// A record a picker writes into a tree: its record key and text.
struct PickedItem {
    qint32 ref = 0;
    QString text;
};
// Adds each item under the group `letter` n of the event of every selected node, in the
// order the nodes were added: key letter ref ";" n, the item's text and picture (and second
// picture, when one is given). A node whose key is taken or whose group is missing is passed
// over. Returns the number of nodes added.
int AddUnderSelectedEvents(ctl::TreeView& tree, QChar letter, const QList<PickedItem>& items, int image,
                           int secondImage = 0);

// The visible tree's selection once trimmed to one kind.
struct Selection {
    int kind = NothingSelected;
    int count = 0;                  // nodes selected
    bool itemChosen = false;        // an event, an item or anything of attendance is among them
    ctl::TreeNode* focus = nullptr; // the node last chosen
};

// The resource buttons for a selection: a caption, or an empty text for a hidden button.
struct Buttons {
    QString add, remove, selectAll, view;
    bool misc = false; // "All attended"
};
Buttons ButtonsFor(const Selection& selection);

class ResourceTree {
public:
    // Both trees look a key left unmade up under its parent alone, as the keys name it.
    ResourceTree(ctl::TreeView& master, ctl::TreeView& visible);
    ctl::TreeView& master() const { return m_master; }
    ctl::TreeView& visible() const { return m_visible; }

    // Merges the master into the visible tree: every top-level node, and of the others those
    // whose letter or whose parent's letter is code (0: all); then drops shown nodes of other
    // kinds. A node already shown, or whose parent is not shown, is passed over. copyExpanded
    // takes the master's open branches along. The visible tree's tag becomes "0".
    void filter(int code, bool copyExpanded = false);
    // Clears the visible selection, then shows and selects its first node (if any).
    void selectFirst();
    // The kind of the node last chosen; every selected node of another kind is deselected.
    Selection trimSelection();
    // Selects every event (kind 0) or every node below the top level of that kind's letter,
    // keeping what is selected, and shows the first node.
    void selectAll(int kind);
    // Selects in the master the first node of each key selected in the visible tree.
    void copySelectionToMaster();

    // Removes the selected nodes of kind from both trees: events (kind 0), or the nodes of
    // that letter below a group; a group selected among them is passed over and stays. After
    // staff, roles left without staff go too. Then selects the neighbour of the last removed
    // node (or the first node) and shows it.
    void removeSelected(int kind);
    // Attendance in bulk: attended (ticked) or not for the selected attendees, or for every
    // attendee under the chosen attendance group. Both trees.
    void markAttendance(bool attended);
    // Turns a tick box over in both trees; false when the node has none.
    bool toggleTick(ctl::TreeNode* node);
    // A change of the class list shown in both trees as a build would show it: the attendance
    // of those dropped goes, and each student added gets a node unticked under every event's
    // attendance, at the student's place among the `listed` students the list holds without
    // them. False when a tree does not show the list so (an attendee not enrolled among those
    // added, say), and then the trees are to be built again.
    struct PlacedStudent {
        qsizetype at = 0; // among the students once all are in
        qint32 contactRef = 0;
        qint32 after = 0; // the student then before it; 0 for none
        QString text;
    };
    bool placeStudents(qsizetype listed, const QList<PlacedStudent>& added, const QList<qint32>& dropped);

private:
    void setImageInBoth(ctl::TreeNode* node, int image);
    void removeEmptyRoles(ctl::TreeView& tree);

    ctl::TreeView& m_master;
    ctl::TreeView& m_visible;
    // The filter shown, and the master's last node merged then: the same filter again takes
    // only what the master gained since.
    int m_shownCode = -1;
    qint64 m_mergedUpTo = 0;
};

} // namespace restree
