#pragma once
// What the screens expect of the list, tree and combo controls: items found by key
// text, image numbers (a tree node with image 6 or 7 has a tick box), tags, sub-items,
// and the errors for a missing element and a key already used.
#include "platform/ado/DbError.h"
#include "platform/controls/ColumnFit.h"

#include <QComboBox>
#include <QHash>
#include <QIcon>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVariant>

#include <functional>
#include <optional>

namespace ctl {

constexpr long ErrElementNotFound = 35601;
constexpr long ErrKeyNotUnique = 35602;

// Raised for a missing element (35601) or a key already used (35602).
class ControlError : public ado::PlatformError {
public:
    using ado::PlatformError::PlatformError;
};

// Data roles of column 0 that carry what the screens attach to an item or node.
enum ItemRole {
    KeyRole = Qt::UserRole + 1,
    TagRole,
    ImageRole,
    CheckedRole,
    SecondImageRole,
    AddOrderRole,
    PictureRole,
    SelectedPictureRole,
};

// The pictures of the trees by name, in the order of the editors' image list: "closed" is
// image 1, "open" 2, ... "uncheck" 6 and "check" 7 (the tick boxes), ... "venue" 15.
const QStringList& pictureNames();
// The image number of a picture name of that list; 0 for any other name ("cardselect").
int pictureNumber(const QString& name);

// The name a screen reader gives a control: its own accessible name, else the text of the
// label whose buddy it is (without the mnemonic's "&" and the closing colon); "" for none.
QString accessibleNameOf(const QWidget* widget);
// Gives widget the name of its label (or of from's label) when it has none of its own:
// views and the typing part of a combo box are not named from a buddy by a screen reader.
void nameFromLabel(QWidget* widget, const QWidget* from = nullptr);
// The same for every list, table and tree view and the typing part of every editable combo
// box of a screen; run once its labels have their buddies.
void nameControlsFromLabels(QWidget* screen);

// ---------------------------------------------------------------- list view
// Keys stay unique however rows leave the view: removeItem, clearItems, QTreeWidget::clear(),
// delete, takeTopLevelItem all free the key (the view follows its model's removals).
class ListItem : public QTreeWidgetItem {
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 1;
    QString key() const;
    QString text() const { return QTreeWidgetItem::text(0); }
    void setText(const QString& text) { QTreeWidgetItem::setText(0, text); }
    // Sub-items count from 1, as the columns after the first.
    QString subItem(int index) const { return QTreeWidgetItem::text(index); }
    void setSubItem(int index, const QString& text) { QTreeWidgetItem::setText(index, text); }
    QVariant tag() const;
    void setTag(const QVariant& tag);
    bool isChecked() const;
    void setChecked(bool checked);
    bool isBold() const;
    void setBold(bool bold);
    // 1-based position in the list, as the screens count rows.
    int index() const;

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;
    ~ListItem() override;

private:
    friend class ListView;
    ListItem() : QTreeWidgetItem(Type) {}
    // A column's text, read without copying it where it is held as text (else in spare).
    QStringView textView(int column, QString& spare) const;
    // Held here rather than in the item's list of roles, as for the tree's nodes.
    QString m_key, m_text;
    // The texts of the columns after the first, in one list: the item's own keeps a list of
    // roles for each column and grows both a column at a time.
    QList<QVariant> m_subItems;
    bool m_checked = false;
    // A font of its own in some column (a bold row): the widths of its texts are weighed in it.
    bool m_fonts = false;
};

class ListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;
    // Sets the columns, which then fit what they hold (ColumnFit.h): each at least as wide as
    // its heading and its texts (a column other than the names' up to a share, the names' up
    // to the whole part of a name), the room left going to the names' column; a list
    // narrower than its columns scrolls sideways. They fit again as rows come and go and as
    // the list is resized; a column the person sizes keeps its width, and a screen that sizes
    // the columns itself opts out (keepColumnWidths, a stretched last column, a resize mode
    // of its own).
    void setColumns(const QStringList& headers);
    // The column holding names or titles (0 unless the screen says).
    void setNameColumn(int column);
    // Other columns of names or titles read whole, as a student's course: no column's share
    // holds them down (the room left still goes to the names' column). Set after setColumns,
    // which forgets them.
    void setTitleColumns(const QList<int>& columns);
    // The screen's own widths hold from now on.
    void keepColumnWidths();
    // What each column needs for what it holds (0 for a hidden one), measured now if rows
    // have changed since: for a window that opens wide enough for its list.
    QList<int> columnNeeds();
    // Each column an even share of the list instead, widened to what its texts need, the
    // columns after it giving up room down to their own need first.
    void setEvenColumns();
    // Gives every row, present and future, a check box (or takes it away).
    void setCheckboxes(bool on);
    bool checkboxes() const { return m_checkboxes; }

    int count() const { return topLevelItemCount(); }
    // Appends a row; an empty key leaves the row without one. A key already used raises 35602.
    ListItem* addItem(const QString& key, const QString& text);
    // A row made apart from the list, for addItems.
    ListItem* makeItem(const QString& key, const QString& text) const;
    // Appends rows made by makeItem in one insertion, however many: for long lists. A key
    // already used, in the list or among them, raises 35602 and adds none (they are freed).
    void addItems(const QList<ListItem*>& items);
    // The same, put in before the row at index (from 0; count(): after the last).
    void insertItems(int index, const QList<ListItem*>& items);
    // The row of that key; a missing key raises 35601.
    ListItem* item(const QString& key) const;
    ListItem* findItem(const QString& key) const; // nullptr when absent
    // Rows by position, from 1 (a missing position raises 35601).
    ListItem* itemAt(int index) const;
    void removeItem(const QString& key);
    void clearItems();
    ListItem* selectedItem() const;
    void setSelectedItem(ListItem* item);
    QList<ListItem*> items() const;

