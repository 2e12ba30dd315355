/*
 * Exercises the kit's times, pixel buffers, URLs, assets, frame reader and resource loader against
 * the test movies, which must already have been written. The reading tests share one path: an
 * Asset is loaded, a video track of it goes to an AssetReaderTrackOutput, the output is added to
 * an AssetReader, and samples are pulled until null comes back. ReadAllIndices walks that path and
 * reads each frame's index from its picture, so comparing its result with Sequence checks
 * completeness and order at once. The custom-scheme test sends the same path through
 * RangeDelegate, and the damage test sends broken copies of a movie through it. These are plain
 * TESTs: they borrow only the static LoadedAsset from MediaKitTest and run without its clock and
 * main queue set-up.
 */
#include <cstdio>
#include <fstream>
#include <iterator>

#include "Platform/MediaKit/Tests/MediaKitTestSupport.h"

namespace mediakit_tests
{
using namespace media;
using namespace media::testmovies;

TEST(MediaTime, MakesComparesAndConverts)
{
    // Seconds are rounded to the nearest unit of the timescale, not cut off: at timescale 1, 2.6
    // becomes 3 and 1.4 becomes 1.
    EXPECT_EQ(MakeTimeWithSeconds(2.6, 1).value, 3);
    EXPECT_EQ(MakeTimeWithSeconds(2.6, 1).timescale, 1);
    EXPECT_EQ(MakeTimeWithSeconds(1.4, 1).value, 1);
    // Times compare by the moment they name, not by their fields: 1/25 and 40/1000 are both 0.04
    // s, while 41/1000 is 1 ms later.
    EXPECT_EQ(CompareTime(MakeTime(1, 25), MakeTime(40, 1000)), 0);
    EXPECT_LT(CompareTime(MakeTime(1, 25), MakeTime(41, 1000)), 0);
    // A default Time sorts before zero, yet TimeSeconds gives 0.0 for it, so seconds alone can't
    // tell an unset time from the start.
    EXPECT_LT(CompareTime(Time{}, TimeZero()), 0);
    EXPECT_DOUBLE_EQ(TimeSeconds(MakeTime(3, 2)), 1.5);
    EXPECT_EQ(TimeSeconds(Time{}), 0.0);
    EXPECT_FALSE(MakeTime(1, 0).IsValid());
}

TEST(MediaPixelBuffer, FrameSizesAreBounded)
{
    // Two limits are probed, each at its edge. A side may be at most 16384, so 16385×1 fails
    // although its area is tiny. The area may be at most 16777216 pixels, which 16384×1024 and
    // 4096×4096 both hit exactly and 4096×4097 passes by 4096.
    struct Row
    {
        int64_t width, height;
        bool allowed;
    } rows[] = {{1, 1, true},       {16384, 1024, true}, {16385, 1, false}, {1, 16385, false}, {16384, 16384, false},
                {4096, 4096, true}, {4096, 4097, false}, {0, 10, false},    {-5, 10, false}};
    for (const Row& row : rows)
    {
        EXPECT_EQ(IsFrameSizeAllowed(row.width, row.height), row.allowed) << row.width << "x" << row.height;
        // Create has to agree with IsFrameSizeAllowed on every row and answer a refused size with
        // null.
        EXPECT_EQ(PixelBuffer::Create(int(row.width), int(row.height), kPixelFormat32BGRA) != nullptr, row.allowed);
    }
    EXPECT_EQ(PixelBuffer::Create(4, 4, FourCC('Y', 'U', 'V', '2')), nullptr);
}

TEST(MediaURL, ParsesSchemesAndFilePaths)
{
    // Schemes come out in lower case, so later code can compare them exactly.
    EXPECT_EQ(AssetURL::FromText("FILE:///tmp/a%20b.mp4").scheme, "file");
    EXPECT_EQ(AssetURL::FromText("file:///tmp/a%20b.mp4").path, "/tmp/a b.mp4");
    // The host localhost means this machine and is dropped from the path; another host makes the
    // URL something other than a file URL, even with the file scheme.
    EXPECT_EQ(AssetURL::FromText("file://localhost/x.mp4").path, "/x.mp4");
    EXPECT_FALSE(AssetURL::FromText("file://elsewhere/x.mp4").IsFileURL());
    EXPECT_EQ(AssetURL::FromText("HTTPS://example.com/x.mp4").scheme, "https");
    EXPECT_EQ(AssetURL::FromText("ombravideo:///data/x").scheme, "ombravideo");
    // A '#' left bare would start a fragment and cut the path short, so it is escaped as %23 along
    // with the space. The next check takes the text back through FromText and must get the first
    // path again.
    EXPECT_EQ(AssetURL::FileURL("/tmp/a b#c.mp4").text, "file:///tmp/a%20b%23c.mp4");
    EXPECT_EQ(AssetURL::FromText(AssetURL::FileURL("/tmp/a b#c.mp4").text).path, "/tmp/a b#c.mp4");
}

TEST(MediaAsset, DescribesTheTracksOfTheTestMovies)
{
    auto main = MediaKitTest::LoadedAsset(MovieURL(kMain.file));
    ASSERT_EQ(main->StatusOfValue("tracks", nullptr), KeyValueStatus::Loaded);
    EXPECT_TRUE(main->IsPlayable());
    // The whole asset gets 50 ms of slack and the video track 1 ms. AAC comes in packets of 1024
    // samples, about 23 ms at 44100 Hz, so sound need not end exactly on the 2 s mark.
    EXPECT_NEAR(TimeSeconds(main->GetDuration()), 2.0, 0.05);
    const auto video = main->GetTracksWithMediaType(kMediaTypeVideo);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].naturalWidth, 160);
    EXPECT_EQ(video[0].naturalHeight, 90);
    EXPECT_FLOAT_EQ(video[0].nominalFrameRate, 25);
    EXPECT_NEAR(TimeSeconds(video[0].timeRange.duration), 2.0, 0.001);
    const auto audio = main->GetTracksWithMediaType(kMediaTypeAudio);
    ASSERT_EQ(audio.size(), 2u);
    // The order of the audio tracks matters as well as their contents: the player audio tests take
    // index 0 for the stereo track and index 1 for the mono one.
    EXPECT_EQ(audio[0].languageCode, "eng");
    EXPECT_EQ(audio[0].channelCount, 2);
    EXPECT_EQ(audio[0].sampleRate, 48000);
    EXPECT_EQ(audio[1].languageCode, "fra");
    EXPECT_EQ(audio[1].channelCount, 1);
    EXPECT_EQ(audio[1].sampleRate, 44100);
    EXPECT_NE(audio[0].trackID, audio[1].trackID);

    auto alpha = MediaKitTest::LoadedAsset(MovieURL(kAlpha.file));
    const auto alphaVideo = alpha->GetTracksWithMediaType(kMediaTypeVideo);
    ASSERT_EQ(alphaVideo.size(), 1u);
    EXPECT_EQ(alphaVideo[0].format.mediaSubType, FourCC('a', 'p', '4', 'h'));
    EXPECT_TRUE(alphaVideo[0].format.hasDepth);
    EXPECT_EQ(alphaVideo[0].format.depth, 32);

    auto split = MediaKitTest::LoadedAsset(MovieURL(kSplitAlpha.file));
    ASSERT_EQ(split->GetTracksWithMediaType(kMediaTypeVideo).size(), 1u);
    // The natural width is that of the stored picture, colour and alpha halves together, not the
    // 960 pixels that carry the colour.
    EXPECT_EQ(split->GetTracksWithMediaType(kMediaTypeVideo)[0].naturalWidth, 1920);
}

