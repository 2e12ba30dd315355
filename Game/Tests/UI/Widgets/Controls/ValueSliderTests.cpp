// The value slider and its handle with the application's stage layers and a
// live tween manager: the bar meshes, the layout of handle and fill, the
// theme, and the automatic fill pass by pass. The sliders stay off stage
// (their disc nodes would need the engine's objects); grabbing and dragging
// through the touch manager run in the player (ValueSliderPlayerTests).

#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Tests/Scene2D/Scene2DTestSupport.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Widgets/Controls/SliderHandle.h"
#include "Game/UI/Widgets/Controls/ValueSlider.h"

namespace GameTests::value_slider_tests
{

using quarn::testing::Raises;

using Game::MeshData;
using Game::SliderHandle;
using Game::ValueSlider;
using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

std::vector<std::string> s_Events;

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", value + 0.0f);
    return text;
}

void Listen(const Ref<ValueSlider>& slider)
{
    slider->add_ValueChanged(Game::SliderValueHandler::FromCallable(
        [](Ref<ValueSlider>, float value) { s_Events.push_back("value " + Number(value)); }));
    slider->add_Filled(Game::SliderHandler::FromCallable([](Ref<ValueSlider>) { s_Events.push_back("filled"); }));
    slider->add_FillStopped(Game::SliderHandler::FromCallable([](Ref<ValueSlider>) { s_Events.push_back("stopped"); }));
}

bool Same(Color32 a, Color32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

Ref<Game::MapTheme> Theme(bool dark)
{
    auto theme = New<Game::MapTheme>();
    theme->mainColour = New<Game::ColorPair>(dark ? Color32(54, 50, 55, 255) : Color32(243, 243, 243, 255), false);
    return theme;
}

// The application's stage layers on a running framework, as the widgets
// find them through AppMain.
class LayersScope
{
public:
    LayersScope()
    {
        Game::SceneFramework::stages = New<Game::SceneFramework::StageList>();
        Game::AppMain::instance = New<Game::AppMain>();
        Game::AppMain::instance->stageLayers = New<Game::StageLayers>();
    }
    ~LayersScope()
    {
        Game::AppMain::instance = nullptr;
        Game::SceneFramework::stages = nullptr;
        Game::ShapeLibrary::ResetInstance();
    }
    LayersScope(const LayersScope&) = delete;
    LayersScope& operator=(const LayersScope&) = delete;
};

class SliderRig
{
public:
    explicit SliderRig(bool reversed = false, float length = 512)
    {
        slider = New<ValueSlider>(Theme(false), reversed, length);
        s_Events.clear();
        Listen(slider);
    }

    // The fill's ends: its x at the even and at the odd vertices.
    std::vector<float> FillEnds() const
    {
        const auto& p = *slider->FillMesh->GetPositions();
        return {p[0].x, p[1].x};
    }

    scene2d::FrameworkScope framework;
    tween::TweenScope tweens;
    LayersScope layers;
    Ref<ValueSlider> slider;
};

// ---- Bars ----

TEST(ValueSlider, BuildBarMeshGivesTwelveVerticesAndFourteenTriangles)
{
    scene2d::FrameworkScope framework;
    Game::FacetType::InitBuiltIns();
    Ref<MeshData> bar = ValueSlider::BuildBarMesh(-10, 30, 4, nullptr, false);
    struct Vertex
    {
        Vector2 position;
        Vector2 extrusion;
        std::int32_t alpha;
    };
    const Vertex vertices[] = {
        {{-10, 4}, {0, 0}, 255}, {{30, 4}, {0, 0}, 255}, {{-10, -4}, {0, 0}, 255}, {{30, -4}, {0, 0}, 255},
        {{-10, 4}, {0, 1}, 0},   {{30, 4}, {0, 1}, 0},   {{-10, 4}, {-1, 0}, 0},   {{30, 4}, {1, 0}, 0},
        {{-10, -4}, {-1, 0}, 0}, {{30, -4}, {1, 0}, 0},  {{-10, -4}, {0, -1}, 0},  {{30, -4}, {0, -1}, 0},
    };
    ASSERT_EQ(bar->GetPositions()->Length(), 12);
    for (std::int32_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ((*bar->GetPositions())[i], vertices[i].position) << i;
        EXPECT_EQ((*bar->GetNormals())[i], vertices[i].extrusion) << i;
        EXPECT_EQ((*bar->GetAlphas())[i], vertices[i].alpha) << i;
    }
    const std::vector<std::int32_t> triangles = {0, 1, 2, 2, 1, 3,  4,  5, 0,  0, 5, 1, 6, 0, 8, 8, 0, 2,  1, 7, 3,
                                                 3, 7, 9, 2, 3, 10, 10, 3, 11, 6, 4, 0, 5, 7, 1, 8, 2, 10, 3, 9, 11};
    EXPECT_EQ(std::vector<std::int32_t>(bar->GetIndices()->begin(), bar->GetIndices()->end()), triangles);
    ASSERT_TRUE(Game::FacetType::triangleType);
    EXPECT_EQ(bar->GetFacetType(), Game::FacetType::triangleType);
}

// Given a mesh, one end moves in place: x2 into the odd vertices, or x1
// into the even ones when reversed. A mesh of another size is refused
// before anything is written.
TEST(ValueSlider, BuildBarMeshMovesOneEndOfAnExistingBar)
{
    scene2d::FrameworkScope framework;
    for (bool reversed : {false, true})
    {
        Ref<MeshData> bar = ValueSlider::BuildBarMesh(-10, 30, 2, nullptr, false);
        EXPECT_EQ(ValueSlider::BuildBarMesh(-7, 12, 99, bar, reversed), bar);
        for (std::int32_t i = 0; i < 12; ++i)
        {
            const bool odd = i % 2 == 1;
            const float expected = reversed ? (odd ? 30.0f : -7.0f) : (odd ? 12.0f : -10.0f);
            EXPECT_EQ((*bar->GetPositions())[i].x, expected) << reversed << " #" << i;
            EXPECT_EQ(std::abs((*bar->GetPositions())[i].y), 2.0f) << "the height stays";
        }
    }

    Ref<MeshData> triangle = New<MeshData>(Game::FacetType::triangleType, false);
    triangle->AddVertex(true, 0, 0);
    triangle->AddVertex(true, 1, 0);
    triangle->AddVertex(true, 0, 1);
    triangle->Refresh();
    EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { ValueSlider::BuildBarMesh(5, 5, 2, triangle, false); }));
    EXPECT_EQ((*triangle->GetPositions())[1], Vector2(1, 0));
    Ref<MeshData> building = New<MeshData>(Game::FacetType::triangleType, false);
    EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { ValueSlider::BuildBarMesh(5, 5, 2, building, true); }));
}

