// Player preferences and device information as scripts read them, over the
// platform services' store (pointed at a temporary file).

#include <string>

#include "Platform/Host/Foundation/UserDefaults.h"
#include "Runtime/Player/Platform/DeviceInfo.h"
#include "Runtime/Player/Platform/PlayerPrefs.h"
#include "Runtime/Player/Platform/Tests/PlatformTestSupport.h"
#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"
#include "ScriptingApi/Player/PlayerPrefs.h"

using namespace bindings_test;
namespace OE = OmbraEngine;

namespace preference_binding_tests
{
using PreferenceBindings = BindingsTest;

TEST_F(PreferenceBindings, IntegersAreStoredKeptAndReadWithDefaults)
{
    platform_test::TemporaryDefaults defaults;
    EXPECT_FALSE(OE::PlayerPrefs::HasKey(quarn::Str("level")));
    EXPECT_EQ(OE::PlayerPrefs::GetInt(quarn::Str("level")), 0);
    EXPECT_EQ(OE::PlayerPrefs::GetInt(quarn::Str("level"), 7), 7);

    OE::PlayerPrefs::SetInt(quarn::Str("level"), 12);
    EXPECT_TRUE(OE::PlayerPrefs::HasKey(quarn::Str("level")));
    EXPECT_EQ(OE::PlayerPrefs::GetInt(quarn::Str("level"), 7), 12);

    // A text under the key is not an integer: the default comes back.
    PrefsSetString("name", "Bank");
    EXPECT_TRUE(OE::PlayerPrefs::HasKey(quarn::Str("name")));
    EXPECT_EQ(OE::PlayerPrefs::GetInt(quarn::Str("name"), -1), -1);

    // Saved values are there for the next run.
    OE::PlayerPrefs::Save();
    platform_test::TemporaryDefaults::Restart();
    EXPECT_EQ(OE::PlayerPrefs::GetInt(quarn::Str("level")), 12);
}

TEST_F(PreferenceBindings, TheDeviceIdentifierIsThePerInstallationOneKeptInThePreferences)
{
    platform_test::TemporaryDefaults defaults;
    ResetDeviceInfoCaches();
    const std::string identifier = OE::SystemInfo::get_deviceUniqueIdentifier()->ToUtf8();
    EXPECT_EQ(identifier.size(), 36u);
    EXPECT_EQ(identifier, OE::SystemInfo::get_deviceUniqueIdentifier()->ToUtf8());
    EXPECT_EQ(host::UserDefaults::Standard().Get(kInstallationIdentifierKey).AsText(), identifier);
    ResetDeviceInfoCaches();

    EXPECT_FALSE(OE::SystemInfo::get_operatingSystem()->ToUtf8().empty());
    EXPECT_FALSE(OE::SystemInfo::get_deviceModel()->ToUtf8().empty());
    EXPECT_TRUE(OE::SystemInfo::get_graphicsDeviceVersion());
}

}  // namespace preference_binding_tests
