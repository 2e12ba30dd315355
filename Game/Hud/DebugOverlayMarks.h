#pragma once
// What the two debug overlays share: the three-line legend in the lower left
// corner of the screen, the lists of ids they draw under, and the walk over
// the appeared stations they label.

#include <cstdint>

#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Framework/SceneScreenManager.h"
#include "Game/Scene2D/Nodes/DebugDrawLayer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game::DebugOverlayMarks
{

constexpr float kLegendInset = 20.0f;
constexpr float kLegendSpacing = 15.0f;
constexpr std::int32_t kLegendLines = 3;

// Draws the lines top to bottom, kLegendInset in from the lower left corner
// (the last line on the inset), in black; keeps their ids.
inline void DrawLegend(const quarn::Ref<DebugDrawLayer>& layer, const char* const (&lines)[kLegendLines],
                       const quarn::Ref<quarn::List<std::int32_t>>& ids)
{
    const float left = kLegendInset - SceneFramework::ScreenManager->get_HalfWidth();
    const float bottom = kLegendInset - SceneFramework::ScreenManager->get_HalfHeight();
    for (std::int32_t i = 0; i < kLegendLines; ++i)
    {
        const float y = bottom + kLegendSpacing * static_cast<float>(kLegendLines - 1 - i);
        ids->Add(layer->DrawText(quarn::Str(lines[i]), -1, left, y, 0.0f, 0.0f, 0.0f, 1.0f));
    }
}

// Removes every id of the list from the layer and empties the list.
inline void ClearIds(const quarn::Ref<DebugDrawLayer>& layer, const quarn::Ref<quarn::List<std::int32_t>>& ids)
{
    if (layer)
    {
        for (std::int32_t id : *ids)
            layer->Remove(id);
    }
    ids->Clear();
}

// Calls visit with each appeared station of the world in index order;
// nothing without a world.
template <class Visit>
void ForEachVisibleStation(const quarn::Ref<WorldController>& world, Visit visit)
{
    if (!world)
        return;
    const std::int32_t count = world->CountVisibleStations();
    for (std::int32_t n = 0; n < count; ++n)
        visit(world->GetVisibleStation(n));
}

}  // namespace Game::DebugOverlayMarks
