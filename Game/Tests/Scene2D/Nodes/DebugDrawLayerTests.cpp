// The debug draw layer: the ids its draw operations hand out and replace,
// removal and clearing, and the nodes each shape becomes (kind, position,
// layer, colour, the circle's fixed point count).

#include <cmath>
#include <functional>
#include <vector>

#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Nodes/DebugDrawLayer.h"
#include "Game/Tests/Scene2D/Scene2DTestSupport.h"

namespace GameTests
{
namespace
{

using Game::DebugDrawLayer;
using Game::MeshNode;
using quarn::New;
using quarn::Ref;

// Passed to the layer's constructor and expected back as the render group of each node it makes.
constexpr std::int32_t kLayer = 12;

class DebugDrawLayerTest : public ::testing::Test
{
protected:
    // Declared before the layer, so the framework scope is constructed first and destroyed last.
    scene2d::FrameworkScope m_Framework;
    quarn::Handle<DebugDrawLayer> m_Layer = New<DebugDrawLayer>(kLayer);
};

// The steps share one layer, so their order matters: each expected id and count builds on the rows
// before it.
TEST_F(DebugDrawLayerTest, IdsComeFromTheCounterUnlessAPositiveOneIsGiven)
{
    struct Step
    {
        const char* what;
        std::int32_t idIn;
        std::int32_t idOut;
        // Shapes held after the step. Drawing over id 1 leaves it at 2, because the new node takes
        // the old one's place.
        std::int32_t count;
    };
    // Ids of 0 or below draw from the counter and a positive id is used as given. Asking for 7
    // does not move the counter, so after 1, 2 and 3 the last step gets 4.
    const Step steps[] = {
        {"first new id", -1, 1, 1},       {"second new id", -1, 2, 2},     {"replaces id 1", 1, 1, 2},
        {"0 asks for a new id", 0, 3, 3}, {"a free positive id", 7, 7, 4}, {"the counter skips nothing", -5, 4, 5},
    };
    for (const Step& step : steps)
    {
        EXPECT_EQ(m_Layer->DrawLine(step.idIn, 0, 0, 10, 0, 0, 0, 0, 1), step.idOut) << step.what;
        // The id map and the child list must agree after each step; a replaced node left behind in
        // either would show here.
        EXPECT_EQ(m_Layer->nodes->Count(), step.count) << step.what;
        EXPECT_EQ(m_Layer->get_ChildCount(), step.count) << step.what;
    }
}

TEST_F(DebugDrawLayerTest, RemoveAndClearLeaveTheCounterAlone)
{
    m_Layer->FillSquare(-1, 0, 0, 4, 1, 1, 1, 1);
    m_Layer->FillSquare(-1, 0, 0, 4, 1, 1, 1, 1);
    // Held past Clear so that the node's detachment can be checked afterwards.
    Ref<Game::SceneNode> second = m_Layer->Find(2);

    EXPECT_FALSE(m_Layer->Remove(9));
    EXPECT_EQ(m_Layer->get_ChildCount(), 2) << "an absent id changes nothing";
    EXPECT_TRUE(m_Layer->Remove(1));
    EXPECT_FALSE(m_Layer->Remove(1));
    EXPECT_EQ(m_Layer->get_ChildCount(), 1);
    EXPECT_EQ(m_Layer->GetChildAt(0), second);

    m_Layer->Clear();
    EXPECT_EQ(m_Layer->get_ChildCount(), 0);
    EXPECT_EQ(m_Layer->nodes->Count(), 0);
    EXPECT_FALSE(second->get_Container());
    // Two ids were handed out before Clear, so the next is 3 even though the layer is empty.
    EXPECT_EQ(m_Layer->DrawCircle(-1, 0, 0, 3, 0, 0, 0, 1), 3) << "ids are never reused";
}

TEST_F(DebugDrawLayerTest, EachShapeIsAMeshNodeOfTheLayerWhereItWasAsked)
{
    struct Case
    {
        const char* what;
        std::function<std::int32_t(DebugDrawLayer&)> draw;  // quarn-lint: allow (captureless lambdas)
        // Circles and filled shapes sit at their centre with a mesh around the origin. Lines and
        // outlines stay at (0, 0), and their mesh carries the layer coordinates.
        float x, y;
        // The mesh's extent in the node's own space.
        float xMin, xMax, yMin, yMax;
    };
    // Strokes widen the extent: the line at y = 20 reaches 1.5 to each side, 18.5 to 21.5. The
    // outline's rectangle is x, y, width, height, so it spans 10 to 40 across and 8.5 to 41.5 with
    // its stroke.
    const Case cases[] = {
        {"circle", [](DebugDrawLayer& l) { return l.DrawCircle(-1, 5, 6, 10, 1, 0, 0, 1); }, 5, 6, -10.5f, 10.5f,
         -10.5f, 10.5f},
        {"rectangle", [](DebugDrawLayer& l) { return l.FillRect(-1, 5, 6, 8, 4, 1, 0, 0, 1); }, 5, 6, -4, 4, -2, 2},
        {"square", [](DebugDrawLayer& l) { return l.FillSquare(-1, -3, 2, 6, 1, 0, 0, 1); }, -3, 2, -3, 3, -3, 3},
        {"line", [](DebugDrawLayer& l) { return l.DrawLine(-1, 10, 20, 30, 20, 1, 0, 0, 1); }, 0, 0, 10, 30, 18.5f,
         21.5f},
        {"outline",
         [](DebugDrawLayer& l) { return l.DrawRectOutline(-1, OmbraEngine::Rect(10, 20, 30, 40), 1, 0, 0, 1); }, 0, 0,
         8.5f, 41.5f, 18.5f, 61.5f},
    };
    for (const Case& c : cases)
    {
        const std::int32_t id = c.draw(*m_Layer);
        auto node = quarn::As<MeshNode>(m_Layer->Find(id));
        // Stops the whole test, since the node is dereferenced below.
        ASSERT_TRUE(node) << c.what;
        EXPECT_EQ(node->get_RenderGroup(), kLayer) << c.what;
        EXPECT_EQ(node->get_X(), c.x) << c.what;
        EXPECT_EQ(node->get_Y(), c.y) << c.what;
        // Starting from the infinities lets the first vertex set all four bounds, and a mesh
        // without vertices fails the checks below.
        float xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
        Ref<Game::MeshData> mesh = node->meshData;
        for (const OmbraEngine::Vector2& p : *mesh->GetPositions())
        {
            xMin = std::min(xMin, p.x);
            xMax = std::max(xMax, p.x);
            yMin = std::min(yMin, p.y);
            yMax = std::max(yMax, p.y);
        }
        EXPECT_NEAR(xMin, c.xMin, 0.6f) << c.what;
        EXPECT_NEAR(xMax, c.xMax, 0.6f) << c.what;
        EXPECT_NEAR(yMin, c.yMin, 0.6f) << c.what;
        EXPECT_NEAR(yMax, c.yMax, 0.6f) << c.what;
    }
}

// Channels are limited to 0 to 1 and scaled by 255 with the fraction dropped: 0.5 gives 127.5,
// stored as 127.
TEST_F(DebugDrawLayerTest, ColoursAreClampedIntoBytes)
{
    const std::int32_t id = m_Layer->DrawLine(-1, 0, 0, 5, 5, 2.0f, -1.0f, 0.5f, 1.0f);
    const OmbraEngine::Color32 colour = quarn::As<MeshNode>(m_Layer->Find(id))->get_Color();
    EXPECT_EQ(colour.r, 255);
    EXPECT_EQ(colour.g, 0);
    EXPECT_EQ(colour.b, 127);
    EXPECT_EQ(colour.a, 255);
}

// With 32 points each step is 11.25 degrees, so point 8 lies at 90 degrees and point 16 at 180.
TEST_F(DebugDrawLayerTest, ACircleHasThirtyTwoPointsWhateverItsRadius)
{
    for (float radius : {0.5f, 10.0f, 400.0f})
    {
        Ref<Game::PointPath> path = DebugDrawLayer::CirclePath(radius);
        ASSERT_EQ(path->get_Count(), 32) << radius;
        EXPECT_TRUE(path->get_Closed());
        EXPECT_FLOAT_EQ(path->GetPoint(0).x, radius);
        // The cosine of a quarter turn is not exactly 0 in floating point and its error grows with
        // the radius, so the tolerance does too: 0.04 at radius 400.
        EXPECT_NEAR(path->GetPoint(8).x, 0.0f, 1e-4f * radius) << "a quarter turn on";
        EXPECT_FLOAT_EQ(path->GetPoint(8).y, radius) << "a quarter turn on";
        EXPECT_FLOAT_EQ(path->GetPoint(16).x, -radius);
    }
}

TEST_F(DebugDrawLayerTest, AShapeWithoutAreaStillHoldsItsId)
{
    // Both ends coincide, so the line has no length; its node must still be registered for Find
    // and Remove to work on the returned id.
    const std::int32_t id = m_Layer->DrawLine(-1, 4, 4, 4, 4, 0, 0, 0, 1);
    EXPECT_TRUE(m_Layer->Find(id));
    EXPECT_TRUE(m_Layer->Remove(id));
    EXPECT_EQ(m_Layer->get_ChildCount(), 0);
}

}  // namespace
}  // namespace GameTests
