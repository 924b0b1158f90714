#include "core/EventTreeKey.h"

#include <gtest/gtest.h>
#include <limits>

using restree::NodeKey;
using Kind = restree::NodeKey::Kind;

namespace {

struct KeyCase {
    const char* text;
    NodeKey key;
    const char* parent; // "" for none
};

// Every form a tree holds, read back to the same record and written back to the same text.
TEST(EventTreeKey, ReadsAndWritesEveryForm)
{
    const KeyCase cases[] = {
        {"?12", NodeKey::event(12), ""},
        {"?0", NodeKey::event(0), ""},
        {"A12", NodeKey::group(QLatin1Char('A'), 12), "?12"},
        {"S0", NodeKey::group(QLatin1Char('S'), 0), "?0"},
        {"A5;12", NodeKey::attendance(5, 12), "A12"},
        {"F7;12", NodeKey::item(QLatin1Char('F'), 7, 12), "F12"},
        {"V9;12", NodeKey::item(QLatin1Char('V'), 9, 12), "V12"},
        {"R3;12", NodeKey::role(3, 12), "S12"},
        {"S44;3;12", NodeKey::staff(44, 3, 12), "R3;12"},
        // A place to be appointed has no contact: its key holds a negative number.
        {"S-2;3;12", NodeKey::staff(-2, 3, 12), "R3;12"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.text);
        const NodeKey read = NodeKey::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(read.kind, c.key.kind);
        EXPECT_EQ(read.ref, c.key.ref);
        EXPECT_EQ(read.roleRef, c.key.roleRef);
        EXPECT_EQ(read.eventRef, c.key.eventRef);
        EXPECT_EQ(c.key.text(), QString::fromLatin1(c.text));
        EXPECT_EQ(read.parentKey().text(), QString::fromLatin1(c.parent));
    }
}

// A key of no such form is none of the tree's records: nothing is booked or ticked by it.
TEST(EventTreeKey, RefusesKeysOfNoForm)
{
    for (const char* text : {"", "?", "?x", "?12;3", "R3", "S44;12", "S44;3;", "A5;", "A5;12;1", "X1;2", "A;12",
                             "A5x;12", "F7;12x", "A99999999999;1"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(NodeKey::parse(QString::fromLatin1(text)).kind, Kind::None);
    }
}

// The longest numbers fit the room a key is written in.
TEST(EventTreeKey, WritesTheLongestNumbersWhole)
{
    constexpr qint32 least = std::numeric_limits<qint32>::min();
    const QString text = NodeKey::staff(least, least, least).text();
    EXPECT_EQ(text, QStringLiteral("S-2147483648;-2147483648;-2147483648"));
    EXPECT_EQ(text.size(), NodeKey::kMaxSize);
}

// Contact after contact, the keys written at each event are that event's own, a short one
// after a long.
TEST(EventTreeKey, AttendanceKeysAreEachEventsKey)
{
    constexpr qint32 most = std::numeric_limits<qint32>::max();
    constexpr qint32 least = std::numeric_limits<qint32>::min();
    const QList<qint32> events{12, least, 3, most, 0, -7, 1};
    restree::AttendanceKeys keys(events);
    for (const qint32 contact : {5, least, 0, -2, most, 7}) {
        keys.setContact(contact);
        for (qsizetype e = 0; e < events.size(); ++e) {
            SCOPED_TRACE(QStringLiteral("contact %1, event %2").arg(contact).arg(events.at(e)).toStdString());
            EXPECT_EQ(keys.at(e).toString(), NodeKey::attendance(contact, events.at(e)).text());
            char16_t written[NodeKey::kMaxSize];
            EXPECT_EQ(QStringView(written, keys.writeAt(e, written)).toString(),
                      NodeKey::attendance(contact, events.at(e)).text());
        }
    }
}

} // namespace
