// What a person sees of a widget's text, for the screen tests that fail on a cut text.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

namespace shelltest {

// The part of a widget a person can see: its rect cut by every parent up to the window.
inline int seenWidth(const QWidget* w, const QRect& part)
{
    QRect seen = part;
    QPoint offset;
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        offset += p->pos();
        seen &= p->parentWidget()->rect().translated(-offset);
    }
    return seen.isValid() ? seen.width() : 0;
}

// A text shown cut, as a failing test names it.
inline QString cutText(const QWidget* w, const QString& text, int needed, int got)
{
    return QStringLiteral("%1 \"%2\": needs %3 px, shows %4").arg(w->objectName(), text).arg(needed).arg(got);
}

} // namespace shelltest
