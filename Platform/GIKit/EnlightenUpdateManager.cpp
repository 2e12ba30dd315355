/*
 * Turns the owner's calls into command objects and posts them to a worker, which carries them out
 * through Execute; Describe gives their text form. On its own side the manager keeps sorted id
 * lists of the systems and probe sets it has accepted, so it can refuse duplicates and answer
 * HasSystem without asking the worker. Those lists change as soon as a call is made, before the
 * matching command has run. The count of queued solves is shared by both sides: Update raises it
 * and UpdateCommand lowers it. The constructor starts the worker thread, and Stop or the
 * destructor ends it before the worker's objects are released.
 */
#include "Platform/GIKit/EnlightenUpdateManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Platform/GIKit/KitRecorder.h"
#include "Platform/System/PlatformSystem.h"

namespace Enlighten
{
namespace
{
// Gives an id a text buffer for the length of one expression. A temporary lives until the full
// expression ends, so GuidText(id).text may be passed straight to a formatting call, but the
// pointer must not be kept beyond that statement.
struct GuidText
{
    explicit GuidText(const Geo::GeoGuid& id) { Geo::GeoGuidToString(id, text); }
    char text[33];
};

// Used for the text form of a remove command only; a kind outside the three known values still
// gives a printable name.
const char* RemoveKindName(int32_t kind)
{
    switch (kind)
    {
    case RemoveInfo::kSystem: return "system";
    case RemoveInfo::kProbeSet: return "probeset";
    case RemoveInfo::kLight: return "light";
    default: return "unknown";
    }
}

// The manager's own commands; the engine posts the public templates.
class UpdateCommand final : public Command
{
public:
    // The count drops only after the solve has finished, so an update that is running still counts
    // as queued. With a limit of 1, Update drops further requests and IsBusy stays true until the
    // solve is done.
    void Execute(MultithreadCpuWorker& worker) override
    {
        worker.Solve();
        worker.QueuedUpdates().fetch_sub(1, std::memory_order_acq_rel);
    }
    void Describe(char* text, size_t size) const override { std::snprintf(text, size, "UpdateCommand()"); }
};

// Lets a waiting thread learn that the worker has got this far in its commands. The semaphore is
// borrowed and must live until Execute has signalled it; a null one makes the command do nothing.
class FlushCommand final : public Command
{
public:
    explicit FlushCommand(Semaphore* event) : m_Event(event) {}
    void Execute(MultithreadCpuWorker&) override
    {
        if (m_Event != nullptr)
            m_Event->Signal();
    }
    void Describe(char* text, size_t size) const override { std::snprintf(text, size, "FlushCommand()"); }

private:
    Semaphore* m_Event;
};

// Carries the bare pointer and does not own the system. Describe reads the id through it, so the
// system must still exist whenever the command is described, not just when it is executed.
class AddSystemCommand final : public Command
{
public:
    explicit AddSystemCommand(CpuSystem* system) : m_System(system) {}
    void Execute(MultithreadCpuWorker& worker) override { worker.AddSystem(m_System); }
    void Describe(char* text, size_t size) const override
    {
        std::snprintf(text, size, "AddSystemCommand(%s)", GuidText(m_System->GetId()).text);
    }

private:
    CpuSystem* m_System;
};

class AddProbeSetCommand final : public Command
{
public:
    explicit AddProbeSetCommand(BaseProbeSet* probeSet) : m_ProbeSet(probeSet) {}
    void Execute(MultithreadCpuWorker& worker) override { worker.AddProbeSet(m_ProbeSet); }
    void Describe(char* text, size_t size) const override
    {
        // The id is read through the probe set's core data, so both the probe set and its core
        // must be alive when the text is made.
        std::snprintf(text, size, "AddProbeSetCommand(%s)", GuidText(m_ProbeSet->GetId()).text);
    }

private:
    BaseProbeSet* m_ProbeSet;
};

// One command serves systems, probe sets and lights; m_Kind in the info tells the worker which of
// them the id belongs to. It names its target by id alone and so holds no pointer to an object
// that may already be gone.
class RemoveCommand final : public Command
{
public:
    explicit RemoveCommand(const RemoveInfo& info) : m_Info(info) {}
    void Execute(MultithreadCpuWorker& worker) override { worker.Remove(m_Info); }
    void Describe(char* text, size_t size) const override
    {
        std::snprintf(text, size, "RemoveCommand(%s, %s)", RemoveKindName(m_Info.m_Kind), GuidText(m_Info.m_Id).text);
    }

private:
    RemoveInfo m_Info;
};

class UpdateEnvironmentCommand final : public Command
{
public:
    explicit UpdateEnvironmentCommand(const UpdateEnvironmentInfo& info) : m_Info(info) {}
    void Execute(MultithreadCpuWorker& worker) override { worker.SetEnvironment(m_Info); }
    void Describe(char* text, size_t size) const override
    {
        std::snprintf(text, size, "UpdateEnvironmentCommand(%s, %d)", GuidText(m_Info.m_Id).text,
                      int(m_Info.m_Resolution));
    }

private:
    UpdateEnvironmentInfo m_Info;
};

class ClearEnvironmentCommand final : public Command
{
public:
    explicit ClearEnvironmentCommand(const Geo::GeoGuid& id) : m_Id(id) {}
    void Execute(MultithreadCpuWorker& worker) override { worker.ClearEnvironment(m_Id); }
    void Describe(char* text, size_t size) const override
    {
        std::snprintf(text, size, "ClearEnvironmentCommand(%s)", GuidText(m_Id).text);
    }

private:
    Geo::GeoGuid m_Id;
};

// Carries no data: it only makes the worker run its EnvironmentChanged step in turn with the other
// commands.
class EnvironmentChangedCommand final : public Command
{
public:
    void Execute(MultithreadCpuWorker& worker) override { worker.EnvironmentChanged(); }
    void Describe(char* text, size_t size) const override { std::snprintf(text, size, "EnvironmentChangedCommand()"); }
};

// Hands one counter value to the worker, with the meaning the systems and probe sets give it: -1
// solves without end, 0 stops solving, and 3 allows three more solves.
class SetUpdateCountersCommand final : public Command
{
public:
    explicit SetUpdateCountersCommand(int32_t counter) : m_Counter(counter) {}
    void Execute(MultithreadCpuWorker& worker) override { worker.SetUpdateCounters(m_Counter); }
    void Describe(char* text, size_t size) const override
    {
        std::snprintf(text, size, "SetUpdateCountersCommand(%d)", int(m_Counter));
    }

private:
    int32_t m_Counter;
};

// Holds the properties by value, so the owner can change its own set again while this command is
// still waiting.
class SetWorkerPropertiesCommand final : public Command
{
public:
    explicit SetWorkerPropertiesCommand(const UpdateManagerWorkerProperties& properties) : m_Properties(properties) {}
    void Execute(MultithreadCpuWorker& worker) override { worker.SetProperties(m_Properties); }
    void Describe(char* text, size_t size) const override
    {
        std::snprintf(text, size, "SetWorkerPropertiesCommand(%d, %g, %g, %g, %g, %g, 0x%x)",
                      int(m_Properties.m_MaxQueuedUpdates), double(m_Properties.m_IndirectOutputScale),
                      double(m_Properties.m_BounceScale), double(m_Properties.m_TemporalCoherenceThreshold),
                      double(m_Properties.m_UpdateFactor), double(m_Properties.m_ConvergenceFactor),
                      unsigned(m_Properties.m_Flags));
    }

private:
    UpdateManagerWorkerProperties m_Properties;
};

// Holds a kit-memory copy of the caller's array until it has run.
class ReleaseSolutionSpacesCommand final : public Command
{
public:
    ReleaseSolutionSpacesCommand(SystemSolutionSpace* const* spaces, int32_t count) : m_Count(count)
    {
        // A count of zero or less allocates nothing and leaves m_Spaces null. For three spaces and
        // 8-byte pointers the copy takes 24 bytes.
        if (count > 0)
        {
            m_Spaces = static_cast<SystemSolutionSpace**>(
                Geo::AlignedMalloc(sizeof(SystemSolutionSpace*) * size_t(count), 16, "solution space list"));
            // The count is reset when there is no list, so that Execute never passes a positive
            // count together with a null pointer.
            if (m_Spaces != nullptr)
                std::memcpy(m_Spaces, spaces, sizeof(SystemSolutionSpace*) * size_t(count));
            else
                m_Count = 0;
        }
    }
    // Frees only the list of pointers. The solution spaces themselves are dealt with by the worker
    // when the command executes.
    ~ReleaseSolutionSpacesCommand() override { Geo::AlignedFree(m_Spaces, "solution space list"); }
    // Copying is ruled out because two commands would hold the same list and both destructors
    // would free it.
    ReleaseSolutionSpacesCommand(const ReleaseSolutionSpacesCommand&) = delete;
    ReleaseSolutionSpacesCommand& operator=(const ReleaseSolutionSpacesCommand&) = delete;
    void Execute(MultithreadCpuWorker& worker) override { worker.ReleaseSolutionSpaces(m_Spaces, m_Count); }
    void Describe(char* text, size_t size) const override
    {
        std::snprintf(text, size, "ReleaseSolutionSpacesCommand(%d)", int(m_Count));
    }

private:
    SystemSolutionSpace** m_Spaces = nullptr;
    int32_t m_Count = 0;
};
}  // namespace

// --- command descriptions ------------------------------------------------------------------

namespace detail
{
void DescribeParameter(char* text, size_t size, const char* target, const Geo::GeoGuid& id, const Geo::GeoGuid& value)
{
    std::snprintf(text, size, "SetParameterCommand<%s,GeoGuid>(%s, %s)", target, GuidText(id).text,
                  GuidText(value).text);
}

// Tells only whether each buffer pointer is set and does not look inside the buffers, so the text
// can be made without their contents.
void DescribeParameter(char* text, size_t size, const char* target, const Geo::GeoGuid& id,
                       const SystemAlbedoData& value)
{
    std::snprintf(text, size, "SetParameterCommand<%s,SystemAlbedoData>(%s, albedo %s, emissive %s, flag %d)", target,
                  GuidText(id).text, value.m_AlbedoBuffer != nullptr ? "set" : "null",
                  value.m_EmissiveBuffer != nullptr ? "set" : "null", int(value.m_Flag));
}
}  // namespace detail

void DescribeLightUpdate(char* text, size_t size, const LightUpdate& update)
{
    // The order must match LightType: 0 is the spotlight, 1 the point light, 2 the directional
    // light. A new light type needs a name here and a higher bound in the check below, or it
    // prints as Unknown.
    static const char* const kNames[3] = {"Spotlight", "PointLight", "DirectionalLight"};
    const char* name = update.m_Type >= 0 && update.m_Type < 3 ? kNames[update.m_Type] : "Unknown";
    std::snprintf(text, size, "UpdateLightCommandGeneric<%s>(%s, flags %d %d, values %d %d)", name,
                  GuidText(update.m_Id).text, int(update.m_Flags[0]), int(update.m_Flags[1]), int(update.m_Values[0]),
                  int(update.m_Values[1]));
}

void DescribeCopyInputLighting(char* text, size_t size, const CopyInputLightingBufferInfo& info)
{
    std::snprintf(text, size, "WorkerFunctionParameterCommand<CopyInputLightingBufferInfo>(%s)",
                  GuidText(info.m_SystemId).text);
}

// --- the update manager ----------------------------------------------------------------------

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, void*)
    : m_Properties(properties), m_Worker(properties)
{
    RecordCall("MultithreadCpuUpdateManager(%d, %d, %d)", int(properties.m_IrradianceOutputFormat),
               int(properties.m_SolveType), properties.m_ThreadGroup != nullptr ? 1 : 0);
    // The thread starts last, when the properties and the worker are fully built, so it cannot
    // meet a half-made manager. The unnamed pointer argument is ignored.
    m_Worker.StartThread();
}

