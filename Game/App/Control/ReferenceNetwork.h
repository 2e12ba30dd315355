#pragma once
// ReferenceNetwork: recognises one particular network, given by the labels
// of its stations, built on one particular map (kMapId). A game checks it on
// that map until it first holds, then opens the share screen.
//
// Contract:
// - The network is seven groups of label pairs (kGroups); each group must
//   lie on one line (groups may share a line), and the network must hold no
//   link beyond those pairs: Matches is false for one extra link, a
//   dangling one included. Lines without links pass.
// - FindLinkLine (lines, a, b, found): walks the lines and their links in
//   order, taking only links whose two ends are at stations; the first one
//   whose stations are labelled a and b (either way round; labels compare
//   exactly, ordinal) has its id added to `found`, and its line's index is
//   the result. -1, nothing added, when there is none.
// Main thread only.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "Game/App/Json/MapDataKeys.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ReferenceNetwork final : public quarn::Object
{
public:
    using LineList = quarn::List<quarn::Ref<TransitLine>>;
    using IdList = quarn::List<std::int32_t>;

    struct LabelPair
    {
        std::string_view a;
        std::string_view b;
    };
    struct Group
    {
        std::array<LabelPair, 6> pairs;
        std::int32_t count;
    };

    static constexpr std::string_view kMapId = MapDataKeys::kReferenceMapId;
    // 36 stations in seven groups: two lines through a twin station, a
    // straight one and four rings. A line never branches, and each pair
    // finds one link, so a group must run as one path or ring that takes
    // each of its pairs once. The first two groups pair their third
    // station with a fourth and a fifth besides the second: with 36 names
    // no line could hold them. There the third and fourth stations are
    // twins of one name, next to each other, so the groups run as straight
    // lines: 1, 2, 3, 3, 5, 6 (and 7).
    static constexpr std::array<Group, 7> kGroups = {{
        {{{{"ash-1", "ash-2"}, {"ash-2", "ash-3"}, {"ash-3", "ash-3"}, {"ash-3", "ash-5"}, {"ash-5", "ash-6"}}}, 5},
        {{{{"birch-1", "birch-2"},
           {"birch-2", "birch-3"},
           {"birch-3", "birch-3"},
           {"birch-3", "birch-5"},
           {"birch-5", "birch-6"},
           {"birch-6", "birch-7"}}},
         6},
        {{{{"cedar-1", "cedar-2"},
           {"cedar-2", "cedar-3"},
           {"cedar-3", "cedar-4"},
           {"cedar-4", "cedar-5"},
           {"cedar-5", "cedar-6"},
           {"cedar-6", "cedar-7"}}},
         6},
        {{{{"elm-1", "elm-2"}, {"elm-2", "elm-3"}, {"elm-3", "elm-4"}, {"elm-4", "elm-1"}}}, 4},
        {{{{"fir-1", "fir-2"}, {"fir-2", "fir-3"}, {"fir-3", "fir-4"}, {"fir-4", "fir-1"}}}, 4},
        {{{{"hazel-1", "hazel-2"}, {"hazel-2", "hazel-3"}, {"hazel-3", "hazel-4"}, {"hazel-4", "hazel-1"}}}, 4},
        {{{{"oak-1", "oak-2"}, {"oak-2", "oak-3"}, {"oak-3", "oak-4"}, {"oak-4", "oak-1"}}}, 4},
    }};

    static std::int32_t FindLinkLine(quarn::Ref<LineList> lines, quarn::Ref<quarn::String> a,
                                     quarn::Ref<quarn::String> b, quarn::Ref<IdList> found);
    static bool Matches(quarn::Ref<LineList> lines) { return Matches(lines, kGroups); }
    // Matches over other groups (the tests' small networks).
    static bool Matches(const quarn::Ref<LineList>& lines, std::span<const Group> groups);

    QUARN_CLASS("Game", ReferenceNetwork, quarn::Object)
    {
        QUARN_METHOD(FindLinkLine);
        QUARN_METHOD_AS("Matches", static_cast<bool (*)(quarn::Ref<LineList>)>(&ReferenceNetwork::Matches));
    }
};

}  // namespace Game
