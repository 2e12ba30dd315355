/*
 * Turns calls on the main thread into kit commands for the update manager's worker. The
 * environment and albedo posts do not flush, so a caller cannot count on their effect when they
 * return. The input lighting copy does flush, because the worker writes its result through a
 * pointer to a local variable. That result then belongs to the caller until it is handed to
 * FreeInputLightingCopy.
 */
#include "Runtime/GI/Realtime/UpdateManagerCommands.h"

namespace
{
using SystemIdCommand = Enlighten::SetParameterCommand<Enlighten::BaseSystem, Geo::GeoGuid>;
using ProbeSetIdCommand = Enlighten::SetParameterCommand<Enlighten::BaseProbeSet, Geo::GeoGuid>;
using AlbedoCommand = Enlighten::SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData>;
using CopyCommand = Enlighten::WorkerFunctionParameterCommand<Enlighten::CopyInputLightingBufferInfo>;
}  // namespace

Enlighten::SystemAlbedoData MakeSystemAlbedoData(const Enlighten::AlbedoBuffer* albedo,
                                                 const Enlighten::EmissiveBuffer* emissive)
{
    Enlighten::SystemAlbedoData data;
    // Only the pointers go into the command, so both buffers must stay alive at least until the
    // worker has executed it.
    data.m_AlbedoBuffer = albedo;
    data.m_EmissiveBuffer = emissive;
    data.m_Flag = 1;
    return data;
}

void PostSystemEnvironmentId(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& systemId,
                             const Geo::GeoGuid& environmentId)
{
    Enlighten::PostCommand<SystemIdCommand>(*manager.GetWorker(), systemId, environmentId,
                                            &Enlighten::BaseSystem::SetEnvironmentId);
}

void PostProbeSetEnvironmentId(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& probeSetId,
                               const Geo::GeoGuid& environmentId)
{
    Enlighten::PostCommand<ProbeSetIdCommand>(*manager.GetWorker(), probeSetId, environmentId,
                                              &Enlighten::BaseProbeSet::SetEnvironmentId);
}

void PostSystemAlbedoData(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& systemId,
                          const Enlighten::AlbedoBuffer* albedo, const Enlighten::EmissiveBuffer* emissive)
{
    Enlighten::PostCommand<AlbedoCommand>(*manager.GetWorker(), systemId, MakeSystemAlbedoData(albedo, emissive),
                                          &Enlighten::BaseSystem::SetAlbedoData);
}

void* CopyInputLightingBuffer(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& systemId)
{
    // Null is the answer when the command writes nothing, for example for a system id the worker
    // does not hold.
    void* copy = nullptr;
    Enlighten::CopyInputLightingBufferInfo info;
    info.m_SystemId = systemId;
    // The worker gets the address of the local above, so this function must not return before the
    // command has run.
    info.m_Target = &copy;
    Enlighten::PostCommand<CopyCommand>(*manager.GetWorker(), &Enlighten::MultithreadCpuWorker::CopyInputLightingBuffer,
                                        info);
    // The copy is written by the worker: wait for it.
    manager.FlushCommands();
    return copy;
}

void FreeInputLightingCopy(void* copy)
{
    Geo::AlignedFree(copy, "inputBuffer");
}
