// The video player over the media kit, on the host's run loop with a clock
// the test moves: readiness in both notification orders, the errors with
// their lines, the texture mode's frames read back against the clock, seeks,
// volumes and the audio route change.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "Classes/Ombra/Video/VideoPlayer.h"
#include "Classes/OmbraAppController.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/GLContext.h"
#include "Platform/MediaKit/TestMovies.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxBackends/opengles/Api/GLEntryPointsGLES.h"

namespace videoplayer_tests
{
using namespace media::testmovies;

// Joins the OMBRA_TEST_MOVIES directory and the file name into a file URL. The file scheme
// matters, because CanPlayToTexture turns down other schemes, so the texture tests can use movies
// loaded this way.
media::AssetURL Movie(const char* file)
{
    return media::AssetURL::FileURL(std::string(OMBRA_TEST_MOVIES) + "/" + file);
}

// Keeps what the player reports, in order, for the tests to read after the run loop has turned. It
// holds a raw pointer back to the player so that it can look at the player's state at the moment
// of a callback, which is gone by the time RunUntil returns.
struct RecordingDelegate final : VideoPlayerDelegate
{
    void OnPlayerReady() override
    {
        ++ready;
        // The count grows on each call but the item is noted only when a player exists, so index n
        // belongs to ready call n + 1 only while each call so far has found one.
        if (player != nullptr && player->GetPlayer() != nullptr)
            currentItemsAtReady.push_back(player->GetPlayer()->GetCurrentItem().get());
    }
    void OnPlayerDidFinishPlayingVideo() override { ++finished; }
    // Only the presence of an error object is kept: true for a failure the kit describes, false
    // for one reported as a plain string.
    void OnPlayerError(const media::Error* error) override { errors.push_back(error != nullptr); }

    VideoPlayer* player = nullptr;
    int ready = 0;
    int finished = 0;
    std::vector<bool> errors;
    // These are compared by address and not dereferenced, so an entry may outlive its item.
    std::vector<const media::PlayerItem*> currentItemsAtReady;
};

class VideoPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock value is static and outlives the fixture, so each test sets it back to the
        // same start before installing it.
        s_Now = 10.0;
        host::RunLoop::Main().SetClock(&Clock);
        m_Delegate.player = &m_Player;
        m_Player.SetDelegate(&m_Delegate);
    }
    void TearDown() override
    {
        // The player is unloaded first, while its delegate and the test clock are still in place.
        // Tasks still queued are then dropped, so that none of them runs in the next test against
        // a player that is gone.
        m_Player.UnloadPlayer();
        host::RunLoop::Main().DiscardTasks();
        host::RunLoop::Main().SetClock(nullptr);
        // The route flag and the selected rendering API belong to the process and not to this
        // player, so they have to be put back by hand or they would leak into later tests.
        VideoPlayer::SetAudioRouteChanged(false);
        SetSelectedRenderingAPIForTests(apiNone);
    }

    static double Clock() { return s_Now; }
    // Runs the run loop until the condition holds (the kit loads on its
    // worker); false after 10 s of real time.
    template <typename Condition>
    static bool RunUntil(Condition condition)
    {
        // The limit uses real time because the test clock stands still here; measured on s_Now the
        // wait could not run out.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            // Sleeping only when nothing was due drains queued tasks without delay and still gives
            // the kit's worker time to post its result.
            if (host::RunLoop::Main().RunDueTasks() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static void Advance(double seconds)
    {
        s_Now += seconds;
        // One task may queue another that is due at the same clock value. The extra passes let
        // such follow-ups run without moving the clock again.
        for (int i = 0; i < 4; ++i)
            host::RunLoop::Main().RunDueTasks();
    }
    bool LoadReady(const char* file)
    {
        // The wait is relative to the count before the load, so it also works on a player that has
        // already reported ready. It ends at the first new report, which for a second movie can
        // come while the old item is still current.
        const int before = m_Delegate.ready;
        return m_Player.LoadVideo(Movie(file)) && RunUntil([&] { return m_Delegate.ready > before; });
    }

    inline static double s_Now = 10.0;
    // The delegate is declared before the player, so it is destroyed after it and the player's
    // pointer to it stays valid to the end.
    RecordingDelegate m_Delegate;
    VideoPlayer m_Player;
};

TEST(VideoPlayerClass, PlaysToTextureOnlyFromFiles)
{
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture(media::AssetURL::FileURL("/tmp/movie.mp4")));
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(media::AssetURL::FromText("https://example.com/movie.mp4")));
    // This URL has the path of a file but another scheme, which shows that the scheme decides and
    // not the look of the path.
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(media::AssetURL::FromText("ombravideo:///movie.mp4")));
}

