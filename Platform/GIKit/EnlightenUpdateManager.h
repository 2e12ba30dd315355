#pragma once
// The kit's update manager, its worker and its commands.
//
// Contract:
// - One thread (the owner's, normally the engine's main thread) makes every
//   call of the update manager. The manager's worker runs on a thread of its
//   own ("GIUpdateManager") from construction until Stop: it executes the
//   posted commands one at a time in the order they were posted, and solves
//   on the thread group of the creation record (on itself without one).
// - Posting: IsCommandThreadActive tells whether commands go to the worker's
//   ring (true while the worker thread runs) or run at once on the caller's
//   thread. A queued command is built in the ring (BeginCommand / Commit),
//   and the worker is woken once per command. A command for an id the worker
//   does not hold does nothing.
// - FlushCommands returns only after the worker has executed every command
//   posted before it.
// - Update queues one solve unless as many solves are queued and unfinished
//   as the worker properties allow (IsBusy). A solve lights every system and
//   probe set whose update counter is not 0 with the current lights and
//   environment, spreads the systems' output rows over the thread group's
//   threads (the bytes written are the same for any thread count), stages
//   the result in each system's first solution space and commits it
//   (CpuSystem::CommitOutput, on the worker thread), then lowers positive
//   counters by one.
// - Irradiance of an output texel: (the average of the system's environment
//   x the texel's environment visibility + the sum of the lights) x the
//   albedo of the texel's cluster + its emission, x the indirect output scale
//   of the worker properties. A directional light gives colour x max(0, n.l)
//   with n the texel's RGBX normal; point and spot lights give colour x
//   falloff(distance / range) x max(0, n.l), spot lights also x their cone
//   (1 inside the inner angle, 0 outside the outer, linear in the cosine
//   between). Directionality is the luminance-weighted mean direction to the
//   lights and its length. A probe's L0 terms (coefficients 0, 9 and 18 of
//   its 27 floats) hold the same value without a normal (n.l = 1) and
//   without albedo; its other terms are 0.
// - Worker properties with a non-positive m_ConvergenceFactor are refused; a
//   record equal to the worker's current one is ignored by the worker.
// - Stop joins the worker thread, stops the thread group and frees every
//   system and probe set still held; commands posted afterwards run at once.
// - Recording (KitRecorder.h) logs every call and every executed command.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/GIKit/EnlightenSystems.h"
#include "Platform/GIKit/GeoCore.h"

class Thread;
class Semaphore;

namespace Enlighten
{
class MultithreadCpuWorker;
class ICancel;

// --- thread group ------------------------------------------------------------------------

// One thread's share of a solve: run the worker's per-thread step with the
// index until it reports no more work (or the cancel object cancels).
struct ThreadGroupTask
{
    MultithreadCpuWorker* worker = nullptr;
    ICancel* cancel = nullptr;
    int32_t threadIndex = 0;
};
static_assert(sizeof(ThreadGroupTask) == 24);

class ICancel
{
public:
    virtual ~ICancel() = default;
    virtual bool IsCancelled() = 0;
};

// Runs a task to its end: what each thread of a group does with its task.
void RunThreadGroupTask(const ThreadGroupTask& task);

class IThreadGroup : public Geo::IGeoReleasable
{
public:
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual int32_t GetThreadCount() = 0;
    // Runs task i on thread i for every thread; returns when all are done.
    virtual void Execute(ThreadGroupTask* tasks) = 0;
};

// --- records ------------------------------------------------------------------------------

struct UpdateManagerWorkerProperties
{
    int32_t m_MaxQueuedUpdates = 1;
    float m_IndirectOutputScale = 1.0f;
    float m_BounceScale = 0.9f;
    float m_TemporalCoherenceThreshold = 1.0f;
    float m_UpdateFactor = 0.0625f;
    float m_ConvergenceFactor = 1.0f;  // must be positive
    float m_Reserved = 0.0f;
    uint16_t m_Flags = 0x78;  // 9 bits used

