#pragma once
// Playable graphs: graphs of Playable nodes with weighted inputs, driven
// through PlayableOutputs. The PlayableGraphManager keeps every playing graph
// in one of seven update lists and evaluates the lists at fixed points of the
// player loop (slots 31, 35, 38, 43, 57, 60, 62, 74, 76 and 87), on worker
// jobs where a graph allows it.
//
// Contract:
// - Graphs never change lists directly: start, stop and destroy are commands
//   pushed on a lock-free stack (any thread) and applied on the main thread at
//   the next hook, at most 10 passes per hook; later commands wait for the
//   next hook.
// - Handles (a node and a version) become invalid when their object goes:
//   the node's version is increased and the node returns to its pool.
// - Everything but pushing commands is main-thread only; job-evaluated graphs
//   run their playables' ProcessFrame on worker threads, one graph per job.
// - Script playables hear "PrepareFrame", "ProcessFrame", "OnDestroy",
//   "OnPlayStateChanged", "OnGraphStart" and "OnGraphStop" through the
//   scripting bridge's PlayableScriptRuntime (g_PlayableScriptRuntime).
// - Nothing in the engine creates graphs yet; CreateGraph, CreatePlayable,
//   CreateOutput and Connect are what a creator (and the tests) use.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "Runtime/CoreServices/Lockfree/AtomicContainers.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/ObjectModel/Objects/ScriptingGCHandle.h"

class Playable;
class PlayableGraph;
class PlayableOutput;

struct PlayableHandleNode
{
    PlayableHandleNode* nextFree = nullptr;
    uint32_t version = 0;
    void* object = nullptr;
};

struct PlayableHandle
{
    PlayableHandleNode* node = nullptr;
    uint32_t version = 0;

    bool IsValid() const { return node != nullptr && node->version == version; }
    void* GetObject() const { return IsValid() ? node->object : nullptr; }
};

// What one traversal carries down from an output's root playable.
struct PlayableFrameData
{
    enum EvaluationType : int32_t
    {
        kEvaluate = 0,
        kStart = 1,
        kStop = 2,
        kEvaluateNotPlaying = 3,
        kDestroy = 4,
    };
    uint64_t frameID = 0;
    double deltaTime = 0.0;
    double time = 0.0;
    float weight = 1.0f;
    float effectiveWeight = 1.0f;
    double effectiveSpeed = 1.0;
    int32_t evaluationFlag = 1;  // 1 while every playable on the path plays
    EvaluationType type = kEvaluate;
};

// The record a script's "OnPlayStateChanged" receives.
struct PlayableScriptFrame
{
    uint64_t frameID;
    double deltaTime;
    float weight;
    float effectiveWeight;
    double effectiveSpeed;
    int32_t flags;  // 1: evaluated while the world is not playing; 2: the playable's extra state
};

// The scripting bridge's side of script playables.
class PlayableScriptRuntime
{
public:
    enum Callback : int
    {
        kPrepareFrame,
        kProcessFrame,
        kOnDestroy,
        kOnPlayStateChanged,
        kOnGraphStart,
        kOnGraphStop,
        kCallbackCount,
    };
    virtual ~PlayableScriptRuntime() = default;
    // The managed class of a playable's managed object; the class's parent;
    // the engine's managed playable base class.
    virtual void* GetClassOf(void* managedObject) = 0;
    virtual void* GetParentClass(void* klass) = 0;
    virtual void* GetPlayableBaseClass() = 0;
    // The method of that name declared below the base class, or null.
    virtual void* FindMethod(void* klass, const char* name) = 0;
    // Through the managed invocation (exceptions are logged there).
    virtual void Invoke(void* method, void* managedObject, const PlayableScriptFrame* frame, int32_t state) = 0;
};
extern InstalledSlot<PlayableScriptRuntime> g_PlayableScriptRuntime;

struct PlayableConnection
{
    float weight = 0.0f;
    Playable* playable = nullptr;
};

class Playable
{
public:
    enum Flags : uint16_t
    {
        kDestroyed = 1,
        kGraphStartDelivered = 8,
        kGraphStopDelivered = 0x10,
        kStartFlag20 = 0x20,
        kExtraScriptState = 0x40,
        kOutputsNeedUpdate = 0x80,
        kVisitInputs = 0x100,
    };

    Playable();
    virtual ~Playable();
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    // --- virtual operations ----------------------------------------------------------
    virtual bool CanEvaluateOnJob() const { return true; }
    virtual void ProcessFrame(const PlayableFrameData& frame) {}
    virtual double GetTime() const { return m_Time; }
    // 1 playing.
    virtual int32_t GetPlayState() const { return m_PlayState; }
    virtual void OnPlayStateChanged(int32_t newState) {}
    virtual void BeforeDestroy() {}
    virtual void AdvanceTime(double deltaTimesSpeed) { m_Time += deltaTimesSpeed; }
    virtual void OnInputDisconnected(int inputIndex) {}

