#pragma once
// The shape library in the running player, for its tests: the application
// controller started on a 1024 x 768 screen (a derived fixture may set
// another size in its constructor; its stage layers give the draw orders;
// circles keep the base 32 segments; its data has the engine font its
// start-up needs), a fresh library per test, and
// what the tests read back from meshes: bounds, the solid outline points,
// the area the triangles cover.

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Tests/Support/FontPlayerContent.h"
#include "Game/Tests/Support/ScenePlayer.h"

namespace GameTests::shape_player
{

namespace outlines = Game::ShapeOutlines;
using Game::AppMain;
using Game::MeshData;
using Game::MeshNode;
using Game::MeshObjectNode;
using Game::ShapeLibrary;
using Game::StageLayers;
using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

inline const Color32 kRed(200, 30, 30, 255);
inline const Color32 kBlue(30, 60, 200, 255);

struct Box
{
    float xMin = 1e30f, xMax = -1e30f, yMin = 1e30f, yMax = -1e30f;
    void Add(Vector2 p)
    {
        xMin = std::min(xMin, p.x);
        xMax = std::max(xMax, p.x);
        yMin = std::min(yMin, p.y);
        yMax = std::max(yMax, p.y);
    }
};

inline Box BoxOf(const Ref<MeshData>& mesh)
{
    Box box;
    for (const Vector2& p : *mesh->GetPositions())
        box.Add(p);
    return box;
}

inline Box BoxOf(std::span<const outlines::Point> points, float scale)
{
    Box box;
    for (const outlines::Point& p : points)
        box.Add(Vector2(p.x * scale, p.y * scale));
    return box;
}

inline void ExpectBox(const Box& actual, const Box& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.xMin, expected.xMin, tolerance) << what;
    EXPECT_NEAR(actual.xMax, expected.xMax, tolerance) << what;
    EXPECT_NEAR(actual.yMin, expected.yMin, tolerance) << what;
    EXPECT_NEAR(actual.yMax, expected.yMax, tolerance) << what;
}

// The distinct positions of the solid vertices (alpha 255, no offset): the
// outline points of a fill and the fan's centre.
inline std::vector<Vector2> SolidPositions(const Ref<MeshData>& mesh)
{
    std::vector<Vector2> found;
    for (std::int32_t i = 0; i < mesh->GetPositions()->Length(); ++i)
    {
        const Vector2 p = (*mesh->GetPositions())[i];
        const Vector2 n = (*mesh->GetNormals())[i];
        if ((*mesh->GetAlphas())[i] != 255 || n.x != 0.0f || n.y != 0.0f)
            continue;
        if (std::none_of(found.begin(), found.end(), [p](Vector2 q) { return q.x == p.x && q.y == p.y; }))
            found.push_back(p);
    }
    return found;
}

inline std::int32_t CountAtRadius(const std::vector<Vector2>& points, float radius, float tolerance = 1e-4f)
{
    return static_cast<std::int32_t>(std::count_if(
        points.begin(), points.end(), [&](Vector2 p) { return std::fabs(p.get_magnitude() - radius) < tolerance; }));
}

// The area the triangles cover, from their positions (soft-edge triangles
// have none: their outer vertices sit on the outline until drawn).
inline double Area(const Ref<MeshData>& mesh)
{
    const auto& p = *mesh->GetPositions();
    const auto& index = *mesh->GetIndices();
    double area = 0.0;
    for (std::int32_t t = 0; t + 2 < index.Length(); t += 3)
    {
        const Vector2 a = p[index[t]], b = p[index[t + 1]], c = p[index[t + 2]];
        area += std::fabs((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x)) / 2;
    }
    return area;
}

inline bool SamePositions(const Ref<MeshData>& a, const Ref<MeshData>& b)
{
    if (a->GetPositions()->Length() != b->GetPositions()->Length())
        return false;
    for (std::int32_t i = 0; i < a->GetPositions()->Length(); ++i)
        if ((*a->GetPositions())[i] != (*b->GetPositions())[i])
            return false;
    return true;
}

// What stands in for the first screen while a fixture starts the
// application for its services only: the start-up opens no menu over what
// the test draws (ChooseFirstScreen keeps a screen that is there).
class NoFirstScreen final : public quarn::Object, public Game::AppScreen
{
public:
    void Close() override {}
    void Update(float) override {}
    void FrameworkUpdate(float) override {}
    void FrameworkLateUpdate(float) override {}
    void ApplyAppearance() override {}
    void OnProfileChanged() override {}
    void OnOrientationChanged() override {}
    void Resize(std::int32_t, std::int32_t) override {}
    void Resume() override {}
    void Pause() override {}

    QUARN_CLASS("GameTests", NoFirstScreen, quarn::Object) { QUARN_IMPLEMENTS(Game::AppScreen); }
};

// Around the start-up of such a fixture: before it, the stand-in is put in
// place for the first screen's step; after it, the controller is left with
// no current screen.
inline void SuppressFirstScreen()
{
    Game::g_AppStartUpTrace = [](const char* step) {
        if (std::string_view(step) == "FirstScreen")
            AppMain::GetInstance()->currentScreen = quarn::New<NoFirstScreen>();
    };
}
inline void ForgetFirstScreen()
{
    Game::g_AppStartUpTrace = nullptr;
    if (Ref<AppMain> app = AppMain::GetInstance())
        app->currentScreen = nullptr;
}

class ShapeLibraryInPlayer : public ScenePlayerTest
{
public:
    // What the application controller's start-up reads; no bitmap font pages.
    static player_test_data::ExtraContent SuiteContent() { return AppStartUpContent(); }
    static void SetUpTestSuite() { BuildSuiteData(SuiteContent()); }

protected:
    void SetUp() override
    {
        ScenePlayerTest::SetUp();
        ShapeLibrary::ResetInstance();
        SetScreen(m_ScreenWidth, m_ScreenHeight);
        Wake();
        SuppressFirstScreen();
        s_Holder->AddComponent<AppMain>();
        RunFrames(1);
        ForgetFirstScreen();
        ASSERT_TRUE(AppMain::GetInstance());
        ASSERT_EQ(Game::GameTuning::CircleSegments, 32);
    }

    static Ref<ShapeLibrary> Library() { return ShapeLibrary::GetInstance(); }
    static Ref<StageLayers> Layers() { return AppMain::GetInstance()->GetStageLayers(); }

    // The engine's screen in pixels while the application starts.
    int m_ScreenWidth = 1024;
    int m_ScreenHeight = 768;
};

}  // namespace GameTests::shape_player

QUARN_DEFINE_INLINE(GameTests::shape_player::NoFirstScreen);
