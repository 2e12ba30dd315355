/*
 * Defines the one slot through which renderers reach the hooks.
 */
#include "Runtime/MeshRendering/Renderer/RendererHooks.h"

InstalledSlot<RendererHooks> g_RendererHooks;