TEST(MediaAsset, KeysThatCannotLoadFailWithTheirReason)
{
    // Each row asks one key of one URL and names the error code expected. All of them must end as
    // Failed with a readable description, whatever the cause.
    struct Row
    {
        const char* name;
        AssetURL url;
        const char* key;
        int code;
    } rows[] = {
        {"a missing file", AssetURL::FileURL("/nonexistent/movie.mp4"), "tracks", kErrorFileNotFound},
        {"a network URL", AssetURL::FromText("http://127.0.0.1:9/movie.mp4"), "playable", kErrorUnsupportedURL},
        {"an ftp URL", AssetURL::FromText("ftp://127.0.0.1/movie.mp4"), "tracks", kErrorUnsupportedURL},
        {"a custom URL without a loader", AssetURL::FromText("ombravideo:///movie.mp4"), "tracks",
         kErrorResourceUnavailable},
        {"a key no asset has", MovieURL(kMain.file), "lyrics", kErrorUnknownKey},
    };
    for (const Row& row : rows)
    {
        auto asset = Asset::Create(row.url);
        asset->LoadNow();
        Error error;
        EXPECT_EQ(asset->StatusOfValue(row.key, &error), KeyValueStatus::Failed) << row.name;
        EXPECT_EQ(error.code, row.code) << row.name;
        EXPECT_FALSE(error.localizedDescription.empty()) << row.name;
        // Only the unknown-key row may be playable, since its movie is sound and just the key is
        // wrong.
        EXPECT_FALSE(asset->IsPlayable() && row.code != kErrorUnknownKey) << row.name;
    }
    // An asset nobody has asked to load reports Unknown, which keeps "not tried yet" apart from
    // Failed.
    EXPECT_EQ(Asset::Create(MovieURL(kMain.file))->StatusOfValue("tracks", nullptr), KeyValueStatus::Unknown);
}

