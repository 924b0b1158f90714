#include "platform/dialogs/Dialogs.h"

#include "platform/dialogs/Unanswered.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace dlg {

namespace {
Responder* g_responder = nullptr;
UnansweredHandler g_unanswered;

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

int showModal(QDialog* dialog)
{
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
    if (Responder* r = Responder::current())
        return r->takeFile({QStringLiteral("open"), caption, dir, 0});
    if (unanswered({QStringLiteral("open"), caption, dir, 0}))
        return QString();
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    if (Responder* r = Responder::current())
        return r->takeFile({QStringLiteral("save"), caption, dir, 0});
    if (unanswered({QStringLiteral("save"), caption, dir, 0}))
        return QString();
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QColor colour(QWidget* parent, const QColor& initial, const QString& caption)
{
    if (Responder* r = Responder::current())
        return r->takeColour({QStringLiteral("colour"), caption, initial.name(), 0});
    if (unanswered({QStringLiteral("colour"), caption, initial.name(), 0}))
        return QColor();
    return QColorDialog::getColor(initial, parent, caption);
}

} // namespace dlg
