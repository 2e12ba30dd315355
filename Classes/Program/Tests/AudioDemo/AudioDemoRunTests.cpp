// The game's sound end to end: the player run on the sound demo's data
// (Assets/Game/AudioDemo: the bootstrap scene loads the music demo) and its
// output measured. On the lockstep WAV output: two runs give the same file
// and log, the reference slice's pitch and level, the hits on the step grid,
// the one-shots and the clip after their logged times, and the pause as a
// run of zeros whose removal leaves the mix of the demo without its pause.
// On SDL's disk driver: the captured device stream against the WAV's
// reference level, no underrun; on the dummy driver a clean run; and with no
// driver at all the no-sound output, whose clock the music still follows.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace audio_demo_run_tests
{
namespace fs = std::filesystem;

constexpr double kRate = 24000.0;
constexpr std::int64_t kBlock = 512;
constexpr double kStepPeriod = 0.8333333333333334;
// The reference slice: a 440 Hz sine at -12 dBFS peak, panned right.
constexpr double kReferencePeak = 0.251189;

std::string ReadFile(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

class TemporaryFolder
{
public:
    explicit TemporaryFolder(const std::string& name)
        : m_Path(fs::temp_directory_path() / ("ombra-audio-demo-" + name + "-" + std::to_string(::getpid())))
    {
        fs::remove_all(m_Path);
        fs::create_directories(m_Path);
    }
    ~TemporaryFolder() { fs::remove_all(m_Path); }
    const fs::path& Path() const { return m_Path; }

private:
    fs::path m_Path;
};

struct PlayerRun
{
    int status = -1;
    std::string out;
    std::string err;
};

// A program run with the user's folders inside `folder`, no display, and the
// environment assignments given (SDL_AUDIODRIVER always set: never a real
// device).
PlayerRun RunProgram(const std::vector<std::string>& command, const fs::path& folder, const std::string& environment,
                     const std::string& name)
{
    std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY -u OMBRA_DATA_FOLDER -u OMBRA_AUDIO_OUTPUT HOME='" +
                       folder.string() + "' XDG_DATA_HOME='" + (folder / "data").string() + "' XDG_CONFIG_HOME='" +
                       (folder / "config").string() + "' XDG_CACHE_HOME='" + (folder / "cache").string() +
                       "' EGL_PLATFORM=surfaceless " + environment;
    for (const std::string& argument : command)
        line += " '" + argument + "'";
    const fs::path out = folder / (name + ".out");
    const fs::path err = folder / (name + ".err");
    line += " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

PlayerRun RunDemo(const fs::path& data, const std::vector<std::string>& options, const fs::path& folder,
                  const std::string& environment, const std::string& name)
{
    std::vector<std::string> command = {OMBRA_PLAYER_PROGRAM, "--headless", "--data-folder",
                                        data.string(),        "--log-file", (folder / (name + ".log")).string()};
    command.insert(command.end(), options.begin(), options.end());
    return RunProgram(command, folder, environment, name);
}

// ---- what the demo logs ----

struct Step
{
    int ordinal;
    double time, dspTime, director;
};

std::vector<Step> StepsOf(const std::string& out)
{
    static const std::regex pattern(
        "MusicDemo: step ([0-9]+) number [0-9]+ at ([0-9.e+-]+) dspTime ([0-9.e+-]+) director ([0-9.e+-]+) cycle");
    std::vector<Step> steps;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), pattern); it != std::sregex_iterator(); ++it)
        steps.push_back({std::stoi((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    return steps;
}

// The DSP time logged with an event ("MusicDemo: <what>, dsp <t> frame"); -1
// when it was not logged.
double LoggedDsp(const std::string& out, const std::string& what)
{
    const std::regex pattern("MusicDemo: " + what + ", dsp ([0-9.e+-]+) frame");
    std::smatch match;
    return std::regex_search(out, match, pattern) ? std::stod(match[1]) : -1.0;
}

std::vector<int> GateStatesOf(const std::string& out)
{
    static const std::regex pattern("MusicDemo: gate state ([0-9]+),");
    std::vector<int> states;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), pattern); it != std::sregex_iterator(); ++it)
        states.push_back(std::stoi((*it)[1]));
    return states;
}

std::string DemoLinesOf(const std::string& out)
{
    std::istringstream lines(out);
    std::string line, demo;
    while (std::getline(lines, line))
        if (line.rfind("MusicDemo:", 0) == 0)
            demo += line + "\n";
    return demo;
}

// The checks every run's log passes: steps on the grid from the first one,
// the director on the DSP clock at each of them, the gate opened.
void ExpectMusicOnTheAudioClock(const std::string& out, std::size_t leastSteps)
{
    const std::vector<Step> steps = StepsOf(out);
    ASSERT_GE(steps.size(), leastSteps) << out;
    for (std::size_t k = 0; k < steps.size(); ++k)
    {
        SCOPED_TRACE("step " + std::to_string(k + 1));
        EXPECT_EQ(steps[k].ordinal, int(k + 1));
        EXPECT_NEAR(steps[k].time, steps[0].time + double(k) * kStepPeriod, 1e-9);
        EXPECT_EQ(steps[k].director, steps[k].dspTime) << "the director never fell back to its own clock";
        EXPECT_GE(steps[k].time, steps[k].dspTime) << "announced ahead of its time";
    }
    const std::vector<int> gate = GateStatesOf(out);
    ASSERT_FALSE(gate.empty()) << out;
    EXPECT_EQ(gate.back(), 4) << "the gate opened";
}

void ExpectCleanRun(const PlayerRun& run)
{
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("(Filename:"), std::string::npos) << "a warning or an error:\n" << run.out;
}

