#include "platform/dialogs/Dialogs.h"

#include "platform/dialogs/Unanswered.h"

#include "platform/controls/ColumnFit.h"

#include <QApplication>
#include <QColorDialog>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDialog>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QInputDialog>
#include <QLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>

namespace dlg {

namespace {
Responder* g_responder = nullptr;
UnansweredHandler g_unanswered;
QuestionCheck g_questionCheck;

// Every question passes here first, whoever answers it.
void putting(const Asked& asked)
{
    if (g_questionCheck)
        g_questionCheck(asked);
}

// True when the question goes to the tests' handler instead of the screen.
bool unanswered(const Asked& asked)
{
    if (!g_unanswered)
        return false;
    g_unanswered(asked);
    return true;
}

// An unanswered box gets its first button, except that an unanswered error never retries:
// a test would loop for ever.
int firstButton(int style)
{
    switch (style & 7) {
    case OkCancel: return Ok;
    case AbortRetryIgnore: return Abort;
    case YesNoCancel: return Yes;
    case YesNo: return Yes;
    case RetryCancel: return Cancel;
    default: return Ok;
    }
}
} // namespace

void setUnansweredHandler(UnansweredHandler handler)
{
    g_unanswered = std::move(handler);
}

void setQuestionCheck(QuestionCheck check)
{
    g_questionCheck = std::move(check);
}

namespace {

// A press is handed out in two steps: to its window, which gives the focus where the press
// goes, and then to the widget. A window shown in between (by the work of a box being left)
// takes the press's release, and the button the press then reaches would stay down, its
// click lost. Watched for every press, from the application's start.
bool g_pressHandedOut = false;   // a press seen by its window and not yet by a widget
bool g_windowTookPress = false;  // the last question shown came while a press was handed out
bool g_finishTakenPress = false; // the next press a widget gets is that press: click it

class PressWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        g_pressHandedOut = !watched->isWidgetType();
        if (g_pressHandedOut)
            return false;
        if (!std::exchange(g_finishTakenPress, false))
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // A person still holding the mouse button clicks it themselves.
        if (!button || !button->isEnabled() || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton
            || (QGuiApplication::mouseButtons() & Qt::LeftButton))
            return false;
        QTimer::singleShot(0, button, [button] { button->click(); });
        return true;
    }
};

void watchPresses()
{
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new PressWatch(app));
}
Q_COREAPP_STARTUP_FUNCTION(watchPresses)

} // namespace

bool windowTakesPress()
{
    return g_pressHandedOut;
}

void finishTakenPress(bool taken)
{
    if (taken)
        g_finishTakenPress = true;
}

void finishClickAWindowTook()
{
    finishTakenPress(g_windowTookPress);
}

QString defaultTitle()
{
    return QStringLiteral("Tolvenbrook");
}

Responder::Responder() : m_previous(g_responder)
{
    g_responder = this;
}
Responder::~Responder()
{
    g_responder = m_previous;
}
Responder* Responder::current()
{
    return g_responder;
}

QList<Asked> Responder::messages() const
{
    QList<Asked> out;
    for (const Asked& a : m_asked)
        if (a.kind == QLatin1String("message"))
            out.append(a);
    return out;
}

QStringList Responder::messageTexts() const
{
    QStringList out;
    for (const Asked& a : m_asked)
        if (a.kind == QLatin1String("message"))
            out.append(a.text);
    return out;
}

int Responder::takeMessage(const Asked& a)
{
    m_asked.append(a);
    return m_messageAnswers.isEmpty() ? firstButton(a.style) : m_messageAnswers.takeFirst()(a);
}

QString Responder::takeInput(const Asked& a, bool* ok)
{
    m_asked.append(a);
    auto answer = m_inputAnswers.isEmpty() ? qMakePair(QString(), false) : m_inputAnswers.takeFirst();
    if (ok)
        *ok = answer.second;
    return answer.first;
}

QString Responder::takeFile(const Asked& a)
{
    m_asked.append(a);
    return m_fileAnswers.isEmpty() ? QString() : m_fileAnswers.takeFirst();
}

QColor Responder::takeColour(const Asked& a)
{
    m_asked.append(a);
    return m_colourAnswers.isEmpty() ? QColor() : m_colourAnswers.takeFirst();
}

