// A line grown edit by edit in the running player, as the line editor grows
// it: each added stop committed with its own FinishEdit, a frame between the
// edits. Each commit after the first replaces the end cap it grew past, and
// the cap's fading out is a tween on the player's real tween manager. Every
// commit leaves one chain of Built links from the first stop to the last,
// capped at both ends.

#include <gtest/gtest.h>

#include <cstdint>

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Platform/Quarn/Collector/GcAllocator.h"

namespace GameTests::line_edit_player_tests
{
namespace
{

using quarn::Ref;

using LineEditInPlayer = GamePlayerTest;

TEST_F(LineEditInPlayer, EachAddedStopIsCommittedByItsOwnFinishEdit)
{
    NetworkScope net(NetworkScope::Engine::Player);
    struct Place
    {
        float x, y;
    };
    const Place places[] = {{0, 0}, {200, 0}, {400, 100}, {600, 100}, {800, 0}};
    quarn::GcVector<Ref<Game::Station>> stations;
    for (std::int32_t i = 0; i < 5; ++i)
        stations.push_back(net.AddStation(places[i].x, places[i].y, 1 << (i % 4)));
    Ref<Game::TransitLine> line = net.NewLine(stations[0], 0);
    Ref<Game::Link> last = NetworkScope::Finish(line->GetLink(0), stations[1]);
    line->FinishEdit(false, nullptr, false, false);
    RunFrames(1);
    for (std::size_t next = 2; next < stations.size(); ++next)
    {
        SCOPED_TRACE(next);
        last = NetworkScope::Finish(line->ExtendFrom(last, false, true), stations[next]);
        line->FinishEdit(false, nullptr, false, false);
        RunFrames(1);

        ASSERT_EQ(line->GetLinkCount(), std::int32_t(next));
        for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
        {
            Ref<Game::Link> link = line->GetLink(i);
            EXPECT_EQ(link->GetKind(), Game::LinkKind::Built) << i;
            EXPECT_EQ(link->GetEnd0()->GetStation(), stations[std::size_t(i)]) << i;
            EXPECT_EQ(link->GetEnd1()->GetStation(), stations[std::size_t(i) + 1]) << i;
        }
        EXPECT_EQ(line->GetFirstLink(), line->GetLink(0));
        EXPECT_EQ(line->GetLastLink(), last);
        EXPECT_EQ(last->GetEnd0()->GetJoinedEnd(), line->GetLink(std::int32_t(next) - 2)->GetEnd1());
        // Cap 0 holds the first link through its end 1, cap 1 the last link
        // through its end 0, each at its end's station.
        Ref<Game::LineEndLink> first = (*line->caps)[0];
        Ref<Game::LineEndLink> end = (*line->caps)[1];
        ASSERT_TRUE(first && end);
        EXPECT_EQ(first->GetEnd1()->GetJoinedEnd(), line->GetFirstLink()->GetEnd0());
        EXPECT_EQ(end->GetEnd0()->GetJoinedEnd(), last->GetEnd1());
        EXPECT_EQ(end->GetEnd0()->GetStation(), stations[next]);
    }
}

}  // namespace
}  // namespace GameTests::line_edit_player_tests