// Destroys the manager in place and then gives its memory back to the kit allocator, so it is
// meant only for a manager whose memory came from there. No member may be used after this call.
void MultithreadCpuUpdateManager::Release()
{
    this->~MultithreadCpuUpdateManager();
    Geo::AlignedFree(this, "MultithreadCpuUpdateManager this");
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // After Stop this work is already done and is skipped. Otherwise the thread has to end before
    // ReleaseAll, or it could still be solving with objects that are being freed.
    if (!m_Stopped)
    {
        m_Worker.StopThread();
        m_Worker.ReleaseAll();
    }
}

// Asks for one solve, or drops the request when enough are waiting. With a limit of 2 and a count
// of 2 the call returns at once; after one solve has finished the count is 1, and the next call is
// accepted and brings it back to 2.
void MultithreadCpuUpdateManager::Update()
{
    RecordCall("Update()");
    std::atomic<int32_t>& queued = m_Worker.QueuedUpdates();
    if (queued.load(std::memory_order_acquire) >= m_WorkerProperties.m_MaxQueuedUpdates)
        return;
    // Raised before posting, because the worker may run the command at once; adding afterwards
    // could let its subtraction come first and take the count to -1.
    queued.fetch_add(1, std::memory_order_acq_rel);
    PostCommand<UpdateCommand>(m_Worker);
}

