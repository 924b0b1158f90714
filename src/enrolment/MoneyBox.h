#pragma once
// The amount boxes of the enrolment screens: money typed with the locale's decimal separator
// and read with its grouping, shown with two decimals, never anything but a number.
#include "core/Currency.h"

class QKeyEvent;
class QLineEdit;
class QString;
class QWidget;

// What a key typed into an amount box does.
enum class MoneyKey {
    Accept, // a digit or the decimal separator that fits, or a key that edits or moves
    Drop,
    Enter,
};
// digitLimit: the characters the box may hold before a digit is refused (a selection is
// typed over); the separator is taken once, within 9 characters.
MoneyKey TypedMoneyKey(const QLineEdit& box, const QKeyEvent& key, int digitLimit = 9);
// The box's amount by the locale's rules; 0 for an empty box or one holding no amount.
Currency MoneyValue(const QLineEdit& box);
// The amount rounded to cents in the locale's form ("1,500.00").
QString MoneyText(Currency amount);
// A box for an amount (or, percent true, a percentage) that the program writes: no length
// limit cuts what it writes, since what the user types is held by the box's key handling
// (TypedMoneyKey's limits); an amount box is wide enough for LargestAmountDue in the locale's
// form. A paste (its keys, the context menu's Paste, the middle button) is typed into it a
// character at a time, so it meets that same handling; text is not dropped onto it.
QLineEdit* MakeAmountBox(QWidget* parent, const QString& name, bool percent = false);
// A box that shows a figure: locked (a click focuses it, its text can be selected and copied),
// out of the tab order, on the button face; an amount right-aligned.
void ShowAsFigure(QLineEdit* box, bool amount);
// A box holding no amount (or a negative one) is reset to "0.00" (its text when the focus leaves).
void ResetIfNoMoney(QLineEdit& box);