// ---- Layout and value ----

TEST(ValueSlider, TheHandleAndTheFillFollowTheValue)
{
    struct Row
    {
        bool reversed;
        float length;
        float value;
        float handleX;
        std::vector<float> fill;  // x at the even, then the odd vertices
    };
    const Row rows[] = {
        {false, 512, 0.0f, -256, {-254, -254}},  {false, 512, 0.5f, 0, {-254, -2}},
        {false, 512, 1.0f, 256, {-254, 250}},    {false, 100, 0.25f, -25, {-48, -25}},
        {true, 512, 0.0f, 256, {254, 254}},      {true, 512, 0.5f, 0, {2, 254}},
        {true, 512, 1.0f, -256, {-250, 254}},    {false, 512, 1.5f, 512, {-254, 502}},  // unclamped
        {false, 512, -0.5f, -512, {-254, -506}},
    };
    for (const Row& row : rows)
    {
        SliderRig rig(row.reversed, row.length);
        rig.slider->SetValue(row.value);
        const std::string name = std::to_string(row.reversed) + " " + Number(row.length) + " " + Number(row.value);
        EXPECT_FLOAT_EQ(rig.slider->Handle->get_X(), row.handleX) << name;
        EXPECT_EQ(rig.FillEnds(), row.fill) << name;
        const std::vector<std::string> events =
            row.value == 0 ? std::vector<std::string>{} : std::vector<std::string>{"value " + Number(row.value)};
        EXPECT_EQ(s_Events, events) << name;
    }
}

