// Recognising a network by its station labels: lines built through the
// network model's own line and link calls, matched against small groups and
// against the game's reference network table.

#include <set>
#include <string>
#include <vector>

#include "Game/App/Control/ReferenceNetwork.h"
#include "Game/Network/Links/Link.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Tests/Support/LineTestSupport.h"

namespace GameTests::reference_network_tests
{

using Game::Link;
using Game::ReferenceNetwork;
using Game::Station;
using Game::TransitLine;
using quarn::Ref;
using quarn::Str;

using Group = ReferenceNetwork::Group;

// A ring r-1 .. r-4 and a straight s-1 - s-2 - s-3.
const std::vector<Group> kSmall = {
    {{{{"r-1", "r-2"}, {"r-2", "r-3"}, {"r-3", "r-4"}, {"r-4", "r-1"}}}, 4},
    {{{{"s-1", "s-2"}, {"s-2", "s-3"}}}, 2},
};

class ReferenceNetworkTest : public LineTestMap
{
protected:
    Ref<Station> Labelled(const std::string& label)
    {
        Ref<Station> station =
            net.AddStation(600.0f + static_cast<float>(m_Next) * 40.0f, static_cast<float>(m_Next % 3) * 30.0f);
        ++m_Next;
        station->SetLabel(Str(label));
        return station;
    }
    // A line through the stations in order (a ring when the last is the
    // first), finished as an edit finishes it.
    Ref<TransitLine> Chain(std::initializer_list<Ref<Station>> stops)
    {
        return Build(stops, false, static_cast<std::int32_t>(net.world->lines->Count()));
    }
    bool Matches() { return ReferenceNetwork::Matches(net.world->lines, kSmall); }

    std::int32_t m_Next = 0;
};

TEST_F(ReferenceNetworkTest, TheGroupsOnTheirLinesMatchAndNothingElseDoes)
{
    Ref<Station> r1 = Labelled("r-1"), r2 = Labelled("r-2"), r3 = Labelled("r-3"), r4 = Labelled("r-4");
    Ref<Station> s1 = Labelled("s-1"), s2 = Labelled("s-2"), s3 = Labelled("s-3");
    EXPECT_FALSE(Matches()) << "no lines";
    Chain({s3, s2, s1});
    Chain({r1, r2, r3, r4, r1});
    EXPECT_TRUE(Matches()) << "in any line order, each pair either way round";

    Ref<TransitLine> straight = (*net.world->lines)[0];
    Ref<Station> x = Labelled("x");
    NetworkScope::Finish(straight->ExtendFrom(straight->GetLastLink(), false, true), x);
    EXPECT_FALSE(Matches()) << "one link more than the network";
}

TEST_F(ReferenceNetworkTest, AGroupSplitOverTwoLinesOrAMislabelledStationDoesNotMatch)
{
    Ref<Station> r1 = Labelled("r-1"), r2 = Labelled("r-2"), r3 = Labelled("r-3"), r4 = Labelled("r-4");
    Ref<Station> s1 = Labelled("s-1"), s2 = Labelled("s-2"), s3 = Labelled("s-3");
    Chain({s1, s2, s3});
    Chain({r1, r2, r3});
    Chain({r3, r4, r1});
    EXPECT_FALSE(Matches());

    auto found = quarn::New<ReferenceNetwork::IdList>();
    EXPECT_EQ(ReferenceNetwork::FindLinkLine(net.world->lines, Str("r-1"), Str("r-4"), found), 2);
    EXPECT_EQ(ReferenceNetwork::FindLinkLine(net.world->lines, Str("s-2"), Str("s-1"), found), 0);
    ASSERT_EQ(found->Count(), 2);
    EXPECT_EQ((*found)[0], (*net.world->lines)[2]->GetLastLink()->GetId());
    EXPECT_EQ(ReferenceNetwork::FindLinkLine(net.world->lines, Str("S-1"), Str("s-2"), found), -1) << "exact labels";
    EXPECT_EQ(ReferenceNetwork::FindLinkLine(net.world->lines, Str("s-1"), Str("s-3"), found), -1) << "no such link";
    EXPECT_EQ(found->Count(), 2);
}

TEST_F(ReferenceNetworkTest, TheGamesNetworkNamesThirtySixStationsInThirtyThreePairs)
{
    std::set<std::string> labels;
    std::size_t pairs = 0;
    for (const Group& group : ReferenceNetwork::kGroups)
    {
        ASSERT_GE(group.count, 4);
        for (std::int32_t p = 0; p < group.count; ++p)
        {
            labels.insert(std::string(group.pairs[p].a));
            labels.insert(std::string(group.pairs[p].b));
            EXPECT_NE(group.pairs[p].a, group.pairs[p].b);
            ++pairs;
        }
    }
    EXPECT_EQ(labels.size(), 36u);
    EXPECT_EQ(pairs, 33u);
}

}  // namespace GameTests::reference_network_tests
