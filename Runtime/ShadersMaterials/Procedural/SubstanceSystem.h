#pragma once
// SubstanceSystem: drives the procedural-texture kit for every procedural
// material -- links the materials' graphs, generates their outputs off the
// main thread and hands the images back to the main thread, which uploads
// them into the materials' textures.
//
// This platform has no procedural-texture kit: nothing in the program creates
// a system, GetSubstanceSystem stays null, and every entry (the player-loop
// step, the waits of loading, the materials' operations) tests it first and
// does nothing. Tests create one over a fake kit and install it with
// SetSubstanceSystem.
//
// Work travels as 32-byte commands (SubstanceCommand, kinds in
// kSubstanceCommandTable) through two queues:
// - the worker queue, written only on the main thread and handed to the
//   generation thread by swapping it with the worker's current queue while
//   the worker is idle (Update, step 3); the generation thread runs it
//   (RunWorkerQueue) and clears the worker-busy flag;
// - the main-thread queue, written by the generation thread under the
//   main-queue lock (a flag changed by compare-and-swap, with a waiter
//   semaphore; AcquireMainQueue) and run by Update under the same lock.
//
// Life of a material: queued for linking (kind 8), linked (3), results copied
// back (9 or 11), queued for generation (6), generated, images queued (12),
// integrated (Update, at most 40 materials per frame). Every queued
// generation raises the material's pending-generation count, every
// integration (or kind 14) lowers it. Generation is refused (kind 14) until a
// kind 5 command allowed it (PostAllowGeneration, by the system's creator).
// Every integration of a linked material tells the generation thread which
// kit handle the material uses (kind 0).
//
// Threads: the main thread (Update, queueing, integration, texture-input
// requests) and one generation thread (linking, generation, the cache, the
// kit). The generation thread's loop is WaitForWorkerQueue + RunWorkerQueue;
// whoever creates the system runs it (tests run single steps on a thread of
// their own). Counts are atomic; the active linked data is swapped by
// compare-and-swap. Every allocation of the system uses label "Substance".

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/ShadersMaterials/Procedural/ProceduralMaterialData.h"
#include "Runtime/ShadersMaterials/Procedural/SubstanceKit.h"

class ProceduralMaterial;
class Image;

enum SubstanceCommandKind : int32_t
{
    kSubstanceRegisterHandle = 0,      // worker: handle, material id
    kSubstanceTrim = 1,                // worker: snapshot
    kSubstanceReportError = 2,         // main: material id, kit error code, message
    kSubstanceLinkQueued = 3,          // worker
    kSubstanceAllowGeneration = 5,     // main
    kSubstanceGenerate = 6,            // worker: snapshot
    kSubstanceQueueTrim = 7,           // main: material id
    kSubstanceQueueLink = 8,           // worker: snapshot
    kSubstanceIntegrateAndQueue = 9,   // main: snapshot
    kSubstanceReleaseHandle = 10,      // worker: handle
    kSubstanceIntegrate = 11,          // main: snapshot
    kSubstanceQueueImage = 12,         // main: material id, texture id, image
    kSubstanceWaitForFence = 13,       // worker: device CPU fence
    kSubstanceGenerationDropped = 14,  // main: material id
};

enum class SubstanceQueue : uint8_t
{
    Worker,
    Main,
};

struct SubstanceCommandInfo
{
    SubstanceCommandKind kind;
    SubstanceQueue queue;
    const char* name;
};
// The kinds, in kind order; kind 4 is not used.
inline constexpr SubstanceCommandInfo kSubstanceCommandTable[] = {
    {kSubstanceRegisterHandle, SubstanceQueue::Worker, "register handle"},
    {kSubstanceTrim, SubstanceQueue::Worker, "trim"},
    {kSubstanceReportError, SubstanceQueue::Main, "report error"},
    {kSubstanceLinkQueued, SubstanceQueue::Worker, "link queued materials"},
    {kSubstanceAllowGeneration, SubstanceQueue::Main, "allow generation"},
    {kSubstanceGenerate, SubstanceQueue::Worker, "generate"},
    {kSubstanceQueueTrim, SubstanceQueue::Main, "queue trim"},
    {kSubstanceQueueLink, SubstanceQueue::Worker, "queue for linking"},
    {kSubstanceIntegrateAndQueue, SubstanceQueue::Main, "integrate and queue generation"},
    {kSubstanceReleaseHandle, SubstanceQueue::Worker, "release handle"},
    {kSubstanceIntegrate, SubstanceQueue::Main, "integrate"},
    {kSubstanceQueueImage, SubstanceQueue::Main, "queue image"},
    {kSubstanceWaitForFence, SubstanceQueue::Worker, "wait for fence"},
    {kSubstanceGenerationDropped, SubstanceQueue::Main, "generation dropped"},
};
const SubstanceCommandInfo* FindSubstanceCommandInfo(int32_t kind);

