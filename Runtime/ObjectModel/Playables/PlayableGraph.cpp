/*
 * Runs playable graphs from hooks in the player loop. Start, stop and destroy requests are queued
 * as commands and run in batches on the main thread, after which the playing graphs are sorted
 * again into update lists. Each stage evaluates the graphs of one list, walking from an output's
 * source down through its inputs, then applies the outputs marked as changed and calls the grouped
 * output callbacks. Time is copied into a frame block or a fixed-step block before the stages, and
 * a frame id per graph keeps a shared playable from advancing twice.
 */
#include "Runtime/ObjectModel/Playables/PlayableGraph.h"

#include <algorithm>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Objects/Object.h"

// While this slot is empty FindScriptCallbacks returns null, so no script is called and only the
// native virtual functions of the playables run.
InstalledSlot<PlayableScriptRuntime> g_PlayableScriptRuntime;

// Index: handles and playables, the manager (creation, commands, update
// lists, evaluation, state changes and scripts, destruction), the hooks.

namespace
{
// The order must match the callback indices of PlayableScriptRuntime: name k is looked up for
// methods[k].
constexpr const char* kScriptCallbackNames[PlayableScriptRuntime::kCallbackCount] = {
    "PrepareFrame", "ProcessFrame", "OnDestroy", "OnPlayStateChanged", "OnGraphStart", "OnGraphStop"};
// Starting versions only: the constructor's playable nodes take the first, nodes made afterwards
// the second. From then on ReleaseHandleNode counts the version of each node up.
constexpr uint32_t kFirstPlayableHandleVersion = 11;
constexpr uint32_t kLaterHandleVersion = 10;

// Set and cleared only by the create and destroy functions at the end. Hooks and callbacks test it
// for null; EvaluateJob relies on it being set.
PlayableGraphManager* s_Manager = nullptr;

// One queued request. It names its graph by handle, because the graph may be gone when the command
// runs. PushCommand allocates the node; ProcessCommands deletes it, or the manager's destructor if
// it is still queued.
struct CommandNode : AtomicNode
{
    PlayableHandle graph;
    PlayableGraphManager::Command command;
};

// The size class of an input count: capacity 4 << class.
int SizeClassFor(int count)
{
    int sizeClass = 0;
    // A count of 5 gives class 1, capacity 8. The class stops at 4, capacity 64, so an array for
    // more inputs has to grow beyond its class.
    while ((4 << sizeClass) < count && sizeClass < 4)
        ++sizeClass;
    return sizeClass;
}

// Depth-first search through the inputs: true when target is `from` itself or lies anywhere
// upstream of it. If A already feeds B, making B an input of A asks whether B reaches A, which it
// does, so Connect refuses. The seen list keeps a shared input from being expanded twice.
bool Reaches(Playable& from, const Playable& target)
{
    std::vector<Playable*> stack{&from};
    std::vector<Playable*> seen;
    while (!stack.empty())
    {
        Playable* playable = stack.back();
        stack.pop_back();
        if (playable == &target)
            return true;
        if (std::find(seen.begin(), seen.end(), playable) != seen.end())
            continue;
        seen.push_back(playable);
        for (int i = 0; i < playable->GetInputCount(); ++i)
            if (Playable* input = playable->GetInput(i).playable)
                stack.push_back(input);
    }
    return false;
}

template <int kList>
void EvaluateStageHook()
{
    if (s_Manager == nullptr)
        return;
    // Commands come first, so a graph started since the last stage is already in the update lists
    // when this one runs.
    s_Manager->ProcessCommands();
    s_Manager->EvaluateStage(kList);
}
void PrepareFrameHook()
{
    if (s_Manager != nullptr)
        s_Manager->PrepareFrame();
}
void PrepareFixedHook()
{
    if (s_Manager != nullptr)
        s_Manager->PrepareFixedStep();
}
void EndOfFrameHook()
{
    if (s_Manager != nullptr)
        s_Manager->EndOfFrame();
}
void NotPlayingHook()
{
    if (s_Manager != nullptr)
        s_Manager->NotPlaying();
}

// Parallel to kHookSlots: hook i is installed in slot i. Stage 5 has no entry because EndOfFrame
// evaluates that list itself.
constexpr PlayerLoopStep kHooks[] = {
    &PrepareFrameHook,     &PrepareFixedHook,     &EvaluateStageHook<0>, &EvaluateStageHook<1>, &EvaluateStageHook<2>,
    &EvaluateStageHook<3>, &EvaluateStageHook<4>, &EndOfFrameHook,       &NotPlayingHook,       &EvaluateStageHook<6>};
static_assert(std::size(kHooks) == std::size(PlayableGraphManager::kHookSlots));

void ProcessAndClearCache()
{
    if (s_Manager == nullptr)
        return;
    // Commands may call scripts and so look callbacks up; clearing the cache before them would let
    // them fill it again.
    s_Manager->ProcessCommands();
    s_Manager->ClearScriptCallbackCache();
}
void ClearAudioClock(bool)
{
    if (s_Manager != nullptr)
        s_Manager->ClearAudioClock();
}

void CreateAtStart(void*)
{
    CreatePlayableGraphManager();
}
void DestroyAtEnd(void*)
{
    DestroyPlayableGraphManager();
}
StaticInitCleanupRegistration s_ManagerRegistration(&CreateAtStart, &DestroyAtEnd, 0);
}  // namespace

// --- playables --------------------------------------------------------------------------------

Playable::Playable() = default;

Playable::~Playable() = default;