    QVariant tag() const { return m_tag; }
    void setTag(const QVariant& tag) { m_tag = tag; }

    // The item of a QTreeWidget API (currentItem(), itemClicked...), or nullptr.
    static ListItem* asListItem(QTreeWidgetItem* item);

signals:
    // The user ticked or unticked a row's check box (isChecked() already tells the new state).
    void itemCheck(ctl::ListItem* item);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void showEvent(QShowEvent* event) override;
    // A row's text cut by its column shows whole as the row's tip.
    bool viewportEvent(QEvent* event) override;

private:
    friend class ListItem;
    bool fitsColumns() const;
    // After the changes of one pass of the event loop, however many rows they touched.
    void scheduleFit();
    void fitColumns();
    // The widths measured last, given out anew for the list's width.
    void spreadColumns();
    void noteWidest(const QTreeWidgetItem* row);
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void remember(QTreeWidgetItem* item);
    void forget(QTreeWidgetItem* item);
    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void onItemChanged(QTreeWidgetItem* item, int column);

    QHash<QString, ListItem*> m_keys;
    QVariant m_tag;
    bool m_checkboxes = false;
    // A row chosen while the list was hidden is scrolled to when it is shown.
    bool m_scrollOnShow = false;
    bool m_settingCheck = false;
    // addItems keys its rows itself before they join the list.
    bool m_keyedAhead = false;
    bool m_fitPending = false;
    bool m_fitting = false;
    bool m_keepWidths = false;
    bool m_evenColumns = false;
    int m_nameColumn = 0;
    QList<int> m_titleColumns;
    QList<fit::Need> m_needs;
    // The columns the person has sized.
    QList<bool> m_held;
    // Each column's widest text (as estimated in m_measuredFont) and its row, and after them
    // the widest whole part of a name, kept up as rows come and change so that a fit after
    // rows added to thousands weighs the new ones alone; empty (unknown) after a removal of
    // one of them or a reset.
    QList<const QTreeWidgetItem*> m_widestRows;
    QList<double> m_widestWidths;
    QFont m_measuredFont;
    const fit::TextWidths* m_widths = nullptr;
};

// ---------------------------------------------------------------- combo box
// A combo box whose entries carry a 32-bit item data. Choosing an entry from code runs
// the same handling as the user's choice (currentIndexChanged).
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);
    void addEntry(const QString& text, qint32 itemData);
    struct Entry {
        QString text;
        qint32 itemData;
    };
    // Appends the entries in one insertion, so the list and its pop-up hear of them once.
    void addEntries(const QList<Entry>& entries);
    qint32 entryData(int index) const;
    // The index of the first entry with that item data, or -1.
    int findEntryData(qint32 itemData) const;
    // -1 for none.
    int listIndex() const { return currentIndex(); }
    void setListIndex(int index) { setCurrentIndex(index); }
    // The chosen entry's item data, or 0 when none is chosen.
    qint32 currentData32() const;

    // Editable, its typed text never completed. The style makes an editable box's pop-up
    // list at once, though most are never opened: here it is made when first opened.
    void makeEditable();
    // Sized as AdjustToMinimumContentsLengthWithIcon for that many characters; the policy
    // itself, which makes the pop-up list, is set when the list is first opened.
    void setWidthInCharacters(int characters);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

private:
    bool widthPending() const;
    bool m_widthPending = false;
};

// ---------------------------------------------------------------- style
// Makes the application's style the platform's own with scroll bars painted in tiles: Qt hands a fill of more than
// about a hundred separate lines (a groove's taller than that, a translucent line longer) to its thread pool, whose
// wake-ups cost a hundred times the drawing. Once the application object is made.
void installStyle();

// ---------------------------------------------------------------- tab widget
// A tab widget whose frame is painted as its style paints it, piece by piece: Qt hands a
// fill of more than about a hundred separate pixels (a translucent frame edge longer than
// that) to its thread pool, whose wake-ups cost a hundred times the drawing.
// A layout it is asked for that leaves its tab bar, frame and pages where they are paints
// nothing again: QTabWidget paints itself whole for each (a page shown the first time),
// while the widgets a layout moves paint themselves.
class TabWidget : public QTabWidget {
    Q_OBJECT
public:
    using QTabWidget::QTabWidget;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the style places the tab bar, the frame and the pages, and what it draws the
    // frame from.
    struct Placement {
        QRect tabs, pane, contents, selected;
        QSize tabBarSize;
        QStyle::State state;
        bool operator==(const Placement&) const = default;
    };
    Placement placement() const;
    // As last painted.
    std::optional<Placement> m_painted;
};

// A scroll bar painted again after a change of its range only when that changes what it
// shows: a list grown by hundreds of rows among thousands keeps its slider's size and place,
// and the bar, painted, would show the same pixels.
class SteadyScrollBar : public QScrollBar {
    Q_OBJECT
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What the style draws the bar from, but for the numbers its parts are placed by.
    struct Look {
        QList<QRect> parts;
        QStyle::State state;
        QStyle::SubControls shown, active;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool empty = false, atStart = false, atEnd = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const;

    std::optional<Look> m_painted;
};

} // namespace ctl

#include "platform/controls/TreeView.h"
