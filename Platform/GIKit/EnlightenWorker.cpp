/*
 * Runs a lighting solver behind a single-producer, single-consumer command ring. The owner's
 * thread builds commands in the ring and publishes them by moving the write offset; the worker
 * thread wakes on a semaphore, executes them in order and frees their room by moving the read
 * offset. The tables of systems, probe sets, lights and environments have no lock, because
 * commands change them one at a time and a solve is itself run between such changes. A solve
 * flattens the rows of the systems due into one range, lets threads claim blocks of it through an
 * atomic counter, then finishes systems and probe sets on the calling thread. StartThread must
 * come before queued posting, and ReleaseAll after StopThread.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "Platform/GIKit/EnlightenUpdateManager.h"
#include "Platform/GIKit/KitEncoding.h"
#include "Platform/GIKit/KitRecorder.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Threads/Thread.h"

namespace Enlighten
{
namespace
{
// One MiB, a multiple of 16 as entry sizes are, so the space left before the end of the buffer is
// either nothing or at least one full header.
constexpr size_t kRingSize = size_t(1) << 20;
// Larger than the 8 bytes EntryHeader fills, so that commands start at a multiple of 16 from the
// start of the ring.
constexpr size_t kEntryHeader = 16;
// Rows one claim of a solve takes: enough to keep the claims cheap, few
// enough that four threads share a 256-row atlas evenly.
constexpr uint32_t kRowsPerClaim = 4;

// Precedes both commands and padding; the reader needs nothing else to step from one entry to the
// next.
struct EntryHeader
{
    // Bytes to the next entry, this header and the rounding included.
    uint32_t size;
    // 1 for the filler before the end of the buffer: it holds no command object, so it must be
    // skipped without a call.
    uint32_t isPadding;
};

// Binary search, valid only while the table stays sorted by id. It returns the place where the id
// belongs, which may be the end or an item with a larger id, so callers compare the id before they
// use the item and insert at this same place to keep the order.
template <class T>
auto FindById(std::vector<T*>& items, const Geo::GeoGuid& id)
{
    return std::lower_bound(items.begin(), items.end(), id,
                            [](const T* item, const Geo::GeoGuid& key) { return item->GetId() < key; });
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Leaves a zero vector as it is instead of dividing by zero.
void Normalise(float (&v)[3])
{
    const float length = std::sqrt(Dot(v, v));
    if (length > 0.0f)
        for (float& c : v)
            c /= length;
}
}  // namespace

// Cancelling takes effect between blocks of rows: a claimed block is solved to its end before the
// cancel object is asked, so no row is left half written. Solve passes no cancel object and its
// tasks run until the rows are used up.
void RunThreadGroupTask(const ThreadGroupTask& task)
{
    if (task.worker == nullptr)
        return;
    while (task.worker->ThreadedWorkStep(task.threadIndex))
        if (task.cancel != nullptr && task.cancel->IsCancelled())
            break;
}

MultithreadCpuWorker::MultithreadCpuWorker(const UpdateManagerProperties& properties)
    : m_Creation(properties), m_Ring(kRingSize)
{
}

// The order matters: stopping the thread first runs the commands still queued, which may add to or
// read the tables that ReleaseAll then empties.
MultithreadCpuWorker::~MultithreadCpuWorker()
{
    StopThread();
    ReleaseAll();
}

// --- the ring -----------------------------------------------------------------------------

void* MultithreadCpuWorker::BeginCommand(size_t size)
{
    // Header plus command, rounded up to 16: a 40-byte command gives (16 + 40 + 15) / 16 * 16 = 64
    // bytes.
    const size_t entry = (kEntryHeader + size + 15) / 16 * 16;
    // Relaxed is enough, since the thread that posts is the only one that stores this offset.
    uint64_t write = m_WriteOffset.load(std::memory_order_relaxed);
    const size_t offset = size_t(write % kRingSize);
    // A command object must be contiguous, so an entry that would cross the end starts again at
    // the front. With 32 bytes left and an entry of 64, the 32 bytes become padding and the entry
    // begins at offset 0 of the buffer.
    const size_t padding = offset + entry > kRingSize ? kRingSize - offset : 0;
    // Wait for the worker to make room (the ring is large; this is rare).
    while (write + padding + entry - m_ReadOffset.load(std::memory_order_acquire) > kRingSize)
        std::this_thread::yield();
    if (padding != 0)
    {
        EntryHeader header{uint32_t(padding), 1};
        std::memcpy(&m_Ring[offset], &header, sizeof(header));
        write += padding;
    }
    // Neither this header nor the padding is visible to the worker yet: the write offset still has
    // its old value, and CommitCommand moves it past both in one store. A second BeginCommand
    // before the commit would reuse the same room.
    EntryHeader header{uint32_t(entry), 0};
    std::memcpy(&m_Ring[size_t(write % kRingSize)], &header, sizeof(header));
    m_PendingOffset = write;
    m_PendingSize = entry;
    return &m_Ring[size_t(write % kRingSize) + kEntryHeader];
}

void MultithreadCpuWorker::CommitCommand()
{
    // The release store pairs with the acquire load in ExecuteQueued, so a worker that sees the
    // new offset also sees the finished command object. It must therefore come after the command's
    // constructor.
    m_WriteOffset.store(m_PendingOffset + m_PendingSize, std::memory_order_release);
}

void MultithreadCpuWorker::SignalWake()
{
    // The semaphore exists only between StartThread and StopThread.
    if (m_Wake != nullptr)
        m_Wake->Signal();
}

void MultithreadCpuWorker::ExecuteQueued()
{
    uint64_t read = m_ReadOffset.load(std::memory_order_relaxed);
    // Read again after each entry, so commands published while another one runs are taken in the
    // same pass. Their wake signals then lead to a later pass that finds nothing to do, which is
    // harmless.
    uint64_t write = m_WriteOffset.load(std::memory_order_acquire);
    while (read < write)
    {
        uint8_t* entry = &m_Ring[size_t(read % kRingSize)];
        EntryHeader header;
        std::memcpy(&header, entry, sizeof(header));
        if (header.isPadding == 0)
        {
            Command* command = reinterpret_cast<Command*>(entry + kEntryHeader);
            RecordExecutedCommand(*command);
            command->Execute(*this);
            // The object was built in place, so its destructor is called by hand and the memory
            // stays with the ring.
            command->~Command();
        }
        read += header.size;
        // Published only after the command has run and been destroyed; earlier, the producer could
        // overwrite it while it is in use. It also means that a read offset past an entry proves
        // that the entry has been executed.
        m_ReadOffset.store(read, std::memory_order_release);
        write = m_WriteOffset.load(std::memory_order_acquire);
    }
}

// --- the thread ---------------------------------------------------------------------------

void MultithreadCpuWorker::StartThread()
{
    if (m_Thread != nullptr)
        return;
    // The group starts before the worker, whose first command may already be a solve that hands
    // tasks to it.
    if (m_Creation.m_ThreadGroup != nullptr)
        m_Creation.m_ThreadGroup->Start();
    // Must exist before the thread runs, because the first thing RunCommands does is wait on it.
    m_Wake = new Semaphore();
    m_Thread = new Thread();
    m_Thread->SetName("GIUpdateManager");
    // Cleared so that a worker started again after a stop does not leave its loop at the first
    // wake.
    m_Quit.store(false, std::memory_order_release);
    m_ThreadActive.store(true, std::memory_order_release);
    m_Thread->Run(&MultithreadCpuWorker::ThreadEntry, this);
}

void MultithreadCpuWorker::StopThread()
{
    if (m_Thread == nullptr)
        return;
    // Set before the signal, so the wake it causes cannot miss the flag even when the ring is
    // empty.
    m_Quit.store(true, std::memory_order_seq_cst);
    m_Wake->Signal();
    m_Thread->WaitForExit();
    // Lowered only after the join. Until then posts must not run on the caller's thread, where
    // they would touch the tables at the same time as the worker.
    m_ThreadActive.store(false, std::memory_order_release);
    delete m_Thread;
    m_Thread = nullptr;
    delete m_Wake;
    m_Wake = nullptr;
    // Last, since the commands drained during the join may still solve on the group.
    if (m_Creation.m_ThreadGroup != nullptr)
        m_Creation.m_ThreadGroup->Stop();
}

void* MultithreadCpuWorker::ThreadEntry(void* worker)
{
    static_cast<MultithreadCpuWorker*>(worker)->RunCommands();
    return nullptr;
}

// The flag is tested after a drain, and a second drain follows it: a command may have been
// published between the end of the first drain and the moment the flag was seen.
void MultithreadCpuWorker::RunCommands()
{
    for (;;)
    {
        m_Wake->WaitForSignal();
        ExecuteQueued();
        if (m_Quit.load(std::memory_order_acquire))
        {
            // Everything posted before the stop has run.
            ExecuteQueued();
            return;
        }
    }
}

// Systems live in kit memory, so the destructor and the free are separate steps here and a plain
// delete would not match the allocation.
void MultithreadCpuWorker::DestroySystem(CpuSystem* system)
{
    if (system == nullptr)
        return;
    system->~CpuSystem();
    Geo::AlignedFree(system, "CpuSystem");
}

// Touches the tables without any lock, so the worker thread must have ended. Calling it again
// finds empty tables and does nothing.
void MultithreadCpuWorker::ReleaseAll()
{
    for (CpuSystem* system : m_Systems)
        DestroySystem(system);
    m_Systems.clear();
    for (BaseProbeSet* probeSet : m_ProbeSets)
        probeSet->Release();
    m_ProbeSets.clear();
    m_Lights.clear();
    m_Environments.clear();
}

// --- tables -------------------------------------------------------------------------------

BaseSystem* MultithreadCpuWorker::FindSystem(const Geo::GeoGuid& id)
{
    // The search yields a neighbour when the id is unknown, hence the second comparison; callers
    // get null in that case.
    auto it = FindById(m_Systems, id);
    return it != m_Systems.end() && (*it)->GetId() == id ? *it : nullptr;
}

BaseProbeSet* MultithreadCpuWorker::FindProbeSet(const Geo::GeoGuid& id)
{
    auto it = FindById(m_ProbeSets, id);
    return it != m_ProbeSets.end() && (*it)->GetId() == id ? *it : nullptr;
}

void MultithreadCpuWorker::AddSystem(CpuSystem* system)
{
    auto it = FindById(m_Systems, system->GetId());
    if (it != m_Systems.end() && (*it)->GetId() == system->GetId())
    {
        // The owner refused a second system of one id; one that slipped in
        // replaces the first.
        DestroySystem(*it);
        *it = system;
        return;
    }
    // Inserting at the position found keeps the table sorted, which the searches and the order of
    // a solve rely on.
    m_Systems.insert(it, system);
}

void MultithreadCpuWorker::AddProbeSet(BaseProbeSet* probeSet)
{
    auto it = FindById(m_ProbeSets, probeSet->GetId());
    if (it != m_ProbeSets.end() && (*it)->GetId() == probeSet->GetId())
    {
        (*it)->Release();
        *it = probeSet;
        return;
    }
    m_ProbeSets.insert(it, probeSet);
}

// Entries leave their table before they are destroyed, so no table holds a dangling pointer. An
// unknown id or kind changes nothing.
void MultithreadCpuWorker::Remove(const RemoveInfo& info)
{
    switch (info.m_Kind)
    {
    case RemoveInfo::kSystem:
        if (auto it = FindById(m_Systems, info.m_Id); it != m_Systems.end() && (*it)->GetId() == info.m_Id)
        {
            CpuSystem* system = *it;
            m_Systems.erase(it);
            DestroySystem(system);
        }
        break;
    case RemoveInfo::kProbeSet:
        if (auto it = FindById(m_ProbeSets, info.m_Id); it != m_ProbeSets.end() && (*it)->GetId() == info.m_Id)
        {
            BaseProbeSet* probeSet = *it;
            m_ProbeSets.erase(it);
            probeSet->Release();
        }
        break;
    case RemoveInfo::kLight:
        m_Lights.erase(std::remove_if(m_Lights.begin(), m_Lights.end(),
                                      [&](const LightRecord& light) { return light.m_Id == info.m_Id; }),
                       m_Lights.end());
        break;
    default: break;
    }
}

// A null buffer or a resolution below 1 leaves an environment already stored under the id
// untouched; it also keeps the division by the texel count valid.
void MultithreadCpuWorker::SetEnvironment(const UpdateEnvironmentInfo& info)
{
    if (info.m_Buffer == nullptr || info.m_Resolution <= 0)
        return;
    // The buffer is read now, while the command runs: the average is all
    // the solver keeps of it.
    const size_t texels = size_t(info.m_Resolution) * size_t(info.m_Resolution) * 6;
    // Summed in double, because a float total would lose small texels in a large map. Resolution 2
    // gives 2 x 2 x 6 = 24 texels of 4 floats, of which the fourth is skipped.
    double sum[3] = {0, 0, 0};
    for (size_t i = 0; i < texels; ++i)
        for (int c = 0; c < 3; ++c)
            sum[c] += info.m_Buffer[i * 4 + size_t(c)];
    Environment environment{
        info.m_Id, {float(sum[0] / double(texels)), float(sum[1] / double(texels)), float(sum[2] / double(texels))}};
    // This table is unsorted, so an existing id is looked for one by one and replaced in place,
    // which keeps ids unique.
    for (Environment& existing : m_Environments)
        if (existing.id == info.m_Id)
        {
            existing = environment;
            return;
        }
    m_Environments.push_back(environment);
}

void MultithreadCpuWorker::ClearEnvironment(const Geo::GeoGuid& id)
{
    m_Environments.erase(std::remove_if(m_Environments.begin(), m_Environments.end(),
                                        [&](const Environment& environment) { return environment.id == id; }),
                         m_Environments.end());
}

void MultithreadCpuWorker::EnvironmentChanged()
{
    for (CpuSystem* system : m_Systems)
        system->m_Changed = true;
}

// The counter is what Solve tests: 0 leaves an item out, 3 lights it in the next three solves, and
// a negative value lights it in each solve without being lowered.
void MultithreadCpuWorker::SetUpdateCounters(int32_t counter)
{
    for (CpuSystem* system : m_Systems)
        system->SetUpdateCounter(counter);
    for (BaseProbeSet* probeSet : m_ProbeSets)
        probeSet->SetUpdateCounter(counter);
}

void MultithreadCpuWorker::SetProperties(const UpdateManagerWorkerProperties& properties)
{
    if (properties == m_Properties)
        return;
    m_Properties = properties;
}

void MultithreadCpuWorker::ReleaseSolutionSpaces(SystemSolutionSpace* const* spaces, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (spaces[i] == nullptr)
            continue;
        // The space is dropped from the systems held here before it is released, so that none of
        // them keeps a pointer to it for the next solve.
        for (CpuSystem* system : m_Systems)
            system->DropSolutionSpace(spaces[i]);
        spaces[i]->Release();
    }
}

// Builds a record of its own from the light, whose memory belongs to the command and is gone once
// that has run. The falloff table is taken as a pointer and not copied, so later solves read it
// through the record.
void MultithreadCpuWorker::UpdateLight(const LightUpdate& update)
{
    LightRecord record;
    record.m_Id = update.m_Id;
    record.m_Type = update.m_Type;
    record.m_Flags[0] = update.m_Flags[0];
    record.m_Flags[1] = update.m_Flags[1];
    record.m_Values[0] = update.m_Values[0];
    record.m_Values[1] = update.m_Values[1];
    const auto copy3 = [](float(&to)[3], const float* from) { std::memcpy(to, from, sizeof(to)); };
    switch (update.m_Type)
    {
    case kDirectionalLight: {
        const auto& light = *static_cast<const DirectionalLight*>(update.m_Light);
        copy3(record.m_Direction, light.m_Direction);
        copy3(record.m_Colour, light.m_Colour);
        break;
    }
    case kPointLight: {
        const auto& light = *static_cast<const PointLight*>(update.m_Light);
        copy3(record.m_Position, light.m_Position);
        copy3(record.m_Colour, light.m_Colour);
        record.m_Radius = light.m_Radius;
        record.m_FalloffTable = light.m_FalloffTable;
        break;
    }
    case kSpotlight: {
        const auto& light = *static_cast<const Spotlight*>(update.m_Light);
        copy3(record.m_Position, light.m_Position);
        copy3(record.m_Direction, light.m_Direction);
        copy3(record.m_Colour, light.m_Colour);
        record.m_Radius = light.m_Radius;
        // The angles are full cone angles in radians, halved to measure from the axis. An outer
        // angle of 2.0944 (120 degrees) gives cos 60 = 0.5, an inner one of 1.5708 gives 0.7071;
        // the narrower cone has the larger cosine.
        record.m_CosOuter = std::cos(light.m_OuterAngle * 0.5f);
        record.m_CosInner = std::cos(light.m_InnerAngle * 0.5f);
        record.m_FalloffTable = light.m_FalloffTable;
        break;
    }
    // An unknown type stores nothing, and a light already held under the id keeps its old values.
    default: return;
    }
    // LightPoint takes dot products with this direction as cosines, which holds only for unit
    // length.
    Normalise(record.m_Direction);
    // Sorted by id: the sum of the lights is taken in one order, whatever
    // order they came in.
    auto it = std::lower_bound(m_Lights.begin(), m_Lights.end(), record.m_Id,
                               [](const LightRecord& light, const Geo::GeoGuid& id) { return light.m_Id < id; });
    if (it != m_Lights.end() && it->m_Id == record.m_Id)
        *it = record;
    else
        m_Lights.insert(it, record);
}

void ApplyLightUpdate(MultithreadCpuWorker& worker, const LightUpdate& update)
{
    worker.UpdateLight(update);
}

void MultithreadCpuWorker::CopyInputLightingBuffer(const CopyInputLightingBufferInfo* info)
{
    if (info == nullptr || info->m_Target == nullptr)
        return;
    *info->m_Target = nullptr;
    // The cast holds because the table FindSystem searches contains only CpuSystem objects.
    auto* system = static_cast<CpuSystem*>(FindSystem(info->m_SystemId));
    if (system == nullptr || system->GetInputLightingBuffer() == nullptr)
        return;
    const InputLightingBuffer* buffer = system->GetInputLightingBuffer();
    // The buffer is one block whose size follows from its point count, so a single copy takes the
    // header and the points together. The target stays null if any step before this fails.
    const size_t bytes = InputLightingBuffer::GetSize(buffer->m_PointCount);
    void* copy = Geo::AlignedMalloc(bytes, 16, "inputBuffer");
    if (copy == nullptr)
        return;
    std::memcpy(copy, static_cast<const void*>(buffer), bytes);
    *info->m_Target = copy;
}

// --- solving ------------------------------------------------------------------------------

const MultithreadCpuWorker::Environment* MultithreadCpuWorker::FindEnvironment(const Geo::GeoGuid& id) const
{
    // Null means that the caller adds no environment light. The pointer goes into the vector and
    // is good only until a command changes the environments.
    for (const Environment& environment : m_Environments)
        if (environment.id == id)
            return &environment;
    return nullptr;
}

// Adds to the sums it is given and does not clear them, so callers can start from the environment.
// The direction comes back as a luminance-weighted total that the caller must divide by the
// weight. The normal may be null when useNormal is false.
void MultithreadCpuWorker::LightPoint(const float* position, const float* normal, bool useNormal, float (&sum)[3],
                                      float (&direction)[3], float& weight) const
{
    for (const LightRecord& light : m_Lights)
    {
        float toLight[3];
        float factor = 1.0f;
        if (light.m_Type == kDirectionalLight)
        {
            // The stored direction is the way the light travels; the negated one points from the
            // surface to the light.
            for (int c = 0; c < 3; ++c)
                toLight[c] = -light.m_Direction[c];
        }
        else
        {
            for (int c = 0; c < 3; ++c)
                toLight[c] = light.m_Position[c] - position[c];
            const float distance = std::sqrt(Dot(toLight, toLight));
            // A point exactly at the light keeps a zero vector, which gives n.l = 0 and thus no
            // light on a surface, while a probe still receives it.
            if (distance > 0.0f)
                for (float& c : toLight)
                    c /= distance;
            // A radius that is not positive counts as 1. Without a table the falloff is linear:
            // distance 5 in range 10 gives 0.5, and anything from 10 on gives 0.
            const float range = light.m_Radius > 0.0f ? light.m_Radius : 1.0f;
            factor = light.m_FalloffTable != nullptr ? light.m_FalloffTable->Evaluate(distance / range)
                                                     : std::max(0.0f, 1.0f - distance / range);
            if (light.m_Type == kSpotlight)
            {
                const float cosine = -Dot(toLight, light.m_Direction);
                // Equal angles make a hard edge and skip the division by zero below. With cosines
                // 0.7071 inside and 0.5 outside, a point at 0.6 gets 0.1 / 0.2071, about 0.48.
                float cone = cosine >= light.m_CosInner ? 1.0f : 0.0f;
                if (light.m_CosInner > light.m_CosOuter && cosine > light.m_CosOuter && cosine < light.m_CosInner)
                    cone = (cosine - light.m_CosOuter) / (light.m_CosInner - light.m_CosOuter);
                factor *= cosine > light.m_CosOuter ? cone : 0.0f;
            }
        }
        if (useNormal)
            factor *= std::max(0.0f, Dot(normal, toLight));
        // Written as a negated test so that a NaN factor is skipped too and cannot spoil the sums.
        if (!(factor > 0.0f))
            continue;
        float luminance = 0.0f;
        for (int c = 0; c < 3; ++c)
        {
            const float value = light.m_Colour[c] * factor;
            sum[c] += value;
            luminance += value;
        }
        // The plain mean of the three channels serves as luminance here.
        luminance /= 3.0f;
        for (int c = 0; c < 3; ++c)
            direction[c] += toLight[c] * luminance;
        weight += luminance;
    }
}

void MultithreadCpuWorker::SolveRow(const RowJob& job, int32_t y) const
{
    const SystemSolutionSpace& space = *job.space;
    const RadSystemCore& core = *space.GetCore();
    const int32_t width = space.GetWidth();
    const uint32_t* clusters = core.GetTexelClusters();
    const OutputTexel* texels = core.GetOutputTexels();
    const PrecomputedVisibilityData* visibility = job.system->GetVisibility();
    // Visibility data made for another texel count would be indexed wrongly, so it is ignored and
    // the texels count as fully open.
    const uint8_t* skyVisibility =
        visibility != nullptr && visibility->m_TexelCount == uint32_t(width) * uint32_t(space.GetHeight())
            ? visibility->GetEnvironmentVisibility()
            : nullptr;
    const Environment* environment = FindEnvironment(job.system->GetEnvironmentId());
    const float scale = m_Properties.m_IndirectOutputScale;
    float* irradiance = job.space->GetIrradiance();
    float* directions = job.space->GetDirection();
    for (int32_t x = 0; x < width; ++x)
    {
        const size_t texel = size_t(y) * size_t(width) + size_t(x);
        float* out = irradiance + texel * 4;
        float* dir = directions + texel * 4;
        const uint32_t cluster = clusters[texel];
        // Texels without a cluster are cleared and still encoded, so the output keeps nothing from
        // an earlier solve.
        if (cluster == kNoCluster)
        {
            std::fill(out, out + 4, 0.0f);
            std::fill(dir, dir + 4, 0.0f);
            job.space->EncodeTexel(texel);
            continue;
        }
        // Without texel data, lights are evaluated at the origin with a normal along +Z.
        float position[3] = {0, 0, 0};
        float normal[3] = {0, 0, 1};
        if (texels != nullptr)
        {
            std::memcpy(position, texels[texel].position, sizeof(position));
            DecodeRgbxNormal(texels[texel].normalRgbx, normal);
        }
        float sum[3] = {0, 0, 0};
        if (environment != nullptr)
        {
            const float open = skyVisibility != nullptr ? float(skyVisibility[texel]) / 255.0f : 1.0f;
            for (int c = 0; c < 3; ++c)
                sum[c] = environment->average[c] * open;
        }
        float direction[3] = {0, 0, 0};
        float weight = 0.0f;
        LightPoint(position, normal, true, sum, direction, weight);
        float albedo[3], emission[3];
        job.system->GetClusterAlbedo(cluster, albedo);
        job.system->GetClusterEmission(cluster, emission);
        // Emission is added after the albedo but before the scale: light 0.5, albedo 0.8, emission
        // 0.1 and scale 2 give (0.4 + 0.1) x 2 = 1.
        for (int c = 0; c < 3; ++c)
            out[c] = (sum[c] * albedo[c] + emission[c]) * scale;
        out[3] = 1.0f;
        float strength = 0.0f;
        // Only lights add weight, so a texel lit by the environment alone keeps direction and
        // strength 0.
        if (weight > 0.0f)
        {
            for (float& c : direction)
                c /= weight;
            // The length must be taken before Normalise removes it. Two equally bright lights at
            // right angles average to (0.5, 0.5, 0), a strength of about 0.71; a single light
            // gives 1.
            strength = std::min(1.0f, std::sqrt(Dot(direction, direction)));
            Normalise(direction);
        }
        std::memcpy(dir, direction, sizeof(direction));
        dir[3] = strength;
        job.space->EncodeTexel(texel);
    }
}

bool MultithreadCpuWorker::ThreadedWorkStep(int32_t)
{
    // The atomic add hands each block to one caller only, whatever its thread index. With 10 rows
    // the claims start at 0, 4 and 8, the last cut to two rows, and the next one, 12, reports that
    // nothing is left.
    const uint32_t first = m_NextRow.fetch_add(kRowsPerClaim, std::memory_order_relaxed);
    if (first >= m_JobRowCount)
        return false;
    const uint32_t end = std::min(m_JobRowCount, first + kRowsPerClaim);
    for (uint32_t row = first; row < end; ++row)
    {
        // Finds the last job that starts at or before the row. With jobs starting at 0 and 256,
        // row 255 is the last row of the first and row 256 is row 0 of the second. A job of zero
        // height shares its start with its successor and is passed over.
        auto job = std::upper_bound(m_Jobs.begin(), m_Jobs.end(), row,
                                    [](uint32_t index, const RowJob& entry) { return index < entry.firstRowIndex; });
        --job;
        SolveRow(*job, int32_t(row - job->firstRowIndex));
    }
    return true;
}

// Stores the light arriving at the input points: no albedo, emission or output scale is applied,
// and the environment average is taken without visibility.
void MultithreadCpuWorker::SolveInputLighting(CpuSystem& system) const
{
    InputLightingBuffer* buffer = system.GetInputLightingBuffer();
    const InputWorkspace* workspace = system.GetInputWorkspace();
    if (buffer == nullptr || workspace == nullptr)
        return;
    const Environment* environment = FindEnvironment(system.GetEnvironmentId());
    const InputPoint* points = workspace->GetPoints();
    for (uint32_t i = 0; i < buffer->m_PointCount; ++i)
    {
        float sum[3] = {0, 0, 0};
        if (environment != nullptr)
            std::memcpy(sum, environment->average, sizeof(sum));
        float direction[3] = {0, 0, 0};
        float weight = 0.0f;
        LightPoint(points[i].position, points[i].normal, true, sum, direction, weight);
        float* colour = buffer->GetPointColours() + size_t(i) * 4;
        std::memcpy(colour, sum, sizeof(sum));
        colour[3] = 1.0f;
    }
    ++buffer->m_SolveCount;
}

void MultithreadCpuWorker::SolveProbeSet(BaseProbeSet& probeSet) const
{
    const Environment* environment = FindEnvironment(probeSet.GetEnvironmentId());
    const float* visibility = probeSet.GetCore()->GetVisibility();
    float* output = probeSet.GetOutput();
    for (uint32_t p = 0; p < probeSet.GetProbeCount(); ++p)
    {
        float sum[3] = {0, 0, 0};
        if (environment != nullptr)
            for (int c = 0; c < 3; ++c)
                sum[c] = environment->average[c] * (visibility != nullptr ? visibility[p] : 1.0f);
        float direction[3] = {0, 0, 0};
        float weight = 0.0f;
        LightPoint(probeSet.GetPositions() + size_t(p) * 4, nullptr, false, sum, direction, weight);
        float* probe = output + size_t(p) * BaseProbeSet::kFloatsPerProbe;
        std::fill(probe, probe + BaseProbeSet::kFloatsPerProbe, 0.0f);
        // The channels lie kCoefficients floats apart, and only the first coefficient of each is
        // set; the fill above has zeroed the rest.
        for (int c = 0; c < 3; ++c)
            probe[c * BaseProbeSet::kCoefficients] = sum[c];
    }
}

// Runs as a command, so the systems and spaces the jobs point to cannot be removed before it ends.
void MultithreadCpuWorker::Solve()
{
    m_Jobs.clear();
    uint32_t rows = 0;
    for (CpuSystem* system : m_Systems)
    {
        SystemSolutionSpace* space = system->GetSolutionSpace(system->GetCurrentSolutionSpaceIndex());
        if (system->GetUpdateCounter() == 0 || space == nullptr || space->GetCore() == nullptr ||
            space->GetCore()->GetTexelClusters() == nullptr)
            continue;
        // Jobs are stored by rising first row, as the search in ThreadedWorkStep needs. Heights
        // 256 and 128 give starts 0 and 256 and 384 rows in total.
        m_Jobs.push_back(RowJob{system, space, rows});
        rows += uint32_t(space->GetHeight());
    }
    m_JobRowCount = rows;
    // Reset before any task starts, or threads would find the range of the previous solve used up.
    m_NextRow.store(0, std::memory_order_relaxed);
    if (rows != 0)
    {
        IThreadGroup* group = m_Creation.m_ThreadGroup;
        const int32_t threads = group != nullptr ? group->GetThreadCount() : 0;
        if (threads > 0)
        {
            std::vector<ThreadGroupTask> tasks(static_cast<size_t>(threads));
            for (int32_t i = 0; i < threads; ++i)
                tasks[size_t(i)] = ThreadGroupTask{this, nullptr, i};
            group->Execute(tasks.data());
        }
        // Whatever the group left (or all of it, without a group).
        while (ThreadedWorkStep(0))
        {
        }
    }
    // Reached once all rows are written, so a system's output is marked and committed only as a
    // whole.
    for (const RowJob& job : m_Jobs)
    {
        SolveInputLighting(*job.system);
        job.space->MarkNewOutput();
        job.system->m_SolveCount.fetch_add(1, std::memory_order_acq_rel);
        // Negative counters are left alone and keep their system in later solves.
        if (const int32_t counter = job.system->GetUpdateCounter(); counter > 0)
            job.system->SetUpdateCounter(counter - 1);
        job.system->m_Changed = false;
        job.system->CommitOutput();
    }
    for (BaseProbeSet* probeSet : m_ProbeSets)
    {
        const int32_t counter = probeSet->GetUpdateCounter();
        if (counter == 0)
            continue;
        SolveProbeSet(*probeSet);
        probeSet->m_SolveCount.fetch_add(1, std::memory_order_acq_rel);
        if (counter > 0)
            probeSet->SetUpdateCounter(counter - 1);
    }
    // Counts a solve that found nothing to light as well.
    m_SolveCount.fetch_add(1, std::memory_order_acq_rel);
}
}  // namespace Enlighten
