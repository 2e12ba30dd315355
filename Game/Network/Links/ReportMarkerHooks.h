#pragma once
// ReportMarkerHooks: how a link report shows its marker on the map. The
// marker (ReportMarker) is a HUD element, a floor above the model, so the
// reports hold it as a plain object and reach it only through this table,
// which the HUD installs while the library loads (ReportMarker.cpp).
//
// Contract:
// - Create: a new marker of the world, in the map view's layers, alpha 255
//   and scale 1; null when nothing is installed (a program without the HUD
//   floor shows no markers, and every other entry then does nothing).
// - SetPoint (map units), SetAlpha (0-255), SetScale; Remove takes both of
//   its nodes out of their containers; ApplyTheme colours it for a theme.
// - Every entry but Create takes null and then does nothing.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MapTheme;
class WorldController;

struct ReportMarkerHooks
{
    quarn::Ref<quarn::Object> (*Create)(quarn::Ref<WorldController> world);
    void (*SetPoint)(quarn::Ref<quarn::Object> marker, float x, float y);
    void (*SetAlpha)(quarn::Ref<quarn::Object> marker, std::int32_t alpha);
    void (*SetScale)(quarn::Ref<quarn::Object> marker, float scale);
    void (*Remove)(quarn::Ref<quarn::Object> marker);
    void (*ApplyTheme)(quarn::Ref<quarn::Object> marker, quarn::Ref<MapTheme> theme);
};

inline ReportMarkerHooks g_ReportMarkerHooks = {
    [](quarn::Ref<WorldController>) { return quarn::Ref<quarn::Object>(); },
    [](quarn::Ref<quarn::Object>, float, float) {},
    [](quarn::Ref<quarn::Object>, std::int32_t) {},
    [](quarn::Ref<quarn::Object>, float) {},
    [](quarn::Ref<quarn::Object>) {},
    [](quarn::Ref<quarn::Object>, quarn::Ref<MapTheme>) {},
};

}  // namespace Game
