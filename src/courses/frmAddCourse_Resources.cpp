// The course editor's "Resources && Attendance" tab: the event tree shown through its filter,
// ticks of attendance, bookings added and removed, and the event or contact opened from it.
#include "contacts/ContactModule.h"
#include "contacts/frmAddContact.h"
#include "contacts/frmSelectContacts.h"
#include "contacts/frmSelectStaff.h"
#include "core/FormSupport.h"
#include "core/EventTreeKey.h"
#include "core/GlobalCode.h"
#include "core/MiscODBC.h"
#include "core/TreeHelpers.h"
#include "courses/data/CourseModule.h"
#include "courses/data/EventEditorView.h"
#include "courses/frmAddCourse.h"
#include "events/frmSelectFacilities.h"
#include "events/frmSelectVenues.h"
#include "platform/dialogs/Dialogs.h"
#include "shell/ScreenRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>

using restree::AttendanceKind;
using restree::Buttons;
using restree::ButtonsFor;
using restree::EventKind;
using restree::FacilityKind;
using restree::ItemNumber;
using restree::NothingSelected;
using restree::RoleKind;
using restree::Selection;
using restree::StaffKind;
using restree::VenueKind;

namespace {

// The value a screen of another subsystem reads as a control's tag.
void setControlTag(QWidget* screen, const char* control, const QString& value)
{
    // A screen without a control of that name is passed over silently, so a renamed control loses
    // its value without any message.
    if (QWidget* w = screen->findChild<QWidget*>(QLatin1String(control)))
        w->setProperty("Tag", value);
}

// Counts root nodes only: three roots with ten nodes under them give 3.
int eventCount(const ctl::TreeView& tree)
{
    return tree.topLevelItemCount();
}

} // namespace

// The editor's right to change is read from its save button. isHidden() tells whether the button
// itself was hidden; it stays false when merely a parent is out of sight.
bool frmAddCourse::mayChangeTrees() const
{
    return !m_addBtn->isHidden();
}

// The mark sits in the tag of the master tree, not of the filtered one, so the filter has no
// bearing on it.
bool frmAddCourse::eventsIncomplete() const
{
    return m_master->tag().toString() == QLatin1String(kIncompleteEventTree);
}

bool frmAddCourse::mayChangeEvents() const
{
    return mayChangeTrees() && !eventsIncomplete();
}

void frmAddCourse::showEventsState()
{
    m_eventsNote->setVisible(eventsIncomplete());
    // Without the right to change, the three buttons keep the state they have; an enable here
    // would override it.
    if (mayChangeTrees())
        for (QPushButton* b : {m_addResourceBtn, m_deleteResourceBtn, m_miscResourceBtn})
            b->setEnabled(!eventsIncomplete());
}

// Fills the shown tree again for the chosen filter entry without running the selection handler, so
// m_selectedKind and the captions stay as the last click left them.
void frmAddCourse::FilterResourceTree()
{
    const QSignalBlocker quiet(m_resourceList);
    m_tree->filter(m_showEventList->currentData32());
}

void frmAddCourse::ShowEventList_Click()
{
    {
        // The filter and the first selection each disturb the tree's selection. With signals
        // blocked until the brace, the handler runs once below, on the final state.
        const QSignalBlocker quiet(m_resourceList);
        m_tree->filter(m_showEventList->currentData32());
        m_tree->selectFirst();
    }
    ResourceList_Click();
}

// Reads the events into the master tree first, then empties the shown tree and fills it from there
// through the filter. Edits not yet saved are lost, so callers settle them beforehand with
// saveBeforeContinuing().
void frmAddCourse::rebuildTrees()
{
    WaitCursor wait;
    m_treeBehind = false;
    Course_ShowStaffEvents(m_courseRef, *m_master);
    {
        const QSignalBlocker quiet(m_resourceList);
        m_resourceList->clearNodes();
    }
    ShowEventList_Click();
    showEventsState();
}

