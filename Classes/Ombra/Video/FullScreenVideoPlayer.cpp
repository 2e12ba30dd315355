/*
 * Plays one movie over the engine's view, through either a movie player controller
 * (MPVideoPlayback) or a player view controller fed by a VideoPlayer (AVKitVideoPlayback).
 * InitAndPlay pauses the engine, stores the settings, makes the new playback the current one and
 * queues the real start on the main run loop. From there notifications or delegate calls drive the
 * playback. A normal end, an error, a cancelling touch and destruction lead to Finish, which takes
 * the views down, gives up the current slot and resumes the engine. Finish can run more than once
 * on the same object.
 */
#include "Classes/Ombra/Video/FullScreenVideoPlayer.h"

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/OmbraAppController.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"

namespace
{
// Strong references: they keep a playback alive when the caller drops the pointer InitAndPlay
// returned. Finish clears the slot only if it still holds that same playback.
std::shared_ptr<MPVideoPlayback> s_CurrentMP;
std::shared_ptr<AVKitVideoPlayback> s_CurrentAVKit;
// Stays false while the player view controller is unavailable, so a later Initialize tries again.
bool s_AVKitSetUp = false;

host::View* ControllerRootView()
{
    OmbraAppController* controller = GetAppController();
    return controller != nullptr ? controller->GetRootView() : nullptr;
}

// An empty rectangle when there is no controller or no root view, so callers can size views
// without a check of their own.
host::Rect RootBounds()
{
    host::View* root = ControllerRootView();
    return root != nullptr ? root->GetBounds() : host::Rect{};
}

host::ViewController* TopMost()
{
    OmbraAppController* controller = GetAppController();
    return controller != nullptr ? controller->TopMostController() : nullptr;
}

// Checks first because Finish calls this on each run: after an explicit Finish has resumed the
// engine, the one from the destructor finds it running and does nothing.
void ResumeEngineIfPaused()
{
    if (OmbraIsPaused())
        OmbraPause(0);
}
}  // namespace

// --- CancelOnTouchView -----------------------------------------------------------------------

CancelOnTouchView::CancelOnTouchView(std::function<void()> onTouch)
    : host::View(RootBounds()), m_OnTouch(std::move(onTouch))
{
}

void CancelOnTouchView::TouchesEnded(const host::TouchSet&, const host::Event&)
{
    if (m_OnTouch)
        m_OnTouch();
}

// Subviews get the same rectangle as this view. In the movie player's case the player's view is
// one of them, so it follows the root view's new size too.
void CancelOnTouchView::OnOmbraUpdateViewLayout()
{
    const host::Rect bounds = RootBounds();
    SetFrame(bounds);
    for (const std::shared_ptr<host::View>& subview : GetSubviews())
        subview->SetFrame(bounds);
}

// --- MPVideoPlayback -------------------------------------------------------------------------

std::shared_ptr<MPVideoPlayback> MPVideoPlayback::InitAndPlay(const media::AssetURL& url, host::RGBA bgColor,
                                                              int controls, int scaling, bool cancelOnTouch)
{
    auto playback = std::make_shared<MPVideoPlayback>();
    OmbraPause(1);
    playback->bgColor = bgColor;
    playback->controlMode = controls;
    playback->scalingMode = scaling;
    playback->cancelOnTouch = cancelOnTouch;
    // The listener is registered by raw pointer. m_Listening records that, so Finish unregisters
    // exactly once, at the latest from the destructor.
    OmbraRegisterViewControllerListener(playback.get());
    playback->m_Listening = true;
    s_CurrentMP = playback;
    // The queued start holds only a weak reference: if the last owner lets go before it runs, no
    // movie is started and the task does not prolong the object's life.
    std::weak_ptr<MPVideoPlayback> weak = playback;
    host::RunLoop::Main().PerformAfterDelay(0, [weak, url] {
        if (auto self = weak.lock())
            self->ActuallyStartTheMovie(url);
    });
    return playback;
}

MPVideoPlayback* MPVideoPlayback::Current()
{
    return s_CurrentMP.get();
}

MPVideoPlayback::~MPVideoPlayback()
{
    Finish();
}

