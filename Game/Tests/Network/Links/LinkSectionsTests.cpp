// A link's drawing on a test world: the sections a link of three straight
// pieces along the x axis (0-100, 100-200, 200-300) is cut into, with water
// behind barriers across it, stations beside it and problem reports on it;
// the three stroke styles; the running dash length; and the view's width
// (drawing nothing at 0, its tweens, and a tween that dies with the view).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "Game/App/Data/UiPalette.h"
#include "Game/Foundation/EaseFunctions.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkReport.h"
#include "Game/Network/Links/LinkView.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Geometry/DashParams.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Geometry/ShapeParams.h"
#include "Game/Scene2D/Nodes/TweenDefaults.h"
#include "Game/Services/Gameplay/BarrierIndex.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenManager.h"

namespace GameTests::link_sections_tests
{
namespace
{

using Game::DashParams;
using Game::Link;
using Game::LinkKind;
using Game::LinkView;
using Game::PointPath;
using Game::Section;
using Game::ShapeParams;
using Game::Station;
using Game::Tween;
using Game::TweenManager;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// "x0-x1 flags" per drawn section, x of its first and last point to one
// decimal; "s" solid, "d" dashed, "n" narrow.
std::string DescribeSections(const Ref<LinkView>& view)
{
    // Each section reads as, for example, "120.0-180.0 sd". The tests compare the whole string, so
    // the " | " separator and the order s, d, n are part of what they expect. A view without
    // sections gives an empty string.
    std::string text;
    for (std::int32_t i = 0; i < view->GetSectionCount(); ++i)
    {
        // The path needs at least one point, since its first and last are both read: with a count
        // of 0 the last index would be -1. Points in between don't show here, so tests that care
        // about them check get_Count() themselves.
        const Section section = view->GetSection(i);
        const std::int32_t count = section.path->get_Count();
        char piece[64];
        // One decimal hides the long fractions of computed cuts, so a pass-by edge reads 78.7. The
        // first point comes first even when x falls along the path, which is how a backward link
        // shows up as "300.0-180.0".
        std::snprintf(piece, sizeof piece, "%.1f-%.1f", section.path->GetPoint(0).x,
                      section.path->GetPoint(count - 1).x);
        if (!text.empty())
            text += " | ";
        text += piece;
        const std::string flags =
            std::string(section.solid ? "s" : "") + (section.dashed ? "d" : "") + (section.narrow ? "n" : "");
        // A faded plain section has no flags and must end without a trailing space, as in
        // "180.0-300.0"; otherwise the exact comparison would fail.
        if (!flags.empty())
            text += " " + flags;
    }
    return text;
}

// Water behind vertical barriers across the x axis at the given x values.
void WaterAcross(NetworkScope& net, std::initializer_list<float> xs)
{
    // Segment i and the item value i must stay in step, because the root's items are indices into
    // this array. An empty list still installs an index, one with no segments, and so replaces
    // whatever water the world had.
    auto segments = quarn::Array<Game::Segment2D>::New(static_cast<std::int32_t>(xs.size()));
    // One root node holds all the segment indices, so no child nodes are built. Each barrier spans
    // y from -500 to 500, far beyond the link at y = 0 on both sides.
    auto root = New<Game::BarrierNode>(-2000.0f, -2000.0f, 4000.0f, 4000.0f);
    root->items = New<quarn::List<std::int32_t>>();
    std::int32_t i = 0;
    for (float x : xs)
    {
        (*segments)[i] = Game::Segment2D(x, -500.0f, x, 500.0f);
        root->items->Add(i++);
    }
    net.world->map->water = New<Game::BarrierIndex>(segments, root);
}

// The test link a-b along the x axis: Pending, three straight pieces.
Ref<Link> StraightLink(NetworkScope& net, const Ref<Station>& a, const Ref<Station>& b)
{
    // The new line's first link starts at a and is finished at b; the track pieces are added
    // afterwards. The loop's steps of 100 are exact in float, so x takes 0, 100 and 200 and the
    // last piece ends at exactly 300, on b when b stands there.
    Ref<Link> link = NetworkScope::Finish(net.NewLine(a)->GetLink(0), b);
    for (float x = 0.0f; x < 300.0f; x += 100.0f)
        NetworkScope::AddTrack(link, x, 0.0f, x + 100.0f, 0.0f);
    return link;
}

// Chooses which report a row puts on the link before it is redrawn. Row::spot is read for Spot
// alone; the refused crossing is reported at a fixed (150, 0).
enum class Problem
{
    None,
    RefusedCrossing,
    Spot,
};

TEST(LinkSections, TheLinkIsCutIntoSectionsByWaterStationsAndProblems)
{
    // The initializer lists refer to arrays that live as long as the rows table. A Row copied out
    // to outlive the table would be left with dangling lists.
    struct Row
    {
        const char* name;
        std::initializer_list<float> water;
        std::initializer_list<Vector2> stations;
        bool coloured;
        Problem problem;
        Vector2 spot;
        const char* sections;
    };
    // The pass-by rows show how cuts combine. A station at (150, 10) gives a narrow stretch
    // reaching 71.3 either side of x = 150, so 78.7 to 221.3. Water from 120 to 180 lies inside it
    // and leaves 78.7-120, 120-180 and 180-221.3. In the spot rows the cut falls at the spot's x
    // although the spot lies off the axis: (250, 5) cuts at 250. A spot at x = 120, where a
    // section already begins, adds no empty section.
    const Row rows[] = {
        {"dry", {}, {}, true, Problem::None, {}, "0.0-300.0 s"},
        {"water from 120 to 180",
         {120, 180},
         {},
         true,
         Problem::None,
         {},
         "0.0-120.0 s | 120.0-180.0 sd | 180.0-300.0 s"},
        {"one crossing point: the water runs to the end",
         {150},
         {},
         true,
         Problem::None,
         {},
         "0.0-150.0 s | 150.0-300.0 sd"},
        {"a crossing shorter than 12 is none", {150, 160}, {}, true, Problem::None, {}, "0.0-300.0 s"},
        {"a refused crossing fades from the water on",
         {120, 180},
         {},
         true,
         Problem::RefusedCrossing,
         {},
         "0.0-120.0 s | 120.0-180.0 d | 180.0-300.0"},
        {"a line without colour slot",
         {120, 180},
         {},
         false,
         Problem::None,
         {},
         "0.0-120.0 | 120.0-180.0 d | 180.0-300.0"},
        {"passing a station 10 away",
         {},
         {{150, 10}},
         true,
         Problem::None,
         {},
         "0.0-78.7 s | 78.7-221.3 sn | 221.3-300.0 s"},
        {"a station 30 away is not passed", {}, {{150, 30}}, true, Problem::None, {}, "0.0-300.0 s"},
        // The pieces cut from the pass-by around the crossing are derived
        // spans, plain; the crossing takes the pass-by's flag.
        {"the water cuts a pass-by",
         {120, 180},
         {{150, 10}},
         true,
         Problem::None,
         {},
         "0.0-78.7 s | 78.7-120.0 s | 120.0-180.0 sdn | 180.0-221.3 s | 221.3-300.0 s"},
        {"a spot fades what follows it", {}, {}, true, Problem::Spot, {250, 5}, "0.0-250.0 s | 250.0-300.0"},
        {"a spot on the water splits the crossing",
         {120, 180},
         {},
         true,
         Problem::Spot,
         {150, 3},
         "0.0-120.0 s | 120.0-150.0 sd | 150.0-180.0 d | 180.0-300.0"},
        {"a spot at a section's start fades that section",
         {120, 180},
         {},
         true,
         Problem::Spot,
         {120, 40},
         "0.0-120.0 s | 120.0-180.0 d | 180.0-300.0"},
    };
    for (const Row& row : rows)
    {
        // A new world for each row keeps one row's stations, water and reports out of the next.
        NetworkScope net;
        Ref<Station> a = net.AddStation(0, 0);
        Ref<Station> b = net.AddStation(300, 0);
        for (Vector2 at : row.stations)
            net.AddStation(at.x, at.y);
        WaterAcross(net, row.water);
        Ref<Link> link = StraightLink(net, a, b);
        // Without a colour slot no section is solid, wherever it lies, while the cuts stay the
        // same. The index has to change before Redraw below, as the sections are worked out there.
        if (!row.coloured)
            link->GetLine()->index = -1;
        // Reports go in before the redraw so that they shape the sections. The refused crossing at
        // x = 150 lies inside the water from 120 to 180, yet fading starts at 120, the start of
        // the crossing, and runs on to the end of the link.
        if (row.problem == Problem::RefusedCrossing)
            link->ReportInvalid(New<Game::CrossingReport>(150.0f, 0.0f));
        if (row.problem == Problem::Spot)
            link->ReportInvalid(New<Game::SpotReport>(row.spot.x, row.spot.y));
        link->Redraw(true);
        EXPECT_EQ(DescribeSections(link->GetView()), row.sections) << row.name;
        // A redraw must also settle the link's own request for one, whatever mix of water,
        // stations and reports it has.
        EXPECT_FALSE(link->NeedsRedraw()) << row.name;
    }
}

TEST(LinkSections, AWaterSectionGivesTheLabelPointAndPlainSectionsGoThroughTheTrackEnds)
{
    NetworkScope net;
    Ref<Station> a = net.AddStation(0, 0);
    Ref<Station> b = net.AddStation(300, 0);
    WaterAcross(net, {120, 180});
    Ref<Link> link = StraightLink(net, a, b);
    link->Redraw(true);
    Vector2 label;
    // The point is the middle of the crossing: (120 + 180) / 2 = 150. The assertion stops the test
    // if no point is given, so label is compared only after it has been filled in.
    ASSERT_TRUE(link->GetLabelPoint(label));
    EXPECT_EQ(label, Vector2(150, 0));
    // The path from 0 to 120 keeps the track end at 100 as an inner point. A bent link would
    // otherwise be drawn as a straight chord between its cuts.
    Ref<PointPath> first = link->GetView()->GetSection(0).path;
    ASSERT_EQ(first->get_Count(), 3) << "start, the end of the first piece, the crossing";
    EXPECT_EQ(first->GetPoint(1), Vector2(100, 0));
    EXPECT_FLOAT_EQ(link->GetLength(), 300.0f);

    // The same link and water, redrawn without cutting: the path has the four track ends 0, 100,
    // 200 and 300. With no water section left, GetLabelPoint fails too and does not hand back the
    // point found earlier.
    link->Redraw(false);
    EXPECT_EQ(DescribeSections(link->GetView()), "0.0-300.0 s") << "without sections: one piece";
    EXPECT_EQ(link->GetView()->GetSection(0).path->get_Count(), 4);
    EXPECT_FALSE(link->GetLabelPoint(label));
}

TEST(LinkSections, AShortDanglingLinkIsOneStraightSolidSection)
{
    NetworkScope net;
    Ref<Station> a = net.AddStation(0, 0);
    // The barrier at x = 8 crosses the link and the two track pieces meet at 10, yet neither
    // leaves a trace: the section has just the points at 0 and 20.
    WaterAcross(net, {8});
    Ref<Link> link = net.NewLine(a)->GetLink(0);
    link->GetEnd1()->SetFreePosition(20.0f, 0.0f);
    NetworkScope::AddTrack(link, 0, 0, 10, 0);
    NetworkScope::AddTrack(link, 10, 0, 20, 0);
    ASSERT_EQ(link->GetKind(), LinkKind::Dangling);
    link->Redraw(true);
    EXPECT_EQ(DescribeSections(link->GetView()), "0.0-20.0 s");
    EXPECT_EQ(link->GetView()->GetSection(0).path->get_Count(), 2);
}

TEST(LinkSections, ABackwardLinkRunsFromEndOne)
{
    NetworkScope net;
    Ref<Station> b = net.AddStation(300, 0);
    WaterAcross(net, {120, 180});
    // End 0 floats at the origin, end 1 is at b: travel runs from b.
    Ref<Link> link = net.NewLine(b)->GetLink(0);
    // NewLine(b) puts the station at end 0, so the swap moves it to end 1 and leaves end 0 free to
    // be placed at the origin. The tracks are still added from 0 upwards; the descending x values
    // expected below come from the direction of travel, not from the order of the pieces.
    link->SwapEnds();
    link->GetEnd0()->SetFreePosition(0.0f, 0.0f);
    for (float x = 0.0f; x < 300.0f; x += 100.0f)
        NetworkScope::AddTrack(link, x, 0.0f, x + 100.0f, 0.0f);
    ASSERT_FALSE(link->GetEnd0()->GetStation());
    link->Redraw(true);
    EXPECT_EQ(DescribeSections(link->GetView()), "300.0-180.0 s | 180.0-120.0 sd | 120.0-0.0 s");
}

// ---- Strokes ----

TEST(LinkSections, StrokeStylesFollowTheSectionAndTheRunningLength)
{
    // Fading depends on two inputs: a section fades if it is not solid, or if it is solid but the
    // running length is already above 0. Narrow strokes are the exception and keep -1 for both
    // fade values even at a running length of 40. The numbers hold for a width of 12, the one
    // width tried.
    struct Row
    {
        const char* name;
        bool solid;
        bool dashed;
        bool narrow;
        float running;
        // width, edge, dash, gap (a dashed stroke only), fade start, fade length
        float expected[6];
    };
    const Row rows[] = {
        {"dashed", true, true, false, 0.0f, {12, 3.6f, 15, 10, -1, -1}},
        {"dashed after a faded section", true, true, false, 40.0f, {12, 3.6f, 15, 10, 100, 75}},
        {"dashed and faded", false, true, false, 0.0f, {12, 3.6f, 15, 10, 100, 75}},
        {"narrow", true, false, true, 40.0f, {12, 3.6f, 1, 0, -1, -1}},
        {"narrow and faded", false, false, true, 0.0f, {12, 3.6f, 1, 0, -1, -1}},
        {"plain", true, false, false, 0.0f, {12, 0, 0, 0, -1, -1}},
        {"plain after a faded section", true, false, false, 1.0f, {12, 0, 0, 0, 100, 75}},
        {"plain and faded", false, false, false, 0.0f, {12, 0, 0, 0, 100, 75}},
    };
    for (const Row& row : rows)
    {
        // The path is empty because the style is worked out from the flags, the width and the
        // running length.
        const Section section{New<PointPath>(false), row.solid, row.dashed, row.narrow};
        Ref<quarn::Object> style = LinkView::StrokeStyle(section, 12.0f, row.running);
        // Narrow sections share the dashed parameter type, with dash 1 and gap 0, so the cast must
        // succeed for them as well. Plain sections use ShapeParams, which is why only values 0, 4
        // and 5 of their rows are compared.
        if (row.dashed || row.narrow)
        {
            Ref<DashParams> dash = quarn::As<DashParams>(style);
            ASSERT_TRUE(dash) << row.name;
            const float actual[6] = {dash->width,     dash->edgeWidth, dash->dashLength,
                                     dash->gapLength, dash->fadeStart, dash->fadeLength};
            for (std::int32_t i = 0; i < 6; ++i)
                EXPECT_FLOAT_EQ(actual[i], row.expected[i]) << row.name << " value " << i;
        }
        else
        {
            Ref<ShapeParams> plain = quarn::As<ShapeParams>(style);
            ASSERT_TRUE(plain) << row.name;
            EXPECT_FLOAT_EQ(plain->width, row.expected[0]) << row.name;
            EXPECT_FLOAT_EQ(plain->fadeStart, row.expected[4]) << row.name;
            EXPECT_FLOAT_EQ(plain->fadeLength, row.expected[5]) << row.name;
        }
    }
}

// GoogleTest builds a new fixture for each test, so every test here has its own world. The views
// are made directly on a map layer, with no link behind them.
class LinkViewTest : public ::testing::Test
{
protected:
    static Ref<PointPath> Path(float x0, float x1)
    {
        auto path = New<PointPath>(false);
        path->AddPoint(x0, 0.0f);
        path->AddPoint(x1, 0.0f);
        return path;
    }
    // A new view starts at width 12. The tests rely on this: sections added straight away get
    // nodes, and a shrink starts from 12.
    Ref<LinkView> NewView()
    {
        return New<LinkView>(net.world->GetView()->GetLayer(Game::MapView::kLinkLayer), net.world->GetTheme(), 7, -1,
                             0);
    }
    // Takes the first tween aimed at the view, or null if there is none, so it finds the width
    // tween as long as that is the first in the list. Callers assert on the result before they use
    // it.
    static Ref<Tween> WidthTween(const Ref<LinkView>& view)
    {
        Ref<TweenManager::TargetTweenList> tweens = TweenManager::TweensWithTarget(view, false);
        return tweens && tweens->Count() > 0 ? quarn::As<Tween>((*tweens)[0]) : nullptr;
    }

