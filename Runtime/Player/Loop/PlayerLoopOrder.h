#pragma once
// The order of one player-loop frame: which slot of PlayerLoopCallbacks is
// called when, under which condition, and which module fills it.
//
// This table is the only statement of the order. PlayerLoop walks it; the
// tests read it; modules take their slot numbers from PlayerLoopSlot.
//
// Shape of a frame (kPlayerLoopSequence, 109 calls):
//   slots 0, 1, 3, 2, 4 … 33                           once
//   slots 34, 46, 35 … 45                              once per due fixed step
//   slots 47, 48, 49, 50, 55, 51 … 54, 56 … 69,
//         74, 75, 108, 76, 70, 71, 72, 77 … 86,
//         73, 87, 88, 89, 109, 90 … 95, 107, 97 … 106  once
// Slot 96 is never called by the loop itself: the step in slot 107 calls it.
// Slots 110-119 are hooks that steps call (PlayerLoopSlot lists which).
//
// Conditions are checked by the loop before it calls a filled slot, so a
// step never tests them itself: a step whose condition does not hold is
// skipped like an empty slot.

#include <cstddef>
#include <cstdint>
#include <span>

#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"

// Slot numbers of the steps and hooks that modules fill.
namespace PlayerLoopSlot
{
enum : uint8_t
{
    TimeUpdate = 0,                 // previous-frame camera matrices, then TimeManager::Update
    AsyncResourceUpload = 1,        // the device's asynchronous upload step
    EmptyStartStep = 7,             // installed, does nothing
    AnalyticsTick = 8,              // the analytics client's time bookkeeping
    MainThreadJobs = 12,            // the background queue's main-thread callbacks
    MouseInsideScreen = 13,         // tells the screen manager where the mouse is
    EmptyStep = 15,                 // installed, does nothing
    DeferredPresent = 16,           // present mode 0: presents the previous frame
    ResetStatsBeforeUpdate = 17,    // present mode 0: resets the device statistics
    RetireBundleStreams = 18,       // finished web-to-asset-bundle stream feeds
    PreloadManager = 19,            // integrates finished load operations
    RendererSceneApply = 20,        // pending renderer additions and removals
    TempRenderTextures = 21,        // purges unused temporary render textures, then hook 119
    ProcessInput = 24,              // InputManager::ProcessInput
    DelayedCallsStartOfFrame = 27,  // delayed calls, mode mask 4
    ApplicationNotifications = 29,  // displays changed, authorisation, pause and resume
    DirectorPrepareFrame = 31,      // playable graphs: stages 2 to 6 prepared
    EmptyFixedStep = 34,            // installed, does nothing
    DirectorPrepareFixed = 35,      // playable graphs: stages 0 and 1 prepared
    AudioFixedUpdate = 36,          // the audio module's fixed-step operation
    FixedBehaviourUpdate = 37,      // FixedUpdate of behaviours
    DirectorStage0 = 38,
    DirectorStage1 = 43,
    DelayedCallsFixedStep = 44,  // delayed calls, mode mask 1
    InputResetSnapshot = 49,     // records the input-reset request flag
    SendMouseEvents = 51,        // the managed mouse-event dispatch
    TreeWindUpdate = 53,
    BehaviourUpdate = 56,  // Update of behaviours
    DirectorStage2 = 57,
    DelayedCallsFrame = 58,  // delayed calls, mode mask 2
    DirectorStage3 = 60,
    DirectorStage4 = 62,
    NetworkManagerUpdate = 63,    // global manager 13
    MasterServerUpdate = 64,      // global manager 14
    LegacyNetworking = 65,        // cleared by the legacy networking shutdown
    GfxDeviceFrameSync = 66,      // device jobs and the dynamic vertex buffer's frame
    LateBehaviourUpdate = 68,     // LateUpdate of behaviours
    AfterLateUpdateHook = 69,     // calls hook 117
    DirectorEndOfFrame = 74,      // stage 5 when playing, then the graphs' end of frame
    DelayedCallsFrameAgain = 75,  // delayed calls, mode mask 2, a second time
    DirectorNotPlaying = 76,
    AudioHooks = 71,        // calls hooks 111 and 112
    AudioUpdate = 72,       // the audio module's per-frame operation
    SubstanceUpdate = 79,   // procedural materials
    DrawingUtilities = 80,  // per-frame update of the drawing utilities
    ReflectionProbes = 81,
    GlobalIllumination = 82,  // the GI runtime manager
    QueuedSendMessages = 84,  // DeliverQueuedSendMessages
    PlatformObjectRegistry = 85,
    AudioRenderUpdate = 86,  // the audio module's render-side operation
    DirectorStage6 = 87,
    ShaderReloads = 88,           // the shaders' pending reloads and unloads
    BeforeRenderHooks = 89,       // calls hooks 114 and 113
    RenderFrame = 90,             // PlayerRenderFrame
    CamerasEndOfFrameBatch = 91,  // every camera's end of frame without rendering
    DelayedCallsEndOfFrame = 92,  // delayed calls, mode mask 32, then hook 118
    MetalScreenshot = 93,         // a pending screenshot on a Metal device
    Present = 94,                 // present at the end of the frame
    RendererSceneClear = 95,      // the frame's temporary renderer entries
    AfterRenderHook = 96,         // hook: called only by the step in slot 107
    AfterRenderHookCall = 107,    // calls hook 96
    ApplyScreenResolution = 97,   // a pending screen resolution request
    InputClearFrameState = 98,    // InputManager::ClearFrameState
    ClearGUIEvents = 99,          // empties the GUIEventManager queue
    MaterialEndOfFrame = 100,
    InputReset = 101,              // InputManager::ResetInputState when newly requested
    AllocatorHousekeeping = 104,   // per-frame maintenance of every allocator
    GameServiceResults = 105,      // at most one queued game-service result
    ResetStatsAfterPresent = 106,  // present mode 1: resets the device statistics

