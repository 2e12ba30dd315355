// The line editor driven by scripted touches in map coordinates (the view
// is on no stage, so screen points are map points): new lines at stations
// with and without a free colour, picked-up ends and opened loops, stations
// added, taken back and refused, loops closed, the loop's hold-off, the end
// of the touch, and the mends (a second end of one touch, a line that left
// the world, touches while the game replays or blocks input). After every
// step the tables check the world's lines (each link as "<from>-<to>
// <kind>", "*" for a free end), the joints held by both their ends, the
// marked stations and the line codes the step and its frame posted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Network/Editor/LineEditController.h"
#include "Game/Network/Editor/LineEditHints.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/Links/LinkReport.h"
#include "Game/Network/Links/LinkValidator.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/LineTestSupport.h"
#include "Game/Tests/Support/NetworkPicture.h"
#include "Game/Tests/Support/NetworkTestSupport.h"

namespace GameTests::line_edit_controller_tests
{
namespace
{

using Game::DirectedLink;
using Game::LineEditController;
using Game::LineEndLink;
using Game::Link;
using Game::LinkKind;
using Game::Station;
using Game::TransitLine;
using Game::WorldController;
using quarn::Ref;

std::string NameOf(const Ref<Station>& station)
{
    return station ? std::string(1, static_cast<char>('A' + station->GetId() - 1)) : std::string("*");
}

const char* KindName(LinkKind kind)
{
    switch (kind)
    {
    case LinkKind::Dangling: return "Dangling";
    case LinkKind::Pending: return "Pending";
    case LinkKind::Built: return "Built";
    case LinkKind::Retired: return "Retired";
    default: return "other";
    }
}

class LineEditControllerTest : public LineTestMap
{
public:
    static inline WorldController* s_World = nullptr;

    quarn::Handle<quarn::Object> game{quarn::New<quarn::Object>()};
    quarn::Handle<LineEditController> editor{quarn::New<LineEditController>(game.Get())};

    LineEditControllerTest()
    {
        s_World = net.world.Get().Get();
        Game::g_GameControllerHooks.GetWorld = [](Ref<quarn::Object>) { return Ref<WorldController>(s_World); };
        EngineDouble::s_RealTime = 10.0f;
    }

    Ref<Station> At(char name) { return net.world->GetStationById(name - 'A' + 1); }

    // The world's lines, "<slot>: <link>, <link>" each, "; " between lines.
    std::string Lines()
    {
        std::string out;
        for (const Ref<TransitLine>& line : *net.world->lines)
        {
            out += (out.empty() ? "" : "; ") + std::to_string(line->GetIndex()) + ":";
            for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
            {
                Ref<Link> link = line->GetLink(i);
                out += std::string(i == 0 ? " " : ", ") + NameOf(link->GetEnd0()->GetStation()) + "-" +
                       NameOf(link->GetEnd1()->GetStation()) + " " + KindName(link->GetKind());
            }
            if (line->IsLoop())
                out += " loop";
        }
        return out;
    }

    // The marked stations' names, in id order.
    std::string Marks()
    {
        std::string out;
        for (const Ref<Station>& station : *net.world->stations)
            if (station->IsMarked())
                out += NameOf(station);
        return out;
    }

    // Every joint of the lines' links and caps held by both its ends.
    std::string JointFaults()
    {
        std::string faults;
        for (const Ref<TransitLine>& line : *net.world->lines)
        {
            for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
                faults += JointHoldingFaults({line->GetLink(i)});
            for (std::int32_t i = 0; i < 2; ++i)
                if (line->GetCap(i))
                    faults += JointHoldingFaults({line->GetCap(i)});
        }
        return faults;
    }

    // The frame after the touches: the lines refresh and post what is
    // pending; a line that answers false leaves the world.
    void Frame()
    {
        editor->FrameEnd(step.Get());
        auto all = quarn::New<quarn::List<Ref<TransitLine>>>();
        for (const Ref<TransitLine>& line : *net.world->lines)
            all->Add(line);
        for (const Ref<TransitLine>& line : *all)
        {
            line->RefreshLinks();
            if (!line->Update(step.Get()))
                net.world->RemoveLine(line);
        }
    }

    // Every line taken out of the world, its links off the stations.
    void ClearLines()
    {
        while (net.world->GetLineCount() > 0)
            net.world->RemoveLine(net.world->GetLine(0));
        LineEventLog::TakeCodes();
    }

    // A line drawn by the editor through the stations and released.
    void Draw(const std::string& stations)
    {
        editor->BeginAtStation(At(stations[0]), At(stations[0])->GetPosition().x, At(stations[0])->GetPosition().y);
        for (std::size_t i = 1; i < stations.size(); ++i)
        {
            const auto p = At(stations[i])->GetPosition();
            editor->DragMove(0, p.x, p.y);
            editor->DragOverStation(At(stations[i]));
        }
        editor->EndDrag();
        Frame();
        LineEventLog::TakeCodes();
    }