// Blocks the caller until the worker has executed the flush command. It must not be called from
// the worker thread itself, which would then wait for a command that only it can run.
void MultithreadCpuUpdateManager::FlushCommands()
{
    RecordCall("FlushCommands()");
    // With no thread to execute the command nobody would signal the semaphore, and the wait below
    // would not end.
    if (!m_Worker.IsCommandThreadActive())
        return;
    // The semaphore can live on the stack because this function does not return before it has been
    // signalled.
    Semaphore done;
    PostCommand<FlushCommand>(m_Worker, &done);
    done.WaitForSignal();
}

// Ends the worker for good; a second call changes nothing. Clearing the id lists makes HasSystem
// answer false from here on, and m_Stopped makes AddSystem and AddProbeSet refuse new objects.
void MultithreadCpuUpdateManager::Stop()
{
    RecordCall("Stop()");
    if (m_Stopped)
        return;
    m_Worker.StopThread();
    m_Worker.ReleaseAll();
    m_SystemIds.clear();
    m_ProbeSetIds.clear();
    m_Stopped = true;
}

bool MultithreadCpuUpdateManager::IsBusy() const
{
    // True when Update would drop a request while the thread is running. The cast is needed
    // because QueuedUpdates is not a const method; the counter is only read here.
    return m_Worker.IsCommandThreadActive() && const_cast<MultithreadCpuWorker&>(m_Worker).QueuedUpdates().load(
                                                   std::memory_order_acquire) >= m_WorkerProperties.m_MaxQueuedUpdates;
}

