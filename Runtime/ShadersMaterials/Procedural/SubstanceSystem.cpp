// The procedural material system: the process-wide instance, the two command
// queues and their execution, the per-frame update (integration of generated
// images, texture-input requests, animated materials), queueing of linking,
// generation and trims, linked data and memory budgets.
//
// Index: instance and commands; construction; main thread (Update and its
// steps, waits, posting, queueing); generation thread (running the queue,
// generation, texture inputs); linked data and budgets; kit callbacks.
// Linking itself is SubstanceLinking.cpp.

#include "Runtime/ShadersMaterials/Procedural/SubstanceSystem.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/ShadersMaterials/Procedural/ProceduralMaterial.h"
#include "Runtime/ShadersMaterials/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture2D.h"

// --- instance and commands ---------------------------------------------------------------------

namespace
{
SubstanceSystem* s_SubstanceSystem = nullptr;

constexpr uint64_t kMiB = 1024ull * 1024ull;
// Indexed by a request count or level: 0, 1 and 2 give 64, 128 and 256 MiB, and index 3 gives 0.
constexpr uint64_t kBudgets[4] = {64 * kMiB, 128 * kMiB, 256 * kMiB, 0};
constexpr int32_t kInitialIdleBudgetLevel = 4;
constexpr uint8_t kProcessorSlotUsed = 9;
constexpr uint8_t kProcessorSlotUnused = 1;

// Tells the destructor which waiting commands own a snapshot. A kind that carries one but is not
// listed here would leak it when the system goes down with that command still queued.
bool HasSnapshotPayload(int32_t kind)
{
    switch (kind)
    {
    case kSubstanceTrim:
    case kSubstanceGenerate:
    case kSubstanceQueueLink:
    case kSubstanceIntegrateAndQueue:
    case kSubstanceIntegrate: return true;
    default: return false;
    }
}
}  // namespace

SubstanceSystem* GetSubstanceSystem()
{
    return s_SubstanceSystem;
}

// Only swaps the pointer and hands back the previous system; neither of the two is deleted here.
SubstanceSystem* SetSubstanceSystem(SubstanceSystem* system)
{
    ASSERT_MAIN_THREAD();
    SubstanceSystem* previous = s_SubstanceSystem;
    s_SubstanceSystem = system;
    return previous;
}

const SubstanceCommandInfo* FindSubstanceCommandInfo(int32_t kind)
{
    for (const SubstanceCommandInfo& info : kSubstanceCommandTable)
        if (info.kind == kind)
            return &info;
    return nullptr;
}

SubstanceCommand SubstanceCommand::WithSnapshot(SubstanceCommandKind kind, ProceduralMaterialData* snapshot)
{
    SubstanceCommand command = Of(kind);
    command.payload.snapshot = snapshot;
    return command;
}

SubstanceCommand SubstanceCommand::WithMaterial(SubstanceCommandKind kind, int32_t materialID)
{
    SubstanceCommand command = Of(kind);
    command.payload.materialID = materialID;
    return command;
}

// --- construction ------------------------------------------------------------------------------

SubstanceSystem::SubstanceSystem(const SubstanceSystemSettings& settings)
    : m_Kit(settings.kit), m_WorkerQueue(kMemSubstance), m_WorkerCurrentQueue(kMemSubstance),
      m_MainQueue(kMemSubstance), m_ProcessorUsage(settings.processorUsage),
      m_ProcessorCount(settings.processorCount > 0 ? settings.processorCount : ::GetProcessorCount()),
      m_WaitForDeviceFence(settings.waitForDeviceFence)
{
    AssertMsg(m_Kit != nullptr, "A SubstanceSystem needs a procedural-texture kit");
    // A context that could not be created is kept as null, which the destructor checks before it
    // releases it.
    if (m_Kit != nullptr && m_Kit->CreateContext(*this, &SubstanceSystem::OnMalloc, m_KitContext) != 0)
        m_KitContext = nullptr;
}

SubstanceSystem::~SubstanceSystem()
{
    // Commands own their payload until they are executed, so the ones that never ran have to give
    // it back here: snapshots are destroyed and images freed. No lock is taken, so the generation
    // thread must have stopped using the queues before.
    auto drop = [](dynamic_array<SubstanceCommand>& queue) {
        for (SubstanceCommand& command : queue)
        {
            if (HasSnapshotPayload(command.kind))
                ProceduralMaterialData::Destroy(command.payload.snapshot);
            else if (command.kind == kSubstanceQueueImage)
                FreeProceduralOutputImage(command.payload.image.image);
        }
        queue.clear_dealloc();
    };
    drop(m_WorkerQueue);
    drop(m_WorkerCurrentQueue);
    drop(m_MainQueue);
    for (ProceduralMaterialData* snapshot : m_LinkList)
        ProceduralMaterialData::Destroy(snapshot);
    m_LinkList.clear();
    for (auto& [material, images] : m_ImagesToUpload)
        for (PendingImage& pending : images)
            FreeProceduralOutputImage(pending.image);
    m_ImagesToUpload.clear();
    FreeProceduralOutputImages(m_GeneratedImages);
    // The system's own reference to the active linked data goes before the context, because
    // dropping the last one returns its handle to the kit. The system is passed explicitly, so
    // this works even when another instance, or none, is the installed one.
    SubstanceLinkedData* active = m_ActiveLinkedData.exchange(nullptr, std::memory_order_acq_rel);
    SubstanceLinkedData::Release(active, this);
    if (m_Kit != nullptr && m_KitContext != nullptr)
        m_Kit->ReleaseContext(m_KitContext);
    if (s_SubstanceSystem == this)
        s_SubstanceSystem = nullptr;
}