struct SubstanceCommand
{
    struct HandlePayload
    {
        SubstanceKitHandle* handle;
        int32_t materialID;
    };
    struct ErrorPayload
    {
        int32_t materialID;
        uint32_t code;
        const char* message;  // a text with static storage
    };
    struct ImagePayload
    {
        int32_t materialID;
        int32_t textureID;
        ProceduralOutputImage image;
    };
    union Payload {
        ProceduralMaterialData* snapshot;
        HandlePayload handle;
        ErrorPayload error;
        ImagePayload image;
        int32_t materialID;
        uint32_t fence;
    };

    int32_t kind = kSubstanceLinkQueued;
    Payload payload = {};

    static SubstanceCommand Of(SubstanceCommandKind kind)
    {
        SubstanceCommand command;
        command.kind = kind;
        return command;
    }
    static SubstanceCommand WithSnapshot(SubstanceCommandKind kind, ProceduralMaterialData* snapshot);
    static SubstanceCommand WithMaterial(SubstanceCommandKind kind, int32_t materialID);
};
static_assert(sizeof(SubstanceCommand) == 32, "a kind and a 24-byte payload");

// What the creator of a system gives it.
struct SubstanceSystemSettings
{
    SubstanceKit* kit = nullptr;
    int processorUsage = 0;  // 0 every processor, 1 one, 2 half of them
    int processorCount = 0;  // 0: the machine's
    // Waits on the generation thread until the device reached a CPU fence
    // the main thread inserted; null when nothing needs waiting for.
    void (*waitForDeviceFence)(uint32_t fence) = nullptr;
};

// WaitForCompletion's progress: done out of total materials, value =
// done * scale / total (1 for a total of 0).
struct SubstanceProgress
{
    int total = 0;
    int done = 0;
    float scale = 1.0f;
    float value = 0.0f;
};

enum class SubstanceQueueLinkResult
{
    Nothing,        // failed, or linked already
    AlreadyQueued,  // a link request for the material is in the worker queue
    Queued,
};

class SubstanceSystem final : public SubstanceKitCallbacks
{
public:
    static constexpr int kMaxMaterialsIntegratedPerFrame = 40;
    static constexpr size_t kQueueKeepCapacity = 32;

    explicit SubstanceSystem(const SubstanceSystemSettings& settings);
    // Releases what the queues still hold; the generation thread must have ended.
    ~SubstanceSystem() override;
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    // --- main thread -------------------------------------------------------------------
    // One frame: link requests, the main-thread queue, the hand-over of the
    // worker queue, a texture-input request, the animated materials (unless
    // skipped or waiting; only during play) and the integration of images.
    void Update(bool skipAnimation = false);
    bool IsProcessing() const;
    // Blocks until nothing is processing, running Update every millisecond.
    void WaitForCompletion(SubstanceProgress* progress = nullptr);
    void PostToWorker(const SubstanceCommand& command);
    // Posts kind 5.
    void PostAllowGeneration();
    SubstanceQueueLinkResult QueueLink(ProceduralMaterial& material);
    // QueueSubstance's steps for a linked material (see QueueSubstance).
    void QueueLinkedMaterial(ProceduralMaterial& material, bool trim);
    void AddAnimatedMaterial(int32_t materialID);
    void RemoveAnimatedMaterial(int32_t materialID);
    const std::vector<int32_t>& GetAnimatedMaterials() const { return m_AnimatedMaterials; }
    // Called when a load or scene-load operation starts (any thread).
    void LoadStarted() { m_LoadCounter.fetch_add(1, std::memory_order_relaxed); }
    uint32_t GetLoadCounter() const { return m_LoadCounter.load(std::memory_order_relaxed); }
    // Forgets the material as a user of its kit handle.
    void ForgetHandleUser(SubstanceKitHandle* handle, int32_t materialID);
    // Forgets every user of a released handle (any thread).
    void ForgetHandleUsers(SubstanceKitHandle* handle);

