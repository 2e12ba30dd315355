#pragma once
// ScriptImageFilterHooks: how a script component whose script has
// "OnRenderImage" becomes an image filter of the camera on its game object.
// The cameras, which link above the scripting bridge, install it at
// start-up; while nothing is installed no component becomes a filter.
//
// Contract: main thread. AddImageFilter and RemoveImageFilter do nothing
// when the component's game object has no camera.

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

class Behaviour;
class Object;

// Draws `source` into `destination` (render textures, null for the back
// buffer) through the component's "OnRenderImage".
using ScriptRenderImageCall = void (*)(Object& component, Object* source, Object* destination);

class ScriptImageFilterHooks
{
public:
    virtual ~ScriptImageFilterHooks() = default;
    virtual void AddImageFilter(Behaviour& component, ScriptRenderImageCall call, bool transformsToLDR,
                                bool afterOpaque) = 0;
    virtual void RemoveImageFilter(Behaviour& component, ScriptRenderImageCall call) = 0;
};

extern InstalledSlot<ScriptImageFilterHooks> g_ScriptImageFilterHooks;