// --- main thread -------------------------------------------------------------------------------

void SubstanceSystem::Update(bool skipAnimation)
{
    ASSERT_MAIN_THREAD();
    // However many links were queued since the last update, one command links them all. It is
    // posted behind their queue-link commands: three materials give three of those and then one
    // link command, so the link list is filled before it is worked on.
    if (m_LinkRequests.exchange(0, std::memory_order_acq_rel) > 0)
        PostToWorker(SubstanceCommand::Of(kSubstanceLinkQueued));
    RunMainQueueIfFree();
    // Comes after the main queue has run, so that work posted by its commands can reach the
    // generation thread in the same update.
    HandOverWorkerQueue();
    ServeTextureInputRequest();
    if (!skipAnimation && !m_Waiting && IsWorldPlaying())
        UpdateAnimatedMaterials();
    IntegrateImages();
}

bool SubstanceSystem::IsProcessing() const
{
    return GetPendingCommands() > 0 || GetPendingUploads() > 0 || GetPendingFences() > 0;
}

// On the main thread this drives Update itself until commands, uploads and fences are all at zero.
// On another thread it only sleeps between checks and relies on the main thread to go on updating.
void SubstanceSystem::WaitForCompletion(SubstanceProgress* progress)
{
    // Keeps Update from stepping animated materials during the wait; their time updates could
    // otherwise keep feeding the queues that this loop waits to see empty.
    m_Waiting = true;
    size_t linking = GetLinkListSize();
    if (progress != nullptr)
        progress->total += int(linking);
    while (IsProcessing())
    {
        if (CurrentThread::IsMainThread())
            Update();
        if (progress != nullptr)
        {
            const size_t now = GetLinkListSize();
            // Only a shrinking link list counts as progress. With 5 materials waiting at the start
            // and 2 left, 3 are done and the value is 3/5 of the scale; if the list has grown
            // since the last look, nothing is added.
            const int finished = linking > now ? int(linking - now) : 0;
            progress->done = std::min(progress->done + finished, progress->total);
            linking = now;
            progress->value =
                progress->total == 0 ? 1.0f : float(progress->done) * progress->scale / float(progress->total);
        }
        ThreadSleep(0.001);
    }
    m_Waiting = false;
}

void SubstanceSystem::PostToWorker(const SubstanceCommand& command)
{
    ASSERT_MAIN_THREAD();
    // No lock is needed: this queue is touched by the main thread alone, and the generation thread
    // gets its contents only through the swap in HandOverWorkerQueue.
    m_WorkerQueue.push_back(command);
    m_PendingCommands.fetch_add(1, std::memory_order_acq_rel);
}

// Pass locked as false only when the caller already holds the queue lock, as when several commands
// must arrive together. Passing true while holding it would make the thread wait for itself.
void SubstanceSystem::PostToMainThread(const SubstanceCommand& command, bool locked)
{
    if (locked)
        AcquireMainQueue();
    m_MainQueue.push_back(command);
    m_PendingCommands.fetch_add(1, std::memory_order_acq_rel);
    if (locked)
        ReleaseMainQueue();
}

void SubstanceSystem::PostAllowGeneration()
{
    // The switch travels through the main queue, so generation is allowed only once an update has
    // executed the commands posted before it.
    PostToMainThread(SubstanceCommand::Of(kSubstanceAllowGeneration), true);
}

void SubstanceSystem::PostKitError(int32_t materialID, uint32_t code, const char* message)
{
    SubstanceCommand command = SubstanceCommand::Of(kSubstanceReportError);
    // The message is kept as a pointer, so its text has to stay valid until ReportKitError runs on
    // the main thread.
    command.payload.error = SubstanceCommand::ErrorPayload{materialID, code, message};
    PostToMainThread(command, true);
}