    Ref<LineEndLink> CapAt(char station)
    {
        for (const Ref<TransitLine>& line : *net.world->lines)
            for (std::int32_t i = 0; i < 2; ++i)
                if (Ref<LineEndLink> cap = line->GetCap(i))
                    if (cap->GetStationEnd() && cap->GetStationEnd()->GetStation() == At(station))
                        return cap;
        return nullptr;
    }

    // The live link of the lines between the two stations, either way.
    Ref<Link> LinkBetween(char from, char to)
    {
        for (const Ref<TransitLine>& line : *net.world->lines)
            for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
            {
                Ref<Link> link = line->GetLink(i);
                const std::string ends = NameOf(link->GetEnd0()->GetStation()) + NameOf(link->GetEnd1()->GetStation());
                if (link->GetKind() == LinkKind::Built &&
                    (ends == std::string{from, to} || ends == std::string{to, from}))
                    return link;
            }
        return nullptr;
    }

    // One scripted touch: "down X" on station X, "cap X" on the cap at X,
    // "link X" on the middle of the link from X to `other` at (x, y),
    // "move x y", "over X", "leave X", "end", "wait s" (engine seconds).
    struct Touch
    {
        const char* what;
        char station = ' ';
        float x = 0.0f;
        float y = 0.0f;
        char other = ' ';
    };
    void Apply(const Touch& touch)
    {
        const std::string what = touch.what;
        if (what == "down")
            editor->BeginAtStation(At(touch.station), At(touch.station)->GetPosition().x,
                                   At(touch.station)->GetPosition().y);
        else if (what == "cap")
            editor->BeginAtCap(CapAt(touch.station), At(touch.station)->GetPosition().x,
                               At(touch.station)->GetPosition().y);
        else if (what == "link")
            editor->BeginOnLink(LinkBetween(touch.station, touch.other), true, touch.x, touch.y);
        else if (what == "move")
            editor->DragMove(0, touch.x, touch.y);
        else if (what == "over")
            editor->DragOverStation(At(touch.station));
        else if (what == "leave")
            editor->StationGone(At(touch.station));
        else if (what == "end")
            editor->EndDrag();
        else if (what == "wait")
            EngineDouble::s_RealTime += touch.x;
    }

