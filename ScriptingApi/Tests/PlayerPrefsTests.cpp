// PlayerPrefs' managed rules: the defaults of GetInt and the one failure that
// becomes an exception, over stand-ins of the engine's preference calls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Player/PlayerPrefs.h"

namespace player_prefs_tests
{
namespace OE = OmbraEngine;

std::vector<std::string> g_Calls;
bool g_Refuse = false;

ScriptingBool RecordSet(quarn::String* key, std::int32_t value)
{
    g_Calls.push_back("set " + key->ToUtf8() + " " + std::to_string(value));
    return g_Refuse ? 0 : 1;
}

// Echoing the default back makes GetInt's result reveal which default the managed side passed
// down.
std::int32_t RecordGet(quarn::String* key, std::int32_t defaultValue)
{
    g_Calls.push_back("get " + key->ToUtf8() + " " + std::to_string(defaultValue));
    return defaultValue;
}

TEST(ManagedPlayerPrefs, ARefusedSetRaisesOnceAndGetIntDefaultsToZero)
{
    quarn::ScriptingAddInternalCall("OmbraEngine.PlayerPrefs::TrySetInt", &RecordSet);
    quarn::ScriptingAddInternalCall("OmbraEngine.PlayerPrefs::GetInt", &RecordGet);
    g_Calls.clear();
    g_Refuse = false;
    OE::PlayerPrefs::SetInt(quarn::Str("score"), 5);
    EXPECT_EQ(OE::PlayerPrefs::GetInt(quarn::Str("score")), 0);
    EXPECT_EQ(OE::PlayerPrefs::GetInt(quarn::Str("score"), 7), 7);

    // From here the same refusal is seen two ways: TrySetInt returns it as false, and SetInt turns
    // it into an exception.
    g_Refuse = true;
    EXPECT_FALSE(OE::PlayerPrefs::TrySetInt(quarn::Str("score"), 6));
    bool raised = false;
    try
    {
        OE::PlayerPrefs::SetInt(quarn::Str("score"), 6);
    }
    catch (const quarn::ManagedException& e)
    {
        // Another kind of managed exception would leave the flag false and fail the test.
        raised = quarn::Is<OE::PreferencesException>(e.GetException());
    }
    EXPECT_TRUE(raised);
    // "set score 6" appears exactly twice, once for TrySetInt and once for SetInt, so a refused
    // set is not tried again.
    EXPECT_EQ(g_Calls,
              (std::vector<std::string>{"set score 5", "get score 0", "get score 7", "set score 6", "set score 6"}));
    // The flag is global and would otherwise outlive this test.
    g_Refuse = false;
}

}  // namespace player_prefs_tests