// Turns the selection into the state of the tab: trimSelection() reduces it and names its kind,
// ButtonsFor() gives the captions, and m_selectedKind is kept for the add, delete, select-all and
// view handlers.
void frmAddCourse::ResourceList_Click()
{
    // Trimming changes the selection and could lead back here; the flag stops a second pass and is
    // reset on leaving the method.
    if (m_inResourceClick)
        return;
    QScopedValueRollback<bool> busy(m_inResourceClick, true);
    Selection selection;
    {
        const QSignalBlocker quiet(m_resourceList);
        selection = m_tree->trimSelection();
    }
    m_selectedKind = selection.kind;
    const Buttons b = ButtonsFor(selection);
    m_addResourceBtn->setText(b.add);
    const auto show = [](QPushButton* button, const QString& caption) {
        // An empty caption hides the button and leaves its old text in place.
        if (!caption.isEmpty())
            button->setText(caption);
        button->setVisible(!caption.isEmpty());
    };
    show(m_deleteResourceBtn, b.remove);
    show(m_selectAllResourceBtn, b.selectAll);
    show(m_viewResourceBtn, b.view);
    m_miscResourceBtn->setVisible(b.misc);
}

void frmAddCourse::toggleResourceTick()
{
    // A tick needs exactly one selected node; with two selected, nothing is toggled.
    if (!mayChangeEvents() || m_resourceList->selectedItems().size() != 1)
        return;
    // The editor counts as changed only when toggleTick() reports that it did something.
    if (m_tree->toggleTick(m_resourceList->selectedNode()))
        m_dataChanged = true;
}

// Works from the kind stored by the last ResourceList_Click() and calls it again, since a larger
// selection can call for other captions.
void frmAddCourse::SelectAllResourceBtn_Click()
{
    {
        const QSignalBlocker quiet(m_resourceList);
        m_tree->selectAll(m_selectedKind);
    }
    ResourceList_Click();
}

void frmAddCourse::ExpandBtn_Click()
{
    if (m_resourceList->topLevelItemCount() == 0)
        return;
    WaitCursor wait;
    {
        const QSignalBlocker quiet(m_resourceList);
        ExpandAllNodes(m_resourceList);
    }
    ResourceList_Click();
}

void frmAddCourse::CollaspeBtn_Click()
{
    if (m_resourceList->topLevelItemCount() == 0)
        return;
    WaitCursor wait;
    {
        const QSignalBlocker quiet(m_resourceList);
        CollapseAllNodes(m_resourceList);
    }
    ResourceList_Click();
}

// True means the caller may go on, not that something was saved: it is also the answer for no
// changes, for no right to change, and for "No". False follows Cancel or a save that did not
// succeed.
bool frmAddCourse::saveBeforeContinuing()
{
    if (!m_dataChanged || !mayChangeTrees())
        return true;
    const int answer = AskToSaveBeforeContinuing();
    if (answer == dlg::Cancel)
        return false;
    // m_dataChanged stays set, so the question comes again at the next step that needs it.
    if (answer == dlg::No)
        return true;
    // Cleared first, or the true of an earlier save would pass for this one if AddBtn_Click() gave
    // up early.
    RecordSaved = false;
    AddBtn_Click();
    return RecordSaved;
}

// Opens the picker that fits the selected kind. Pickers work on the master tree, so the selection
// is copied there first and the shown tree is filtered again afterwards.
void frmAddCourse::AddResourceBtn_Click()
{
    if (!mayChangeEvents() || m_courseRef <= 0)
        return;
    // Pickers only add: a node added since this mark is a node more.
    const qint64 addedBefore = m_master->lastAddOrder();
    if (m_master->topLevelItemCount() > 0) {
        const QSignalBlocker quiet(m_master);
        m_tree->copySelectionToMaster();
    }
    switch (m_selectedKind) {
    case EventKind:
    case NothingSelected: {
        // The generator stores its events itself; the rebuild after it drops unsaved edits.
        QDialog* generator = LoadRegisteredScreen(QStringLiteral("frmAddEvents"));
        // The screen is looked up before the question, so nobody is asked to save for a generator
        // that cannot open.
        if (!generator || !saveBeforeContinuing())
            return;
        setControlTag(generator, "ExitBtn", QString::number(m_courseRef));
        setControlTag(generator, "EventNo", QString::number(eventCount(*m_master)));
        // DialogResult is shared by the dialogs; a value left by an earlier one would cause a
        // needless rebuild.
        DialogResult = 0;
        dlg::showModal(generator);
        if (DialogResult != 0)
            rebuildTrees();
        return;
    }
    case AttendanceKind: {
        frmSelectContacts picker(this);
        picker.Form_Setup(SelectResourceAttendees, *m_master, 0, 0, 0);
        dlg::showModal(&picker);
        // A contact edited there shows under its old name until the tree is read again.
        if (DialogResult != 0)
            markTreeBehind();
        break;
    }
    case FacilityKind: SelectFacilities(*m_master); break;
    case StaffKind:
    case RoleKind: SelectStaff(*m_master); break;
    case VenueKind: SelectVenues(*m_master); break;
    default: return;
    }
    // With a mark of 12 before and 14 now, nodes were added and the editor has changes; 12 and 12
    // means the picker was left without adding.
    if (m_master->lastAddOrder() > addedBefore) {
        FilterResourceTree();
        m_dataChanged = true;
    }
}

