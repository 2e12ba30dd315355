#pragma once
// AVFoundationMediaLoader: the platform half of the engine's video playback.
// It opens a movie (a file, a byte range of a file served through the
// "ombravideo" scheme by a VideoDataFileProvider, or a network URL), loads
// its keys, builds the player item and the player, learns the first video
// track's properties once the item is ready, attaches a video output the
// owner pulls decoded frames from (GetPlayerOutput), routes the audio tracks
// through taps into engine audio sources or directly to the device
// (VideoAudioTaps.h), and controls playback. It reaches its owner only
// through four callbacks.
//
// Contract:
// - Owner: the engine-side record PlayerPriv (VideoAudioTaps.h) given at
//   construction. The owner registers its callbacks before opening, pulls
//   frames from GetPlayerOutput, and calls StopOutput before it releases its
//   record: from then on the loader is terminated and every completion
//   still queued (key loading, seeks, the end, the output set-up, errors
//   reported off the main thread) does nothing.
// - Threads: main thread, except Open (a caller on another thread has the
//   asset made on the main queue, synchronously) and ReportError (any
//   thread: the callback runs on the main thread). Resource requests of the
//   custom scheme are answered on the kit's reading threads, one at a time.
// - States: closed (no asset) → loading (keys; a failed "tracks" load is
//   retried with a fresh asset up to four times) → prepared (item and
//   player) → ready (the item ready and current: the output is configured
//   once, on whichever of the two notifications completes the pair).
//   Status 2 marks a failed open or load.
// - Errors reach the owner through the error callback with the texts
//   "Player failed to load \"%s\"", "Player failed to create playback item
//   for [%s]", "Player failed to initialize with [%s]", "Error decoding
//   %s\n%s", "No video tracks found in %s" and "Player failed to create
//   video output."; "Video may not be playable." and the stall text are
//   warnings of the engine log without a callback.
// - Close keeps the playback rate, frame rate, time scale, split-alpha flag,
//   direct-audio entries and the owner record; everything else goes back
//   to its fresh value.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Classes/Ombra/Video/VideoAudioTaps.h"
#include "Classes/Ombra/Video/VideoDataProvider.h"
#include "Platform/MediaKit/MediaKit.h"
#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

struct DirectAudioInfo
{
    float volume = 1.0f;
    float mute = 0.0f;
};

enum class MediaObservationContext
{
    Status,
    CurrentItem,
    Other,
};

class AVFoundationMediaLoader final : public media::ResourceLoaderDelegate
{
public:
    using ErrorCallback = void (*)(void* target, const core::string& message);
    using Callback = void (*)(void* target);

    static constexpr int32_t kStatusNormal = 0;
    static constexpr int32_t kStatusError = 2;
    static constexpr int32_t kTimeScaleBeforeTracks = 1000000000;
    static constexpr int kMaxTracksReloads = 4;

    // initWithPlayerPriv:hasSplitAlpha:
    AVFoundationMediaLoader(PlayerPriv* playerPriv, bool hasSplitAlpha);
    ~AVFoundationMediaLoader() override;
    AVFoundationMediaLoader(const AVFoundationMediaLoader&) = delete;
    AVFoundationMediaLoader& operator=(const AVFoundationMediaLoader&) = delete;

    static bool SchemeSupported(const std::string& scheme);
    // The asset keys an open loads for the URL: "tracks" and "playable",
    // and "duration" too unless the scheme is http or https (in any case).
    static std::vector<std::string> KeysToLoad(const media::AssetURL& url);

    bool Open(const media::AssetURL& url);
    bool OpenWithFile(const core::string& path, int64_t offset, int64_t size);
    bool OpenWithURL(const core::string& url);
    void Close();

    void SetErrorCallback(ErrorCallback callback, void* target);
    void SetReadyCallback(Callback callback, void* target);
    void SetReachedEndCallback(Callback callback, void* target);