// ---- reading and measuring sound ----

struct Pcm
{
    int channels = 2;
    std::vector<float> samples;

    std::int64_t Frames() const { return std::int64_t(samples.size()) / channels; }
    float At(std::int64_t frame, int channel) const { return samples[std::size_t(frame * channels + channel)]; }
};

Pcm FromBytes(const std::string& bytes, std::size_t from, bool floats, int channels)
{
    Pcm pcm;
    pcm.channels = channels;
    const std::size_t width = floats ? 4 : 2;
    const std::size_t count = (bytes.size() - from) / width;
    pcm.samples.resize(count - count % std::size_t(channels));
    for (std::size_t i = 0; i < pcm.samples.size(); ++i)
    {
        if (floats)
            std::memcpy(&pcm.samples[i], bytes.data() + from + 4 * i, 4);
        else
        {
            std::int16_t value;
            std::memcpy(&value, bytes.data() + from + 2 * i, 2);
            pcm.samples[i] = float(value) / 32768.0f;
        }
    }
    return pcm;
}

// The toolkit's WAV files: 16-bit PCM after a 44-byte header.
Pcm ReadWav(const fs::path& path)
{
    const std::string bytes = ReadFile(path);
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0)
        return {};
    return FromBytes(bytes, 44, false, 2);
}

float Peak(const Pcm& pcm, int channel, std::int64_t from, std::int64_t to)
{
    float peak = 0.0f;
    for (std::int64_t f = std::max<std::int64_t>(from, 0); f < std::min(to, pcm.Frames()); ++f)
        peak = std::max(peak, std::fabs(pcm.At(f, channel)));
    return peak;
}

double Rms(const Pcm& pcm, std::int64_t from, std::int64_t to)
{
    double sum = 0.0;
    std::int64_t count = 0;
    for (std::int64_t f = std::max<std::int64_t>(from, 0); f < std::min(to, pcm.Frames()); ++f)
        for (int c = 0; c < pcm.channels; ++c, ++count)
            sum += double(pcm.At(f, c)) * pcm.At(f, c);
    return count > 0 ? std::sqrt(sum / double(count)) : 0.0;
}

// The first frame from `from` on whose value on either channel is not zero
// (-1: none before `to`).
std::int64_t Onset(const Pcm& pcm, std::int64_t from, std::int64_t to)
{
    for (std::int64_t f = std::max<std::int64_t>(from, 0); f < std::min(to, pcm.Frames()); ++f)
        for (int c = 0; c < pcm.channels; ++c)
            if (pcm.At(f, c) != 0.0f)
                return f;
    return -1;
}

struct ZeroRun
{
    std::int64_t start = 0;
    std::int64_t length = 0;
};

ZeroRun LongestZeroRun(const Pcm& pcm)
{
    ZeroRun best, current;
    for (std::int64_t f = 0; f < pcm.Frames(); ++f)
    {
        bool zero = true;
        for (int c = 0; c < pcm.channels; ++c)
            zero = zero && pcm.At(f, c) == 0.0f;
        if (zero)
        {
            if (current.length++ == 0)
                current.start = f;
            if (current.length > best.length)
                best = current;
        }
        else
            current.length = 0;
    }
    return best;
}

// sox's figures of a window of one channel: peak, RMS and rough frequency.
struct SoxStat
{
    bool read = false;
    double peak = 0.0, rms = 0.0, frequency = 0.0;
};

