// Key names and codes: the table, exact lookups, and the map's lifetime.

#include <string>

#include "Runtime/Player/Input/KeyCodes.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

using namespace player_test;

namespace key_code_tests
{
// Checks the lookups between key names and integer codes in both directions, StringToKey by name
// and KeyToString by code. Tests on this fixture expect the name map to be built already, while
// the last test is a plain TEST, so that it starts without the map and builds and drops it itself.
// A failed lookup gives 0 in one direction and an empty string in the other; 0 has no name, so it
// can't be mistaken for a key.
class KeyCodes : public PlayerTest
{
};

TEST_F(KeyCodes, NamesAndCodes)
{
    struct Row
    {
        const char* name;
        int32_t code;
    };
    // Numbered keys run without gaps: joystick n button b is 330 + 20 * n + b, which gives 375 for
    // joystick 2 button 5 and 569 for joystick 11 button 19.
    const Row rows[] = {
        {"backspace", 8},
        {"return", 13},
        {"escape", 27},
        {"space", 32},
        {"delete", 127},
        {"!", 33},
        {"$", 36},
        {"&", 38},
        {"0", 48},
        {"@", 64},
        {"[", 91},
        {"a", 97},
        {"z", 122},
        {"world 0", 160},
        {"world 95", 255},
        {"[0]", 256},
        {"[9]", 265},
        {"[.]", 266},
        {"[+]", 270},
        {"enter", 271},
        {"page down", 281},
        {"f1", 282},
        {"f15", 296},
        {"numlock", 300},
        {"left shift", 304},
        {"left ctrl", 306},
        {"alt gr", 313},
        {"undo", 322},
        {"mouse 0", 323},
        {"mouse 6", 329},
        {"joystick button 0", 330},
        {"joystick button 19", 349},
        {"joystick 1 button 0", 350},
        {"joystick 2 button 5", 375},
        {"joystick 11 button 19", 569},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StringToKey(row.name), row.code);
        EXPECT_STREQ(KeyToString(row.code), row.name);
    }
}

TEST_F(KeyCodes, UnnamedCodesAndUnknownNames)
{
    for (int32_t code : {0, 7, 10, 37, 65, 90, 123, 128, 159, 297, 299, 570, 600, -1})
    {
        SCOPED_TRACE(code);
        EXPECT_STREQ(KeyToString(code), "");
    }
    // Lookups are exact and case-sensitive.
    for (const char* name : {"", "Space", "SPACE", " space", "f16", "%", "mouse 7", "joystick 12 button 0"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(StringToKey(name), 0);
    }
    EXPECT_EQ(StringToKey(core::string("space")), 32);
    // The length 7 takes in the zero byte and the x behind it, so a lookup that stopped at the
    // terminator would wrongly find "space".
    EXPECT_EQ(StringToKey(core::string("space\0x", 7)), 0);
}

TEST_F(KeyCodes, EveryNamedCodeRoundTrips)
{
    int named = 0;
    // The loop skips code 0, but the 92 unnamed codes subtracted below include it: 8 + 2 + 5 + 7 +
    // 4 + 1 + 26 + 4 + 32 + 3.
    for (int32_t code = 1; code < KeyCode::Count; ++code)
    {
        const std::string name = KeyToString(code);
        if (name.empty())
            continue;
        ++named;
        EXPECT_EQ(StringToKey(name.c_str()), code) << name;
    }
    // Everything except 0-7, 10, 11, 14-18, 20-26, 28-31, 37, 65-90, 123-126,
    // 128-159 and 297-299.
    EXPECT_EQ(named, KeyCode::Count - 92);
    EXPECT_EQ(MouseButtonKey(2), 325);
}

TEST(KeyCodeMap, LookupsFindNothingWithoutTheMap)
{
    EXPECT_EQ(StringToKey("space"), 0);
    EXPECT_STREQ(KeyToString(32), "space");  // names need no map
    InitializeKeyNames();
    EXPECT_EQ(StringToKey("space"), 32);
    CleanupKeyNames();
    EXPECT_EQ(StringToKey("space"), 0);
}
}  // namespace key_code_tests
