#pragma once
// The keys of the event trees' nodes (the course editor's, an event run's): made and read here
// alone, so every screen and the save agree on them.
#include <QList>
#include <QString>
#include <QStringView>

namespace restree {

// A top-level node "?" n (an event, or a run's root "?0"); under it the groups "A", "F", "S"
// and "V" followed by n; items hold ";" and end in n: "A" contact, "F" facility, "V" venue,
// "R" role (under the staff group), "S" contact ";" role (under its role).
struct NodeKey {
    enum class Kind { None, Event, Group, Attendance, Facility, Venue, Role, Staff };
    Kind kind = Kind::None;
    qint32 ref = 0;     // the item's record: a contact, facility, venue or role type
    qint32 roleRef = 0; // a staff booking's role
    qint32 eventRef = 0;
    QChar groupLetter; // a group's letter

    static NodeKey event(qint32 eventRef) { return {Kind::Event, 0, 0, eventRef, {}}; }
    // The group of letter ('A', 'F', 'S', 'V') under an event.
    static NodeKey group(QChar letter, qint32 eventRef);
    static NodeKey attendance(qint32 contactRef, qint32 eventRef)
    {
        return {Kind::Attendance, contactRef, 0, eventRef, {}};
    }
    static NodeKey role(qint32 roleTypeRef, qint32 eventRef) { return {Kind::Role, roleTypeRef, 0, eventRef, {}}; }
    static NodeKey staff(qint32 contactRef, qint32 roleTypeRef, qint32 eventRef)
    {
        return {Kind::Staff, contactRef, roleTypeRef, eventRef, {}};
    }
    // A facility ('F'), venue ('V') or attendee ('A') under its event.
    static NodeKey item(QChar letter, qint32 ref, qint32 eventRef);
    // A key read back; Kind::None for a key of no such form (a group letter unknown, a staff
    // key without its role).
    static NodeKey parse(QStringView key);

    QChar letter() const;
    // A record under a group: the key holds ";".
    bool isItem() const { return kind >= Kind::Attendance; }
    bool isBooking() const { return kind == Kind::Facility || kind == Kind::Venue || kind == Kind::Staff; }
    // The longest key: a letter, three numbers with their signs and two ";".
    static constexpr qsizetype kMaxSize = 1 + 3 * 11 + 2;
    // Written at out (room for kMaxSize); gives its length. Thousands of keys are written into
    // one buffer without a text of each.
    qsizetype writeTo(char16_t* out) const;
    // Appended to out.
    void writeTo(QString& out) const;
    QString text() const;
    // The key of the group an item hangs under (a staff member under their role).
    NodeKey parentKey() const;
};

// The attendance keys of contact after contact at the same events, each part written once: a
// course's tree holds one for each student and event.
class AttendanceKeys {
public:
    explicit AttendanceKeys(const QList<qint32>& eventRefs);
    void setContact(qint32 contactRef);
    // The contact's key at the event at that place of the list.
    QStringView at(qsizetype event);
    // The same written at out (room for NodeKey::kMaxSize); gives its end.
    char16_t* writeAt(qsizetype event, char16_t* out) const;

private:
    // Copied whole, whatever part of them is used: a few wide moves a key, not a loop.
    static constexpr qsizetype kPrefixRoom = 16; // the letter, the contact and ";"
    static constexpr qsizetype kDigitsRoom = 12; // the event's number with its sign
    static_assert(1 + 11 + 1 <= kPrefixRoom && kPrefixRoom <= NodeKey::kMaxSize);
    static_assert(1 + 11 + 1 + kDigitsRoom <= NodeKey::kMaxSize);
    struct EventDigits {
        char16_t text[kDigitsRoom];
        qsizetype size;
    };
    QList<EventDigits> m_events; // each event's number as a key writes it
    char16_t m_text[NodeKey::kMaxSize] = {};
    qsizetype m_eventAt = 0;
};

} // namespace restree
