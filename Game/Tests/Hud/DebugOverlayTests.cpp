// The two debug overlays over a hand-built world of three stations: the
// next-stop grouping, the labels and where they stand, the legend, the
// selected marker, showing and hiding, and the station view's graph.

#include <string>
#include <vector>

#include "Game/Hud/DebugSelectableMarker.h"
#include "Game/Hud/NetworkDebugOverlay.h"
#include "Game/Hud/StationDebugOverlay.h"
#include "Game/Hud/ValueGraph.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/UI/Widgets/TextWidgetTestSupport.h"

namespace GameTests
{
namespace
{

using Game::DebugDrawLayer;
using Game::NetworkDebugOverlay;
using Game::Station;
using Game::StationDebugOverlay;
using Game::Train;
using OmbraEngine::Color;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// Drives both overlays through their drawing calls and reads the result back from the debug
// layers. The fixture sets up fresh layers, three stations and three trains for each test; an
// overlay then draws nodes and keeps their ids in lists, and the helpers turn those ids into text
// that can be compared. Transfers entered by hand stand in for routes, except in the test that
// runs a real line. The fake marker only stores a colour, so a test can see when the overlay
// changes it and puts it back.
class FakeMarker final : public quarn::Object, public Game::DebugSelectableMarker
{
public:
    // Red, green and blue all differ from the highlight's 0, 1 and from each other, so a restored
    // colour can be told from a highlighted one.
    Color colour{0.2f, 0.3f, 0.4f, 1.0f};

    std::int32_t GetId() override { return 9; }
    Color GetColour() override { return colour; }
    void ApplyStyle(Color value) override { colour = value; }

    QUARN_CLASS("GameTests", FakeMarker, quarn::Object) { QUARN_IMPLEMENTS(Game::DebugSelectableMarker); }
};

std::string Text(const Ref<Game::SceneNode>& node)
{
    auto label = quarn::As<Game::LabelNode>(node);
    return label ? Utf8(label->get_Text()) : "(not a label)";
}

// Gives one string per id, in drawing order. Whatever is not a label reads as "line", so that word
// alone does not prove that a mesh was drawn; the test of the grey line casts the node for that.
std::vector<std::string> Texts(const Ref<DebugDrawLayer>& layer, const Ref<quarn::List<std::int32_t>>& ids)
{
    std::vector<std::string> texts;
    for (std::int32_t id : *ids)
    {
        Ref<Game::SceneNode> node = layer->Find(id);
        texts.push_back(quarn::As<Game::LabelNode>(node) ? Text(node) : "line");
    }
    return texts;
}

// Stations a (0, 0) shape 1, b (100, 0) shape 2, c (0, 100) shape 3; train 3
// twice from a towards b, train 1 from a towards c, train 2 from c to a.
class DebugOverlayTest : public ::testing::Test
{
protected:
    // The members are built before this body runs, so text and net have done their setup by the
    // time the stage layers are replaced and the stations are added.
    DebugOverlayTest()
    {
        Game::AppMain::instance->stageLayers = New<Game::StageLayers>();
        a = net.AddStation(0, 0, 1);
        b = net.AddStation(100, 0, 2);
        c = net.AddStation(0, 100, 3);
        m_Kept = New<quarn::List<Ref<quarn::Object>>>();
        t1 = Keep(New<Train>(1, nullptr));
        t2 = Keep(New<Train>(2, nullptr));
        t3 = Keep(New<Train>(3, nullptr));
        // The world's table is up to date (no line runs); the entries
        // stand in for the trains' routes.
        net.world->RebuildConnections();
        // Entered after the rebuild, because a later rebuild replaces such entries. The order
        // matters too: b, c, b lets the grouping show that b comes first and collects both of its
        // entries.
        a->AddTransfer(b, t3);
        a->AddTransfer(c, t1);
        a->AddTransfer(b, t3);
        c->AddTransfer(a, t2);
        // The instances are static and would outlive a test, along with the world and layers they
        // were given. They are cleared here and again in the destructor.
        NetworkDebugOverlay::instance = nullptr;
        StationDebugOverlay::instance = nullptr;
    }
    ~DebugOverlayTest() override
    {
        NetworkDebugOverlay::instance = nullptr;
        StationDebugOverlay::instance = nullptr;
    }

    Ref<DebugDrawLayer> MainLayer() { return Game::AppMain::instance->stageLayers->GetMainDebugLayer(); }
    Ref<DebugDrawLayer> OverlayLayer() { return Game::AppMain::instance->stageLayers->GetOverlayDebugLayer(); }

