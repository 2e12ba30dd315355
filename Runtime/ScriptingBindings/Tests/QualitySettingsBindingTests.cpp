// The active colour space reaches scripts from the player settings.

#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"
#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"
#include "ScriptingApi/Player/QualitySettings.h"

using namespace bindings_test;

namespace quality_settings_binding_tests
{
using OmbraEngine::ColorSpace;
using OmbraEngine::QualitySettings;

class ColorSpacePlayer final : public PlayerServices, public PlayerSettingsInterface
{
public:
    bool hasSettings = false;
    int32_t colorSpace = 0;
    int32_t GetColorSpace() const override { return colorSpace; }
    TimeManagerInterface* GetTimeManager() override { return nullptr; }
    PlayerSettingsInterface* GetPlayerSettings() override { return hasSettings ? this : nullptr; }
    uint64_t MachTicksToNanoseconds(uint64_t ticks) override { return ticks; }
    bool UTF8ToUTF16(const char*, size_t, uint16_t*, size_t&) override { return false; }
};

using QualitySettingsBindings = BindingsTest;

TEST_F(QualitySettingsBindings, ActiveColorSpaceIsThePlayerSettings)
{
    ColorSpacePlayer player;
    PlayerServices* previous = SetPlayerServices(&player);
    EXPECT_EQ(QualitySettings::get_activeColorSpace(), ColorSpace::Uninitialized) << "no player settings yet";
    player.hasSettings = true;
    // colorSpace is still 0 here, which reads as Gamma; Uninitialized came from the null settings.
    EXPECT_EQ(QualitySettings::get_activeColorSpace(), ColorSpace::Gamma);
    player.colorSpace = 1;
    EXPECT_EQ(QualitySettings::get_activeColorSpace(), ColorSpace::Linear);
    // player lives on this stack frame, so the earlier services must be back before it goes.
    SetPlayerServices(previous);
}

}  // namespace quality_settings_binding_tests