    bool operator==(const UpdateManagerWorkerProperties&) const = default;
};

struct UpdateManagerProperties
{
    IGpuTextureAllocator* m_GpuTextureAllocator = nullptr;
    void* m_Reserved0 = nullptr;
    int32_t m_IrradianceOutputFormat = kIrradianceOutputRgb9e5;
    int32_t m_CubemapOutputFormat = 0;
    int32_t m_OutputFormatByteOrder = 1;
    int32_t m_SolveType = 0;  // 0 non-directional, 1 directional
    int32_t m_CubemapParameter0 = 4;
    int32_t m_CubemapParameter1 = 0;
    void* m_StatsProfile = nullptr;
    IThreadGroup* m_ThreadGroup = nullptr;
    void* m_Limiter = nullptr;
    void* m_ThreadCreationCommand = nullptr;
    int64_t m_WorkerThreadAffinity = -1;
    int32_t m_InputLightingPrecisionHint = 0;
    bool m_UseEntireProbeSetSolver = false;
    bool m_UseProbeSetLod = false;
};

// --- commands ------------------------------------------------------------------------------

class Command
{
public:
    virtual ~Command() = default;
    virtual void Execute(MultithreadCpuWorker& worker) = 0;
    // For the recorder: "SetParameterCommand<BaseSystem,GeoGuid>(<id>, <value>)".
    virtual void Describe(char* text, size_t size) const = 0;
};

struct RemoveInfo
{
    enum Kind : int32_t
    {
        kSystem = 0,
        kProbeSet = 1,
        kLight = 2,
    };
    Geo::GeoGuid m_Id;
    int32_t m_Kind = kSystem;
    int32_t m_Options = 0;
};

struct UpdateEnvironmentInfo
{
    Geo::GeoGuid m_Id;
    int32_t m_Resolution = 0;
    const float* m_Buffer = nullptr;  // 6 x resolution^2 RGBA floats, copied when the command runs
};

struct CopyInputLightingBufferInfo
{
    Geo::GeoGuid m_SystemId;
    void** m_Target = nullptr;  // receives a kit-memory copy, or null
};

// The light a light command hands to the worker.
struct LightUpdate
{
    Geo::GeoGuid m_Id;
    int32_t m_Type;
    const void* m_Light;  // DirectionalLight, PointLight or Spotlight by m_Type
    int32_t m_Values[2];
    uint8_t m_Flags[2];
};

template <class Target>
Target* FindTarget(MultithreadCpuWorker& worker, const Geo::GeoGuid& id);

namespace detail
{
template <class Target, class Value>
struct ParameterOperation
{
    using Type = void (Target::*)(Value);
    static void Call(Target& target, Type operation, const Value& value) { (target.*operation)(value); }
};
template <class Target>
struct ParameterOperation<Target, SystemAlbedoData>
{
    using Type = void (Target::*)(const SystemAlbedoData*);
    static void Call(Target& target, Type operation, const SystemAlbedoData& value) { (target.*operation)(&value); }
};
void DescribeParameter(char* text, size_t size, const char* target, const Geo::GeoGuid& id, const Geo::GeoGuid& value);
void DescribeParameter(char* text, size_t size, const char* target, const Geo::GeoGuid& id,
                       const SystemAlbedoData& value);
template <class Target>
constexpr const char* TargetName();
}  // namespace detail

template <class Target, class Value>
class SetParameterCommand final : public Command
{
public:
    using Operation = typename detail::ParameterOperation<Target, Value>::Type;

    SetParameterCommand(const Geo::GeoGuid& id, const Value& value, Operation operation)
        : m_Id(id), m_Value(value), m_Operation(operation)
    {
    }
    void Execute(MultithreadCpuWorker& worker) override
    {
        if (Target* target = FindTarget<Target>(worker, m_Id))
            detail::ParameterOperation<Target, Value>::Call(*target, m_Operation, m_Value);
    }
    void Describe(char* text, size_t size) const override
    {
        detail::DescribeParameter(text, size, detail::TargetName<Target>(), m_Id, m_Value);
    }

private:
    Geo::GeoGuid m_Id;
    Value m_Value;
    Operation m_Operation;
};

template <class Light>
constexpr int32_t LightTypeOf();
template <>
constexpr int32_t LightTypeOf<DirectionalLight>()
{
    return kDirectionalLight;
}
template <>
constexpr int32_t LightTypeOf<PointLight>()
{
    return kPointLight;
}
template <>
constexpr int32_t LightTypeOf<Spotlight>()
{
    return kSpotlight;
}

void ApplyLightUpdate(MultithreadCpuWorker& worker, const LightUpdate& update);
void DescribeLightUpdate(char* text, size_t size, const LightUpdate& update);

template <class Light>
class UpdateLightCommandGeneric final : public Command
{
public:
    UpdateLightCommandGeneric(const Light& light, const Geo::GeoGuid& id, uint8_t flag0, uint8_t flag1, int32_t value0,
                              int32_t value1)
        : m_Light(light), m_Id(id), m_Flags{flag0, flag1}, m_Values{value0, value1}
    {
    }
    void Execute(MultithreadCpuWorker& worker) override { ApplyLightUpdate(worker, MakeUpdate()); }
    void Describe(char* text, size_t size) const override { DescribeLightUpdate(text, size, MakeUpdate()); }

private:
    LightUpdate MakeUpdate() const
    {
        return LightUpdate{m_Id, LightTypeOf<Light>(), &m_Light, {m_Values[0], m_Values[1]}, {m_Flags[0], m_Flags[1]}};
    }

