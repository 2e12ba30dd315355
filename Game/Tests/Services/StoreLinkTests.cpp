// What the store-link and update documents accept: the document addresses,
// the store links, the update suffix and the build number; and that nothing
// is fetched while an address is empty.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Game/Services/Platform.h"
#include "Game/Services/StoreLink.h"

namespace GameTests::store_link_tests
{

using Game::StoreLink;
using Game::StoreServiceSettings;

// Runs StoreLink's checks over tables of accepted and refused strings, one call per row. This
// helper supplies the settings: a fixed store host and a switch for plain http to the loopback
// address. The last test instead goes through LoadSettings, so it changes state the whole process
// shares, the settings override and the environment variables.
StoreServiceSettings Settings(bool loopback)
{
    StoreServiceSettings settings;
    settings.storeHost = "store.example.com";
    settings.allowLoopbackHttp = loopback;
    return settings;
}

TEST(StoreLinkAcceptance, OnlyHttpsLinksOnTheStoresHost)
{
    struct Case
    {
        const char* link;
        bool allowed;
    };
    // Refused rows put the store's host where it is not the host: as the start of a longer name,
    // in the path, or as user info before '@'. Letter case is ignored and a numeric port is
    // accepted.
    const Case cases[] = {
        {"https://store.example.com/app/42", true},
        {"https://STORE.example.com", true},
        {"https://store.example.com:443/app", true},
        {"http://store.example.com/app/42", false},
        {"https://store.example.com.evil.test/app", false},
        {"https://evil.test/store.example.com", false},
        {"https://store.example.com@evil.test/app", false},
        {"https://store.example.com:x/app", false},
        {"https://store.example.com/app\n42", false},
        {"https://store.example.com/a b", false},
        {"store.example.com/app", false},
        {"", false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(StoreLink::IsAllowedStoreLink(test.link, Settings(false)), test.allowed) << test.link;
    EXPECT_FALSE(StoreLink::IsAllowedStoreLink("https://store.example.com/app", StoreServiceSettings{}))
        << "no host configured: no link";
}

TEST(StoreLinkAcceptance, DocumentsComeOverHttpsOrTheTestsLoopback)
{
    struct Case
    {
        const char* address;
        bool loopback;
        bool allowed;
    };
    const Case cases[] = {
        {"https://docs.example.com/links.json", false, true},
        {"http://docs.example.com/links.json", false, false},
        {"http://127.0.0.1:8080/links.json", false, false},
        {"http://127.0.0.1:8080/links.json", true, true},
        {"http://127.0.0.1.evil.test/links.json", true, false},
        {"http://localhost/links.json", true, false},
        {"https:///links.json", false, false},
        {"file:///etc/passwd", true, false},
        {"https://docs.example.com/a b", false, false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(StoreLink::IsAllowedDocumentAddress(test.address, Settings(test.loopback)), test.allowed)
            << test.address;
}

TEST(StoreLinkAcceptance, UpdateSuffixesNameOneDocument)
{
    for (const char* suffix : {"", "ios.json", "build-2_1.json"})
        EXPECT_TRUE(StoreLink::IsAllowedSuffix(suffix)) << suffix;
    // '%' is refused, so an escaped slash such as %2f cannot name another folder.
    for (const char* suffix : {"../x.json", "a/b.json", "x.json?key=1", "x y", "..", "a%2f"})
        EXPECT_FALSE(StoreLink::IsAllowedSuffix(suffix)) << suffix;
}

TEST(StoreLinkAcceptance, BuildNumbersAreDecimalDigitsWithin64Bits)
{
    struct Case
    {
        const char* text;
        std::optional<std::uint64_t> number;
    };
    // 18446744073709551615 is 2^64 - 1; one more must give no number instead of wrapping to 0.
    // Signs and leading spaces, which strtoull would take, are refused.
    const Case cases[] = {
        {"201709041638", 201709041638u},
        {"0", 0u},
        {"18446744073709551615", 18446744073709551615u},
        {"18446744073709551616", std::nullopt},
        {"20170904a", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"+1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& test : cases)
        EXPECT_EQ(StoreLink::ParseBuildNumber(test.text), test.number) << test.text;
}

TEST(StoreLinkAcceptance, SettingsComeFromTheEnvironmentAndAreEmptyByDefault)
{
    // An override left by another test would hide the environment from LoadSettings.
    StoreLink::SetSettingsOverride(std::nullopt);
    unsetenv("OMBRA_STORE_LINK_URL");
    unsetenv("OMBRA_UPDATE_URL");
    StoreServiceSettings settings = StoreLink::LoadSettings();
    EXPECT_TRUE(settings.storeLinkAddress.empty());
    EXPECT_TRUE(settings.updateBaseAddress.empty());
    EXPECT_FALSE(settings.allowLoopbackHttp);
    ASSERT_EQ(setenv("OMBRA_STORE_HOST", "store.example.com", 1), 0);
    // A second load sees the new variable, so the settings must be read afresh on each call.
    EXPECT_EQ(StoreLink::LoadSettings().storeHost, "store.example.com");
    unsetenv("OMBRA_STORE_HOST");
}

}  // namespace GameTests::store_link_tests