    // Sets the world on each call, since the overlay is a shared instance and this fixture's world
    // is a new one for each test.
    Ref<NetworkDebugOverlay> Network()
    {
        Ref<NetworkDebugOverlay> overlay = NetworkDebugOverlay::GetInstance();
        overlay->SetWorld(net.world.Get());
        return overlay;
    }

    // Adds the object to the list behind m_Kept, so that it stays referenced as long as the
    // fixture lives, and hands the same reference back for use in place.
    template <class T>
    Ref<T> Keep(Ref<T> object)
    {
        m_Kept.Get()->Add(object);
        return object;
    }

    // Members are built in this order and destroyed in reverse: the handles go first, then net,
    // then text.
    text_widgets::TextWidgetScene text;
    NetworkScope net;
    quarn::Handle<quarn::List<Ref<quarn::Object>>> m_Kept;
    quarn::Handle<Station> a, b, c;
    quarn::Handle<Train> t1, t2, t3;
};

TEST_F(DebugOverlayTest, NextStopsGroupByStationInTheOrderOfTheirFirstEntry)
{
    struct Case
    {
        Ref<Station> station;
        std::vector<Ref<Station>> next;  // quarn-lint: allow (a stack table of rooted references)
        std::vector<std::vector<std::int32_t>> trains;
    };
    // Station a holds b by t3, c by t1 and b by t3 again, which makes two groups: b with 3, 3 and
    // c with 1. A train entered twice is listed twice. Station b has no entries and yields no
    // group.
    const Case cases[] = {
        {a, {b, c}, {{3, 3}, {1}}},
        {b, {}, {}},
        {c, {a}, {{2}}},
    };
    for (const Case& k : cases)
    {
        const auto groups = NetworkDebugOverlay::GroupNextStops(k.station);
        // The loop indexes the expected lists by group, so a differing count must end the test
        // before it.
        ASSERT_EQ(groups.size(), k.next.size()) << k.station->GetShape();
        for (std::size_t i = 0; i < groups.size(); ++i)
        {
            EXPECT_EQ(groups[i].station, k.next[i]);
            EXPECT_EQ(groups[i].trains, k.trains[i]);
        }
    }
    EXPECT_EQ(NetworkDebugOverlay::JoinTrainNumbers({3, 3}), "3, 3");
    EXPECT_EQ(NetworkDebugOverlay::JoinTrainNumbers({7}), "7");
}

TEST_F(DebugOverlayTest, NextStopsAreTheWorldsTableAsTheTrainsRunNow)
{
    // A line a - b with its first train: the world's table, rebuilt when the
    // overlay draws, replaces the stand-in entries with the train's stops.
    Ref<Game::TransitLine> line = net.NewLine(a);
    NetworkScope::Finish(line->GetLink(0), b);
    line->Commit(nullptr, nullptr);
    line->FinishEdit(false, nullptr, true, false);
    ASSERT_EQ(line->GetTrainCount(), 1);
    // Read from the train itself, so the expected label does not depend on which number the line
    // gave it.
    const std::string train = std::to_string(line->GetTrain(0)->GetIndex());

    Ref<NetworkDebugOverlay> overlay = Network();
    overlay->DrawNextStops();
    EXPECT_EQ(Texts(MainLayer(), overlay->GetNextStopIds()), (std::vector<std::string>{"line", train, "line", train}))
        << "a to b and b to a, c with none";
    ASSERT_EQ(NetworkDebugOverlay::GroupNextStops(a).size(), 1u);
    EXPECT_EQ(NetworkDebugOverlay::GroupNextStops(a)[0].station, Ref<Station>(b));
    EXPECT_TRUE(NetworkDebugOverlay::GroupNextStops(c).empty());
}

TEST_F(DebugOverlayTest, ALabelStandsThreeQuartersOnShiftedAwayFromTheLine)
{
    struct Case
    {
        Vector2 from, to, label;
    };
    // The point is a quarter of from plus three quarters of to, then 20 added to both parts if
    // from is higher, or taken off if not. The two directions between a and c therefore get
    // separate labels, at (-20, 55) and (20, 45).
    const Case cases[] = {
        {{0, 100}, {0, 0}, {20, 45}},   // from higher: (20, 20)
        {{0, 0}, {0, 100}, {-20, 55}},  // from lower: (-20, -20)
        {{0, 0}, {100, 0}, {55, -20}},  // level counts as lower
        {{-40, 8}, {40, 4}, {40, 25}},  // 0.25 (-40, 8) + 0.75 (40, 4) + (20, 20)
    };
    for (const Case& k : cases)
    {
        const Vector2 at = NetworkDebugOverlay::NextStopLabelPoint(k.from, k.to);
        EXPECT_FLOAT_EQ(at.x, k.label.x) << k.from.x << "," << k.from.y;
        EXPECT_FLOAT_EQ(at.y, k.label.y) << k.from.x << "," << k.from.y;
    }
}

TEST_F(DebugOverlayTest, NextStopsDrawOneGreyLineAndLabelPerNextStation)
{
    Ref<NetworkDebugOverlay> overlay = Network();
    overlay->DrawNextStops();
    EXPECT_EQ(Texts(MainLayer(), overlay->GetNextStopIds()),
              (std::vector<std::string>{"line", "3, 3", "line", "1", "line", "2"}))
        << "b has no entries and draws nothing";

    auto line = quarn::As<Game::MeshNode>(MainLayer()->Find((*overlay->GetNextStopIds())[0]));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->get_Color().r, 127);
    EXPECT_EQ(line->get_Color().a, 255);
    // Starting from reversed extremes, the first point sets both. A mesh without points would
    // leave a hugely negative difference and fail the check below.
    float yMin = 1e9f, yMax = -1e9f;
    for (const Vector2& p : *line->meshData->GetPositions())
    {
        yMin = std::min(yMin, p.y);
        yMax = std::max(yMax, p.y);
    }
    // Stations a and b are level, so the mesh's extent in y is the line's width; the tolerance
    // accepts 2 to 4.
    EXPECT_NEAR(yMax - yMin, 3.0f, 1.0f) << "width 3 along a -> b";