TEST(VideoPlayerClass, AspectFillHoldsWhenTheVideoHasTheScreensShape)
{
    // The rows compare shapes and not sizes: 1920x1080, 160x90 and 1280x720 are all 16:9 and fill,
    // while 120x90 is 4:3 and 90x160 is upright. The 0x0 row stands for a video without a size,
    // which must give false although its ratio is undefined.
    struct Row
    {
        host::Size video, screen;
        bool fill;
    } rows[] = {{{1920, 1080}, {1280, 720}, true}, {{160, 90}, {1280, 720}, true},  {{120, 90}, {1280, 720}, false},
                {{1280, 720}, {1280, 720}, true},  {{90, 160}, {1280, 720}, false}, {{0, 0}, {1280, 720}, false}};
    for (const Row& row : rows)
        EXPECT_EQ(VideoPlayer::CheckScalingModeAspectFill(row.video, row.screen), row.fill)
            << row.video.width << "x" << row.video.height;
}

TEST_F(VideoPlayerTest, BecomesReadyWithTheMoviesSizeAndDurationInEitherOrder)
{
    EXPECT_FALSE(m_Player.ReadyToPlay());
    EXPECT_FALSE(m_Player.PlayVideoPlayer());
    ASSERT_TRUE(LoadReady(kMain.file));
    EXPECT_TRUE(m_Player.ReadyToPlay());
    EXPECT_EQ(m_Player.VideoSize(), (host::Size{160, 90}));
    EXPECT_NEAR(m_Player.DurationSeconds(), 2.0f, 0.05f);
    // On a fresh player the two notifications give one report, because the first of them finds the
    // other flag still clear.
    EXPECT_EQ(m_Delegate.ready, 1);
    EXPECT_FALSE(m_Player.IsPlaying());

    // A second movie: its item's status comes before the player takes it
    // as its current item; both notifications find the other flag set.
    const media::PlayerItem* first = m_Player.GetPlayer()->GetCurrentItem().get();
    ASSERT_TRUE(m_Player.LoadVideo(Movie(kFourThree.file)));
    // Three is the one report of the first movie plus two for the second, whose notifications each
    // find the other flag already set.
    ASSERT_TRUE(RunUntil([&] { return m_Delegate.ready == 3; }));
    EXPECT_EQ(m_Delegate.currentItemsAtReady.at(1), first) << "the status came first";
    EXPECT_NE(m_Delegate.currentItemsAtReady.at(2), first) << "then the current item";
    EXPECT_EQ(m_Player.VideoSize(), (host::Size{120, 90}));
    EXPECT_TRUE(m_Delegate.errors.empty());

    EXPECT_TRUE(m_Player.PlayVideoPlayer());
    EXPECT_TRUE(m_Player.IsPlaying());
    m_Player.Pause();
    EXPECT_FALSE(m_Player.IsPlaying());
    m_Player.Resume();
    EXPECT_TRUE(m_Player.IsPlaying());
}

TEST_F(VideoPlayerTest, ErrorsArePrintedWithTheirCategoryAndReachTheDelegate)
{
    // The capture starts before the load because the message is printed while the run loop turns.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(m_Player.LoadVideo(media::AssetURL::FileURL("/nonexistent/movie.mp4")));
    ASSERT_TRUE(RunUntil([&] { return !m_Delegate.errors.empty(); }));
    const std::string printed = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The text after the prefix is the kit's failure reason, and only its presence is checked.
    EXPECT_EQ(printed.rfind("[prepareAsset]Error: The file could not be found.\n", 0), 0u) << printed;
    EXPECT_GT(printed.size(), std::string("[prepareAsset]Error: The file could not be found.\n").size())
        << "the failure reason on its own line";
    EXPECT_EQ(m_Delegate.errors, std::vector<bool>{true});
    EXPECT_FALSE(m_Player.ReadyToPlay());
    EXPECT_FALSE(m_Player.PlayToTexture());

    testing::internal::CaptureStdout();
    m_Player.ReportErrorWithString("Item cannot be played", "prepareAsset");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[prepareAsset]Error: Item cannot be played\n");
    // A report made from a string carries no error object, so the delegate gets null and notes
    // false.
    EXPECT_EQ(m_Delegate.errors.back(), false);
}