    // --- either thread -----------------------------------------------------------------
    // With `locked` the main-queue lock is taken around the append.
    void PostToMainThread(const SubstanceCommand& command, bool locked);
    // Posts kind 2 under the main-queue lock (generation thread).
    void PostKitError(int32_t materialID, uint32_t code, const char* message);

    // --- generation thread -------------------------------------------------------------
    // Waits for a queue hand-over; false once the system is stopping.
    bool WaitForWorkerQueue();
    // Runs the worker's current queue, then clears the worker-busy flag.
    void RunWorkerQueue();
    // Wakes WaitForWorkerQueue for good.
    void RequestWorkerQuit();
    bool IsWorkerBusy() const { return m_WorkerBusy.load(std::memory_order_acquire) != 0; }
    void AcquireMainQueue();
    void ReleaseMainQueue();
    void SetMemoryBudget(SubstanceLinkedData& data, bool active, bool requestMore);
    void ActivateLinkedData(SubstanceLinkedData* data);
    // Asks the main thread for the texture's pixels (32-bit RGBA, flipped),
    // waiting for the answer; opaque red when they cannot be read.
    void RequestTextureInput(int32_t materialID, int32_t textureID, Image& target);

    // The current generation's records: linked output identifier to the
    // snapshot's output index, and the generated images.
    std::map<uint32_t, int32_t>& GetOutputRecords() { return m_OutputRecords; }
    ProceduralOutputImageMap& GetGeneratedImages() { return m_GeneratedImages; }
    ProceduralMaterialData* GetCurrentSnapshot() const { return m_CurrentSnapshot; }

    // --- kit ---------------------------------------------------------------------------
    SubstanceKit& GetKit() { return *m_Kit; }
    SubstanceKitContext* GetKitContext() const { return m_KitContext; }
    void OnIdentifierCollision(int kind, uint32_t oldIdentifier, uint32_t newIdentifier) override;
    void OnOutputCompleted(SubstanceKitHandle* handle, uint32_t outputIdentifier,
                           const ProceduralOutputImage& image) override;
    // The kit's allocation callback: label "Substance", failure allowed and
    // reported ("Could not allocate %d bytes in OnMalloc (SubstanceSystem)").
    static void* OnMalloc(size_t size, size_t alignment);
    // Releases a kit handle now, or posts kind 10 when the worker is busy and
    // this is the main thread.
    void ReleaseKitHandle(SubstanceKitHandle* handle);

    // --- figures -----------------------------------------------------------------------
    int GetPendingCommands() const { return m_PendingCommands.load(std::memory_order_acquire); }
    int GetPendingUploads() const { return m_PendingUploads.load(std::memory_order_acquire); }
    int GetPendingFences() const { return m_PendingFences.load(std::memory_order_acquire); }
    bool IsGenerationAllowed() const { return m_GenerationAllowed.load(std::memory_order_acquire) != 0; }
    bool IsWaiting() const { return m_Waiting; }
    const dynamic_array<SubstanceCommand>& GetWorkerQueue() const { return m_WorkerQueue; }
    size_t GetLinkListSize() const { return m_LinkListSize.load(std::memory_order_acquire); }
    int GetProcessorUsage() const { return m_ProcessorUsage; }
    int GetProcessorCount() const { return m_ProcessorCount; }
    // Materials using a kit handle (the handle-to-materials map).
    std::set<int32_t> GetHandleUsers(SubstanceKitHandle* handle);
    SubstanceLinkedData* GetActiveLinkedData() const { return m_ActiveLinkedData.load(std::memory_order_acquire); }
    void ForgetActiveLinkedData(SubstanceLinkedData* data);

    // 16 processor slots for the usage: 9 may be used, 1 not. 0 all; 1 the
    // first; 2 the first max(1, max(1, processors) / 2).
    static void FillProcessorSlots(int processorUsage, int processorCount, uint8_t slots[16]);
    // The active budget for a request count (64, 128, 256 MiB, 0; 64 MiB
    // above 3) and the idle budget for a level (1 byte at the initial 4).
    static uint64_t GetActiveBudget(int32_t requests);
    static uint64_t GetIdleBudget(int32_t level);

private:
    struct PendingImage
    {
        int32_t textureID;
        ProceduralOutputImage image;
    };
    struct TextureInputRequest
    {
        int32_t materialID = 0;
        int32_t textureID = 0;
        Image* target = nullptr;
        std::atomic<int32_t> flag{0};
    };

