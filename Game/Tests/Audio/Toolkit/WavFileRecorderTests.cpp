// The WAV file recorder with its real writer thread: what reaches the file
// while recording and in the drain, the header of the finished file read
// back byte by byte and by soxi and sox, the conversion of samples, refused
// and ignored writes, frames dropped when the writer falls behind, the size
// limit, and an audio thread writing while the main thread stops. Every wait
// is bounded by a watchdog.

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Audio/Toolkit/WavFileRecorder.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/RequiredPrograms.h"

namespace GameTests::toolkit::wav_recorder
{
namespace
{

using Game::WavFileRecorder;
using Game::WavFormat;

// A folder of this test's own under the temporary folder, removed at the end.
class TempFolder
{
public:
    TempFolder()
        : m_Path(std::filesystem::temp_directory_path() /
                 ("ombra-wavrec-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::remove_all(m_Path);
        std::filesystem::create_directories(m_Path);
    }
    ~TempFolder() { std::filesystem::remove_all(m_Path); }
    std::string File(const char* name) const { return (m_Path / name).string(); }

private:
    std::filesystem::path m_Path;
};

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t U32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

// The value after a label of sox's stat report, without the spaces around it.
std::string StatField(const std::string& stat, const std::string& label)
{
    const std::size_t at = stat.find(label);
    if (at == std::string::npos)
        return {};
    std::size_t begin = stat.find_first_not_of(' ', at + label.size());
    std::size_t end = stat.find('\n', begin);
    return stat.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::vector<std::int16_t> Samples(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::int16_t> samples;
    for (std::size_t at = WavFormat::HeaderSize; at + 1 < bytes.size(); at += 2)
        samples.push_back(static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8));
    return samples;
}

// Sample k of a test signal: steps of 1/1024, exact in float, so that its
// 16-bit form is known exactly (x * 32767 / 1024 truncated).
float Signal(std::int64_t k)
{
    return static_cast<float>(k % 1000 - 500) / 1024.0f;
}

std::int16_t SignalSample(std::int64_t k)
{
    return static_cast<std::int16_t>(static_cast<double>(k % 1000 - 500) * 32767.0 / 1024.0);
}

Ref<Floats> SignalFrom(std::int64_t first, std::int32_t count)
{
    Ref<Floats> data = Floats::New(count);
    for (std::int32_t i = 0; i < count; ++i)
        (*data)[i] = Signal(first + i);
    return data;
}

template <class Condition>
bool WaitUntil(Condition condition, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

constexpr std::int32_t kBuffer = 256;

// What every test here needs: a watchdog, an output format of DSP buffers of
// kBuffer frames, a temporary folder and recorders of the format's channels.
class Session
{
public:
    Session(const char* what, std::int32_t channels, std::int32_t sampleRate)
        : m_Guard(what), m_Format(channels, kBuffer, sampleRate), m_Channels(channels)
    {
    }
    std::string File(const char* name) const { return m_Folder.File(name); }
    Ref<WavFileRecorder> Open(const std::string& file) const
    {
        return New<WavFileRecorder>(quarn::Str(file), m_Channels);
    }

private:
    testsupport::DeadlockGuard m_Guard;
    OutputFormat m_Format;
    TempFolder m_Folder;
    std::int32_t m_Channels;
};

// The file's samples from the first hold the test signal from sample
// `first` on, `count` of them.
void ExpectSignal(const std::vector<std::int16_t>& samples, std::int64_t count, std::int64_t first = 0)
{
    ASSERT_GE(samples.size(), static_cast<std::size_t>(count));
    for (std::int64_t k = 0; k < count; ++k)
        ASSERT_EQ(samples[static_cast<std::size_t>(k)], SignalSample(k + first)) << "sample " << k;
}

TEST(WavFileRecorder, TwoBuffersWhileRecordingAndTheHalfInTheDrain)
{
    Session session("recording two and a half buffers", 2, 48000);
    const std::string file = session.File("take.wav");
    Ref<WavFileRecorder> recorder = session.Open(file);
    EXPECT_EQ(recorder->get_RingSize(), 4 * 2 * kBuffer);
    recorder->Start();

    const std::int32_t values = 2 * kBuffer;  // one buffer of stereo frames
    recorder->Write(SignalFrom(0, values), 0, kBuffer);
    ASSERT_TRUE(WaitUntil([&] { return recorder->get_FramesWritten() == kBuffer; }));
    // An offset into a longer array.
    Ref<Floats> padded = SignalFrom(values - 6, values + 6);
    recorder->Write(padded, 6, kBuffer);
    ASSERT_TRUE(WaitUntil([&] { return recorder->get_FramesWritten() == 2 * kBuffer; }));
    recorder->Write(SignalFrom(2 * values, values / 2), 0, kBuffer / 2);
    // Half a buffer waits for the drain.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(recorder->get_FramesWritten(), 2 * kBuffer);
    EXPECT_EQ(recorder->get_FramesReceived(), 5 * kBuffer / 2);

    recorder->Stop();
    recorder->Dispose();
    EXPECT_EQ(recorder->get_FramesWritten(), 5 * kBuffer / 2);

    const std::vector<std::uint8_t> bytes = ReadFile(file);
    const std::int64_t frames = 5 * kBuffer / 2;
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(44 + frames * 2 * 2));
    const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 44);
    const std::vector<std::uint8_t> expected = {
        'R',  'I',  'F',  'F',  // RIFF tag
        0x24, 0x0A, 0,    0,    // RIFF size: 2560 data bytes + 36
        'W',  'A',  'V',  'E',  // WAVE tag
        'f',  'm',  't',  ' ',  // format tag
        16,   0,    0,    0,    // format chunk size
        1,    0,                // PCM
        2,    0,                // stereo
        0x80, 0xBB, 0,    0,    // 48000 Hz
        0x00, 0xEE, 0x02, 0,    // 192000 bytes per second
        4,    0,                // 4 bytes per frame
        16,   0,                // 16 bits
        'd',  'a',  't',  'a',  // data tag
        0x00, 0x0A, 0,    0,    // data size: 640 frames x 4 bytes
    };
    EXPECT_EQ(header, expected);
    const std::vector<std::int16_t> samples = Samples(bytes);
    ExpectSignal(samples, frames * 2);
}

TEST(WavFileRecorder, SoxReadsTheFileBack)
{
    OMBRA_REQUIRE_PROGRAMS("soxi", "sox");
    Session session("a file for sox", 1, 22050);
    const std::string file = session.File("half.wav");
    Ref<WavFileRecorder> recorder = session.Open(file);
    recorder->Start();
    Ref<Floats> half = Floats::New(kBuffer);
    for (std::int32_t i = 0; i < kBuffer; ++i)
        (*half)[i] = (i % 2 == 0) ? 0.5f : -0.5f;
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(WaitUntil([&] { return recorder->get_FramesReceived() - recorder->get_FramesWritten() == 0; }));
        recorder->Write(half, 0, kBuffer);
    }
    recorder->Dispose();
    const std::string quoted = "'" + file + "'";
    EXPECT_EQ(CommandOutput("soxi -c " + quoted), "1");
    EXPECT_EQ(CommandOutput("soxi -r " + quoted), "22050");
    EXPECT_EQ(CommandOutput("soxi -b " + quoted), "16");
    EXPECT_EQ(CommandOutput("soxi -s " + quoted), std::to_string(3 * kBuffer));
    EXPECT_EQ(CommandOutput("soxi -e " + quoted), "Signed Integer PCM");
    const std::string stat = CommandOutput("sox " + quoted + " -n stat 2>&1");
    EXPECT_EQ(StatField(stat, "Samples read:"), std::to_string(3 * kBuffer)) << stat;
    // 16383 / 32768.
    EXPECT_EQ(StatField(stat, "Maximum amplitude:"), "0.499969") << stat;
    EXPECT_EQ(StatField(stat, "Minimum amplitude:"), "-0.499969") << stat;
}

// Without input the file is the header of no data, whether recording ran or
// the recorder was never started.
TEST(WavFileRecorder, NoInputLeavesAnEmptyWaveFile)
{
    Session session("empty files", 2, 48000);
    struct Case
    {
        const char* name;
        bool start;
    };
    for (const Case& c : {Case{"started.wav", true}, Case{"never-started.wav", false}})
    {
        const std::string file = session.File(c.name);
        Ref<WavFileRecorder> recorder = session.Open(file);
        if (c.start)
        {
            recorder->Start();
            recorder->Stop();
        }
        recorder->Dispose();
        const std::vector<std::uint8_t> bytes = ReadFile(file);
        ASSERT_EQ(bytes.size(), 44u) << c.name;
        EXPECT_EQ(U32(bytes, 4), 36u) << c.name;
        EXPECT_EQ(U32(bytes, 40), 0u) << c.name;
        EXPECT_EQ(U32(bytes, 24), 48000u) << c.name;
        // A later Start does nothing.
        recorder->Start();
        EXPECT_FALSE(recorder->get_IsWriting()) << c.name;
    }
}

TEST(WavFileRecorder, SamplesAreScaledClampedAndTruncated)
{
    Session session("sample conversion", 1, 48000);
    struct Case
    {
        float value;
        std::int16_t sample;
    };
    const Case cases[] = {
        {0.5f, 16383},
        {-0.5f, -16383},
        {-1.0f, -32767},
        {1.0f, 32767},
        {0.0f, 0},
        {1.0f / 32767.0f, 1},
        {0.99999f, 32766},
        {2.0f, 32767},
        {-7.5f, -32767},
        {std::numeric_limits<float>::infinity(), 32767},
        {-std::numeric_limits<float>::infinity(), -32767},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    const std::string file = session.File("values.wav");
    Ref<WavFileRecorder> recorder = session.Open(file);
    recorder->Start();
    Ref<Floats> data = Floats::New(static_cast<std::int32_t>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        (*data)[static_cast<std::int32_t>(i)] = cases[i].value;
    recorder->Write(data, 0, data->Length());
    recorder->Dispose();
    const std::vector<std::int16_t> samples = Samples(ReadFile(file));
    ASSERT_EQ(samples.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(samples[i], cases[i].sample) << "value " << cases[i].value;
}

TEST(WavFileRecorder, RefusedAndIgnoredWrites)
{
    Session session("refused writes", 2, 48000);
    const std::string file = session.File("refused.wav");
    Ref<WavFileRecorder> recorder = session.Open(file);
    Ref<Floats> data = SignalFrom(0, 2 * 4 * kBuffer + 2);

    // Before Start nothing is taken, not even a short array.
    recorder->Write(data, 0, 4 * kBuffer + 1);
    EXPECT_EQ(recorder->get_FramesReceived(), 0);

    recorder->Start();
    struct Case
    {
        const char* what;
        std::int32_t offset;
        std::int32_t frames;
    };
    const Case refused[] = {
        {"one frame past the end", 4, 4 * kBuffer},
        {"offset past the end", 2 * 4 * kBuffer + 2, 1},
        {"negative offset", -2, 1},
        {"negative count", 0, -1},
        {"more than the ring", 0, 4 * kBuffer + 1},
    };
    for (const Case& c : refused)
    {
        EXPECT_TRUE(Raises<Game::ToolkitException>([&] { recorder->Write(data, c.offset, c.frames); })) << c.what;
        EXPECT_EQ(recorder->get_FramesReceived(), 0) << c.what;
    }
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { recorder->Write(nullptr, 0, 1); }));
    // No frames: nothing changes.
    recorder->Write(data, 0, 0);
    recorder->Write(data, 2 * 4 * kBuffer + 2, 0);
    EXPECT_EQ(recorder->get_FramesReceived(), 0);
    // The whole ring at once is taken.
    recorder->Write(data, 2, 4 * kBuffer);
    EXPECT_EQ(recorder->get_FramesReceived(), 4 * kBuffer);

    recorder->Stop();
    recorder->Write(data, 0, 1);
    recorder->Dispose();
    EXPECT_EQ(recorder->get_FramesReceived(), 4 * kBuffer);
    EXPECT_EQ(recorder->get_FramesWritten(), 4 * kBuffer);
    const std::vector<std::int16_t> samples = Samples(ReadFile(file));
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(2 * 4 * kBuffer));
    ExpectSignal(samples, 2 * 4 * kBuffer, 2);

    EXPECT_TRUE(
        Raises<Game::ToolkitException>([&] { New<WavFileRecorder>(quarn::Str(session.File("unused.wav")), 0); }));
}

// Writes of odd lengths wrap around the ring many times; the file holds the
// signal unbroken.
TEST(WavFileRecorder, WritesOfOddLengthsWrapTheRing)
{
    Session session("wrapping the ring", 3, 48000);
    const std::string file = session.File("wrap.wav");
    Ref<WavFileRecorder> recorder = session.Open(file);
    recorder->Start();
    const std::int32_t lengths[] = {1, 97, 256, 255, 513, 768, 3, 700};
    std::int64_t frames = 0;
    for (int round = 0; round < 6; ++round)
    {
        for (std::int32_t length : lengths)
        {
            ASSERT_TRUE(WaitUntil([&] {
                return recorder->get_FramesReceived() - recorder->get_FramesWritten() + length <= 4 * kBuffer;
            }));
            recorder->Write(SignalFrom(frames * 3, length * 3), 0, length);
            frames += length;
        }
    }
    recorder->Dispose();
    EXPECT_EQ(recorder->get_FramesLost(), 0);
    const std::vector<std::int16_t> samples = Samples(ReadFile(file));
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(frames * 3));
    ExpectSignal(samples, frames * 3);
}

