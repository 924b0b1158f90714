#pragma once
// What the screens share: the warning colour, required-field labels, the OK/Cancel pair, the
// form builder, the lookup-combo rule and the prompt for unsaved changes.
#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

class QAbstractButton;
class QAbstractItemView;
class QAbstractScrollArea;
class QPoint;
class QAction;
class QMenu;
class QComboBox;
class QHBoxLayout;
class QDialogButtonBox;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
class QVBoxLayout;
class QWidget;
class QDialog;
class QEvent;
class QObject;
namespace ctl {
class ComboBox;
class ListItem;
class ListView;
} // namespace ctl

// NoTextCol holds red in its low byte, then green, then blue.
QColor ColourFromRGB(qint32 value);
// How far apart two colours are to the eye (1 to 21); text needs 3 or more on its background.
double ContrastRatio(const QColor& a, const QColor& b);
qint32 RGBFromColour(const QColor& colour);

// Paints a required field's label in NoTextCol, or back in its window's text colour.
void SetLabelWarned(QLabel* label, bool warned);
bool IsLabelWarned(const QLabel* label);
// Names the warned labels (less their closing colon) in the "Form not complete" message,
// each line ended by lineEnd; true when one was warned.
bool ReportMissingFields(const QList<QLabel*>& labels, QChar lineEnd = u'\n');

// The hourglass pointer for the length of one operation.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// "&Ok" (OkBtn, the default) and "&Cancel" (CancelBtn) in a button box.
QDialogButtonBox* MakeOkCancelButtons(QWidget* parent, QPushButton*& ok, QPushButton*& cancel);

// The user name and two password boxes of the user screens, each under its label
// "Label_0".."Label_2" in grid rows 0 to 2: 50 characters at most, passwords hidden.
void LayOutUserAndPasswords(QGridLayout* grid, QWidget* labelParent, QLineEdit* const (&boxes)[3], QLabel* (&labels)[3],
                            const char* const (&captions)[3]);

// ---- the form builder: every screen built in code makes its controls here, so each has its
// member's name as objectName and each label is its control's buddy (which names the control
// to a screen reader).
template <class W>
W* Named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}
// A label showing caption, the buddy of buddy when one is given.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, QWidget* buddy = nullptr);
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption);
// A one-line text box that takes at most maxLength characters typed or pasted. A stored text
// longer than that (an import's, another program's) shows whole and may be shortened: a
// QLineEdit's own maxLength would cut it as it is shown, and a save would store it cut.
QLineEdit* MakeTextBox(QWidget* parent, const QString& name, int maxLength);
// The same limit for a box made otherwise, or a new one.
void LimitTyping(QLineEdit* box, int maxLength);
// A QLineEdit's own maxLength, as a new one has it: a box given it takes any length typed.
int UnlimitedTyping();
// The characters a box made by MakeTextBox takes typed (its maxLength for any other box).
int TypedLimit(const QLineEdit* box);
// A box wide enough for `characters` characters of text; a text given to it before its window
// opens (a record's value, a suggestion) widens it to show the whole text, up to half the
// screen. Its window opens wide enough for it.
void ShowCharacters(QLineEdit* box, int characters);
// The same for a drop-down list's chosen entry, typed or chosen.
void ShowCharacters(QComboBox* list, int characters);
// Before window opens: it grows by what list needs beyond its usual size to show every
// column's texts whole and up to `rows` rows, as far as the screen allows. A list that keeps
// no widths of its own (a table) is given its columns' widths too.
void OpenToShowList(QWidget* window, QAbstractItemView* list, int rows);
// A text box of several lines that takes at most maxLength characters, typed or pasted; Tab
// moves on to the next control.
QPlainTextEdit* MakeNotesBox(QWidget* parent, const QString& name, int maxLength);
// A lookup combo: editable, its typed values checked and added by the screen (TypedLookupKey),
// never by the box itself or a completer's guess.
ctl::ComboBox* MakeLookupCombo(QWidget* parent, const QString& name);
// A drop-down list of fixed entries.
ctl::ComboBox* MakeDropList(QWidget* parent, const QString& name);
// Names a drop-down list that has no caption of its own on screen. A screen reader on Linux
// names a combo box by its chosen entry and reads what it is for only from the label whose
// buddy it is, so the list gets a hidden label as well as its accessible name.
void NameDropList(QComboBox* list, const QString& caption);
// A drop-down list whose entries do not say what it is for, its caption shown before it (and
// read by a screen reader): the row to lay out in place of the list.
QHBoxLayout* CaptionDropList(QComboBox* list, const QString& caption);

