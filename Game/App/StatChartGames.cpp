// The statistics chart's side of the application: a chart (on the widget
// kit's floor) holds its game as a plain object and reads the game's daily
// statistics and its world's theme through g_StatChartHooks, installed here
// while the library loads.

#include "Game/App/Control/GameController.h"
#include "Game/UI/Widgets/Controls/StatChart.h"

namespace Game
{
namespace
{

using quarn::Ref;

const bool s_StatChartGamesInstalled = [] {
    g_StatChartHooks.GetStats = [](Ref<quarn::Object> game) -> Ref<DailyStats> {
        Ref<GameController> controller = quarn::As<GameController>(game);
        return controller ? controller->GetDailyStats() : nullptr;
    };
    g_StatChartHooks.GetTheme = [](Ref<quarn::Object> game) -> Ref<MapTheme> {
        Ref<GameController> controller = quarn::As<GameController>(game);
        Ref<WorldController> world = controller ? controller->GetWorld() : nullptr;
        return world ? world->GetTheme() : nullptr;
    };
    return true;
}();

}  // namespace
}  // namespace Game