void Playable::SetInputCount(int count)
{
    // Reserving the capacity of the whole class lets the inputs grow within it without moving the
    // array: 5 inputs reserve 8 places. A negative count gives class 0 and no inputs.
    m_SizeClass = SizeClassFor(count);
    m_Inputs.reserve(size_t(4 << m_SizeClass));
    m_Inputs.resize(size_t(count < 0 ? 0 : count));
}

PlayableHandle Playable::GetHandle()
{
    // The node is taken on the first request, so a playable uses none until someone asks for its
    // handle. Without a manager the handle stays empty.
    if (m_HandleNode == nullptr && s_Manager != nullptr)
    {
        m_HandleNode = s_Manager->TakeHandleNode(s_Manager->m_PlayablePool, kLaterHandleVersion);
        m_HandleNode->object = this;
    }
    return m_HandleNode != nullptr ? PlayableHandle{m_HandleNode, m_HandleNode->version} : PlayableHandle();
}

void Playable::DisconnectInput(int index)
{
    if (index < 0 || index >= GetInputCount())
    {
        ErrorStringFormat("Attempt to disconnect invalid input (%d)", index);
        return;
    }
    // Called before the link is cut, so an override can still read the connection that is going
    // away.
    OnInputDisconnected(index);
    if (Playable* input = m_Inputs[size_t(index)].playable)
    {
        // One entry is removed per call. When the same source feeds two inputs of this playable it
        // has two entries, and the other connection keeps its own.
        auto link = std::find_if(input->m_Outputs.begin(), input->m_Outputs.end(),
                                 [this](const PlayableConnection& output) { return output.playable == this; });
        if (link != input->m_Outputs.end())
            input->m_Outputs.erase(link);
        input->DetachSubtreeFromRoot();
    }
    m_Inputs[size_t(index)] = PlayableConnection();
    // Visit reads and clears this flag, and the output it walks from is then marked for Apply.
    m_Flags |= kOutputsNeedUpdate;
    if (m_Graph != nullptr)
        m_Graph->flags |= PlayableGraph::kPendingChanges;
}

// Clears the root of this playable and of everything upstream. There is no list of visited
// playables: the walk ends only because Connect refuses cycles, and a shared input is merely
// cleared more than once.
void Playable::DetachSubtreeFromRoot()
{
    std::vector<Playable*> stack{this};
    while (!stack.empty())
    {
        Playable* playable = stack.back();
        stack.pop_back();
        playable->m_Root = nullptr;
        for (const PlayableConnection& input : playable->m_Inputs)
            if (input.playable != nullptr)
                stack.push_back(input.playable);
    }
}

void Playable::DisconnectAllInputs()
{
    // Empty inputs are skipped because DisconnectInput would call OnInputDisconnected and set the
    // change flags for them too.
    for (int i = 0; i < GetInputCount(); ++i)
        if (m_Inputs[size_t(i)].playable != nullptr)
            DisconnectInput(i);
}

void Playable::DisconnectAllOutputs()
{
    // Every pass has to shorten m_Outputs or the loop would not end. Disconnecting the target's
    // input erases the matching entry here; an entry whose target is null or no longer lists this
    // playable is erased directly.
    while (!m_Outputs.empty())
    {
        Playable* target = m_Outputs.front().playable;
        bool disconnected = false;
        for (int i = 0; target != nullptr && i < target->GetInputCount(); ++i)
            if (target->m_Inputs[size_t(i)].playable == this)
            {
                target->DisconnectInput(i);
                disconnected = true;
                break;
            }
        if (!disconnected)
            m_Outputs.erase(m_Outputs.begin());
    }
}

// --- the manager: creation ----------------------------------------------------------------

PlayableGraphManager::PlayableGraphManager()
{
    // Fills the playable pool up front, so GetHandle allocates nothing until these nodes are used
    // up.
    for (int i = 0; i < kInitialPlayableHandles; ++i)
    {
        PlayableHandleNode* node = NewHandleNode(kFirstPlayableHandleVersion);
        node->nextFree = m_PlayablePool;
        m_PlayablePool = node;
    }
}

PlayableGraphManager::~PlayableGraphManager()
{
    // Queued commands run while their graphs still exist. A graph destroyed by one of them has
    // left both lists before these are copied below.
    ProcessCommands();
    std::vector<PlayableGraph*> graphs(m_Playing);
    graphs.insert(graphs.end(), m_Stopped.begin(), m_Stopped.end());
    m_Playing.clear();
    m_Stopped.clear();
    for (PlayableGraph* graph : graphs)
    {
        DestroyAllPlayables(*graph);
        FreeGraph(graph);
    }
    // ProcessCommands stops after a limited number of passes, and destroying playables can call
    // scripts that push more. What is left is freed without being run.
    while (AtomicNode* node = m_Commands.Pop())
        delete static_cast<CommandNode*>(node);
    // The nodes go last, because the teardown above still resolves and releases handles.
    // m_AllNodes owns them whether or not they are in a pool.
    for (PlayableHandleNode* node : m_AllNodes)
        delete node;
}

// A reused node keeps the version ReleaseHandleNode gave it, so handles to its former object stay
// invalid; newVersion applies only to a freshly made node.
PlayableHandleNode* PlayableGraphManager::TakeHandleNode(PlayableHandleNode*& pool, uint32_t newVersion)
{
    PlayableHandleNode* node = pool;
    if (node != nullptr)
    {
        pool = node->nextFree;
        node->nextFree = nullptr;
        return node;
    }
    return NewHandleNode(newVersion);
}