// Serves a whole file to the kit's resource loader.
class FileDelegate final : public media::ResourceLoaderDelegate
{
public:
    // Stream buffer iterators take the bytes as they are, without skipping white space, which a
    // movie file needs. A file that can't be opened leaves the buffer empty.
    explicit FileDelegate(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        m_Bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    bool ShouldWaitForLoadingOfRequestedResource(media::ResourceLoader&,
                                                 const std::shared_ptr<media::ResourceLoadingRequest>& request) override
    {
        if (auto* info = request->GetContentInformationRequest())
            info->contentLength = int64_t(m_Bytes.size());
        // The offset is clamped first and the length then cut to what is left. With 1000 bytes, a
        // request for 200 at 900 yields 100, and an offset past the end yields 0 instead of a
        // pointer outside the buffer.
        const int64_t from = std::min<int64_t>(request->GetRequestedOffset(), int64_t(m_Bytes.size()));
        const int64_t count = std::min<int64_t>(request->GetRequestedLength(), int64_t(m_Bytes.size()) - from);
        request->RespondWithData(m_Bytes.data() + from, size_t(count));
        request->FinishLoading();
        return true;
    }

private:
    std::vector<char> m_Bytes;
};

TEST_F(VideoPlayerTest, TheTextureModeRefusesAMovieThatIsNotAFile)
{
    const std::string path = std::string(OMBRA_TEST_MOVIES) + "/" + kMain.file;
    FileDelegate files(path);
    // The path names the same movie as in the other tests, so the scheme is the only reason for
    // the refusal below.
    auto asset = media::Asset::Create(media::AssetURL::FromText(std::string("ombravideo://") + path));
    asset->GetResourceLoader().SetDelegate(&files);
    asset->LoadNow();
    // The asset goes in directly and not through LoadVideo, because it already carries the
    // resource loader delegate that serves its bytes.
    m_Player.PrepareAsset(asset, {"tracks", "playable"});
    ASSERT_TRUE(RunUntil([&] { return m_Player.ReadyToPlay(); }));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_Player.PlayToTexture());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[prepareReader]Error: non-file url. no video to texture.\n");
    EXPECT_EQ(m_Delegate.errors, std::vector<bool>{false});
    EXPECT_TRUE(m_Player.PlayVideoPlayer()) << "playing without a texture still works";
    // The delegate is a local of this test and TearDown runs after it is gone, so the player has
    // to let go of the asset here.
    m_Player.UnloadPlayer();
}

TEST_F(VideoPlayerTest, SeeksAreInWholeSecondsAndVolumesReachEveryAudioTrack)
{
    EXPECT_FALSE(m_Player.SetAudioVolume(0.5f));
    ASSERT_TRUE(LoadReady(kMain.file));
    m_Player.SeekTo(1.4f);
    // Seeks round to the nearest second: 1.4 goes down to 1 and 0.6 goes up to 1.
    EXPECT_EQ(m_Player.GetPlayer()->GetCurrentTime(), media::MakeTime(1, 1));
    m_Player.SeekTo(0.6f);
    EXPECT_EQ(m_Player.GetPlayer()->GetCurrentTime(), media::MakeTime(1, 1));
    m_Player.SeekTo(2.6f);  // 3 s, past the end: the end
    // CompareTime is used because two equal times may be written with different time scales.
    EXPECT_EQ(media::CompareTime(m_Player.GetPlayer()->GetCurrentTime(), m_Player.Duration()), 0);
    m_Player.Rewind();
    EXPECT_EQ(media::TimeSeconds(m_Player.GetPlayer()->GetCurrentTime()), 0.0);

    ASSERT_TRUE(m_Player.SetAudioVolume(0.25f));
    const auto mix = m_Player.GetPlayer()->GetCurrentItem()->GetAudioMix();
    ASSERT_NE(mix, nullptr);
    ASSERT_EQ(mix->inputParameters.size(), 2u);
    const auto audio =
        m_Player.GetPlayer()->GetCurrentItem()->GetAsset()->GetTracksWithMediaType(media::kMediaTypeAudio);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(mix->inputParameters[i].trackID, audio[i].trackID);
        // 0.25 has an exact float form, so plain equality holds.
        EXPECT_EQ(mix->inputParameters[i].VolumeAt(media::TimeZero()), 0.25f);
    }
}

TEST_F(VideoPlayerTest, TheEndOfTheMovieReachesTheDelegate)
{
    ASSERT_TRUE(LoadReady(kFourThree.file));
    ASSERT_TRUE(m_Player.PlayVideoPlayer());
    Advance(0.9);
    EXPECT_EQ(m_Delegate.finished, 0);
    // The clock has now moved 0.9 + 0.2 = 1.1 s since play began, past the end of this movie,
    // which lies after 0.9 s. The end must be reported once.
    Advance(0.2);
    EXPECT_EQ(m_Delegate.finished, 1);

    m_Player.UnloadPlayer();
    EXPECT_FALSE(m_Player.ReadyToPlay());
    EXPECT_EQ(m_Player.VideoSize(), (host::Size{0, 0}));
    EXPECT_EQ(m_Player.DurationSeconds(), 0.0f);
    EXPECT_EQ(m_Player.CurFrameTexture(), 0u);
    EXPECT_EQ(m_Player.GetPlayer(), nullptr);
}