// A writer asleep for most of a second while five buffers arrive: the ring
// takes four, the fifth is dropped (the four waiting ones stay intact),
// counted and reported.
TEST(WavFileRecorder, FramesBeyondTheRingAreDroppedAndReported)
{
    Session session("a writer behind", 1, 48000);
    Game::AudioOutputInfo::set_DspBufferDuration(1.5);
    const std::string file = session.File("behind.wav");
    LogCapture log;
    Ref<WavFileRecorder> recorder = session.Open(file);
    recorder->Start();
    // The writer found nothing and sleeps for a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (std::int32_t i = 0; i < 5; ++i)
        recorder->Write(SignalFrom(std::int64_t{i} * kBuffer, kBuffer), 0, kBuffer);
    EXPECT_EQ(recorder->get_FramesReceived(), 4 * kBuffer);
    EXPECT_EQ(recorder->get_FramesLost(), kBuffer);
    recorder->Dispose();
    const std::vector<std::int16_t> samples = Samples(ReadFile(file));
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(4 * kBuffer));
    ExpectSignal(samples, 4 * kBuffer);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Warning);
    EXPECT_EQ(log.Lines()[0].text, std::string(Game::ToolkitTexts::kWavRecorderLostPrefix) + file + ": " +
                                       std::to_string(kBuffer) + Game::ToolkitTexts::kWavRecorderLostSuffix);
}