PlayableHandleNode* PlayableGraphManager::NewHandleNode(uint32_t version)
{
    auto* node = new PlayableHandleNode();
    node->version = version;
    m_AllNodes.push_back(node);
    // IsHandleValid searches the set under the same lock; an unguarded insert could change the set
    // in the middle of a search.
    std::lock_guard<std::mutex> hold(m_NodeSetLock);
    m_NodeSet.insert(node);
    return node;
}

bool PlayableGraphManager::IsHandleValid(const PlayableHandle& handle) const
{
    if (handle.node == nullptr)
        return false;
    std::lock_guard<std::mutex> hold(m_NodeSetLock);
    // Membership is tested first, so the address of a node this manager did not make is not
    // followed. Nodes are deleted only in the destructor, which means that one found in the set
    // can be read.
    return m_NodeSet.count(handle.node) != 0 && handle.IsValid();
}

void PlayableGraphManager::ReleaseHandleNode(PlayableHandleNode*& pool, PlayableHandleNode* node)
{
    if (node == nullptr)
        return;
    node->object = nullptr;
    // Raising the version invalidates the handles still held elsewhere: one taken at version 11 no
    // longer matches a node now at 12. The node itself stays allocated and is the next one taken
    // from its pool.
    ++node->version;
    node->nextFree = pool;
    pool = node;
}

PlayableGraph* PlayableGraphManager::CreateGraph()
{
    ASSERT_MAIN_THREAD();
    auto* graph = new PlayableGraph();
    graph->m_HandleNode = TakeHandleNode(m_GraphPool, kLaterHandleVersion);
    graph->m_HandleNode->object = graph;
    // A new graph counts as stopped. It is in no update list, and no stage evaluates it, until a
    // start command has run.
    m_Stopped.insert(m_Stopped.begin(), graph);
    return graph;
}

// Ownership passes to the graph: DestroyPendingPlayables deletes the playable, so it must have
// been allocated with new.
void PlayableGraphManager::AddPlayable(PlayableGraph& graph, Playable* playable)
{
    ASSERT_MAIN_THREAD();
    playable->m_Graph = &graph;
    graph.m_Playables.push_back(playable);
}

// The graph owns the output, and DestroyOutputs deletes it. Callback groups are built only after
// commands have run, so the requests of an output added to a playing graph join them at the next
// rebuild.
void PlayableGraphManager::AddOutput(PlayableGraph& graph, PlayableOutput* output)
{
    ASSERT_MAIN_THREAD();
    graph.m_Outputs.push_back(output);
}

// Records the link on both sides, in the target's input and in the source's output list. On a bad
// index, an occupied input or a cycle it returns false and changes nothing; an occupied input has
// to be disconnected first.
bool PlayableGraphManager::Connect(Playable& source, Playable& target, int inputIndex, float weight)
{
    ASSERT_MAIN_THREAD();
    // A cycle would never end a start, stop or destroy traversal.
    if (inputIndex < 0 || inputIndex >= target.GetInputCount() || target.m_Inputs[size_t(inputIndex)].playable ||
        Reaches(source, target))
        return false;
    target.m_Inputs[size_t(inputIndex)] = PlayableConnection{weight, &source};
    source.m_Outputs.push_back(PlayableConnection{weight, &target});
    // The source takes over the target's root, or the target itself when that has none. If B was
    // connected to a rootless C, B's root is C, and connecting A to B then gives A the root C as
    // well.
    source.m_Root = target.m_Root != nullptr ? target.m_Root : &target;
    return true;
}

// Only queues the request: the graph keeps its state until ProcessCommands next runs on the main
// thread.
void PlayableGraphManager::PushCommand(PlayableGraph& graph, Command command)
{
    auto* node = new CommandNode();
    node->graph = graph.GetHandle();
    node->command = command;
    m_Commands.Push(node);
}

// --- commands and update lists -------------------------------------------------------------

bool PlayableGraphManager::ProcessCommands()
{
    ASSERT_MAIN_THREAD();
    bool ran = false;
    // Commands may run code that pushes further commands, and each pass takes what the one before
    // left behind. The limit keeps commands that push new ones from holding this loop forever; the
    // rest wait for the next call.
    for (int pass = 0; pass < kMaxCommandPasses && !m_Commands.IsEmpty(); ++pass)
    {
        // The stack gives the newest first: run them oldest first.
        std::vector<CommandNode*> commands;
        for (AtomicNode* node = m_Commands.PopAll(); node != nullptr;)
        {
            AtomicNode* next = node->Next();
            commands.push_back(static_cast<CommandNode*>(node));
            node = next;
        }
        for (auto it = commands.rbegin(); it != commands.rend(); ++it)
        {
            // A graph destroyed by an earlier command has an invalid handle.
            if (auto* graph = static_cast<PlayableGraph*>((*it)->graph.GetObject()))
            {
                RunCommand(*graph, (*it)->command);
                ran = true;
            }
            delete *it;
        }
    }
    // The update lists hold plain graph pointers, and a command may just have freed a graph, so
    // they are rebuilt before a stage can read them.
    if (ran)
        RebuildUpdateLists();
    return ran;
}

void PlayableGraphManager::RemoveFromLists(PlayableGraph& graph)
{
    for (std::vector<PlayableGraph*>* list : {&m_Playing, &m_Stopped})
    {
        auto found = std::find(list->begin(), list->end(), &graph);
        if (found != list->end())
            list->erase(found);
    }
}

