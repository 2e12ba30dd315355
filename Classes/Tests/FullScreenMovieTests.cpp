// The full-screen movie players in a headless run of the shell: the engine
// pauses while a movie plays and resumes after, aspect fill for a movie of
// the screen's shape, the cancel view's touches, movies that cannot play,
// and the player view controller's dismissal.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Ombra/Video/FullScreenVideoPlayer.h"
#include "Classes/OmbraAppController.h"
#include "Classes/Tests/ShellTestSupport.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/MediaKit/TestMovies.h"

namespace fullscreen_movie_tests
{
using namespace media::testmovies;
using shell_test::RunShell;
using shell_test::ShellBundle;

media::AssetURL Movie(const char* file)
{
    return media::AssetURL::FileURL(std::string(OMBRA_TEST_MOVIES) + "/" + file);
}

// Runs steps at host times after the engine started.
class MovieController final : public OmbraAppController
{
public:
    // The base call goes first, so the engine is already running when the steps are put on the
    // main run loop. The delays count from here and not from one another: a step at 0.6 runs 0.6 s
    // after the start, whatever the step at 0.1 did.
    void StartOmbra() override
    {
        OmbraAppController::StartOmbra();
        for (auto& [time, step] : steps)
            host::RunLoop::Main().PerformAfterDelay(time, step);
    }
    // Must be filled before the shell runs, because StartOmbra reads the list once. The tests'
    // steps capture locals by reference, so those locals have to outlive the run.
    std::vector<std::pair<double, std::function<void()>>> steps;
};

// A 16:9 screen of 160×90 points; 240 refreshes (4 s of the host's clock).
int RunMovieShell(MovieController& controller, const std::string& script = "")
{
    ShellBundle bundle;
    testing::internal::CaptureStdout();
    // The status is kept in a local so that the capture of stdout can be ended before returning;
    // the captured text itself is thrown away. At 60 refreshes a second the latest step used here,
    // at 3.0 s, falls on refresh 180 and leaves a second to spare.
    const int status =
        RunShell(controller, bundle.Path(), {"--frames", "240", "--screen", "160x90@1", "-gfx-api", "gles3"}, script);
    testing::internal::GetCapturedStdout();
    return status;
}

// Refresh 60 is about 1 s, between the samples at 0.6 s and 1.2 s that the touch tests take. The
// point 80,45 is the middle of the 160×90 screen.
const char* const kTouchEnded = "60 touch 1 began 80 45\n61 touch 1 ended 80 45\n";
const char* const kTouchCancelled = "60 touch 1 began 80 45\n61 touch 1 cancelled 80 45\n";

// What the steps of one run saw, checked by the test after the shell has ended. A step that finds
// no player leaves its fields at these defaults, so the test fails on presented or framesShown
// instead of crashing.
struct AVKitRun
{
    bool pausedAtStart = false;
    bool presented = false;
    std::string gravity;
    int framesShown = 0;
    // Stays -1 when no frame has been shown, which keeps it apart from index 0.
    int shownIndex = -1;
    bool pausedWhilePlaying = false;
    bool currentAfterTouch = false;
    bool pausedAfterTouch = false;
    // This and pausedAtEnd start true, so a last step that did not run cannot pass for a movie
    // that finished.
    bool currentAtEnd = true;
    bool pausedAtEnd = true;
    bool rootOnTopAtEnd = false;
};

// Starts the movie at 0.1 s, samples it playing at 0.6 s, samples again at 1.2 s after any touch,
// and looks at the end state at 3.0 s. With dismissByPresenter the 0.6 s step also dismisses the
// player, taking the place of the touch.
AVKitRun RunAVKit(const char* script, bool dismissByPresenter = false)
{
    MovieController controller;
    AVKitRun run;
    // Held outside the steps so that the player object outlives its time as Current() and the last
    // step can still call Finish() on it.
    std::shared_ptr<AVKitVideoPlayback> playback;
    controller.steps = {
        {0.1,
         [&] {
             // Plain ResizeAspect is asked for, so the ResizeAspectFill that the touch test reads
             // back is the player's own choice for a movie of the screen's shape.
             playback =
                 AVKitVideoPlayback::InitAndPlay(Movie(kMain.file), {}, false, host::kVideoGravityResizeAspect, true);
             // Read in the same step as InitAndPlay, which shows that the pause happens inside
             // that call and not on a later refresh.
             run.pausedAtStart = OmbraIsPaused();
         }},
        {0.6,
         [&] {
             AVKitVideoPlayback* current = AVKitVideoPlayback::Current();
             host::PlayerViewController* vc = current != nullptr ? current->GetVideoViewController() : nullptr;
             if (vc == nullptr)
                 return;
             run.presented = controller.TopMostController() == vc;
             run.gravity = vc->GetVideoGravity();
             run.framesShown = vc->GetPlayerView()->GetShownFrameCount();
             // The index is read out of the shown picture's pixels, so it proves which frame
             // reached the view and not merely that some frame was counted.
             if (const auto& frame = vc->GetPlayerView()->GetShownFrame())
                 run.shownIndex =
                     ReadFrameIndex(frame->GetBaseAddress(), frame->GetBytesPerRow(), kMain.codeWidth, kMain.height);
             run.pausedWhilePlaying = OmbraIsPaused();
             // Dismissal goes through the presenting controller and not through the playback
             // object, as when something else closes the player. It comes last, so the samples
             // above still describe a playing movie.
             if (dismissByPresenter)
                 vc->GetPresentingViewController()->DismissViewController(false);
         }},
        {1.2,
         [&] {
             run.currentAfterTouch = AVKitVideoPlayback::Current() != nullptr;
             run.pausedAfterTouch = OmbraIsPaused();
         }},
        {3.0,
         [&] {
             run.currentAtEnd = AVKitVideoPlayback::Current() != nullptr;
             run.pausedAtEnd = OmbraIsPaused();
             run.rootOnTopAtEnd = controller.TopMostController() == controller.GetRootViewController();
             // Finishing again finds nothing to do.
             if (playback != nullptr)
                 playback->Finish();
             // Drops the reference held here while the shell is still running, before the run ends
             // and tears it down.
             playback.reset();
         }},
    };
    EXPECT_EQ(RunMovieShell(controller, script), 0);
    return run;
}

TEST(FullScreenMovies, AnAVKitMovieShowsFullScreenAndATouchThatEndsFinishesIt)
{
    ASSERT_TRUE(AVKitVideoPlayback::IsSupported());
    const AVKitRun run = RunAVKit(kTouchEnded);
    EXPECT_TRUE(run.pausedAtStart);
    EXPECT_TRUE(run.presented);
    EXPECT_EQ(run.gravity, host::kVideoGravityResizeAspectFill) << "16:9 on a 16:9 screen fills it";
    // The sample comes 0.5 s after the movie began, so more than 5 frames asks for only a little
    // over ten a second.
    EXPECT_GT(run.framesShown, 5);
    EXPECT_GT(run.shownIndex, 0);
    EXPECT_TRUE(run.pausedWhilePlaying);
    // The cancelled-touch test finds the same movie still current at 1.2 s, so its absence here is
    // the touch's doing and not the movie's end.
    EXPECT_FALSE(run.currentAfterTouch) << "the touch finished the movie";
    EXPECT_FALSE(run.pausedAfterTouch) << "and resumed the engine";
    EXPECT_TRUE(run.rootOnTopAtEnd);
}

// Differs from the test above only in how the touch ends. The movie must outlast the 1.2 s sample
// and be over by 3.0 s.
TEST(FullScreenMovies, ACancelledTouchLeavesTheMovieToItsEnd)
{
    const AVKitRun run = RunAVKit(kTouchCancelled);
    EXPECT_TRUE(run.currentAfterTouch);
    EXPECT_TRUE(run.pausedAfterTouch);
    EXPECT_FALSE(run.currentAtEnd) << "the end of the movie finished it";
    EXPECT_FALSE(run.pausedAtEnd);
    EXPECT_TRUE(run.rootOnTopAtEnd);
}

// Runs without a touch, so the dismissal at 0.6 s is what has finished the movie by 1.2 s. The
// Finish() at 3.0 s then comes on top of it.
TEST(FullScreenMovies, DismissingThePlayerControllerFinishesTheMovieOnce)
{
    const AVKitRun run = RunAVKit("", true);
    EXPECT_TRUE(run.presented);
    EXPECT_FALSE(run.currentAfterTouch);
    EXPECT_FALSE(run.pausedAfterTouch);
    EXPECT_TRUE(run.rootOnTopAtEnd);
}

// The availability flag is static and outlasts the test, so it has to be set back to true. The
// checks in between are EXPECT and not ASSERT, so a failure cannot skip that.
TEST(FullScreenMovies, WithoutThePlayerViewControllerAVKitIsNotSupported)
{
    host::PlayerViewController::SetAvailable(false);
    EXPECT_FALSE(AVKitVideoPlayback::IsSupported());
    EXPECT_EQ(host::PlayerViewController::Create(), nullptr);
    host::PlayerViewController::SetAvailable(true);
    EXPECT_TRUE(AVKitVideoPlayback::IsSupported());
}

struct MPRun
{
    bool pausedAtStart = false;
    int scalingMode = -1;
    bool inRootView = false;
    bool playing = false;
    bool currentLater = true;
    bool pausedLater = true;
};

// checkAt must fall while the movie plays, and laterAt after the touch or the movie's own end,
// whichever the test is about.
MPRun RunMP(const char* file, bool cancelOnTouch, const char* script, double checkAt, double laterAt)
{
    MovieController controller;
    MPRun run;
    controller.steps = {
        {0.1,
         [&, file] {
             MPVideoPlayback::InitAndPlay(Movie(file), {}, 0, host::kMovieScalingModeAspectFit, cancelOnTouch);
             run.pausedAtStart = OmbraIsPaused();
         }},
        {checkAt,
         [&] {
             MPVideoPlayback* current = MPVideoPlayback::Current();
             host::MoviePlayerController* movie = current != nullptr ? current->GetMoviePlayer() : nullptr;
             if (movie == nullptr)
                 return;
             run.scalingMode = movie->GetScalingMode();
             // With cancelOnTouch the cancel view is the one expected directly in the root view;
             // otherwise it is the movie's own view.
             host::View* view = cancelOnTouch ? current->GetCancelOnTouchView() : movie->GetView();
             run.inRootView = view != nullptr && view->GetSuperview() == controller.GetRootView();
             run.playing = movie->IsPlaying();
         }},
        {laterAt,
         [&] {
             run.currentLater = MPVideoPlayback::Current() != nullptr;
             run.pausedLater = OmbraIsPaused();
         }},
    };
    EXPECT_EQ(RunMovieShell(controller, script), 0);
    return run;
}

TEST(FullScreenMovies, AMediaPlayerMovieOfTheScreensShapeFillsItAndATouchEndsIt)
{
    const MPRun run = RunMP(kMain.file, true, kTouchEnded, 0.6, 1.2);
    EXPECT_TRUE(run.pausedAtStart);
    EXPECT_EQ(run.scalingMode, host::kMovieScalingModeAspectFill);
    EXPECT_TRUE(run.inRootView);
    EXPECT_TRUE(run.playing);
    EXPECT_FALSE(run.currentLater);
    EXPECT_FALSE(run.pausedLater);
}

// A 4:3 movie fits the 160×90 screen at 120×90; filling it would need 160×120 and cut off 30
// points of height, so the fit asked for stays. With no touch in the script, only the movie's end
// can finish it before 1.8 s.
TEST(FullScreenMovies, AFourThreeMovieKeepsAspectFitAndPlaysToItsEnd)
{
    const MPRun run = RunMP(kFourThree.file, false, "", 0.6, 1.8);
    EXPECT_EQ(run.scalingMode, host::kMovieScalingModeAspectFit);
    EXPECT_TRUE(run.inRootView);
    EXPECT_TRUE(run.playing);
    EXPECT_FALSE(run.currentLater) << "the end of the movie finished it";
    EXPECT_FALSE(run.pausedLater);
}

TEST(FullScreenMovies, AMovieOfUnknownSourceOrWithoutMediaFinishesAtOnce)
{
    const std::string damaged = ::testing::TempDir() + "/not-a-movie.mp4";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // shell opens the file.
    std::ofstream(damaged) << "this file holds no movie at all";
    for (const std::string& path : {std::string("/nonexistent/movie.mp4"), damaged})
    {
        MovieController controller;
        bool pausedAtStart = false, currentLater = true, pausedLater = true;
        controller.steps = {
            {0.1,
             [&] {
                 MPVideoPlayback::InitAndPlay(media::AssetURL::FileURL(path), {}, 0, host::kMovieScalingModeAspectFit,
                                              false);
                 // The engine is paused even for a movie that cannot play. The failure must then
                 // undo the pause by 0.5 s, or the game would stay frozen.
                 pausedAtStart = OmbraIsPaused();
             }},
            {0.5,
             [&] {
                 currentLater = MPVideoPlayback::Current() != nullptr;
                 pausedLater = OmbraIsPaused();
             }},
        };
        EXPECT_EQ(RunMovieShell(controller), 0);
        EXPECT_TRUE(pausedAtStart) << path;
        EXPECT_FALSE(currentLater) << path;
        EXPECT_FALSE(pausedLater) << path;
    }
}

}  // namespace fullscreen_movie_tests