// At the size limit recording stops: the file holds the whole frames that
// fit and a header that says so.
TEST(WavFileRecorder, RecordingStopsAtTheSizeLimit)
{
    Session session("the size limit", 2, 48000);
    const std::string file = session.File("limit.wav");
    LogCapture log;
    Ref<WavFileRecorder> recorder = session.Open(file);
    EXPECT_EQ(recorder->get_DataByteLimit(), WavFormat::MaxFileLength - 44);
    // 400 frames and a half: rounded down to whole frames.
    recorder->set_DataByteLimit(400 * 4 + 2);
    EXPECT_EQ(recorder->get_DataByteLimit(), 400 * 4);
    recorder->Start();
    recorder->set_DataByteLimit(4);
    EXPECT_EQ(recorder->get_DataByteLimit(), 400 * 4);
    for (std::int32_t i = 0; i < 2; ++i)
        recorder->Write(SignalFrom(std::int64_t{i} * 2 * kBuffer, 2 * kBuffer), 0, kBuffer);
    ASSERT_TRUE(WaitUntil([&] { return !recorder->get_IsWriting(); }));
    recorder->Write(SignalFrom(0, 2 * kBuffer), 0, kBuffer);
    recorder->Dispose();
    EXPECT_EQ(recorder->get_FramesReceived(), 2 * kBuffer);
    EXPECT_EQ(recorder->get_FramesWritten(), 400);
    const std::vector<std::uint8_t> bytes = ReadFile(file);
    ASSERT_EQ(bytes.size(), 44u + 1600u);
    EXPECT_EQ(U32(bytes, 40), 1600u);
    EXPECT_EQ(U32(bytes, 4), 1636u);
    const std::vector<std::int16_t> samples = Samples(bytes);
    ExpectSignal(samples, 800);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Error);
    EXPECT_EQ(log.Lines()[0].text, std::string(Game::ToolkitTexts::kWavRecorderLimit) + file);
}

