#pragma once
// ScriptRenderObjectHooks: where a script component whose script has
// "OnRenderObject" joins the list of behaviours the cameras call after each
// camera's scene is drawn. The cameras, which link above the scripting
// bridge, install it with their registry; while nothing is installed no
// component joins (and none is called).
//
// Contract: main thread. The node is appended at the end of the list; the
// component leaves it again by unlinking the node (RemoveFromList), which the
// component does whenever it leaves its managers and before it is destroyed.

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

class BehaviourListNode;

using AddRenderObjectBehaviourFunction = void (*)(BehaviourListNode& node);

extern InstalledFunctionSlot<AddRenderObjectBehaviourFunction> g_AddRenderObjectBehaviour;