TEST(MediaAsset, LoadsOnTheWorkerAndCallsTheCompletionThere)
{
    auto asset = Asset::Create(MovieURL(kFourThree.file));
    std::mutex mutex;
    std::condition_variable done;
    bool called = false;
    asset->LoadValuesAsynchronously({"tracks", "playable"}, [&] {
        // The flag is set and the signal sent under the mutex, so the test can't return from its
        // wait and destroy the condition variable while notify_all is still running.
        std::lock_guard lock(mutex);
        called = true;
        done.notify_all();
    });
    std::unique_lock lock(mutex);
    // The predicate also covers a completion that ran before the wait began; without it that
    // signal would be lost and the test would sit out the full 10 s.
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return called; }));
    EXPECT_EQ(asset->StatusOfValue("playable", nullptr), KeyValueStatus::Loaded);
    EXPECT_EQ(asset->GetTracks().size(), 1u);
}

// Reads every frame of a movie through a reader; the indices its frames carry.
std::vector<int> ReadAllIndices(const std::shared_ptr<Asset>& asset, const MovieSpec& spec, uint32_t format,
                                AssetReaderStatus* status = nullptr, bool strict = true)
{
    Error error;
    auto reader = AssetReader::Create(asset, &error);
    auto tracks = asset->GetTracksWithMediaType(kMediaTypeVideo);
    // An empty result stands for a missing reader or video track, and the caller's status is then
    // left untouched. Tests that expect a Sequence fail on it; the damage test accepts it.
    if (reader == nullptr || tracks.empty())
        return {};
    auto output = AssetReaderTrackOutput::Create(tracks[0], format);
    EXPECT_TRUE(reader->CanAddOutput(*output));
    reader->AddOutput(output);
    EXPECT_TRUE(reader->StartReading());
    std::vector<int> indices;
    // Null ends the loop both at the end of the movie and on a failure, so the status is read only
    // afterwards to tell the two apart.
    while (auto sample = output->CopyNextSampleBuffer())
    {
        const PixelBuffer& image = *sample->GetImageBuffer();
        // Without strict, a frame is only counted, as -1: a damaged movie may decode to any
        // picture, and checking size, code or time would fail for no reason.
        if (!strict)
        {
            indices.push_back(-1);
            continue;
        }
        EXPECT_EQ(image.GetWidth(), spec.width);
        EXPECT_EQ(image.GetHeight(), spec.height);
        // Rows are stepped by the buffer's own stride, which may be more than width × 4. The code
        // width differs from the frame width in the split-alpha movie, 960 against 1920.
        const int index = ReadFrameIndex(image.GetBaseAddress(), image.GetBytesPerRow(), spec.codeWidth, spec.height);
        // The expected time comes from the index seen in the picture, not from a counter: a frame
        // showing 10 at 25 fps must be stamped 10/25 s. A picture paired with its neighbour's time
        // is caught here.
        EXPECT_EQ(CompareTime(sample->GetPresentationTimeStamp(), MakeTime(index, spec.framesPerSecond)), 0)
            << "frame " << index;
        indices.push_back(index);
    }
    if (status != nullptr)
        *status = reader->GetStatus();
    return indices;
}

