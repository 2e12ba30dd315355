// The value graph: which values a plot shows and where (read back from the
// plot's mesh), the cases that draw nothing, and that each plot replaces the
// one before.

#include <cmath>
#include <limits>
#include <vector>

#include "Game/Hud/ValueGraph.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Tests/Scene2D/Scene2DTestSupport.h"

namespace GameTests
{
namespace
{

using Game::ValueGraph;
using quarn::New;
using quarn::Ref;

// The tests plot lists of numbers into a 100 by 100 box centred on the origin and read the result
// back as the bounds of the drawn mesh. MeshExtent collects those bounds in an Extent, which also
// holds the expected ones, and Values builds the list that Plot takes. The graph's first child is
// its axes and a plot is the second, so the child count tells whether an old plot was removed.
struct Extent
{
    float xMin, xMax, yMin, yMax;
};

// The extent of the node's mesh: the plotted points plus half the stroke.
Extent MeshExtent(const Ref<Game::MeshNode>& node)
{
    // Starting from the opposite infinities lets the first point set all four bounds. A mesh
    // without points keeps them infinite, which then fails the checks.
    Extent e{INFINITY, -INFINITY, INFINITY, -INFINITY};
    for (const OmbraEngine::Vector2& p : *node->meshData->GetPositions())
    {
        e.xMin = std::min(e.xMin, p.x);
        e.xMax = std::max(e.xMax, p.x);
        e.yMin = std::min(e.yMin, p.y);
        e.yMax = std::max(e.yMax, p.y);
    }
    return e;
}

Ref<ValueGraph::ValueList> Values(const std::vector<float>& values)
{
    auto list = New<ValueGraph::ValueList>();
    for (float v : values)
        list->Add(v);
    return list;
}

class ValueGraphTest : public ::testing::Test
{
protected:
    // Declared before the graph so that it is built first and destroyed last; the graph lives
    // wholly within it.
    scene2d::FrameworkScope m_Framework;
    quarn::Handle<ValueGraph> m_Graph = New<ValueGraph>(4, 100.0f, 100.0f);
};

TEST_F(ValueGraphTest, TheAxesAreABlueLeftAndBottomEdge)
{
    ASSERT_EQ(m_Graph->get_ChildCount(), 1);
    auto axes = quarn::As<Game::MeshNode>(m_Graph->GetChildAt(0));
    ASSERT_TRUE(axes);
    EXPECT_EQ(axes->get_RenderGroup(), 4);
    EXPECT_EQ(axes->get_Color().b, 255);
    EXPECT_EQ(axes->get_Color().r, 0);
    const Extent e = MeshExtent(axes);
    // The edges lie at -50 and the stroke reaches 1 further out, giving -51. At the far ends the
    // lines stop at 50 with nothing added.
    EXPECT_NEAR(e.xMin, -51.0f, 0.6f);
    EXPECT_NEAR(e.yMin, -51.0f, 0.6f);
    EXPECT_NEAR(e.xMax, 50.0f, 0.6f);
    EXPECT_NEAR(e.yMax, 50.0f, 0.6f);
}

TEST_F(ValueGraphTest, APlotShowsTheLastValuesSpacedByTheCount)
{
    struct Case
    {
        const char* what;
        std::vector<float> values;
        std::int32_t count;
        float minimum, maximum;
        // The plotted points' extent; the stroke adds 1 on every side.
        Extent points;
    };
    // The x step is the width divided by count - 1: a count of 5 gives 25, so two values stand at
    // -50 and -25. Limits of -1 and -1 ask for automatic ones. In the fifth case the 100 is
    // dropped and 3 in 0 to 6 falls in the middle, at 0. Equal limits leave no range to divide by,
    // so the line is drawn in the middle.
    const Case cases[] = {
        {"equal values, automatic limits: the middle", {5, 5, 5}, 3, -1, -1, {-50, 50, 0, 0}},
        {"fewer values than the count fill the left part", {5, 5}, 5, -1, -1, {-50, -25, 0, 0}},
        {"above the maximum: the top edge", {20, 20, 20}, 3, 0, 10, {-50, 50, 50, 50}},
        {"below the minimum: the bottom edge", {-4, -4}, 2, 0, 1, {-50, 50, -50, -50}},
        {"only the last count values", {100, 3, 3}, 2, 0, 6, {-50, 50, 0, 0}},
        {"equal given limits", {1, 2}, 2, 3, 3, {-50, 50, 0, 0}},
        {"a rising series spans the box", {0, 0, 10, 10}, 4, -1, -1, {-50, 50, -50, 50}},
    };
    for (const Case& c : cases)
    {
        // All cases share one graph, so from the second on each call also has to replace the plot
        // before it.
        m_Graph->Plot(Values(c.values), c.count, c.minimum, c.maximum);
        Ref<Game::MeshNode> plot = m_Graph->GetPlot();
        ASSERT_TRUE(plot) << c.what;
        EXPECT_EQ(m_Graph->get_ChildCount(), 2) << c.what << ": the old plot is gone";
        EXPECT_EQ(plot->get_Color().r, 255) << c.what;
        EXPECT_EQ(plot->get_Color().b, 0) << c.what;
        const Extent e = MeshExtent(plot);
        // A joint's mitre reaches a little further than the band's side.
        const float slack = 1.0f + 0.6f;
        EXPECT_NEAR(e.xMin, c.points.xMin, slack) << c.what;
        EXPECT_NEAR(e.xMax, c.points.xMax, slack) << c.what;
        // The full 1 is expected on both sides because the topmost and lowest points lie on flat
        // stretches; the rising series has a flat pair at each end for this.
        EXPECT_NEAR(e.yMin, c.points.yMin - 1.0f, 0.6f) << c.what;
        EXPECT_NEAR(e.yMax, c.points.yMax + 1.0f, 0.6f) << c.what;
    }
}

TEST_F(ValueGraphTest, TooFewValuesOrABadOneDrawNothingButRemoveTheOldPlot)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        std::vector<float> values;
        std::int32_t count;
        std::int32_t warnings;
    };
    // Too few values or a small count is silent, while a value that is not finite logs one line.
    const Case cases[] = {
        {"one value", {4}, 5, 0},
        {"no values", {}, 5, 0},
        {"a count of one", {1, 2, 3}, 1, 0},
        {"a count of zero", {1, 2, 3}, 0, 0},
        {"a negative count", {1, 2}, -3, 0},
        {"a value that is not a number", {1, nan, 3}, 3, 1},
        {"an infinite value", {inf, 1}, 2, 1},
    };
    for (const Case& c : cases)
    {
        // A good plot is drawn first in each round; without it the checks below could not tell
        // removing the old plot from drawing nothing.
        m_Graph->Plot(Values({1, 2, 3}), 3, -1, -1);
        ASSERT_TRUE(m_Graph->GetPlot());
        // Begins after the good plot, so only lines from the bad one are counted.
        LogCapture logs;
        m_Graph->Plot(Values(c.values), c.count, -1, -1);
        EXPECT_FALSE(m_Graph->GetPlot()) << c.what;
        EXPECT_EQ(m_Graph->get_ChildCount(), 1) << c.what << ": only the axes";
        EXPECT_EQ(static_cast<std::int32_t>(logs.Lines().size()), c.warnings) << c.what;
    }
}

TEST_F(ValueGraphTest, ClearPlotKeepsTheAxes)
{
    m_Graph->Plot(Values({1, 2}), 2, -1, -1);
    m_Graph->ClearPlot();
    // The second call finds no plot to remove and must leave the axes alone.
    m_Graph->ClearPlot();
    EXPECT_FALSE(m_Graph->GetPlot());
    EXPECT_EQ(m_Graph->get_ChildCount(), 1);
}

}  // namespace
}  // namespace GameTests