    struct Step
    {
        Touch touch;
        const char* lines;
        const char* marks;
        std::vector<std::int32_t> codes;
    };
    void Run(const char* name, const std::vector<Step>& steps)
    {
        for (std::size_t i = 0; i < steps.size(); ++i)
        {
            const Step& row = steps[i];
            Apply(row.touch);
            Frame();
            const std::string where = std::string(name) + " step " + std::to_string(i + 1) + " (" + row.touch.what +
                                      " " + std::string(1, row.touch.station) + ")";
            EXPECT_EQ(Lines(), row.lines) << where;
            EXPECT_EQ(Marks(), row.marks) << where;
            EXPECT_EQ(LineEventLog::TakeCodes(), row.codes) << where;
            EXPECT_EQ(JointFaults(), "") << where;
        }
    }
};

TEST_F(LineEditControllerTest, DrawingANewLine)
{
    Run("draw A B C", {
                          {{"down", 'A'}, "0: A-* Dangling", "A", {1}},
                          {{"move", ' ', 150, 0}, "0: A-* Dangling", "A", {}},
                          {{"over", 'B'}, "0: A-B Pending, B-* Dangling", "AB", {16}},
                          {{"over", 'C'}, "0: A-B Pending, B-C Pending, C-* Dangling", "ABC", {16}},
                          {{"end"}, "0: A-B Built, B-C Built", "", {64}},
                      });
    Draw("DB");
    EXPECT_EQ(Lines(), "0: A-B Built, B-C Built; 1: D-B Built") << "the next line takes the next free colour";
    EXPECT_EQ(StockStandIn::s_LineCalls.back(), "refresh");
}

TEST_F(LineEditControllerTest, ReleasingBeforeASecondStationRemovesTheLine)
{
    Run("release at once", {
                               {{"down", 'A'}, "0: A-* Dangling", "A", {1}},
                               {{"move", ' ', 100, 50}, "0: A-* Dangling", "A", {}},
                               {{"end"}, "", "", {1024}},
                           });
}

TEST_F(LineEditControllerTest, TakingStationsBackAndRepeatedStations)
{
    Run("take back", {
                         {{"down", 'A'}, "0: A-* Dangling", "A", {1}},
                         {{"over", 'B'}, "0: A-B Pending, B-* Dangling", "AB", {16}},
                         {{"over", 'C'}, "0: A-B Pending, B-C Pending, C-* Dangling", "ABC", {16}},
                         // Back over C, where the drag end begins: C is taken back.
                         {{"over", 'B'}, "0: A-B Pending, B-C Pending, C-* Dangling", "ABC", {}},
                         {{"over", 'C'}, "0: A-B Pending, B-* Dangling", "AB", {32}},
                         {{"end"}, "0: A-B Built", "", {64}},
                     });
}

TEST_F(LineEditControllerTest, ExtendingAnEndAndClosingALoop)
{
    Draw("ABC");
    Run("extend at C", {
                           {{"cap", 'C'}, "0: A-B Built, B-C Built, C-* Dangling", "ABC", {2}},
                           {{"over", 'D'}, "0: A-B Built, B-C Built, C-D Pending, D-* Dangling", "ABCD", {16}},
                           {{"over", 'A'}, "0: A-B Built, B-C Built, C-D Built, D-A Built loop", "", {16}},
                       });
    EXPECT_FALSE(editor->HasLine());
}

TEST_F(LineEditControllerTest, OpeningALoopHoldsOffItsStationForASecond)
{
    Draw("ABCDA");
    ASSERT_EQ(Lines(), "0: A-B Built, B-C Built, C-D Built, D-A Built loop");
    Run("open the loop at A", {
                                  // The frame prunes the loop's closing link (256).
                                  {{"cap", 'A'}, "0: A-B Built, B-C Built, C-D Built, D-* Dangling", "ABCD", {4, 256}},
                                  {{"wait", ' ', 0.5f}, "0: A-B Built, B-C Built, C-D Built, D-* Dangling", "ABCD", {}},
                                  // Still leaving A: ignored.
                                  {{"over", 'A'}, "0: A-B Built, B-C Built, C-D Built, D-* Dangling", "ABCD", {}},
                                  {{"end"}, "0: A-B Built, B-C Built, C-D Built", "", {64}},
                              });
}

TEST_F(LineEditControllerTest, ALineWithoutAColourTakesNoStationsAndGoesOnRelease)
{
    for (std::int32_t slot = 0; slot < 5; ++slot)
        net.NewLine(At('D'), slot);
    ASSERT_EQ(net.world->PickLineColour(-1), -1);
    editor->BeginAtStation(a, 0, 0);
    Ref<TransitLine> line = editor->GetLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->GetIndex(), -1);
    EXPECT_TRUE(net.world->GetValidator()->FindReport(line->GetLink(0), quarn::TypeOf<Game::NoLineReport>()));
    editor->DragMove(0, 100, 0);
    editor->DragOverStation(b);
    EXPECT_EQ(line->GetLinkCount(), 1) << "no second station";
    editor->EndDrag();
    EXPECT_FALSE(net.world->lines->Contains(line));
    EXPECT_FALSE(editor->HasLine());
}

TEST_F(LineEditControllerTest, PickLineColour)
{
    struct Case
    {
        std::vector<std::int32_t> taken;
        std::int32_t preferred;
        std::int32_t picked;
    };
    const Case cases[] = {
        {{}, -1, 0},    {{0, 2}, -1, 1},         {{0, 2}, 2, 1},
        {{0, 2}, 3, 3}, {{0, 1, 2, 3, 4}, 2, 2}, {{0, 1, 2, 3, 4}, -1, -1},
    };
    for (const Case& c : cases)
    {
        net.world->lines->Clear();
        for (std::int32_t slot : c.taken)
            net.NewLine(a, slot);
        EXPECT_EQ(net.world->PickLineColour(c.preferred), c.picked) << "preferred " << c.preferred;
    }
}

TEST_F(LineEditControllerTest, TouchesIgnoredWhileReplayingOrBlocked)
{
    Draw("AB");
    for (bool* flag : {&StockStandIn::s_Replaying, &StockStandIn::s_InputBlocked})
    {
        *flag = true;
        editor->BeginAtStation(c, 400, 0);
        editor->BeginAtCap(CapAt('B'), 200, 0);
        editor->BeginOnLink(LinkBetween('A', 'B'), true, 100, 0);
        EXPECT_FALSE(editor->HasLine());
        EXPECT_FALSE(LinkBetween('A', 'B')->IsReplaced());
        EXPECT_EQ(Lines(), "0: A-B Built");
        *flag = false;
    }
}

TEST_F(LineEditControllerTest, ASecondEndOfOneTouchAndALineThatLeftTheWorld)
{
    editor->BeginAtStation(a, 0, 0);
    editor->DragOverStation(b);
    editor->EndDrag();
    editor->EndDrag();  // the cancel of the same touch
    Frame();
    EXPECT_EQ(Lines(), "0: A-B Built");
    EXPECT_EQ(LineEventLog::TakeCodes(), (std::vector<std::int32_t>{1, 16, 64}));

    editor->BeginAtStation(c, 400, 0);
    Ref<TransitLine> line = editor->GetLine();
    net.world->RemoveLine(line);
    EXPECT_FALSE(editor->HasLine());
    editor->DragOverStation(d);
    editor->EndDrag();
    Frame();
    EXPECT_EQ(Lines(), "0: A-B Built") << "the removed line is never edited again";
    EXPECT_EQ(LineEventLog::TakeCodes(), (std::vector<std::int32_t>{1, 1024})) << "started, then removed by the world";
}

TEST_F(LineEditControllerTest, TheLoopStationIsHandledAfterTheHoldOff)
{
    struct Case
    {
        const char* name;
        float wait;
        bool overTwice;
    };
    // Either the second is up, or the ignored first drag-over has used up
    // the hold-off.
    const Case cases[] = {{"after 1.5 s", 1.5f, false}, {"a second drag-over", 0.0f, true}};
    for (const Case& c : cases)
    {
        net.world->lines->Clear();
        Draw("ABCDA");
        editor->BeginAtCap(CapAt('A'), 0, 0);
        EngineDouble::s_RealTime += c.wait;
        editor->DragOverStation(a);
        if (c.overTwice)
            editor->DragOverStation(a);
        Frame();
        EXPECT_EQ(Lines(), "0: A-B Built, B-C Built, C-D Built, D-A Built loop") << c.name;
        // The frame prunes the old closing link (256).
        EXPECT_EQ(LineEventLog::TakeCodes(), (std::vector<std::int32_t>{4, 16, 256})) << c.name;
        EXPECT_FALSE(editor->HasLine()) << c.name;
        EXPECT_EQ(Marks(), "") << c.name;
    }
}

TEST_F(LineEditControllerTest, WithoutAFreeColourATouchPicksUpTheCapAtTheStation)
{
    Draw("AB");
    for (std::int32_t slot = 1; slot < 5; ++slot)
        net.NewLine(d, slot);
    editor->BeginAtStation(b, 200, 0);
    ASSERT_TRUE(editor->HasLine());
    EXPECT_EQ(editor->GetLine()->GetIndex(), 0);
    EXPECT_EQ(editor->GetDragEnd(0).GetStartEnd()->GetStation(), b);
    EXPECT_EQ(LineEventLog::TakeCodes(), std::vector<std::int32_t>{2});
    editor->DragOverStation(c);
    editor->EndDrag();
    Frame();
    EXPECT_EQ(Lines().substr(0, 24), "0: A-B Built, B-C Built;");
}

TEST_F(LineEditControllerTest, ANoLineMarkerFollowsTheFingerAlongTheLink)
{
    for (std::int32_t slot = 0; slot < 5; ++slot)
        net.NewLine(d, slot);
    struct Case
    {
        float fingerX;
        float markerX;  // 75 along, or half the drawn length when shorter
    };
    const Case cases[] = {{300.0f, 75.0f}, {100.0f, 50.0f}};
    for (const Case& c : cases)
    {
        editor->BeginAtStation(a, 0, 0);
        Ref<TransitLine> line = editor->GetLine();
        editor->DragMove(0, c.fingerX, 0);
        line->RefreshLinks();
        editor->FrameEnd(step.Get());
        Ref<Game::LinkReport> marker =
            net.world->GetValidator()->FindReport(line->GetLink(0), quarn::TypeOf<Game::NoLineReport>());
        ASSERT_TRUE(marker) << c.fingerX;
        EXPECT_NEAR(marker->GetPoint().x, c.markerX, 1.0f) << c.fingerX;
        EXPECT_NEAR(marker->GetPoint().y, 0.0f, 1.0f) << c.fingerX;
        editor->EndDrag();
        EXPECT_FALSE(net.world->lines->Contains(line)) << c.fingerX;
    }
}

TEST_F(LineEditControllerTest, ARepeatedStationIsReportedUntilTheFingerLeavesIt)
{
    editor->BeginAtStation(a, 0, 0);
    editor->DragOverStation(b);
    editor->DragOverStation(c);
    Ref<Link> dragged = editor->GetDragEnd(0).link;
    editor->DragOverStation(b);
    EXPECT_TRUE(net.world->GetValidator()->FindReport(dragged, quarn::TypeOf<Game::RepeatedStationReport>()));
    editor->StationGone(b);
    EXPECT_FALSE(net.world->GetValidator()->FindReport(dragged, quarn::TypeOf<Game::RepeatedStationReport>()));
    EXPECT_EQ(Lines(), "0: A-B Pending, B-C Pending, C-* Dangling");
}

TEST_F(LineEditControllerTest, ATouchOnAStationWithAnotherLineInEdit)
{
    // Lines 0 A-B and 1 C-D; line 0 is in edit (selected elsewhere). A touch
    // on B takes line 0's cap there; a touch on C, where only line 1's cap
    // stands, starts a new line; with no line in edit a touch on B starts a
    // new line even though a cap stands there. Only a line the editor puts
    // in edit has the HUD's panels finish their animations.
    struct Case
    {
        bool edited;
        char touched;
        std::int32_t line;  // the edited line's slot
        std::vector<std::int32_t> codes;
        bool panelsFinished;
    };
    const Case cases[] = {
        {true, 'B', 0, {2}, false},
        {true, 'C', 2, {1}, true},
        {false, 'B', 2, {1}, true},
    };
    for (const Case& c : cases)
    {
        net.world->lines->Clear();
        Draw("AB");
        Draw("CD");
        if (c.edited)
            net.world->GetLine(0)->SetInEdit(true);
        StockStandIn::s_LineCalls.clear();
        editor->BeginAtStation(At(c.touched), At(c.touched)->GetPosition().x, At(c.touched)->GetPosition().y);
        EXPECT_EQ(StockStandIn::s_LineCalls,
                  c.panelsFinished ? std::vector<std::string>{"finish panels"} : std::vector<std::string>{})
            << c.touched;
        ASSERT_TRUE(editor->HasLine()) << c.touched;
        EXPECT_EQ(editor->GetLine()->GetIndex(), c.line) << c.touched;
        EXPECT_EQ(editor->GetDragEnd(0).GetStartEnd()->GetStation(), At(c.touched)) << c.touched;
        EXPECT_EQ(LineEventLog::TakeCodes(), c.codes) << c.touched;
        editor->EndDrag();
        Frame();
        LineEventLog::TakeCodes();
        net.world->GetLine(0)->SetInEdit(false);
    }
}

TEST_F(LineEditControllerTest, AReleasedEndGetsItsCapBack)
{
    struct Case
    {
        const char* drawn;
        char picked;
        const char* lines;
        const char* caps;  // the stations with a cap
    };
    const Case cases[] = {
        {"ABC", 'C', "0: A-B Built, B-C Built", "AC"},
        {"ABC", 'A', "0: A-B Built, B-C Built", "AC"},
        {"ABCDA", 'A', "0: A-B Built, B-C Built, C-D Built", "AD"},
    };
    for (const Case& c : cases)
    {
        net.world->lines->Clear();
        Draw(c.drawn);
        editor->BeginAtCap(CapAt(c.picked), 0, 0);
        editor->DragMove(0, 100, 100);
        editor->EndDrag();
        Frame();
        EXPECT_EQ(Lines(), c.lines) << c.drawn << " at " << c.picked;
        std::string caps;
        for (const Ref<Station>& station : *net.world->stations)
            if (CapAt(NameOf(station)[0]))
                caps += NameOf(station);
        EXPECT_EQ(caps, c.caps) << c.drawn << " at " << c.picked;
        EXPECT_EQ(JointFaults(), "") << c.drawn << " at " << c.picked;
        EXPECT_FALSE(net.world->GetLine(0)->IsInEdit());
    }
}

TEST_F(LineEditControllerTest, AMiddleDragReleasedAwayFromStationsMergesIntoOneLink)
{
    Draw("ABC");
    Run("drag B-C by its middle",
        {
            {{"link", 'B', 300, 0, 'C'}, "0: A-B Built, B-C Built, B-* Dangling, *-C Dangling", "ABC", {8}},
            {{"move", ' ', 300, 60}, "0: A-B Built, B-C Built, B-* Dangling, *-C Dangling", "ABC", {}},
            // The touched link retires (and goes with the frame): one new
            // link between the two stations the drag started from.
            {{"end"}, "0: A-B Built, B-C Built", "", {64}},
        });
    EXPECT_EQ(ChainStations(net.world->GetLine(0)), "A B C");
    EXPECT_TRUE(net.world->GetLine(0)->IsChainValid());
    EXPECT_NE(LinkBetween('B', 'C'), nullptr);
    EXPECT_FALSE(editor->HasLine());
}

TEST_F(LineEditControllerTest, AMiddleDragReroutesThroughAStation)
{
    Draw("ABC");
    Run("B-C through D",
        {
            {{"link", 'B', 300, 0, 'C'}, "0: A-B Built, B-C Built, B-* Dangling, *-C Dangling", "ABC", {8}},
            {{"move", ' ', 210, -190}, "0: A-B Built, B-C Built, B-* Dangling, *-C Dangling", "ABC", {}},
            // D is relatively nearer C's side than the finger is: that side
            // takes it.
            {{"over", 'D'}, "0: A-B Built, B-C Built, B-* Dangling, D-C Pending, *-D Dangling", "ABCD", {16}},
            {{"end"}, "0: A-B Built, B-D Built, D-C Built", "", {64}},
        });
    EXPECT_EQ(ChainStations(net.world->GetLine(0)), "A B D C");
    EXPECT_TRUE(net.world->GetLine(0)->IsChainValid());
}

TEST_F(LineEditControllerTest, TakingBackInAMiddleDrag)
{
    Draw("ABC");
    Run("D added and taken back",
        {
            {{"link", 'B', 300, 0, 'C'}, "0: A-B Built, B-C Built, B-* Dangling, *-C Dangling", "ABC", {8}},
            {{"move", ' ', 210, -190}, "0: A-B Built, B-C Built, B-* Dangling, *-C Dangling", "ABC", {}},
            {{"over", 'D'}, "0: A-B Built, B-C Built, B-* Dangling, D-C Pending, *-D Dangling", "ABCD", {16}},
            {{"leave", 'D'}, "0: A-B Built, B-C Built, B-* Dangling, D-C Pending, *-D Dangling", "ABCD", {}},
            {{"over", 'D'}, "0: A-B Built, B-C Built, B-* Dangling, *-C Dangling", "ABC", {32}},
            {{"end"}, "0: A-B Built, B-C Built", "", {64}},
        });
    EXPECT_EQ(ChainStations(net.world->GetLine(0)), "A B C");
}

TEST_F(LineEditControllerTest, TakingBackAMiddleDragsStartGrowsTheReroutedStretch)
{
    Draw("ABC");
    Run("back over B",
        {
            {{"link", 'B', 300, 0, 'C'}, "0: A-B Built, B-C Built, B-* Dangling, *-C Dangling", "ABC", {8}},
            // B, where drag end 0 starts, leaves the line: A-B joins the
            // stretch being replaced and drag end 0 now leaves A.
            {{"over", 'B'}, "0: A-B Built, B-C Built, *-C Dangling, A-* Dangling", "AC", {32}},
            {{"move", ' ', 200, 80}, "0: A-B Built, B-C Built, *-C Dangling, A-* Dangling", "AC", {}},
            // The line's train stands on A-B: the Retired stretch stays
            // until it has run back onto the line.
            {{"end"}, "0: B-A Retired, C-B Retired, A-C Built", "", {64}},
        });
    EXPECT_EQ(ChainStations(net.world->GetLine(0)), "A C");
    EXPECT_TRUE(net.world->GetLine(0)->IsChainValid());
}

TEST_F(LineEditControllerTest, AMiddleDragSideTakenBackToItsStartGoesOnSingleEnded)
{
    Draw("ABC");
    Run("back over C",
        {
            {{"link", 'B', 300, 0, 'C'}, "0: A-B Built, B-C Built, B-* Dangling, *-C Dangling", "ABC", {8}},
            // C ends the line: C's side is cancelled, B-C retires and the
            // drag goes on from B.
            {{"over", 'C'}, "0: A-B Built, B-* Dangling", "AB", {32, 256}},
            {{"over", 'D'}, "0: A-B Built, B-D Pending, D-* Dangling", "ABD", {16}},
            {{"end"}, "0: A-B Built, B-D Built", "", {64}},
        });
    EXPECT_EQ(ChainStations(net.world->GetLine(0)), "A B D");
    EXPECT_TRUE(net.world->GetLine(0)->IsChainValid());
}

TEST_F(LineEditControllerTest, GameModeTwoRefusesMiddleDragsAndBuiltTakeBacks)
{
    struct Case
    {
        std::int32_t mode;
        bool middleDrag;         // a touch on the middle of B-C starts an edit
        const char* afterBackC;  // the lines after the picked-up end goes back over C
    };
    const Case cases[] = {
        {0, true, "0: A-B Built, B-* Dangling"},
        {2, false, "0: A-B Built, B-C Built, C-* Dangling"},
    };
    for (const Case& row : cases)
    {
        ClearLines();
        StockStandIn::s_GameMode = row.mode;
        Draw("ABC");
        editor->BeginOnLink(LinkBetween('B', 'C'), true, 300, 0);
        EXPECT_EQ(editor->HasLine(), row.middleDrag) << "mode " << row.mode;
        editor->EndDrag();
        Frame();
        LineEventLog::TakeCodes();
        EXPECT_EQ(Lines(), "0: A-B Built, B-C Built") << "mode " << row.mode;

        editor->BeginAtCap(CapAt('C'), 400, 0);
        editor->DragOverStation(c);
        Frame();
        EXPECT_EQ(Lines(), row.afterBackC) << "mode " << row.mode;
        editor->EndDrag();
        Frame();
        LineEventLog::TakeCodes();
    }
}

TEST_F(LineEditControllerTest, AStationCarryingItsMostLinesRefusesTheDrag)
{
    // Four coloured lines and one without a colour meet at B: as many as
    // the theme has colours.
    for (std::int32_t slot = 1; slot < 5; ++slot)
        net.NewLine(b, slot);
    net.NewLine(b, -1);
    ASSERT_EQ(b->CountLines(), b->GetMaxLines());
    editor->BeginAtStation(a, 0, 0);
    Ref<TransitLine> line = editor->GetLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->GetIndex(), 0);
    editor->DragMove(0, 200, 0);
    editor->DragOverStation(b);
    EXPECT_EQ(line->GetLinkCount(), 1) << "B refuses the line";
    EXPECT_FALSE(line->ServesStation(b));
    EXPECT_EQ(Marks(), "A");
    EXPECT_EQ(LineEventLog::TakeCodes(), std::vector<std::int32_t>{1}) << "nothing posted for B";
    editor->DragOverStation(d);
    EXPECT_TRUE(line->ServesStation(d)) << "another station still takes it";
}