// Needs m_SystemIds to be sorted, which AddSystem and RemoveSystem maintain. The answer reflects
// the calls made so far: true right after AddSystem returns, even if the worker has not yet taken
// the system in.
bool MultithreadCpuUpdateManager::HasSystem(const Geo::GeoGuid& id) const
{
    return std::binary_search(m_SystemIds.begin(), m_SystemIds.end(), id);
}

SystemSolutionSpace* MultithreadCpuUpdateManager::AllocateSystemSolutionSpace(const RadSystemCore* core,
                                                                              IGpuTexture* const* textures,
                                                                              int32_t irradianceOutputFormat)
{
    RecordCall("AllocateSystemSolutionSpace(%s, %d)",
               core != nullptr ? GuidText(core->m_Header.m_SystemId).text : "null", int(irradianceOutputFormat));
    return SystemSolutionSpace::Create(core, textures, irradianceOutputFormat);
}

CpuSystem* MultithreadCpuUpdateManager::CreateCpuSystem()
{
    return Geo::GeoNew<CpuSystem>("CpuSystem", 0);
}

// Builds a system and lets Init check the data it is given. The result is not yet known to the
// worker, nor is its id in the list, until it is passed to AddSystem. Null means no workspace, no
// memory or data that Init refused.
BaseSystem* MultithreadCpuUpdateManager::AllocateSystem(const InputWorkspace* workspace,
                                                        const PrecomputedVisibilityData* visibility, int32_t options)
{
    RecordCall("AllocateSystem(%s, %d)", workspace != nullptr ? GuidText(workspace->m_SystemId).text : "null",
               int(options));
    if (workspace == nullptr)
        return nullptr;
    CpuSystem* system = CreateCpuSystem();
    if (system == nullptr)
        return nullptr;
    if (!system->Init(workspace, visibility, options))
    {
        // The destructor is virtual, so an object of a derived class is also taken down completely
        // before its memory goes back to the kit allocator.
        system->~CpuSystem();
        Geo::AlignedFree(system, "CpuSystem");
        return nullptr;
    }
    return system;
}