    Light m_Light;
    Geo::GeoGuid m_Id;
    uint8_t m_Flags[2];
    int32_t m_Values[2];
};

template <class Info>
class WorkerFunctionParameterCommand final : public Command
{
public:
    using Operation = void (MultithreadCpuWorker::*)(const Info*);

    WorkerFunctionParameterCommand(Operation operation, const Info& value) : m_Operation(operation), m_Value(value) {}
    void Execute(MultithreadCpuWorker& worker) override { (worker.*m_Operation)(&m_Value); }
    void Describe(char* text, size_t size) const override;

private:
    Operation m_Operation;
    Info m_Value;
};

// --- the worker ----------------------------------------------------------------------------

class MultithreadCpuWorker
{
public:
    explicit MultithreadCpuWorker(const UpdateManagerProperties& properties);
    ~MultithreadCpuWorker();
    MultithreadCpuWorker(const MultithreadCpuWorker&) = delete;
    MultithreadCpuWorker& operator=(const MultithreadCpuWorker&) = delete;

    // Whether posted commands are queued for the worker thread (true) or run
    // at once on the caller's thread.
    bool IsCommandThreadActive() const { return m_ThreadActive.load(std::memory_order_acquire); }
    // Room for a command of `size` bytes in the ring (waits while the ring is full).
    void* BeginCommand(size_t size);
    // Publishes the command built at the last BeginCommand.
    void CommitCommand();
    // Wakes the worker thread once.
    void SignalWake();

    // The per-thread step of a solve: solves one claimed block of rows;
    // false when no block was left.
    bool ThreadedWorkStep(int32_t threadIndex);

    // Worker operations the commands call.
    void CopyInputLightingBuffer(const CopyInputLightingBufferInfo* info);

    BaseSystem* FindSystem(const Geo::GeoGuid& id);
    BaseProbeSet* FindProbeSet(const Geo::GeoGuid& id);

    // --- used by the manager's commands (worker thread) ---------------------------------
    void AddSystem(CpuSystem* system);
    void AddProbeSet(BaseProbeSet* probeSet);
    void Remove(const RemoveInfo& info);
    void SetEnvironment(const UpdateEnvironmentInfo& info);
    void ClearEnvironment(const Geo::GeoGuid& id);
    void EnvironmentChanged();
    void SetUpdateCounters(int32_t counter);
    void SetProperties(const UpdateManagerWorkerProperties& properties);
    void ReleaseSolutionSpaces(SystemSolutionSpace* const* spaces, int32_t count);
    void UpdateLight(const LightUpdate& update);
    void Solve();
    const UpdateManagerWorkerProperties& GetProperties() const { return m_Properties; }

    // --- owner side -----------------------------------------------------------------------
    void StartThread();
    // Joins the worker thread after it has run every queued command.
    void StopThread();
    // Frees every system and probe set still held (worker stopped).
    void ReleaseAll();
    // Solves finished since construction (any thread).
    uint64_t GetSolveCount() const { return m_SolveCount.load(std::memory_order_acquire); }
    std::atomic<int32_t>& QueuedUpdates() { return m_QueuedUpdates; }

private:
    struct Environment
    {
        Geo::GeoGuid id;
        float average[3];
    };
    struct RowJob
    {
        CpuSystem* system;
        SystemSolutionSpace* space;
        uint32_t firstRowIndex;  // of this system's rows in the job range
    };

    static void* ThreadEntry(void* worker);
    void RunCommands();
    void ExecuteQueued();
    const Environment* FindEnvironment(const Geo::GeoGuid& id) const;
    void SolveRow(const RowJob& job, int32_t row) const;
    void LightPoint(const float* position, const float* normal, bool useNormal, float (&sum)[3], float (&direction)[3],
                    float& weight) const;
    void SolveInputLighting(CpuSystem& system) const;
    void SolveProbeSet(BaseProbeSet& probeSet) const;
    static void DestroySystem(CpuSystem* system);

    UpdateManagerProperties m_Creation;
    UpdateManagerWorkerProperties m_Properties;
    // Sorted by id (worker thread).
    std::vector<CpuSystem*> m_Systems;
    std::vector<BaseProbeSet*> m_ProbeSets;
    std::vector<LightRecord> m_Lights;
    std::vector<Environment> m_Environments;

    // The command ring: single producer (the owner), single consumer (the
    // worker). Offsets grow for ever; an entry never wraps (a padding entry
    // fills the end of the buffer instead).
    std::vector<uint8_t> m_Ring;
    std::atomic<uint64_t> m_WriteOffset{0};
    std::atomic<uint64_t> m_ReadOffset{0};
    uint64_t m_PendingOffset = 0;
    size_t m_PendingSize = 0;