void MPVideoPlayback::ActuallyStartTheMovie(const media::AssetURL& url)
{
    // 1. The movie player, when one can be made.
    moviePlayer = host::MoviePlayerController::Create(url);
    if (moviePlayer == nullptr)
        return;
    // 2. Its look and modes.
    moviePlayer->SetBackgroundColor(bgColor);
    moviePlayer->PrepareToPlay();
    moviePlayer->SetControlStyle(controlMode);
    moviePlayer->SetScalingMode(scalingMode);
    // 3. What it tells, and the audio route.
    host::NotificationCenter& center = host::NotificationCenter::Default();
    std::weak_ptr<MPVideoPlayback> weak = weak_from_this();
    // Each observer is bound to this movie player as the sender. The locked pointer keeps the
    // playback alive while the handler runs, which matters because Finish may clear the current
    // slot.
    const auto observe = [&](const char* name, void (MPVideoPlayback::*handler)()) {
        m_Observers.push_back(center.AddObserver(name, moviePlayer.get(), [weak, handler](const host::Notification&) {
            if (auto self = weak.lock())
                ((*self).*handler)();
        }));
    };
    observe(host::kMoviePlayerPlaybackDidFinishNotification, &MPVideoPlayback::MoviePlayBackDidFinish);
    observe(host::kMoviePlayerDidExitFullscreenNotification, &MPVideoPlayback::MoviePlayBackDidFinish);
    observe(host::kMovieSourceTypeAvailableNotification, &MPVideoPlayback::MoviePlayBackSourceTypeAvailable);
    observe(host::kMovieMediaTypesAvailableNotification, &MPVideoPlayback::MoviePlayBackMediaTypesAvailable);
    observe(host::kMovieNaturalSizeAvailableNotification, &MPVideoPlayback::MoviePlayBackNaturalSizeAvailable);
    // Registered with a plain pointer to this object, so it has to be unregistered before the
    // object goes. m_ObservesRoute tells StopObserving whether there is anything to unregister.
    GetGlobalCallbacks().audioConfigurationChanged.Register(&MPVideoPlayback::OnAudioConfigurationChanged, this);
    m_ObservesRoute = true;
    // 4. Over the whole root view, 5. inside the cancel view when asked.
    host::View* root = ControllerRootView();
    moviePlayer->GetView()->SetFrame(RootBounds());
    if (cancelOnTouch)
    {
        // The touch looks up the current playback instead of capturing this one, so a touch that
        // arrives after the slot was cleared does nothing.
        cancelOnTouchView = host::View::Make<CancelOnTouchView>([] {
            if (MPVideoPlayback* current = MPVideoPlayback::Current())
                current->Finish();
        });
        // The player's view sits inside the cancel view, and only the cancel view is added to the
        // root. Finish therefore detaches both.
        cancelOnTouchView->AddSubview(moviePlayer->GetViewShared());
        if (root != nullptr)
            root->AddSubview(cancelOnTouchView);
    }
    else if (root != nullptr)
    {
        root->AddSubview(moviePlayer->GetViewShared());
    }
    moviePlayer->Play();
}

void MPVideoPlayback::MoviePlayBackDidFinish()
{
    Finish();
}

// Ends the playback when the source type turns out to be unknown; a known type lets it go on.
void MPVideoPlayback::MoviePlayBackSourceTypeAvailable()
{
    if (moviePlayer != nullptr && moviePlayer->GetMovieSourceType() == host::kMovieSourceTypeUnknown)
        Finish();
}

void MPVideoPlayback::MoviePlayBackMediaTypesAvailable()
{
    if (moviePlayer != nullptr && moviePlayer->GetMovieMediaTypes() == host::kMovieMediaTypeMaskNone)
        Finish();
}

// The natural size is known only now, so the choice of scaling waits for this notification. Only
// aspect fit is switched to aspect fill; another mode passed to InitAndPlay stays as it was.
void MPVideoPlayback::MoviePlayBackNaturalSizeAvailable()
{
    if (moviePlayer == nullptr)
        return;
    if (VideoPlayer::CheckScalingModeAspectFill(moviePlayer->GetNaturalSize(), RootBounds().size) &&
        moviePlayer->GetScalingMode() == host::kMovieScalingModeAspectFit)
        moviePlayer->SetScalingMode(host::kMovieScalingModeAspectFill);
}

void MPVideoPlayback::AudioRouteChanged()
{
    // A route change pauses the movie; it goes on.
    if (moviePlayer != nullptr)
        moviePlayer->Play();
}

