// A line edited step by step the way the line editor edits it: drawn from
// a station, finished, extended, closed into a loop, opened again and
// retired. After every step the chain is checked (IsChainValid, every joint
// held by both its ends, the stations in chain order), the caps (which slot
// holds one, at which station, joined to which link end) and the line
// events the frame posted (256 where the frame pruned a link and nothing
// else was pending). Each step also draws an SVG picture of the line
// into a temporary folder for a person to look at.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/LineTestSupport.h"
#include "Game/Tests/Support/NetworkPicture.h"
#include "Game/Tests/Support/NetworkTestSupport.h"

namespace GameTests::line_edit_script_tests
{
namespace
{

using Game::LineEndLink;
using Game::Link;
using Game::LinkEnd;
using Game::LinkKind;
using Game::Station;
using Game::TransitLine;
using quarn::Ref;

// The stations' names by id (A is the world's first station).
std::string NameOf(const Ref<Station>& station)
{
    return station ? std::string(1, static_cast<char>('A' + station->GetId() - 1)) : std::string("-");
}

// The caps as "<slot>@<station> on <link end>", the link end being the
// joined end as "<from>-<to>.<end index>"; empty slots are left out.
std::string Caps(const Ref<TransitLine>& line)
{
    std::string out;
    for (std::int32_t i = 0; i < 2; ++i)
    {
        Ref<LineEndLink> cap = line->GetCap(i);
        if (!cap)
            continue;
        Ref<LinkEnd> atStation = cap->GetStationEnd();
        Ref<LinkEnd> joined = atStation ? atStation->GetJoinedEnd() : nullptr;
        std::string on = "nothing";
        if (joined)
        {
            Ref<Link> link = joined->GetLink();
            on = NameOf(link->GetEnd0()->GetStation()) + "-" + NameOf(link->GetEnd1()->GetStation()) + "." +
                 std::to_string(joined->GetIndex());
        }
        out += (out.empty() ? "" : ", ") + std::to_string(i) + "@" +
               NameOf(atStation ? atStation->GetStation() : nullptr) + " on " + on;
    }
    return out;
}

class LineEditScript : public LineTestMap
{
public:
    // The line the script edits, and its links in the order it makes them.
    quarn::Handle<TransitLine> line;
    quarn::Handle<quarn::List<Ref<Link>>> made{quarn::New<quarn::List<Ref<Link>>>()};
    Ref<Link> link(std::int32_t i) { return (*made.Get())[i]; }
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ombra-line-edit-review-" + std::to_string(::getpid()));
};

TEST_F(LineEditScript, BuildExtendCloseOpenAndRetire)
{
    line = net.NewLine(a);
    made->Add(line->GetLink(0));

    struct Step
    {
        const char* name;
        void (*edit)(LineEditScript&);
        std::vector<std::int32_t> codes;
        const char* stations;
        const char* caps;
    };
    const Step steps[] = {
        {"1 start at A",
         [](LineEditScript& t) { t.line->SetPendingEvent(TransitLine::kEventStarted, t.a); },
         {1},
         "",
         ""},
        {"2 draw to B",
         [](LineEditScript& t) {
             t.link(0)->GetEnd1()->SetStation(t.b);
             t.line->Commit(nullptr, nullptr);
             t.line->FinishEdit(false, nullptr, false, false);
             t.line->SetPendingEvent(TransitLine::kEventEditFinished, nullptr);
         },
         {64},
         "A B",
         "0@A on A-B.0, 1@B on A-B.1"},
        {"3 extend to C",
         [](LineEditScript& t) {
             t.line->SetPendingEvent(TransitLine::kEventEndPickedUp, t.b);
             t.made->Add(t.line->ExtendFrom(t.link(0), false, true));
         },
         {2},
         "A B",
         "0@A on A-B.0, 1@B on A-B.1"},
        {"4 drop at C",
         [](LineEditScript& t) {
             t.link(1)->GetEnd1()->SetStation(t.c);
             t.line->Commit(nullptr, nullptr);
             t.line->FinishEdit(true, nullptr, false, false);
             t.line->SetPendingEvent(TransitLine::kEventEditFinished, nullptr);
         },
         {64},
         "A B C",
         "0@A on A-B.0, 1@C on B-C.1"},
        {"5 close the loop at A",
         [](LineEditScript& t) {
             t.made->Add(t.line->ExtendFrom(t.link(1), false, true));
             t.link(2)->GetEnd1()->SetStation(t.a);
             t.line->Commit(nullptr, nullptr);
             t.line->FinishEdit(false, t.link(2), false, false);
         },
         {},
         "C A B C",
         "0@A on C-A.1"},
        {"6 refresh the loop's cap",
         [](LineEditScript& t) {
             t.line->RefreshCaps();
             t.line->RefreshLinks();
         },
         {},
         "C A B C",
         "0@A on C-A.1"},
        {"7 open the loop",
         [](LineEditScript& t) {
             t.link(2)->SetReplaced(true, false);
             t.line->loopEnd = nullptr;
             t.line->RetireReplaced();
             t.line->RefreshCaps();
             t.line->SetPendingEvent(TransitLine::kEventLoopOpened, t.a);
         },
         {4},
         "A B C",
         "0@A on A-B.0, 1@C on B-C.1"},
        {"8 replace B-C by B-D",
         [](LineEditScript& t) {
             t.link(1)->SetReplaced(true, false);
             t.made->Add(t.line->ExtendFrom(t.link(0), false, false));
             t.link(3)->GetEnd1()->SetStation(t.d);
             t.line->Commit(t.link(0), nullptr);
             t.line->FinishEdit(false, nullptr, false, false);
         },
         {256},
         "A B D",
         "0@A on A-B.0, 1@D on B-D.1"},
    };

    for (const Step& row : steps)
    {
        row.edit(*this);
        line->RefreshLinks();
        EXPECT_TRUE(line->Update(step.Get())) << row.name;
        EXPECT_EQ(LineEventLog::TakeCodes(), row.codes) << row.name;
        EXPECT_TRUE(line->IsChainValid()) << row.name;
        std::string faults;
        for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
            faults += JointHoldingFaults({line->GetLink(i)});
        for (std::int32_t i = 0; i < 2; ++i)
            if (line->GetCap(i))
                faults += JointHoldingFaults({line->GetCap(i)});
        EXPECT_EQ(faults, "") << row.name;
        EXPECT_EQ(ChainStations(line), std::string(row.stations)) << row.name;
        EXPECT_EQ(Caps(line), std::string(row.caps)) << row.name;
        WriteNetworkPicture(net.world.Get(), row.name, folder);
    }
    EXPECT_EQ(line->GetLinkCount(), 2) << "the Retired links nobody runs over are gone";

    // Retiring a line without trains removes it at once.
    line->Retire();
    EXPECT_EQ(LineEventLog::TakeCodes(), std::vector<std::int32_t>{1024});
    EXPECT_EQ(net.world->GetLineCount(), 0);
    EXPECT_EQ(line->GetLinkCount(), 0);
    EXPECT_FALSE(line->GetCap(0));
    EXPECT_FALSE(line->GetCap(1));
    std::cout << "line edit review pictures: " << folder.string() << std::endl;
}

}  // namespace
}  // namespace GameTests::line_edit_script_tests
