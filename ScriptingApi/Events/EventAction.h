#pragma once
// OmbraEngine.Events.EventAction: the engine's listener delegate types, with
// zero to four parameters. They are the runtime's multicast delegates under
// the library's own names ("EventAction", "EventAction`1", ...): combined
// listeners run in the order they were combined, each with the same
// arguments; value-type arguments are passed by value.
//
//   Events::EventAction<Scene, LoadSceneMode>   // SceneManager.sceneLoaded
//   Events::EventAction<>                      // the non-generic form

#include "Platform/Quarn/Quarn.h"

namespace OmbraEngine::Events
{

struct EventActionName
{
    static constexpr const char* kNamespace = "OmbraEngine.Events";
    static constexpr const char* kName = "EventAction";
};

template <class... T>
using EventAction = quarn::Delegate<void(T...), EventActionName>;

}  // namespace OmbraEngine::Events
