/*
 * Lays out five wizard buttons under an etched line and turns clicks into page changes or signals.
 * A click goes through cmdNav_Click, which in mode 0 needs bound tabs and hands over to Navigate,
 * and in mode 1 just emits OnNavButton. Navigate and UpdateButtons both ask tabAvailable, so the
 * pages skipped when moving are the same ones ignored when enabling buttons. Button states are
 * worked out again on binding and after each Back or Next.
 */
#include "shell/SSWizardNavBar.h"

#include <QEvent>
#include <QFrame>
#include <QPushButton>
#include <QTabWidget>

namespace {

// The strip in pixels: the Help button's offset is the margin on both sides,
// Finish and Cancel stand one gap apart, the buttons sit below the etched line.
constexpr int kMargin = 10;
constexpr int kGap = 10;
constexpr int kTop = 10;
constexpr int kMinButtonWidth = 62;
constexpr int kMinButtonHeight = 22;

} // namespace

SSWizardNavBar::SSWizardNavBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SSWizardNavBar1"));
    // The order must match the Button enum: the position here is the array index and also the
    // number OnNavButton carries.
    const char* const captions[] = {"Help", "< Back", "Next >", "Finish", "Cancel"};
    for (int i = 0; i < 5; ++i) {
        m_cmdNav[i] = new QPushButton(QLatin1String(captions[i]), this);
        m_cmdNav[i]->setObjectName(QStringLiteral("cmdNav_%1").arg(i));
        connect(m_cmdNav[i], &QPushButton::clicked, this, [this, i] { cmdNav_Click(i); });
    }
    // Hidden at first, but buttonSize still measures it and layoutButtons still places it.
    m_cmdNav[Help]->hide();

    // Shadow over highlight: an etched separator above the buttons.
    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line2 = new QFrame(this);
    Line2->setObjectName(QStringLiteral("Line2"));
    for (QFrame* line : {Line1, Line2}) {
        // With no frame shape the line is a plain fill in its own Window colour, which paintLines
        // sets.
        line->setFrameShape(QFrame::NoFrame);
        line->setAutoFillBackground(true);
    }
    paintLines();

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layoutButtons();
}

QPushButton* SSWizardNavBar::cmdNav(int index) const
{
    // An index outside 0 to 4 gives nullptr, which EnableNavButton relies on to ignore it.
    return index >= 0 && index < 5 ? m_cmdNav[index] : nullptr;
}

void SSWizardNavBar::EnableNavButton(int index, bool enabled)
{
    if (QPushButton* b = cmdNav(index))
        b->setEnabled(enabled);
}

void SSWizardNavBar::SetTabControl(QObject* tabs)
{
    auto* tabWidget = qobject_cast<QTabWidget*>(tabs);
    if (!tabWidget)
        return;
    m_tabs = tabWidget;
    UpdateButtons();
}

void SSWizardNavBar::cmdNav_Click(int index)
{
    if (m_navigationMode == 0) {
        if (m_tabs)
            Navigate(index);
    } else if (m_navigationMode == 1) {
        emit OnNavButton(index);
    }
}

bool SSWizardNavBar::tabAvailable(int index) const
{
    return m_tabs && m_tabs->isTabVisible(index) && m_tabs->isTabEnabled(index);
}

void SSWizardNavBar::Navigate(int index)
{
    if (index == Help || index == Finish || index == Cancel) {
        emit OnNavButton(index);
        return;
    }
    // The neighbouring page that can be shown; at either end the page stays.
    const int current = m_tabs->currentIndex();
    if (index == Back) {
        for (int i = current - 1; i >= 0; --i) {
            if (tabAvailable(i)) {
                m_tabs->setCurrentIndex(i);
                break;
            }
        }
    } else if (index == Next) {
        // Stops at the first page that can be shown: from page 1 with page 2 disabled, Next lands
        // on page 3.
        for (int i = current + 1; i < m_tabs->count(); ++i) {
            if (tabAvailable(i)) {
                m_tabs->setCurrentIndex(i);
                break;
            }
        }
    }
    UpdateButtons();
}

void SSWizardNavBar::UpdateButtons()
{
    if (!m_tabs)
        return;
    const int current = m_tabs->currentIndex();
    bool before = false;
    for (int i = current - 1; i >= 0 && !before; --i)
        before = tabAvailable(i);
    bool after = false;
    for (int i = current + 1; i < m_tabs->count() && !after; ++i)
        after = tabAvailable(i);
    m_cmdNav[Back]->setEnabled(before);
    m_cmdNav[Next]->setEnabled(after);
    // Finish opens once no later page can be shown, so hidden or disabled pages at the end do not
    // hold it back.
    m_cmdNav[Finish]->setEnabled(!after);
}

QSize SSWizardNavBar::buttonSize() const
{
    int width = kMinButtonWidth;
    int height = kMinButtonHeight;
    // The widest and the tallest hint set one common size, never below 62 by 22.
    for (QPushButton* b : m_cmdNav) {
        const QSize hint = b->sizeHint();
        width = qMax(width, hint.width());
        height = qMax(height, hint.height());
    }
    return {width, height};
}

QSize SSWizardNavBar::sizeHint() const
{
    const QSize button = buttonSize();
    // Room for four buttons, without Help: at the minimum button size 2 * 10 + 4 * 62 + 2 * 10 =
    // 288 wide and 10 + 22 + 10 = 42 high.
    return {2 * kMargin + 4 * button.width() + 2 * kGap, kTop + button.height() + kMargin};
}

QSize SSWizardNavBar::minimumSizeHint() const
{
    return sizeHint();
}

void SSWizardNavBar::layoutButtons()
{
    const QSize button = buttonSize();
    const int w = button.width();
    const int h = button.height();
    m_cmdNav[Help]->setGeometry(kMargin, kTop, w, h);
    // Placed from the right edge inwards, so spare width opens up beside Help. At width 400 with
    // buttons 62 wide, Cancel starts at 328, Finish at 256, Next at 184 and Back at 122.
    const int cancel = width() - kMargin - w;
    const int finish = cancel - kGap - w;
    const int next = finish - kGap - w;
    // Back touches Next, as a pair.
    const int back = next - w;
    m_cmdNav[Cancel]->setGeometry(cancel, kTop, w, h);
    m_cmdNav[Finish]->setGeometry(finish, kTop, w, h);
    m_cmdNav[Next]->setGeometry(next, kTop, w, h);
    m_cmdNav[Back]->setGeometry(back, kTop, w, h);
    const int lineWidth = qMax(0, width() - 2 * kMargin);
    Line1->setGeometry(kMargin, 2, lineWidth, 1);
    Line2->setGeometry(kMargin, 3, lineWidth, 1);
}

void SSWizardNavBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void SSWizardNavBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintLines();
    // New fonts or styles change the size hints. The parent layout is told to ask again, and the
    // buttons are placed here too because an unchanged bar size brings no resize event.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        layoutButtons();
    }
}

void SSWizardNavBar::paintLines()
{
    // The colours are copied from the bar's palette, so they go stale until this runs again after
    // a palette or style change.
    QPalette shadow = Line1->palette();
    shadow.setColor(QPalette::Window, palette().color(QPalette::Dark));
    Line1->setPalette(shadow);
    QPalette light = Line2->palette();
    light.setColor(QPalette::Window, palette().color(QPalette::Light));
    Line2->setPalette(light);
}
