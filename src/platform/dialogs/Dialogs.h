#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

// Every message box, input box, file and colour dialog and modal show of the program
// goes through here, so that tests can answer them.
namespace dlg {

// Button sets and icons, combined by adding, as the screens' texts expect.
enum Style {
    OkOnly = 0,
    OkCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    DefaultButton2 = 256,
    DefaultButton3 = 512,
};
enum Answer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

QString defaultTitle(); // "Tolvenbrook"

// Shows a message box and returns the answer's code.
int messageBox(const QString& text, int style = OkOnly, const QString& title = QString());
// Asks for one line of text; returns the default's untouched text when cancelled as empty.
QString inputBox(const QString& prompt, const QString& title = QString(), const QString& defaultText = QString(),
                 bool* ok = nullptr);
// A window shown while a mouse press is being handed out (by the focus change the press
// makes: a look-up as a box is left) takes that press's release, and the button the press
// then reaches would stay down, its click lost. Called as the last question closes with the
// work going on (Retry): where it took a press, the press, on reaching a button with the mouse
// button already up, clicks it as the person meant.
void finishClickAWindowTook();
// The same for a window of its own (the progress window): whether one shown now takes a
// press, and, as it closes with the work going on, that press finished.
bool windowTakesPress();
void finishTakenPress(bool taken);
// Shows a dialog modal and returns its result code; it opens fitted (fitToScreen).
int showModal(QDialog* dialog);
// Makes a window's texts show whole before it opens: tab bars show every title (no eliding,
// no scroll arrows), headings are never narrower than their text, drop-down lists are as wide
// as their longest entry (a list of thousands as its shown one), a text box too narrow for
// its value shows it as its tip; the window is at least its layout's size hint, once shown
// wide enough for its lists' columns, and no bigger than the screen's free area, which it
// stays inside; it widens again as its lists fill or show on another tab, while the screen
// has room. A size the user gave it stays if larger.
void fitToScreen(QWidget* window);
// A box widened for its text beyond its usual width holds that width in this property: a
// window wider than the screen narrows its widest such boxes back towards it (their texts read
// from their tips) before it opens.
inline constexpr char kUsualWidth[] = "tbUsualWidth";
// All but the window's size, for a window whose size another owner sets (a child window).
void fitContents(QWidget* window);
// A child window shown in its area (the main window's): it widens for its lists' columns, then
// and as they fill, as far as that area allows, as a window does on the screen.
void fitChildWindow(QWidget* child);
// A window whose size its owner has since set (the main window's tiling) keeps it as its lists
// fill.
void keepSize(QWidget* window);
// File and colour dialogs; an empty result (or invalid colour) means cancelled.
QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QColor colour(QWidget* parent, const QColor& initial, const QString& caption = QString());

// What was asked, as a test sees it.
struct Asked {
    QString kind; // "message", "input", "modal", "open", "save", "colour"
    QString title;
    QString text;
    int style = 0;
};

// Installed by tests: answers instead of the user. One at a time; the last installed wins.
class Responder {
public:
    Responder();
    virtual ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    // Queued answers, taken in order; with none queued a message box gets its first button
    // (Abort or Cancel where it offers Retry, so nothing retries for ever).
    void answerMessage(int answer)
    {
        m_messageAnswers.append([answer](const Asked&) { return answer; });
    }
    // An answer given when the message is shown, for a test that must act in between.
    void answerMessageWith(std::function<int(const Asked&)> answer) { m_messageAnswers.append(std::move(answer)); }
    void answerInput(const QString& text, bool ok = true) { m_inputAnswers.append({text, ok}); }
    void answerFile(const QString& path) { m_fileAnswers.append(path); }
    void answerColour(const QColor& c) { m_colourAnswers.append(c); }
    // Runs when a dialog of that object name is shown modal; it must close the dialog.
    // Without a handler the dialog is rejected at once.
    void onModal(const QString& objectName, std::function<void(QDialog*)> handler)
    {
        m_modalHandlers.append({objectName, std::move(handler)});
    }

    // Presses Cancel of the progress window (Progress.h) when its bar reaches value; the
    // next progress window shown takes it.
    void cancelProgressAt(int value) { m_cancelProgressAt = value; }
    int cancelProgressAt() const { return m_cancelProgressAt; }
    // Called by the progress window when it is shown (kind "progress", its title and label).
    void noteProgress(const Asked& a) { m_asked.append(a); }

    const QList<Asked>& asked() const { return m_asked; }
    QList<Asked> messages() const;
    QStringList messageTexts() const;
    void clear() { m_asked.clear(); }

    // Called by the dialogs functions.
    int takeMessage(const Asked& a);
    QString takeInput(const Asked& a, bool* ok);
    QString takeFile(const Asked& a);
    QColor takeColour(const Asked& a);
    void handleModal(QDialog* dialog);

    static Responder* current();

private:
    Responder* m_previous = nullptr;
    QList<Asked> m_asked;
    QList<std::function<int(const Asked&)>> m_messageAnswers;
    QList<QPair<QString, bool>> m_inputAnswers;
    QStringList m_fileAnswers;
    QList<QColor> m_colourAnswers;
    QList<QPair<QString, std::function<void(QDialog*)>>> m_modalHandlers;
    int m_cancelProgressAt = -1;
};

} // namespace dlg