void PlayableGraphManager::RunCommand(PlayableGraph& graph, Command command)
{
    // Leaving both lists first means that starting a graph which already plays moves it instead of
    // listing it twice, and that a destroyed graph remains in neither.
    RemoveFromLists(graph);
    ++graph.m_FrameID;
    switch (command)
    {
    case kCommandStart:
        // The traversal runs before the graph is marked as playing, so scripts told of the start
        // run while it is in neither list.
        EvaluateGraph(graph, PlayableFrameData::kStart, 0.0);
        graph.m_Playing = true;
        m_Playing.insert(m_Playing.begin(), &graph);
        break;
    case kCommandStop:
        EvaluateGraph(graph, PlayableFrameData::kStop, 0.0);
        graph.m_Playing = false;
        m_Stopped.insert(m_Stopped.begin(), &graph);
        break;
    case kCommandDestroy:
        // This walk carries evaluation flag 0, so playables last reported as playing get their
        // play state change before OnDestroy.
        EvaluateGraph(graph, PlayableFrameData::kDestroy, 0.0);
        DestroyAllPlayables(graph);
        FreeGraph(&graph);
        break;
    }
}

void PlayableGraphManager::RebuildUpdateLists()
{
    for (int list = 0; list < kUpdateListCount; ++list)
    {
        m_JobEntries[list].clear();
        m_MainEntries[list].clear();
        m_CallbackGroups[list].clear();
    }
    std::vector<PlayableOutput::CallbackRequest> requests;
    // m_Playing has the latest start first; walking it backwards restores start order. Starting A,
    // then B gives the list B, A and the entries A, B.
    for (auto it = m_Playing.rbegin(); it != m_Playing.rend(); ++it)
    {
        PlayableGraph* graph = *it;
        // A graph's list number is clamped, so -1 ends up in list 0, whereas a callback request
        // with a number out of range is dropped below.
        const int list = std::clamp(graph->updateList, 0, kUpdateListCount - 1);
        // Script playables run managed code: their graphs stay on the main thread.
        bool onJob = (graph->flags & PlayableGraph::kEvaluateOnJob) != 0;
        for (Playable* playable : graph->m_Playables)
            onJob = onJob && playable->GetManagedObject() == nullptr && playable->CanEvaluateOnJob();
        // The empty time block is a placeholder; EvaluateStage fills it in just before the entry
        // is evaluated.
        if (onJob)
            m_JobEntries[list].push_back(JobEntry{TimeBlock(), graph});
        else
            m_MainEntries[list].push_back(graph);
        for (PlayableOutput* output : graph->m_Outputs)
        {
            requests.clear();
            output->GetCallbackRequests(requests);
            for (const PlayableOutput::CallbackRequest& request : requests)
            {
                if (request.updateList < 0 || request.updateList >= kUpdateListCount)
                    continue;
                std::vector<CallbackGroup>& groups = m_CallbackGroups[request.updateList];
                // Requests are grouped by function across graphs, so that a stage calls each
                // function once with all the outputs that asked for it.
                auto group = std::find_if(groups.begin(), groups.end(), [&](const CallbackGroup& candidate) {
                    return candidate.function == request.function;
                });
                if (group == groups.end())
                {
                    groups.push_back(CallbackGroup{request.function, {}});
                    group = groups.end() - 1;
                }
                group->outputs.push_back(output);
            }
        }
    }
}

// --- evaluation ------------------------------------------------------------------------------

double PlayableGraphManager::DeltaFor(const PlayableGraph& graph, const TimeBlock& block)
{
    switch (graph.timeUpdateMode)
    {
    case PlayableGraph::kAudioClock: return block.audioDeltaTime;
    case PlayableGraph::kGameTime: return block.deltaTime;
    case PlayableGraph::kUnscaledGameTime: return block.unscaledDeltaTime;
    // In any other mode the stages still visit the playables, but with a delta of 0.
    default: return 0.0;
    }
}

void PlayableGraphManager::CopyTime(TimeBlock& block, bool fixedStep)
{
    PlayerServices* services = GetPlayerServices();
    TimeManagerInterface* time = services != nullptr ? services->GetTimeManager() : nullptr;
    // Without a time manager the block keeps the values it had.
    if (time == nullptr)
        return;
    block.timeScale = time->GetTimeScale();
    block.deltaTime = fixedStep ? time->GetFixedDeltaTime() : time->GetDeltaTime();
    // In a fixed step the scaled and the unscaled delta are both the fixed one, so graphs of
    // either mode advance alike.
    block.unscaledDeltaTime = fixedStep ? time->GetFixedDeltaTime() : time->GetUnscaledDeltaTime();
    // No audio clock feeds this system: audio-clock graphs advance by the game delta.
    block.audioDeltaTime = block.deltaTime;
}

void PlayableGraphManager::PrepareFrame()
{
    ASSERT_MAIN_THREAD();
    if (m_RefillRequested)
    {
        // An empty handle pool gets as many new nodes as were ever made.
        m_RefillRequested = false;
        // The count is taken once, before the loop, because NewHandleNode appends to m_AllNodes
        // and a live size would never be reached. Graph nodes count too: 60 playable nodes and 4
        // graph nodes give 64 new ones. If the pool still has a node, the request is dropped.
        const size_t allocated = m_PlayablePool == nullptr ? m_AllNodes.size() : 0;
        for (size_t i = 0; i < allocated; ++i)
        {
            PlayableHandleNode* node = NewHandleNode(kLaterHandleVersion);
            node->nextFree = m_PlayablePool;
            m_PlayablePool = node;
        }
    }
    CopyTime(m_FrameTime, false);
    // Lists from 2 up are evaluated with the frame's time and get their new frame id here; lists 0
    // and 1 get theirs in PrepareFixedStep. With an unchanged id Visit would skip the playables it
    // has already seen.
    for (PlayableGraph* graph : m_Playing)
        if (graph->updateList >= 2)
            ++graph->m_FrameID;
}