// Static, as the global callback list takes a function and a user pointer; the pointer is the
// playback given at registration. Changes that don't concern the device are ignored.
void MPVideoPlayback::OnAudioConfigurationChanged(void* playback, bool deviceChanged)
{
    if (deviceChanged)
        static_cast<MPVideoPlayback*>(playback)->AudioRouteChanged();
}

void MPVideoPlayback::ViewDidLayoutSubviews(const host::Notification&)
{
    if (moviePlayer != nullptr)
        moviePlayer->GetView()->SetFrame(RootBounds());
}

// Can be called again without harm: the token list is emptied and the route flag cleared, so a
// second call removes nothing.
void MPVideoPlayback::StopObserving()
{
    for (host::NotificationCenter::Token token : m_Observers)
        host::NotificationCenter::Default().RemoveObserver(token);
    m_Observers.clear();
    if (m_ObservesRoute)
        GetGlobalCallbacks().audioConfigurationChanged.Unregister(&MPVideoPlayback::OnAudioConfigurationChanged, this);
    m_ObservesRoute = false;
}

void MPVideoPlayback::Finish()
{
    // Kept alive to the end: clearing the current instance may drop the last reference.
    std::shared_ptr<MPVideoPlayback> self = weak_from_this().lock();
    // Declared after self, so it is released first: the mutex is a member and must still exist
    // when it is unlocked. In the destructor self is null, since no shared owner is left.
    std::lock_guard lock(m_Lock);
    if (moviePlayer != nullptr)
    {
        // Observers go before Pause and Stop, so notifications sent by the stopping player do not
        // lead back into Finish while m_Lock is held.
        StopObserving();
        moviePlayer->GetView()->RemoveFromSuperview();
        if (cancelOnTouchView != nullptr)
            cancelOnTouchView->RemoveFromSuperview();
        cancelOnTouchView.reset();
        moviePlayer->Pause();
        moviePlayer->Stop();
        moviePlayer.reset();
    }
    if (m_Listening)
    {
        OmbraUnregisterViewControllerListener(this);
        m_Listening = false;
    }
    // A newer playback may already hold the slot; then it is left alone.
    if (s_CurrentMP.get() == this)
        s_CurrentMP.reset();
    ResumeEngineIfPaused();
}

// --- AVKitVideoPlayback ----------------------------------------------------------------------

void AVKitVideoPlayback::Initialize()
{
    // The sources below are installed once per process. They capture nothing and look up the
    // current state on each call, so they serve later playbacks as well.
    if (s_AVKitSetUp || !host::PlayerViewController::IsAvailable())
        return;
    s_AVKitSetUp = true;
    host::PlayerViewController::SetOrientationsSource([] {
        host::ViewController* root = OmbraGetRootViewController();
        return root != nullptr ? root->SupportedInterfaceOrientations() : uint32_t(host::kOrientationMaskAll);
    });
    host::PlayerViewController::SetStatusBarHiddenSource([] {
        AVKitVideoPlayback* current = AVKitVideoPlayback::Current();
        host::PlayerViewController* controller = current != nullptr ? current->GetVideoViewController() : nullptr;
        // Hidden without a current controller or when it shows no controls. For example, a
        // playback started with showControls true returns false here, so the bar stays visible.
        return controller == nullptr || !controller->ShowsPlaybackControls();
    });
}

bool AVKitVideoPlayback::IsSupported()
{
    Initialize();
    return host::PlayerViewController::IsAvailable();
}

std::shared_ptr<AVKitVideoPlayback> AVKitVideoPlayback::InitAndPlay(const media::AssetURL& url, host::RGBA bgColor,
                                                                    bool showControls, const std::string& videoGravity,
                                                                    bool cancelOnTouch)
{
    Initialize();
    auto playback = std::make_shared<AVKitVideoPlayback>();
    OmbraPause(1);
    playback->bgColor = bgColor;
    playback->showControls = showControls;
    playback->videoGravity = videoGravity;
    playback->cancelOnTouch = cancelOnTouch;
    s_CurrentAVKit = playback;
    std::weak_ptr<AVKitVideoPlayback> weak = playback;
    host::RunLoop::Main().PerformAfterDelay(0, [weak, url] {
        if (auto self = weak.lock())
            self->ActuallyStartTheMovie(url);
    });
    return playback;
}

AVKitVideoPlayback* AVKitVideoPlayback::Current()
{
    return s_CurrentAVKit.get();
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    Finish();
}