void Responder::handleModal(QDialog* dialog)
{
    m_asked.append({QStringLiteral("modal"), dialog->windowTitle(), dialog->objectName(), 0});
    std::function<void(QDialog*)> handler;
    for (int i = 0; i < m_modalHandlers.size(); ++i) {
        if (m_modalHandlers[i].first == dialog->objectName()) {
            handler = m_modalHandlers[i].second;
            break;
        }
    }
    QPointer<QDialog> guard(dialog);
    if (handler)
        handler(dialog);
    if (guard && guard->isVisible())
        guard->reject();
}

int messageBox(const QString& text, int style, const QString& title)
{
    const QString caption = title.isEmpty() ? defaultTitle() : title;
    g_windowTookPress = windowTakesPress();
    putting({QStringLiteral("message"), caption, text, style});
    if (Responder* r = Responder::current())
        return r->takeMessage({QStringLiteral("message"), caption, text, style});

    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (style & 0x70) {
    case Critical: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Information: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    QList<QPair<QMessageBox::StandardButton, int>> buttons;
    switch (style & 7) {
    case OkCancel: buttons = {{QMessageBox::Ok, Ok}, {QMessageBox::Cancel, Cancel}}; break;
    case AbortRetryIgnore:
        buttons = {{QMessageBox::Abort, Abort}, {QMessageBox::Retry, Retry}, {QMessageBox::Ignore, Ignore}};
        break;
    case YesNoCancel: buttons = {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}, {QMessageBox::Cancel, Cancel}}; break;
    case YesNo: buttons = {{QMessageBox::Yes, Yes}, {QMessageBox::No, No}}; break;
    case RetryCancel: buttons = {{QMessageBox::Retry, Retry}, {QMessageBox::Cancel, Cancel}}; break;
    default: buttons = {{QMessageBox::Ok, Ok}}; break;
    }
    if (unanswered({QStringLiteral("message"), caption, text, style})) {
        for (const auto& b : buttons)
            if (b.second == Cancel || b.second == No)
                return b.second;
        return buttons.first().second;
    }
    for (const auto& b : buttons)
        box.addButton(b.first);
    const int def = (style & DefaultButton3) ? 2 : (style & DefaultButton2) ? 1 : 0;
    if (def < buttons.size())
        box.setDefaultButton(buttons[def].first);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto& b : buttons)
        if (b.first == clicked)
            return b.second;
    // Closed by Escape or the window's close box: the cancelling answer.
    for (const auto& b : buttons)
        if (b.second == Cancel || b.second == No)
            return b.second;
    return buttons.first().second;
}

QString inputBox(const QString& prompt, const QString& title, const QString& defaultText, bool* ok)
{
    const QString caption = title.isEmpty() ? defaultTitle() : title;
    putting({QStringLiteral("input"), caption, prompt, 0});
    if (Responder* r = Responder::current())
        return r->takeInput({QStringLiteral("input"), caption, prompt, 0}, ok);
    if (unanswered({QStringLiteral("input"), caption, prompt, 0})) {
        if (ok)
            *ok = false;
        return QString();
    }
    bool accepted = false;
    QString text = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, defaultText,
                                         &accepted);
    if (ok)
        *ok = accepted;
    return accepted ? text : QString();
}

namespace {

int headingWidth(const QHeaderView* header, int section)
{
    const QString text = header->model()->headerData(section, Qt::Horizontal).toString();
    return header->fontMetrics().horizontalAdvance(text)
           + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
}

// Shows a text box's value, or a drop-down list's entry shown, as its tip when the box is too
// narrow for it and has no tip of its own.
class BoxTips : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || event->type() != QEvent::ToolTip || !widget->toolTip().isEmpty())
            return false;
        QString text;
        int room = 0;
        if (auto* box = qobject_cast<QLineEdit*>(widget); box && box->echoMode() == QLineEdit::Normal) {
            text = box->text();
            room = box->contentsRect().width() - 2 * box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        } else if (auto* list = qobject_cast<QComboBox*>(widget); list && !list->isEditable()) {
            QStyleOptionComboBox option;
            option.initFrom(list);
            text = list->currentText();
            room = list->style()
                       ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list)
                       .width();
        }
        if (text.isEmpty() || widget->fontMetrics().horizontalAdvance(text) <= room)
            return false;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, widget);
        return true;
    }
};