bool SoxAvailable()
{
    return std::system("command -v sox >/dev/null 2>&1") == 0;
}

SoxStat SoxWindow(const std::string& input, double start, double length, int channel, const fs::path& folder)
{
    const fs::path report = folder / "sox-stat.txt";
    const std::string command = "sox " + input + " -n trim " + std::to_string(start) + " " + std::to_string(length) +
                                " remix " + std::to_string(channel + 1) + " stat 2>'" + report.string() + "'";
    SoxStat stat;
    if (std::system(command.c_str()) != 0)
        return stat;
    const std::string text = ReadFile(report);
    auto figure = [&](const char* label) {
        const std::regex pattern(std::string(label) + ":[ ]+([0-9.]+)");
        std::smatch match;
        return std::regex_search(text, match, pattern) ? std::stod(match[1]) : -1.0;
    };
    stat.peak = figure("Maximum amplitude");
    stat.rms = figure("RMS[ ]+amplitude");
    stat.frequency = figure("Rough[ ]+frequency");
    stat.read = stat.peak >= 0.0;
    return stat;
}

// Under CI a missing sox fails the test; elsewhere it is skipped.
#define REQUIRE_SOX()                                                             \
    do                                                                            \
    {                                                                             \
        if (!SoxAvailable())                                                      \
        {                                                                         \
            if (std::getenv("CI") != nullptr)                                     \
                FAIL() << "sox is missing (Tools/install-deps.sh installs it)";   \
            GTEST_SKIP() << "sox is missing (Tools/install-deps.sh installs it)"; \
        }                                                                         \
    } while (false)

double Db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// The demo data without its pause: the same content with the music demo's
// pause of 0 frames, built into `folder`/Data.
bool BuildWithoutPause(const fs::path& folder, std::string& report)
{
    const fs::path assets = folder / "assets";
    const fs::path source(OMBRA_ASSETS_FOLDER);
    for (const char* part : {"Project", "Icon", "Shaders", "Splash", "Game/Audio", "Game/Sounds", "Game/AudioDemo"})
    {
        fs::create_directories((assets / part).parent_path());
        fs::copy(source / part, assets / part, fs::copy_options::recursive);
    }
    const fs::path scene = assets / "Game/AudioDemo/Scenes/MusicDemo.json";
    std::string text = ReadFile(scene);
    const std::string pause = "\"pauseFrames\": 30";
    const std::size_t at = text.find(pause);
    if (at == std::string::npos)
    {
        report = "the music demo's scene holds no pause of 30 frames";
        return false;
    }
    text.replace(at, pause.size(), "\"pauseFrames\": 0");
    std::ofstream(scene, std::ios::binary) << text;
    const PlayerRun build =
        RunProgram({OMBRA_DATABUILD, "--assets", assets.string(), "--build", "Game/AudioDemo/Build.json", "--generated",
                    OMBRA_GENERATED_ASSETS, "--out", (folder / "Data").string()},
                   folder, "", "build");
    if (build.status != 0)
    {
        report = build.out + build.err;
        return false;
    }
    fs::create_directories(folder / "Data/Managed/Metadata");
    fs::copy_file(fs::path(OMBRA_AUDIO_DEMO_FOLDER) / "Managed/Metadata/global-metadata.dat",
                  folder / "Data/Managed/Metadata/global-metadata.dat");
    return true;
}

const fs::path kDemoData = OMBRA_AUDIO_DEMO_FOLDER;

