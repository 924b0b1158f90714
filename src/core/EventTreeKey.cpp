/*
 * Converts tree nodes to text keys and back. The writing side builds a key from a letter and
 * numbers through putNumber, and parse takes the same form apart through numberFrom, so a change
 * to the form has to be made in both. AttendanceKeys makes the attendance keys in bulk: it keeps
 * each event's digits ready and joins them to the prefix of the contact last given to setContact.
 */
#include "core/EventTreeKey.h"

#include <algorithm>
#include <cstring>

namespace restree {

namespace {

// Writes n at out and gives the place after it. Its digits are counted first and written in
// place: keys are written for every node of a tree of many thousands.
char16_t* putNumber(char16_t* out, qint32 n)
{
    // Negated as unsigned, because -2147483648 has no positive qint32; this way it gives
    // 2147483648 without overflow.
    quint32 rest = n < 0 ? 0u - quint32(n) : quint32(n);
    if (n < 0)
        *out++ = u'-';
    // Starts at 1 so that 0 still gets its one digit. For 305 the count is 3, and the digits are
    // then filled in from the back: 5, 0, 3.
    int digits = 1;
    for (quint32 left = rest; left >= 10; left /= 10)
        ++digits;
    char16_t* const end = out + digits;
    char16_t* at = end;
    do {
        *--at = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    return end;
}

// The number starting at from, with its sign, up to the first character that is no digit;
// ok false when none starts there.
qint32 numberFrom(QStringView key, qsizetype from, qsizetype* end = nullptr, bool* ok = nullptr)
{
    qsizetype i = from;
    const bool negative = i < key.size() && key.at(i) == QLatin1Char('-');
    if (negative)
        ++i;
    const qsizetype digitsFrom = i;
    qint64 value = 0;
    // The loop stops once the value passes 2147483647, so a long run of digits cannot overflow the
    // qint64; ok is then false.
    while (i < key.size() && key.at(i).isDigit() && value <= 0x7fffffff) {
        value = value * 10 + (key.at(i).unicode() - u'0');
        ++i;
    }
    if (end)
        *end = i;
    if (ok)
        *ok = i > digitsFrom && value <= 0x7fffffff;
    return qint32(negative ? -value : value);
}

NodeKey::Kind itemKind(QChar letter)
{
    switch (letter.unicode()) {
    case 'A': return NodeKey::Kind::Attendance;
    case 'F': return NodeKey::Kind::Facility;
    case 'V': return NodeKey::Kind::Venue;
    case 'R': return NodeKey::Kind::Role;
    case 'S': return NodeKey::Kind::Staff;
    default: return NodeKey::Kind::None;
    }
}

} // namespace

NodeKey NodeKey::group(QChar letter, qint32 eventRef)
{
    return {Kind::Group, 0, 0, eventRef, letter};
}

NodeKey NodeKey::item(QChar letter, qint32 ref, qint32 eventRef)
{
    return {itemKind(letter), ref, 0, eventRef, {}};
}

NodeKey NodeKey::parse(QStringView key)
{
    if (key.isEmpty())
        return {};
    const QChar letter = key.at(0);
    qsizetype end = 0;
    bool ok = false;
    const qint32 first = numberFrom(key, 1, &end, &ok);
    // Handled before itemKind, which does not know "?" and would have the key refused.
    if (letter == QLatin1Char('?'))
        return ok && end == key.size() ? event(first) : NodeKey{};
    const Kind kind = itemKind(letter);
    if (kind == Kind::None || !ok)
        return {};
    // One number alone names a group, as in "F7". "R7" is refused because roles hang under the
    // staff group, "S7".
    if (end == key.size())
        return kind == Kind::Role ? NodeKey{} : group(letter, first);
    if (key.at(end) != QLatin1Char(';'))
        return {};
    const qint32 second = numberFrom(key, end + 1, &end, &ok);
    if (!ok)
        return {};
    // "F12;7" gives facility 12 at event 7; anything left after the second number makes the key
    // invalid.
    if (kind != Kind::Staff)
        return end == key.size() ? NodeKey{kind, first, 0, second, {}} : NodeKey{};
    if (end >= key.size() || key.at(end) != QLatin1Char(';'))
        return {};
    const qint32 third = numberFrom(key, end + 1, &end, &ok);
    return ok && end == key.size() ? staff(first, second, third) : NodeKey{};
}

QChar NodeKey::letter() const
{
    switch (kind) {
    case Kind::Event: return QLatin1Char('?');
    case Kind::Group: return groupLetter;
    case Kind::Attendance: return QLatin1Char('A');
    case Kind::Facility: return QLatin1Char('F');
    case Kind::Venue: return QLatin1Char('V');
    case Kind::Role: return QLatin1Char('R');
    case Kind::Staff: return QLatin1Char('S');
    case Kind::None: break;
    }
    return {};
}

qsizetype NodeKey::writeTo(char16_t* const begin) const
{
    if (kind == Kind::None)
        return 0;
    char16_t* end = begin;
    *end++ = letter().unicode();
    if (kind == Kind::Event || kind == Kind::Group) {
        end = putNumber(end, eventRef);
    } else {
        end = putNumber(end, ref);
        *end++ = u';';
        if (kind == Kind::Staff) {
            end = putNumber(end, roleRef);
            *end++ = u';';
        }
        end = putNumber(end, eventRef);
    }
    return end - begin;
}

void NodeKey::writeTo(QString& out) const
{
    char16_t key[kMaxSize];
    out.append(QStringView(key, writeTo(key)));
}

QString NodeKey::text() const
{
    QString out;
    writeTo(out);
    return out;
}

AttendanceKeys::AttendanceKeys(const QList<qint32>& eventRefs)
{
    m_events.reserve(eventRefs.size());
    for (const qint32 eventRef : eventRefs) {
        // Zeroed because the whole array is copied later, however few digits the number has.
        EventDigits digits{};
        digits.size = putNumber(digits.text, eventRef) - digits.text;
        m_events.append(digits);
    }
    // Puts a valid prefix in m_text from the start, so that a key can be read even before the
    // first setContact.
    setContact(0);
}

void AttendanceKeys::setContact(qint32 contactRef)
{
    // The contact's part is that of its key at any event.
    m_eventAt = NodeKey::attendance(contactRef, 0).writeTo(m_text) - 1;
}

char16_t* AttendanceKeys::writeAt(qsizetype event, char16_t* out) const
{
    // Copies a fixed 16 characters, which may include old digits after the prefix; the event's
    // digits overwrite them or they lie beyond the returned end. Characters past that end are
    // therefore written too, so keys packed into one buffer must be written front to back.
    std::memcpy(out, m_text, sizeof(char16_t) * kPrefixRoom);
    out += m_eventAt;
    const EventDigits& digits = m_events.at(event);
    std::memcpy(out, digits.text, sizeof digits.text);
    return out + digits.size;
}

// The view points into m_text, so it holds this key only until the next call of at or setContact.
QStringView AttendanceKeys::at(qsizetype event)
{
    const EventDigits& digits = m_events.at(event);
    std::memcpy(m_text + m_eventAt, digits.text, sizeof digits.text);
    return QStringView(m_text, m_eventAt + digits.size);
}

NodeKey NodeKey::parentKey() const
{
    // Following the parents ends at Kind::None: "S3;8;7" leads to "R8;7", then "S7", then "?7",
    // which has no parent.
    switch (kind) {
    case Kind::Group: return event(eventRef);
    case Kind::Staff: return role(roleRef, eventRef);
    case Kind::Role: return group(QLatin1Char('S'), eventRef);
    case Kind::Attendance:
    case Kind::Facility:
    case Kind::Venue: return group(letter(), eventRef);
    case Kind::Event:
    case Kind::None: break;
    }
    return {};
}

} // namespace restree