// Tab moves through widgets in the order given.
void SetTabOrder(std::initializer_list<QWidget*> widgets);

// ---- pop-up menus of tools
// A tool of a pop-up menu: a QAction named by its tool ID ("ID_Cut"), run through click.
QAction* AddMenuTool(QMenu* menu, const char* id, const char* caption,
                     const std::function<void(const QString&)>& click);
struct MenuTool {
    const char* id;
    const char* caption;
    bool separatorAfter = false;
};
// The tools in their order, each run through click, with a separator after those that ask.
void AddMenuTools(QMenu* menu, std::initializer_list<MenuTool> tools, const std::function<void(const QString&)>& click);

// ---- the pickers of two lists: the rows to choose from beside the chosen ones
// "Add", "Remove" and "Clear" under the names given, with their arrow and reset pictures,
// stacked between stretches in `column`, the picker's middle.
struct MoveButtons {
    QPushButton *add = nullptr, *remove = nullptr, *clear = nullptr;
    QVBoxLayout* column = nullptr;
};
MoveButtons MakeMoveButtons(QWidget* parent, const QString& addName, const QString& removeName,
                            const QString& clearName);
// Moves the selected rows, in list order, to the end of the other list; a key listed there
// already is not listed twice.
void MoveSelectedRows(ctl::ListView& from, ctl::ListView& to);
// A double click on a row presses button, which does nothing while the button is disabled.
void PressOnDoubleClick(QTreeWidget* list, QAbstractButton* button);
// The text-entry tool "ID_Find" (its box "ID_FindBox"): Enter in the box runs enter.
QLineEdit* AddFindTool(QMenu* menu, const std::function<void()>& enter);
// For the event filter of a screen with two contact lists and a search box: a right-button
// release over either list's viewport opens its menu (first: over the first list), and Esc in
// the search box empties it rather than closing the screen. True when the event is used up.
bool FilterListPaneEvent(QObject* watched, QEvent* event, QAbstractScrollArea* first, QAbstractScrollArea* second,
                         QLineEdit* search, const std::function<void(bool first, const QPoint& at)>& menu);

// ---- typing into a lookup combo
enum class LookupKey {
    Pass,     // the key works as usual (moving through the entries, or a character that fits)
    Discard,  // the list is closed to typed values, or the text is full
    Validate, // Enter: the screen checks the typed text, adding it as a new entry if need be
};
// What a key pressed in a lookup combo does; textLimit: the longest text the list's column holds.
LookupKey TypedLookupKey(const QComboBox& combo, const QKeyEvent& key, int textLimit);
// A lookup combo closed to typed values (its Tag text " ", for a user without the right to
// add entries) still offers its listed entries.
void SetLookupClosed(QComboBox* combo, bool closed);
bool IsLookupClosed(const QComboBox& combo);
// What the check of a lookup combo does with a text it does not list.
struct LookupAddition {
    // Stores the typed entry: its key (above 0), 0 when it is stored already (the procedure
    // said so), below 0 after a failure.
    std::function<qint32(const QString& name, const QString& reference)> add;
    // Fills the list again from the database.
    std::function<void()> refill;
    // For a new key, before the typed text is listed: true when it chose the entry itself
    // (an editor opened on it and the list refilled).
    std::function<bool(qint32 key, const QString& typed)> added;
    // After a failure; without it nothing is chosen.
    std::function<void()> failed;
};
// The check of a lookup combo, as its focus leaves or on Enter: nothing when it is closed to
// typed values; an empty name chooses the first entry; a listed text, in any letter case, is
// chosen; any other is added: a new entry is listed as typed and chosen, one stored already
// is chosen after a refill (else the refill's own choice), and after a failure nothing is
// chosen unless the addition says otherwise.
void CheckLookupText(ctl::ComboBox& combo, const LookupAddition& addition);
// The chosen entry's item data, or none when the text shows no listed entry (cleared or typed
// and not yet checked).
qint32 ChosenLookupData(const ctl::ComboBox& combo, qint32 none);
// After a save stopped at the entry chosen in combo, which another copy deleted (the user told,
// RecordNames): the list is read again (refill) and nothing is chosen, so the person chooses
// again; the rest of the form stays as typed.
void ChooseLookupAgain(ctl::ComboBox& combo, const std::function<void()>& refill);