    // Hooks, called by the steps above; nothing calls 110.
    Hook111 = 111,            // by 71, before 112
    Hook112 = 112,            // by 71
    Hook113 = 113,            // by 89, after 114
    Hook114 = 114,            // by 89
    Hook117 = 117,            // by 69
    Hook118 = 118,            // by 92, after the end-of-frame delayed calls
    TextMeshCacheHook = 119,  // by 21: drops text meshes unused for 5 frames
};
}  // namespace PlayerLoopSlot

// Conditions under which the loop calls a filled slot (all given must hold).
enum PlayerLoopCondition : uint8_t
{
    kLoopAlways = 0,
    kLoopPlaying = 1 << 0,  // the frame playing flag
    kLoopNotPlaying = 1 << 1,
    kLoopRender = 1 << 2,  // the render-enabled flag
    kLoopBatch = 1 << 3,   // batch mode
    kLoopNotBatch = 1 << 4,
    kLoopDeviceValid = 1 << 5,  // the graphics device reports a valid state
};

struct PlayerLoopEntry
{
    uint8_t slot;
    bool fixedStep;      // part of the group repeated per fixed step
    uint8_t conditions;  // PlayerLoopCondition bits
    PlayerLoopOwner owner;
    const char* name;
};

namespace player_loop_order_detail
{
constexpr PlayerLoopEntry Step(uint8_t slot, PlayerLoopOwner owner, const char* name, uint8_t conditions = kLoopAlways)
{
    return {slot, false, conditions, owner, name};
}
constexpr PlayerLoopEntry Fixed(uint8_t slot, PlayerLoopOwner owner, const char* name, uint8_t conditions = kLoopAlways)
{
    return {slot, true, conditions, owner, name};
}
constexpr PlayerLoopEntry Free(uint8_t slot)
{
    return {slot, false, kLoopAlways, PlayerLoopOwner::None, "free"};
}
constexpr PlayerLoopEntry FreeFixed(uint8_t slot)
{
    return {slot, true, kLoopAlways, PlayerLoopOwner::None, "free"};
}

using enum PlayerLoopOwner;
namespace S = PlayerLoopSlot;

inline constexpr PlayerLoopEntry kSequence[] = {
    // --- before the fixed steps ---------------------------------------------------------------
    Step(S::TimeUpdate, Player, "time update"),
    Step(S::AsyncResourceUpload, Player, "asynchronous resource upload"),
    Free(3),
    Free(2),
    Free(4),
    Free(5),
    Free(6),
    Step(S::EmptyStartStep, Player, "empty step"),
    Step(S::AnalyticsTick, Analytics, "analytics tick"),
    Free(9),
    Free(10),
    Free(11),
    Step(S::MainThreadJobs, Player, "main-thread jobs"),
    Step(S::MouseInsideScreen, Player, "mouse inside screen", kLoopNotBatch),
    Free(14),
    Step(S::EmptyStep, Player, "empty step"),
    Step(S::DeferredPresent, Player, "deferred present", kLoopNotBatch),
    Step(S::ResetStatsBeforeUpdate, Player, "reset statistics (present mode 0)"),
    Step(S::RetireBundleStreams, Player, "retire finished bundle streams"),
    Step(S::PreloadManager, Player, "preload manager update"),
    Step(S::RendererSceneApply, Player, "renderer scene: apply changes", kLoopRender),
    Step(S::TempRenderTextures, Player, "temporary render textures, hook 119"),
    Free(22),
    Free(23),
    Step(S::ProcessInput, Player, "process input", kLoopPlaying),
    Free(25),
    Free(26),
    Step(S::DelayedCallsStartOfFrame, Player, "delayed calls: start of frame"),
    Free(28),
    Step(S::ApplicationNotifications, Player, "application notifications"),
    Free(30),
    Step(S::DirectorPrepareFrame, Director, "director: prepare frame"),
    Free(32),
    Free(33),
    // --- once per due fixed step --------------------------------------------------------------
    Fixed(S::EmptyFixedStep, Player, "empty fixed step"),
    FreeFixed(46),
    Fixed(S::DirectorPrepareFixed, Director, "director: prepare fixed step"),
    Fixed(S::AudioFixedUpdate, Audio, "audio fixed update", kLoopPlaying),
    Fixed(S::FixedBehaviourUpdate, Player, "fixed behaviour update", kLoopPlaying),
    Fixed(S::DirectorStage0, Director, "director stage 0", kLoopPlaying),
    FreeFixed(39),
    FreeFixed(40),
    FreeFixed(41),
    FreeFixed(42),
    Fixed(S::DirectorStage1, Director, "director stage 1", kLoopPlaying),
    Fixed(S::DelayedCallsFixedStep, Player, "delayed calls: fixed step", kLoopPlaying),
    FreeFixed(45),
    // --- after the fixed steps ----------------------------------------------------------------
    Free(47),
    Free(48),
    Step(S::InputResetSnapshot, Player, "input reset snapshot"),
    Free(50),
    Free(55),
    Step(S::SendMouseEvents, Player, "send mouse events", kLoopPlaying),
    Free(52),
    Step(S::TreeWindUpdate, TreeRendering, "tree wind update"),
    Free(54),
    Step(S::BehaviourUpdate, Player, "behaviour update"),
    Step(S::DirectorStage2, Director, "director stage 2", kLoopPlaying),
    Step(S::DelayedCallsFrame, Player, "delayed calls: frame"),
    Free(59),
    Step(S::DirectorStage3, Director, "director stage 3", kLoopPlaying),
    Free(61),
    Step(S::DirectorStage4, Director, "director stage 4", kLoopPlaying),
    Step(S::NetworkManagerUpdate, Player, "network manager update", kLoopPlaying),
    Step(S::MasterServerUpdate, Player, "master server update", kLoopPlaying),
    Free(S::LegacyNetworking),
    Step(S::GfxDeviceFrameSync, Graphics, "device frame sync"),
    Free(67),
    Step(S::LateBehaviourUpdate, Player, "late behaviour update"),
    Step(S::AfterLateUpdateHook, Player, "hook 117"),
    Step(S::DirectorEndOfFrame, Director, "director end of frame"),
    Step(S::DelayedCallsFrameAgain, Player, "delayed calls: frame, again"),
    Free(108),
    Step(S::DirectorNotPlaying, Director, "director: not playing", kLoopNotPlaying),
    Free(70),
    Step(S::AudioHooks, Player, "hooks 111, 112"),
    Step(S::AudioUpdate, Audio, "audio update"),
    Free(77),
    Free(78),
    Step(S::SubstanceUpdate, Player, "procedural material update"),
    Step(S::DrawingUtilities, Player, "drawing utilities", kLoopRender | kLoopDeviceValid),
    Step(S::ReflectionProbes, Player, "reflection probes"),
    Step(S::GlobalIllumination, GlobalIllumination, "global illumination"),
    Free(83),
    Step(S::QueuedSendMessages, Player, "queued send messages"),
    Step(S::PlatformObjectRegistry, PlatformLayer, "platform object registry"),
    Step(S::AudioRenderUpdate, Audio, "audio render update", kLoopRender | kLoopDeviceValid),
    Free(73),
    Step(S::DirectorStage6, Director, "director stage 6", kLoopRender | kLoopDeviceValid),
    Step(S::ShaderReloads, Graphics, "pending shader reloads"),
    Step(S::BeforeRenderHooks, Player, "hooks 114, 113"),
    Free(109),
    Step(S::RenderFrame, Player, "render frame", kLoopRender | kLoopNotBatch),
    Step(S::CamerasEndOfFrameBatch, Player, "cameras: end of frame without rendering", kLoopRender | kLoopBatch),
    Step(S::DelayedCallsEndOfFrame, Player, "delayed calls: end of frame, hook 118", kLoopRender),
    Step(S::MetalScreenshot, Player, "screenshot (Metal)", kLoopRender),
    Step(S::Present, Player, "present", kLoopRender | kLoopNotBatch),
    Step(S::RendererSceneClear, Player, "renderer scene: clear frame entries"),
    Step(S::AfterRenderHookCall, Player, "hook 96", kLoopRender),
    Step(S::ApplyScreenResolution, Player, "apply screen resolution"),
    Step(S::InputClearFrameState, Player, "input: clear frame state"),
    Step(S::ClearGUIEvents, Player, "clear input events"),
    Step(S::MaterialEndOfFrame, Player, "material end of frame"),
    Step(S::InputReset, Player, "input reset"),
    Free(102),
    Free(103),
    Step(S::AllocatorHousekeeping, Player, "allocator housekeeping"),
    Step(S::GameServiceResults, Player, "game-service results"),
    Step(S::ResetStatsAfterPresent, Player, "reset statistics (present mode 1)"),
};

constexpr size_t FindFixedBegin()
{
    size_t index = 0;
    while (index < std::size(kSequence) && !kSequence[index].fixedStep)
        ++index;
    return index;
}

constexpr size_t FindFixedEnd(size_t begin)
{
    size_t index = begin;
    while (index < std::size(kSequence) && kSequence[index].fixedStep)
        ++index;
    return index;
}

// No fixed-step entry lies outside the first run of them.
constexpr bool FixedGroupIsOneRun()
{
    const size_t end = FindFixedEnd(FindFixedBegin());
    for (size_t index = end; index < std::size(kSequence); ++index)
        if (kSequence[index].fixedStep)
            return false;
    return true;
}

// Every loop slot 0-109 except 96 appears exactly once.
constexpr bool EverySlotOnce()
{
    int seen[PlayerLoopCallbacks::kFirstHookSlot] = {};
    for (const PlayerLoopEntry& entry : kSequence)
    {
        if (entry.slot >= PlayerLoopCallbacks::kFirstHookSlot)
            return false;
        ++seen[entry.slot];
    }
    for (int slot = 0; slot < PlayerLoopCallbacks::kFirstHookSlot; ++slot)
        if (seen[slot] != (slot == PlayerLoopSlot::AfterRenderHook ? 0 : 1))
            return false;
    return true;
}
}  // namespace player_loop_order_detail

