// The media loader over the media kit: opening files, byte ranges and
// network URLs (with the "tracks" reloads), readiness in both notification
// orders, playback control before and after readiness, the video track's
// properties, Close, and the errors with their texts.

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "Classes/Tests/Video/MediaLoaderTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

namespace media_loader_tests
{
using namespace media_loader_test;

// Length of the movie inside the embedding file: opening at the end makes tellg the file's size,
// from which the bytes before and after the movie are taken off.
int64_t EmbeddedSize()
{
    std::ifstream file(MoviePath(kEmbeddedFile), std::ios::binary | std::ios::ate);
    return int64_t(file.tellg()) - kEmbeddedOffset - kEmbeddedTail;
}

// The comparison is exact: capitals are refused here, unlike the network schemes in the next test.
TEST(MediaLoaderScheme, OnlyTheCustomSchemeIsTheLoadersOwn)
{
    EXPECT_TRUE(AVFoundationMediaLoader::SchemeSupported("ombravideo"));
    for (const char* other : {"OMBRAVIDEO", "file", "https", ""})
        EXPECT_FALSE(AVFoundationMediaLoader::SchemeSupported(other)) << other;
}

// Only http and https, in any case, drop the "duration" key; other schemes, even ftp, get the
// local list. Comparing whole vectors also fixes the order of the keys.
TEST(MediaLoaderKeys, NetworkURLsInAnyCaseLoadNoDuration)
{
    const std::vector<std::string> network = {"tracks", "playable"};
    const std::vector<std::string> local = {"tracks", "playable", "duration"};
    struct Case
    {
        const char* text;
        const std::vector<std::string>* keys;
    } cases[] = {
        {"HtTpS://example.invalid/movie.mp4", &network},
        {"http://example.invalid/movie.mp4", &network},
        {"file:///movies/movie.mp4", &local},
        {"ombravideo:///movies/range.bin", &local},
        {"ftp://example.invalid/movie.mp4", &local},
    };
    for (const Case& row : cases)
        EXPECT_EQ(AVFoundationMediaLoader::KeysToLoad(media::AssetURL::FromText(row.text)), *row.keys) << row.text;
}

// File paths and file URLs both end up as the same normalised file URL, whereas a network URL
// keeps its text, mixed case included.
TEST_F(MediaLoaderTest, OpensWhatTheTextNamesWithTheKeysOfItsKind)
{
    const std::string path = MoviePath(kMain.file);
    struct Case
    {
        const char* name;
        std::string text;
        std::string expectedURL;
        bool becomesReady;
    } cases[] = {
        {"a plain path", path, media::AssetURL::FileURL(path).text, true},
        {"a file URL in capitals", "FILE://" + path, media::AssetURL::FileURL(path).text, true},
        {"a network URL in mixed case", "HtTpS://example.invalid/movie.mp4", "HtTpS://example.invalid/movie.mp4",
         false},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        // A fresh owner for each row, so that its ready count and errors start from nothing and
        // its destructor stops the output before the next row.
        TestOwner owner;
        ASSERT_TRUE(owner.loader->OpenWithURL(core::string(row.text.c_str())));
        ASSERT_NE(owner.loader->GetAsset(), nullptr);
        EXPECT_EQ(owner.loader->GetAsset()->GetURL().text, row.expectedURL);
        // Initialized means that an asset was opened, not that it can play: this holds before any
        // key has loaded, and for the row that later fails too.
        EXPECT_TRUE(owner.loader->IsInitialized());
        if (row.becomesReady)
        {
            ASSERT_TRUE(RunUntil([&] { return owner.ready == 1; }));
            EXPECT_EQ(owner.loader->GetStatus(), AVFoundationMediaLoader::kStatusNormal);
            EXPECT_TRUE(owner.errors.empty());
        }
        else
        {
            // No network here: the kit fails the "tracks" key, the loader
            // reloads four times and then gives up.
            ASSERT_TRUE(RunUntil([&] { return !owner.errors.empty(); }));
            EXPECT_EQ(owner.errors,
                      std::vector<std::string>{"Player failed to load \"HtTpS://example.invalid/movie.mp4\""});
            EXPECT_EQ(owner.loader->GetStatus(), AVFoundationMediaLoader::kStatusError);
            // The first load and the four reloads each count as a failed attempt: 1 + 4 = 5.
            EXPECT_EQ(owner.loader->GetFailedLoadTracksAttempts(), 5);
            EXPECT_EQ(owner.ready, 0);
        }
    }
}

// Opens fail in two ways. The rows fail at once: the call returns false and leaves neither asset
// nor provider. The missing plain file at the end is accepted, and its failure arrives later
// through the error callback.
TEST_F(MediaLoaderTest, FailedOpensLeaveAClosedLoaderWithStatusTwo)
{
    struct Case
    {
        const char* name;
        std::function<bool(AVFoundationMediaLoader&)> open;
    } cases[] = {
        {"an empty text", [](AVFoundationMediaLoader& l) { return l.OpenWithURL(core::string()); }},
        {"a missing range file",
         [](AVFoundationMediaLoader& l) { return l.OpenWithFile(core::string("/no/such/movie.bin"), 0, 0); }},
        {"an empty path", [](AVFoundationMediaLoader& l) { return l.OpenWithFile(core::string(), 0, 0); }},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        TestOwner owner;
        EXPECT_FALSE(row.open(*owner.loader));
        EXPECT_EQ(owner.loader->GetStatus(), AVFoundationMediaLoader::kStatusError);
        EXPECT_EQ(owner.loader->GetAsset(), nullptr);
        EXPECT_EQ(owner.loader->GetDataProvider(), nullptr);
        EXPECT_FALSE(owner.loader->IsInitialized());
    }

    // A missing file fails its "tracks" load five times.
    TestOwner owner;
    ASSERT_TRUE(owner.loader->OpenWithURL(core::string("/no/such/movie.mp4")));
    ASSERT_TRUE(RunUntil([&] { return !owner.errors.empty(); }));
    EXPECT_EQ(owner.errors, std::vector<std::string>{"Player failed to load \"file:///no/such/movie.mp4\""});
    EXPECT_EQ(owner.loader->GetStatus(), AVFoundationMediaLoader::kStatusError);
}

// The second Open is refused without disturbing the first, whose load still completes and reports
// the width of its own movie.
TEST_F(MediaLoaderTest, ASecondOpenWhileAnAssetExistsChangesNothing)
{
    TestOwner owner;
    ASSERT_TRUE(owner.loader->Open(media::AssetURL::FileURL(MoviePath(kMain.file))));
    const auto asset = owner.loader->GetAsset();
    EXPECT_FALSE(owner.loader->Open(media::AssetURL::FileURL(MoviePath(kFourThree.file))));
    EXPECT_EQ(owner.loader->GetAsset(), asset);
    ASSERT_TRUE(RunUntil([&] { return owner.ready == 1; }));
    EXPECT_EQ(owner.loader->GetWidth(), uint32_t(kMain.width));
}

// Before opening, the getters give defaults. Once the owner is told it is ready, they give the
// values of the video track.
TEST_F(MediaLoaderTest, TheVideoTracksPropertiesOnceKnownAndTheirValuesBefore)
{
    struct Case
    {
        const char* name;
        const MovieSpec* movie;
        bool splitAlpha;
        // For split alpha this is half of the picture's width. The height is checked against the
        // movie's full height, so the two halves lie side by side.
        uint32_t width;
        int pixelFormat;
    } cases[] = {
        {"plain", &kMain, false, 160, 0},
        {"split alpha: the colour half", &kSplitAlpha, true, 960, 1},
        {"an 'ap4h' source of depth 32", &kAlpha, false, 64, 1},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        TestOwner owner(row.splitAlpha);
        EXPECT_EQ(owner.loader->GetTimeScale(), 1000000000);
        EXPECT_EQ(owner.loader->GetWidth(), 0u);
        // Split alpha is known from the constructor, so its format is 1 from the start. The alpha
        // source goes from 0 to 1 only when its track has been loaded.
        EXPECT_EQ(owner.loader->GetPixelFormat(), row.splitAlpha ? 1 : 0);
        ASSERT_TRUE(owner.loader->Open(media::AssetURL::FileURL(MoviePath(row.movie->file))));
        ASSERT_TRUE(RunUntil([&] { return owner.ready == 1; }));
        EXPECT_EQ(owner.loader->GetWidth(), row.width);
        EXPECT_EQ(owner.loader->GetHeight(), uint32_t(row.movie->height));
        EXPECT_EQ(owner.loader->GetPixelFormat(), row.pixelFormat);
        EXPECT_NEAR(owner.loader->GetFrameRate(), row.movie->framesPerSecond, 0.01);
        // The duration is frames over frame rate: 50 frames at 25 per second would give 2.0 s. The
        // tolerance allows for small differences in what the container states.
        EXPECT_NEAR(owner.loader->GetDuration(), double(row.movie->frames) / row.movie->framesPerSecond, 0.05);
        EXPECT_GT(owner.loader->GetTimeScale(), 0);
        EXPECT_NE(owner.loader->GetPlayerOutput(), nullptr);
    }
}

// The output needs two facts, a ready item and a current item. Whichever comes second must
// configure it, and nothing after that may do so again.
TEST_F(MediaLoaderTest, TheOutputIsConfiguredOnceInEitherOrderOfTheNotifications)
{
    struct Case
    {
        const char* name;
        bool currentItemFirst;
    } cases[] = {
        // The kit makes the item ready, then sets it current.
        {"the item's status first", false},
        // The current item noted before the kit's own notifications run.
        {"the current item first", true},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        TestOwner owner;
        AVFoundationMediaLoader& loader = *owner.loader;
        ASSERT_TRUE(loader.Open(media::AssetURL::FileURL(MoviePath(kMain.file))));
        // The main queue runs the tasks that were due when it began: this
        // stops right after the loader made its item and player, with the
        // kit's two notifications still queued.
        ASSERT_TRUE(RunUntil([&] { return loader.GetPlayerItem() != nullptr; }));
        // Raw addresses tell ObserveValue which object a notification is about; the loader keeps
        // the objects themselves alive.
        const void* item = loader.GetPlayerItem().get();
        const void* player = loader.GetPlayer().get();
        // Then the item's status completes the pair (the kit's own
        // current-item notification comes after both are known).
        if (row.currentItemFirst)
            loader.ObserveValue("currentItem", player, false, MediaObservationContext::CurrentItem);
        ASSERT_TRUE(RunUntil([&] { return owner.ready == 1; }));
        // Kept for comparison: a second configuration would show as another output object or a
        // second ready call.
        const auto output = loader.GetPlayerOutput();
        ASSERT_NE(output, nullptr);
        // Later notifications, of either context or another, configure nothing.
        loader.ObserveValue("status", item, false, MediaObservationContext::Status);
        loader.ObserveValue("currentItem", player, false, MediaObservationContext::CurrentItem);
        loader.ObserveValue("rate", player, false, MediaObservationContext::Other);
        // RunTasks makes eight passes, so tasks queued by earlier tasks also get their turn before
        // the checks.
        RunTasks();
        EXPECT_EQ(owner.ready, 1) << "no second configuration";
        EXPECT_EQ(loader.GetPlayerOutput(), output);
        EXPECT_TRUE(owner.errors.empty());
    }
}

// Movie time follows s_Now, which moves only where the test moves it. The positions below can
// therefore be worked out exactly from the rate and the time added.
TEST_F(MediaLoaderTest, PlaybackControlBeforeAndAfterReadiness)
{
    TestOwner owner;
    AVFoundationMediaLoader& loader = *owner.loader;
    ASSERT_TRUE(loader.Open(media::AssetURL::FileURL(MoviePath(kMain.file))));
    // Before readiness Play only leaves a request, seen in ShouldStartPlaying; the request is
    // carried out when the output is configured.
    loader.Play();
    loader.SetLoop(true);
    EXPECT_TRUE(loader.ShouldStartPlaying());
    EXPECT_FALSE(loader.IsPlaying());
    EXPECT_FALSE(loader.GetLoop()) << "a loop set before readiness is lost";
    EXPECT_EQ(loader.GetCurrentCMTime(), media::TimeZero());
    ASSERT_TRUE(RunUntil([&] { return owner.ready == 1; }));
    EXPECT_TRUE(loader.IsPlaying()) << "the early Play starts the configured output";
    EXPECT_EQ(loader.GetPlayer()->GetRate(), 1.0f);
    EXPECT_EQ(loader.GetPlaybackRate(), 1.0f);

    loader.SetPlaybackRate(2.0f);
    EXPECT_EQ(loader.GetPlayer()->GetRate(), 2.0f);
    // Half a second at rate 2 moves the movie from 0 to 0.5 * 2 = 1.0 s.
    s_Now += 0.5;
    EXPECT_NEAR(loader.GetCurrentTime(), 1.0, 1e-6);
    loader.Pause();
    EXPECT_FALSE(loader.IsPlaying());
    // The rate is remembered but not passed to the paused player. The Play near the end of the
    // test uses it.
    loader.SetPlaybackRate(1.5f);
    EXPECT_EQ(loader.GetPlayer()->GetRate(), 0.0f) << "a paused player keeps still";

    int seeks = 0;
    // The completion runs from the run loop, so the counter is checked only after RunTasks.
    loader.SeekTo(
        0.4, [](void* target) { ++*static_cast<int*>(target); }, &seeks);
    RunTasks();
    EXPECT_EQ(seeks, 1);
    EXPECT_NEAR(loader.GetCurrentTime(), 0.4, 1e-3);
    ASSERT_TRUE(loader.CanStep());
    loader.StepForwards();
    // One step is one frame, here 0.04 s: 0.4 + 0.04 = 0.44.
    EXPECT_NEAR(loader.GetCurrentTime(), 0.44, 1e-3);
    // Stop goes back to the start with a seek of its own. The counter staying at 1 shows that the
    // earlier completion is not called again.
    loader.Stop();
    RunTasks();
    EXPECT_EQ(seeks, 1) << "Stop's seek calls nothing";
    EXPECT_EQ(loader.GetCurrentTime(), 0.0);

    // Looping is expressed through the player's action at the end of the item. Setting it works
    // now because the output is configured.
    loader.SetLoop(true);
    EXPECT_EQ(loader.GetPlayer()->GetActionAtItemEnd(), media::ActionAtItemEnd::None);
    loader.SetLoop(false);
    EXPECT_EQ(loader.GetPlayer()->GetActionAtItemEnd(), media::ActionAtItemEnd::Pause);
    loader.Play();
    // At the remembered rate of 1.5 this adds (2.5 / 1.5) * 1.5 = 2.5 s of movie time, enough to
    // pass the end. With looping off the end is reported once.
    s_Now += 2.5 / 1.5;
    RunTasks();
    EXPECT_EQ(owner.ends, 1);
}

TEST_F(MediaLoaderTest, CloseKeepsWhatSurvivesAndForgetsTheRest)
{
    TestOwner owner;
    AVFoundationMediaLoader& loader = *owner.loader;
    // Entries without an audio source; enabled or not, each gets a direct-audio record, which
    // makes the two expected below.
    owner.AddTrack(nullptr, true);
    owner.AddTrack(nullptr, false);
    ASSERT_TRUE(loader.OpenWithFile(core::string(MoviePath(kEmbeddedFile).c_str()), kEmbeddedOffset, EmbeddedSize()));
    ASSERT_TRUE(RunUntil([&] { return owner.ready == 1; }));
    // Rate, loop and play request are all moved off their defaults first, so that what Close
    // resets can be told from what it keeps.
    loader.SetPlaybackRate(0.5f);
    loader.SetLoop(true);
    loader.Play();
    ASSERT_EQ(loader.GetDirectAudioInfos().size(), 2u);
    const int32_t timeScale = loader.GetTimeScale();
    loader.Close();
    EXPECT_EQ(loader.GetAsset(), nullptr);
    EXPECT_EQ(loader.GetPlayer(), nullptr);
    EXPECT_EQ(loader.GetDataProvider(), nullptr);
    EXPECT_EQ(loader.GetNumAudioTracks(), 0u);
    EXPECT_FALSE(loader.GetLoop());
    EXPECT_FALSE(loader.ShouldStartPlaying());
    EXPECT_FALSE(loader.IsInitialized());
    EXPECT_EQ(loader.GetTimeScale(), 1000000000) << "the tracks are no longer known";
    // What survives: the rate, the direct-audio entries and the owner.
    EXPECT_EQ(loader.GetPlaybackRate(), 0.5f);
    EXPECT_EQ(loader.GetDirectAudioInfos().size(), 2u);
    // Close does not terminate the loader, StopOutput does; this is why it can be opened again
    // below.
    EXPECT_FALSE(loader.IsTerminated());
    (void)timeScale;
    // The callbacks are forgotten: a failing open tells nobody.
    ASSERT_TRUE(loader.OpenWithURL(core::string("/no/such/movie.mp4")));
    // Waits on the status because, with the callbacks gone, owner.errors cannot signal the
    // failure.
    RunUntil([&] { return loader.GetStatus() == AVFoundationMediaLoader::kStatusError; });
    EXPECT_TRUE(owner.errors.empty());
}

// Volume and mute are kept apart for each track, and the item's audio mix carries the result of
// both: zero while muted, otherwise the volume.
TEST_F(MediaLoaderTest, DirectAudioVolumesAndMutesOfTheEntries)
{
    TestOwner owner;
    AVFoundationMediaLoader& loader = *owner.loader;
    // An index past the entries is answered, not asserted on: not muted, and volume 0 rather than
    // the default of 1.
    EXPECT_FALSE(loader.GetDirectAudioMute(5)) << "past the entries";
    EXPECT_EQ(loader.GetDirectAudioVolume(5), 0.0f);
    owner.AddTrack(nullptr, true);
    owner.AddTrack(nullptr, true);
    ASSERT_TRUE(loader.Open(media::AssetURL::FileURL(MoviePath(kMain.file))));
    ASSERT_TRUE(RunUntil([&] { return owner.ready == 1; }));
    ASSERT_EQ(loader.GetDirectAudioInfos().size(), 2u);
    EXPECT_EQ(loader.GetNumAudioTracks(), 2u);
    EXPECT_EQ(loader.GetAudioLanguageCode(0), core::string("eng"));
    EXPECT_EQ(loader.GetAudioLanguageCode(1), core::string("fra"));
    // The movie has two audio tracks, so index 2 is the first one past the end and gives an empty
    // code and, below, no channels.
    EXPECT_EQ(loader.GetAudioLanguageCode(2), core::string());
    EXPECT_EQ(loader.GetNumAudioChannels(0), 2u);
    EXPECT_EQ(loader.GetNumAudioChannels(1), 1u);
    EXPECT_EQ(loader.GetNumAudioChannels(2), 0u);
    for (uint32_t track : {0u, 1u})
    {
        EXPECT_EQ(loader.GetDirectAudioVolume(track), 1.0f);
        EXPECT_FALSE(loader.GetDirectAudioMute(track));
    }
    const auto audio = loader.GetAsset()->GetTracksWithMediaType(media::kMediaTypeAudio);
    // Reads what will be heard from the item's mix. The mix is keyed by track id, so the index is
    // first turned into an id through `audio`. A track without parameters plays at full volume,
    // hence the 1. The mix is fetched on each call, so a replaced one is seen; it is first used
    // after a volume has been set.
    auto volumeOf = [&](uint32_t track) {
        const auto& mix = loader.GetPlayerItem()->GetAudioMix();
        for (const auto& input : mix->inputParameters)
            if (input.trackID == audio[track].trackID)
                return input.VolumeAt(media::TimeZero());
        return 1.0f;
    };
    loader.SetDirectAudioVolume(0.25f, 0);
    EXPECT_EQ(volumeOf(0), 0.25f);
    loader.SetDirectAudioMute(true, 1);
    EXPECT_TRUE(loader.GetDirectAudioMute(1));
    EXPECT_EQ(volumeOf(1), 0.0f);
    EXPECT_EQ(volumeOf(0), 0.25f) << "the other track keeps its volume";
    // The new volume is stored although the mix stays at 0, and comes through as 0.5 once the mute
    // is lifted below.
    loader.SetDirectAudioVolume(0.5f, 1);
    EXPECT_EQ(volumeOf(1), 0.0f) << "a muted track stays silent";
    loader.SetDirectAudioMute(false, 1);
    EXPECT_EQ(volumeOf(1), 0.5f);
}

// A file the kit reads but finds nothing to decode in (an FFmpeg metadata
// file: no stream at all): the keys load, the loader warns and goes on, and
// the item's failure reaches the owner.
TEST_F(MediaLoaderTest, AMovieWithoutADecodableStreamWarnsThenFailsToDecode)
{
    // The process id keeps test processes that run at the same time from sharing the file.
    const std::string path = ::testing::TempDir() + "/no-streams-" + std::to_string(getpid()) + ".txt";
    {
        // The inner block closes the stream, so the whole text is on disk before the loader opens
        // it.
        std::ofstream file(path, std::ios::binary);
        file << ";FFMETADATA1\ntitle=Nothing to play\n";
    }
    TestOwner owner;
    ReportCapture capture;
    ASSERT_TRUE(owner.loader->OpenWithURL(core::string(path.c_str())));
    ASSERT_TRUE(RunUntil([&] { return !owner.errors.empty(); }));
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Video may not be playable."});
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].mode, kModeWarning);
    ASSERT_EQ(owner.errors.size(), 1u);
    // rfind with position 0 looks only at the start, so this tests a prefix. The text after the
    // line break is left open and is printed if the check fails.
    EXPECT_EQ(owner.errors[0].rfind("Error decoding " + media::AssetURL::FileURL(path).text + "\n", 0), 0u)
        << owner.errors[0];
    EXPECT_EQ(owner.ready, 0);
    std::remove(path.c_str());
}