    // Runs the commands in order and empties the queue.
    void ExecuteQueue(dynamic_array<SubstanceCommand>& queue);
    void Execute(const SubstanceCommand& command);
    void ExecuteMain(const SubstanceCommand& command);
    void ExecuteWorker(const SubstanceCommand& command);
    void RunMainQueueIfFree();
    void HandOverWorkerQueue();
    void ServeTextureInputRequest();
    void UpdateAnimatedMaterials();
    void IntegrateImages();
    void IntegrateSnapshot(ProceduralMaterialData* snapshot, bool queueGeneration);
    void ReportKitError(const SubstanceCommand::ErrorPayload& error);
    void QueueImage(const SubstanceCommand::ImagePayload& image);
    void GenerateMaterial(ProceduralMaterialData* snapshot);
    void LinkQueuedMaterials();
    void Trim(ProceduralMaterialData* snapshot);

    // Linking (SubstanceLinking.cpp).
    void PackSubstances(std::vector<ProceduralMaterialData*>& list);
    bool ResolveInputIdentifiers(ProceduralMaterialData& snapshot);
    bool PushSnapshot(SubstanceKitLinkerHandle* linker, ProceduralMaterialData& snapshot);
    bool SelectLinkedOutputs(SubstanceKitLinkerHandle* linker, std::vector<ProceduralMaterialData*>& linked);
    bool ProduceLinkedBytes(SubstanceKitLinkerHandle* linker, std::vector<ProceduralMaterialData*>& linked,
                            SubstanceLinkedData& data);
    void AttachLinkedData(std::vector<ProceduralMaterialData*>& linked, SubstanceLinkedData*& data);

    SubstanceKit* m_Kit = nullptr;
    SubstanceKitContext* m_KitContext = nullptr;
    std::atomic<uint32_t> m_LoadCounter{0};
    std::map<uint32_t, int32_t> m_OutputRecords;
    Semaphore m_WorkerWake;
    Semaphore m_MainQueueWaiter;
    std::atomic<int32_t> m_PendingCommands{0};
    std::atomic<int32_t> m_WorkerBusy{0};
    dynamic_array<SubstanceCommand> m_WorkerQueue;
    dynamic_array<SubstanceCommand> m_WorkerCurrentQueue;
    dynamic_array<SubstanceCommand> m_MainQueue;
    std::atomic<int32_t> m_MainQueueLock{0};
    std::atomic<int32_t> m_MainQueueWaiterFlag{0};
    std::atomic<int32_t> m_LinkRequests{0};
    std::vector<ProceduralMaterialData*> m_LinkList;  // generation thread
    std::atomic<size_t> m_LinkListSize{0};            // its size, for WaitForCompletion
    ProceduralMaterialData* m_CurrentSnapshot = nullptr;
    ProceduralMaterialData* m_LinkingSnapshot = nullptr;
    ProceduralOutputImageMap m_GeneratedImages;
    std::map<int32_t, std::vector<PendingImage>> m_ImagesToUpload;
    std::atomic<int32_t> m_PendingUploads{0};
    std::atomic<int32_t> m_PendingFences{0};
    std::atomic<int32_t> m_GenerationAllowed{0};
    TextureInputRequest m_TextureInput;
    std::vector<int32_t> m_AnimatedMaterials;
    std::atomic<SubstanceLinkedData*> m_ActiveLinkedData{nullptr};  // holds a reference
    int m_ProcessorUsage = 0;
    int m_ProcessorCount = 1;
    bool m_Waiting = false;
    Mutex m_HandleUsersMutex;
    std::map<SubstanceKitHandle*, std::set<int32_t>> m_HandleUsers;
    void (*m_WaitForDeviceFence)(uint32_t fence) = nullptr;
    std::atomic<bool> m_WorkerQuit{false};
};

// The process-wide system, or null (always null in the player).
SubstanceSystem* GetSubstanceSystem();
// Installs the process-wide system (null removes it); returns the previous
// one. Main thread. Nothing in the program calls it.
SubstanceSystem* SetSubstanceSystem(SubstanceSystem* system);

// Queues the material's linking, generation or trim (main thread): nothing for
// a failed material or without a system; a frozen material is refused
// (CheckNotFrozen "QueueSubstance").
void QueueSubstance(ProceduralMaterial& material, bool trim);

// The seams of the procedural materials into the player (preload waits, load
// counter, Resources.Load wait) and the textures (the player-loop step, the
// texture reloads). Installed by the shader system's start-up row.
void InstallProceduralMaterialHooks();
void RemoveProceduralMaterialHooks();