TEST_F(LineEditControllerTest, AMiddleDragOnALoop)
{
    // The loop A-B-C-D-A (its chain starts at D, where it was closed); E
    // lies north of B-C.
    net.AddStation(300, 120);
    struct Case
    {
        const char* name;
        std::vector<Touch> touches;
        bool loop;          // after the release
        const char* chain;  // likewise
    };
    const Case cases[] = {
        {"through E",
         {{"link", 'B', 300, 0, 'C'}, {"move", ' ', 290, 110}, {"over", 'E'}, {"end"}},
         true,
         "D A B E C D"},
        // Back over B, A and D the stretch grows round the loop until the
        // next link would be the touched one: D is not taken back. Both
        // sides then lean on C-D and no station was added: the loop opens,
        // and C-D is what is left.
        {"back round the loop",
         {{"link", 'B', 300, 0, 'C'}, {"over", 'B'}, {"over", 'A'}, {"over", 'D'}, {"move", ' ', 300, 60}, {"end"}},
         false,
         "C D"},
    };
    for (const Case& c : cases)
    {
        ClearLines();
        Draw("ABCDA");
        ASSERT_TRUE(net.world->GetLine(0)->IsLoop());
        for (const Touch& touch : c.touches)
        {
            Apply(touch);
            Frame();
        }
        EXPECT_EQ(net.world->GetLine(0)->IsLoop(), c.loop) << c.name;
        EXPECT_EQ(ChainStations(net.world->GetLine(0)), c.chain) << c.name;
        EXPECT_TRUE(net.world->GetLine(0)->IsChainValid()) << c.name;
        EXPECT_EQ(JointFaults(), "") << c.name;
    }
}