// An audio thread writes buffer after buffer while the main thread stops
// the recording part-way; what the file holds is exactly what the recorder
// took, in order. Under the thread sanitizer this is the recorder's race
// check (run it with QUARN_GC_STRESS=0).
TEST(WavFileRecorder, AudioThreadWritesWhileTheMainThreadStops)
{
    Session session("audio, writer and main threads", 2, 48000);
    const std::string file = session.File("threads.wav");
    Ref<WavFileRecorder> recorder = session.Open(file);
    Ref<Floats> block = Floats::New(2 * 200);
    recorder->Start();
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> offered{0};
    {
        quarn::Handle<WavFileRecorder> shared(recorder);
        quarn::Handle<Floats> sharedBlock(block);
        std::thread audio([&] {
            quarn::ThreadAttachment attached;
            Ref<WavFileRecorder> target = shared.Get();
            Ref<Floats> data = sharedBlock.Get();
            std::int64_t frame = 0;
            while (!done.load())
            {
                for (std::int32_t i = 0; i < data->Length(); ++i)
                    (*data)[i] = Signal(frame * 2 + i);
                const std::int64_t before = target->get_FramesReceived();
                target->Write(data, 0, 200);
                if (target->get_FramesReceived() != before)
                    frame += 200;
                offered.fetch_add(200);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
        // No assertion may leave while the thread runs.
        EXPECT_TRUE(WaitUntil([&] { return recorder->get_FramesWritten() >= 8 * kBuffer; }));
        recorder->Stop();
        const std::int64_t atStop = offered.load();
        EXPECT_TRUE(WaitUntil([&] { return offered.load() > atStop + 1000; }));
        done.store(true);
        audio.join();
    }
    recorder->Dispose();
    const std::int64_t frames = recorder->get_FramesReceived();
    EXPECT_EQ(recorder->get_FramesWritten(), frames);
    EXPECT_EQ(frames % 200, 0);
    const std::vector<std::uint8_t> bytes = ReadFile(file);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(44 + frames * 4));
    EXPECT_EQ(U32(bytes, 40), static_cast<std::uint32_t>(frames * 4));
    const std::vector<std::int16_t> samples = Samples(bytes);
    ExpectSignal(samples, frames * 2);
}

}  // namespace
}  // namespace GameTests::toolkit::wav_recorder
