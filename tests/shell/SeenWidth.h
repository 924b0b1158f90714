// What a person sees of a widget's text, for the screen tests that fail on a cut text.
#pragma once

#include <QFontMetrics>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <algorithm>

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

// The text as drawn: "&&" is an ampersand, a single "&" marks the mnemonic and takes no room.
inline QString shownText(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                out += u'&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// The width of the widest line of a text.
inline int textWidth(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : shownText(text).split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// A text shown cut, as a failing test names it.
inline QString cutText(const QWidget* w, const QString& text, int needed, int got)
{
    return QStringLiteral("%1 \"%2\": needs %3 px, shows %4").arg(w->objectName(), text).arg(needed).arg(got);
}

} // namespace shelltest
