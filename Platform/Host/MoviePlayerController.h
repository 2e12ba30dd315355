#pragma once
// MoviePlayerController: the platform's older movie player, over the media
// kit. Its view (a PlayerView on a background view) shows the movie; it
// tells about the movie through notifications of the default centre, with
// the controller as sender:
//   kMoviePlayerPlaybackDidFinishNotification   the movie ended (or failed to play)
//   kMoviePlayerDidExitFullscreenNotification   the full-screen mode was left
//   kMovieSourceTypeAvailableNotification       GetMovieSourceType is known
//   kMovieMediaTypesAvailableNotification       GetMovieMediaTypes is known
//   kMovieNaturalSizeAvailableNotification      GetNaturalSize is known
// PrepareToPlay loads the movie; the three "available" notifications follow
// on the main run loop once it is known (a movie that cannot be loaded has
// the unknown source type, or, in a file that is there, no media types).
// Play before that starts playing as soon as the movie is ready.
//
// Contract: main thread only.

#include <memory>
#include <string>

#include "Platform/Host/PlayerView.h"
#include "Platform/MediaKit/MediaKit.h"

namespace host
{

inline constexpr const char* kMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
inline constexpr const char* kMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
inline constexpr const char* kMovieSourceTypeAvailableNotification = "MPMovieSourceTypeAvailableNotification";
inline constexpr const char* kMovieMediaTypesAvailableNotification = "MPMovieMediaTypesAvailableNotification";
inline constexpr const char* kMovieNaturalSizeAvailableNotification = "MPMovieNaturalSizeAvailableNotification";

enum MovieSourceType : int
{
    kMovieSourceTypeUnknown = 0,
    kMovieSourceTypeFile = 1,
    kMovieSourceTypeStreaming = 2,
};

enum MovieMediaTypeMask : int
{
    kMovieMediaTypeMaskNone = 0,
    kMovieMediaTypeMaskVideo = 1,
    kMovieMediaTypeMaskAudio = 2,
};

enum MovieScalingMode : int
{
    kMovieScalingModeNone = 0,
    kMovieScalingModeAspectFit = 1,
    kMovieScalingModeAspectFill = 2,
    kMovieScalingModeFill = 3,
};

class MoviePlayerController : public std::enable_shared_from_this<MoviePlayerController>
{
public:
    // Null for an empty URL.
    static std::shared_ptr<MoviePlayerController> Create(const media::AssetURL& url);
    ~MoviePlayerController();
    MoviePlayerController(const MoviePlayerController&) = delete;
    MoviePlayerController& operator=(const MoviePlayerController&) = delete;

    // The background view, with the player's view filling it.
    View* GetView() const { return m_View.get(); }
    std::shared_ptr<View> GetViewShared() const { return m_View; }
    PlayerView* GetPlayerView() const { return m_PlayerView.get(); }
    void SetBackgroundColor(RGBA color) { m_PlayerView->SetBackgroundColor(color); }

    void PrepareToPlay();
    void Play();
    void Pause();
    // Pauses and goes back to the start.
    void Stop();
    bool IsPlaying() const { return m_Player != nullptr && m_Player->GetRate() != 0; }

    void SetControlStyle(int style) { m_ControlStyle = style; }
    int GetControlStyle() const { return m_ControlStyle; }
    void SetScalingMode(int mode);
    int GetScalingMode() const { return m_ScalingMode; }
    int GetMovieSourceType() const { return m_SourceType; }
    int GetMovieMediaTypes() const { return m_MediaTypes; }
    Size GetNaturalSize() const { return m_NaturalSize; }
    const std::shared_ptr<media::Player>& GetPlayer() const { return m_Player; }

    MoviePlayerController(const media::AssetURL& url, int);

private:
    void OnStatus();
    void Post(const char* name);

    media::AssetURL m_URL;
    std::shared_ptr<View> m_View;
    std::shared_ptr<PlayerView> m_PlayerView;
    std::shared_ptr<media::PlayerItem> m_Item;
    std::shared_ptr<media::Player> m_Player;
    media::ObserverToken m_StatusToken = 0;
    media::ObserverToken m_EndToken = 0;
    bool m_WantsPlay = false;
    int m_ControlStyle = 0;
    int m_ScalingMode = kMovieScalingModeAspectFit;
    int m_SourceType = kMovieSourceTypeUnknown;
    int m_MediaTypes = kMovieMediaTypeMaskNone;
    Size m_NaturalSize;
};

}  // namespace host
