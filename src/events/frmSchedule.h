#pragma once
// "Calendar": one month as six weeks, the days marked that have events (or venue, staff or
// facility bookings), and the current day's entries listed beside. A child window of the main
// window with one shared instance.
#include <QDate>
#include <QWidget>

class QAction;
class QGroupBox;
class QToolBar;
namespace ctl {
class ComboBox;
class Grid;
class ListView;
} // namespace ctl

class frmSchedule : public QWidget {
    Q_OBJECT
public:
    explicit frmSchedule(QWidget* parent = nullptr);

    // Draws the displayed month again and keeps the current cell; the main window runs it
    // after a database switch.
    Q_INVOKABLE void Form_Refresh();
    // Draws the displayed month.
    void UpdateCal();

    // The date of a day cell: rows 1 to 6 (row 0 is the weekday header), columns 0 to 6.
    QDate CellDate(int row, int column) const;
    bool CellMarked(int row, int column) const;
    // The current cell, rows counted as above; row 0 when there is none.
    int CurrentRow() const;
    int CurrentColumn() const;
    void SetCurrentCell(int row, int column);
    // The selected ShowType: 1 events, 2 venues, 3 staff, 4 facilities.
    qint32 ShowType() const;

    void ToolClick(const QString& toolId);
    void EventInfo_DblClick();

    QToolBar* SSActiveToolBars1 = nullptr;
    ctl::ComboBox* IDMonth = nullptr;
    ctl::ComboBox* IDYear = nullptr;
    ctl::ComboBox* IDType = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    ctl::Grid* Grid1 = nullptr;
    ctl::ListView* EventInfo = nullptr;

private:
    void Form_Load();
    void ComboChange(const QString& toolId);
    void TypeChange();
    void MarkEventDays();
    void EnterCell(int row, int column);
    void listDay(int row, int column);

    QIcon m_marker;
    // While the cells are rewritten, entering a cell lists nothing.
    bool m_drawing = false;
};

// The shared calendar, shown as a child window.
frmSchedule* ShowSchedule();
// Puts the calendar on the main window's tool ID_ScheduleManager.
void RegisterSchedule();