// How much wider the window must be for its widest list to show all its columns.
int columnsOverflow(const QWidget* window)
{
    int overflow = 0;
    for (const QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        if (!view->isVisibleTo(window) || !view->model())
            continue;
        for (const QHeaderView* header : view->findChildren<QHeaderView*>(Qt::FindDirectChildrenOnly)) {
            if (header->orientation() != Qt::Horizontal || header->isHidden())
                continue;
            // A stretched column keeps the width it was given as its least, so the header's
            // length is what the list needs; a list that fits its columns says what they want
            // before they give up room.
            const int wanted = std::max(header->length(), header->property(ctl::fit::kWantedWidth).toInt());
            overflow = std::max(overflow, wanted - view->viewport()->width());
        }
    }
    return overflow;
}

// The widest the window may be: the screen's free area less its frame, or for a child window
// (in the main window's area) that area.
QSize largestSize(const QWidget* window, QMargins& frame)
{
    if (!window->isWindow()) {
        frame = QMargins();
        const QWidget* area = window->parentWidget();
        return (area ? area->size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)).expandedTo(window->minimumSize());
    }
    // The frame is known once the window has been shown; before, a title bar's worth.
    frame = QMargins(4, 30, 4, 4);
    if (window->testAttribute(Qt::WA_WState_Created)) {
        const QRect outer = window->frameGeometry(), inner = window->geometry();
        if (outer != inner)
            frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                             outer.bottom() - inner.bottom());
    }
    const QScreen* screen = window->screen();
    const QSize free = screen ? screen->availableGeometry().size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return free.shrunkBy(frame).expandedTo(window->minimumSize());
}

// Once shown (the lists' columns are laid out then), the window widens for its lists'
// columns as far as the screen allows, and stays on the free area.
// Moves a window, its frame included, as little as brings it within free.
void moveOnto(QWidget* window, const QRect& free)
{
    QRect outer = window->frameGeometry();
    outer.moveRight(std::min(outer.right(), free.right()));
    outer.moveBottom(std::min(outer.bottom(), free.bottom()));
    outer.moveLeft(std::max(outer.left(), free.left()));
    outer.moveTop(std::max(outer.top(), free.top()));
    if (outer.topLeft() != window->frameGeometry().topLeft())
        window->move(outer.topLeft());
}

void widenForColumns(QWidget* window)
{
    QMargins frame;
    const QSize most = largestSize(window, frame);
    // A list may get only a share of the window's growth (a layout's stretch factors): the
    // growth is scaled by the share seen.
    double scale = 1.0;
    for (int round = 0; round < 6; ++round) {
        const int overflow = columnsOverflow(window);
        if (overflow <= 0 || window->width() >= most.width())
            break;
        const int grow = int(overflow * scale) + 1;
        window->resize(std::min(window->width() + grow, most.width()), window->height());
        if (QLayout* layout = window->layout())
            layout->activate();
        const int gained = overflow - columnsOverflow(window);
        if (gained > 0 && gained < grow)
            scale = double(grow) / gained;
    }
    if (!window->isWindow()) {
        // A child window stays within its area.
        if (const QWidget* area = window->parentWidget()) {
            QRect outer = window->geometry();
            outer.moveRight(std::min(outer.right(), area->rect().right()));
            outer.moveLeft(std::max(outer.left(), 0));
            if (outer.topLeft() != window->pos())
                window->move(outer.topLeft());
        }
    } else if (const QScreen* screen = window->screen()) {
        moveOnto(window, screen->availableGeometry());
    }
}

const char* const kKeepSize = "tbKeepSize";

// Widens the window for its lists' columns after this pass of the event loop, once the lists
// have fitted their columns, however many changes asked for it.
void widenSoon(QWidget* window)
{
    static const char* const kPending = "tbWidenPending";
    if (!window->isVisible() || window->property(kPending).toBool() || window->property(kKeepSize).toBool())
        return;
    window->setProperty(kPending, true);
    QPointer<QWidget> guard(window);
    QTimer::singleShot(0, window, [guard] {
        if (!guard)
            return;
        guard->setProperty(kPending, false);
        if (guard->isVisible())
            widenForColumns(guard);
    });
}

// A list that gains rows, or a page of tabs shown, may need more width than the window had
// when it opened: it widens again while the screen has room (never narrower, and never for a
// column the person sized, which adds no rows).
void widenAsListsFill(QWidget* window)
{
    static const char* const kWatched = "tbWidensAsListsFill";
    if (window->property(kWatched).toBool())
        return;
    window->setProperty(kWatched, true);
    QWidget* const target = window;
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
        QObject::connect(tabs, &QTabWidget::currentChanged, window, [target] { widenSoon(target); });
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        if (!view->model() || qobject_cast<QHeaderView*>(view) || qobject_cast<QComboBox*>(view->parentWidget()))
            continue;
        QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, window, [target] { widenSoon(target); });
        QObject::connect(view->model(), &QAbstractItemModel::modelReset, window, [target] { widenSoon(target); });
    }
}