    Thread* m_Thread = nullptr;
    Semaphore* m_Wake = nullptr;
    std::atomic<bool> m_ThreadActive{false};
    std::atomic<bool> m_Quit{false};

    // The solve in progress.
    std::vector<RowJob> m_Jobs;
    uint32_t m_JobRowCount = 0;
    std::atomic<uint32_t> m_NextRow{0};

    std::atomic<int32_t> m_QueuedUpdates{0};
    std::atomic<uint64_t> m_SolveCount{0};
};

template <>
inline BaseSystem* FindTarget<BaseSystem>(MultithreadCpuWorker& worker, const Geo::GeoGuid& id)
{
    return worker.FindSystem(id);
}
template <>
inline BaseProbeSet* FindTarget<BaseProbeSet>(MultithreadCpuWorker& worker, const Geo::GeoGuid& id)
{
    return worker.FindProbeSet(id);
}
namespace detail
{
template <>
constexpr const char* TargetName<BaseSystem>()
{
    return "BaseSystem";
}
template <>
constexpr const char* TargetName<BaseProbeSet>()
{
    return "BaseProbeSet";
}
}  // namespace detail

void DescribeCopyInputLighting(char* text, size_t size, const CopyInputLightingBufferInfo& info);
template <>
inline void WorkerFunctionParameterCommand<CopyInputLightingBufferInfo>::Describe(char* text, size_t size) const
{
    DescribeCopyInputLighting(text, size, m_Value);
}

// Posts a command: built in the worker's ring and the worker woken once, or,
// while the worker runs on the caller's thread, built on the stack and
// executed at once. Recorded when a recorder is installed.
void RecordPostedCommand(const Command& command, bool queued);
template <class CommandType, class... Arguments>
void PostCommand(MultithreadCpuWorker& worker, Arguments&&... arguments)
{
    if (worker.IsCommandThreadActive())
    {
        void* room = worker.BeginCommand(sizeof(CommandType));
        auto* command = new (room) CommandType(static_cast<Arguments&&>(arguments)...);
        RecordPostedCommand(*command, true);
        worker.CommitCommand();
        worker.SignalWake();
    }
    else
    {
        CommandType command(static_cast<Arguments&&>(arguments)...);
        RecordPostedCommand(command, false);
        command.Execute(worker);
    }
}

// --- the update manager ---------------------------------------------------------------------

class MultithreadCpuUpdateManager : public Geo::IGeoReleasable
{
public:
    MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, void* reserved);
    void Release() override;
    ~MultithreadCpuUpdateManager() override;

    virtual void Update();
    virtual void FlushCommands();
    virtual void Stop();
    virtual bool IsBusy() const;
    virtual bool HasSystem(const Geo::GeoGuid& id) const;
    virtual SystemSolutionSpace* AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* const* textures,
                                                             int32_t irradianceOutputFormat);
    virtual BaseSystem* AllocateSystem(const InputWorkspace* workspace, const PrecomputedVisibilityData* visibility,
                                       int32_t options);
    virtual BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, int32_t options, const float* positions,
                                           int32_t coefficients, float* output, size_t outputBytes);
    virtual bool SetWorkerProperties(const UpdateManagerWorkerProperties& properties);
    virtual bool AddSystem(BaseSystem* system);
    virtual bool AddProbeSet(BaseProbeSet* probeSet);
    virtual void RemoveSystem(const Geo::GeoGuid& id, int32_t options);
    virtual void RemoveProbeSet(const Geo::GeoGuid& id, int32_t options);
    virtual void RemoveLight(const Geo::GeoGuid& id);
    virtual void ClearEnvironment(const Geo::GeoGuid& id);
    virtual void ReleaseSystemSolutionSpaces(SystemSolutionSpace* const* spaces, int32_t count);
    virtual void SetEnvironment(const Geo::GeoGuid& id, int32_t resolution, const float* buffer);
    virtual void EnvironmentChanged();
    virtual void SetUpdateCounters(int32_t counter);
    virtual MultithreadCpuWorker* GetWorker() { return &m_Worker; }

    const UpdateManagerProperties& GetProperties() const { return m_Properties; }
    const UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }

protected:
    // The system factory: a new CpuSystem in kit memory (freed by the kit
    // with its virtual destructor and Geo::AlignedFree).
    virtual CpuSystem* CreateCpuSystem();

private:
    UpdateManagerProperties m_Properties;
    UpdateManagerWorkerProperties m_WorkerProperties;  // as last sent
    MultithreadCpuWorker m_Worker;
    std::vector<Geo::GeoGuid> m_SystemIds;  // sorted; the owner's view of what the kit holds
    std::vector<Geo::GeoGuid> m_ProbeSetIds;
    bool m_Stopped = false;
};
}  // namespace Enlighten