// The frame's calls, in order.
inline constexpr std::span<const PlayerLoopEntry> kPlayerLoopSequence{player_loop_order_detail::kSequence};
// [begin, end) of the group that PlayerLoop repeats per fixed step.
inline constexpr size_t kPlayerLoopFixedBegin = player_loop_order_detail::FindFixedBegin();
inline constexpr size_t kPlayerLoopFixedEnd = player_loop_order_detail::FindFixedEnd(kPlayerLoopFixedBegin);

static_assert(kPlayerLoopSequence.size() == 109, "the loop makes 109 calls: slots 0-109 without 96");
static_assert(player_loop_order_detail::EverySlotOnce(), "every loop slot but 96 is called exactly once");
static_assert(player_loop_order_detail::FixedGroupIsOneRun(), "the fixed-step group is one run of entries");

// The table entry of a loop slot, or null for 96 and the hooks.
constexpr const PlayerLoopEntry* FindPlayerLoopEntry(int slot)
{
    for (const PlayerLoopEntry& entry : kPlayerLoopSequence)
        if (entry.slot == slot)
            return &entry;
    return nullptr;
}

// Whether the order lets `owner` fill `slot`: a slot the sequence lists takes
// its own owner only (a free slot none); the hooks and slot 96, which steps
// call themselves, any owner. The player installs it as
// g_PlayerLoopOwnerCheck.
constexpr bool PlayerLoopOrderAllowsOwner(int slot, PlayerLoopOwner owner)
{
    if (const PlayerLoopEntry* entry = FindPlayerLoopEntry(slot))
        return entry->owner != PlayerLoopOwner::None && entry->owner == owner;
    return slot >= 0 && slot < PlayerLoopCallbacks::kSlotCount;
}
