/*
 * Decides which keys a score box takes and turns its text into a fixed-point value. TypedScoreKey
 * judges a key press before the box changes, while ScoreValue and ResetIfNoScore check the
 * finished text, which can also arrive without typing.
 */
#include "awards/ScoreBox.h"

#include <QKeyEvent>
#include <QLineEdit>

ScoreKey TypedScoreKey(const QLineEdit& box, const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        return ScoreKey::Enter;
    if (key.text().isEmpty() || key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete
        || key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab || key.key() == Qt::Key_Escape
        || key.matches(QKeySequence::SelectAll) || key.matches(QKeySequence::Copy))
        return ScoreKey::Accept;
    const QString typed = key.text();
    // Selected text will be replaced by the key, so it does not count: nine characters with two
    // selected leave room.
    const qsizetype held = box.text().size() - box.selectedText().size();
    if (held >= 9)
        return ScoreKey::Drop;
    if (typed.size() == 1 && typed[0] >= u'0' && typed[0] <= u'9')
        return ScoreKey::Accept;
    if (typed == QLatin1String(".")) {
        // The point is tested against what remains after the replacement: in "62.5" with ".5"
        // selected, "62" is kept and a new point fits. Without a selection selectionStart is -1,
        // so 0 is used.
        const QString kept = box.text().remove(box.selectionStart() < 0 ? 0 : box.selectionStart(),
                                               box.selectedText().size());
        return kept.contains(QLatin1Char('.')) ? ScoreKey::Drop : ScoreKey::Accept;
    }
    return ScoreKey::Drop;
}

Currency ScoreValue(const QLineEdit& box, bool* ok)
{
    bool good = false;
    const Currency value = Currency::fromText(box.text(), &good);
    // A negative number parses but is refused here, so callers get ok false and zero.
    good = good && value >= Currency();
    if (ok)
        *ok = good;
    return good ? value : Currency();
}

Currency ScoreOf(const QString& text)
{
    bool ok = false;
    const Currency value = Currency::fromText(text, &ok);
    return ok ? value : Currency();
}

void ResetIfNoScore(QLineEdit& box, const QString& fallback)
{
    bool ok = false;
    ScoreValue(box, &ok);
    if (!ok)
        box.setText(fallback);
}
