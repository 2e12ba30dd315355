#include "Game/Simulation/Map/LineEndLink.h"

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Network/World/WorldController.h"

namespace Game
{

using quarn::Ref;

namespace
{

std::int32_t CapDepth(const Ref<TransitLine>& line)
{
    return DrawLayers::IndexOf(line->GetWorld()->IsPresetMode() ? DrawLayers::kPresetLinksLayerName
                                                                : DrawLayers::kBuiltLinksLayerName);
}

}  // namespace

LineEndLink::LineEndLink(Ref<TransitLine> owner, std::int32_t linkId, float stubLengthFactor)
    : Link(owner, owner->GetZone(), LinkKind::Built, linkId, CapDepth(owner)),
      endSegments(quarn::Array<Segment2D>::New(2)), lengthFactor(stubLengthFactor)
{
}

void LineEndLink::QuarnDescribe(quarn::ClassBuilder<LineEndLink>& quarnBuilder)
{
    QUARN_FIELD(endSegments);
    QUARN_FIELD(updating);
    QUARN_FIELD(lengthFactor);
}

}  // namespace Game

QUARN_DEFINE(Game::LineEndLink);
