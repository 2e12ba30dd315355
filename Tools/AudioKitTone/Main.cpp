// audiokit_tone --output=sdl|wav:<file>|nosound
// Plays 2 s of a 440 Hz sine through the audio kit, for checks by ear (sdl)
// and by measurement (wav: `sox out.wav -n stat`). The tone is a mono sound
// of one second (a whole number of periods, looped) at half of full scale.
// The WAV output is paced by a clock of the program's own that runs as fast
// as the mixer can, so the file holds exactly the frames of 2 s; sdl and
// nosound play in real time. Exit status: 0 played, 1 the kit refused, 2
// usage.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/System/ProgramOptions.h"

namespace
{
using namespace AudioKit;

constexpr int kRate = 48000;
constexpr double kSeconds = 2.0;
constexpr double kFrequency = 440.0;
constexpr double kPi = 3.14159265358979323846;

double s_VirtualSeconds = 0.0;

double VirtualClock(void*)
{
    return s_VirtualSeconds;
}

// True when the call succeeded; otherwise says which call failed and why.
bool Check(Result result, const char* call)
{
    if (result == OK)
        return true;
    std::fprintf(stderr, "audiokit_tone: %s failed: %s (%d)\n", call, ErrorString(result), int(result));
    return false;
}

std::uint64_t ClockOf(System* system)
{
    unsigned int hi = 0;
    unsigned int lo = 0;
    system->getDSPClock(&hi, &lo);
    return (std::uint64_t(hi) << 32) | lo;
}

int Play(const std::string& output)
{
    OutputType type = OUTPUTTYPE_NOSOUND;
    std::string path;
    if (output == "sdl")
        type = OUTPUTTYPE_SDL;
    else if (output.rfind("wav:", 0) == 0 && output.size() > 4)
        type = OUTPUTTYPE_WAVWRITER_LOCKSTEP, path = output.substr(4);
    System* system = nullptr;
    if (!Check(System_Create(&system), "System_Create"))
        return 1;
    bool ok = Check(system->setOutput(type), "setOutput") &&
              Check(system->setSpeakerMode(SPEAKERMODE_MONO), "setSpeakerMode") &&
              Check(system->setSoftwareFormat(kRate, SOUND_FORMAT_PCM16, 0, 8, RESAMPLER_LINEAR), "setSoftwareFormat");
    if (ok && type == OUTPUTTYPE_WAVWRITER_LOCKSTEP)
        ok = Check(system->setWavWriterPath(path.c_str()), "setWavWriterPath") &&
             Check(system->setLockstepClock(VirtualClock, nullptr), "setLockstepClock");
    ok = ok && Check(system->init(8, INIT_NORMAL, nullptr), "init");
    std::vector<float> tone(kRate);
    for (int i = 0; i < kRate; ++i)
        tone[std::size_t(i)] = float(0.5 * std::sin(2.0 * kPi * kFrequency * i / kRate));
    CreateSoundExInfo info = {};
    info.cbsize = sizeof info;
    info.length = unsigned(tone.size() * sizeof(float));
    info.numchannels = 1;
    info.defaultfrequency = kRate;
    info.format = SOUND_FORMAT_PCMFLOAT;
    Sound* sound = nullptr;
    ok = ok && Check(system->createSound(reinterpret_cast<const char*>(tone.data()), OPENMEMORY | OPENRAW | LOOP_NORMAL,
                                         &info, &sound),
                     "createSound");
    Channel* channel = nullptr;
    ok = ok && Check(system->playSound(CHANNEL_FREE, sound, false, &channel), "playSound");
    // Until the clock has passed 2 s of frames: the tone then ends at exactly
    // that frame.
    const std::uint64_t end = std::uint64_t(kSeconds * kRate);
    if (ok)
        ok = Check(channel->setDelay(DELAYTYPE_DSPCLOCK_END, unsigned(end >> 32), unsigned(end)), "setDelay");
    while (ok && ClockOf(system) < end)
    {
        if (type == OUTPUTTYPE_WAVWRITER_LOCKSTEP)
            s_VirtualSeconds += 0.05;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ok = Check(system->update(), "update");
    }
    // The WAV output writes whole blocks: the file ends at the block the
    // clock ended in, so it holds at least the 2 s asked for.
    const bool closed = Check(system->close(), "close");
    system->release();
    return ok && closed ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv)
{
    ProgramOptions commandLine("audiokit_tone", "Plays 2 s of a 440 Hz sine through the audio kit.\n"
                                                "Exit status: 0 played, 1 the audio kit refused, 2 usage.");
    std::string output = "sdl";
    commandLine.App()
        .add_option("--output", output, "Where the tone goes: sdl, wav:<file> or nosound")
        ->type_name("OUTPUT")
        ->check([](const std::string& value) {
            return value == "sdl" || value == "nosound" || (value.rfind("wav:", 0) == 0 && value.size() > 4)
                       ? std::string()
                       : std::string("must be sdl, wav:<file> or nosound");
        });
    if (const int exitCode = commandLine.Parse(argc, argv); exitCode >= 0)
        return exitCode;
    return Play(output);
}
