#pragma once
// The two full-screen movie players of the shell. Both pause the engine
// while the movie plays (OmbraPause 1) and resume it when the movie is over:
// MPVideoPlayback shows the host's movie player controller's view over the
// root view; AVKitVideoPlayback presents the host's player view controller,
// fed by a VideoPlayer, where the host offers that controller. A
// CancelOnTouchView over the movie finishes it on any touch that ends.
//
// Each class keeps a process-wide current instance (Current), which its
// cancel action and, for AVKit, the status-bar answer act on: Play makes
// the new playback current, Finish clears it. Finish may run several times
// (a notification, the cancel touch, the end of the playback): later runs
// find nothing to take away and resume nothing once the engine runs again.
// It holds the playback's lock, so a cancel touch and a notification that
// come together tear down once.
//
// Contract: main thread only; the movie starts on the next turn of the run
// loop after Play.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Classes/Ombra/Video/VideoPlayer.h"
#include "Classes/OmbraView.h"
#include "Classes/UI/OmbraViewControllers.h"
#include "Platform/Host/Foundation/NotificationCenter.h"
#include "Platform/Host/MoviePlayerController.h"
#include "Platform/Host/PlayerViewController.h"
#include "Platform/Host/View.h"

class CancelOnTouchView : public host::View, public OmbraViewLayoutListener
{
public:
    // The root view's bounds, clear; the block runs on every touch that ends.
    explicit CancelOnTouchView(std::function<void()> onTouch);

    void TouchesBegan(const host::TouchSet&, const host::Event&) override {}
    void TouchesMoved(const host::TouchSet&, const host::Event&) override {}
    void TouchesEnded(const host::TouchSet& touches, const host::Event& event) override;
    void TouchesCancelled(const host::TouchSet&, const host::Event&) override {}
    void OnOmbraUpdateViewLayout() override;

private:
    std::function<void()> m_OnTouch;
};

class MPVideoPlayback final : public OmbraViewControllerListener, public std::enable_shared_from_this<MPVideoPlayback>
{
public:
    // Pauses the engine and starts the movie on the next turn of the run
    // loop; the playback becomes the current one.
    static std::shared_ptr<MPVideoPlayback> InitAndPlay(const media::AssetURL& url, host::RGBA bgColor, int controls,
                                                        int scaling, bool cancelOnTouch);
    static MPVideoPlayback* Current();
    ~MPVideoPlayback() override;

    void ActuallyStartTheMovie(const media::AssetURL& url);
    void MoviePlayBackDidFinish();
    void MoviePlayBackSourceTypeAvailable();
    void MoviePlayBackMediaTypesAvailable();
    void MoviePlayBackNaturalSizeAvailable();
    void AudioRouteChanged();
    void ViewDidLayoutSubviews(const host::Notification&) override;
    void Finish();

    host::MoviePlayerController* GetMoviePlayer() const { return moviePlayer.get(); }
    CancelOnTouchView* GetCancelOnTouchView() const { return cancelOnTouchView.get(); }
    int GetScalingMode() const { return scalingMode; }

    MPVideoPlayback() = default;

private:
    void StopObserving();
    static void OnAudioConfigurationChanged(void* playback, bool deviceChanged);

    std::shared_ptr<host::MoviePlayerController> moviePlayer;
    std::shared_ptr<CancelOnTouchView> cancelOnTouchView;
    host::RGBA bgColor;
    int controlMode = 0;
    int scalingMode = host::kMovieScalingModeAspectFit;
    bool cancelOnTouch = false;

    std::recursive_mutex m_Lock;
    std::vector<host::NotificationCenter::Token> m_Observers;
    bool m_ObservesRoute = false;
    bool m_Listening = false;
};

class AVKitVideoPlayback final : public VideoPlayerDelegate,
                                 public host::ViewControllerTransitioningDelegate,
                                 public std::enable_shared_from_this<AVKitVideoPlayback>
{
public:
    // The class set-up (once): where the host offers the player view
    // controller, its orientations follow the root view controller and its
    // status bar hides with the current playback's controls.
    static void Initialize();
    // Whether the host offers the player view controller.
    static bool IsSupported();
    static std::shared_ptr<AVKitVideoPlayback> InitAndPlay(const media::AssetURL& url, host::RGBA bgColor,
                                                           bool showControls, const std::string& videoGravity,
                                                           bool cancelOnTouch);
    static AVKitVideoPlayback* Current();
    ~AVKitVideoPlayback() override;

    void SetAllowsPictureInPicturePlayback(bool allow);
    void ActuallyStartTheMovie(const media::AssetURL& url);
    void OnPlayerReady() override;
    void OnPlayerDidFinishPlayingVideo() override;
    void OnPlayerError(const media::Error* error) override;
    // A tap recogniser's state (3: ended).
    void HandleTap(int state);
    void AnimationControllerForDismissedController(host::ViewController& dismissed) override;
    void Finish();

    host::PlayerViewController* GetVideoViewController() const { return videoViewController.get(); }
    VideoPlayer* GetVideoPlayer() const { return videoPlayer.get(); }
    CancelOnTouchView* GetCancelOnTouchView() const { return cancelOnTouchView.get(); }

    AVKitVideoPlayback() = default;

private:
    std::shared_ptr<host::PlayerViewController> videoViewController;
    std::unique_ptr<VideoPlayer> videoPlayer;
    std::shared_ptr<CancelOnTouchView> cancelOnTouchView;
    host::RGBA bgColor;
    std::string videoGravity;
    bool showControls = true;
    bool cancelOnTouch = false;

    std::recursive_mutex m_Lock;
};
