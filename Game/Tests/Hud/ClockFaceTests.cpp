// The HUD clock's face as pure functions of the hour: the daylight curve,
// the hand's angle and the colours of disc, ticks and ring at fixed hours on
// light and dark themes, with and without the pause tint. The palette's
// colours are written out so that a changed palette entry shows here too.

#include <cstdio>
#include <string>

#include "Game/Hud/ClockWidget.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::clock_face_tests
{
namespace
{

using Game::ClockWidget;
using OmbraEngine::Color32;

std::string Rgb(Color32 c)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d,%d", c.r, c.g, c.b);
    return text;
}

TEST(ClockFace, DaylightRisesAtSixAndFallsAtEighteen)
{
    struct Row
    {
        float hour;
        float daylight;
    };
    const Row rows[] = {{0.0f, 0.0f},  {5.0f, 0.0f},  {5.5f, 0.25f}, {6.0f, 0.5f},  {7.0f, 1.0f},  {12.0f, 1.0f},
                        {16.9f, 1.0f}, {17.0f, 1.0f}, {18.0f, 0.5f}, {19.0f, 0.0f}, {23.9f, 0.0f}, {24.0f, 0.0f}};
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(ClockWidget::Daylight(row.hour), row.daylight) << "hour " << row.hour;
}

TEST(ClockFace, TheHandTurnsOnceEveryTwelveHours)
{
    struct Row
    {
        float hour;
        float degrees;
    };
    const Row rows[] = {{0.0f, 0.0f}, {3.0f, 90.0f}, {6.0f, 180.0f}, {12.0f, 360.0f}, {12.5f, 15.0f}, {23.0f, 330.0f}};
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(ClockWidget::HandDegrees(row.hour), row.degrees) << "hour " << row.hour;
}

// Night: the dark disc (entry 2's first) with the light ticks (entry 14's
// first); day: the light disc (entry 0's first) with the dark ticks (entry
// 14's second). The ring is entry 2's first colour, its second on a dark
// theme. Hour 6 is half way by each curve (circular 0.5, exponential 0.5).
TEST(ClockFace, ColoursAtFixedHours)
{
    struct Row
    {
        float hour;
        bool dark;
        const char* disc;
        const char* ticks;
        const char* ring;
    };
    const Row rows[] = {
        {0.0f, false, "54,50,55", "195,195,195", "54,50,55"},
        {3.0f, false, "54,50,55", "195,195,195", "54,50,55"},
        {5.0f, false, "54,50,55", "195,195,195", "54,50,55"},
        {6.0f, false, "149,147,149", "133,123,123", "54,50,55"},
        {7.0f, false, "243,243,243", "70,50,50", "54,50,55"},
        {12.0f, false, "243,243,243", "70,50,50", "54,50,55"},
        {17.0f, false, "243,243,243", "70,50,50", "54,50,55"},
        {19.0f, false, "54,50,55", "195,195,195", "54,50,55"},
        {23.0f, false, "54,50,55", "195,195,195", "54,50,55"},
        {0.0f, true, "54,50,55", "195,195,195", "243,243,243"},
        {12.0f, true, "243,243,243", "70,50,50", "243,243,243"},
    };
    for (const Row& row : rows)
    {
        const Game::ClockFace face = ClockWidget::FaceColours(row.hour, row.dark, 0.0f);
        EXPECT_EQ(Rgb(face.disc), row.disc) << "hour " << row.hour << (row.dark ? " dark" : " light");
        EXPECT_EQ(Rgb(face.ticks), row.ticks) << "hour " << row.hour << (row.dark ? " dark" : " light");
        EXPECT_EQ(Rgb(face.ring), row.ring) << "hour " << row.hour << (row.dark ? " dark" : " light");
    }
}

// The full tint shows entry 11 on disc and ring and entry 14's first colour
// on ticks and hand, whatever the hour; a tint of 0 changes nothing.
TEST(ClockFace, PauseTint)
{
    for (float hour : {0.0f, 6.0f, 12.0f})
    {
        const Game::ClockFace tinted = ClockWidget::FaceColours(hour, false, 1.0f);
        EXPECT_EQ(Rgb(tinted.disc), "178,100,101") << hour;
        EXPECT_EQ(Rgb(tinted.ring), "178,100,101") << hour;
        EXPECT_EQ(Rgb(tinted.ticks), "195,195,195") << hour;
    }
    const Game::ClockFace half = ClockWidget::FaceColours(12.0f, false, 0.5f);
    EXPECT_EQ(Rgb(half.disc), "211,172,172");
    EXPECT_EQ(Rgb(half.ticks), "133,123,123");
}

}  // namespace
}  // namespace GameTests::clock_face_tests