void PlayableGraphManager::PrepareFixedStep()
{
    ASSERT_MAIN_THREAD();
    CopyTime(m_FixedTime, true);
    // One frame can contain several fixed steps; a new id for each lets the playables advance in
    // every one of them.
    for (PlayableGraph* graph : m_Playing)
        if (graph->updateList < 2)
            ++graph->m_FrameID;
}

// May run on a worker thread. Each index has its own entry and graph, and userData is the stage's
// entry vector, which must not change before the fence is done. Graphs with managed objects do not
// get here.
void PlayableGraphManager::EvaluateJob(void* userData, uint32_t index)
{
    auto* entries = static_cast<std::vector<JobEntry>*>(userData);
    JobEntry& entry = (*entries)[index];
    s_Manager->EvaluateGraph(*entry.graph, PlayableFrameData::kEvaluate, DeltaFor(*entry.graph, entry.time));
}

void PlayableGraphManager::EvaluateStage(int list)
{
    ASSERT_MAIN_THREAD();
    // The same split as for the frame ids: lists 0 and 1 belong to the fixed step.
    const TimeBlock& block = list < 2 ? m_FixedTime : m_FrameTime;
    std::vector<JobEntry>& jobs = m_JobEntries[list];
    for (JobEntry& entry : jobs)
        entry.time = block;
    if (!jobs.empty() && GetJobQueue() != nullptr)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &EvaluateJob, &jobs, uint32_t(jobs.size()), nullptr);
        // Waiting at once means that job graphs run alongside one another but never alongside the
        // main-thread graphs below.
        SyncFence(fence);
    }
    else
    {
        for (JobEntry& entry : jobs)
            EvaluateGraph(*entry.graph, PlayableFrameData::kEvaluate, DeltaFor(*entry.graph, entry.time));
    }
    // Commands pushed by code called from here are only queued, so the list stays as it is while
    // it is walked, provided nothing in that code runs ProcessCommands.
    for (PlayableGraph* graph : m_MainEntries[list])
    {
        EvaluateGraph(*graph, PlayableFrameData::kEvaluate, DeltaFor(*graph, block));
        ApplyOutputs(*graph);
    }
    // Outputs of job graphs are applied only now, on the main thread, once their jobs are done.
    for (JobEntry& entry : jobs)
        ApplyOutputs(*entry.graph);
    // Callbacks come last, so a function finds the changed outputs of all this stage's graphs
    // already applied.
    CallOutputCallbacks(list);
}

void PlayableGraphManager::CallOutputCallbacks(int list)
{
    for (const CallbackGroup& group : m_CallbackGroups[list])
        group.function(group.outputs.data(), int(group.outputs.size()));
}

// An output keeps its mark until a pass through here. NotPlaying evaluates without applying, so
// marks set there wait for the graph's next stage.
void PlayableGraphManager::ApplyOutputs(PlayableGraph& graph)
{
    for (PlayableOutput* output : graph.m_Outputs)
        if (output->m_NeedsUpdate)
        {
            output->Apply();
            output->m_NeedsUpdate = false;
        }
}

void PlayableGraphManager::EvaluateGraph(PlayableGraph& graph, PlayableFrameData::EvaluationType type, double delta)
{
    PlayableFrameData frame;
    frame.frameID = graph.m_FrameID;
    frame.deltaTime = delta;
    frame.type = type;
    // Stop and destroy begin at 0, which tells the visited playables that they no longer play. The
    // other types begin at 1, and Visit lowers that where a playable is not in play state 1.
    frame.evaluationFlag = (type == PlayableFrameData::kStop || type == PlayableFrameData::kDestroy) ? 0 : 1;
    graph.m_DeltaTime = delta;
    if (graph.m_Outputs.empty())
    {
        ReportFormat(kModeWarning, 0, "PlayableGraph being evaluated with no outputs. Playables will not be updated");
        return;
    }
    for (PlayableOutput* output : graph.m_Outputs)
    {
        // Each output gets its own copy, because Visit writes time, speed and flag into the frame
        // it is given.
        PlayableFrameData outputFrame = frame;
        EvaluateOutput(*output, outputFrame);
    }
}

void PlayableGraphManager::EvaluateOutput(PlayableOutput& output, PlayableFrameData& frame)
{
    auto* source = static_cast<Playable*>(output.m_Source.GetObject());
    // The source is held by handle and resolves to null once it has been deleted; one that is
    // flagged but not yet deleted is passed over as well.
    if (source == nullptr || (source->m_Flags & Playable::kDestroyed) != 0)
        return;
    frame.weight = 1.0f;
    frame.effectiveWeight = 1.0f;
    if (Visit(*source, frame, true))
        output.m_NeedsUpdate = true;
}