// Never blocks the frame: if another thread is appending at the moment, the queue is left for the
// next update.
void SubstanceSystem::RunMainQueueIfFree()
{
    int32_t expected = 0;
    if (!m_MainQueueLock.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
        return;
    ExecuteQueue(m_MainQueue);
    // The lock is opened before the waiter is signalled; a thread woken earlier would find it
    // still taken and go back to waiting. The flag limits the signal to the case where somebody
    // announced that they wait.
    m_MainQueueLock.store(0, std::memory_order_release);
    if (m_MainQueueWaiterFlag.exchange(0, std::memory_order_acq_rel) != 0)
        m_MainQueueWaiter.Signal();
}

void SubstanceSystem::HandOverWorkerQueue()
{
    if (m_WorkerQueue.empty())
        return;
    int32_t expected = 0;
    // The busy mark is set here and cleared by RunWorkerQueue after it has emptied its queue.
    // While it is set, new commands go on collecting in m_WorkerQueue; once it is clear, the swap
    // brings back an empty queue and the generation thread is woken.
    if (!m_WorkerBusy.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
        return;
    m_WorkerQueue.swap(m_WorkerCurrentQueue);
    m_WorkerWake.Signal();
}

// The main-thread half of RequestTextureInput. The requesting thread sleeps until the signal at
// the end, so every path has to reach that signal, and the target image may be written here
// without a lock.
void SubstanceSystem::ServeTextureInputRequest()
{
    int32_t expected = 1;
    if (!m_TextureInput.flag.compare_exchange_strong(expected, 0, std::memory_order_acq_rel))
        return;
    Image& target = *m_TextureInput.target;
    Texture* texture = FindLiveObject<Texture>(m_TextureInput.textureID);
    bool read = false;
    if (texture != nullptr && texture->GetDataWidth() > 0 && texture->GetDataHeight() > 0)
    {
        target.ReformatImage(texture->GetDataWidth(), texture->GetDataHeight(), kTexFormatRGBA32);
        read = texture->ExtractImage(target, int(ImageBlitMode::Copy), 0);
    }
    if (read)
    {
        if (texture->GetLightmapFormat() == 3)
            target.UnpackNormalMap();
        target.FlipImageY();
    }
    else
    {
        const ProceduralMaterial* material = FindLiveObject<ProceduralMaterial>(m_TextureInput.materialID);
        const char* name = material != nullptr ? material->GetName() : "";
        const bool inRAM =
            texture != nullptr && texture->Is<Texture2D>() && static_cast<Texture2D*>(texture)->HasCPUData();
        if (!inRAM)
            ReportFormat(kModeError, m_TextureInput.textureID,
                         "ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport",
                         name);
        else
            ReportFormat(kModeError, m_TextureInput.textureID,
                         "ProceduralMaterial(%s): Texture input is compressed in undecompressable format, you should "
                         "switch it to RAW, then reimport the material",
                         name);
        // A failed read still has to give a usable image: the target keeps the size it was given
        // above, or becomes 1x1 if it has none, and is filled with opaque red.
        if (target.GetWidth() <= 0 || target.GetHeight() <= 0)
            target.ReformatImage(1, 1, kTexFormatRGBA32);
        target.ClearImage(ColorRGBA32(255, 0, 0, 255));
    }
    m_MainQueueWaiter.Signal();
}

void SubstanceSystem::UpdateAnimatedMaterials()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    const float now = float(time->GetCurTime());
    for (size_t i = 0; i < m_AnimatedMaterials.size();)
    {
        ProceduralMaterial* material = FindLiveObject<ProceduralMaterial>(m_AnimatedMaterials[i]);
        if (material == nullptr)
        {
            // The index stays where it is after an erase, since the next id has moved into this
            // place: with ids 5, 9, 12 and 9 gone, index 1 now holds 12.
            m_AnimatedMaterials.erase(m_AnimatedMaterials.begin() + std::ptrdiff_t(i));
            continue;
        }
        material->UpdateTime(now);
        ++i;
    }
}

// Uploads finished images for a limited number of materials per frame; the rest stay in the map
// for later updates. Materials that no longer exist count towards that limit too, and their images
// are only freed.
void SubstanceSystem::IntegrateImages()
{
    int integrated = 0;
    for (auto it = m_ImagesToUpload.begin();
         it != m_ImagesToUpload.end() && integrated < kMaxMaterialsIntegratedPerFrame; ++integrated)
    {
        std::vector<PendingImage>& images = it->second;
        if (ProceduralMaterial* material = FindLiveObject<ProceduralMaterial>(it->first))
        {
            for (PendingImage& pending : images)
            {
                if (ProceduralTexture* texture = FindLiveObject<ProceduralTexture>(pending.textureID))
                    texture->UploadGenerated(pending.image);
                m_PendingUploads.fetch_sub(1, std::memory_order_acq_rel);
            }
            ProceduralMaterialData& data = material->GetData();
            // The flag marks that this material is still counted in the shared outputsPending of
            // its linked data. Clearing it together with the decrement takes the material off that
            // count just once, however often it generates later.
            if (data.HasFlag(kProceduralFlagOutputsPending))
            {
                data.flags &= ~uint32_t(kProceduralFlagOutputsPending);
                if (data.linkedData != nullptr)
                    data.linkedData->outputsPending.fetch_sub(1, std::memory_order_acq_rel);
            }
            // Lowered once for the material's whole batch of images, not once per texture.
            material->AddPendingGenerations(-1);
        }
        else
            m_PendingUploads.fetch_sub(int32_t(images.size()), std::memory_order_acq_rel);
        for (PendingImage& pending : images)
            FreeProceduralOutputImage(pending.image);
        it = m_ImagesToUpload.erase(it);
    }
    // A fence is inserted only in the frame that uploads the last waiting images. With ten
    // materials spread over several frames, the earlier frames return here and the final one posts
    // a single fence.
    if (integrated == 0 || GetPendingUploads() != 0)
        return;
    // Counted before the command is posted, so IsProcessing stays true until the generation thread
    // has passed the fence and lowered the count.
    m_PendingFences.fetch_add(1, std::memory_order_acq_rel);
    SubstanceCommand command = SubstanceCommand::Of(kSubstanceWaitForFence);
    GfxDevice* device = GetUncheckedGfxDevice();
    command.payload.fence = device != nullptr ? device->InsertCPUFence() : 0;
    PostToWorker(command);
}

void SubstanceSystem::AddAnimatedMaterial(int32_t materialID)
{
    // An id is kept once, so that a material added twice is not stepped twice in a frame.
    if (std::find(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), materialID) == m_AnimatedMaterials.end())
        m_AnimatedMaterials.push_back(materialID);
}

