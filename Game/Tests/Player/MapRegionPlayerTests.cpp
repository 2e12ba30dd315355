// Map regions drawn in the running player: the fill and edge nodes in the
// view's region layer and in the region draw layer, shown once however often
// they are shown, hidden and detached, faded, and recoloured over the
// theme-change tween.

#include <string>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/MapRegion.h"
#include "Game/Tests/Support/ShapePlayer.h"

namespace GameTests::map_region_player_tests
{

using namespace shape_player;
using Game::ColorPair;
using Game::ColourStyle;
using Game::MapDefinition;
using Game::MapRegion;
using Game::MapRegionDef;
using Game::MapTheme;
using Game::MapView;
using Game::PointPath;
using Game::SceneContainer;
using Game::WorldController;

// Three clearly different colours, so that a failed check shows which source a node took its
// colour from: the theme's main colour, the style's fill or the style's edge.
const Color32 kMain(240, 240, 230, 255);
const Color32 kFill(200, 210, 190, 255);
const Color32 kEdge(60, 60, 70, 255);

// Colours are compared as text so that a failure prints readable channels, such as
// 200,210,190,255.
std::string Text(Color32 c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

class MapRegionInPlayer : public ShapeLibraryInPlayer
{
protected:
    // A world on a map whose region style has this edge width.
    static Ref<WorldController> World(float edgeWidth, std::int32_t variant = 0)
    {
        // The main colour and the region style are set apart, since a region takes its fill from
        // one or the other depending on its definition.
        auto theme = New<MapTheme>();
        theme->mainColour = New<ColorPair>(kMain, true);
        theme->style = New<ColourStyle>(New<ColorPair>(kFill, true), New<ColorPair>(kEdge, true), edgeWidth);
        auto map = New<MapDefinition>();
        map->SetTheme(theme);
        return New<WorldController>(map, nullptr, variant, false);
    }

    // Builds a rectangle 300 wide and 200 high with corners rounded by 20. The points run round
    // the outline in order and the first is not repeated at the end. The flag picks the fill's
    // colour: true for the theme's main colour, false for the style's fill.
    static Ref<MapRegionDef> Definition(const Ref<WorldController>& world, bool useThemeColour)
    {
        auto definition = New<MapRegionDef>(world->GetMap());
        for (Vector2 p : {Vector2(0, 0), Vector2(0, 200), Vector2(300, 200), Vector2(300, 0)})
            definition->GetPath()->AddPoint(p.x, p.y);
        definition->SetCornerRadius(20.0f);
        definition->SetUseThemeColour(useThemeColour);
        definition->SetHasVisuals(true);
        return definition;
    }

    static Ref<SceneContainer> RegionLayer(const Ref<WorldController>& world)
    {
        return world->GetView()->GetLayer(MapView::kRegionLayer);
    }
};

// A region shows itself on construction, with no SetShown call. The layer holds the fill and edge
// nodes, and each of these holds its own mesh; the render group and the variant are read from the
// meshes, not from the nodes.
TEST_F(MapRegionInPlayer, FillAndEdgeJoinTheRegionLayerInTheRegionDrawLayer)
{
    Ref<WorldController> world = World(4.0f, 1);
    auto region = New<MapRegion>(world, Definition(world, false));
    ASSERT_TRUE(region->GetFill());
    ASSERT_TRUE(region->GetEdge());
    EXPECT_TRUE(region->IsShown());
    Ref<SceneContainer> layer = RegionLayer(world);
    // An assertion that stops the test, because the lookups by index below need both children to
    // be there.
    ASSERT_EQ(layer->get_ChildCount(), 2);
    EXPECT_EQ(layer->GetChildAt(0), region->GetFill()) << "the fill under the edge";
    EXPECT_EQ(layer->GetChildAt(1), region->GetEdge());
    for (const Ref<Game::MeshNode>& mesh : {region->GetFill()->mesh, region->GetEdge()->mesh})
    {
        EXPECT_EQ(mesh->get_Container(), mesh == region->GetFill()->mesh ? Ref<SceneContainer>(region->GetFill())
                                                                         : Ref<SceneContainer>(region->GetEdge()));
        EXPECT_EQ(mesh->get_RenderGroup(), Layers()->GetLayer2Index());
        EXPECT_EQ(mesh->get_Key().layer, 1) << "the world's render variant";
    }
    EXPECT_EQ(Text(region->GetFill()->mesh->get_Color()), Text(kFill)) << "the region style's colour";
    EXPECT_EQ(Text(region->GetEdge()->mesh->get_Color()), Text(kEdge));

    // A second world with the default variant 0 and the theme colour switched on: the fill now
    // takes the main colour, and its key's layer follows the world's variant.
    Ref<WorldController> themed = World(4.0f);
    auto main = New<MapRegion>(themed, Definition(themed, true));
    EXPECT_EQ(Text(main->GetFill()->mesh->get_Color()), Text(kMain)) << "the theme's main colour";
    EXPECT_EQ(main->GetFill()->mesh->get_Key().layer, 0);
}

// A width of 0 creates no edge node at all, not a hidden one, so code that uses GetEdge has to
// allow for null.
TEST_F(MapRegionInPlayer, WithoutAnEdgeWidthOnlyTheFill)
{
    Ref<WorldController> world = World(0.0f);
    auto region = New<MapRegion>(world, Definition(world, true));
    EXPECT_TRUE(region->GetFill());
    EXPECT_FALSE(region->GetEdge());
    EXPECT_EQ(RegionLayer(world)->get_ChildCount(), 1);
}

// Showing and hiding can be repeated without effect: the region is already shown when built, and
// two more calls still leave two children, not four or six.
TEST_F(MapRegionInPlayer, ShowHideDetachAndFade)
{
    Ref<WorldController> world = World(4.0f);
    auto region = New<MapRegion>(world, Definition(world, false));
    Ref<SceneContainer> layer = RegionLayer(world);
    region->SetShown(true);
    region->SetShown(true);
    EXPECT_EQ(layer->get_ChildCount(), 2) << "shown once";
    region->SetShown(false);
    EXPECT_FALSE(region->IsShown());
    EXPECT_EQ(layer->get_ChildCount(), 0);
    // Hiding takes the nodes out of the layer but the region keeps them, so they can be put back
    // later.
    EXPECT_FALSE(region->GetEdge()->get_Container());
    region->SetShown(false);
    region->SetShown(true);
    ASSERT_EQ(layer->get_ChildCount(), 2);
    // Showing again must add the fill before the edge, or the fill would be drawn over it.
    EXPECT_EQ(layer->GetChildAt(0), region->GetFill());
    EXPECT_EQ(layer->GetChildAt(1), region->GetEdge());

    region->SetAlpha(100);
    EXPECT_EQ(region->GetFill()->get_Alpha(), 100);
    EXPECT_EQ(region->GetEdge()->get_Alpha(), 100);
    // Detach also clears the shown state, not just the layer.
    region->Detach();
    EXPECT_FALSE(region->IsShown());
    EXPECT_EQ(layer->get_ChildCount(), 0);
}

TEST_F(MapRegionInPlayer, RecolourTweensToTheColoursNowInForce)
{
    Ref<WorldController> world = World(4.0f);
    auto region = New<MapRegion>(world, Definition(world, false));
    const Color32 newFill(100, 0, 0, 255);
    const Color32 newEdge(0, 0, 100, 255);
    // The style is replaced in the live theme after the region was built, so the new colours can
    // only arrive if Recolour reads the theme again.
    world->GetTheme()->style = New<ColourStyle>(New<ColorPair>(newFill, true), New<ColorPair>(newEdge, true), 4.0f);
    region->Recolour();
    EXPECT_EQ(Text(region->GetFill()->mesh->get_Color()), Text(kFill)) << "a tween, not a jump";
    RunFrames(1);
    const Color32 between = region->GetFill()->mesh->get_Color();
    // Red runs from 200 down to 100, so after one frame it must lie strictly between them: the
    // tween has begun but is not over.
    EXPECT_LT(between.r, kFill.r);
    EXPECT_GT(between.r, newFill.r);
    region->Recolour();  // again midway: the first tween stops, the new one starts from here
    RunFrames(3);
    // The text comparison allows no rounding, so the tween has to end exactly on the new colours,
    // for the fill and the edge alike.
    EXPECT_EQ(Text(region->GetFill()->mesh->get_Color()), Text(newFill));
    EXPECT_EQ(Text(region->GetEdge()->mesh->get_Color()), Text(newEdge));
}

}  // namespace GameTests::map_region_player_tests