// Walks depth first, a playable before its inputs, and returns whether anything on the way asked
// for the output to be updated. For an input the caller has already combined weight, speed and
// flag; only the root sets them up itself.
bool PlayableGraphManager::Visit(Playable& playable, PlayableFrameData& frame, bool isRoot)
{
    if (isRoot)
    {
        frame.time = playable.GetTime();
        if (frame.evaluationFlag == 1)
            frame.evaluationFlag = playable.GetPlayState() == 1 ? 1 : 0;
        frame.effectiveSpeed = playable.m_Speed;
        frame.effectiveWeight = frame.weight;
    }
    bool needsUpdate = false;
    if (frame.type == PlayableFrameData::kEvaluate || frame.type == PlayableFrameData::kEvaluateNotPlaying)
    {
        // A playable that feeds two parents is evaluated on the first path that reaches it, with
        // that path's weight and speed. The second path returns here, so its time advances once
        // per frame id.
        if (playable.m_LastVisitFrameID == frame.frameID)
            return false;
        playable.m_LastVisitFrameID = frame.frameID;
        if (frame.evaluationFlag == 1)
        {
            // Speeds multiply down the tree. With a delta of 0.02, a root at speed 2 advances by
            // 0.04, and its input at speed 0.5 has an effective speed of 1 and advances by 0.02.
            playable.AdvanceTime(frame.deltaTime * frame.effectiveSpeed);
            // The time was read before the advance; reading it again gives ProcessFrame the new
            // value, and the inputs inherit it through their copies of the frame.
            if (isRoot)
                frame.time = playable.GetTime();
        }
        // State changes are delivered before ProcessFrame, so a playable hears that it plays
        // before it processes its first frame.
        DeliverStateChanges(playable, frame);
        if (frame.evaluationFlag == 1)
            playable.ProcessFrame(frame);
        // Tested after ProcessFrame, so a change flagged there reaches the output in the same
        // evaluation.
        if ((playable.m_Flags & Playable::kOutputsNeedUpdate) != 0)
        {
            playable.m_Flags &= uint16_t(~Playable::kOutputsNeedUpdate);
            needsUpdate = true;
        }
    }
    else
    {
        // Start, stop and destroy advance no time and ignore the frame id, so a shared playable is
        // visited once per path. The delivered flags and the stored play state keep its callbacks
        // from repeating.
        DeliverStateChanges(playable, frame);
    }
    if ((playable.m_Flags & Playable::kVisitInputs) == 0)
        return needsUpdate;
    for (int i = 0; i < playable.GetInputCount(); ++i)
    {
        const PlayableConnection& input = playable.GetInput(i);
        if (input.playable == nullptr)
            continue;
        // The input starts from a copy of its parent's frame. Weights multiply, so 0.5 under 0.5
        // is an effective 0.25, and a parent that does not play keeps everything below it from
        // playing.
        PlayableFrameData child = frame;
        child.weight = input.weight;
        child.effectiveWeight = frame.effectiveWeight * input.weight;
        child.effectiveSpeed = frame.effectiveSpeed * input.playable->m_Speed;
        child.evaluationFlag = (frame.evaluationFlag == 1 && input.playable->GetPlayState() == 1) ? 1 : 0;
        // Visit has to stand to the left of the ||; on the right, the first input that reports a
        // change would keep the remaining inputs from being visited.
        needsUpdate = Visit(*input.playable, child, false) || needsUpdate;
    }
    return needsUpdate;
}

void PlayableGraphManager::DeliverStateChanges(Playable& playable, PlayableFrameData& frame)
{
    const bool starting =
        frame.type == PlayableFrameData::kStart || frame.type == PlayableFrameData::kEvaluateNotPlaying;
    if (starting && (playable.m_Flags & Playable::kGraphStartDelivered) == 0)
    {
        CallScript(playable, PlayableScriptRuntime::kOnGraphStart, nullptr, 0);
        playable.m_Flags |= Playable::kGraphStartDelivered;
        playable.m_Flags &= uint16_t(~(Playable::kGraphStopDelivered | Playable::kStartFlag20));
    }
    // Compared with the state last reported, so going from 1 to 0 gives one call and later visits
    // at 0 give none. Standing between the two graph callbacks, it lets a script hear start before
    // play, and the end of play before stop.
    if (frame.evaluationFlag != playable.m_LastPlayState)
    {
        playable.m_LastPlayState = frame.evaluationFlag;
        playable.OnPlayStateChanged(frame.evaluationFlag);
        CallScript(playable, PlayableScriptRuntime::kOnPlayStateChanged, &frame, frame.evaluationFlag);
    }
    if (frame.type == PlayableFrameData::kStop && (playable.m_Flags & Playable::kGraphStartDelivered) != 0 &&
        (playable.m_Flags & Playable::kGraphStopDelivered) == 0)
    {
        CallScript(playable, PlayableScriptRuntime::kOnGraphStop, nullptr, 0);
        playable.m_Flags |= Playable::kGraphStopDelivered;
    }
}

// --- scripts --------------------------------------------------------------------------------------

void PlayableGraphManager::ClearScriptCallbackCache()
{
    m_ScriptClasses.clear();
    m_ScriptRecords.clear();
    // The generation runs from 0 to 3 and sits in the low two bits of each cached index, so
    // clearing need not touch the playables. Index 6 belongs to generation 2; once the generation
    // is 3, 6 & 3 no longer matches.
    m_ScriptGeneration = int16_t((m_ScriptGeneration + 1) % 4);
}