const char* const kNarrowed = "tbNarrowedForScreen";

// A drop-down list as wide as its longest entry gives up room, as a box of a stored text does,
// for a window that would be wider than the screen (an import's overlong name among them); it
// widens again each time its window opens.
void widenForEntries(QComboBox* combo)
{
    if (combo->property(kNarrowed).toBool()) {
        combo->setMaximumWidth(QWIDGETSIZE_MAX);
        combo->setProperty(kNarrowed, false);
    }
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.frame = combo->hasFrame();
    const QRect whole(0, 0, 400, 30);
    option.rect = whole;
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                                       combo);
    const int frame = whole.width() - field.width() + combo->iconSize().width() + 4;
    combo->setProperty(kUsualWidth, combo->fontMetrics().averageCharWidth() * ctl::fit::kFloorChars + frame);
}

} // namespace

void fitContents(QWidget* window)
{
    // A drop-down list is as wide as its longest entry, also when it is filled after it was
    // first shown; one of thousands (every contact) as wide as the entry it shows, since
    // measuring them all would cost more than the opening.
    for (QComboBox* combo : window->findChildren<QComboBox*>()) {
        if (combo->isEditable())
            continue;
        if (combo->count() <= 500) {
            combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            widenForEntries(combo);
        } else {
            const QString shown = combo->currentText();
            combo->setMinimumContentsLength(
                std::max(combo->minimumContentsLength(), int(std::min(shown.size(), ctl::fit::wholeChars(shown)))));
        }
    }
    // A box's value too long for it shows whole as its tip, so does a drop-down list's.
    static auto* const tips = new BoxTips(qApp);
    for (QLineEdit* box : window->findChildren<QLineEdit*>())
        if (!qobject_cast<QAbstractSpinBox*>(box->parentWidget()))
            box->installEventFilter(tips);
    for (QComboBox* list : window->findChildren<QComboBox*>())
        if (!list->isEditable())
            list->installEventFilter(tips);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        tabs->setUsesScrollButtons(false);
        tabs->setElideMode(Qt::ElideNone);
    }
    for (QTabBar* bar : window->findChildren<QTabBar*>()) {
        bar->setUsesScrollButtons(false);
        bar->setElideMode(Qt::ElideNone);
    }
    for (QHeaderView* header : window->findChildren<QHeaderView*>()) {
        if (header->orientation() != Qt::Horizontal || !header->model())
            continue;
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i) || header->sectionResizeMode(i) != QHeaderView::Interactive)
                continue;
            const int needed = headingWidth(header, i);
            if (header->sectionSize(i) < needed)
                header->resizeSection(i, needed);
        }
    }
}

namespace {

// The least width of the window as its layouts stand now.
int leastWidth(QWidget* window)
{
    // A layout keeps its widgets' sizes until the events posted for a change are handled:
    // drop them now, every level, so that a box narrowed counts at once.
    for (QWidget* w : window->findChildren<QWidget*>())
        w->updateGeometry();
    for (QLayout* layout : window->findChildren<QLayout*>())
        layout->invalidate();
    if (QLayout* layout = window->layout()) {
        layout->activate();
        return layout->totalMinimumSize().width();
    }
    return window->minimumSizeHint().width();
}

// A window whose boxes widened for their texts would be wider than most: the widest give up
// room first, each down to its usual width, until the window fits.
void narrowBoxesToFit(QWidget* window, int most)
{
    for (int over = leastWidth(window) - most, round = 0; over > 0 && round < 64; ++round) {
        QWidget* widest = nullptr;
        int spare = 0, least = 0;
        for (QWidget* box : window->findChildren<QWidget*>()) {
            const QVariant usual = box->property(kUsualWidth);
            if (!usual.isValid())
                continue;
            // A box's least is the width set for its text, a drop-down list's its entries'.
            const int now = std::max(box->minimumWidth(),
                                     std::min(box->minimumSizeHint().width(), box->maximumWidth()));
            if (now - usual.toInt() > spare) {
                widest = box;
                spare = now - usual.toInt();
                least = now;
            }
        }
        if (!widest)
            return;
        const int narrower = least - std::min(over, spare);
        if (widest->minimumWidth() > narrower)
            widest->setMinimumWidth(narrower);
        if (qobject_cast<QComboBox*>(widest) && !static_cast<QComboBox*>(widest)->isEditable()) {
            widest->setMaximumWidth(narrower);
            widest->setProperty(kNarrowed, true);
        }
        over = leastWidth(window) - most;
    }
}

// A window never larger than the screen's free area, nor off it: one grown beyond it (a mode
// that shows more, a list filled) narrows its boxes and takes the screen's size at most.
void keepOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen || !window->isWindow() || !window->isVisible())
        return;
    QMargins frame;
    largestSize(window, frame);
    const QRect free = screen->availableGeometry();
    const QSize most = free.size().shrunkBy(frame);
    if (window->width() > most.width())
        narrowBoxesToFit(window, most.width());
    if (window->width() > most.width() || window->height() > most.height())
        window->resize(window->size().boundedTo(most));
    moveOnto(window, free);
}

