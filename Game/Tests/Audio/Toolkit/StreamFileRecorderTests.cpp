// The WAV recording component on a two-channel stream the test publishes:
// the frames skipped before a start inside a buffer, a frame limit reached
// inside a buffer, empty buffers written as silence, the part file renamed
// when the recording closes, the folders and names it refuses; then an
// audio thread publishing while the main thread stops the recording. The
// files are read back byte by byte and by soxi; every wait is bounded by a
// watchdog. Run the threaded test under OMBRA_SANITIZE=thread with
// QUARN_GC_STRESS=0.

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Game/Audio/Toolkit/StreamFileRecorder.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Tests/Audio/Toolkit/VoicePlayerTestSupport.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/RequiredPrograms.h"

namespace GameTests::toolkit::stream_file_recorder
{
namespace
{

using Game::StreamFileRecorder;

constexpr std::int32_t kFrames = 1024;
int s_LiveComponent = 0;

// Frame f of the run: left (f % 1000) / 2000, right its negative.
float Left(std::int64_t frame)
{
    return float(frame % 1000) / 2000.0f;
}

std::int16_t Converted(float value)
{
    return std::int16_t(value * 32767.0f);
}

// The stream as a component's one channel source.
class StreamFileRecorderSource final : public OmbraEngine::QuarnBehaviour, public Game::MultiChannelSource
{
public:
    explicit StreamFileRecorderSource(Ref<Game::SplitChannelStream> only) : stream(only)
    {
        m_NativeObjectAddress = &s_LiveComponent;
    }
    Ref<quarn::Object> GetChannelStream(std::int32_t) override { return stream; }
    std::int32_t GetChannelCount() override { return 1; }
    Ref<Game::SplitChannelStream> stream;