void SubstanceSystem::RemoveAnimatedMaterial(int32_t materialID)
{
    m_AnimatedMaterials.erase(std::remove(m_AnimatedMaterials.begin(), m_AnimatedMaterials.end(), materialID),
                              m_AnimatedMaterials.end());
}

SubstanceQueueLinkResult SubstanceSystem::QueueLink(ProceduralMaterial& material)
{
    const ProceduralMaterialData& data = material.GetData();
    if (data.IsFailed() || data.IsLinked())
        return SubstanceQueueLinkResult::Nothing;
    // Looks only at commands not yet handed over. The kind is tested first because other kinds
    // carry no snapshot to read a material id from.
    for (const SubstanceCommand& command : m_WorkerQueue)
        if (command.kind == kSubstanceQueueLink && command.payload.snapshot->materialID == material.GetInstanceID())
            return SubstanceQueueLinkResult::AlreadyQueued;
    PostToWorker(SubstanceCommand::WithSnapshot(kSubstanceQueueLink, ProceduralMaterialData::Snapshot(material)));
    m_LinkRequests.fetch_add(1, std::memory_order_acq_rel);
    return SubstanceQueueLinkResult::Queued;
}

// The material must be linked already, as the trim path reads the handle straight from its linked
// data. Both paths avoid a second command of the same sort while one still waits in m_WorkerQueue.
void SubstanceSystem::QueueLinkedMaterial(ProceduralMaterial& material, bool trim)
{
    ProceduralMaterialData& data = material.GetData();
    if (trim)
    {
        // Every material sharing the handle lets go of its images, as the trim affects the handle
        // they have in common. The material itself is released separately below, because its
        // registration is a posted command that may not have run yet.
        for (int32_t user : GetHandleUsers(data.linkedData->handle))
            if (ProceduralMaterial* other = FindLiveObject<ProceduralMaterial>(user))
                other->GetData().ReleaseImages();
        data.ReleaseImages();
        // Compared by linked data and not by material: a waiting trim from another material with
        // the same linked data does the job.
        for (const SubstanceCommand& command : m_WorkerQueue)
            if (command.kind == kSubstanceTrim && command.payload.snapshot->linkedData == data.linkedData)
                return;
        PostToWorker(SubstanceCommand::WithSnapshot(kSubstanceTrim, ProceduralMaterialData::Snapshot(material)));
        return;
    }
    for (SubstanceCommand& command : m_WorkerQueue)
    {
        if (command.kind != kSubstanceGenerate || command.payload.snapshot->materialID != material.GetInstanceID())
            continue;
        // One generation with the latest inputs instead of two.
        ProceduralMaterialData::Destroy(command.payload.snapshot);
        command.payload.snapshot = ProceduralMaterialData::Snapshot(material);
        // Two requests now end in one generation, which lowers the pending count only once when it
        // is integrated or dropped. The step of the merged request is therefore taken here.
        material.AddPendingGenerations(-1);
        return;
    }
    PostToWorker(SubstanceCommand::WithSnapshot(kSubstanceGenerate, ProceduralMaterialData::Snapshot(material)));
}