    // --- connections ------------------------------------------------------------------
    int GetInputCount() const { return int(m_Inputs.size()); }
    const PlayableConnection& GetInput(int index) const { return m_Inputs[size_t(index)]; }
    void SetInputWeight(int index, float weight) { m_Inputs[size_t(index)].weight = weight; }
    int GetOutputCount() const { return int(m_Outputs.size()); }
    // Gives the playable `count` input slots.
    void SetInputCount(int count);
    // Reported ("Attempt to disconnect invalid input (%d)") outside 0..count-1.
    void DisconnectInput(int index);
    void DisconnectAllInputs();
    void DisconnectAllOutputs();

    void SetPlayState(int32_t state) { m_PlayState = state; }
    void SetSpeed(double speed) { m_Speed = speed; }
    double GetSpeed() const { return m_Speed; }
    void SetTime(double time) { m_Time = time; }
    uint16_t GetFlags() const { return m_Flags; }
    void SetFlags(uint16_t flags) { m_Flags = flags; }
    void MarkOutputsNeedUpdate() { m_Flags |= kOutputsNeedUpdate; }
    // The playable's managed object, held through a strong handle: native
    // memory is invisible to the collector, so a bare pointer would dangle
    // once nothing managed refers to the object any more.
    void SetManagedObject(void* object) { m_ManagedObject.Acquire(object, kGCHandleStrong); }
    void* GetManagedObject() const { return m_ManagedObject.Resolve(); }
    PlayableGraph* GetGraph() const { return m_Graph; }
    PlayableHandle GetHandle();

private:
    friend class PlayableGraphManager;
    friend class PlayableGraph;

    // Clears the traversal root of this playable and everything below it.
    void DetachSubtreeFromRoot();

    std::vector<PlayableConnection> m_Inputs;
    std::vector<PlayableConnection> m_Outputs;
    int m_SizeClass = 0;
    uint64_t m_LastVisitFrameID = ~uint64_t(0);
    double m_Speed = 1.0;
    double m_Time = 0.0;
    int32_t m_PlayState = 1;
    int32_t m_LastPlayState = 0;  // not playing until its graph starts
    PlayableHandleNode* m_HandleNode = nullptr;
    int16_t m_ScriptCallbackIndex = 0;
    ScriptingGCHandle m_ManagedObject;
    PlayableGraph* m_Graph = nullptr;
    Playable* m_Root = nullptr;
    uint16_t m_Flags = kVisitInputs;
};

class PlayableOutput
{
public:
    using CallbackFunction = void (*)(PlayableOutput* const* outputs, int count);
    struct CallbackRequest
    {
        CallbackFunction function;
        int updateList;
    };

    virtual ~PlayableOutput() = default;
    virtual void BeforeDestroy() {}
    virtual void GetCallbackRequests(std::vector<CallbackRequest>& requests) {}
    virtual void ClearSource() { m_Source = PlayableHandle(); }
    // After an evaluation that changed what the output reads.
    virtual void Apply() {}

    void SetSource(Playable* source) { m_Source = source != nullptr ? source->GetHandle() : PlayableHandle(); }
    const PlayableHandle& GetSource() const { return m_Source; }
    bool NeedsUpdate() const { return m_NeedsUpdate; }

private:
    friend class PlayableGraphManager;
    PlayableHandle m_Source;
    bool m_NeedsUpdate = false;
};

class PlayableGraph
{
public:
    enum Flags : uint32_t
    {
        kEvaluateOnceNotPlaying = 2,
        kEvaluateOnJob = 4,
        kPendingChanges = 8,
    };
    enum TimeUpdateMode : int32_t
    {
        kAudioClock = 0,
        kGameTime = 1,
        kUnscaledGameTime = 2,
        kManual = 3,
    };

    int32_t timeUpdateMode = kGameTime;
    int updateList = 2;
    uint32_t flags = 0;

    uint64_t GetFrameID() const { return m_FrameID; }
    double GetDeltaTime() const { return m_DeltaTime; }
    int GetPlayableCount() const { return int(m_Playables.size()); }
    int GetOutputCount() const { return int(m_Outputs.size()); }
    PlayableHandle GetHandle() const { return PlayableHandle{m_HandleNode, m_HandleNode->version}; }
    bool IsPlaying() const { return m_Playing; }

private:
    friend class PlayableGraphManager;
    friend class Playable;

    PlayableHandleNode* m_HandleNode = nullptr;
    uint64_t m_FrameID = 0;
    double m_DeltaTime = 0.0;
    std::vector<Playable*> m_Playables;
    std::vector<PlayableHandle> m_PendingDestruction;
    std::vector<PlayableOutput*> m_Outputs;
    bool m_Playing = false;
};

class PlayableGraphManager
{
public:
    static constexpr int kUpdateListCount = 7;
    static constexpr int kMaxCommandPasses = 10;
    static constexpr int kInitialPlayableHandles = 128;
    static constexpr int kHookSlots[] = {31, 35, 38, 43, 57, 60, 62, 74, 76, 87};

    enum Command : int
    {
        kCommandStart = 0,
        kCommandStop = 1,
        kCommandDestroy = 2,
    };

    PlayableGraphManager();
    // Processes what is queued, then frees every graph.
    ~PlayableGraphManager();
    PlayableGraphManager(const PlayableGraphManager&) = delete;
    PlayableGraphManager& operator=(const PlayableGraphManager&) = delete;

