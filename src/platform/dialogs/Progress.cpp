/*
 * Runs a modal progress window for a job that works on the same thread and reports through step()
 * or setValue(). Each report stores the value, redraws the bar if it moved enough, and at
 * intervals handles pending events, which is how a press of Cancel gets in. Cancelling only sets a
 * flag that the next return value carries back; the window stays up until the Progress object is
 * destroyed.
 */
#include "platform/dialogs/Progress.h"

#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace dlg {

namespace {

// Escape and the close box cancel the job rather than hide its window.
class ProgressWindow : public QDialog {
public:
    using QDialog::QDialog;
    std::function<void()> onCancel;

protected:
    // The base reject() is left uncalled, since it would hide the dialog while the job still runs.
    void reject() override
    {
        if (onCancel)
            onCancel();
    }
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        reject();
    }
};

// Often enough for Cancel to answer at once, seldom enough to cost nothing on long jobs.
constexpr qint64 kEventInterval = 50;

} // namespace

struct Progress::Impl {
    std::unique_ptr<ProgressWindow> window;
    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancelBtn = nullptr;
    // The caller owns this bar, so the pointer turns null if the bar is destroyed during the job.
    QPointer<QProgressBar> mirror;
    QElapsedTimer sinceEvents;
    int value = 0;
    int maximum = 0;
    int lastShown = -1;
    bool cancelled = false;
    bool tookPress = false;

    // A bar moves visibly once in a thousandth at most; between those moves a job of
    // millions of steps leaves it alone, as the bar's own check measures its text each time.
    void showValue(bool always = false)
    {
        const int shown = maximum > 0 ? qMin(value, maximum) : 0;
        const int stride = maximum / 1000;
        // With a maximum of 250000 the stride is 250: after 1000 was drawn, 1249 is skipped and
        // 1250 drawn. Below 2000 the stride is at most 1 and every call draws. Zero and the
        // maximum are always drawn, so the bar can't stop short of its end.
        if (!always && stride > 1 && shown != 0 && shown != maximum && lastShown >= 0
            && qAbs(shown - lastShown) < stride)
            return;
        lastShown = shown;
        bar->setValue(shown);
        if (mirror)
            mirror->setValue(shown);
    }
};

Progress::Progress(const QString& title, const QString& label, int maximum, QWidget* parent, QProgressBar* mirror)
    : d(std::make_unique<Impl>())
{
    // Asked before the window is shown, because showing it is what takes the press.
    d->tookPress = windowTakesPress();
    d->window = std::make_unique<ProgressWindow>(parent);
    QDialog* w = d->window.get();
    w->setObjectName(QStringLiteral("ProgressDialog"));
    w->setWindowTitle(title.isEmpty() ? defaultTitle() : title);
    w->setWindowModality(Qt::ApplicationModal);
    d->window->onCancel = [this] { cancel(); };

    d->label = new QLabel(label, w);
    d->label->setObjectName(QStringLiteral("LabelText"));
    d->bar = new QProgressBar(w);
    d->bar->setObjectName(QStringLiteral("ProgressBar"));
    d->bar->setAccessibleName(QStringLiteral("Progress"));
    d->bar->setMinimumWidth(280);
    d->cancelBtn = new QPushButton(QStringLiteral("Cancel"), w);
    d->cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    QObject::connect(d->cancelBtn, &QPushButton::clicked, w, [this] { cancel(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(d->cancelBtn);
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(d->label);
    layout->addWidget(d->bar);
    layout->addLayout(buttons);

    d->mirror = mirror;
    // Needs both bars in place, as it sets their range and draws the first value.
    setMaximum(maximum);
    if (Responder* r = Responder::current())
        r->noteProgress({QStringLiteral("progress"), w->windowTitle(), label, 0});
    w->show();
}

Progress::~Progress()
{
    d->window->onCancel = nullptr;
    d->window->hide();
    // After a cancel the work doesn't go on, so the taken press is dropped.
    if (!d->cancelled)
        finishTakenPress(d->tookPress);
}

void Progress::setLabel(const QString& label)
{
    d->label->setText(label);
}

void Progress::setMaximum(int maximum)
{
    d->maximum = maximum;
    d->bar->setRange(0, qMax(maximum, 0));
    if (d->mirror)
        d->mirror->setRange(0, qMax(maximum, 0));
    d->showValue(true);
}

int Progress::maximum() const
{
    return d->maximum;
}

int Progress::value() const
{
    return d->value;
}

bool Progress::step(int count)
{
    return setValue(d->value + count);
}

bool Progress::setValue(int value)
{
    d->value = value;
    d->showValue();
    if (Responder* r = Responder::current()) {
        // A step may jump past the chosen value, hence the comparison; resetting to -1 spares the
        // next window.
        if (r->cancelProgressAt() >= 0 && value >= r->cancelProgressAt()) {
            r->cancelProgressAt(-1);
            cancel();
        }
    }
    // The timer is invalid until first started, so the first call handles events at once.
    if (!d->sinceEvents.isValid() || d->sinceEvents.elapsed() >= kEventInterval) {
        QApplication::processEvents();
        d->sinceEvents.start();
    }
    return !d->cancelled;
}

bool Progress::cancelled() const
{
    return d->cancelled;
}

void Progress::cancel()
{
    d->cancelled = true;
    d->cancelBtn->setEnabled(false);
}

} // namespace dlg
