#pragma once
// GIDebugState: what the GI debug views show (one system's data drawn on one
// renderer, optionally cycling through the systems on a timer). The GI
// runtime module creates it at start-up through its holder; it exists from
// the start-up registry's init pass until its clean-up pass.
//
// Main thread.

#include <cstdint>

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
};

// Whether the state exists, and the state (null before start-up and after shutdown).
bool HasGIDebugState();
GIDebugState* GetGIDebugState();