// The entry point for both generating and trimming. A material that is not linked yet is sent to
// be linked whatever the trim argument says; the generation then follows from LinkQueuedMaterials
// and IntegrateSnapshot.
void QueueSubstance(ProceduralMaterial& material, bool trim)
{
    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr || material.HasFlag(kProceduralFlagFailed))
        return;
    if (!material.CheckNotFrozen("QueueSubstance"))
        return;
    if (material.GetData().IsLinked())
    {
        system->QueueLinkedMaterial(material, trim);
        return;
    }
    const bool playing = IsWorldPlaying();
    const int32_t behavior = material.GetLoadingBehavior();
    // Set before QueueLink takes its snapshot, because LinkQueuedMaterials reads the flag from the
    // snapshot to decide whether an on-request material is generated after linking.
    if (playing && IsOnRequestLoadingBehavior(behavior))
        material.AddFlags(kProceduralFlagGenerationRequested);
    if (system->QueueLink(material) == SubstanceQueueLinkResult::AlreadyQueued &&
        !(behavior == kProceduralLoadingBakeAndDiscard && playing))
        material.AddPendingGenerations(-1);
}

// --- command execution -------------------------------------------------------------------------

void SubstanceSystem::ExecuteQueue(dynamic_array<SubstanceCommand>& queue)
{
    for (size_t i = 0; i < queue.size(); ++i)
    {
        Execute(queue[i]);
        // Lowered only after the command has run. Follow-up commands it posts are counted by then,
        // so the total cannot touch zero in the middle of a chain and end WaitForCompletion early.
        m_PendingCommands.fetch_sub(1, std::memory_order_acq_rel);
    }
    // A burst gives its memory back; a queue of ordinary length keeps its capacity for the next
    // round.
    if (queue.size() > kQueueKeepCapacity)
        queue.clear_dealloc();
    else
        queue.clear();
}

void SubstanceSystem::Execute(const SubstanceCommand& command)
{
    const SubstanceCommandInfo* info = FindSubstanceCommandInfo(command.kind);
    AssertMsg(info != nullptr, "Unknown SubstanceCommand kind");
    if (info == nullptr)
        return;
    // The command table alone decides the side. A new kind needs an entry there and a case in the
    // matching switch, or it is ignored.
    if (info->queue == SubstanceQueue::Main)
        ExecuteMain(command);
    else
        ExecuteWorker(command);
}

void SubstanceSystem::ExecuteMain(const SubstanceCommand& command)
{
    switch (command.kind)
    {
    case kSubstanceReportError: ReportKitError(command.payload.error); break;
    case kSubstanceAllowGeneration: m_GenerationAllowed.store(1, std::memory_order_release); break;
    case kSubstanceQueueTrim:
        // Commands name materials by id and look them up when they run, since a material may be
        // destroyed between posting and execution.
        if (ProceduralMaterial* material = FindLiveObject<ProceduralMaterial>(command.payload.materialID))
            QueueSubstance(*material, true);
        break;
    case kSubstanceIntegrateAndQueue: IntegrateSnapshot(command.payload.snapshot, true); break;
    case kSubstanceIntegrate: IntegrateSnapshot(command.payload.snapshot, false); break;
    case kSubstanceQueueImage: QueueImage(command.payload.image); break;
    case kSubstanceGenerationDropped:
        if (ProceduralMaterial* material = FindLiveObject<ProceduralMaterial>(command.payload.materialID))
            material->AddPendingGenerations(-1);
        break;
    default: break;
    }
}

void SubstanceSystem::ExecuteWorker(const SubstanceCommand& command)
{
    switch (command.kind)
    {
    case kSubstanceRegisterHandle: {
        Mutex::AutoLock lock(m_HandleUsersMutex);
        // A set, so registering the same material again after each integration changes nothing.
        m_HandleUsers[command.payload.handle.handle].insert(command.payload.handle.materialID);
        break;
    }
    case kSubstanceTrim: Trim(command.payload.snapshot); break;
    case kSubstanceLinkQueued: LinkQueuedMaterials(); break;
    case kSubstanceGenerate: GenerateMaterial(command.payload.snapshot); break;
    case kSubstanceQueueLink:
        // The snapshot now belongs to the link list. The size is published separately through an
        // atomic, so that progress can be read without touching the list.
        m_LinkList.push_back(command.payload.snapshot);
        m_LinkListSize.store(m_LinkList.size(), std::memory_order_release);
        break;
    case kSubstanceReleaseHandle: m_Kit->ReleaseHandle(command.payload.handle.handle); break;
    case kSubstanceWaitForFence:
        // Without a wait function the fence counts as passed at once; the pending count has to go
        // down either way, or WaitForCompletion would not end.
        if (m_WaitForDeviceFence != nullptr)
            m_WaitForDeviceFence(command.payload.fence);
        m_PendingFences.fetch_sub(1, std::memory_order_acq_rel);
        break;
    default: break;
    }
}

// Takes over the snapshot and destroys it even when its material is gone.
void SubstanceSystem::IntegrateSnapshot(ProceduralMaterialData* snapshot, bool queueGeneration)
{
    ProceduralMaterial* material = FindLiveObject<ProceduralMaterial>(snapshot->materialID);
    if (material != nullptr)
    {
        material->IntegrateData(*snapshot);
        const ProceduralMaterialData& data = material->GetData();
        if (data.IsLinked())
        {
            // Posted before QueueSubstance below, so the material is registered as a user of the
            // handle before a generation queued from here runs.
            SubstanceCommand command = SubstanceCommand::Of(kSubstanceRegisterHandle);
            command.payload.handle = SubstanceCommand::HandlePayload{data.linkedData->handle, data.materialID};
            PostToWorker(command);
        }
    }
    ProceduralMaterialData::Destroy(snapshot);
    if (material != nullptr && queueGeneration)
        QueueSubstance(*material, false);
}

