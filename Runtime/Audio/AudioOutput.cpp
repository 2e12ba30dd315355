/*
 * Decides which output the audio kit mixes into and applies the decision to a System. A requested
 * name is parsed into a type and perhaps a file path only; the clock is added afterwards, because
 * that depends on whether a host application runs. The clock callback reads a start time shared by
 * the whole file, so choosing a clocked output again restarts the count for a clock already in
 * use.
 */
#include "Runtime/Audio/AudioOutput.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "Platform/Host/Application.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioMessages.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"

using namespace AudioKit;

namespace
{
constexpr const char* kWavPrefix = "wav:";

std::optional<AudioOutputChoice> s_Override;
// The host's clock when the output was chosen: the lockstep outputs count
// from there, so the first update does not mix the time before audio began.
double s_HostClockStart = 0.0;

double HostFrameClock(void* /*userData*/)
{
    // If the output was chosen at 12.5 and the host's clock now reads 12.75, the kit sees 0.25.
    return host::RunLoop::Main().Now() - s_HostClockStart;
}

bool HostApplicationRuns()
{
    return host::Application::Shared().GetDelegate() != nullptr;
}

void UseHostClock(AudioOutputChoice& choice)
{
    s_HostClockStart = host::RunLoop::Main().Now();
    choice.clock = &HostFrameClock;
    choice.clockData = nullptr;
}

AudioOutputChoice HostDefault()
{
    AudioOutputChoice choice;
    if (!HostApplicationRuns())
        choice.type = OUTPUTTYPE_MANUAL;
    else if (!host::Application::Shared().IsHeadless())
        choice.type = OUTPUTTYPE_SDL;
    else
    {
        choice.type = OUTPUTTYPE_LOCKSTEP;
        UseHostClock(choice);
    }
    return choice;
}

core::string RequestedOutput()
{
    // The switch wins even with an empty value: the environment is then not read and the empty
    // text leads to the host's default.
    if (HasCommandLineArgument("audio-output"))
        return GetCommandLineArgumentValue("audio-output");
    const char* variable = std::getenv("OMBRA_AUDIO_OUTPUT");
    return variable != nullptr ? core::string(variable) : core::string();
}
}  // namespace

bool ParseAudioOutput(const core::string& value, AudioOutputChoice& choice)
{
    // Cleared first, so after a false return the caller holds the default choice and not its
    // earlier contents.
    choice = AudioOutputChoice();
    // Names are compared exactly, so "SDL" is unknown.
    if (value == "sdl")
        choice.type = OUTPUTTYPE_SDL;
    else if (value == "nosound")
        choice.type = OUTPUTTYPE_NOSOUND;
    else if (value == "lockstep")
        choice.type = OUTPUTTYPE_LOCKSTEP;
    else if (value.size() > 4 && std::strncmp(value.c_str(), kWavPrefix, 4) == 0)
    {
        // The size test asks for at least one character after the prefix: "wav:" alone is unknown,
        // "wav:out.wav" gives the path "out.wav".
        choice.type = OUTPUTTYPE_WAVWRITER;
        choice.wavPath = value.substr(4);
    }
    else
        return false;
    return true;
}

AudioOutputChoice ChooseAudioOutput()
{
    // An override is returned as stored: no clock is added, so a lockstep override has to bring
    // its own.
    if (s_Override)
        return *s_Override;
    const core::string requested = RequestedOutput();
    if (requested.empty())
        return HostDefault();
    AudioOutputChoice choice;
    if (!ParseAudioOutput(requested, choice))
    {
        ErrorStringFormat(AudioMessages::kUnknownOutput, requested.c_str());
        return HostDefault();
    }
    // Without a host clock the lockstep output would never mix: the time
    // source stays 0. Such runs mix as the manual output does, on request.
    if (choice.type == OUTPUTTYPE_LOCKSTEP)
    {
        if (HostApplicationRuns())
            UseHostClock(choice);
        else
            choice.type = OUTPUTTYPE_MANUAL;
    }
    if (choice.type == OUTPUTTYPE_WAVWRITER && HostApplicationRuns())
    {
        choice.type = OUTPUTTYPE_WAVWRITER_LOCKSTEP;
        UseHostClock(choice);
    }
    return choice;
}

void SetAudioOutputOverride(const AudioOutputChoice* choice)
{
    // Stored as a copy, so the caller's object may go away afterwards.
    if (choice != nullptr)
        s_Override = *choice;
    else
        s_Override.reset();
}

void ApplyAudioOutput(System* system, const AudioOutputChoice& choice)
{
    AUDIOKIT_CHECK(system->setOutput(choice.type));
    if (choice.clock != nullptr)
        AUDIOKIT_CHECK(system->setLockstepClock(choice.clock, choice.clockData));
    // A choice without clock and path, such as the manual one, comes down to the setOutput call
    // alone.
    if (!choice.wavPath.empty())
        AUDIOKIT_CHECK(system->setWavWriterPath(choice.wavPath.c_str()));
}