TEST(AudioDemoRun, TheLockstepMixIsTheDemoToTheSample)
{
    REQUIRE_SOX();
    TemporaryFolder work("lockstep");
    const std::vector<std::string> frames = {"--frames", "1500"};
    auto wavOption = [&](const char* name) { return "-audio-output=wav:" + (work.Path() / name).string(); };
    std::vector<std::string> first = frames, second = frames, plain = frames;
    first.push_back(wavOption("first.wav"));
    second.push_back(wavOption("second.wav"));
    plain.push_back(wavOption("plain.wav"));
    const PlayerRun one = RunDemo(kDemoData, first, work.Path(), "SDL_AUDIODRIVER=dummy", "first");
    const PlayerRun two = RunDemo(kDemoData, second, work.Path(), "SDL_AUDIODRIVER=dummy", "second");
    ExpectCleanRun(one);
    ExpectCleanRun(two);
    EXPECT_EQ(one.err, "");
    const std::string firstBytes = ReadFile(work.Path() / "first.wav");
    EXPECT_TRUE(firstBytes == ReadFile(work.Path() / "second.wav")) << "two runs wrote different mixes";
    EXPECT_EQ(DemoLinesOf(one.out), DemoLinesOf(two.out)) << "two runs logged different music";
    ExpectMusicOnTheAudioClock(one.out, 50);

    const Pcm mix = ReadWav(work.Path() / "first.wav");
    ASSERT_GT(mix.Frames(), 0);
    {
        SCOPED_TRACE("the file holds every frame the kit's clock counted");
        std::smatch closed;
        ASSERT_TRUE(std::regex_search(one.out, closed, std::regex("closed at DSP clock ([0-9]+) with ([0-9]+) frames")))
            << one.out;
        EXPECT_EQ(std::stoll(closed[1]), mix.Frames());
        EXPECT_EQ(std::stoll(closed[2]), mix.Frames());
        EXPECT_LT(std::max(Peak(mix, 0, 0, mix.Frames()), Peak(mix, 1, 0, mix.Frames())), 32767.0f / 32768.0f)
            << "nothing clipped at full scale";
    }

    const std::vector<Step> steps = StepsOf(one.out);
    ASSERT_GE(steps.size(), 12u);
    auto frameOf = [](double seconds) { return std::int64_t(std::llround(seconds * kRate)); };
    {
        SCOPED_TRACE("steps 1-7: the interval hit on each step's frame");
        int heardAlone = 0;
        for (std::size_t k = 0; k < 7; ++k)
        {
            const std::int64_t frame = frameOf(steps[k].time);
            // Only a hit in silence shows its own onset (the one-shots and the
            // clip overlap hits 3 to 6).
            if (Peak(mix, 0, frame - 256, frame) != 0.0f || Peak(mix, 1, frame - 256, frame) != 0.0f)
                continue;
            ++heardAlone;
            const std::int64_t onset = Onset(mix, frame - 256, frame + 256);
            EXPECT_NEAR(double(onset), double(frame), 1.0) << "step " << k + 1;
        }
        EXPECT_GE(heardAlone, 3) << "steps 1, 2 and 7 sound in silence";
        const std::int64_t eighth = frameOf(steps[7].time);
        EXPECT_EQ(Peak(mix, 0, frameOf(steps[6].time) + 12000, eighth - 2400), 0.0f)
            << "nothing but the hits before the first interface event";
    }
    const double cue = LoggedDsp(one.out, "one-shot cue");
    const double clip = LoggedDsp(one.out, "clip");
    const double chime = LoggedDsp(one.out, "one-shot notification");
    const double pause = LoggedDsp(one.out, "pause");
    {
        SCOPED_TRACE("the one-shots and the clip");
        for (double logged : {cue, clip, chime})
        {
            EXPECT_GT(logged, steps[1].time);
            EXPECT_LT(logged, steps[5].time);
        }
        for (double logged : {cue, clip})
        {
            const std::int64_t onset = Onset(mix, frameOf(logged), frameOf(logged) + 4 * kBlock);
            EXPECT_GE(onset, frameOf(logged));
            EXPECT_LE(onset, frameOf(logged) + 2 * kBlock) << "at " << logged;
        }
        EXPECT_GT(Rms(mix, frameOf(chime), frameOf(chime) + 2 * kBlock), 0.0);
    }
    {
        SCOPED_TRACE("the reference slice at full level on the right");
        const std::string input = "'" + (work.Path() / "first.wav").string() + "'";
        const SoxStat right = SoxWindow(input, cue + 0.2, 0.25, 1, work.Path());
        const SoxStat left = SoxWindow(input, cue + 0.2, 0.25, 0, work.Path());
        ASSERT_TRUE(right.read && left.read);
        EXPECT_NEAR(right.frequency, 440.0, 4.4) << "within 1 %";
        EXPECT_NEAR(Db(right.peak), Db(kReferencePeak), 0.5) << right.peak;
        EXPECT_EQ(left.peak, 0.0) << "panned right";
    }
    {
        SCOPED_TRACE("the pause: exact zeros from its logged time, and the music going on after it");
        ASSERT_GT(pause, 0.0);
        const ZeroRun zeros = LongestZeroRun(mix);
        EXPECT_GE(zeros.length, 12000 - 1024);
        EXPECT_GE(zeros.start, frameOf(pause));
        EXPECT_LE(zeros.start, frameOf(pause) + 2 * kBlock);
        // From step 8 on every step's stretch of the mix (with the pause cut
        // out, in which the audio clock stood still) sounds.
        Pcm cut = mix;
        cut.samples.erase(cut.samples.begin() + zeros.start * 2,
                          cut.samples.begin() + (zeros.start + zeros.length) * 2);
        for (std::size_t k = 7; k + 1 < steps.size(); ++k)
            EXPECT_GT(Rms(cut, frameOf(steps[k].time), frameOf(steps[k + 1].time)), 0.01) << "step " << k + 1;

        TemporaryFolder plainData("plain-data");
        std::string report;
        ASSERT_TRUE(BuildWithoutPause(plainData.Path(), report)) << report;
        const PlayerRun without =
            RunDemo(plainData.Path() / "Data", plain, work.Path(), "SDL_AUDIODRIVER=dummy", "plain");
        ExpectCleanRun(without);
        EXPECT_LT(LoggedDsp(without.out, "pause"), 0.0) << "the demo without its pause";
        const Pcm reference = ReadWav(work.Path() / "plain.wav");
        ASSERT_EQ(reference.Frames(), mix.Frames()) << "the same frames, the same kit clock";
        // The zeros of the pause, perhaps followed by zeros of the music: the
        // cut that leaves the demo without its pause, sample for sample.
        bool equal = false;
        std::int64_t length = zeros.length;
        for (; length >= std::max<std::int64_t>(0, zeros.length - 4096) && !equal; --length)
        {
            const auto pausedTail = mix.samples.begin() + (zeros.start + length) * 2;
            equal = std::equal(mix.samples.begin(), mix.samples.begin() + zeros.start * 2, reference.samples.begin()) &&
                    std::equal(pausedTail, mix.samples.end(), reference.samples.begin() + zeros.start * 2);
        }
        EXPECT_TRUE(equal) << "with the pause cut out the mix is the demo's without its pause";
        EXPECT_GE(length + 1, 12000 - 1024);
    }
}

