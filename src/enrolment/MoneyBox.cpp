#include "enrolment/MoneyBox.h"

#include "core/FormSupport.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// Sends each character of a text to the box as a key, through every filter of the box.
void typeInto(QLineEdit& box, const QString& text)
{
    for (const QChar c : text) {
        const bool plain = c.unicode() > 0x20 && c.unicode() < 0x7F;
        QKeyEvent press(QEvent::KeyPress, plain ? c.toUpper().unicode() : int(Qt::Key_unknown), Qt::NoModifier,
                        QString(c));
        QCoreApplication::sendEvent(&box, &press);
    }
}

// Turns every way of pasting into an amount box into typing. The screens' key handling runs
// before this filter (installed first, it is asked last) and lets the paste keys through.
class PasteAsTyping : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (!box)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
                return false;
            if (!box->isReadOnly())
                typeInto(*box, QGuiApplication::clipboard()->text());
            return true;
        case QEvent::ContextMenu: {
            QMenu* menu = box->createStandardContextMenu();
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // The menu's Paste is the action wired to the box's paste slot (by name, as Qt wires it).
            for (QAction* action : menu->actions())
                if (disconnect(action, SIGNAL(triggered()), box, SLOT(paste())))
                    connect(action, &QAction::triggered, box,
                            [box] { typeInto(*box, QGuiApplication::clipboard()->text()); });
            menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton
                || !QGuiApplication::clipboard()->supportsSelection())
                return false;
            if (!box->isReadOnly()) {
                box->deselect();
                typeInto(*box, QGuiApplication::clipboard()->text(QClipboard::Selection));
            }
            return true;
        default: return false;
        }
    }
};

} // namespace

MoneyKey TypedMoneyKey(const QLineEdit& box, const QKeyEvent& key, int digitLimit)
{
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        return MoneyKey::Enter;
    // A paste is typed into the box after this (MakeAmountBox).
    if (key.text().isEmpty() || key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete
        || key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab || key.key() == Qt::Key_Escape
        || key.matches(QKeySequence::SelectAll) || key.matches(QKeySequence::Copy) || key.matches(QKeySequence::Paste))
        return MoneyKey::Accept;
    const QString typed = key.text();
    const qsizetype held = box.text().size() - box.selectedText().size();
    if (typed.size() == 1 && typed[0] >= u'0' && typed[0] <= u'9')
        return held < digitLimit ? MoneyKey::Accept : MoneyKey::Drop;
    const QString point = QLocale().decimalPoint();
    if (typed == point) {
        const QString kept = box.text().remove(box.selectionStart() < 0 ? 0 : box.selectionStart(),
                                               box.selectedText().size());
        return held < 9 && !kept.contains(point) ? MoneyKey::Accept : MoneyKey::Drop;
    }
    return MoneyKey::Drop;
}

Currency MoneyValue(const QLineEdit& box)
{
    bool ok = false;
    const Currency value = Currency::fromLocaleText(box.text(), &ok);
    return ok ? value : Currency();
}

QString MoneyText(Currency amount)
{
    return amount.rounded(2).toLocaleText(2);
}

QLineEdit* MakeAmountBox(QWidget* parent, const QString& name, bool percent)
{
    // QLineEdit's own limit would cut the program's text as well as the user's.
    QLineEdit* box = MakeTextBox(parent, name, UnlimitedTyping());
    static auto* const pastes = new PasteAsTyping(qApp);
    box->installEventFilter(pastes);
    box->setAcceptDrops(false);
    if (percent)
        return box;
    // As QLineEdit sizes itself, for the widest amount instead of its seventeen x's.
    const QFontMetrics fm = box->fontMetrics();
    const QMargins margins = box->textMargins();
    const int sideMargins = 2 * 2;
    const QSize text(fm.horizontalAdvance(MoneyText(LargestAmountDue())) + sideMargins + margins.left()
                         + margins.right(),
                     fm.height());
    QStyleOptionFrame option;
    option.initFrom(box);
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    box->setMinimumWidth(box->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, box).width());
    return box;
}

void ShowAsFigure(QLineEdit* box, bool amount)
{
    // Locked, yet a click gives it the focus, so its text can be selected and copied.
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    box->setPalette(p);
    if (amount)
        box->setAlignment(Qt::AlignRight);
}

void ResetIfNoMoney(QLineEdit& box)
{
    bool ok = false;
    const Currency value = Currency::fromLocaleText(box.text(), &ok);
    // No key types a minus sign; a pasted one is no amount either.
    if (!ok || value < Currency() || box.text().trimmed().isEmpty())
        box.setText(MoneyText(Currency()));
}