void SubstanceSystem::ReportKitError(const SubstanceCommand::ErrorPayload& error)
{
    const ProceduralMaterial* material = FindLiveObject<ProceduralMaterial>(error.materialID);
    ReportFormat(kModeError, material != nullptr ? error.materialID : 0, "%s Material(%s) Error Code (%u)",
                 error.message != nullptr ? error.message : "", material != nullptr ? material->GetName() : "INVALID",
                 unsigned(error.code));
}

void SubstanceSystem::QueueImage(const SubstanceCommand::ImagePayload& image)
{
    // Takes over the image, which stays in the map until IntegrateImages uploads or drops it.
    m_ImagesToUpload[image.materialID].push_back(PendingImage{image.textureID, image.image});
    m_PendingUploads.fetch_add(1, std::memory_order_acq_rel);
}

std::set<int32_t> SubstanceSystem::GetHandleUsers(SubstanceKitHandle* handle)
{
    Mutex::AutoLock lock(m_HandleUsersMutex);
    auto found = m_HandleUsers.find(handle);
    // Returns a copy, so callers can go through the users and call into materials without holding
    // the mutex.
    return found != m_HandleUsers.end() ? found->second : std::set<int32_t>();
}

void SubstanceSystem::ForgetHandleUser(SubstanceKitHandle* handle, int32_t materialID)
{
    Mutex::AutoLock lock(m_HandleUsersMutex);
    auto found = m_HandleUsers.find(handle);
    if (found != m_HandleUsers.end())
        found->second.erase(materialID);
}

// --- generation thread -------------------------------------------------------------------------

bool SubstanceSystem::WaitForWorkerQueue()
{
    // Returns false once quitting was requested, even if a queue was handed over as well; commands
    // left that way are cleaned up by the destructor.
    m_WorkerWake.WaitForSignal();
    return !m_WorkerQuit.load(std::memory_order_acquire);
}

void SubstanceSystem::RunWorkerQueue()
{
    ExecuteQueue(m_WorkerCurrentQueue);
    // Cleared last: from here on the main thread may swap the queues again.
    m_WorkerBusy.store(0, std::memory_order_release);
}

void SubstanceSystem::RequestWorkerQuit()
{
    // Set before the signal, so that the woken thread is sure to see it.
    m_WorkerQuit.store(true, std::memory_order_release);
    m_WorkerWake.Signal();
}