BaseProbeSet* MultithreadCpuUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, int32_t options,
                                                            const float* positions, int32_t coefficients, float* output,
                                                            size_t outputBytes)
{
    RecordCall("AllocateProbeSet(%s, %d, %d, %zu)",
               core != nullptr ? GuidText(core->m_Header.m_ProbeSetId).text : "null", int(options), int(coefficients),
               outputBytes);
    return BaseProbeSet::Create(core, options, positions, coefficients, output, outputBytes);
}

bool MultithreadCpuUpdateManager::SetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    RecordCall("SetWorkerProperties(%d, %g)", int(properties.m_MaxQueuedUpdates),
               double(properties.m_ConvergenceFactor));
    // Written as a negated comparison so that NaN is refused along with zero and negative factors:
    // NaN > 0 is false, and the negation makes it true. A queue limit below 1 is refused because
    // even an empty queue, 0 >= 0, would make Update drop the request.
    if (!(properties.m_ConvergenceFactor > 0.0f) || properties.m_MaxQueuedUpdates < 1)
        return false;
    // Two copies are kept: this one takes effect at once for Update and IsBusy, while the worker
    // goes on with its old values until it executes the command.
    m_WorkerProperties = properties;
    PostCommand<SetWorkerPropertiesCommand>(m_Worker, properties);
    return true;
}

// Returns true once the system is listed and its command posted, which may be before the worker
// has it. False leaves both the list and the worker untouched.
bool MultithreadCpuUpdateManager::AddSystem(BaseSystem* system)
{
    RecordCall("AddSystem(%s)", system != nullptr ? GuidText(system->GetId()).text : "null");
    // The cast gives null both for a null argument and for a system that is not a CpuSystem, so
    // one test covers the two cases.
    auto* cpuSystem = dynamic_cast<CpuSystem*>(system);
    if (cpuSystem == nullptr || m_Stopped)
        return false;
    // Finds the first id not less than the new one, which is either the duplicate or the place to
    // insert. With ids 2 and 7 listed, 5 lands on 7 and goes in before it, so the list stays
    // sorted without another sort.
    auto it = std::lower_bound(m_SystemIds.begin(), m_SystemIds.end(), system->GetId());
    if (it != m_SystemIds.end() && *it == system->GetId())
        return false;
    m_SystemIds.insert(it, system->GetId());
    PostCommand<AddSystemCommand>(m_Worker, cpuSystem);
    return true;
}