void frmAddCourse::DeleteResourceBtn_Click()
{
    if (!mayChangeEvents() || m_resourceList->selectedItems().isEmpty())
        return;
    {
        const QSignalBlocker quiet(m_resourceList);
        // Attendance is unticked and its node stays; nodes of other kinds are removed.
        if (m_selectedKind == AttendanceKind)
            m_tree->markAttendance(false);
        else
            m_tree->removeSelected(m_selectedKind);
    }
    // Removal alters the selection, so kind and captions are worked out anew.
    ResourceList_Click();
    m_dataChanged = true;
}

void frmAddCourse::MiscResourceBtn_Click()
{
    if (!mayChangeEvents() || m_resourceList->selectedItems().isEmpty() || m_selectedKind != AttendanceKind)
        return;
    m_tree->markAttendance(true);
    m_dataChanged = true;
}

// Opens the event editor for an event and the contact editor for any other kind. Both paths end at
// the same test of DialogResult, where a non-zero value has the trees read again.
void frmAddCourse::ViewResourceBtn_Click()
{
    ctl::TreeNode* chosen = m_resourceList->selectedNode();
    if (m_resourceList->topLevelItemCount() == 0 || !chosen || m_courseRef <= 0)
        return;
    if (m_selectedKind == EventKind) {
        QDialog* editor = LoadRegisteredScreen(QStringLiteral("frmEvent"));
        // The key is copied because the save below may replace the nodes; from there on the event
        // is looked up by key and "chosen" is not touched.
        const QString eventKey = chosen->key();
        if (!editor || !saveBeforeContinuing())
            return;
        const ctl::TreeNode* event = m_resourceList->findNode(eventKey);
        auto* view = dynamic_cast<EventEditorView*>(editor);
        if (!event || !view)
            return;
        setControlTag(editor, "EventLbl", QString::number(eventCount(*m_resourceList)));
        if (auto* course = editor->findChild<QLabel*>(QStringLiteral("CourseLbl")))
            course->setText(m_title->text());
        DialogResult = 0;
        // The event its key names: a save here, or another copy's, renumbers the events under
        // the numbers the nodes show.
        const qint32 eventRef = restree::NodeKey::parse(eventKey).eventRef;
        switch (Course_ShowEventByKey(m_courseRef, eventRef, *view)) {
        case EventShown::Shown: break;
        case EventShown::Failed: return;
        case EventShown::Gone:
            dlg::messageBox(DeletedMeanwhileText({records::Event, eventRef, QStringLiteral("event"), event->text()}),
                            dlg::OkOnly | dlg::Exclamation, QStringLiteral("Event Info"));
            rebuildTrees();
            return;
        }
        dlg::showModal(editor);
    } else {
        // Taken before the save for the same reason: the node may not outlive it.
        const qint32 contactRef = ItemNumber(chosen);
        // A contact deleted meanwhile opens nothing.
        if (!Contact_CheckContact(contactRef) || !saveBeforeContinuing())
            return;
        DialogResult = OpenContactEditor(ContactEditorShow, contactRef, this);
    }
    if (DialogResult != 0)
        rebuildTrees();
}