TEST_F(LineEditControllerTest, TheMergedLinksSlotsFollowTheShorterSideOrTheStationsLine)
{
    // A-E runs east, then south-east (2/7). Touched on its east leg, the
    // drag's links take the other bend (3/6). Released away from stations,
    // the two free links become one A-E link whose end slots ("<at A>/<at
    // E>") depend on where the finger let go.
    net.AddStation(300, -100);
    struct Case
    {
        const char* name;
        float fingerX, fingerY;
        const char* slots;
    };
    const Case cases[] = {
        {"E's side short: A's link keeps its shape", 290, -90, "3/6"},
        {"A's side short: E's link's shape", 10, -10, "2/7"},
        {"neither, leaving A nearer the east", 150, 60, "2/7"},
        {"neither, leaving A nearer the south-east", 40, -120, "3/6"},
    };
    auto slotsOf = [&](const Ref<Link>& link) {
        const bool forward = link->GetEnd0()->GetStation() == a;
        return std::to_string(link->GetEnd(forward ? 0 : 1)->GetSlot()) + "/" +
               std::to_string(link->GetEnd(forward ? 1 : 0)->GetSlot());
    };
    for (const Case& c : cases)
    {
        ClearLines();
        Draw("AE");
        ASSERT_EQ(slotsOf(LinkBetween('A', 'E')), "2/7");
        const auto p = LinkBetween('A', 'E')->GetPath()->GetBendPoint();
        editor->BeginOnLink(LinkBetween('A', 'E'), true, p.x - 10, p.y);
        editor->DragMove(0, c.fingerX, c.fingerY);
        Frame();
        editor->EndDrag();
        Frame();
        LineEventLog::TakeCodes();
        Ref<Link> merged = LinkBetween('A', 'E');
        ASSERT_TRUE(merged) << c.name;
        EXPECT_EQ(slotsOf(merged), c.slots) << c.name;
        EXPECT_TRUE(net.world->GetLine(0)->IsChainValid()) << c.name;
    }
}

