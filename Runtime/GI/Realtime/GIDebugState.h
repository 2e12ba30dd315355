#pragma once
// GIDebugState: what the GI debug views show (one system's data drawn on one
// renderer, optionally cycling through the systems on a timer). The GI
// runtime module creates it at start-up through its holder; it exists from
// the start-up registry's init pass until its clean-up pass.
//
// Contract:
// - Nothing in the engine sets the renderer, kind, filter mode or cycle
//   flags: with the initial values nothing is drawn. A test or a debugging
//   session sets them (SetGIDebugView) and the cameras' after-render step
//   draws (Draw).
// - The texture is rebuilt whenever the hash of its inputs changes (a new
//   albedo update, a new output upload, another system or kind) and the old
//   one destroyed.
// - Main thread.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"

#include "Platform/GIKit/GeoCore.h"
#include "Runtime/CoreServices/Hashing/Hash128.h"

class Texture2D;

struct GIDebugState
{
    int32_t m_Renderer = 0;  // instance id of the renderer drawn on
    int32_t m_Kind = 3;      // debug texture kind (irradiance)
    Geo::GeoGuid m_SystemId;
    Hash128 m_TextureHash;
    Texture2D* m_Texture = nullptr;
    int32_t m_FilterMode = 0;
    uint16_t m_Cycle = 0;  // low byte: cycle through the systems; high byte: paused
    int32_t m_SystemIndex = 0;
    float m_CycleInterval = 2.0f;  // seconds between switches
    double m_NextSwitchTime = 0.0;

    // Moves `step` systems on in the debug system list (wrapping) and shows
    // that system on its renderer.
    void SelectSystem(int step);
    void RefreshTexture();
    // Draws the texture over the screen (while the world plays and the
    // runtime exists), switching systems when cycling.
    void Draw();
};

// One renderer of the scene mapping with its system's kit id.
struct GIDebugSystemEntry
{
    int32_t renderer;
    Geo::GeoGuid systemId;
};
// Each renderer record once; a chunked terrain only with its first system.
void CollectDebugSystems(dynamic_array<GIDebugSystemEntry>& systems);

// Sets what the debug view shows (a debugging hook: the engine never calls it).
void SetGIDebugView(int32_t rendererInstanceID, int32_t kind, bool cycle, int32_t filterMode);

// Whether the state exists, and the state (null before start-up and after shutdown).
bool HasGIDebugState();
GIDebugState* GetGIDebugState();