TEST(ValueSlider, ConstructionDrawsTheTrackAndAnEmptyFill)
{
    SliderRig rig(false, 300);
    EXPECT_EQ(rig.slider->get_Value(), 0.0f);
    EXPECT_EQ(rig.slider->AudioTag, 1);
    const auto& track = *rig.slider->Track->meshData->GetPositions();
    EXPECT_EQ(track[0], Vector2(-150, 4));
    EXPECT_EQ(track[3], Vector2(150, -4));
    EXPECT_EQ(rig.FillEnds(), (std::vector<float>{-148, -148}));
    const auto layers = Game::AppMain::instance->stageLayers;
    EXPECT_EQ(rig.slider->Track->get_RenderGroup(), layers->GetLayer20Index());
    EXPECT_EQ(rig.slider->Fill->get_RenderGroup(), layers->GetLayer20Index());
    EXPECT_TRUE(Same(rig.slider->Track->get_Color(), Game::UiPalette::Get(2)->get_First()));
    EXPECT_TRUE(Same(rig.slider->Fill->get_Color(), Game::UiPalette::Get(0)->get_First()));
    EXPECT_TRUE(rig.slider->Handle->get_IsEnabled());
    EXPECT_TRUE(rig.slider->Handle->Group);

    // An equal value changes nothing.
    rig.slider->SetValue(0.0f);
    EXPECT_TRUE(s_Events.empty());
}

// ---- Theme ----

// The handle is a regular circle button: its own disc is the ring of pair 2
// (0.6 inside the body, which is scaled to the radius) around a dot of
// pair 0 (0.53), the dot on the layer above the ring; the hit area is the
// circle button's square of the radius grown by 10.
TEST(ValueSlider, TheHandleShowsARingAroundADotInTheTheme)
{
    SliderRig rig;
    const Ref<SliderHandle> handle = rig.slider->Handle;
    const auto layers = Game::AppMain::instance->stageLayers;
    ASSERT_TRUE(handle->get_Disc());
    ASSERT_TRUE(handle->Dot);
    EXPECT_EQ(handle->get_Disc()->get_Container(), handle->get_Body());
    EXPECT_EQ(handle->Dot->get_Container(), handle->get_Body());
    EXPECT_FLOAT_EQ(handle->get_Disc()->get_ScaleX(), 0.6f);
    EXPECT_FLOAT_EQ(handle->Dot->get_ScaleX(), 0.53f);
    EXPECT_EQ(handle->get_Radius(), 20.0f);
    handle->SnapRadius();
    EXPECT_EQ(handle->GetBodyScale(), 20.0f);
    const OmbraEngine::Rect hit = handle->get_HitRect();
    EXPECT_EQ(std::vector<float>({hit.x, hit.y, hit.width, hit.height}), (std::vector<float>{-30, -30, 60, 60}));
    EXPECT_EQ(handle->get_Disc()->get_GroupNumber(), layers->GetLayer20Index());
    EXPECT_EQ(handle->Dot->get_GroupNumber(), layers->GetLayer25Index());
    EXPECT_EQ(handle->get_Disc()->get_EngineLayer(), ValueSlider::kHandleDiscOrder);
    EXPECT_EQ(handle->Dot->get_EngineLayer(), ValueSlider::kHandleDiscOrder);

    for (bool dark : {true, false})
    {
        const Ref<Game::MapTheme> theme = Theme(dark);
        rig.slider->ApplyTheme(theme);
        EXPECT_EQ(handle->get_Theme(), theme);
        EXPECT_TRUE(Same(handle->get_Disc()->get_Color(), Game::UiPalette::Get(2)->Resolve(theme))) << dark;
        EXPECT_TRUE(Same(handle->get_Colour(), Game::UiPalette::Get(2)->Resolve(theme))) << dark;
        EXPECT_TRUE(Same(handle->Dot->get_Color(), Game::UiPalette::Get(0)->Resolve(theme))) << dark;
        EXPECT_TRUE(Same(rig.slider->Track->get_Color(), Game::UiPalette::Get(2)->Resolve(theme))) << dark;
        EXPECT_TRUE(Same(rig.slider->Fill->get_Color(), Game::UiPalette::Get(0)->Resolve(theme))) << dark;
    }
    EXPECT_FALSE(Same(handle->get_Disc()->get_Color(), handle->Dot->get_Color()));
    // The ring is the button's set colour: snapping keeps it.
    handle->SnapAll();
    EXPECT_TRUE(Same(handle->get_Disc()->get_Color(), Game::UiPalette::Get(2)->get_First()));

    // Without a disc order the handle draws nothing of its own.
    auto bare = New<SliderHandle>(Theme(true), nullptr, -1);
    EXPECT_FALSE(bare->get_Disc());
    EXPECT_FALSE(bare->Dot);
}

