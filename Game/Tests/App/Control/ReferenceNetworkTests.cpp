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

TEST_F(ReferenceNetworkTest, TheGamesNetworkCanBeBuiltAndOneLinkMoreSpoilsIt)
{
    // The seven groups as lines a player can build, stations in line order:
    // "=" closes a ring at its first station; the twins of one name are two
    // stations.
    const std::vector<std::vector<std::string>> lines = {
        {"ash-1", "ash-2", "ash-3", "ash-3", "ash-5", "ash-6"},
        {"birch-1", "birch-2", "birch-3", "birch-3", "birch-5", "birch-6", "birch-7"},
        {"cedar-1", "cedar-2", "cedar-3", "cedar-4", "cedar-5", "cedar-6", "cedar-7"},
        {"elm-1", "elm-2", "elm-3", "elm-4", "="},
        {"fir-1", "fir-2", "fir-3", "fir-4", "="},
        {"hazel-1", "hazel-2", "hazel-3", "hazel-4", "="},
        {"oak-1", "oak-2", "oak-3", "oak-4", "="},
    };
    std::set<Station*> stations;  // quarn-lint: allow (rooted by the world's station list)
    for (const std::vector<std::string>& stops : lines)
    {
        std::vector<Ref<Station>> chain;  // quarn-lint: allow (rooted by the world's station list)
        for (const std::string& label : stops)
            chain.push_back(label == "=" ? chain.front() : Labelled(label));
        for (const Ref<Station>& station : chain)
            stations.insert(station.Get());
        // The fixture's theme has five line colours: lines may share one.
        Ref<TransitLine> line = net.NewLine(chain[0], static_cast<std::int32_t>(net.world->lines->Count() % 5));
        Ref<Link> link = NetworkScope::Finish(line->GetLink(0), chain[1]);
        for (std::size_t i = 2; i < chain.size(); ++i)
            link = NetworkScope::Finish(line->ExtendFrom(link, false, true), chain[i]);
        line->Commit(nullptr, nullptr);
        line->FinishEdit(false, nullptr, false, false);
    }
    EXPECT_EQ(stations.size(), 36u);
    EXPECT_TRUE(ReferenceNetwork::Matches(net.world->lines));

    Ref<TransitLine> cedar = (*net.world->lines)[2];
    NetworkScope::Finish(cedar->ExtendFrom(cedar->GetLastLink(), false, true), Labelled("cedar-8"));
    EXPECT_FALSE(ReferenceNetwork::Matches(net.world->lines)) << "one link more than the network";
}

}  // namespace GameTests::reference_network_tests