TEST_F(LineEditControllerTest, AStationBothSidesOfAMiddleDragCannotReachIsLeftOut)
{
    Draw("AB");
    // Water south of A-B and no crossing in stock: neither side of the drag
    // may reach D.
    net.WaterAlong(Game::Segment2D(-1000, -100, 1000, -100));
    net.WithGame(0);
    Run("A-B toward D", {
                            {{"link", 'A', 100, 0, 'B'}, "0: A-B Built, A-* Dangling, *-B Dangling", "AB", {8}},
                            {{"move", ' ', 190, -180}, "0: A-B Built, A-* Dangling, *-B Dangling", "AB", {}},
                            {{"over", 'D'}, "0: A-B Built, A-* Dangling, *-B Dangling", "AB", {}},
                        });
    for (std::int32_t i = 0; i < 2; ++i)
    {
        Ref<Game::LinkEnd> free = editor->GetDragEnd(i).GetFinishEnd();
        EXPECT_FALSE(free->GetStation()) << "drag end " << i;
        EXPECT_EQ(free->GetPosition(), OmbraEngine::Vector2(190, -180)) << "under the finger, drag end " << i;
    }
}

TEST_F(LineEditControllerTest, AMergeTheStationRefusesDropsTheDrag)
{
    Draw("AB");
    Run("A-B over water", {
                              {{"link", 'A', 100, 0, 'B'}, "0: A-B Built, A-* Dangling, *-B Dangling", "AB", {8}},
                              {{"move", ' ', 100, 80}, "0: A-B Built, A-* Dangling, *-B Dangling", "AB", {}},
                          });
    // Water now lies between the stations and the stock holds no crossing:
    // B refuses the merged link, and the line stays as it was.
    net.WaterAlong(Game::Segment2D(150, -1000, 150, 1000));
    net.WithGame(0);
    Run("released", {
                        {{"end"}, "0: A-B Built", "", {128}},
                    });
    EXPECT_FALSE(LinkBetween('A', 'B')->IsReplaced());
    EXPECT_EQ(ChainStations(net.world->GetLine(0)), "A B");
}

