#pragma once
#include <QString>
#include <memory>

class QProgressBar;
class QWidget;

namespace dlg {

// The one progress window of the program's long jobs (reports, exports, imports), run on the
// one thread: a title, a line of text, a bar and a Cancel button. While it is shown it is
// application-modal, so the only thing the user can do meanwhile is press Cancel (or Escape,
// or close it), and step() lets that press through.
//
//   dlg::Progress progress("Report Wizard", "Processing Report", rows, this, ProgBar);
//   while (...) { ...; if (!progress.step()) return cancelled; }
//
// A test presses Cancel by dlg::Responder::cancelProgressAt(n), or by clicking the button
// "CancelBtn" of the dialog named "ProgressDialog" from a timer.
class Progress {
public:
    // Shows the window at once. mirror, when given, is a bar of the caller's own (a wizard's
    // last page) that follows the same value and maximum.
    Progress(const QString& title, const QString& label, int maximum, QWidget* parent = nullptr,
             QProgressBar* mirror = nullptr);
    // Closes the window.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void setLabel(const QString& label);
    // A maximum of 0 or less shows a busy bar.
    void setMaximum(int maximum);
    int maximum() const;
    int value() const;

    // Moves the bar on by count (or to value), lets pending events through now and then,
    // and returns false once Cancel has been pressed: the caller stops and keeps nothing.
    bool step(int count = 1);
    bool setValue(int value);
    bool cancelled() const;
    // What the Cancel button does.
    void cancel();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace dlg