struct SdlClose
{
    bool found = false;
    long long clock = 0, handed = 0, underruns = 0;
};

SdlClose SdlCloseOf(const std::string& out)
{
    std::smatch match;
    SdlClose close;
    if (std::regex_search(out, match,
                          std::regex("the SDL output closed at DSP clock ([0-9]+): ([0-9]+) frames handed to the "
                                     "device, ([0-9]+) underruns")))
        close = {true, std::stoll(match[1]), std::stoll(match[2]), std::stoll(match[3])};
    return close;
}

// More runnable threads than cores over the last minute.
bool MachineIsOverloaded()
{
    double load = 0.0;
    std::ifstream("/proc/loadavg") >> load;
    return load > double(std::max(1u, std::thread::hardware_concurrency()));
}

// The reference level of the lockstep mix: the right channel's peak in the
// reference slice's window.
double LockstepReferencePeak(const fs::path& folder)
{
    const PlayerRun run =
        RunDemo(kDemoData, {"--frames", "150", "-audio-output=wav:" + (folder / "level.wav").string()}, folder,
                "SDL_AUDIODRIVER=dummy", "level");
    const double cue = LoggedDsp(run.out, "one-shot cue");
    if (run.status != 0 || cue < 0.0)
        return -1.0;
    return SoxWindow("'" + (folder / "level.wav").string() + "'", cue + 0.2, 0.25, 1, folder).peak;
}

