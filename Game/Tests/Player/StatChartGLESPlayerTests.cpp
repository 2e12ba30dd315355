// The statistics chart drawn by the running player on OpenGL ES (llvmpipe):
// forty days of a rising and falling statistic in a selected chart 300
// wide (ten points of four days), its dots, and the value label of its
// fourth point.
//
// The picture is Data/StatChart-selected.png, compared within one level per
// channel. To draw it anew (after a deliberate change of what the chart
// draws), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='StatChartOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include <cmath>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Simulation/Stats/DailyStats.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/SmallEngineFaces.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Widgets/Controls/StatChart.h"

namespace GameTests::widget_kit_player::stat_chart_gles_tests
{
namespace
{

using Game::DailyStats;
using Game::StatChart;

// A 512 x 384 screen: the stage's 1024 x 768 units at half a pixel each.
class StatChartOnGLES : public GLESPlayerTest<WidgetKitPlayerTest>
{
protected:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;

    StatChartOnGLES() : GLESPlayerTest(kWidth, kHeight), m_Saved(Game::g_StatChartHooks)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }
    void SetUp() override
    {
        GLESPlayerTest::SetUp();
        if (IsSkipped())
            return;
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        UseSmallEngineFaces();
        // The chart's game is the statistics themselves.
        Game::g_StatChartHooks.GetStats = [](Ref<quarn::Object> game) { return quarn::As<DailyStats>(game); };
        Game::g_StatChartHooks.GetTheme = [](Ref<quarn::Object>) -> Ref<Game::MapTheme> { return nullptr; };
    }
    void TearDown() override
    {
        Game::g_StatChartHooks = m_Saved;
        GLESPlayerTest::TearDown();
    }

private:
    Game::StatChartHooks m_Saved;
};

TEST_F(StatChartOnGLES, FortySamplesWithASelectedPoint)
{
    auto stats = New<DailyStats>();
    for (std::int32_t day = 0; day < 40; ++day)
    {
        if (day > 0)
            stats->AdvanceDay();
        // Delivered passengers: a rise, a dip and a rise again.
        stats->Set(0, 20.0f + 2.0f * float(day) + 15.0f * std::sin(float(day) * 0.3f));
    }
    auto chart = New<StatChart>(stats, 0, nullptr, -150.0f, -100.0f, 300.0f, 200.0f);
    Stage()->AddChild(chart);
    chart->EnsureBuilt();
    chart->ApplyColour(Color32(230, 80, 60, 255));
    chart->set_IsVisible(true);
    chart->set_IsSelected(true);
    Game::TweenManager::RunPass(Game::TweenPass::Frame, 0.5f);
    chart->SelectPoint(3);
    Game::TweenManager::RunPass(Game::TweenPass::Frame, 0.5f);
    RunFrames(3);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/StatChart-selected.png");
    chart->RemoveFromContainer();
}

}  // namespace
}  // namespace GameTests::widget_kit_player::stat_chart_gles_tests
