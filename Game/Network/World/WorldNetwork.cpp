// WorldController: the world's lines as the routing of links sees them
// (where a path crosses them) and the map's water outline (the map's water
// BarrierIndex; a map without one has no water).

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/BarrierIndex.h"

namespace Game
{

using quarn::Ref;

namespace
{

Ref<BarrierIndex> WaterOf(const Ref<MapDefinition>& map)
{
    return map ? map->GetWater() : nullptr;
}

}  // namespace

Ref<WorldController::PointList> WorldController::CollectLineCandidates(Ref<LinkPath> path)
{
    candidateBuffer->Clear();
    for (Ref<TransitLine> line : *lines)
        line->CountCrossings(path, candidateBuffer);
    return candidateBuffer;
}

std::int32_t WorldController::GetZoneAt(float x, float y)
{
    Ref<BarrierIndex> water = WaterOf(map);
    return water && water->ContainsPoint(x, y) ? 1 : 0;
}

bool WorldController::IsOverWater(Ref<LinkPath> path)
{
    Ref<BarrierIndex> water = WaterOf(map);
    return water && water->Crosses(path);
}

bool WorldController::FindWaterCrossing(Ref<LinkPath> path, bool fromEnd, Vector2& point)
{
    point = Vector2(0.0f, 0.0f);
    Ref<BarrierIndex> water = WaterOf(map);
    return water && water->FirstCrossingPoint(path, fromEnd, point);
}

}  // namespace Game