// The indices 0 to count - 1 in order, so Sequence(3) is {0, 1, 2}.
std::vector<int> Sequence(int count)
{
    std::vector<int> indices(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        indices[size_t(i)] = i;
    return indices;
}

TEST(MediaAssetReader, ReadsEveryFrameInOrderWithItsIndex)
{
    for (const MovieSpec* spec : {&kMain, &kFourThree, &kSplitAlpha})
    {
        // Starts as Unknown, so Completed can only have come from the reader.
        AssetReaderStatus status = AssetReaderStatus::Unknown;
        EXPECT_EQ(ReadAllIndices(MediaKitTest::LoadedAsset(MovieURL(spec->file)), *spec, kPixelFormat32BGRA, &status),
                  Sequence(spec->frames))
            << spec->file;
        EXPECT_EQ(status, AssetReaderStatus::Completed) << spec->file;
    }
}

TEST(MediaAssetReader, GivesBGRAOrRGBAAndKeepsTheAlpha)
{
    auto asset = MediaKitTest::LoadedAsset(MovieURL(kAlpha.file));
    const auto track = asset->GetTracksWithMediaType(kMediaTypeVideo).at(0);
    // The shared pointers keep both pictures alive after the reader, output and sample of each
    // pass are gone.
    std::shared_ptr<PixelBuffer> frames[2];
    const uint32_t formats[2] = {kPixelFormat32BGRA, kPixelFormat32RGBA};
    for (int i = 0; i < 2; ++i)
    {
        auto reader = AssetReader::Create(asset, nullptr);
        auto output = AssetReaderTrackOutput::Create(track, formats[i]);
        reader->AddOutput(output);
        ASSERT_TRUE(reader->StartReading());
        auto sample = output->CopyNextSampleBuffer();
        ASSERT_NE(sample, nullptr);
        frames[i] = sample->GetImageBuffer();
    }
    // A pixel below the code (blue 200, red 2 × x in frame 0), left half opaque.
    const uint8_t* bgra = frames[0]->GetBaseAddress() + frames[0]->GetBytesPerRow() * 40 + 4 * 10;
    // Row 40 lies below the block code, which ends at row 16 of 48. Column 10 is in the opaque
    // left half, and its red is 2 × 10 = 20.
    const uint8_t* rgba = frames[1]->GetBaseAddress() + frames[1]->GetBytesPerRow() * 40 + 4 * 10;
    EXPECT_NEAR(bgra[0], 200, 3);
    EXPECT_NEAR(bgra[2], 20, 3);
    EXPECT_NEAR(rgba[2], 200, 3);
    EXPECT_NEAR(rgba[0], 20, 3);
    EXPECT_EQ(bgra[3], 255);
    // Column 50 is past the middle at 32, hence in the half-transparent part.
    const uint8_t* right = frames[0]->GetBaseAddress() + frames[0]->GetBytesPerRow() * 40 + 4 * 50;
    EXPECT_NEAR(right[3], kAlphaRight, 2);
    std::vector<uint8_t> converted(frames[0]->GetBytesPerRow() * size_t(frames[0]->GetHeight()));
    frames[0]->CopyPixels(kPixelFormat32RGBA, converted.data(), frames[0]->GetBytesPerRow());
    // Blue is byte 2 in RGBA and byte 0 in BGRA. The match is exact because both come from the
    // same decoded frame and only the channel order changes.
    EXPECT_EQ(converted[frames[0]->GetBytesPerRow() * 40 + 4 * 10 + 2], bgra[0]);
}

TEST(MediaAssetReader, RefusesWhatItCannotRead)
{
    Error error;
    EXPECT_EQ(AssetReader::Create(Asset::Create(AssetURL::FromText("https://example.com/a.mp4")), &error), nullptr);
    EXPECT_EQ(error.code, kErrorOperationNotAllowed);

    auto asset = MediaKitTest::LoadedAsset(MovieURL(kMain.file));
    auto reader = AssetReader::Create(asset, nullptr);
    const auto audio = asset->GetTracksWithMediaType(kMediaTypeAudio).at(0);
    EXPECT_FALSE(reader->CanAddOutput(*AssetReaderTrackOutput::Create(audio, kPixelFormat32BGRA)));
    const auto video = asset->GetTracksWithMediaType(kMediaTypeVideo).at(0);
    EXPECT_FALSE(reader->CanAddOutput(*AssetReaderTrackOutput::Create(video, 0)));
    // A copy of a real track with an ID the asset lacks: the reader must check that a track
    // belongs to its asset, not just that it is video.
    AssetTrack foreign = video;
    foreign.trackID = 99;
    EXPECT_FALSE(reader->CanAddOutput(*AssetReaderTrackOutput::Create(foreign, kPixelFormat32BGRA)));
    // No output was added, so there is nothing to read; starting fails and leaves the reader in
    // Failed.
    EXPECT_FALSE(reader->StartReading());
    EXPECT_EQ(reader->GetStatus(), AssetReaderStatus::Failed);
}

TEST(MediaAssetReader, StopsAtTheEndOfItsTimeRange)
{
    auto asset = MediaKitTest::LoadedAsset(MovieURL(kMain.file));
    auto reader = AssetReader::Create(asset, nullptr);
    // The end of the range is exclusive. It lies at 10/25 = 0.4 s, just where frame 10 begins, so
    // frames 0 to 9 are delivered and reaching the limit counts as Completed.
    reader->SetTimeRange({TimeZero(), MakeTime(10, 25)});
    auto output =
        AssetReaderTrackOutput::Create(asset->GetTracksWithMediaType(kMediaTypeVideo).at(0), kPixelFormat32BGRA);
    reader->AddOutput(output);
    ASSERT_TRUE(reader->StartReading());
    int count = 0;
    while (output->CopyNextSampleBuffer() != nullptr)
        ++count;
    EXPECT_EQ(count, 10);
    EXPECT_EQ(reader->GetStatus(), AssetReaderStatus::Completed);
}

// Serves a byte range of a file as a whole resource, answering each request
// on a thread of its own (the way a real loader answers later).
class RangeDelegate final : public ResourceLoaderDelegate
{
public:
    // The file is read whole up front, so the answering threads only ever read m_Bytes and need no
    // lock.
    RangeDelegate(const std::string& path, int64_t offset, int64_t size) : m_Offset(offset), m_Size(size)
    {
        std::ifstream file(path, std::ios::binary);
        m_Bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    bool refuse = false;
    std::atomic<int> requests{0};

    bool ShouldWaitForLoadingOfRequestedResource(ResourceLoader&,
                                                 const std::shared_ptr<ResourceLoadingRequest>& request) override
    {
        ++requests;
        if (refuse)
            return false;
        // The thread shares ownership of the request but holds the delegate by a bare pointer, so
        // the delegate must outlive its answers. Its members are last used before FinishLoading.
        std::thread([this, request] {
            if (auto* info = request->GetContentInformationRequest())
            {
                info->contentLength = m_Size;
                info->contentType = "public.mpeg-4";
                info->byteRangeAccessSupported = true;
            }
            const int64_t from = request->GetRequestedOffset();
            // Offsets count from the start of the served range, and the length is cut at its end:
            // with a size of 1000, 200 bytes asked for at 900 give 100, and a request past the end
            // gives 0 instead of a negative count.
            const int64_t count = std::max<int64_t>(0, std::min(request->GetRequestedLength(), m_Size - from));
            request->RespondWithData(m_Bytes.data() + m_Offset + from, size_t(count));
            request->FinishLoading();
        }).detach();
        return true;
    }

private:
    int64_t m_Offset;
    int64_t m_Size;
    std::vector<char> m_Bytes;
};

TEST(MediaResourceLoader, ReadsACustomSchemeMovieThroughTheDelegate)
{
    const std::string path = MoviePath(kEmbeddedFile);
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    // The stream was opened at its end, so tellg gives the file size; taking off the bytes before
    // and after the movie leaves the movie's own length.
    const int64_t size = int64_t(file.tellg()) - kEmbeddedOffset - kEmbeddedTail;
    RangeDelegate delegate(path, kEmbeddedOffset, size);
    auto asset = Asset::Create(AssetURL::FromText(std::string(kCustomScheme) + "://" + path));
    asset->GetResourceLoader().SetDelegate(&delegate);
    asset->LoadNow();
    ASSERT_EQ(asset->StatusOfValue("tracks", nullptr), KeyValueStatus::Loaded);
    EXPECT_EQ(asset->GetTracksWithMediaType(kMediaTypeAudio).size(), 2u);
    // The decoder sees only what the delegate serves, so the full sequence also proves that the
    // embedded offset was applied to each read.
    EXPECT_EQ(ReadAllIndices(asset, kMain, kPixelFormat32BGRA), Sequence(kMain.frames));
    EXPECT_GT(delegate.requests.load(), 1);

    RangeDelegate refusing(path, kEmbeddedOffset, size);
    refusing.refuse = true;
    auto refused = Asset::Create(AssetURL::FromText(std::string(kCustomScheme) + "://" + path));
    refused->GetResourceLoader().SetDelegate(&refusing);
    refused->LoadNow();
    Error error;
    EXPECT_EQ(refused->StatusOfValue("tracks", &error), KeyValueStatus::Failed);
    EXPECT_EQ(error.code, kErrorResourceUnavailable);
}

TEST(MediaResourceLoader, AResponseNeverExceedsTheRequest)
{
    ResourceLoadingRequest request("ombravideo:///x", 10, 4, false);
    const char bytes[] = "0123456789";
    // The request covers 4 bytes from offset 10. The first answer supplies "012"; the second
    // offers ten bytes but only one still fits, "0". That leaves the offset at 14 and the data
    // "0120".
    request.RespondWithData(bytes, 3);
    request.RespondWithData(bytes, 10);
    EXPECT_EQ(request.GetCurrentOffset(), 14);
    request.FinishLoading();
    std::vector<uint8_t> data;
    ContentInformationRequest info;
    Error error;
    ASSERT_TRUE(request.Wait(data, info, error));
    EXPECT_EQ(std::string(data.begin(), data.end()), "0120");
}

// Damaged movies: cut short or with bytes overwritten, every one ends as a
// failure or a short read, never a crash (the address and undefined-behaviour
// sanitizer builds run this too).
TEST(MediaDamagedMovies, CutAndCorruptedMoviesEndCleanly)
{
    std::ifstream file(MoviePath(kMain.file), std::ios::binary);
    const std::vector<char> movie((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The table below subtracts up to 600 from the size, which would wrap around for a tiny file.
    ASSERT_GT(movie.size(), 4096u);
    const std::string folder = ::testing::TempDir();
    // The first `keep` bytes survive, then flipCount bytes from flipFrom on are overwritten.
    struct Damage
    {
        const char* name;
        size_t keep;
        size_t flipFrom;
        size_t flipCount;
    } damages[] = {
        {"header only", 64, 0, 0},
        {"cut at a quarter", movie.size() / 4, 0, 0},
        {"cut at the middle", movie.size() / 2, 0, 0},
        {"cut before the end", movie.size() - 100, 0, 0},
        {"sample data overwritten", movie.size(), movie.size() / 3, 2000},
        {"box sizes overwritten", movie.size(), 0, 48},
        {"tail overwritten", movie.size(), movie.size() - 600, 600},
    };
    for (const Damage& damage : damages)
    {
        std::vector<char> bytes(movie.begin(), movie.begin() + std::ptrdiff_t(damage.keep));
        // The pattern depends only on i (0xA5, then 0xA5 ^ 31 = 0xBA, and so on), so every run
        // makes the same damage. The bound stops it at the end of the kept bytes.
        for (size_t i = 0; i < damage.flipCount && damage.flipFrom + i < bytes.size(); ++i)
            bytes[damage.flipFrom + i] = char(0xA5 ^ (i * 31));
        // The row number is the distance from the array's start, which works only because the loop
        // variable is a reference.
        const std::string path = folder + "/damaged-" + std::to_string(&damage - damages) + ".mp4";
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // the asset opens it.
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        auto asset = MediaKitTest::LoadedAsset(AssetURL::FileURL(path));
        AssetReaderStatus status = AssetReaderStatus::Unknown;
        const std::vector<int> indices = ReadAllIndices(asset, kMain, kPixelFormat32BGRA, &status, false);
        // Only the upper bound is fixed: damage may cost frames, down to none at all, but must not
        // produce more than the movie had.
        EXPECT_LE(indices.size(), size_t(kMain.frames)) << damage.name;
        std::remove(path.c_str());
    }
}

}  // namespace mediakit_tests