    // --- creation (main thread) ----------------------------------------------------------
    PlayableGraph* CreateGraph();
    // The graph owns what is added to it.
    void AddPlayable(PlayableGraph& graph, Playable* playable);
    void AddOutput(PlayableGraph& graph, PlayableOutput* output);
    // Puts `source` into input slot `inputIndex` of `target` with the weight.
    bool Connect(Playable& source, Playable& target, int inputIndex, float weight);
    // Any thread.
    void PushCommand(PlayableGraph& graph, Command command);

    // --- the hooks ------------------------------------------------------------------------
    void PrepareFrame();      // 31
    void PrepareFixedStep();  // 35
    void EvaluateStage(int list);
    void EndOfFrame();  // 74
    void NotPlaying();  // 76
    // Applies queued commands (at most 10 passes); true when any ran.
    bool ProcessCommands();

    // The script callback cache.
    void ClearScriptCallbackCache();
    int GetPlayingGraphCount() const { return int(m_Playing.size()); }
    // Also false for a node this manager did not make (a handle that outlived
    // an earlier manager, or one read from managed memory): such a node is
    // never read. Any thread.
    bool IsHandleValid(const PlayableHandle& handle) const;
    // Flags a refill of the handle pool for the next frame hook.
    void RequestPoolRefill() { m_RefillRequested = true; }
    // A new audio configuration: the audio-clock fields start again.
    void ClearAudioClock();

private:
    struct TimeBlock
    {
        float timeScale = 1.0f;
        float deltaTime = 0.0f;
        float unscaledDeltaTime = 0.0f;
        double audioDeltaTime = 0.0;
        double audioSampleClock = 0.0;
        double audioLastEstimate = 0.0;
        int32_t audioSampleRate = 0;
        int32_t audioBufferSize = 0;
    };
    struct JobEntry
    {
        TimeBlock time;
        PlayableGraph* graph;
    };
    struct CallbackGroup
    {
        PlayableOutput::CallbackFunction function;
        std::vector<PlayableOutput*> outputs;
    };
    struct ScriptCallbacks
    {
        void* methods[PlayableScriptRuntime::kCallbackCount] = {};
    };

    void RunCommand(PlayableGraph& graph, Command command);
    void RebuildUpdateLists();
    void RemoveFromLists(PlayableGraph& graph);
    void EvaluateGraph(PlayableGraph& graph, PlayableFrameData::EvaluationType type, double delta);
    static double DeltaFor(const PlayableGraph& graph, const TimeBlock& block);
    void EvaluateOutput(PlayableOutput& output, PlayableFrameData& frame);
    bool Visit(Playable& playable, PlayableFrameData& frame, bool isRoot);
    void DeliverStateChanges(Playable& playable, PlayableFrameData& frame);
    void CallScript(Playable& playable, int callback, const PlayableFrameData* frame, int32_t state);
    const ScriptCallbacks* FindScriptCallbacks(Playable& playable);
    void ApplyOutputs(PlayableGraph& graph);
    void CallOutputCallbacks(int list);
    void DestroyAllPlayables(PlayableGraph& graph);
    void DestroyPendingPlayables(PlayableGraph& graph);
    void DestroyOutputs(PlayableGraph& graph);
    void FreeGraph(PlayableGraph* graph);
    void CopyTime(TimeBlock& block, bool fixedStep);
    static void EvaluateJob(void* userData, uint32_t index);

    PlayableHandleNode* NewHandleNode(uint32_t version);
    PlayableHandleNode* TakeHandleNode(PlayableHandleNode*& pool, uint32_t newVersion);
    void ReleaseHandleNode(PlayableHandleNode*& pool, PlayableHandleNode* node);

    TimeBlock m_FrameTime;
    TimeBlock m_FixedTime;
    std::vector<JobEntry> m_JobEntries[kUpdateListCount];
    std::vector<PlayableGraph*> m_MainEntries[kUpdateListCount];
    std::vector<CallbackGroup> m_CallbackGroups[kUpdateListCount];
    std::vector<std::pair<void*, int16_t>> m_ScriptClasses;  // sorted by class
    std::vector<ScriptCallbacks> m_ScriptRecords;
    int16_t m_ScriptGeneration = 0;
    std::vector<PlayableGraph*> m_Playing;  // front: started last
    std::vector<PlayableGraph*> m_Stopped;
    AtomicStack m_Commands;
    PlayableHandleNode* m_PlayablePool = nullptr;
    PlayableHandleNode* m_GraphPool = nullptr;
    std::vector<PlayableHandleNode*> m_AllNodes;
    mutable std::mutex m_NodeSetLock;
    std::unordered_set<const PlayableHandleNode*> m_NodeSet;  // the nodes of m_AllNodes, under m_NodeSetLock
    bool m_RefillRequested = false;

    friend class Playable;
};

PlayableGraphManager* GetPlayableGraphManager();
// Creates the manager and installs its hooks in the player-loop table (the
// start-up registry does this at start); Destroy removes both.
void CreatePlayableGraphManager();
void DestroyPlayableGraphManager();