// Has an effect only while the controller exists. The start itself passes false, so a call made
// before it leaves no trace.
void AVKitVideoPlayback::SetAllowsPictureInPicturePlayback(bool allow)
{
    if (videoViewController != nullptr)
        videoViewController->SetAllowsPictureInPicturePlayback(allow);
}

void AVKitVideoPlayback::ActuallyStartTheMovie(const media::AssetURL& url)
{
    // 1. The player view controller; without one (the host withdrew it)
    // there is no movie, and the engine goes on.
    videoViewController = host::PlayerViewController::Create();
    if (videoViewController == nullptr)
    {
        Finish();
        return;
    }
    videoViewController->SetShowsPlaybackControls(showControls);
    videoViewController->GetPlayerView()->SetBackgroundColor(bgColor);
    videoViewController->SetVideoGravity(videoGravity);
    videoViewController->SetTransitioningDelegate(this);
    SetAllowsPictureInPicturePlayback(false);
    // 2. The cancel view over it.
    if (cancelOnTouch)
    {
        cancelOnTouchView = host::View::Make<CancelOnTouchView>([] {
            if (AVKitVideoPlayback* current = AVKitVideoPlayback::Current())
                current->Finish();
        });
        // The reverse of the movie player's nesting: here the cancel view lies inside the
        // controller's view, on top of it.
        videoViewController->GetView()->AddSubview(cancelOnTouchView);
    }
    // 3. The video player loads the movie.
    videoPlayer = std::make_unique<VideoPlayer>();
    // The delegate is set before loading, so that ready and error reports reach this object.
    videoPlayer->SetDelegate(this);
    videoPlayer->LoadVideo(url);
}

void AVKitVideoPlayback::OnPlayerReady()
{
    // Finish resets both members, so a ready report that comes after it is ignored.
    if (videoViewController == nullptr || videoPlayer == nullptr)
        return;
    videoViewController->SetPlayer(videoPlayer->GetPlayer());
    if (VideoPlayer::CheckScalingModeAspectFill(videoPlayer->VideoSize(), RootBounds().size) &&
        videoViewController->GetVideoGravity() == host::kVideoGravityResizeAspect)
        videoViewController->SetVideoGravity(host::kVideoGravityResizeAspectFill);
    videoPlayer->PlayVideoPlayer();
    host::ViewController* top = TopMost();
    // Presents only if the controller is neither on top nor on its way there, so a repeated ready
    // report does not present it twice.
    if (top != nullptr && top != videoViewController.get() && !videoViewController->IsBeingPresented())
        top->PresentViewController(videoViewController, false);
}

void AVKitVideoPlayback::OnPlayerDidFinishPlayingVideo()
{
    Finish();
}

void AVKitVideoPlayback::OnPlayerError(const media::Error*)
{
    Finish();
}

// Only state 3 ends the movie, and only if the playback was started with cancelOnTouch; other
// states are ignored.
void AVKitVideoPlayback::HandleTap(int state)
{
    if (cancelOnTouch && state == 3)
        Finish();
}

// Used purely as a signal that a controller is being dismissed; no animation is supplied. The
// address check ignores other controllers.
void AVKitVideoPlayback::AnimationControllerForDismissedController(host::ViewController& dismissed)
{
    if (&dismissed == videoViewController.get())
        Finish();
}

// Each step checks its own member, so this also works after a failed start, before the queued
// start has run, or a second time from the destructor.
void AVKitVideoPlayback::Finish()
{
    std::shared_ptr<AVKitVideoPlayback> self = weak_from_this().lock();
    std::lock_guard lock(m_Lock);
    host::ViewController* top = TopMost();
    // Dismisses only when the controller is on top and not already leaving. A dismissal begun
    // elsewhere arrives through the transitioning delegate and must not be started again.
    if (videoViewController != nullptr && top == videoViewController.get() && !videoViewController->IsBeingDismissed())
        top->DismissViewController(false);
    if (cancelOnTouchView != nullptr)
        cancelOnTouchView->RemoveFromSuperview();
    if (videoPlayer != nullptr)
        videoPlayer->UnloadPlayer();
    cancelOnTouchView.reset();
    videoPlayer.reset();
    // The controller holds this object as its delegate and may be kept alive by others, so the
    // link is cut before the reference is dropped.
    if (videoViewController != nullptr)
        videoViewController->SetTransitioningDelegate(nullptr);
    videoViewController.reset();
    if (s_CurrentAVKit.get() == this)
        s_CurrentAVKit.reset();
    ResumeEngineIfPaused();
}
