#include "platform/controls/DatePicker.h"

#include <QKeyEvent>
#include <QLocale>

namespace ctl {

namespace {

// The blank's stand-in: the earliest date the editor knows, shown as the special value.
const QDate kBlank(1752, 9, 14);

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
    setSpecialValueText(QStringLiteral(" "));
    setToolTip(tr("Delete empties the date"));
    m_setting = true;
    setDate(kBlank);
    m_setting = false;
    m_empty = true;
    connect(this, &QDateEdit::dateChanged, this, &DatePicker::onDateChanged);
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
    emit valueChanged(value());
}

void DatePicker::keyPressEvent(QKeyEvent* event)
{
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
    case Qt::Key_Enter:
        break;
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
    if (!isReadOnly() && isEnabled())
        fillForEditing();
    QDateEdit::mousePressEvent(event);
}

void DatePicker::stepBy(int steps)
{
    if (m_empty) {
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
