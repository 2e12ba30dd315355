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

// --- the sound layer, clips ---------------------------------------------------------------------------
// %s: the resource's source, the kit's text.
inline constexpr const char* kCannotCreateSound = "Error: Cannot create AudioKit::Sound instance for resource %s, (%s)";
inline constexpr const char* kPlayDisposedSound = "Error: Trying to play disposed sound!\n";
inline constexpr const char* kOutOfVirtualChannels = "Ran out of virtual channels. Sound will not be played.";
// %s: the kit's text.
inline constexpr const char* kDeferringPlayback =
    "Streaming system overload -- deferring playback. Audio kit error: %s";
inline constexpr const char* kSoundNotPlayed = "Sound could not be played. Audio kit error: %s";
// %s: the signature of the operation.
inline constexpr const char* kMainThreadOnly = "Function %s may only be called from main thread!";
// %s: the clip's name ("[UNLOADED]" when it is gone), %i: the frames copied.
inline constexpr const char* kDataLongerThanClip = "Data longer than the AudioClip: %s. %i sample(s) copied";
inline constexpr const char* kUnloadedClipName = "[UNLOADED]";
// %d: the excess in bytes.
inline constexpr const char* kArrayCannotHold = "Array can not hold the number of samples (%d)";
inline constexpr const char* kStreamedGetData =
    "Cannot get data from streamed samples. If the AudioClip was created via AudioClip.Create and no PCM read "
    "callback was provided, the 'stream' argument must be false. For a disk-based AudioClip changing the load type "
    "to DecompressOnLoad on the AudioClip will allow modification of the data.";
inline constexpr const char* kCompressedGetData =
    "Cannot get data on compressed samples. Changing the load type to DecompressOnLoad on the AudioClip will fix "
    "this.";
// %s: the clip's name.
inline constexpr const char* kGetDataNoData = "AudioClip.GetData failed; AudioClip %s contains no data";
inline constexpr const char* kTrackerBackgroundLoad =
    "At present background loading of tracked music files is not supported and will therefore block the system. "
    "Consider changing the load type of the AudioClip such that it is loaded when the scene is initialized.";
inline constexpr const char* kUnloadWhileLoading =
    "Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some scripts "
    "may be doing too many dynamic load/unload operations which will negatively affect performance.";

// --- audio sources --------------------------------------------------------------------------------
inline constexpr const char* kPlayDisabledSource = "Can not play a disabled audio source";
inline constexpr const char* kFilterTakenByListener =
    "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are "
    "instantiated separately, the custom script DSP filter components may only be used by either the AudioSource or "
    "AudioListener at a time. In this case it was attached to the AudioListener first, so it remains connected to "
    "this.";
inline constexpr const char* kPitchInfinite =
    "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!";
inline constexpr const char* kPitchNaN = "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!";
inline constexpr const char* kPitchNegative =
    "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for "
    "AudioClips which are stored in an uncompressed format or will be decompressed at load time.";
inline constexpr const char* kSpatializerFailed =
    "Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio project "
    "settings, but the associated plugin was not found or initialized properly. Please make sure that the selected "
    "spatializer is compatible with the target.";

// --- ours ---------------------------------------------------------------------------------------------
// Sounds the kit had not finished opening when a wait for them gave up (%d:
// how many, %d: the passes of 10 ms waited).
inline constexpr const char* kSoundsStillOpening =
    "%d sound(s) were still opening after %d waits of 10 ms: the audio kit releases them unfinished";
// A clip's stored byte range the kit cannot read (%s: the source, %llu: the
// offset and the size).
inline constexpr const char* kSoundRangeBeyond4GiB =
    "The sound data of '%s' at offset %llu (%llu bytes) lies beyond what the audio kit can address: it is not "
    "opened";
// The range does not lie inside its file (%s: the source, %llu: offset and
// size, %lld: the file's size, -1 when it cannot be read).
inline constexpr const char* kSoundRangeOutsideFile =
    "The sound data of '%s' at offset %llu (%llu bytes) does not lie inside the file (%lld bytes): it is not opened";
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
// Stored audio source data the reader cannot take: the source keeps its
// Reset values (%d: the stored version).
inline constexpr const char* kSourceUnknownVersion =
    "The stored audio source has version %d, which this player does not know: the source keeps its default settings";
inline constexpr const char* kSourceNonFiniteCurve =
    "The stored audio source has a distance curve with an infinite or NaN key: the source keeps its default settings";
// Version-2 data whose curves are in distance units but whose MaxDistance
// (%f) cannot turn them into fractions: the curves are kept as stored.
inline constexpr const char* kSourceCurvesNotConverted =
    "The stored audio source's MaxDistance %f is not above 0: its distance curves are not converted to fractions of "
    "it";
// An unknown -audio-output / OMBRA_AUDIO_OUTPUT value (%s: the value).
inline constexpr const char* kUnknownOutput =
    "Unknown audio output '%s' (accepted: sdl, lockstep, nosound, wav:<file>); the default output is used";
// A video producer wrote more than its output's ring could hold (%u: the
// sample frames dropped).
inline constexpr const char* kVideoAudioOverflow = "VideoPlayback audio buffer overflow.  %u sample frames discarded.";
}  // namespace AudioMessages
