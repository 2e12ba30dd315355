/*
 * Sets up the toolkit's shared audio state, watches the audio clock each frame and tears the state
 * down again. Awake or OnEnable runs SetUp when no manager is registered; SetUp fills the output
 * record first, then the allocator, the player's shared data and the default player. Update checks
 * the clock and drives the file loader. OnDestroy releases what SetUp made, but leaves the output
 * record in place for a later manager.
 */
#include "Game/Audio/Toolkit/AudioToolkitManager.h"

#include <charconv>
#include <string>

#include "Game/Audio/Toolkit/AudioFileLoader.h"
#include "Game/Audio/Toolkit/AudioOutputInfo.h"
#include "Game/Audio/Toolkit/MixTrack.h"
#include "Game/Audio/Toolkit/SampleAllocator.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Audio/Toolkit/VoicePlayer.h"
#include "ScriptingApi/Audio/AudioSettings.h"
#include "ScriptingApi/Audio/AudioSource.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using quarn::Ref;
namespace SM = OmbraEngine::SceneManagement;

namespace
{
// The gap as invariant text with three decimals.
std::string GapText(double gap)
{
    char text[32];
    // to_chars writes no terminator, so the text is built from the returned end: 0.25 gives 0.250.
    // A value too long for the buffer gives a question mark.
    auto [end, error] = std::to_chars(text, text + sizeof text, gap, std::chars_format::fixed, 3);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}
}  // namespace

AudioToolkitManager::AudioToolkitManager() : allocatorSettings(quarn::New<SampleAllocatorSettings>()) {}

void AudioToolkitManager::Awake()
{
    if (OmbraEngine::Object::op_Equality(s_Instance, nullptr))
    {
        SetUp();
        return;
    }
    OmbraEngine::Debug::LogError(
        quarn::Str(std::string(ToolkitTexts::kSecondManager) + s_Instance->get_gameObject()->get_name()->ToUtf8()));
    // OnDestroy compares the instance with this object, so removing the duplicate leaves the first
    // manager's shared state alone.
    OmbraEngine::Object::DestroyImmediate(this);
}

void AudioToolkitManager::SetUp()
{
    s_Instance = this;
    if (!AudioOutputInfo::get_Instance())
        AudioOutputInfo::Initialise();
    // These are copies taken at set-up. Changing the manager's latency or cache blocks later does
    // not reach the output record.
    AudioOutputInfo::StartDspTime = OmbraEngine::AudioSettings::get_dspTime();
    AudioOutputInfo::SchedulingLatency = schedulingLatency;
    AudioOutputInfo::StreamCacheBlocks = streamCacheBlocks;
    if (!s_Allocator)
        s_Allocator = quarn::New<SampleAllocator>(allocatorSettings);
    VoicePlayer::InitialiseShared();
    if (OmbraEngine::Object::op_Equality(defaultPlayer, nullptr))
    {
        auto holder = quarn::New<OmbraEngine::GameObject>(quarn::Str(ToolkitTexts::kDefaultPlayerName));
        holder->get_transform()->set_parent(get_transform());
        // The source sits on the same object as the player because OnEnable looks it up there.
        holder->AddComponent<OmbraEngine::AudioSource>();
        defaultPlayer = holder->AddComponent<VoicePlayer>();
        defaultPlayer->AddTrack();
    }
    s_DefaultPlayer = defaultPlayer;
    // The delegate is kept in a field so that OnDestroy can unsubscribe the very one added here.
    sceneLoadedListener = SM::SceneManager::SceneLoadedAction::FromCallable(&AudioToolkitManager::OnSceneLoaded);
    SM::SceneManager::add_sceneLoaded(sceneLoadedListener);
}

void AudioToolkitManager::OnEnable()
{
    // Set-up comes first because it may create the default player that the rest of this method
    // starts.
    if (OmbraEngine::Object::op_Equality(s_Instance, nullptr))
        SetUp();
    if (OmbraEngine::Object::op_Equality(defaultPlayer, nullptr))
        return;
    Ref<OmbraEngine::AudioSource> source = defaultPlayer->GetComponent<OmbraEngine::AudioSource>();
    if (OmbraEngine::Object::op_Implicit(source) && !source->get_isPlaying())
        source->Play();
}

void AudioToolkitManager::Start()
{
    // Gives the clock watch a starting point, so its first gap is not measured from 0.
    lastDspTime = OmbraEngine::AudioSettings::get_dspTime();
}

void AudioToolkitManager::OnDestroy()
{
    if (s_Instance.Get() != this)
        return;
    VoicePlayer::ReleaseShared();
    if (s_Allocator)
        s_Allocator->Dispose();
    s_Allocator = nullptr;
    s_DefaultPlayer = nullptr;
    // Clearing the instance lets the next manager's Awake run SetUp instead of destroying itself.
    s_Instance = nullptr;
    s_GapHandler = nullptr;
    if (sceneLoadedListener)
        SM::SceneManager::remove_sceneLoaded(sceneLoadedListener);
    sceneLoadedListener = nullptr;
}

void AudioToolkitManager::Update()
{
    // The watch has several early returns; as a method of its own it cannot skip the file loader's
    // update.
    WatchDspClock();
    AudioFileLoader::Update();
}

void AudioToolkitManager::WatchDspClock()
{
    // The local reference keeps the handler valid for the whole call, even if it clears
    // s_GapHandler itself.
    Ref<DspGapHandler> handler = s_GapHandler;
    if (!handler)
        return;
    const double previous = lastDspTime;
    const double now = OmbraEngine::AudioSettings::get_dspTime();
    // Stored before any test, so a gap that is too small or falls in the quiet frames is not added
    // to the next one. From 5.00 to 5.25 the gap is 0.25 s and is over the limit; the next frame
    // measures from 5.25.
    lastDspTime = now;
    const double gap = now - previous;
    if (gap <= kGapLimit)
        return;
    if (OmbraEngine::Application::get_isPlaying())
    {
        if (OmbraEngine::Time::get_frameCount() <= kQuietFrames)
            return;
        handler->Invoke(gap);
        if (OmbraEngine::Debug::get_isDebugBuild())
            OmbraEngine::Debug::LogWarning(
                quarn::Str(ToolkitTexts::kDspGapPrefix + GapText(gap) + ToolkitTexts::kDspGapSuffix));
        return;
    }
    // Outside play mode the frame limit does not apply and no warning is logged.
    handler->Invoke(gap);
}

void AudioToolkitManager::set_SchedulingLatency(double value)
{
    if (value != schedulingLatency)
        schedulingLatency = value;
}

void AudioToolkitManager::ResetStartDspTime()
{
    AudioOutputInfo::ResetStartDspTime();
}

Ref<PooledSampleBuffer> AudioToolkitManager::AllocateWindow(std::int32_t n)
{
    // Needs the allocator, which exists from SetUp until OnDestroy.
    return s_Allocator->Allocate(n);
}

Ref<FixedSampleBuffer> AudioToolkitManager::AllocateFixedWindow(std::int32_t n, Ref<quarn::String> name)
{
    return s_Allocator->AllocateFixed(n, name);
}

}  // namespace Game

QUARN_DEFINE(Game::AudioToolkitManager);
