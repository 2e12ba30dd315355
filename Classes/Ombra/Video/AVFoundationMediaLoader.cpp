/*
 * Plays a movie from a file range or a URL by driving an asset, a player item, a player and a
 * video output through asynchronous steps. Opening creates the asset and loads its keys, Prepare
 * then builds the item and the player, and ObserveValue waits until the tracks are known and the
 * item is current before ConfigureOutput makes the loader ready. Work that arrives from callbacks
 * is mostly queued to the main thread behind a shared alive flag, so that it is dropped once the
 * loader is gone. A play request made early is remembered and carried out when the output is
 * ready. Close undoes all of this and returns the loader to a state in which it can be opened
 * again.
 */
#include "Classes/Ombra/Video/AVFoundationMediaLoader.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace
{
// The comparison is exact and relies on the scheme having been lowered already.
bool IsNetworkScheme(const std::string& scheme)
{
    // AssetURL keeps schemes in lower case: "HtTpS" is "https" here.
    return scheme == "http" || scheme == "https";
}

// The path with percent escapes for what a URL cannot hold as it is.
std::string PercentEscaped(const std::string& text)
{
    // Each byte is treated by itself: a space (0x20) becomes "%20", and a two-byte UTF-8 character
    // becomes two escapes. "%" is not in the kept set, so text that is already escaped gets
    // escaped again ("%20" turns into "%2520"). "?" and "#" are escaped too, which keeps them part
    // of the path.
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        if (std::isalnum(c) || std::strchr("/-._~!$&'()*+,;=:@", c) != nullptr)
            out.push_back(char(c));
        else
        {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// The first call fixes the answer. If no device exists at that moment, it stays false for the rest
// of the process.
bool RendersWithMetal()
{
    // Once per process: the device does not change under a running movie.
    static const bool metal = IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererMetal;
    return metal;
}

constexpr const char* kStallWarning =
    "Video playback stalled at %.2fs. Forcing resume.\n\nUnable to maintain real-time playback of clip.";
}  // namespace

AVFoundationMediaLoader::AVFoundationMediaLoader(PlayerPriv* playerPriv, bool hasSplitAlpha)
    : m_HasSplitAlpha(hasSplitAlpha), m_PlayerPriv(playerPriv)
{
}

AVFoundationMediaLoader::~AVFoundationMediaLoader()
{
    // Close runs while the flag is still true; clearing the flag afterwards makes tasks still in
    // the main queue return without touching the loader.
    Close();
    *m_Alive = false;
}

bool AVFoundationMediaLoader::SchemeSupported(const std::string& scheme)
{
    return scheme == kVideoDataScheme;
}

std::vector<std::string> AVFoundationMediaLoader::KeysToLoad(const media::AssetURL& url)
{
    // Prepare insists on every key listed here. For http and https the duration is left out, so
    // preparation neither waits for it nor fails over it; "tracks" comes first and is therefore
    // checked first.
    std::vector<std::string> keys = {"tracks", "playable"};
    if (!IsNetworkScheme(url.scheme))
        keys.push_back("duration");
    return keys;
}

// Queues the task even when called on the main thread, so it always runs later and must check
// again whatever state it depends on.
void AVFoundationMediaLoader::OnMain(std::function<void()> task)
{
    std::weak_ptr<bool> alive = m_Alive;
    media::DispatchToMain([this, alive, task = std::move(task)] {
        // The flag is tested before anything reached through `this`, because the loader may
        // already be destroyed when the task runs.
        if (auto flag = alive.lock(); flag && *flag && !IsTerminated())
            task();
    });
}

std::string AVFoundationMediaLoader::URLText() const
{
    return m_Asset != nullptr ? m_Asset->GetURL().text : std::string();
}

// --- opening -------------------------------------------------------------------------------------

bool AVFoundationMediaLoader::Open(const media::AssetURL& url)
{
    // One asset at a time: a held asset makes this fail, and both OpenWithFile and OpenWithURL
    // answer a failure by closing the loader.
    if (m_Asset != nullptr)
        return false;
    std::shared_ptr<media::Asset> asset;
    // The main thread creates the asset directly; queuing the work and then waiting for it here
    // would block the very thread that has to run it.
    if (CurrentThread::IsMainThread())
        asset = media::Asset::Create(url);
    else
    {
        // Made on the main queue; the caller waits for it.
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::weak_ptr<bool> alive = m_Alive;
        // The task writes to this function's locals by reference, which is valid only because the
        // caller stays blocked until `finished` is set. It is set even when the loader is gone and
        // no asset was made, otherwise the caller would wait forever.
        media::DispatchToMain([&, alive] {
            if (auto flag = alive.lock(); flag && *flag && !IsTerminated())
                asset = media::Asset::Create(url);
            std::lock_guard lock(mutex);
            finished = true;
            // Notified with the mutex held, so the waiter cannot return and destroy the condition
            // variable before this call is done.
            done.notify_all();
        });
        std::unique_lock lock(mutex);
        // The predicate covers both a task that finished before the wait began and a spurious
        // wake-up.
        done.wait(lock, [&] { return finished; });
    }
    if (asset == nullptr)
        return false;
    m_Asset = asset;
    // Only media read through the data provider needs the delegate. It is set before the keys are
    // loaded, because that loading is what asks for the data.
    if (m_DataProvider != nullptr)
        m_Asset->GetResourceLoader().SetDelegate(this);
    // Clears what an earlier asset left behind. m_FailedLoadTracksAttempts is left alone on
    // purpose: Prepare reopens through here, and a reset would keep its retry limit from ever
    // being reached.
    m_PlayerReady = false;
    m_PlayerItemReady = false;
    m_AssetTracksReady = false;
    m_TracksKnown = false;
    m_TrackSize[0] = m_TrackSize[1] = 0;
    m_Duration = 0;
    m_FrameRate = 0;
    m_SourceHasAlpha = false;
    m_Initialized = true;

    const std::vector<std::string> keys = KeysToLoad(url);
    std::weak_ptr<bool> alive = m_Alive;
    // The completion keeps the asset alive and moves to the main queue before it uses the loader,
    // checking the alive flag there.
    asset->LoadValuesAsynchronously(keys, [this, alive, asset, keys] {
        media::DispatchToMain([this, alive, asset, keys] {
            if (auto flag = alive.lock(); flag && *flag && !IsTerminated())
                Prepare(asset, keys);
        });
    });
    return true;
}

bool AVFoundationMediaLoader::OpenWithFile(const core::string& path, int64_t offset, int64_t size)
{
    // Needs an empty provider slot. Whatever step fails below, Close destroys the provider, so
    // nothing is released here.
    if (m_DataProvider == nullptr && !path.empty())
    {
        // The memory comes from the engine's allocator with placement new, so DestroyDataProvider
        // has to call the destructor itself and free with the same label.
        void* memory = OMBRA_MALLOC_ALIGNED(kMemVideo, sizeof(VideoDataFileProvider), alignof(VideoDataFileProvider));
        if (memory != nullptr)
        {
            m_DataProvider = new (memory) VideoDataFileProvider();
            // The signs are checked before the casts: an offset of -1 would otherwise turn into a
            // huge unsigned value.
            if (offset >= 0 && size >= 0 && m_DataProvider->Init(path.c_str(), uint64_t(offset), uint64_t(size)))
            {
                // The whole text can be escaped at once because ":" and "/" are kept: the path "/a
                // b.mp4" gives the scheme followed by ":///a%20b.mp4".
                const std::string text =
                    PercentEscaped(std::string(kVideoDataScheme) + "://" + std::string(path.c_str()));
                if (Open(media::AssetURL::FromText(text)))
                    return true;
            }
        }
    }
    // Closed first: the status of the failure is what the owner reads.
    Close();
    m_Status = kStatusError;
    return false;
}

bool AVFoundationMediaLoader::OpenWithURL(const core::string& text)
{
    bool opened = false;
    if (!text.empty())
    {
        const media::AssetURL url = media::AssetURL::FromText(std::string(text.c_str()));
        if (IsNetworkScheme(url.scheme))
            opened = Open(url);
        else
        {
            std::string path(text.c_str());
            std::string prefix = path.substr(0, 7);
            std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            if (prefix == "file://")
                path.erase(0, 7);
            const core::string absolute = GetAbsolutePath(core::string(path.c_str()));
            opened = Open(media::AssetURL::FileURL(std::string(absolute.c_str())));
        }
    }
    if (opened)
        return true;
    // Close also clears the callbacks and resets the status, so the error has to be stored after
    // it.
    Close();
    m_Status = kStatusError;
    return false;
}

// Runs on the main queue once loading has ended, whether or not it succeeded. It checks the keys,
// then builds the item and the player; readiness follows later through the observers.
void AVFoundationMediaLoader::Prepare(const std::shared_ptr<media::Asset>& asset, const std::vector<std::string>& keys)
{
    const std::string urlText = asset->GetURL().text;
    for (const std::string& key : keys)
    {
        if (asset->StatusOfValue(key, nullptr) == media::KeyValueStatus::Loaded)
            continue;
        if (key == "tracks")
        {
            // Failed track loads are retried by opening the same URL again. With a limit of N,
            // failures 1 to N reopen and failure N + 1 is reported; a load with all keys present
            // sets the count back to 0.
            ++m_FailedLoadTracksAttempts;
            if (m_FailedLoadTracksAttempts <= kMaxTracksReloads)
            {
                const media::AssetURL url = asset->GetURL();
                if (m_Asset != nullptr)
                    m_Asset->GetResourceLoader().SetDelegate(nullptr);
                // Open refuses to run while an asset is held, so the old one is released first.
                // After a successful reopen this pass ends, since the new load will call Prepare
                // itself.
                m_Asset.reset();
                if (Open(url))
                    return;
            }
        }
        m_Status = kStatusError;
        ReportError("Player failed to load \"%s\"", urlText.c_str());
        return;
    }
    m_FailedLoadTracksAttempts = 0;
    // Only a warning: preparation goes on, and a real failure shows up later in the item's status.
    if (!asset->IsPlayable())
        WarningString("Video may not be playable.");

    m_PlayerItem = media::PlayerItem::Create(asset);
    if (m_PlayerItem == nullptr)
    {
        ReportError("Player failed to create playback item for [%s]", urlText.c_str());
        return;
    }
    // The observers capture plain pointers and hold no ownership, so the tokens must be kept for
    // Close to remove them. A shared pointer to the item inside its own observer would keep the
    // item alive.
    media::PlayerItem* item = m_PlayerItem.get();
    m_StatusToken = m_PlayerItem->AddStatusObserver(
        [this, item] { ObserveValue("status", item, false, MediaObservationContext::Status); }, true);
    m_EndToken = m_PlayerItem->AddDidPlayToEndObserver([this] { PlayerReachedEnd(); });
    m_StallToken = m_PlayerItem->AddPlaybackStalledObserver([this] { HandleStallNotification(); });

    // Created without an item, so the observer is in place before ReplaceCurrentItem below makes
    // the item current. That change is what sets m_PlayerItemReady.
    m_Player = std::make_shared<media::Player>(nullptr);
    media::Player* player = m_Player.get();
    m_CurrentItemToken = m_Player->AddCurrentItemObserver(
        [this, player] {
            ObserveValue("currentItem", player, player->GetCurrentItem() == nullptr,
                         MediaObservationContext::CurrentItem);
        },
        true);
    m_Player->ReplaceCurrentItem(m_PlayerItem);
}

// --- observation and the output ------------------------------------------------------------------

void AVFoundationMediaLoader::ObserveValue(const std::string& keyPath, const void* object, bool newValueIsNull,
                                           MediaObservationContext context)
{
    // Readiness needs two events that may come in either order. The state from before the event is
    // kept so that only the event completing the pair queues ConfigureOutput; a later repeat finds
    // both flags set and queues nothing.
    const bool bothBefore = m_PlayerItemReady && m_AssetTracksReady;
    if (context == MediaObservationContext::Status)
    {
        // A status from an item other than the current m_PlayerItem is ignored.
        if (m_PlayerItem != nullptr && object == m_PlayerItem.get() && keyPath == "status")
        {
            const media::PlayerItemStatus status = m_PlayerItem->GetStatus();
            if (status == media::PlayerItemStatus::Failed)
            {
                const std::string description =
                    m_PlayerItem->GetError() ? m_PlayerItem->GetError()->localizedDescription : std::string();
                ReportError("Error decoding %s\n%s", URLText().c_str(), description.c_str());
            }
            else if (status == media::PlayerItemStatus::ReadyToPlay && !m_AssetTracksReady)
            {
                // Size, rate and duration are taken from the first video track, and only once per
                // opening. Without a video track m_AssetTracksReady stays false, so the loader
                // never becomes ready.
                const auto video = m_PlayerItem->GetAsset()->GetTracksWithMediaType(media::kMediaTypeVideo);
                if (!video.empty())
                {
                    const media::AssetTrack& track = video.front();
                    m_TrackSize[0] = track.naturalWidth;
                    m_TrackSize[1] = track.naturalHeight;
                    m_TimeScale = track.naturalTimeScale;
                    m_Duration = media::TimeSeconds(track.timeRange.duration);
                    m_FrameRate = track.nominalFrameRate;
                    // Alpha is assumed only for 'ap4h' (ProRes 4444) with a stated depth of 32;
                    // the same codec at depth 24 counts as opaque.
                    m_SourceHasAlpha = track.format.hasDepth &&
                                       track.format.mediaSubType == media::FourCC('a', 'p', '4', 'h') &&
                                       track.format.depth == 32;
                    m_AssetTracksReady = true;
                    // Repeats m_AssetTracksReady in a form that
                    // ShouldWaitForLoadingOfRequestedResource can load without taking part in the
                    // main thread's state.
                    m_TracksKnown = true;
                }
                else
                    ReportError("No video tracks found in %s", URLText().c_str());
            }
        }
    }
    else if (context == MediaObservationContext::CurrentItem)
    {
        if (!newValueIsNull)
            m_PlayerItemReady = true;
    }
    if (m_PlayerItemReady && !bothBefore && m_AssetTracksReady)
        OnMain([this] { ConfigureOutput(); });
}

void AVFoundationMediaLoader::ConfigureOutput()
{
    // Close may have run between the queuing and this call, which leaves no item; an output that
    // exists means the work is already done.
    if (m_VideoOutput != nullptr || m_PlayerItem == nullptr)
        return;
    // The kit's frames live in CPU memory that either API takes; the choice
    // only stands for the compatibility the output is asked for.
    (void)RendersWithMetal();
    m_VideoOutput = media::VideoOutput::Create(media::kPixelFormat32BGRA);
    if (m_VideoOutput == nullptr)
    {
        ReportError("Player failed to create video output.");
        return;
    }
    m_PlayerItem->AddOutput(m_VideoOutput);
    ConfigureAudioOutput();
    // Only the first video track stays enabled, the others are switched off.
    bool firstVideo = true;
    for (media::PlayerItemTrack& track : m_PlayerItem->GetTracks())
    {
        if (track.assetTrack.mediaType != media::kMediaTypeVideo)
            continue;
        track.enabled = firstVideo;
        firstVideo = false;
    }
    // Set before the callback, so the owner can already call methods that need IsReady, such as
    // SetLoop, from inside it.
    m_PlayerReady = true;
    if (m_ReadyCallback != nullptr)
        m_ReadyCallback(m_ReadyCallbackTarget);
    // Carries out a Play that came before the output was ready. Close clears the flag, so closing
    // from the callback starts nothing.
    if (m_ShouldStartPlaying)
        Play();
}

// Decides for each audio track whether it is off, goes through a tap to an audio source, or plays
// directly. No audio tracks counts as success. A tap that cannot be made ends the work before the
// mix is installed; ConfigureOutput does not look at the result, so the video still becomes ready.
bool AVFoundationMediaLoader::ConfigureAudioOutput()
{
    const auto audioTracks = m_Asset->GetTracksWithMediaType(media::kMediaTypeAudio);
    if (audioTracks.empty())
        return true;
    // The shared list serves when there is no playback object to take entries from.
    static VideoAudioTrackEntries s_NoEntries(kMemVideo);
    VideoAudioTrackEntries& entries = m_PlayerPriv != nullptr && m_PlayerPriv->playback != nullptr
                                          ? m_PlayerPriv->playback->m_AudioTracks
                                          : s_NoEntries;
    // One slot per audio track, null where the track has no tap. GetNumAudioTracks reports this
    // size, so it counts tracks and not taps.
    m_AudioTaps.resize(audioTracks.size());
    auto mix = std::make_shared<media::AudioMix>();
    bool playsDirectly = false;
    for (uint32_t i = 0; i < audioTracks.size(); ++i)
    {
        const bool enabled = IsTrackOutputEnabled(entries, i);
        // Matched by track ID, because the item's list also holds other kinds of track and its
        // positions need not agree with `i`.
        for (media::PlayerItemTrack& itemTrack : m_PlayerItem->GetTracks())
            if (itemTrack.assetTrack.trackID == audioTracks[i].trackID &&
                itemTrack.assetTrack.mediaType == media::kMediaTypeAudio)
                itemTrack.enabled = enabled;
        if (enabled && HasTrackAudioSource(entries, i))
        {
            // The clamps keep the narrowing casts in range: a channel count of -1 becomes 0 and
            // 70000 becomes 65535.
            ConfigureTrackAudioOutput(entries, i, uint16_t(std::clamp(audioTracks[i].channelCount, 0, 0xFFFF)),
                                      uint32_t(std::max(audioTracks[i].sampleRate, 0)));
            auto tap = media::AudioProcessingTap::Create(MakeVideoAudioTapCallbacks(m_PlayerPriv),
                                                         media::kAudioTapCreationFlagPostEffects);
            if (tap == nullptr)
                return false;
            m_AudioTaps[i] = tap;
            // All taps are created with the same callbacks and owner, so the index in the storage
            // is what tells them apart.
            if (auto* storage = static_cast<VideoAudioTapStorage*>(tap->GetStorage()))
                storage->trackIndex = uint16_t(i);
            media::AudioMixInputParameters parameters;
            parameters.trackID = audioTracks[i].trackID;
            parameters.audioTapProcessor = tap;
            mix->inputParameters.push_back(parameters);
        }
        else if (enabled)
            playsDirectly = true;
    }
    // Sized by all audio tracks so that a track number can index it directly: with three tracks of
    // which only track 2 plays directly, there are still three entries.
    if (playsDirectly)
        m_DirectAudioInfos.resize_initialized(audioTracks.size(), DirectAudioInfo());
    m_PlayerItem->SetAudioMix(mix);
    return true;
}

// Forgets the owner and flags every tap as stopped. The taps are reached through the item's mix,
// so this has to come before Close, which drops the item.
void AVFoundationMediaLoader::StopOutput()
{
    m_PlayerPriv = nullptr;
    if (m_PlayerItem == nullptr || m_PlayerItem->GetAudioMix() == nullptr)
        return;
    for (const media::AudioMixInputParameters& parameters : m_PlayerItem->GetAudioMix()->inputParameters)
        if (parameters.audioTapProcessor != nullptr)
            if (auto* storage = static_cast<VideoAudioTapStorage*>(parameters.audioTapProcessor->GetStorage()))
                storage->stopped.store(true, std::memory_order_release);
}

// --- the custom scheme ---------------------------------------------------------------------------

bool AVFoundationMediaLoader::ShouldWaitForLoadingOfRequestedResource(
    media::ResourceLoader&, const std::shared_ptr<media::ResourceLoadingRequest>& request)
{
    // Shares its mutex with DestroyDataProvider, so the provider cannot be destroyed while a
    // request is being answered. False means that this delegate will not serve the request.
    std::lock_guard lock(m_ProviderMutex);
    if (m_DataProvider == nullptr || request == nullptr)
        return false;
    return AnswerVideoDataRequest(*m_DataProvider, *request, m_TracksKnown.load());
}

void AVFoundationMediaLoader::DestroyDataProvider()
{
    std::lock_guard lock(m_ProviderMutex);
    // Makes repeated calls harmless, as when Close runs again from the destructor.
    if (m_DataProvider == nullptr)
        return;
    m_DataProvider->~VideoDataFileProvider();
    OMBRA_FREE(kMemVideo, m_DataProvider);
    m_DataProvider = nullptr;
}

// --- the end, stalls and errors ------------------------------------------------------------------

void AVFoundationMediaLoader::PlayerReachedEnd()
{
    // The rewind happens here at once and the callback follows from the main queue, so a looping
    // movie reports its end on every pass.
    if (m_Looping && m_PlayerItem != nullptr)
        m_PlayerItem->SeekToTime(media::TimeZero());
    OnMain([this] {
        // Tested inside the task, since Close may clear the callback while the task is waiting.
        if (m_ReachedEndCallback != nullptr)
            m_ReachedEndCallback(m_ReachedEndCallbackTarget);
    });
}

void AVFoundationMediaLoader::HandleStallNotification()
{
    const media::Time now = m_PlayerItem != nullptr ? m_PlayerItem->GetCurrentTime() : media::TimeZero();
    WarningStringFormat(kStallWarning, media::TimeSeconds(now));
    // Seeks to the position the item is already at, with zero tolerance, so the picture does not
    // jump to a neighbouring frame.
    if (m_Player != nullptr)
        m_Player->SeekToTime(now, media::TimeZero(), media::TimeZero());
}

// Formats the message and hands it to the owner's error callback. It does not touch m_Status;
// callers that need the error status set it themselves.
void AVFoundationMediaLoader::ReportError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The text is formatted twice, first to measure and then to write. The first pass uses up its
    // argument list, hence the copy.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size_t(std::max(length, 0)), '\0');
    // The extra byte is the string's own terminator. If measuring failed, the length is 0 and the
    // message is empty.
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);

    auto deliver = [this, text] {
        if (m_ErrorCallback != nullptr)
            m_ErrorCallback(m_ErrorCallbackTarget, core::string(text.c_str(), kMemVideo));
    };
    // On the main thread the callback runs before this function returns; elsewhere it is queued
    // with its own copy of the text.
    if (CurrentThread::IsMainThread())
        deliver();
    else
        OnMain(deliver);
}