TEST(AudioDemoRun, TheSdlOutputHandsTheDeviceTheMix)
{
    REQUIRE_SOX();
    TemporaryFolder work("sdl");
    const double lockstepPeak = LockstepReferencePeak(work.Path());
    ASSERT_GT(lockstepPeak, 0.0);
    const fs::path capture = work.Path() / "device.raw";
    const std::vector<std::string> options = {"--realtime", "--frames", "600", "-audio-output=sdl"};
    // The dummy driver's run (checked at the end) goes on meanwhile, in a
    // folder of its own: both runs spend their 20 s waiting for real time,
    // not computing.
    const fs::path dummyFolder = work.Path() / "dummy";
    fs::create_directories(dummyFolder);
    std::future<PlayerRun> dummyRun = std::async(
        std::launch::async, [&] { return RunDemo(kDemoData, options, dummyFolder, "SDL_AUDIODRIVER=dummy", "dummy"); });
    // A real-time run on a machine that is busy enough may miss the device's
    // deadline once: the run is repeated, and one of three runs must keep up.
    PlayerRun disk;
    SdlClose closed;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        fs::remove(capture);
        disk = RunDemo(kDemoData, options, work.Path(),
                       "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + capture.string() + "'", "disk");
        closed = SdlCloseOf(disk.out);
        if (!closed.found || closed.underruns == 0)
            break;
    }
    ExpectCleanRun(disk);
    ASSERT_TRUE(closed.found) << disk.out;
    // The output mixes a start-up cushion ahead, which the device plays
    // while the mixer thread starts, so the start leaves no gap. On a
    // machine with more runnable threads than cores (a parallel test run),
    // the mixer may later still wait a little longer than the device's ring
    // lasts (85 ms): there one such stall is reported, not failed; anywhere
    // else the mixer keeps up.
    if (MachineIsOverloaded())
    {
        EXPECT_LE(closed.underruns, 2) << "more than one stall of a busy machine";
        if (closed.underruns != 0)
            std::printf("note: %lld underruns on a machine busier than its cores\n", closed.underruns);
    }
    else
    {
        EXPECT_EQ(closed.underruns, 0) << "the mixer kept up with the device";
    }
    ExpectMusicOnTheAudioClock(disk.out, 20);

    std::smatch opened;
    ASSERT_TRUE(std::regex_search(disk.out, opened,
                                  std::regex("the SDL output opened at ([0-9]+) Hz, ([0-9]+) channels, (16-bit|32-bit "
                                             "float) samples")))
        << disk.out;
    EXPECT_EQ(opened[1], "24000");
    EXPECT_EQ(opened[2], "2");
    const bool floats = opened[3] == "32-bit float";
    const Pcm device = FromBytes(ReadFile(capture), 0, floats, 2);
    // Each underrun handed the device at most one block of zeros besides.
    EXPECT_NEAR(double(device.Frames()), double(closed.clock), double((2 + closed.underruns) * kBlock))
        << "the device got what the kit mixed";
    const std::vector<Step> steps = StepsOf(disk.out);
    ASSERT_GE(steps.size(), 9u);
    auto frameOf = [](double seconds) { return std::int64_t(std::llround(seconds * kRate)); };
    // The pause sent the device zeros while the audio clock stood still: cut
    // out, the stream is on the clock again.
    Pcm cut = device;
    const ZeroRun zeros = LongestZeroRun(device);
    EXPECT_GE(zeros.length, 12000 - 1024) << "the pause";
    cut.samples.erase(cut.samples.begin() + zeros.start * 2, cut.samples.begin() + (zeros.start + zeros.length) * 2);
    for (std::size_t k = 7; k + 1 < steps.size(); ++k)
        EXPECT_GT(Rms(cut, frameOf(steps[k].time), frameOf(steps[k + 1].time)), 0.01) << "step " << k + 1;
    const double cue = LoggedDsp(disk.out, "one-shot cue");
    ASSERT_GT(cue, 0.0);
    const std::string input = std::string("-t raw -r 24000 -c 2 ") +
                              (floats ? "-e floating-point -b 32" : "-e signed -b 16") + " '" + capture.string() + "'";
    const SoxStat right = SoxWindow(input, cue + 0.2, 0.25, 1, work.Path());
    ASSERT_TRUE(right.read);
    EXPECT_NEAR(right.frequency, 440.0, 4.4) << "within 1 %";
    EXPECT_NEAR(Db(right.peak), Db(lockstepPeak), 0.5) << right.peak << " against " << lockstepPeak;

    // The dummy driver pulls and discards: a clean run on the same clock.
    const PlayerRun dummy = dummyRun.get();
    ExpectCleanRun(dummy);
    EXPECT_EQ(dummy.err, "");
    ExpectMusicOnTheAudioClock(dummy.out, 20);
    EXPECT_TRUE(SdlCloseOf(dummy.out).found) << dummy.out;
}

TEST(AudioDemoRun, WithoutADeviceTheMusicStepsOnTheAudioClock)
{
    TemporaryFolder work("nodevice");
    // A driver SDL does not have: the kit finds no driver and the audio
    // manager takes the no-sound output, whose clock runs in real time.
    const PlayerRun run = RunDemo(kDemoData, {"--realtime", "--frames", "300", "-audio-output=sdl"}, work.Path(),
                                  "SDL_AUDIODRIVER=no-such-driver", "nodevice");
    ExpectCleanRun(run);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(SdlCloseOf(run.out).found) << "no device was opened";
    EXPECT_NE(run.out.find("MusicDemo: started, on the pulses"), std::string::npos) << run.out;
    ExpectMusicOnTheAudioClock(run.out, 10);
}

}  // namespace audio_demo_run_tests
