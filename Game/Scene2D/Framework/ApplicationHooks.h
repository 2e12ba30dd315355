#pragma once
// ApplicationHooks: what the 2-D framework, the shape library and the widget
// kit ask of the application controller (Game/App/AppMain.h), which stands
// floors above them: they call through this table, never include it.
//
// Contract:
// - AppMain.cpp installs the table when the game library is loaded, so it
//   answers before any scene runs and also where a test makes its controller
//   by hand; every entry then reads AppMain::GetInstance() afresh, so a
//   controller made, replaced or destroyed later is seen at once.
// - Until then (a program without the App floor) the entries answer as when
//   no controller exists: GetApplication null, and the readings below raise
//   NullReferenceException, as reading a missing controller does.
// - GetApplication gives the controller as an engine object, for the tests
//   of its presence (the null test, or the engine's, for which a destroyed
//   controller is none); every other entry raises NullReferenceException when
//   no controller is set. The draw-layer registry may still be null: the
//   controller makes it during its start-up.
// The model's own calls up (zoom schedule, network refresh, input blocking)
// go through a table of the model's, installed the same way; layout mode and
// UI scale it reads here. Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class StageLayers;

// The layout modes the controller chooses from the screen (AppMain's
// kPhoneLayout and kTabletLayout).
namespace LayoutModes
{
inline constexpr std::int32_t kPhone = 2;
inline constexpr std::int32_t kTablet = 4;
}  // namespace LayoutModes

struct ApplicationHooks
{
    quarn::Ref<OmbraEngine::Object> (*GetApplication)();
    // The controller's draw-layer registry (null before its start-up made it).
    quarn::Ref<StageLayers> (*GetStageLayers)();
    // One of LayoutModes (0 before the controller chose one).
    std::int32_t (*GetLayoutMode)();
    float (*GetUiScale)();
    // The stage's width over its height, taken with the UI scale.
    float (*GetAspectRatio)();
    // The first part of every font page name and font description path.
    quarn::Ref<quarn::String> (*GetFontPathPrefix)();
};

namespace application_hooks
{
[[noreturn]] inline void NoApplication()
{
    quarn::Throw<quarn::NullReferenceException>("no application controller");
}
}  // namespace application_hooks

inline ApplicationHooks g_ApplicationHooks = {
    []() -> quarn::Ref<OmbraEngine::Object> { return nullptr; },
    []() -> quarn::Ref<StageLayers> { application_hooks::NoApplication(); },
    []() -> std::int32_t { application_hooks::NoApplication(); },
    []() -> float { application_hooks::NoApplication(); },
    []() -> float { application_hooks::NoApplication(); },
    []() -> quarn::Ref<quarn::String> { application_hooks::NoApplication(); },
};

}  // namespace Game