// ---- Automatic fill ----

// The value, the fill's moving end and the events of every 0.5 s frame.
std::vector<std::string> RunFill(SliderRig& rig, std::int32_t frames)
{
    std::vector<std::string> trace;
    for (std::int32_t i = 0; i < frames; ++i)
    {
        s_Events.clear();
        Game::TweenManager::RunPass(Game::TweenPass::Frame, 0.5f);
        std::string line = Number(rig.slider->get_Value()) + " " + Number(rig.FillEnds()[1]);
        for (const std::string& event : s_Events)
            line += "; " + event;
        trace.push_back(line);
    }
    return trace;
}

TEST(ValueSlider, FillToEndRunsAtTheRateOfAWholeFill)
{
    SliderRig rig;
    rig.slider->SetValue(0.25f);
    rig.slider->FillToEnd(4);
    ASSERT_TRUE(rig.slider->FillTween);
    EXPECT_FLOAT_EQ(rig.slider->FillTween->duration, 3.0f);
    EXPECT_EQ(rig.slider->FillTween->easeType, Game::EaseType::Linear);
    // 0.125 a frame: the fill's end moves 63.
    EXPECT_EQ(RunFill(rig, 7), (std::vector<std::string>{"0.375 -65; value 0.375", "0.5 -2; value 0.5",
                                                         "0.625 61; value 0.625", "0.75 124; value 0.75",
                                                         "0.875 187; value 0.875", "1 250; value 1; filled", "1 250"}));
    EXPECT_FALSE(rig.slider->FillTween);

    // At 1 the fill starts again from 0 and takes the whole time; a second
    // FillToEnd replaces the first: one Filled.
    s_Events.clear();
    rig.slider->FillToEnd(4);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"value 0"}));
    EXPECT_FLOAT_EQ(rig.slider->FillTween->duration, 4.0f);
    rig.slider->FillToEnd(1);
    EXPECT_FLOAT_EQ(rig.slider->FillTween->duration, 1.0f);
    EXPECT_EQ(RunFill(rig, 3), (std::vector<std::string>{"0.5 -2; value 0.5", "1 250; value 1; filled", "1 250"}));
}

// Above 1 the remaining time would be negative: the fill ends at the next
// pass, back at 1.
TEST(ValueSlider, FillToEndAboveOneEndsAtOnce)
{
    SliderRig rig;
    rig.slider->SetValue(1.5f);
    rig.slider->FillToEnd(4);
    ASSERT_TRUE(rig.slider->FillTween);
    EXPECT_EQ(rig.slider->FillTween->duration, 0.0f);
    EXPECT_EQ(RunFill(rig, 2), (std::vector<std::string>{"1 250; value 1; filled", "1 250"}));
}

TEST(ValueSlider, StopFillEndsTheFillWithoutFilled)
{
    SliderRig rig;
    rig.slider->StopFill();  // no fill running: still reported
    EXPECT_EQ(s_Events, (std::vector<std::string>{"stopped"}));
    rig.slider->FillToEnd(2);
    RunFill(rig, 1);
    s_Events.clear();
    rig.slider->StopFill();
    EXPECT_EQ(s_Events, (std::vector<std::string>{"stopped"}));
    EXPECT_FALSE(rig.slider->FillTween);
    EXPECT_EQ(RunFill(rig, 5), (std::vector<std::string>(5, "0.25 -128")));
}

}  // namespace GameTests::value_slider_tests
