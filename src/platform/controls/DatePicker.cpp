#include "platform/controls/DatePicker.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>

namespace ctl {

namespace {

// The blank's stand-in: the earliest date the editor knows, shown as the special value.
const QDate kBlank(1752, 9, 14);

// The blank is the special value, which the editor shows for its earliest date: kept only
// while the picker holds no date, so a date at a raised earliest date still shows.
void showBlank(QDateEdit& edit, bool empty)
{
    const QString blank = empty ? QStringLiteral(" ") : QString();
    if (edit.specialValueText() != blank)
        edit.setSpecialValueText(blank);
}

QString fourDigitYears(QString format)
{
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

} // namespace

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent)
{
    setDisplayFormat(fourDigitYears(QLocale().dateFormat(QLocale::ShortFormat)));
    setCalendarPopup(true);
    setMinimumDate(kBlank);
    setToolTip(tr("Delete empties the date"));
    m_setting = true;
    setDate(kBlank);
    m_setting = false;
    m_empty = true;
    showBlank(*this, true);
    connect(this, &QDateEdit::dateChanged, this, &DatePicker::onDateChanged);
    // The calendar is watched from the first click or key that may open it: made here, it
    // would cost every screen with a picker a calendar of its own before it is shown.
}

QDate DatePicker::value() const
{
    return m_empty ? QDate() : date();
}

void DatePicker::setValue(const QDate& d)
{
    const QDate before = value();
    const bool empty = !d.isValid() || d <= kBlank;
    if (empty && !m_allowEmpty)
        return;
    m_setting = true;
    setDate(empty ? kBlank : d);
    m_setting = false;
    m_empty = empty;
    showBlank(*this, empty);
    if (value() != before)
        emit valueChanged(value());
}

void DatePicker::clear()
{
    setValue(QDate());
}

void DatePicker::setAllowEmpty(bool allow)
{
    m_allowEmpty = allow;
    setToolTip(allow ? tr("Delete empties the date") : QString());
    if (!allow && m_empty)
        setValue(QDate::currentDate());
}

void DatePicker::fillForEditing()
{
    if (m_empty)
        setValue(QDate::currentDate());
}

void DatePicker::onDateChanged(const QDate& d)
{
    if (m_setting)
        return;
    // Stepping down onto the stand-in empties the picker, as it shows.
    const bool empty = d <= kBlank;
    if (empty && !m_allowEmpty) {
        setValue(QDate::currentDate());
        return;
    }
    m_empty = empty;
    showBlank(*this, empty);
    emit valueChanged(value());
}

void DatePicker::keyPressEvent(QKeyEvent* event)
{
    watchCalendar();
    switch (event->key()) {
    case Qt::Key_Delete:
        if (m_allowEmpty && !isReadOnly()) {
            clear();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: break;
    default:
        // Arrows reach stepBy, which starts from today itself.
        if (!isReadOnly() && (!event->text().isEmpty() || event->key() == Qt::Key_F4) && m_empty) {
            fillForEditing();
            // Typing starts over the first part of the date.
            setCurrentSectionIndex(0);
            setSelectedSection(sectionAt(0));
        }
        break;
    }
    QDateEdit::keyPressEvent(event);
}

void DatePicker::mousePressEvent(QMouseEvent* event)
{
    watchCalendar();
    if (!m_empty || isReadOnly() || !isEnabled()) {
        QDateEdit::mousePressEvent(event);
        return;
    }
    // A click only opens the calendar: it shows today's month, and the picker stays empty
    // until a day is chosen there.
    m_setting = true;
    setDate(QDate::currentDate());
    m_setting = false;
    m_clicking = true;
    QDateEdit::mousePressEvent(event);
    m_clicking = false;
    QCalendarWidget* calendar = calendarWidget();
    if (!calendar || !calendar->isVisible())
        restoreBlank();
}

void DatePicker::restoreBlank()
{
    if (!m_empty)
        return;
    m_setting = true;
    setDate(kBlank);
    m_setting = false;
}

void DatePicker::watchCalendar()
{
    if (m_calendarWindow)
        return;
    QCalendarWidget* calendar = calendarWidget();
    if (!calendar || calendar->property("tbWatched").toBool())
        return;
    calendar->setProperty("tbWatched", true);
    // A day chosen (even the one already on show) is the value.
    const auto chosen = [this](const QDate& d) {
        if (m_empty && d.isValid() && d > kBlank) {
            m_setting = true;
            setDate(d);
            m_setting = false;
            m_empty = false;
            showBlank(*this, false);
            emit valueChanged(d);
        }
    };
    connect(calendar, &QCalendarWidget::clicked, this, chosen);
    connect(calendar, &QCalendarWidget::activated, this, chosen);
    m_calendarWindow = calendar->window();
    m_calendarWindow->installEventFilter(this);
}

bool DatePicker::eventFilter(QObject* watched, QEvent* event)
{
    // Closed without a choice: still empty. Checked after the choice's own signals ran.
    if (event->type() == QEvent::Hide && m_calendarWindow && watched == m_calendarWindow)
        QTimer::singleShot(0, this, [this] { restoreBlank(); });
    return QDateEdit::eventFilter(watched, event);
}

void DatePicker::stepBy(int steps)
{
    if (m_empty) {
        // A click is no choice of a date; the arrow keys start from today.
        if (!m_clicking)
            fillForEditing();
        return;
    }
    QDateEdit::stepBy(steps);
}

QAbstractSpinBox::StepEnabled DatePicker::stepEnabled() const
{
    if (m_empty)
        return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
    return QDateEdit::stepEnabled();
}

} // namespace ctl
