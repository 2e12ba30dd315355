/*
 * Tests whether a set of transit lines forms exactly the given groups of labelled station pairs.
 * Matches works in two passes over one list of link ids: FindLinkLine adds the id of the link it
 * finds for a pair, then a walk over the links of all lines looks for an id that was not added.
 * The second pass relies on the first having gone through every group.
 */
#include "Game/App/Control/ReferenceNetwork.h"

#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using quarn::Ref;

namespace
{

bool LabelIs(const Ref<LinkEnd>& end, const Ref<quarn::String>& label)
{
    Ref<quarn::String> own = quarn::As<quarn::String>(end->GetStation()->GetLabel());
    return own && label && quarn::String::Equals(own.Get(), label.Get());
}

}  // namespace

std::int32_t ReferenceNetwork::FindLinkLine(Ref<LineList> lines, Ref<quarn::String> a, Ref<quarn::String> b,
                                            Ref<IdList> found)
{
    for (std::int32_t i = 0; i < lines->Count(); ++i)
    {
        Ref<TransitLine> line = (*lines)[i];
        for (std::int32_t k = 0; k < line->GetLinkCount(); ++k)
        {
            Ref<Link> link = line->GetLink(k);
            Ref<LinkEnd> first = link->GetEnd0();
            Ref<LinkEnd> second = link->GetEnd1();
            // LabelIs uses an end's station without a check, so a dangling link has to be passed
            // over first.
            if (!first->GetStation() || !second->GetStation())
                continue;
            if ((LabelIs(first, a) && LabelIs(second, b)) || (LabelIs(first, b) && LabelIs(second, a)))
            {
                found->Add(link->GetId());
                return i;
            }
        }
    }
    return -1;
}

bool ReferenceNetwork::Matches(const Ref<LineList>& lines, std::span<const Group> groups)
{
    auto found = quarn::New<IdList>();
    for (const Group& group : groups)
    {
        std::int32_t line = -1;
        for (std::int32_t p = 0; p < group.count; ++p)
        {
            const LabelPair& pair = group.pairs[p];
            const std::int32_t at = FindLinkLine(lines, quarn::Str(pair.a), quarn::Str(pair.b), found);
            if (at == -1 || (p > 0 && at != line))
                return false;
            line = at;
        }
    }
    for (const Ref<TransitLine>& line : *lines)
        for (std::int32_t k = 0; k < line->GetLinkCount(); ++k)
            if (!found->Contains(line->GetLink(k)->GetId()))
                return false;
    return true;
}

}  // namespace Game

QUARN_DEFINE(Game::ReferenceNetwork);