TEST_F(MediaLoaderTest, WarningsGoToTheLogAndCompletionsStopWithTheOutput)
{
    TestOwner owner;
    AVFoundationMediaLoader& loader = *owner.loader;
    ASSERT_TRUE(loader.Open(media::AssetURL::FileURL(MoviePath(kMain.file))));
    ASSERT_TRUE(RunUntil([&] { return owner.ready == 1; }));
    loader.Play();
    // Playing at rate 1 from the start, the movie stands at 0.5 s, which the warning below prints
    // as 0.50s.
    s_Now += 0.5;
    {
        ReportCapture capture;
        loader.GetPlayerItem()->PostPlaybackStalled();
        ASSERT_EQ(capture.Messages().size(), 1u);
        EXPECT_EQ(capture.Messages()[0],
                  "Video playback stalled at 0.50s. Forcing resume.\n\nUnable to maintain real-time playback of clip.");
        EXPECT_EQ(capture.Reports()[0].mode, kModeWarning);
    }
    // A stall is only logged; it does not count as an error for the owner.
    EXPECT_TRUE(owner.errors.empty());

    // A report from another thread arrives on the main thread, unless the
    // output stopped meanwhile.
    std::thread([&] { loader.ReportError("off the main thread %d", 1); }).join();
    // The join ensures only that the report was made. The owner hears of it when the main run loop
    // runs its tasks.
    RunTasks();
    EXPECT_EQ(owner.errors, std::vector<std::string>{"off the main thread 1"});
    // This report and the seek after it are still waiting when StopOutput is called. Neither may
    // reach the owner afterwards, since an owner may destroy its record as soon as the output has
    // stopped.
    std::thread([&] { loader.ReportError("too late"); }).join();
    int seeks = 0;
    loader.SeekTo(
        0.2, [](void* target) { ++*static_cast<int*>(target); }, &seeks);
    loader.StopOutput();
    EXPECT_TRUE(loader.IsTerminated());
    // Far enough to pass the movie's end, so a loader still at work would report it. The error
    // count stays at 1, the message delivered earlier.
    s_Now += 5;
    RunTasks();
    EXPECT_EQ(owner.errors.size(), 1u);
    EXPECT_EQ(seeks, 0);
    EXPECT_EQ(owner.ends, 0);
}

}  // namespace media_loader_tests