    bool IsReady() const;
    bool IsPlaying() const;
    bool IsTerminated() const { return m_PlayerPriv == nullptr; }
    void Play();
    void Pause();
    void Stop();
    void SeekTo(double seconds, Callback completion, void* target);
    bool CanStep() const;
    void StepForwards();
    void SetPlaybackRate(float rate);
    float GetPlaybackRate() const { return m_PlaybackRate; }
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Looping; }
    int32_t GetStatus() const { return m_Status; }
    void SetStatus(int32_t status) { m_Status = status; }

    double GetFrameRate() const;
    double GetDuration() const;
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    int32_t GetTimeScale() const;
    int GetPixelFormat() const;
    bool HasSplitAlpha() const { return m_HasSplitAlpha; }
    media::Time GetCurrentCMTime() const;
    double GetCurrentTime() const;
    const std::shared_ptr<media::VideoOutput>& GetPlayerOutput() const { return m_VideoOutput; }

    uint16_t GetNumAudioTracks() const;
    core::string GetAudioLanguageCode(uint32_t track) const;
    uint16_t GetNumAudioChannels(uint32_t track) const;
    void SetDirectAudioVolume(float volume, uint32_t track);
    float GetDirectAudioVolume(uint32_t track) const;
    void SetDirectAudioMute(bool mute, uint32_t track);
    bool GetDirectAudioMute(uint32_t track) const;

    // --- what the kit calls ---
    void Prepare(const std::shared_ptr<media::Asset>& asset, const std::vector<std::string>& keys);
    // `newValueIsNull`: the change's new value is the null object.
    void ObserveValue(const std::string& keyPath, const void* object, bool newValueIsNull,
                      MediaObservationContext context);
    bool ShouldWaitForLoadingOfRequestedResource(
        media::ResourceLoader& loader, const std::shared_ptr<media::ResourceLoadingRequest>& request) override;
    void DidCancelLoadingRequest(media::ResourceLoader&, const std::shared_ptr<media::ResourceLoadingRequest>&) override
    {
    }
    void OutputMediaDataWillChange() {}
    void PlayerReachedEnd();
    void HandleStallNotification();
    void ConfigureOutput();
    bool ConfigureAudioOutput();
    void StopOutput();
    // printf-style; any thread.
    void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // --- what the tests look at ---
    const std::shared_ptr<media::Asset>& GetAsset() const { return m_Asset; }
    const std::shared_ptr<media::PlayerItem>& GetPlayerItem() const { return m_PlayerItem; }
    const std::shared_ptr<media::Player>& GetPlayer() const { return m_Player; }
    const VideoDataProvider* GetDataProvider() const { return m_DataProvider; }
    const std::vector<std::shared_ptr<media::AudioProcessingTap>>& GetAudioTaps() const { return m_AudioTaps; }
    const dynamic_array<DirectAudioInfo>& GetDirectAudioInfos() const { return m_DirectAudioInfos; }
    int32_t GetFailedLoadTracksAttempts() const { return m_FailedLoadTracksAttempts; }
    bool IsInitialized() const { return m_Initialized; }
    bool ShouldStartPlaying() const { return m_ShouldStartPlaying; }

private:
    void ApplyDirectAudioVolume(uint32_t track, float volume);
    void DestroyDataProvider();
    // Runs the task on the main queue unless the loader went or terminated.
    void OnMain(std::function<void()> task);
    std::string URLText() const;

    std::shared_ptr<media::Asset> m_Asset;
    std::shared_ptr<media::PlayerItem> m_PlayerItem;
    std::shared_ptr<media::Player> m_Player;
    std::shared_ptr<media::VideoOutput> m_VideoOutput;
    VideoDataFileProvider* m_DataProvider = nullptr;  // label "Video"
    // One slot per audio track (a std::vector: the slots own their taps).
    std::vector<std::shared_ptr<media::AudioProcessingTap>> m_AudioTaps;
    dynamic_array<DirectAudioInfo> m_DirectAudioInfos = dynamic_array<DirectAudioInfo>(kMemVideo);
    bool m_Initialized = false;
    bool m_PlayerReady = false;
    bool m_PlayerItemReady = false;
    bool m_AssetTracksReady = false;
    int32_t m_FailedLoadTracksAttempts = 0;
    bool m_ShouldStartPlaying = false;
    double m_TrackSize[2] = {0, 0};
    int32_t m_TimeScale = 0;
    double m_Duration = 0;
    float m_PlaybackRate = 0;
    double m_FrameRate = 0;
    bool m_SourceHasAlpha = false;
    bool m_HasSplitAlpha = false;
    int32_t m_Status = kStatusNormal;
    ErrorCallback m_ErrorCallback = nullptr;
    Callback m_ReadyCallback = nullptr;
    Callback m_ReachedEndCallback = nullptr;
    Callback m_SeekCompletedCallback = nullptr;
    void* m_ErrorCallbackTarget = nullptr;
    void* m_ReadyCallbackTarget = nullptr;
    void* m_ReachedEndCallbackTarget = nullptr;
    void* m_SeekCompletedCallbackTarget = nullptr;
    bool m_Looping = false;
    PlayerPriv* m_PlayerPriv = nullptr;

    media::ObserverToken m_StatusToken = 0;
    media::ObserverToken m_EndToken = 0;
    media::ObserverToken m_StallToken = 0;
    media::ObserverToken m_CurrentItemToken = 0;
    // Requests of the custom scheme come from several kit threads; the
    // provider reads one at a time.
    std::mutex m_ProviderMutex;
    // m_AssetTracksReady as the resource-loading threads read it.
    std::atomic<bool> m_TracksKnown{false};
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