// --- callbacks and playback ----------------------------------------------------------------------

void AVFoundationMediaLoader::SetErrorCallback(ErrorCallback callback, void* target)
{
    m_ErrorCallback = callback;
    m_ErrorCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReadyCallback(Callback callback, void* target)
{
    m_ReadyCallback = callback;
    m_ReadyCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReachedEndCallback(Callback callback, void* target)
{
    m_ReachedEndCallback = callback;
    m_ReachedEndCallbackTarget = target;
}

bool AVFoundationMediaLoader::IsReady() const
{
    return m_Player != nullptr && m_PlayerReady;
}

bool AVFoundationMediaLoader::IsPlaying() const
{
    // All three must hold: a rate of 0 set by the owner counts as not playing even though play was
    // requested.
    return IsReady() && m_Player->GetRate() != 0 && m_ShouldStartPlaying;
}

void AVFoundationMediaLoader::Play()
{
    if (IsReady())
    {
        // A stored rate of 0 would leave the player standing still, so Play falls back to normal
        // speed.
        if (m_PlaybackRate == 0)
            m_PlaybackRate = 1;
        m_Player->SetRate(m_PlaybackRate);
    }
    // Recorded even when not ready; ConfigureOutput calls Play again once it can take effect.
    m_ShouldStartPlaying = true;
}

void AVFoundationMediaLoader::Pause()
{
    if (m_Player != nullptr)
        m_Player->Pause();
    // Also cancels a Play that is still waiting for the output.
    m_ShouldStartPlaying = false;
}

void AVFoundationMediaLoader::Stop()
{
    if (IsReady())
    {
        m_Player->Pause();
        // Passing no callback replaces the stored one, so a seek still under way no longer reports
        // to its owner.
        SeekTo(0.0, nullptr, nullptr);
    }
    m_ShouldStartPlaying = false;
}

void AVFoundationMediaLoader::SeekTo(double seconds, Callback completion, void* target)
{
    // There is one callback slot, read only when the completion task runs, so a newer seek
    // replaces the callback of an older one. Without a player it is stored but not called.
    m_SeekCompletedCallback = completion;
    m_SeekCompletedCallbackTarget = target;
    if (m_Player == nullptr)
        return;
    std::weak_ptr<bool> alive = m_Alive;
    m_Player->SeekToTime(media::MakeTimeWithSeconds(seconds, m_TimeScale), media::TimeZero(), media::TimeZero(),
                         [this, alive](bool finished) {
                             // An interrupted seek reports nothing.
                             if (!finished)
                                 return;
                             // Checked before OnMain, because OnMain itself reads a member of the
                             // loader.
                             if (auto flag = alive.lock(); !flag || !*flag)
                                 return;
                             OnMain([this] {
                                 if (m_SeekCompletedCallback != nullptr)
                                     m_SeekCompletedCallback(m_SeekCompletedCallbackTarget);
                             });
                         });
}

bool AVFoundationMediaLoader::CanStep() const
{
    return m_PlayerItem != nullptr && m_PlayerItem->CanStepForward();
}

void AVFoundationMediaLoader::StepForwards()
{
    if (CanStep())
        m_PlayerItem->StepByCount(1);
}

void AVFoundationMediaLoader::SetPlaybackRate(float rate)
{
    // Kept for the next Play. It goes to the player only while playback is wanted, since a
    // non-zero rate would start a paused player.
    m_PlaybackRate = rate;
    if (IsReady() && m_ShouldStartPlaying)
        m_Player->SetRate(rate);
}

void AVFoundationMediaLoader::SetLoop(bool loop)
{
    // Ignored before the loader is ready, and Close turns looping off, so it has to be set after
    // each opening, for example from the ready callback.
    if (!IsReady())
        return;
    m_Looping = loop;
    // With no action at the end the player keeps its rate, and the rewind in PlayerReachedEnd
    // continues the movie; otherwise it pauses there.
    m_Player->SetActionAtItemEnd(loop ? media::ActionAtItemEnd::None : media::ActionAtItemEnd::Pause);
}

// --- properties ----------------------------------------------------------------------------------

double AVFoundationMediaLoader::GetFrameRate() const
{
    return m_AssetTracksReady ? m_FrameRate : 0;
}

double AVFoundationMediaLoader::GetDuration() const
{
    return m_AssetTracksReady ? m_Duration : 0;
}

uint32_t AVFoundationMediaLoader::GetWidth() const
{
    if (!m_AssetTracksReady)
        return 0;
    const uint32_t width = uint32_t(m_TrackSize[0]);
    // With split alpha, colour and alpha share the frame side by side, so a 1920 wide track is
    // reported as 960. The height is unaffected.
    return m_HasSplitAlpha ? width >> 1 : width;
}

uint32_t AVFoundationMediaLoader::GetHeight() const
{
    return m_AssetTracksReady ? uint32_t(m_TrackSize[1]) : 0;
}

int32_t AVFoundationMediaLoader::GetTimeScale() const
{
    // Until the tracks are known, callers get a fixed default scale.
    return m_AssetTracksReady ? m_TimeScale : kTimeScaleBeforeTracks;
}

int AVFoundationMediaLoader::GetPixelFormat() const
{
    // Split alpha gives 1 even before the tracks are known; otherwise 1 needs a source track with
    // alpha.
    if (m_HasSplitAlpha)
        return 1;
    return m_AssetTracksReady && m_SourceHasAlpha ? 1 : 0;
}

media::Time AVFoundationMediaLoader::GetCurrentCMTime() const
{
    if (!IsReady())
        return media::TimeZero();
    return m_PlayerItem != nullptr ? m_PlayerItem->GetCurrentTime() : media::Time{};
}

double AVFoundationMediaLoader::GetCurrentTime() const
{
    return media::TimeSeconds(GetCurrentCMTime());
}

// --- audio tracks --------------------------------------------------------------------------------

uint16_t AVFoundationMediaLoader::GetNumAudioTracks() const
{
    return uint16_t(m_AudioTaps.size());
}

core::string AVFoundationMediaLoader::GetAudioLanguageCode(uint32_t track) const
{
    // No asset or a track number out of range gives an empty string.
    if (m_Asset == nullptr)
        return core::string(kMemVideo);
    const auto tracks = m_Asset->GetTracksWithMediaType(media::kMediaTypeAudio);
    if (track >= tracks.size())
        return core::string(kMemVideo);
    return core::string(tracks[track].languageCode.c_str(), kMemVideo);
}

uint16_t AVFoundationMediaLoader::GetNumAudioChannels(uint32_t track) const
{
    if (m_Asset == nullptr)
        return 0;
    const auto tracks = m_Asset->GetTracksWithMediaType(media::kMediaTypeAudio);
    return track < tracks.size() ? uint16_t(std::clamp(tracks[track].channelCount, 0, 0xFFFF)) : 0;
}

void AVFoundationMediaLoader::SetDirectAudioVolume(float volume, uint32_t track)
{
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].volume == volume)
        return;
    m_DirectAudioInfos[track].volume = volume;
    // While muted, the volume is only stored: muting at 0.3, setting 0.5 and unmuting applies 0.5.
    if (m_DirectAudioInfos[track].mute == 0.0f)
        ApplyDirectAudioVolume(track, volume);
}