    Ref<Game::SceneNode> label = MainLayer()->Find((*overlay->GetNextStopIds())[1]);
    EXPECT_FLOAT_EQ(label->get_X(), 55.0f);
    EXPECT_FLOAT_EQ(label->get_Y(), -20.0f);
}

TEST_F(DebugOverlayTest, ShowLabelsTrainsAndStationsAndHideTakesEverythingAway)
{
    Ref<NetworkDebugOverlay> overlay = Network();
    overlay->Show();
    ASSERT_EQ(overlay->GetLegendIds()->Count(), 3);
    const float left = 20.0f - 512.0f;
    const float bottom = 20.0f - 384.0f;
    for (std::int32_t i = 0; i < 3; ++i)
    {
        Ref<Game::SceneNode> line = OverlayLayer()->Find((*overlay->GetLegendIds())[i]);
        ASSERT_TRUE(line);
        EXPECT_FLOAT_EQ(line->get_X(), left);
        // The first legend line has the greatest y: -334, then -349, then -364.
        EXPECT_FLOAT_EQ(line->get_Y(), bottom + 15.0f * static_cast<float>(2 - i));
    }
    EXPECT_EQ(Texts(MainLayer(), overlay->GetStationLabelIds()), (std::vector<std::string>{"1", "2", "3"}));
    // Three groups, each with a line and a label.
    EXPECT_EQ(overlay->GetNextStopIds()->Count(), 6);

    overlay->Hide();
    for (const auto& list : {overlay->GetLegendIds(), overlay->GetTrainLabelIds(), overlay->GetStationLabelIds(),
                             overlay->GetNextStopIds(), overlay->GetMarkerIds(), overlay->GetMarkerOverlayIds()})
        EXPECT_EQ(list->Count(), 0);
    // Empty id lists alone would not show that the nodes have left the layers, so the children are
    // counted as well.
    EXPECT_EQ(MainLayer()->get_ChildCount(), 0);
    EXPECT_EQ(OverlayLayer()->get_ChildCount(), 0);

    overlay->Hide();
    EXPECT_EQ(overlay->GetLegendIds()->Count(), 0) << "hiding twice changes nothing";
}

TEST_F(DebugOverlayTest, TrainLabelsShowEachTrainsNumberWhereItIs)
{
    Ref<Game::TransitLine> line = net.NewLine(a);
    t3->position = Vector2(30, 40);
    // All three trains exist, but only t3 is on a line, and just one label is expected.
    line->trains->Add(t3);
    Ref<NetworkDebugOverlay> overlay = Network();
    overlay->DrawTrainLabels();
    ASSERT_EQ(overlay->GetTrainLabelIds()->Count(), 1);
    Ref<Game::SceneNode> label = MainLayer()->Find((*overlay->GetTrainLabelIds())[0]);
    EXPECT_EQ(Text(label), "3");
    EXPECT_FLOAT_EQ(label->get_X(), 30.0f);
    EXPECT_FLOAT_EQ(label->get_Y(), 40.0f);
}

TEST_F(DebugOverlayTest, SelectingAMarkerHighlightsItAndSelectingItAgainRestoresIt)
{
    Ref<NetworkDebugOverlay> overlay = Network();
    overlay->DrawNextStops();
    auto first = Keep(New<FakeMarker>());
    auto second = Keep(New<FakeMarker>());

    overlay->SelectMarker(first);
    EXPECT_EQ(overlay->GetSelectedMarker(), Ref<quarn::Object>(first));
    EXPECT_EQ(first->colour.g, 1.0f);
    EXPECT_EQ(first->colour.r, 0.0f);
    EXPECT_EQ(overlay->GetNextStopIds()->Count(), 0) << "the next stops make way";

    // Both fakes return the id 9, so this step passes only if the overlay tells markers apart by
    // something other than the id.
    overlay->SelectMarker(second);
    EXPECT_FLOAT_EQ(first->colour.r, 0.2f) << "the first gets its colour back";
    EXPECT_EQ(second->colour.g, 1.0f);
    EXPECT_EQ(overlay->GetNextStopIds()->Count(), 0);

    overlay->SelectMarker(second);
    EXPECT_FALSE(overlay->GetSelectedMarker());
    EXPECT_FLOAT_EQ(second->colour.b, 0.4f);
    EXPECT_EQ(overlay->GetNextStopIds()->Count(), 6) << "drawn again";
}

TEST_F(DebugOverlayTest, TheToggleKeysAreEqualsThenMinus)
{
    struct Case
    {
        std::set<std::int32_t> keys;
        bool down;
    };
    // 61 and 45 are the character codes of = and -; 62 and 44 sit right beside them and must not
    // count.
    const Case cases[] = {{{61}, true}, {{45}, true}, {{61, 45}, true}, {{}, false}, {{62, 44}, false}};
    for (const Case& k : cases)
    {
        EngineDouble::s_KeysDown = k.keys;
        EXPECT_EQ(NetworkDebugOverlay::IsToggleKeyDown(), k.down);
    }
    // The key set is static, so keys left in it would still be down for later tests.
    EngineDouble::s_KeysDown.clear();
}

TEST_F(DebugOverlayTest, TheStationViewLabelsSpawnFactorsAndKeepsItsGraphTopLeft)
{
    Ref<StationDebugOverlay> overlay = StationDebugOverlay::GetInstance();
    overlay->SetWorld(net.world.Get());
    Ref<Game::ValueGraph> graph = overlay->GetGraph();
    EXPECT_FLOAT_EQ(graph->get_X(), 75.0f - 512.0f);
    EXPECT_FLOAT_EQ(graph->get_Y(), 384.0f - 125.0f);
    EXPECT_EQ(graph->layerIndex, OverlayLayer()->GetLayerIndex());

    a->spawnFactor = 1.0f;
    b->spawnFactor = 1.5f;
    c->spawnFactor = 0.25f;
    overlay->Show();
    EXPECT_EQ(graph->get_Container(), Ref<Game::SceneContainer>(OverlayLayer()));
    EXPECT_EQ(overlay->legendIds->Count(), 3);
    EXPECT_EQ(Texts(OverlayLayer(), overlay->stationLabelIds), (std::vector<std::string>{"1.00", "1.50", "0.25"}));
    Ref<Game::SceneNode> label = OverlayLayer()->Find((*overlay->stationLabelIds)[1]);
    const Vector2 at = overlay->LabelPoint(b);
    EXPECT_FLOAT_EQ(label->get_X(), at.x);
    EXPECT_FLOAT_EQ(label->get_Y(), at.y);

    // Refreshing must replace the labels: adding to them would give six.
    overlay->RefreshLabels();
    EXPECT_EQ(overlay->stationLabelIds->Count(), 3);

    auto values = New<Game::ValueGraph::ValueList>();
    values->Add(1.0f);
    values->Add(2.0f);
    graph->Plot(values, 2, -1, -1);
    overlay->SetSelected(a);
    EXPECT_EQ(overlay->GetSelected(), a);
    EXPECT_FALSE(graph->GetPlot()) << "a new station clears the plot";
    EXPECT_TRUE(graph->get_Container()) << "and keeps the graph";
    // Selecting a has cleared the plot, so it is drawn again before the same station is selected a
    // second time.
    graph->Plot(values, 2, -1, -1);
    overlay->SetSelected(a);
    EXPECT_TRUE(graph->GetPlot()) << "the same station changes nothing";

    overlay->Hide();
    EXPECT_FALSE(overlay->GetSelected());
    EXPECT_FALSE(graph->get_Container());
    EXPECT_EQ(overlay->legendIds->Count(), 0);
    EXPECT_EQ(overlay->stationLabelIds->Count(), 0);
    EXPECT_EQ(OverlayLayer()->get_ChildCount(), 0);
}

}  // namespace
}  // namespace GameTests

// Stands outside GameTests, yet the qualified name still reaches the class, because members of an
// unnamed namespace are visible through the one around it.
QUARN_DEFINE_INLINE(GameTests::FakeMarker);