void SubstanceSystem::AcquireMainQueue()
{
    for (;;)
    {
        int32_t expected = 0;
        if (m_MainQueueLock.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
            return;
        // The main thread never waits on the semaphore: only its own Update
        // signals it. The generation thread holds the lock for a few appends.
        if (CurrentThread::IsMainThread())
        {
            ThreadSleep(0.0);
            continue;
        }
        // Being woken does not grant the lock, it only means that a main-queue run has ended; the
        // loop therefore tries again and may have to wait once more.
        m_MainQueueWaiterFlag.store(1, std::memory_order_release);
        m_MainQueueWaiter.WaitForSignal();
    }
}

void SubstanceSystem::ReleaseMainQueue()
{
    m_MainQueueLock.store(0, std::memory_order_release);
}

void SubstanceSystem::GenerateMaterial(ProceduralMaterialData* snapshot)
{
    if (!IsGenerationAllowed())
    {
        // The material still counts this generation as pending, so a dropped one has to be
        // reported back to lower the count.
        PostToMainThread(SubstanceCommand::WithMaterial(kSubstanceGenerationDropped, snapshot->materialID), true);
        ProceduralMaterialData::Destroy(snapshot);
        return;
    }
    // Lets OnOutputCompleted match the images it receives to the outputs of this snapshot while
    // Generate runs.
    m_CurrentSnapshot = snapshot;
    // The images of the last generation went to the main thread with it.
    m_GeneratedImages.clear();
    const bool generated = snapshot->Generate(*this, m_GeneratedImages);
    const int32_t materialID = snapshot->materialID;
    // The lock is held across all the posts, so the main thread takes the integrate command and
    // its images in one run of its queue and never sees half a generation. The material id was
    // copied before, since the snapshot changes owner with the first post.
    AcquireMainQueue();
    PostToMainThread(SubstanceCommand::WithSnapshot(kSubstanceIntegrate, snapshot), false);
    // A generation that gave no image (its computation failed) ends here:
    // nothing would ever be integrated for it.
    if (generated && !m_GeneratedImages.empty())
    {
        for (auto& [textureID, image] : m_GeneratedImages)
        {
            SubstanceCommand command = SubstanceCommand::Of(kSubstanceQueueImage);
            command.payload.image = SubstanceCommand::ImagePayload{materialID, textureID, image};
            PostToMainThread(command, false);
        }
        // Cleared without freeing, as the images now belong to the queued commands.
        m_GeneratedImages.clear();
    }
    else
    {
        PostToMainThread(SubstanceCommand::WithMaterial(kSubstanceGenerationDropped, materialID), false);
        FreeProceduralOutputImages(m_GeneratedImages);
    }
    ReleaseMainQueue();
    m_CurrentSnapshot = nullptr;
}

void SubstanceSystem::LinkQueuedMaterials()
{
    if (m_LinkList.empty())
        return;
    // Handles the whole list at once; each snapshot then goes to the main thread, which owns it
    // from there.
    PackSubstances(m_LinkList);
    const bool playing = IsWorldPlaying();
    bool queueTrim = false;
    AcquireMainQueue();
    for (ProceduralMaterialData* snapshot : m_LinkList)
    {
        const bool onRequest = IsOnRequestLoadingBehavior(snapshot->loadingBehavior);
        // Decides who generates right after linking. Failed materials do not. While playing, an
        // on-request material does so only if its generation was requested: one without that flag
        // is integrated and left alone, while the same one outside play goes on to generate.
        const bool integrateOnly =
            snapshot->IsFailed() || (!snapshot->HasFlag(kProceduralFlagGenerationRequested) && playing && onRequest);
        PostToMainThread(
            SubstanceCommand::WithSnapshot(integrateOnly ? kSubstanceIntegrate : kSubstanceIntegrateAndQueue, snapshot),
            false);
        queueTrim = queueTrim || (!integrateOnly && !onRequest);
    }
    // One trim for the whole list, posted last. The main queue runs in order, so the trim reaches
    // the generation thread's queue behind the generations. Reading the last snapshot is still
    // fine here only because the lock keeps the main thread from destroying it.
    if (queueTrim)
        PostToMainThread(SubstanceCommand::WithMaterial(kSubstanceQueueTrim, m_LinkList.back()->materialID), false);
    ReleaseMainQueue();
    m_LinkList.clear();
    m_LinkListSize.store(0, std::memory_order_release);
}

void SubstanceSystem::Trim(ProceduralMaterialData* snapshot)
{
    // Switching to the idle budget is the trim itself; nothing else is freed here directly.
    if (snapshot->IsLinked())
        SetMemoryBudget(*snapshot->linkedData, false, false);
    ProceduralMaterialData::Destroy(snapshot);
}

// Blocks the calling thread until an update on the main thread has filled the target, so it must
// not be called on the main thread. The target has to live only as long as this call.
void SubstanceSystem::RequestTextureInput(int32_t materialID, int32_t textureID, Image& target)
{
    m_TextureInput.materialID = materialID;
    m_TextureInput.textureID = textureID;
    m_TextureInput.target = &target;
    // Stored last with release order, so that whoever sees the flag also sees the three fields
    // above.
    m_TextureInput.flag.store(1, std::memory_order_release);
    m_MainQueueWaiter.WaitForSignal();
}

// --- linked data and budgets -------------------------------------------------------------------

void SubstanceLinkedData::Release(SubstanceLinkedData*& data)
{
    Release(data, GetSubstanceSystem());
}

void SubstanceLinkedData::Release(SubstanceLinkedData*& data, SubstanceSystem* system)
{
    SubstanceLinkedData* released = data;
    data = nullptr;
    // fetch_sub gives the count before the decrement: 3 means two holders remain, and only 1 means
    // that this was the last. The caller's pointer is null by now in either case.
    if (released == nullptr || released->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (system != nullptr)
    {
        system->ForgetActiveLinkedData(released);
        if (released->handle != nullptr)
        {
            // Forgotten before the handle goes back, because the kit may hand out the same address
            // again and a new handle must not inherit the old users.
            system->ForgetHandleUsers(released->handle);
            system->ReleaseKitHandle(released->handle);
        }
    }
    // Bytes kept in the package are freed by the package's destructor, so only bytes owned by the
    // linked data itself are freed here.
    if (!released->ownedByPackage && released->linkedBytes != nullptr)
        OMBRA_FREE(kMemSubstance, const_cast<void*>(released->linkedBytes));
    ReleasePackageData(released->owningPackage);
    OMBRA_DELETE(released, kMemSubstance);
}

void SubstanceSystem::ForgetHandleUsers(SubstanceKitHandle* handle)
{
    Mutex::AutoLock lock(m_HandleUsersMutex);
    m_HandleUsers.erase(handle);
}

void SubstanceSystem::ForgetActiveLinkedData(SubstanceLinkedData* data)
{
    SubstanceLinkedData* expected = data;
    // Clears the pointer only if it still names this data; another one made active meanwhile is
    // left in place.
    m_ActiveLinkedData.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

void SubstanceSystem::ReleaseKitHandle(SubstanceKitHandle* handle)
{
    // The kit is not called from here while the generation thread may be using it; the release
    // then waits its turn in the queue. If the thread is idle it cannot start during the direct
    // call, as only the main thread hands work over.
    if (CurrentThread::IsMainThread() && IsWorkerBusy())
    {
        SubstanceCommand command = SubstanceCommand::Of(kSubstanceReleaseHandle);
        command.payload.handle = SubstanceCommand::HandlePayload{handle, 0};
        PostToWorker(command);
        return;
    }
    m_Kit->ReleaseHandle(handle);
}

// Usage 1 gives one slot, usage 2 half the processors but at least one, and anything else all 16.
// With usage 2, 6 processors give 3 slots and a single one still gives 1.
void SubstanceSystem::FillProcessorSlots(int processorUsage, int processorCount, uint8_t slots[16])
{
    int used = 16;
    if (processorUsage == 1)
        used = 1;
    else if (processorUsage == 2)
        used = std::max(1, std::max(1, processorCount) / 2);
    for (int i = 0; i < 16; ++i)
        slots[i] = i < used ? kProcessorSlotUsed : kProcessorSlotUnused;
}

uint64_t SubstanceSystem::GetActiveBudget(int32_t requests)
{
    return requests >= 0 && requests <= 3 ? kBudgets[requests] : kBudgets[0];
}

uint64_t SubstanceSystem::GetIdleBudget(int32_t level)
{
    // The initial level stands for the smallest budget, a single byte; other levels share the
    // table of the active budgets, so level 1 means 128 MiB.
    return level == kInitialIdleBudgetLevel ? 1 : GetActiveBudget(level);
}

void SubstanceSystem::SetMemoryBudget(SubstanceLinkedData& data, bool active, bool requestMore)
{
    SubstanceHardwareResources resources;
    FillProcessorSlots(m_ProcessorUsage, m_ProcessorCount, resources.processorSlots);
    // Raised before the budget is looked up: the first request on an active handle moves from 64
    // to 128 MiB. Such a call does not start a computation, while an ordinary switch does.
    if (requestMore)
        ++data.budgetRequests;
    resources.memoryBudget = active ? GetActiveBudget(data.budgetRequests) : GetIdleBudget(data.idleBudgetLevel);
    if (m_Kit->SwitchHardware(data.handle, resources) != 0)
        ErrorString("Failed to set substance memory budget");
    if (!requestMore && m_Kit->StartComputation(data.handle) != 0)
        ErrorString("Failed to update substance memory budget");
}

void SubstanceSystem::ActivateLinkedData(SubstanceLinkedData* data)
{
    // The active linked data is held by a reference of the system's: the
    // main thread may drop the materials' last ones meanwhile.
    SubstanceLinkedData::Retain(data);
    SubstanceLinkedData* previous = m_ActiveLinkedData.exchange(data, std::memory_order_acq_rel);
    // The previous handle goes down to its idle budget before the new one gets its active budget.
    // When both are the same data this step is skipped, and the release at the end takes back the
    // extra reference taken above.
    if (previous != nullptr && previous != data && previous->handle != nullptr)
        SetMemoryBudget(*previous, false, false);
    if (data != nullptr && data->handle != nullptr)
        SetMemoryBudget(*data, true, false);
    SubstanceLinkedData::Release(previous, this);
}

// --- kit callbacks -----------------------------------------------------------------------------

void* SubstanceSystem::OnMalloc(size_t size, size_t alignment)
{
    void* memory = AllocateMemory(size, alignment, kMemSubstance, kAllocateOptionsCanFail, __FILE__, __LINE__);
    // Failure is logged and passed on to the kit as null.
    if (memory == nullptr)
        ErrorStringFormat("Could not allocate %d bytes in OnMalloc (SubstanceSystem)", int(size));
    return memory;
}

void SubstanceSystem::OnOutputCompleted(SubstanceKitHandle* handle, uint32_t outputIdentifier,
                                        const ProceduralOutputImage& image)
{
    (void)handle;
    ProceduralOutputImage owned = image;
    // Maps the kit's output identifier to an index into the current snapshot's outputs. The image
    // belongs to this function, so one that finds no snapshot, no record or an index out of range
    // is freed at once.
    auto record = m_OutputRecords.find(outputIdentifier);
    if (m_CurrentSnapshot == nullptr || record == m_OutputRecords.end() || record->second < 0 ||
        size_t(record->second) >= m_CurrentSnapshot->outputs.size())
    {
        FreeProceduralOutputImage(owned);
        return;
    }
    ProceduralOutputImage& entry = m_GeneratedImages[m_CurrentSnapshot->outputs[size_t(record->second)].textureID];
    // If the same texture is completed twice in one generation, the earlier image is freed and the
    // later one kept.
    FreeProceduralOutputImage(entry);
    entry = owned;
}
