#pragma once
// VideoPlayer: the shell's small video player over the media kit. It loads a
// movie from a URL, prepares an item and a player, then plays into a view
// (VideoPlayerView) or into a texture the engine draws: in the texture mode
// an asset reader decodes the frames in order and the video texture cache
// turns the frame that matches the player's clock into a GPU texture
// (CurFrameTexture, once per rendered frame). Its delegate hears of
// readiness, the end of the movie and errors.
//
// Readiness: the player's current item being set and the item's status
// becoming ready to play arrive in either order; whichever comes second
// makes the player ready and tells the delegate (again for every later such
// notification while both hold).
//
// Audio route changes come from the audio manager's device-change
// notification; after one, the next CurFrameTexture restarts a paused
// texture-mode player at rate 1, once.
//
// Errors print "[<category>]Error: <description>" (the failure reason on a
// line of its own when there is one) to standard output and reach the
// delegate; the player keeps its state (a failed preparation leaves it not
// ready, so the play calls return false).
//
// Contract: main thread only. The delegate is not owned and outlives the
// player's use of it (the full-screen playbacks own their player).

#include <cstdint>
#include <memory>

#include "Classes/Ombra/CVTextureCache.h"
#include "Platform/Host/Geometry.h"
#include "Platform/Host/PlayerView.h"
#include "Platform/MediaKit/MediaKit.h"

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void OnPlayerReady() = 0;
    virtual void OnPlayerDidFinishPlayingVideo() = 0;
    // Null when the error has only a text.
    virtual void OnPlayerError(const media::Error* error) = 0;
};

// A view that shows its player's frames (a player layer's view).
class VideoPlayerView : public host::PlayerView
{
public:
    using host::PlayerView::PlayerView;
    ~VideoPlayerView() override;
};

class VideoPlayer
{
public:
    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    void SetDelegate(VideoPlayerDelegate* delegate) { m_Delegate = delegate; }
    VideoPlayerDelegate* GetDelegate() const { return m_Delegate; }
    const std::shared_ptr<media::Player>& GetPlayer() const { return _player; }

    static bool CanPlayToTexture(const media::AssetURL& url);
    static bool CheckScalingModeAspectFill(host::Size videoSize, host::Size screenSize);

    bool ReadyToPlay() const { return _playerReady; }
    host::Size VideoSize() const { return _videoSize; }
    media::Time Duration() const { return _duration; }
    float DurationSeconds() const;
    bool IsPlaying() const;

    bool LoadVideo(const media::AssetURL& url);
    void PrepareAsset(const std::shared_ptr<media::Asset>& asset, const std::vector<std::string>& keys);
    bool PlayToView(VideoPlayerView* view);
    bool PlayToTexture();
    bool PlayVideoPlayer();
    void Pause();
    void Resume();
    void Rewind();
    void SeekTo(float seconds);
    void SeekToTimestamp(const media::Time& time);
    bool SetAudioVolume(float volume);
    // The native handle of the frame matching the player's clock, or 0.
    uintptr_t CurFrameTexture();
    void UnloadPlayer();

    // --- the notifications it receives ---
    void PlayerItemDidReachEnd();
    void AudioRouteChanged();
    void ReportError(const media::Error& error, const char* category);
    void ReportErrorWithString(const char* text, const char* category);

    // The process-wide flag set by any player that hears of a route change.
    static bool IsAudioRouteChanged();
    static void SetAudioRouteChanged(bool changed);

private:
    bool PlayWithPrepareBlock(const std::function<bool()>& prepare);
    bool PrepareReader();
    void ObserveStatus();
    void ObserveCurrentItem();
    void ReleaseReader();
    void CleanupPlayer();
    static void OnAudioConfigurationChanged(void* player, bool deviceChanged);

    VideoPlayerDelegate* m_Delegate = nullptr;
    std::shared_ptr<media::PlayerItem> _playerItem;
    std::shared_ptr<media::Player> _player;
    std::shared_ptr<media::AssetReader> _reader;
    std::shared_ptr<media::AssetReaderTrackOutput> _videoOut;
    std::shared_ptr<media::SampleBuffer> _cmSampleBuffer;
    CMVideoSampling _videoSampling;
    media::Time _duration = media::TimeZero();
    media::Time _curTime = media::TimeZero();
    media::Time _curFrameTimestamp = media::TimeZero();
    media::Time _lastFrameTimestamp = media::TimeZero();
    host::Size _videoSize;
    bool _playerReady = false;
    bool _assetReady = false;
    bool _itemReady = false;

    media::ObserverToken m_StatusToken = 0;
    media::ObserverToken m_EndToken = 0;
    media::ObserverToken m_CurrentItemToken = 0;
    bool m_ObservesRoute = false;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
