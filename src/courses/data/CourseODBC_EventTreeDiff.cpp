// The course editor's event tree against what is stored: what a save takes from the tree, the
// nodes edited since it was built.
#include "courses/data/CourseODBC_EventTree_p.h"

#include "core/EventTreeKey.h"
#include "courses/data/CourseODBC_p.h"

#include <algorithm>

using namespace coursedb;
using evtree::TreeBooking;
using evtree::TreeWrite;

namespace {

// A node's key read by the grammar of the tree; None for a branch, a role or another key.
enum class NodeKind { None, Event, Attendance, Booking };
struct ParsedKey {
    NodeKind kind = NodeKind::None;
    qint32 eventRef = 0;
    Attendee attendee{};
    TreeBooking booking{};
};

ParsedKey parseKey(QStringView text)
{
    using restree::NodeKey;
    const NodeKey key = NodeKey::parse(text);
    ParsedKey out;
    out.eventRef = key.eventRef;
    if (key.kind == NodeKey::Kind::Event) {
        out.kind = NodeKind::Event;
    } else if (key.kind == NodeKey::Kind::Attendance) {
        out.kind = NodeKind::Attendance;
        out.attendee = {key.ref, key.eventRef};
    } else if (key.isBooking()) {
        out.kind = NodeKind::Booking;
        out.booking = {key.letter(), key.ref, key.roleRef, key.eventRef};
    }
    return out;
}

// One node of the scope into the write: it holds its row when present (and, for a student,
// ticked). A node of no event is passed over.
void takeNode(TreeWrite& w, const ParsedKey& k, const std::optional<ctl::TreeView::Shown>& node)
{
    if (k.kind == NodeKind::Attendance && k.eventRef > 0) {
        w.scope.append(k.attendee);
        if (node && node->image == ImgCheck)
            w.ticked.insert(k.attendee);
        else if (node && node->text.endsWith(evtree::kNotEnrolled))
            w.showsOtherwise = true; // an attendee not enrolled is shown only while attending
    } else if (k.kind == NodeKind::Booking && k.eventRef > 0) {
        w.bookingScope.insert(k.booking);
        if (node)
            w.booked.append({k.booking, node->text.toString()});
    }
}

} // namespace

TreeWrite evtree::editedTree(const ctl::TreeView& tree)
{
    // Each node looked at without making it: "All attended" on a large course edits thousands
    // left unmade.
    QList<QStringView> keys;
    QList<std::optional<ctl::TreeView::Shown>> shown;
    QList<QString> every;
    if (tree.editsKnown()) {
        const QList<ctl::TreeView::Edit> edits = tree.edits();
        keys.reserve(edits.size());
        shown.reserve(edits.size());
        for (const ctl::TreeView::Edit& e : edits) {
            keys.append(e.key);
            shown.append(e.shown);
        }
    } else {
        for (const ctl::TreeNode* node : tree.nodesInAddOrder())
            every.append(node->key());
        shown = tree.shownOf(every);
        for (const QString& key : std::as_const(every))
            keys.append(key);
    }
    QList<ParsedKey> parsed;
    parsed.reserve(keys.size());
    for (const QStringView key : std::as_const(keys))
        parsed.append(parseKey(key));
    TreeWrite w;
    w.scope.reserve(keys.size());
    w.ticked.reserve(keys.size());
    // What hung on an event whose node is gone goes with the event's rows: the thousands of
    // its attendance are neither looked up nor written one by one.
    QSet<qint32> goneEvents;
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (parsed.at(i).kind == NodeKind::Event && !shown.at(i))
            goneEvents.insert(parsed.at(i).eventRef);
    const auto underGoneEvent = [&goneEvents](const ParsedKey& k) {
        return k.kind != NodeKind::Event && k.eventRef > 0 && goneEvents.contains(k.eventRef);
    };
    QList<qsizetype> bookings;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const ParsedKey& k = parsed.at(i);
        if (underGoneEvent(k))
            continue;
        const std::optional<ctl::TreeView::Shown>& node = shown.at(i);
        if (node && (!tree.editsKnown() || node->addOrder > tree.editMark()))
            w.showsOtherwise = true; // a node the build did not make: the next build shows it its way
        if (k.kind == NodeKind::Event) {
            w.eventsEdited = true;
            if (!node)
                w.removedEvents.append(k.eventRef);
        } else if (k.kind == NodeKind::Booking && k.eventRef > 0) {
            if (node)
                bookings.append(i);
            else
                w.bookingScope.insert(k.booking);
        } else {
            takeNode(w, k, node);
        }
    }
    // Bookings are tested in node order, as the refusals are told.
    std::sort(bookings.begin(), bookings.end(),
              [&shown](qsizetype a, qsizetype b) { return shown.at(a)->addOrder < shown.at(b)->addOrder; });
    for (qsizetype i : std::as_const(bookings))
        takeNode(w, parsed.at(i), shown.at(i));
    if (w.eventsEdited)
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            if (const ParsedKey k = parseKey(tree.topLevelItem(i)->keyView()); k.kind == NodeKind::Event)
                w.events.append(k.eventRef);
    return w;
}