    NetworkScope net;
};

TEST_F(LinkViewTest, TheDashPatternRunsOnAfterAFadedSection)
{
    // The first solid 50 leaves the length at 0, the faded 30 starts it, and the solid 20 and 40
    // then add up to 50 and 90.
    struct Step
    {
        float length;
        bool solid;
        float running;  // after the section is drawn
    };
    // A solid section adds to the running length only once it is above 0.
    const Step steps[] = {{50, true, 0}, {30, false, 30}, {20, true, 50}, {40, true, 90}};
    Ref<LinkView> view = NewView();
    float x = 0.0f;
    for (const Step& step : steps)
    {
        view->AddSection(Path(x, x + step.length), step.solid, true, false);
        x += step.length;
        EXPECT_FLOAT_EQ(view->GetDashLength(), step.running);
    }
    EXPECT_EQ(view->GetNodeCount(), 4);
    // Rebuild draws the same four sections again and has to restart the count. Carrying on from 90
    // would give 90 + 50 + 30 + 20 + 40 = 230.
    view->Rebuild();
    EXPECT_FLOAT_EQ(view->GetDashLength(), 90.0f) << "rebuilt from 0 the same way";
}

TEST_F(LinkViewTest, FadedSectionsTakeTheFaintInkAndSolidOnesTheViewsColour)
{
    Ref<LinkView> view = NewView();
    // The order matters: a colour set before the sections are added reaches the solid one only,
    // while a later SetColor also overwrites the faint ink of the faded one.
    view->SetColor(OmbraEngine::Color32(10, 20, 30, 255));
    view->AddSection(Path(0, 50), true, false, false);
    view->AddSection(Path(50, 90), false, false, false);
    EXPECT_EQ(view->GetNode(0)->get_Color(), OmbraEngine::Color32(10, 20, 30, 255));
    OmbraEngine::Color32 faint = Game::UiPalette::Get(2)->Resolve(net.world->GetTheme());
    faint.a = 0x60;
    EXPECT_EQ(view->GetNode(1)->get_Color(), faint) << "the theme's palette entry 2 at alpha 0x60";
    view->SetColor(OmbraEngine::Color32(1, 2, 3, 255));
    EXPECT_EQ(view->GetNode(1)->get_Color(), OmbraEngine::Color32(1, 2, 3, 255)) << "SetColor colours every node";
}

TEST_F(LinkViewTest, WidthZeroDrawsNothingAndKeepsTheSections)
{
    Ref<LinkView> view = NewView();
    view->AddSection(Path(0, 50), true, false, false);
    view->AddSection(Path(50, 90), true, true, false);
    view->SetWidth(0.0f);
    EXPECT_EQ(view->GetNodeCount(), 0);
    EXPECT_EQ(view->GetSectionCount(), 2);
    // A section added at width 0 is recorded without a node. Restoring the width must therefore
    // build nodes for all three sections, not just for the two that had been drawn before.
    view->AddSection(Path(90, 100), true, false, true);
    EXPECT_EQ(view->GetNodeCount(), 0);
    view->SetWidth(12.0f);
    EXPECT_EQ(view->GetNodeCount(), 3);
    view->ClearSections();
    EXPECT_EQ(view->GetSectionCount(), 0);
    EXPECT_EQ(view->GetNodeCount(), 0);
}

TEST_F(LinkViewTest, WidthTweensOutAndIn)
{
    struct Row
    {
        const char* name;
        bool in;
        float startWidth;
        float target;
        std::int32_t ease;
    };
    const Row rows[] = {{"out", false, 12.0f, 0.0f, Game::EaseType::BackOut},
                        {"in", true, 0.0f, 12.0f, Game::EaseType::ElasticOut}};
    for (const Row& row : rows)
    {
        Ref<LinkView> view = NewView();
        view->AddSection(Path(0, 50), true, false, false);
        // Starting the tween already sets the first width: growing in drops the view from 12 to 0
        // at once, before any pass has run. That is what startWidth checks.
        if (row.in)
            view->TweenWidthIn(0.3f);
        else
            view->TweenWidthOut(0.3f);
        EXPECT_EQ(view->GetWidth(), row.startWidth) << row.name;
        Ref<Tween> tween = WidthTween(view);
        ASSERT_TRUE(tween) << row.name;
        EXPECT_EQ(tween->get_EaseType(), row.ease) << row.name;
        EXPECT_FLOAT_EQ(tween->GetDuration(), 0.3f) << row.name;
        // One pass of 1 second is longer than the 0.3 second tween, so it lands on the target. The
        // shrink then leaves no node, the grow-in one.
        TweenManager::RunPass(Game::TweenPass::Frame, 1.0f);
        EXPECT_FLOAT_EQ(view->GetWidth(), row.target) << row.name;
        EXPECT_EQ(view->GetNodeCount(), row.target > 0.0f ? 1 : 0) << row.name;
    }
    Ref<LinkView> view = NewView();
    // Starting from 5 shows that growing in goes to the full 12 rather than back to the width the
    // view had.
    view->SetWidth(5.0f);
    view->TweenWidthIn(0.0f);
    EXPECT_EQ(view->GetWidth(), 12.0f) << "no duration: at once";
    view->TweenWidthOut(0.0f);
    EXPECT_EQ(view->GetWidth(), 0.0f);
}

TEST_F(LinkViewTest, TheWidthFollowsItsEaseFrameByFrame)
{
    // Hide's shrink eases through the shared back-out handler; the grow-in
    // runs the elastic equation itself (it overshoots 12 early on).
    struct Row
    {
        const char* name;
        bool in;
        float duration;
    };
    const Row rows[] = {{"hide", false, LinkView::kHideTime}, {"in", true, 0.5f}};
    // The steps are exact in binary and add up to 0.0625, 0.125, 0.25, 0.375 and 0.625. The last
    // one overshoots the 0.5 second grow-in, so t is clamped to the duration to match a finished
    // tween. A kHideTime above 0.625 would need more steps, or the final width check would fail.
    const float deltas[] = {0.0625f, 0.0625f, 0.125f, 0.125f, 0.25f};
    for (const Row& row : rows)
    {
        Ref<LinkView> view = NewView();
        view->AddSection(Path(0, 50), true, false, false);
        if (row.in)
            view->TweenWidthIn(row.duration);
        else
            view->Hide(true);
        float t = 0.0f;
        for (float delta : deltas)
        {
            TweenManager::RunPass(Game::TweenPass::Frame, delta);
            t = std::min(t + delta, row.duration);
            const float expected = row.in ? Game::EaseFunctions::ElasticOut(t, 0.0f, 12.0f, row.duration)
                                          : Game::TweenDefaults::DefaultEase(t, 12.0f, -12.0f, row.duration);
            EXPECT_NEAR(view->GetWidth(), expected, 1e-4f) << row.name << " at " << t;
            // A back-out curve passes its target before settling, so a shrinking width can dip
            // below 0. Such a width must draw nothing, hence the test for above 0 rather than for
            // not equal to 0.
            EXPECT_EQ(view->GetNodeCount(), view->GetWidth() > 0.0f ? 1 : 0) << row.name << " at " << t;
        }
        EXPECT_EQ(view->GetWidth(), row.in ? 12.0f : 0.0f) << row.name;
    }
    // The grow-in's samples tell the two curves apart.
    EXPECT_GT(std::fabs(Game::EaseFunctions::ElasticOut(0.125f, 0.0f, 12.0f, 0.5f) -
                        Game::TweenDefaults::DefaultEase(0.125f, 0.0f, 12.0f, 0.5f)),
              0.5f);
}

TEST_F(LinkViewTest, AnAnimatedHideShrinksAtTheFadingDepth)
{
    Ref<LinkView> view = NewView();
    view->Hide(true);
    Ref<Tween> tween = WidthTween(view);
    ASSERT_TRUE(tween);
    EXPECT_FLOAT_EQ(tween->GetDuration(), LinkView::kHideTime);
    EXPECT_EQ(tween->get_EaseType(), Game::EaseType::BackOut);
    // The view changes depth as soon as the hide begins, with no pass run yet, and it keeps its
    // container until the shrink is over.
    EXPECT_EQ(view->GetDepth(), NetworkScope::Depth(Game::DrawLayers::kFadingLinksLayerName));
    EXPECT_TRUE(view->GetContainer()) << "still shown while it shrinks";
    // Hiding without animation while the shrink is still pending takes the view out of its
    // container at once.
    view->Hide(false);
    EXPECT_FALSE(view->GetContainer());
}

TEST_F(LinkViewTest, LeavingTheContainerKillsTheWidthTweenButMovingDoesNot)
{
    Ref<LinkView> moved = NewView();
    moved->AddSection(Path(0, 50), true, false, false);
    moved->TweenWidthIn(0.3f);
    moved->MoveToContainer(net.world->GetView()->GetLayer(Game::MapView::kDrawnLinkLayer));
    EXPECT_TRUE(WidthTween(moved)) << "a move keeps the tween";

    Ref<LinkView> removed = NewView();
    removed->AddSection(Path(0, 50), true, false, false);
    removed->TweenWidthIn(0.3f);
    removed->RemoveFromContainer();
    // This single pass serves both views. The moved one reaching 12 proves that the pass did
    // advance tweens, so the removed one staying at 0, the width its grow-in began with, means
    // that its tween is gone.
    TweenManager::RunPass(Game::TweenPass::Frame, 1.0f);
    EXPECT_EQ(removed->GetWidth(), 0.0f) << "no tween redraws a removed view";
    EXPECT_EQ(removed->GetNodeCount(), 0);
    EXPECT_EQ(moved->GetWidth(), 12.0f);
}

}  // namespace
}  // namespace GameTests::link_sections_tests