float AVFoundationMediaLoader::GetDirectAudioVolume(uint32_t track) const
{
    return track < m_DirectAudioInfos.size() ? m_DirectAudioInfos[track].volume : 0.0f;
}

void AVFoundationMediaLoader::SetDirectAudioMute(bool mute, uint32_t track)
{
    const float value = mute ? 1.0f : 0.0f;
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].mute == value)
        return;
    m_DirectAudioInfos[track].mute = value;
    // Muting applies 0 but leaves the stored volume, so GetDirectAudioVolume still returns the
    // value that unmuting restores.
    ApplyDirectAudioVolume(track, mute ? 0.0f : m_DirectAudioInfos[track].volume);
}

bool AVFoundationMediaLoader::GetDirectAudioMute(uint32_t track) const
{
    return track < m_DirectAudioInfos.size() && m_DirectAudioInfos[track].mute != 0.0f;
}

// Builds a new mix and does not edit the installed one. With inputs for tracks 1 and 2 and a
// change to track 2, input 1 is copied and input 2 is replaced by one with the new volume and the
// old tap.
void AVFoundationMediaLoader::ApplyDirectAudioVolume(uint32_t track, float volume)
{
    if (m_PlayerItem == nullptr || m_Asset == nullptr)
        return;
    const auto tracks = m_Asset->GetTracksWithMediaType(media::kMediaTypeAudio);
    if (track >= tracks.size())
        return;
    // The track's parameters change; the other tracks' inputs (their taps
    // among them) stay in the new mix.
    auto mix = std::make_shared<media::AudioMix>();
    media::AudioMixInputParameters parameters;
    parameters.trackID = tracks[track].trackID;
    if (const auto& current = m_PlayerItem->GetAudioMix())
        for (const media::AudioMixInputParameters& input : current->inputParameters)
        {
            if (input.trackID == parameters.trackID)
                parameters.audioTapProcessor = input.audioTapProcessor;
            else
                mix->inputParameters.push_back(input);
        }
    parameters.SetVolume(volume, media::TimeZero());
    mix->inputParameters.push_back(parameters);
    m_PlayerItem->SetAudioMix(mix);
}

