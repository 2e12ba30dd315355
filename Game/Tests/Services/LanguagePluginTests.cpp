// LanguagePlugin: the managed side of the plug-in's language entries, and
// its installation as the localisation manager's device languages.

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Services/LanguagePlugin.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Platform/Host/Device.h"

namespace GameTests::language_plugin_tests
{

using Game::LanguagePlugin;

// Checks that the localisation manager's two language hooks point at LanguagePlugin, and that
// counting and then indexing through it gives the host device's languages in the same order.
TEST(LanguagePlugin, GivesTheHostsLanguagesAndIsTheManagersSource)
{
    EXPECT_EQ(Game::g_PreferredLanguages.count, &LanguagePlugin::GetPreferredLanguageCount);
    EXPECT_EQ(Game::g_PreferredLanguages.get, &LanguagePlugin::GetPreferredLanguage);

    const std::int32_t count = LanguagePlugin::GetPreferredLanguageCount();
    const std::vector<std::string> host = host::Device::Current().GetPreferredLanguages();
    // A different count ends the test here, because the loop indexes host up to count.
    ASSERT_EQ(count, static_cast<std::int32_t>(host.size()));
    for (std::int32_t i = 0; i < count; ++i)
        EXPECT_EQ(Utf8(LanguagePlugin::GetPreferredLanguage(i)), host[static_cast<std::size_t>(i)]);
    // Valid indices run from 0 to count - 1; one step outside either end gives null.
    EXPECT_FALSE(LanguagePlugin::GetPreferredLanguage(-1));
    EXPECT_FALSE(LanguagePlugin::GetPreferredLanguage(count));
}

}  // namespace GameTests::language_plugin_tests