TEST_F(LineEditControllerTest, AMiddleDragsLinksTakeTheirSlotsFromTheTouchedPart)
{
    // A-E leaves A east (2) and E north-west (7), bending at (200, 0). The
    // drag's links, as "<station end>/<free end>": the first from A, the
    // second from E.
    net.AddStation(300, -100);
    struct Case
    {
        const char* name;
        float touchX, touchY;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"on the leg before the bend", 100, 0, "3/6", "6/2"},
        {"on the leg after it", 250, -50, "3/7", "6/3"},
    };
    for (const Case& c : cases)
    {
        ClearLines();
        Draw("AE");
        editor->BeginOnLink(LinkBetween('A', 'E'), true, c.touchX, c.touchY);
        const DirectedLink first = editor->GetDragEnd(0);
        const DirectedLink second = editor->GetDragEnd(1);
        auto slots = [](const DirectedLink& end) {
            return std::to_string(end.GetStartEnd()->GetSlot()) + "/" + std::to_string(end.GetFinishEnd()->GetSlot());
        };
        EXPECT_EQ(slots(first), c.first) << c.name;
        EXPECT_EQ(slots(second), c.second) << c.name;
        EXPECT_EQ(first.GetStartEnd()->GetStation(), a) << c.name;
        EXPECT_EQ(editor->neighbours->Length(), 2);
        EXPECT_TRUE((*editor->neighbours)[0].IsEmpty() && (*editor->neighbours)[1].IsEmpty()) << c.name;
        editor->EndDrag();
        Frame();
    }
}

