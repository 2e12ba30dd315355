#pragma once
// The texts the engine's audio reports, in one place: the code reports them
// and the tests compare with them. The prefixes of the start-up checks are
// followed directly by the kit's text for the failing result.

namespace AudioMessages
{
// --- start-up (AudioManager::CheckInitResult prefixes) --------------------------------------------
inline constexpr const char* kInitFailed = "The audio kit failed to initialize ... ";
inline constexpr const char* kSystemCallbacksFailed = "The audio kit failed to setup system callbacks ... ";
inline constexpr const char* kChannelCallbacksFailed = "The audio kit failed to setup channel callbacks ... ";
inline constexpr const char* kChannelGroupsFailed = "The audio kit failed to setup channel groups ... ";
inline constexpr const char* kDriverCountFailed = "The audio kit failed to get number of drivers ... ";
inline constexpr const char* kNoSoundDeviceFailed = "The audio kit failed to initialize nosound device ... ";
inline constexpr const char* kDriverCapsFailed = "The audio kit failed to get driver capabilities ... ";
inline constexpr const char* kSpeakerModeFailed = "The audio kit failed to set speaker mode ... ";
inline constexpr const char* kDSPBufferCountFailed = "The audio kit failed to get number of DSP buffers";
inline constexpr const char* kDSPBufferSizeFailed = "The audio kit failed to set DSP Buffer size ... ";
inline constexpr const char* kSoftwareChannelsFailed = "The audio kit failed to set software channel count ... ";

// --- start-up, reported as they are -----------------------------------------------------------------
inline constexpr const char* kNoDebugOutput =
    "This version of the audio kit does not support debug output. Please rebuild Ombra with the Debug (-D "
    "postfixed) version of the audio kit libraries, or turn off the audio kit logging switches.";
inline constexpr const char* kSpeakerModeFallback = "The audio kit could not set speaker mode to the one specified "
                                                    "in the project settings. Falling back to stereo.";
inline constexpr const char* kNullOutputFallback =
    "The audio kit failed to initialize the output device, attempting to initialize the null output.";

// --- running ------------------------------------------------------------------------------------------
inline constexpr const char* kDeviceChangeFailed =
    "Default audio device was changed, but the audio system failed to initialize it (%s). Attempting to reset "
    "sound system.";
inline constexpr const char* kConfigurationRecursion =
    "It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been "
    "aborted after two recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration "
    "in response to device changes.";

// --- ours ---------------------------------------------------------------------------------------------
// A start time whose clock frame the DSP clock cannot hold (%f: the time).
inline constexpr const char* kStartTimeOutOfRange =
    "Scheduled start time %f is outside the range of the DSP clock; the source starts at the nearest time it holds";
// A name the kit asked to open that lies outside the data folder and the
// mounted archives (%s: the name).
inline constexpr const char* kFileOutsideData =
    "The audio kit may only read files inside the data folder or a mounted archive: '%s' is not read";
// A file the kit's 32-bit sizes cannot describe (%s: the name).
inline constexpr const char* kFileTooLarge = "The audio kit cannot read '%s': it is larger than 4 GiB";
// A script filter on a listener's game object that an audio source already
// uses (%s: the script's full name); reported with the listener's instance id.
inline constexpr const char* kFilterUsedBySource =
    "The audio filter of script '%s' is already used by an audio source: it stays with the source and the audio "
    "listener does not add it to its mix";
// An unknown -audio-output / OMBRA_AUDIO_OUTPUT value (%s: the value).
inline constexpr const char* kUnknownOutput =
    "Unknown audio output '%s' (accepted: sdl, lockstep, nosound, wav:<file>); the default output is used";
}  // namespace AudioMessages