bool MultithreadCpuUpdateManager::AddProbeSet(BaseProbeSet* probeSet)
{
    RecordCall("AddProbeSet(%s)", probeSet != nullptr ? GuidText(probeSet->GetId()).text : "null");
    if (probeSet == nullptr || m_Stopped)
        return false;
    auto it = std::lower_bound(m_ProbeSetIds.begin(), m_ProbeSetIds.end(), probeSet->GetId());
    if (it != m_ProbeSetIds.end() && *it == probeSet->GetId())
        return false;
    m_ProbeSetIds.insert(it, probeSet->GetId());
    PostCommand<AddProbeSetCommand>(m_Worker, probeSet);
    return true;
}

// The id leaves the list at once, so it can be added again before the worker has executed the
// removal. The command is posted even when the id was not listed, and the worker decides what to
// do with it.
void MultithreadCpuUpdateManager::RemoveSystem(const Geo::GeoGuid& id, int32_t options)
{
    RecordCall("RemoveSystem(%s, %d)", GuidText(id).text, int(options));
    auto it = std::lower_bound(m_SystemIds.begin(), m_SystemIds.end(), id);
    if (it != m_SystemIds.end() && *it == id)
        m_SystemIds.erase(it);
    PostCommand<RemoveCommand>(m_Worker, RemoveInfo{id, RemoveInfo::kSystem, options});
}

void MultithreadCpuUpdateManager::RemoveProbeSet(const Geo::GeoGuid& id, int32_t options)
{
    RecordCall("RemoveProbeSet(%s, %d)", GuidText(id).text, int(options));
    auto it = std::lower_bound(m_ProbeSetIds.begin(), m_ProbeSetIds.end(), id);
    if (it != m_ProbeSetIds.end() && *it == id)
        m_ProbeSetIds.erase(it);
    PostCommand<RemoveCommand>(m_Worker, RemoveInfo{id, RemoveInfo::kProbeSet, options});
}

// The manager keeps no list of lights, so only the command is needed; the options field has no use
// here and is passed as 0.
void MultithreadCpuUpdateManager::RemoveLight(const Geo::GeoGuid& id)
{
    RecordCall("RemoveLight(%s)", GuidText(id).text);
    PostCommand<RemoveCommand>(m_Worker, RemoveInfo{id, RemoveInfo::kLight, 0});
}

void MultithreadCpuUpdateManager::ClearEnvironment(const Geo::GeoGuid& id)
{
    RecordCall("ClearEnvironment(%s)", GuidText(id).text);
    PostCommand<ClearEnvironmentCommand>(m_Worker, id);
}

// Posts the release instead of doing it here, so that it happens on the worker's side, between
// solves and not during one. An empty or null list posts nothing.
void MultithreadCpuUpdateManager::ReleaseSystemSolutionSpaces(SystemSolutionSpace* const* spaces, int32_t count)
{
    RecordCall("ReleaseSystemSolutionSpaces(%d)", int(count));
    if (spaces == nullptr || count <= 0)
        return;
    PostCommand<ReleaseSolutionSpacesCommand>(m_Worker, spaces, count);
}

void MultithreadCpuUpdateManager::SetEnvironment(const Geo::GeoGuid& id, int32_t resolution, const float* buffer)
{
    RecordCall("SetEnvironment(%s, %d)", GuidText(id).text, int(resolution));
    PostCommand<UpdateEnvironmentCommand>(m_Worker, UpdateEnvironmentInfo{id, resolution, buffer});
}

void MultithreadCpuUpdateManager::EnvironmentChanged()
{
    RecordCall("EnvironmentChanged()");
    PostCommand<EnvironmentChangedCommand>(m_Worker);
}

void MultithreadCpuUpdateManager::SetUpdateCounters(int32_t counter)
{
    RecordCall("SetUpdateCounters(%d)", int(counter));
    PostCommand<SetUpdateCountersCommand>(m_Worker, counter);
}
}  // namespace Enlighten
