#pragma once
// The commands the engine posts to the GI kit's update manager, with the
// values it puts into them.
//
// Contract:
// - Every post goes through the kit's PostCommand: built in the worker's
//   ring and the worker woken once while the worker runs on its own thread,
//   otherwise built on the caller's stack and executed before the post
//   returns. The worker executes commands in posting order; a command for an
//   id it does not hold does nothing.
// - The environment-id commands carry the runtime's environment id; the
//   system's setter stores an id only when it differs, the probe set's
//   stores it.
// - Light commands: flags (1, 1) for a directional light, (0, 1) for spot
//   and point lights; values (0, 1). Engine light types map spot (0) to
//   Spotlight, directional (1) to DirectionalLight, point (2) to PointLight.
// - CopyInputLightingBuffer posts the copy, flushes, and answers the kit
//   memory copy of the system's input lighting (null without a system or a
//   buffer); the caller frees it with FreeInputLightingCopy.
// - Owner thread (main) only.

#include <type_traits>

#include "Platform/GIKit/EnlightenUpdateManager.h"

// The albedo data a system is sent: 16 zero bytes, the two buffers, 8 zero
// bytes, flag 1.
Enlighten::SystemAlbedoData MakeSystemAlbedoData(const Enlighten::AlbedoBuffer* albedo,
                                                 const Enlighten::EmissiveBuffer* emissive);

void PostSystemEnvironmentId(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& systemId,
                             const Geo::GeoGuid& environmentId);
void PostProbeSetEnvironmentId(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& probeSetId,
                               const Geo::GeoGuid& environmentId);
void PostSystemAlbedoData(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& systemId,
                          const Enlighten::AlbedoBuffer* albedo, const Enlighten::EmissiveBuffer* emissive);

// The flags of a light command of the kit light form.
template <class Light>
constexpr uint8_t kLightCommandFirstFlag = std::is_same_v<Light, Enlighten::DirectionalLight> ? 1 : 0;

template <class Light>
void PostLightCommand(Enlighten::MultithreadCpuUpdateManager& manager, const Light& light, const Geo::GeoGuid& id)
{
    Enlighten::PostCommand<Enlighten::UpdateLightCommandGeneric<Light>>(
        *manager.GetWorker(), light, id, kLightCommandFirstFlag<Light>, uint8_t(1), int32_t(0), int32_t(1));
}

void* CopyInputLightingBuffer(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& systemId);
void FreeInputLightingCopy(void* copy);