// Keeps a window on the screen after each change of its size, once the change is done.
class ScreenBound : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && !m_pending) {
            m_pending = true;
            QPointer<QWidget> window(static_cast<QWidget*>(watched));
            QTimer::singleShot(0, this, [this, window] {
                m_pending = false;
                if (window)
                    keepOnScreen(window);
            });
        }
        return false;
    }

private:
    bool m_pending = false;
};

} // namespace

void fitToScreen(QWidget* window)
{
    fitContents(window);
    window->ensurePolished();
    // The new widths reach the window's size hint only as each layout level asks again: ask
    // now, every level, rather than after the window has opened at the old size.
    for (QWidget* w : window->findChildren<QWidget*>())
        w->updateGeometry();
    if (QLayout* layout = window->layout())
        layout->activate();
    QMargins frame;
    largestSize(window, frame);
    if (const QScreen* screen = window->screen(); screen && window->isWindow())
        narrowBoxesToFit(window, screen->availableGeometry().width() - frame.left() - frame.right());
    const QSize most = largestSize(window, frame);
    QSize size = window->sizeHint().expandedTo(window->minimumSizeHint());
    if (window->testAttribute(Qt::WA_Resized) || window->isVisible())
        size = size.expandedTo(window->size());
    window->resize(size.boundedTo(most));
    if (static const char* const kBound = "tbKeptOnScreen"; window->isWindow() && !window->property(kBound).toBool()) {
        window->setProperty(kBound, true);
        window->installEventFilter(new ScreenBound(window));
    }
    widenAsListsFill(window);
    if (window->isVisible()) {
        widenForColumns(window);
    } else {
        QPointer<QWidget> guard(window);
        QTimer::singleShot(0, window, [guard] {
            if (guard && guard->isVisible())
                widenForColumns(guard);
        });
    }
}

void keepSize(QWidget* window)
{
    window->setProperty(kKeepSize, true);
}

void fitChildWindow(QWidget* child)
{
    widenAsListsFill(child);
    widenForColumns(child);
    // Again once its lists, filled before it opened, have fitted their columns.
    widenSoon(child);
}

int showModal(QDialog* dialog)
{
    putting({QStringLiteral("modal"), dialog->windowTitle(), dialog->objectName(), 0});
    fitToScreen(dialog); // first, so that it has widened the dialog before a test's handler sees it
    if (Responder* r = Responder::current()) {
        QPointer<QDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [r, guard] {
            if (guard)
                r->handleModal(guard);
        });
    }
    dialog->setModal(true);
    return dialog->exec();
}

QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    putting({QStringLiteral("open"), caption, dir, 0});
    if (Responder* r = Responder::current())
        return r->takeFile({QStringLiteral("open"), caption, dir, 0});
    if (unanswered({QStringLiteral("open"), caption, dir, 0}))
        return QString();
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    putting({QStringLiteral("save"), caption, dir, 0});
    if (Responder* r = Responder::current())
        return r->takeFile({QStringLiteral("save"), caption, dir, 0});
    if (unanswered({QStringLiteral("save"), caption, dir, 0}))
        return QString();
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QColor colour(QWidget* parent, const QColor& initial, const QString& caption)
{
    putting({QStringLiteral("colour"), caption, initial.name(), 0});
    if (Responder* r = Responder::current())
        return r->takeColour({QStringLiteral("colour"), caption, initial.name(), 0});
    if (unanswered({QStringLiteral("colour"), caption, initial.name(), 0}))
        return QColor();
    return QColorDialog::getColor(initial, parent, caption);
}

} // namespace dlg