TEST_F(LineEditControllerTest, ALineTheEditorHoldsKeepsItsMarksOutOfEdit)
{
    Draw("AB");
    net.WithGame(0);
    Ref<TransitLine> line = net.world->GetLine(0);
    struct Case
    {
        bool held;
        const char* marksAfter;
    };
    const Case cases[] = {{true, "AB"}, {false, ""}};
    for (const Case& c : cases)
    {
        StockStandIn::s_HeldLine = c.held ? line.Get() : nullptr;
        line->SetInEdit(true);
        EXPECT_EQ(Marks(), "AB");
        line->SetInEdit(false);
        EXPECT_FALSE(line->IsInEdit());
        EXPECT_EQ(Marks(), c.marksAfter) << (c.held ? "held" : "let go");
        for (const Ref<Station>& station : *net.world->stations)
            station->SetMarked(false);
    }
}

// The notes the hint element was given, in order.
class HintLog
{
public:
    static inline std::vector<std::string> s_Notes;

    HintLog() : m_Saved(Game::g_LineEditHints)
    {
        s_Notes.clear();
        Game::g_LineEditHints.NoteLineStarted = [](Ref<quarn::Object>) { s_Notes.push_back("started"); };
        Game::g_LineEditHints.NoteLineExtended = [](Ref<quarn::Object>) { s_Notes.push_back("extended"); };
        Game::g_LineEditHints.ShowRefusalHint = [](Ref<quarn::Object>) { s_Notes.push_back("refused"); };
    }
    ~HintLog() { Game::g_LineEditHints = m_Saved; }
    HintLog(const HintLog&) = delete;
    HintLog& operator=(const HintLog&) = delete;

private:
    Game::LineEditHints m_Saved;
};

TEST_F(LineEditControllerTest, TheEditsLeaveNotesForTheHints)
{
    HintLog hints;
    struct Case
    {
        const char* name;
        std::int32_t mode;
        const char* drawn;
        std::vector<Touch> touches;
        std::vector<std::string> notes;
        const char* lines = nullptr;  // the lines the touches leave, when checked
    };
    const Case cases[] = {
        {"a new line", 0, "", {{"down", 'A'}, {"over", 'B'}}, {"started"}},
        {"an end picked up", 0, "AB", {{"cap", 'B'}, {"over", 'C'}}, {"extended"}},
        {"a loop opened", 0, "ABCA", {{"cap", 'A'}}, {"extended"}},
        {"a middle drag", 0, "ABC", {{"link", 'B', 300, 0, 'C'}}, {}},
        {"a middle drag refused", 2, "ABC", {{"link", 'B', 300, 0, 'C'}}, {"refused"}},
        {"a built step refused", 2, "ABC", {{"cap", 'C'}, {"over", 'C'}}, {"extended", "refused"}},
        {"a pending step taken back",
         2,
         "",
         {{"down", 'A'}, {"over", 'B'}, {"over", 'C'}, {"leave", 'C'}, {"over", 'C'}},
         {"started"},
         "0: A-B Pending, B-* Dangling"},
    };
    for (const Case& c : cases)
    {
        ClearLines();
        StockStandIn::s_GameMode = c.mode;
        if (*c.drawn)
            Draw(c.drawn);
        HintLog::s_Notes.clear();
        for (const Touch& touch : c.touches)
            Apply(touch);
        EXPECT_EQ(HintLog::s_Notes, c.notes) << c.name;
        if (c.lines)
        {
            EXPECT_EQ(Lines(), c.lines) << c.name;
        }
        editor->EndDrag();
        Frame();
    }
}

}  // namespace
}  // namespace GameTests::line_edit_controller_tests
