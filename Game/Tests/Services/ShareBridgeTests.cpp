// The managed share entries: byte counts that do not fit the array are
// refused with an error before the plug-in is called (its sheet never
// opens), and the picture sheet's readiness is the plug-in's.

#include <gtest/gtest.h>

#include <cstdint>

#include "Game/NativePlugins/ShareSheets.h"
#include "Game/Services/ShareBridge.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::share_bridge_tests
{
namespace
{

using Game::ShareBridge;

TEST(ShareBridgeTest, BytesThatDoNotFitTheArrayAreRefused)
{
    auto four = quarn::Array<std::uint8_t>::New(4);
    const struct
    {
        const char* name;
        quarn::Ref<quarn::Array<std::uint8_t>> bytes;
        std::int32_t length;
    } rows[] = {
        {"no array", nullptr, 4},
        {"nothing", four, 0},
        {"a negative count", four, -1},
        {"past the end", four, 5},
    };
    ASSERT_TRUE(ShareBridge::CanShareImage()) << "no sheet is open";
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        LogCapture log;
        EXPECT_FALSE(ShareBridge::ShareImage(row.bytes, row.length));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Error);
        EXPECT_TRUE(ShareBridge::CanShareImage()) << "the plug-in was not called";
        EXPECT_EQ(ShareBridge::CanShareImage(), ::CanShareImage() != 0);
    }
}

}  // namespace
}  // namespace GameTests::share_bridge_tests
