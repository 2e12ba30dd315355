/*
 * Exercises item loading, the player's clock, item ends and swaps, frame output and volume ramps
 * against small test movies. Time moves when a test calls Advance, and main queue results are
 * checked after RunMainQueue or RunUntil. The expected numbers rest on kMain lasting about 2
 * seconds at 25 frames a second.
 */
#include "Platform/MediaKit/Tests/MediaKitTestSupport.h"

namespace mediakit_tests
{
using namespace media;
using namespace media::testmovies;

class MediaPlayerTest : public MediaKitTest
{
protected:
    // Waits until the status leaves Unknown, so a failed load ends the wait too and the caller
    // must check which it was. If RunUntil gives up, the failure is recorded and the item is
    // returned all the same.
    std::shared_ptr<PlayerItem> ReadyItem(const char* file)
    {
        auto item = PlayerItem::Create(Asset::Create(MovieURL(file)));
        EXPECT_TRUE(RunUntil([&] { return item->GetStatus() != PlayerItemStatus::Unknown; }));
        return item;
    }
};

TEST_F(MediaPlayerTest, AnItemBecomesReadyOnTheMainQueueOrFailsWithItsError)
{
    auto item = PlayerItem::Create(Asset::Create(MovieURL(kMain.file)));
    int calls = 0;
    // The last argument asks for a call at once; the single change to ReadyToPlay then brings the
    // count to 2.
    item->AddStatusObserver([&] { ++calls; }, true);
    EXPECT_EQ(calls, 1);  // the initial call, status unknown
    EXPECT_EQ(item->GetStatus(), PlayerItemStatus::Unknown);
    EXPECT_FALSE(item->GetDuration().IsValid());
    ASSERT_TRUE(RunUntil([&] { return item->GetStatus() != PlayerItemStatus::Unknown; }));
    EXPECT_EQ(item->GetStatus(), PlayerItemStatus::ReadyToPlay);
    EXPECT_EQ(calls, 2);
    EXPECT_NEAR(TimeSeconds(item->GetDuration()), 2.0, 0.05);
    EXPECT_EQ(item->GetTracks().size(), 3u);

    auto missing = ReadyItem("missing.mp4");
    EXPECT_EQ(missing->GetStatus(), PlayerItemStatus::Failed);
    ASSERT_TRUE(missing->GetError().has_value());
    EXPECT_EQ(missing->GetError()->code, kErrorFileNotFound);
}

TEST_F(MediaPlayerTest, TheClockFollowsTheTimeSourceAndTheRate)
{
    auto item = ReadyItem(kMain.file);
    Player player(item);
    EXPECT_EQ(player.GetCurrentItem(), item);
    EXPECT_EQ(TimeSeconds(player.GetCurrentTime()), 0.0);
    // Time that passes while paused is not saved up: after Play and 0.5 s the clock reads 0.5, not
    // 5.5. At rate 2, another 0.25 s adds 0.5 and gives 1.0.
    Advance(5);
    EXPECT_EQ(TimeSeconds(player.GetCurrentTime()), 0.0);  // paused
    player.Play();
    Advance(0.5);
    EXPECT_NEAR(TimeSeconds(player.GetCurrentTime()), 0.5, 1e-6);
    player.SetRate(2);
    Advance(0.25);
    EXPECT_NEAR(TimeSeconds(player.GetCurrentTime()), 1.0, 1e-6);
    player.Pause();
    const Time paused = player.GetCurrentTime();
    Advance(1);
    EXPECT_EQ(player.GetCurrentTime(), paused);
}

TEST_F(MediaPlayerTest, SeeksAreExactAndStayWithinTheItem)
{
    auto item = ReadyItem(kMain.file);
    Player player(item);
    bool finished = false;
    // A timescale of 1 holds whole seconds only, so 1.4 is already 1/1 when the player gets it.
    // The new time can be read straight after the call; the handler is checked once the main queue
    // has run.
    player.SeekToTime(MakeTimeWithSeconds(1.4, 1), [&](bool done) { finished = done; });
    EXPECT_EQ(player.GetCurrentTime(), MakeTime(1, 1));
    RunMainQueue();
    EXPECT_TRUE(finished);
    player.SeekToTime(MakeTimeWithSeconds(2.6, 1));
    EXPECT_EQ(CompareTime(player.GetCurrentTime(), item->GetDuration()), 0);
    player.SeekToTime(MakeTime(-5, 1));
    EXPECT_EQ(TimeSeconds(player.GetCurrentTime()), 0.0);
}

TEST_F(MediaPlayerTest, TheEndOfTheItemIsPostedOnceAndActsAsTheActionSays)
{
    for (ActionAtItemEnd action : {ActionAtItemEnd::Pause, ActionAtItemEnd::None})
    {
        auto item = ReadyItem(kMain.file);
        Player player(item);
        player.SetActionAtItemEnd(action);
        int ends = 0;
        item->AddDidPlayToEndObserver([&] { ++ends; });
        player.Play();
        Advance(1.9);
        EXPECT_EQ(ends, 0);
        // Crosses the end at 2.1 s, yet the time is held at the duration.
        Advance(0.2);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(CompareTime(player.GetCurrentTime(), item->GetDuration()), 0);
        EXPECT_EQ(player.GetRate(), action == ActionAtItemEnd::Pause ? 0.0f : 1.0f);
        Advance(3);
        EXPECT_EQ(ends, 1);
        // Back to the start: it can end again.
        player.SeekToTime(TimeZero());
        // Needed for Pause, where reaching the end set the rate to 0; with None the rate stayed 1
        // although the time stood still.
        player.Play();
        Advance(2.5);
        EXPECT_EQ(ends, 2);
    }
}

TEST_F(MediaPlayerTest, ANewItemBecomesCurrentOnTheMainQueue)
{
    auto first = ReadyItem(kMain.file);
    auto second = ReadyItem(kFourThree.file);
    Player player(first);
    int changes = 0;
    player.AddCurrentItemObserver([&] { ++changes; }, true);
    EXPECT_EQ(changes, 1);
    // The swap waits for the main queue. Until then the player reports the old item; afterwards
    // both items' player pointers have changed as well.
    player.ReplaceCurrentItem(second);
    EXPECT_EQ(player.GetCurrentItem(), first);
    RunMainQueue();
    EXPECT_EQ(player.GetCurrentItem(), second);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(first->GetPlayer(), nullptr);
    EXPECT_EQ(second->GetPlayer(), &player);
}

TEST_F(MediaPlayerTest, AnObserverRemovedDuringANotificationIsNotCalled)
{
    auto item = PlayerItem::Create(Asset::Create(MovieURL(kMain.file)));
    int second = 0;
    // Captured by reference, because the second token exists only after the first observer has
    // been added. The first must also be called before the second, so the test fixes the calling
    // order too.
    ObserverToken secondToken = 0;
    item->AddStatusObserver([&] { item->RemoveStatusObserver(secondToken); }, false);
    secondToken = item->AddStatusObserver([&] { ++second; }, false);
    ASSERT_TRUE(RunUntil([&] { return item->GetStatus() != PlayerItemStatus::Unknown; }));
    EXPECT_EQ(second, 0);
}

TEST_F(MediaPlayerTest, AVideoOutputGivesTheFrameOfTheItemTime)
{
    auto item = ReadyItem(kMain.file);
    Player player(item);
    auto output = VideoOutput::Create(kPixelFormat32BGRA);
    item->AddOutput(output);
    // Gives -2 when there is no new image, else the frame number read from the pixels. The
    // reported time must name the same frame: 3/25 gives 3 * 25 / 25 = 3.
    const auto indexAt = [&](const Time& time) {
        Time shown;
        auto image = output->CopyPixelBufferForItemTime(time, &shown);
        if (image == nullptr)
            return -2;
        EXPECT_EQ(ReadFrameIndex(image->GetBaseAddress(), image->GetBytesPerRow(), kMain.codeWidth, kMain.height),
                  int(shown.value * 25 / shown.timescale));
        return ReadFrameIndex(image->GetBaseAddress(), image->GetBytesPerRow(), kMain.codeWidth, kMain.height);
    };
    EXPECT_EQ(indexAt(TimeZero()), 0);
    EXPECT_FALSE(output->HasNewPixelBufferForItemTime(TimeZero()));
    EXPECT_EQ(indexAt(TimeZero()), -2);  // nothing new for the same time
    // The frame shown is the last one begun: 0.13 * 25 = 3.25 gives 3, and 1.99 * 25 = 49.75 gives
    // 49.
    EXPECT_TRUE(output->HasNewPixelBufferForItemTime(MakeTime(13, 100)));
    EXPECT_EQ(indexAt(MakeTime(13, 100)), 3);
    EXPECT_EQ(indexAt(MakeTime(1, 1)), 25);
    EXPECT_EQ(indexAt(MakeTime(4, 10)), 10);  // back again
    EXPECT_EQ(indexAt(MakeTime(199, 100)), 49);
    EXPECT_EQ(indexAt(MakeTime(5, 1)), -2);  // past the last frame: still the last

    // The copies above left the player's clock at 0, so half a second of play gives 0.5 * 25 =
    // 12.5, frame 12.
    player.Play();
    Advance(0.5);
    EXPECT_EQ(indexAt(output->ItemTimeForSourceTime(Now())), 12);
    item->RemoveOutput(output);
    EXPECT_EQ(output->CopyPixelBufferForItemTime(MakeTime(1, 1), nullptr), nullptr);
}

TEST(MediaAudioMix, VolumesApplyFromTheirTimeOn)
{
    AudioMixInputParameters parameters;
    EXPECT_EQ(parameters.VolumeAt(TimeZero()), 1.0f);
    // A volume holds from its time until the next one set: 1/2 s lies in the first stretch, 3/2 s
    // in the second.
    parameters.SetVolume(0.5f, TimeZero());
    parameters.SetVolume(0.25f, MakeTime(1, 1));
    EXPECT_EQ(parameters.VolumeAt(MakeTime(1, 2)), 0.5f);
    EXPECT_EQ(parameters.VolumeAt(MakeTime(3, 2)), 0.25f);
}

}  // namespace mediakit_tests
