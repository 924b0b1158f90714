#pragma once
// The threshold and result boxes of the assessment screens: digits and one "." in every
// locale, at most nine characters typed, read as fixed-point so that a result equal to a
// threshold reaches it.
#include "core/Currency.h"

class QKeyEvent;
class QLineEdit;

enum class ScoreKey {
    Accept, // a digit or the point that fits, or a key that edits or moves
    Drop,
    Enter,
};
ScoreKey TypedScoreKey(const QLineEdit& box, const QKeyEvent& key);
// The box's value; ok false for an empty text or one that is no plain number.
Currency ScoreValue(const QLineEdit& box, bool* ok = nullptr);
// A result or threshold column's text as a value (0 for none), and back as shown ("62.5").
Currency ScoreOf(const QString& text);
// Sets the box to fallback when it holds no plain number (a minus sign included).
void ResetIfNoScore(QLineEdit& box, const QString& fallback);