const PlayableGraphManager::ScriptCallbacks* PlayableGraphManager::FindScriptCallbacks(Playable& playable)
{
    PlayableScriptRuntime* runtime = g_PlayableScriptRuntime.Get();
    if (runtime == nullptr || playable.GetManagedObject() == nullptr)
        return nullptr;
    // 0 means not looked up yet, -1 means the class has no callbacks, and a positive value is the
    // record's number times 4 plus the generation.
    int16_t index = playable.m_ScriptCallbackIndex;
    // An index of an older generation is resolved again; so is "none", through
    // the class cache, so that a cleared cache looks the class up anew.
    if (index < 0 || (index > 0 && (index & 3) != m_ScriptGeneration))
        index = 0;
    if (index == 0)
    {
        void* klass = runtime->GetClassOf(playable.GetManagedObject());
        // The cache is sorted by class address, so a miss also yields the place where the new
        // entry is inserted below.
        auto found =
            std::lower_bound(m_ScriptClasses.begin(), m_ScriptClasses.end(), klass,
                             [](const std::pair<void*, int16_t>& entry, void* key) { return entry.first < key; });
        if (found != m_ScriptClasses.end() && found->first == klass)
        {
            index = found->second;
        }
        else
        {
            ScriptCallbacks record;
            bool any = false;
            void* base = runtime->GetPlayableBaseClass();
            // Goes from the class up towards the base and keeps the first method found for each
            // name, so an override wins over an inherited method. The base class itself is not
            // searched.
            for (void* walk = klass; walk != nullptr && walk != base; walk = runtime->GetParentClass(walk))
                for (int k = 0; k < PlayableScriptRuntime::kCallbackCount; ++k)
                    if (record.methods[k] == nullptr)
                    {
                        record.methods[k] = runtime->FindMethod(walk, kScriptCallbackNames[k]);
                        any = any || record.methods[k] != nullptr;
                    }
            if (any)
            {
                m_ScriptRecords.push_back(record);
                index = int16_t((int(m_ScriptRecords.size()) * 4) | m_ScriptGeneration);
            }
            else
            {
                // The negative answer is cached too, which spares other playables of the class the
                // walk through its parents.
                index = -1;
            }
            m_ScriptClasses.insert(found, {klass, index});
        }
        playable.m_ScriptCallbackIndex = index;
    }
    if (index <= 0)
        return nullptr;
    // The third record in generation 1 has index 3 * 4 + 1 = 13, and 13 / 4 - 1 gives position 2.
    // The returned pointer holds only until a record is added or the cache is cleared.
    const size_t position = size_t(index / 4) - 1;
    return position < m_ScriptRecords.size() ? &m_ScriptRecords[position] : nullptr;
}

void PlayableGraphManager::CallScript(Playable& playable, int callback, const PlayableFrameData* frame, int32_t state)
{
    // Managed code runs on the main thread only.
    if (!CurrentThread::IsMainThread())
        return;
    const ScriptCallbacks* callbacks = FindScriptCallbacks(playable);
    if (callbacks == nullptr || callbacks->methods[callback] == nullptr)
        return;
    PlayableScriptFrame scriptFrame{};
    // Graph start, graph stop and destroy pass no frame, and the script then receives null. In the
    // last field, bit 0 marks an evaluation while not playing and bit 1 the playable's extra
    // script state.
    if (frame != nullptr)
        scriptFrame = PlayableScriptFrame{frame->frameID,
                                          frame->deltaTime,
                                          frame->weight,
                                          frame->effectiveWeight,
                                          frame->effectiveSpeed,
                                          (frame->type == PlayableFrameData::kEvaluateNotPlaying ? 1 : 0) |
                                              ((playable.m_Flags & Playable::kExtraScriptState) != 0 ? 2 : 0)};
    g_PlayableScriptRuntime.Get()->Invoke(callbacks->methods[callback], playable.GetManagedObject(),
                                          frame != nullptr ? &scriptFrame : nullptr, state);
}

// --- destruction ----------------------------------------------------------------------------------

void PlayableGraphManager::DestroyAllPlayables(PlayableGraph& graph)
{
    // The loop cuts links, flags and queues but deletes nothing, so m_Playables keeps its contents
    // while it is walked, and no remaining link points at a freed playable later.
    for (Playable* playable : graph.m_Playables)
    {
        const PlayableHandle handle = playable->GetHandle();
        playable->DisconnectAllInputs();
        playable->DisconnectAllOutputs();
        playable->m_Flags |= Playable::kDestroyed;
        graph.m_PendingDestruction.push_back(handle);
        graph.flags |= PlayableGraph::kPendingChanges;
    }
    DestroyPendingPlayables(graph);
    // Outputs go after the playables, because DestroyPendingPlayables still walks them to clear
    // their sources.
    DestroyOutputs(graph);
}

void PlayableGraphManager::DestroyPendingPlayables(PlayableGraph& graph)
{
    for (PlayableOutput* output : graph.m_Outputs)
    {
        auto* source = static_cast<Playable*>(output->m_Source.GetObject());
        if (source == nullptr || (source->m_Flags & Playable::kDestroyed) != 0)
            output->ClearSource();
    }
    std::vector<PlayableHandle> pending;
    // Swapped out first, so handles queued by an OnDestroy script go into a new list and wait for
    // the next call instead of disturbing this loop.
    pending.swap(graph.m_PendingDestruction);
    for (const PlayableHandle& handle : pending)
    {
        auto* playable = static_cast<Playable*>(handle.GetObject());
        // A playable queued twice is deleted once: the first round releases its node, and the
        // second handle then resolves to null.
        if (playable == nullptr)
            continue;
        // The script and BeforeDestroy both run while the playable is still whole and listed in
        // its graph.
        CallScript(*playable, PlayableScriptRuntime::kOnDestroy, nullptr, 0);
        playable->BeforeDestroy();
        auto found = std::find(graph.m_Playables.begin(), graph.m_Playables.end(), playable);
        if (found != graph.m_Playables.end())
            graph.m_Playables.erase(found);
        // Released before the delete, so that no valid handle leads to freed memory.
        ReleaseHandleNode(m_PlayablePool, playable->m_HandleNode);
        delete playable;
    }
    graph.flags &= ~uint32_t(PlayableGraph::kPendingChanges);
}