// --- closing -------------------------------------------------------------------------------------

void AVFoundationMediaLoader::Close()
{
    if (m_Player != nullptr)
    {
        m_Player->Pause();
        if (m_Player->GetCurrentItem() != nullptr && m_StatusToken != 0)
            m_Player->GetCurrentItem()->RemoveStatusObserver(m_StatusToken);
        // Removed before the current item is replaced by null below, so that the change is not
        // reported to this loader.
        if (m_CurrentItemToken != 0)
            m_Player->RemoveCurrentItemObserver(m_CurrentItemToken);
    }
    if (m_PlayerItem != nullptr)
    {
        // The item may not have become current yet.
        m_PlayerItem->RemoveStatusObserver(m_StatusToken);
        m_PlayerItem->RemoveDidPlayToEndObserver(m_EndToken);
        m_PlayerItem->RemovePlaybackStalledObserver(m_StallToken);
    }
    m_StatusToken = m_EndToken = m_StallToken = m_CurrentItemToken = 0;
    // The asset may outlive this object in a pending load's completion, so it must not keep a
    // pointer to the loader.
    if (m_Asset != nullptr)
        m_Asset->GetResourceLoader().SetDelegate(nullptr);
    if (m_PlayerItem != nullptr && m_VideoOutput != nullptr)
        m_PlayerItem->RemoveOutput(m_VideoOutput);
    if (m_Player != nullptr)
        m_Player->ReplaceCurrentItem(nullptr);
    m_AudioTaps.clear();
    m_VideoOutput.reset();
    m_Asset.reset();
    // The player first: it stops its audio thread, which still holds the item.
    m_Player.reset();
    m_PlayerItem.reset();
    // Comes after the delegate is cleared; the mutex inside lets a request already being answered
    // finish first.
    DestroyDataProvider();
    m_TrackSize[0] = m_TrackSize[1] = 0;
    m_Duration = 0;
    m_SourceHasAlpha = false;
    m_PlayerReady = false;
    m_PlayerItemReady = false;
    m_AssetTracksReady = false;
    m_TracksKnown = false;
    m_FailedLoadTracksAttempts = 0;
    m_ShouldStartPlaying = false;
    // Erases an earlier error, which is why the failing open paths set theirs after Close.
    m_Status = kStatusNormal;
    m_Looping = false;
    m_ErrorCallback = nullptr;
    m_ReadyCallback = nullptr;
    m_ReachedEndCallback = nullptr;
    m_SeekCompletedCallback = nullptr;
    m_ErrorCallbackTarget = m_ReadyCallbackTarget = m_ReachedEndCallbackTarget = m_SeekCompletedCallbackTarget =
        nullptr;
    m_Initialized = false;
}