    QUARN_CLASS("GameTests", StreamFileRecorderSource, OmbraEngine::QuarnBehaviour)
    {
        QUARN_IMPLEMENTS(Game::MultiChannelSource);
        QUARN_FIELD(stream);
    }
};

// The persistent folder of this test, under the temporary folder, with a
// two-channel stream published one DSP buffer at a time, the clock at the
// buffer's first frame.
class Recording
{
public:
    explicit Recording(const char* what)
        : m_Guard(what), m_Session(2, kFrames, 48000),
          m_Folder(std::filesystem::temp_directory_path() /
                   ("ombra-streamrec-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          stream(New<Game::SplitChannelStream>(kFrames, 2, nullptr, 0, quarn::Str("pump")))
    {
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
        EngineDouble::s_PersistentDataPath = m_Folder.string();
        recorder = New<StreamFileRecorder>();
        recorder->m_NativeObjectAddress = &s_LiveComponent;
        recorder->source = New<StreamFileRecorderSource>(stream);
    }
    ~Recording()
    {
        recorder->StopRecording();
        EngineDouble::s_PersistentDataPath.clear();
        std::filesystem::remove_all(m_Folder);
    }

    std::string Path(const char* name) const { return (m_Folder / name).string(); }

    void Next(bool empty = false)
    {
        auto data = Floats::New(kFrames * 2);
        for (std::int32_t i = 0; i < kFrames; ++i)
        {
            (*data)[2 * i] = Left(m_Frame + i);
            (*data)[2 * i + 1] = -Left(m_Frame + i);
        }
        AudioSettingsDouble::s_DspTime = double(m_Frame) / 48000.0;
        stream->Publish(data, 0, empty);
        m_Frame += kFrames;
    }
    double Now() const { return double(m_Frame) / 48000.0; }

private:
    testsupport::DeadlockGuard m_Guard;
    ToolkitSession m_Session;
    std::filesystem::path m_Folder;
    std::int64_t m_Frame = 0;

public:
    Ref<Game::SplitChannelStream> stream;
    Ref<StreamFileRecorder> recorder;
};

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The 16-bit samples after the 44-byte header.
std::vector<std::int16_t> Samples(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::int16_t> samples;
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
        samples.push_back(std::int16_t(bytes[at] | bytes[at + 1] << 8));
    return samples;
}

// The file holds `frames` frames of the run from frame `first` on.
void ExpectFrames(const std::string& path, std::int64_t frames, std::int64_t first)
{
    const std::vector<std::int16_t> samples = Samples(ReadFile(path));
    ASSERT_EQ(samples.size(), std::size_t(frames * 2));
    for (std::int64_t k = 0; k < frames; ++k)
    {
        ASSERT_EQ(samples[std::size_t(2 * k)], Converted(Left(first + k))) << "frame " << k;
        ASSERT_EQ(samples[std::size_t(2 * k + 1)], Converted(-Left(first + k))) << "frame " << k;
    }
}

TEST(StreamFileRecorder, AStartInsideABufferSkipsTheFramesBeforeIt)
{
    OMBRA_REQUIRE_PROGRAMS("soxi");
    Recording recording("a start 0.005 s ahead");
    recording.recorder->fileName = quarn::Str("takes/ahead.wav");
    recording.recorder->Start();
    const std::string path = recording.Path("takes/ahead.wav");
    EXPECT_EQ(Utf8(recording.recorder->get_FullPath()), path);
    recording.recorder->StartRecording(0, recording.Now() + 0.005);
    EXPECT_TRUE(recording.recorder->get_IsStartPending());
    recording.Next();
    EXPECT_TRUE(recording.recorder->get_IsRecording());
    EXPECT_EQ(recording.recorder->get_FramesWritten(), kFrames - 240) << "0.005 s at 48000 Hz";
    EXPECT_TRUE(std::filesystem::exists(path + ".part"));
    EXPECT_FALSE(std::filesystem::exists(path)) << "the name appears only when the file is finished";
    recording.recorder->StopRecording();
    EXPECT_FALSE(recording.recorder->get_IsRecording());
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    ExpectFrames(path, kFrames - 240, 240);
    EXPECT_EQ(CommandOutput("soxi -s '" + path + "'"), std::to_string(kFrames - 240));
    EXPECT_EQ(CommandOutput("soxi -c '" + path + "'"), "2");
    EXPECT_EQ(CommandOutput("soxi -r '" + path + "'"), "48000");
}

TEST(StreamFileRecorder, StartTimesBeforeAndAfterTheBuffer)
{
    Recording recording("start times");
    recording.recorder->Start();
    recording.recorder->SetFile(quarn::Str("later.wav"), 1);
    recording.recorder->StartRecording(0, recording.Now() + 2.0 * kFrames / 48000.0);
    recording.Next();
    recording.Next();
    EXPECT_TRUE(recording.recorder->get_IsStartPending()) << "two buffers ahead: nothing yet";
    EXPECT_EQ(recording.recorder->get_FramesWritten(), 0);
    recording.Next();
    recording.recorder->StartRecording(0, 0.0);
    EXPECT_EQ(recording.recorder->get_FramesWritten(), kFrames) << "a second start while recording does nothing";
    recording.recorder->StopRecording();
    ExpectFrames(recording.Path("later.wav"), kFrames, 2 * kFrames);

    recording.recorder->StartRecording(0, 0.0);
    recording.Next();
    recording.recorder->StopRecording();
    ExpectFrames(recording.Path("later.wav"), kFrames, 3 * kFrames);
}

TEST(StreamFileRecorder, AFrameLimitEndsTheRecordingInsideABuffer)
{
    Recording recording("a limit of 1000 frames");
    recording.recorder->Start();
    recording.recorder->SetFile(quarn::Str("limit.wav"), 1);
    recording.recorder->StartRecording(1000, 0.0);
    recording.Next();
    EXPECT_FALSE(recording.recorder->get_IsRecording()) << "stopped in the first buffer";
    EXPECT_EQ(recording.recorder->get_FramesWritten(), 1000);
    recording.Next();
    EXPECT_EQ(recording.recorder->get_FramesWritten(), 1000);
    recording.recorder->Update();
    EXPECT_FALSE(recording.recorder->get_Writer()) << "the frame update closed the file";
    ExpectFrames(recording.Path("limit.wav"), 1000, 0);
}

TEST(StreamFileRecorder, EmptyBuffersAreWrittenAsSilence)
{
    Recording recording("an empty buffer");
    recording.recorder->Start();
    recording.recorder->SetFile(quarn::Str("silence.wav"), 1);
    recording.recorder->StartRecording(0, 0.0);
    recording.Next(true);
    recording.Next();
    recording.recorder->StopRecording();
    const std::vector<std::int16_t> samples = Samples(ReadFile(recording.Path("silence.wav")));
    ASSERT_EQ(samples.size(), std::size_t(4 * kFrames));
    EXPECT_EQ(samples[2 * 5], 0) << "not the empty buffer's contents";
    EXPECT_EQ(samples[2 * (kFrames + 5)], Converted(Left(kFrames + 5)));
}

TEST(StreamFileRecorder, RecordsOnlyUnderTheToolkitsFoldersWithSafeNames)
{
    Recording recording("refused names");
    recording.recorder->Start();
    recording.recorder->SetFile(quarn::Str("kept.wav"), 1);
    struct Row
    {
        const char* name;
        std::int32_t kind;
    };
    const Row rows[] = {{"../outside.wav", 1}, {"a/../../outside.wav", 1}, {"/tmp/absolute.wav", 1}, {"", 1},
                        {"other.wav", 3},      {"other.wav", -1}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(
            Raises<Game::ToolkitException>([&] { recording.recorder->SetFile(quarn::Str(row.name), row.kind); }));
        EXPECT_EQ(Utf8(recording.recorder->get_FullPath()), recording.Path("kept.wav"));
    }
    auto unset = New<StreamFileRecorder>();
    unset->m_NativeObjectAddress = &s_LiveComponent;
    unset->source = recording.recorder->source;
    unset->Start();
    EXPECT_TRUE(Raises<Game::ToolkitException>([&] { unset->StartRecording(0, 0.0); })) << "no file set";
}

// The audio thread publishes buffers (the clock moving with them) while the
// main thread lets the recording run and then stops it: the file is whole,
// holds every frame the recorder counted and nothing of a buffer handled
// after the stop. Under the thread sanitizer this checks the component's
// hand-over with the audio and writer threads.
TEST(StreamFileRecorder, TheAudioThreadPublishesWhileTheMainThreadStops)
{
    Recording recording("audio, writer and main threads");
    recording.recorder->Start();
    recording.recorder->SetFile(quarn::Str("threads.wav"), 1);
    recording.recorder->StartRecording(0, 0.0);
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> published{0};
    Ref<Game::WavFileRecorder> writer;
    {
        quarn::Handle<Game::SplitChannelStream> shared(recording.stream);
        std::thread audio([&] {
            quarn::ThreadAttachment attached;
            Ref<Game::SplitChannelStream> stream = shared.Get();
            auto data = Floats::New(kFrames * 2);
            std::int64_t frame = 0;
            while (!done.load())
            {
                for (std::int32_t i = 0; i < kFrames; ++i)
                {
                    (*data)[2 * i] = Left(frame + i);
                    (*data)[2 * i + 1] = -Left(frame + i);
                }
                AudioSettingsDouble::s_DspTime = double(frame) / 48000.0;
                stream->Publish(data, 0, false);
                frame += kFrames;
                published.fetch_add(1);
                // About the pace of a real output (a DSP buffer is 21 ms).
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        EXPECT_TRUE(testsupport::WaitUntil([&] { return recording.recorder->get_FramesWritten() >= 8 * kFrames; }));
        writer = recording.recorder->get_Writer();
        recording.recorder->StopRecording();
        const std::int64_t atStop = published.load();
        EXPECT_TRUE(testsupport::WaitUntil([&] { return published.load() > atStop + 3; }));
        done.store(true);
        audio.join();
    }
    // Frames the writer had no room for (a loaded machine) are counted by it.
    ASSERT_TRUE(writer);
    const std::int64_t frames = recording.recorder->get_FramesWritten();
    EXPECT_EQ(frames % kFrames, 0);
    EXPECT_EQ(writer->get_FramesReceived() + writer->get_FramesLost(), frames);
    EXPECT_EQ(writer->get_FramesWritten(), writer->get_FramesReceived());
    if (writer->get_FramesLost() == 0)
        ExpectFrames(recording.Path("threads.wav"), frames, 0);
    else
        EXPECT_EQ(Samples(ReadFile(recording.Path("threads.wav"))).size(),
                  std::size_t(2 * writer->get_FramesWritten()));
}

}  // namespace
}  // namespace GameTests::toolkit::stream_file_recorder

QUARN_DEFINE_INLINE(GameTests::toolkit::stream_file_recorder::StreamFileRecorderSource);