void PlayableGraphManager::DestroyOutputs(PlayableGraph& graph)
{
    std::vector<PlayableOutput*> outputs;
    // After the swap the graph has no outputs, so code called from BeforeDestroy cannot reach one
    // that is already deleted through it.
    outputs.swap(graph.m_Outputs);
    for (PlayableOutput* output : outputs)
    {
        output->BeforeDestroy();
        delete output;
    }
}

// The graph must already be off the playing and stopped lists and have no playables or outputs
// left, since nothing is cleaned up here but its handle.
void PlayableGraphManager::FreeGraph(PlayableGraph* graph)
{
    ReleaseHandleNode(m_GraphPool, graph->m_HandleNode);
    delete graph;
}

void PlayableGraphManager::ClearAudioClock()
{
    for (TimeBlock* block : {&m_FrameTime, &m_FixedTime})
    {
        block->audioSampleClock = 0.0;
        block->audioLastEstimate = 0.0;
        block->audioSampleRate = 0;
        block->audioBufferSize = 0;
        // The delta stays 0 only until CopyTime next fills the block.
        block->audioDeltaTime = 0.0;
    }
}

void PlayableGraphManager::EndOfFrame()
{
    ASSERT_MAIN_THREAD();
    if (IsWorldPlaying())
    {
        ProcessCommands();
        EvaluateStage(5);
    }
    // Queued playables are deleted once the frame's stages are over, when no walk is under way.
    // Stopped graphs are not covered by this loop.
    for (PlayableGraph* graph : m_Playing)
        DestroyPendingPlayables(*graph);
    // Runs what stage 5 and the OnDestroy scripts have pushed, so that it does not wait for the
    // next frame.
    ProcessCommands();
}

void PlayableGraphManager::NotPlaying()
{
    ASSERT_MAIN_THREAD();
    for (PlayableGraph* graph : m_Playing)
    {
        // The flag asks for a single evaluation: it is cleared at the end of the loop body, and
        // graphs without it are left alone.
        if ((graph->flags & PlayableGraph::kEvaluateOnceNotPlaying) == 0)
            continue;
        // Without a new id Visit would skip the playables already seen under the current one.
        ++graph->m_FrameID;
        EvaluateGraph(*graph, PlayableFrameData::kEvaluateNotPlaying, 0.0);
        std::vector<PlayableOutput::CallbackRequest> requests;
        for (int list = 0; list < kUpdateListCount; ++list)
        {
            // Groups are worked out here for this graph alone, because m_CallbackGroups mixes
            // outputs of all playing graphs. Within a list each function is called once, at its
            // first request, with every output of the graph that asked for it.
            std::vector<PlayableOutput::CallbackFunction> called;
            for (PlayableOutput* output : graph->m_Outputs)
            {
                requests.clear();
                output->GetCallbackRequests(requests);
                for (const PlayableOutput::CallbackRequest& request : requests)
                {
                    if (request.updateList != list ||
                        std::find(called.begin(), called.end(), request.function) != called.end())
                        continue;
                    called.push_back(request.function);
                    std::vector<PlayableOutput*> group;
                    for (PlayableOutput* member : graph->m_Outputs)
                    {
                        std::vector<PlayableOutput::CallbackRequest> memberRequests;
                        member->GetCallbackRequests(memberRequests);
                        for (const PlayableOutput::CallbackRequest& memberRequest : memberRequests)
                            if (memberRequest.function == request.function && memberRequest.updateList == list)
                                group.push_back(member);
                    }
                    request.function(group.data(), int(group.size()));
                }
            }
        }
        graph->flags &= ~uint32_t(PlayableGraph::kEvaluateOnceNotPlaying);
        DestroyPendingPlayables(*graph);
    }
    ProcessCommands();
}

// --- the manager's life ------------------------------------------------------------------------

PlayableGraphManager* GetPlayableGraphManager()
{
    return s_Manager;
}

void CreatePlayableGraphManager()
{
    if (s_Manager != nullptr)
        return;
    // The manager is created before the hooks and callbacks that lead to it are installed.
    s_Manager = new PlayableGraphManager();
    for (size_t i = 0; i < std::size(kHooks); ++i)
        InstallPlayerLoopStep(PlayableGraphManager::kHookSlots[i], PlayerLoopOwner::Director, kHooks[i]);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.beforeDestroyAllObjects.Register(&ProcessAndClearCache);
    callbacks.playerShutdown.Register(&ProcessAndClearCache);
    callbacks.audioConfigurationChanged.Register(&ClearAudioClock);
}

void DestroyPlayableGraphManager()
{
    if (s_Manager == nullptr)
        return;
    // Callbacks and hooks are taken out first, so the player loop cannot enter a manager that is
    // being torn down.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.beforeDestroyAllObjects.Unregister(&ProcessAndClearCache);
    callbacks.playerShutdown.Unregister(&ProcessAndClearCache);
    callbacks.audioConfigurationChanged.Unregister(&ClearAudioClock);
    for (int slot : PlayableGraphManager::kHookSlots)
        InstallPlayerLoopStep(slot, PlayerLoopOwner::Director, nullptr);
    delete s_Manager;
    // Cleared only after the delete: the destructor still needs s_Manager, through which
    // Playable::GetHandle takes nodes for playables that have none.
    s_Manager = nullptr;
}
