#pragma once
// A date picker that can hold no date: empty, it shows a blank field and gives a null
// QDate, so "no date" is never mistaken for today.
#include <QDateEdit>
#include <QPointer>

namespace ctl {

class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);

    // The date shown, or a null QDate when the picker is empty.
    QDate value() const;
    // A null or invalid date empties the picker.
    void setValue(const QDate& date);
    bool isEmpty() const { return m_empty; }
    void clear() override;
    // Whether Delete and the clear button may empty the picker (the role dates may not).
    void setAllowEmpty(bool allow);
    bool allowEmpty() const { return m_allowEmpty; }

signals:
    // The value changed, by the user or from code (an emptied picker gives a null date).
    void valueChanged(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // An empty picker starts any editing from today rather than from the blank's stand-in date.
    void fillForEditing();
    void onDateChanged(const QDate& date);
    // An empty picker shows its blank again (after the calendar showed today's month).
    void restoreBlank();
    void watchCalendar();

    bool m_empty = false;
    bool m_allowEmpty = true;
    bool m_setting = false;
    bool m_clicking = false;
    // The calendar's window once watched.
    QPointer<QWidget> m_calendarWindow;
};

} // namespace ctl