// ---- the small editors: their fields over a save button and an exit button
// A grid of label and field pairs, one pair a row in the order given; on parent when given.
QGridLayout* MakeFieldGrid(std::initializer_list<std::pair<QWidget*, QWidget*>> rows, QWidget* parent = nullptr);
// "&Add" ("AddBtn") and "E&xit" ("CanBtn"). With enterSaves the save button is the default,
// so Enter in a field saves; otherwise Enter stays with the field it is typed in.
void MakeAddExitButtons(QWidget* editor, QPushButton*& add, QPushButton*& exit, bool enterSaves = true);
// The editor's fields over its two buttons, which stand at the right; `middle`, when given,
// takes the height between them.
void LayOutEditor(QWidget* editor, QLayout* fields, QPushButton* add, QPushButton* exit, QWidget* middle = nullptr);
void LayOutEditor(QWidget* editor, QWidget* fields, QPushButton* add, QPushButton* exit);
// The save button of an editor: once save succeeds, the editor's timer stops and the editor
// closes accepted; true then.
bool AcceptWhenSaved(QDialog* editor, QTimer* timer, const std::function<bool()>& save);

// ---- unsaved changes of an editor
// The editor's timer "Timer1": it runs tick twice a second, which paints the save button.
QTimer* MakeEditorTimer(QObject* owner, const std::function<void()>& tick);
// Paints the save button in NoTextCol while there are unsaved changes, in its usual colour
// otherwise.
void PaintSaveButton(QAbstractButton* button, bool unsaved);
// Asked when an editor with unsaved changes closes: dlg::Yes (save first), dlg::No (close
// without saving) or dlg::Cancel (stay open).
int AskToSaveBeforeClosing();
// The same before an action that rebuilds an editor from the database, dropping its edits.
int AskToSaveBeforeContinuing();
// Whether an editor may close: asks when it holds unsaved changes; Yes closes only after save
// succeeds, Cancel keeps it open.
bool MayCloseEditor(bool unsaved, const std::function<bool()>& save);
// An editor closing by its exit button, Esc or its close box: false while MayCloseEditor keeps
// it open; otherwise DialogResult is 0 unless a save of this opening succeeded (saved, which
// save sets), and the editor's timer stops.
bool CloseEditorUnlessKept(bool unsaved, const bool& saved, QTimer* timer, const std::function<bool()>& save);

// ---- the list screens (Contact and Course Maintenance, Organisations)
// The rows ("MainList", several selectable) beside the buttons "AddBtn", "EditBtn", "DelBtn",
// "RefBtn" and "ExitBtn" (none a default button: Enter belongs to the rows), laid out under
// `above` when one is given (the chooser of lists).
struct ListScreenControls {
    ctl::ListView* mainList = nullptr;
    QPushButton *addBtn = nullptr, *editBtn = nullptr, *delBtn = nullptr, *refBtn = nullptr, *exitBtn = nullptr;
};
// What the buttons run; a double click and Enter on the rows edit, Delete deletes while
// "DelBtn" is enabled, "ExitBtn" closes the screen.
struct ListScreenActions {
    std::function<void()> add, edit, del, refresh;
};
ListScreenControls MakeListScreen(QDialog* screen, QWidget* above, const ListScreenActions& actions);
// Adds the entries (text, item data) in the order of their texts.
void AddEntriesSorted(ctl::ComboBox& combo, QList<QPair<QString, qint32>> entries);

// What became of a row the user agreed to delete.
enum class RowDeletion {
    Deleted, // the row goes
    Kept,    // refused or failed (and said so): the row stays, unselected
    Stop,    // the run ends here
};
// The delete of a list screen: for each selected row in order, first `refused` (true keeps
// the row unselected without a question), then "Okay to delete item '<text>'" under
// "Confirm Deletion": No unselects the row, Yes runs del. Afterwards the first row is selected.
void DeleteSelectedRows(ctl::ListView& list, const std::function<RowDeletion(ctl::ListItem*)>& del,
                        const std::function<bool(ctl::ListItem*)>& refused = {});