class VideoPlayerTextureTest : public VideoPlayerTest
{
protected:
    // The base set-up runs first, so the player and clock are ready even if the context fails. A
    // skip here leaves out the test body but TearDown still runs, with m_Context possibly null.
    void SetUp() override
    {
        VideoPlayerTest::SetUp();
        m_Context = host::GLContext::Create(3);
        if (m_Context == nullptr || !m_Context->MakeCurrent())
            GTEST_SKIP() << "no OpenGL ES through EGL on this machine";
        SetSelectedRenderingAPIForTests(apiOpenGLES3);
    }
    void TearDown() override
    {
        // The player is unloaded by the base while the context still exists, so that its textures
        // can be released in it. The context goes last.
        VideoPlayerTest::TearDown();
        m_Context.reset();
    }

    // The index the texture's frame carries.
    static int TextureIndex(uintptr_t texture)
    {
        const auto entry = [](const char* name) { return host::GLContext::GetProcAddress(name); };
        const auto gen = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(entry("glGenFramebuffers"));
        const auto bind = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(entry("glBindFramebuffer"));
        const auto attach = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(entry("glFramebufferTexture2D"));
        const auto read = reinterpret_cast<PFNGLREADPIXELSPROC>(entry("glReadPixels"));
        const auto remove = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(entry("glDeleteFramebuffers"));
        GLuint framebuffer = 0;
        gen(1, &framebuffer);
        bind(GL_FRAMEBUFFER, framebuffer);
        attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(texture), 0);
        std::vector<uint8_t> pixels(size_t(kMain.width) * kMain.height * 4);
        read(0, 0, kMain.width, kMain.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        bind(GL_FRAMEBUFFER, 0);
        remove(1, &framebuffer);
        return ReadFrameIndex(pixels.data(), size_t(kMain.width) * 4, kMain.codeWidth, kMain.height);
    }

    std::unique_ptr<host::GLContext> m_Context;
};

TEST_F(VideoPlayerTextureTest, TheTextureHoldsTheFirstFrameAfterThePlayersClock)
{
    ASSERT_TRUE(LoadReady(kMain.file));
    ASSERT_TRUE(m_Player.PlayToTexture());
    EXPECT_EQ(m_Player.CurFrameTexture(), 0u) << "the clock has not moved yet";
    double played = 0;
    for (double step : {0.01, 0.3, 0.25, 0.04, 0.6})
    {
        Advance(step);
        played += step;
        const uintptr_t texture = m_Player.CurFrameTexture();
        ASSERT_NE(texture, 0u) << played;
        // Frames come 25 to the second and the one after the clock is expected. The clock passes
        // 0.01, 0.31, 0.56, 0.60 and 1.20 s, which gives frames 1, 8, 15, 16 and 31. The small
        // addend keeps a sum such as 0.56 * 25 from falling just below 14.
        EXPECT_EQ(TextureIndex(texture), int(std::floor(played * 25 + 1e-9)) + 1) << played;
        EXPECT_EQ(m_Player.CurFrameTexture(), texture) << "the same handle while the clock stands";
        EXPECT_EQ(m_Player.VideoSize(), (host::Size{160, 90}));
    }
    // Past the last frame the sampling state goes and the texture with it.
    Advance(1.0);
    // The clock stands at 2.2 s here and the movie lasts about 2 s.
    EXPECT_EQ(m_Player.CurFrameTexture(), 0u);
}

TEST_F(VideoPlayerTextureTest, ARouteChangeRestartsAPausedPlayerOnce)
{
    ASSERT_TRUE(LoadReady(kMain.file));
    ASSERT_TRUE(m_Player.PlayToTexture());
    m_Player.Pause();
    GetGlobalCallbacks().audioConfigurationChanged.Invoke(false);
    EXPECT_FALSE(VideoPlayer::IsAudioRouteChanged()) << "no device change";
    GetGlobalCallbacks().audioConfigurationChanged.Invoke(true);
    EXPECT_TRUE(VideoPlayer::IsAudioRouteChanged());
    // Called for its side effect: asking for the frame is what notices the route change, starts
    // the player again and clears the flag.
    m_Player.CurFrameTexture();
    EXPECT_EQ(m_Player.GetPlayer()->GetRate(), 1.0f);
    EXPECT_FALSE(VideoPlayer::IsAudioRouteChanged());
    // Paused again, it stays paused.
    m_Player.Pause();
    Advance(0.1);
    m_Player.CurFrameTexture();
    // The flag was used up by the earlier call, so asking for a frame must not undo this second
    // pause.
    EXPECT_EQ(m_Player.GetPlayer()->GetRate(), 0.0f);
    m_Player.UnloadPlayer();
    GetGlobalCallbacks().audioConfigurationChanged.Invoke(true);
    EXPECT_FALSE(VideoPlayer::IsAudioRouteChanged()) << "an unloaded player no longer listens";
}

}  // namespace videoplayer_tests
