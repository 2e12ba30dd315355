#pragma once
// The audio toolkit's own texts, in one place: its warnings and errors, the
// messages of its exceptions, the pitch-class names of its note names, the
// extension of its sound files and the prefix of their display names. Code
// and tests both read them from here.

namespace Game::ToolkitTexts
{

// AudioOutputInfo
inline constexpr const char* kAlreadyInitialised =
    "AudioOutputInfo.Initialise: the output format is already set up; the first one is kept.";
// Surround the content's sample rate in decimal.
inline constexpr const char* kRequiredRatePrefix = "The audio content was made for a sample rate of ";
inline constexpr const char* kRequiredRateSuffix =
    " Hz, which is not the output's sample rate; sounds play at the output's rate.";

// WavFormat
inline constexpr const char* kBytesEqualLengths = "WavFormat.BytesEqual: the two byte arrays differ in length.";
inline constexpr const char* kWavHeaderArguments =
    "WavFormat.BuildHeader: channels and sample rate must be at least 1, and the file from 44 bytes to 4 GiB long.";

// WavFileRecorder. The path follows the error texts; the lost-frames warning
// reads prefix, path, ": ", count, suffix.
inline constexpr const char* kWavRecorderFormat =
    "WavFileRecorder: the channel count and the DSP buffer length must be at least 1.";
inline constexpr const char* kWavRecorderShortData =
    "WavFileRecorder.Write: the data array is shorter than offset plus frames times channels, the offset or "
    "count is negative, or the call holds more frames than the recorder's ring.";
inline constexpr const char* kWavRecorderWriteFailed = "WavFileRecorder: writing the file failed: ";
inline constexpr const char* kWavRecorderLimit =
    "WavFileRecorder: the file reached the largest size a WAV header describes; recording stopped: ";
inline constexpr const char* kWavRecorderLostPrefix = "WavFileRecorder: ";
inline constexpr const char* kWavRecorderLostSuffix =
    " frames were dropped because the writer fell more than four buffers behind.";

// SampleBuffer
inline constexpr const char* kClearInterleavedStride = "SampleBuffer.ClearInterleaved: the stride must be at least 1.";

// SampleAllocator. The bin-index error is followed by the requested count.
inline constexpr const char* kBinIndexTooLarge =
    "SampleAllocator: no chunk size holds a request of this many samples: ";
inline constexpr const char* kAllocateBelowOne = "SampleAllocator.Allocate: a request must be for at least one sample.";
inline constexpr const char* kAllocateTooLarge =
    "SampleAllocator.Allocate: the request is larger than the largest chunk.";
inline constexpr const char* kOutOfSpace =
    "SampleAllocator.Allocate: out of sample memory, no free chunk of the requested size is left.";
inline constexpr const char* kFixedBelowOne =
    "SampleAllocator.AllocateFixed: a fixed window must hold at least one sample.";
inline constexpr const char* kFixedTooLarge =
    "SampleAllocator.AllocateFixed: the free sample memory is smaller than the requested fixed window.";
inline constexpr const char* kBadSettings =
    "SampleAllocator: the settings give no usable sample memory (duration and bin sizes must be positive, "
    "and every size must fit a 32-bit count).";
// Debug listings: "Chunk <index>: <allocated> of <capacity> samples" and
// "Fixed chunk <index>: <allocated> samples, <name>".
inline constexpr const char* kChunkInfoPrefix = "Chunk ";
inline constexpr const char* kFixedChunkInfoPrefix = "Fixed chunk ";

// FixedPanGains
inline constexpr const char* kPanGainsLength = "FixedPanGains: the gains array must hold one gain per output channel.";
inline constexpr const char* kPanGainsTwice = "FixedPanGains: the gains are already initialised.";

// AudioMath: pitch-class names indexed by note number modulo 12 (index 0 is
// the pitch class of MIDI note 0). The natural names are shared by both tables.
inline constexpr const char* kSharpNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
inline constexpr const char* kFlatNames[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

// AudioFilePaths
inline constexpr const char* kSoundFileExtension = ".wav";
inline constexpr const char* kDisplayNamePrefix = "Sound file ";
// Followed by the refused name.
inline constexpr const char* kUnsafeSoundFileName =
    "AudioFilePaths: a sound file name must be relative and stay inside its folder: ";

// Filters
inline constexpr const char* kPerChannelStrided =
    "PerChannelBiquad: strided processing is not supported; the wrapper already runs one copy per channel.";
inline constexpr const char* kGainClipStrided =
    "GainClipFilter: strided processing is not supported; run it over the whole interleaved block.";
inline constexpr const char* kDelayInitialised = "DelayFilter: delay line ready.";

// FilterParameterBinding. The track text surrounds the track index; the
// track-filter text is followed by the slot, the second text and the track
// index; the output text surrounds the slot.
inline constexpr const char* kBindingNoTrackPrefix = "FilterParameterBinding: the voice player has no track ";
inline constexpr const char* kBindingNoTrackSuffix = ".";
inline constexpr const char* kBindingNoTrackFilter = "FilterParameterBinding: there is no filter at slot ";
inline constexpr const char* kBindingNoTrackFilterTrack = " of track ";
inline constexpr const char* kBindingNoOutputFilterPrefix = "FilterParameterBinding: there is no filter at slot ";
inline constexpr const char* kBindingNoOutputFilterSuffix = " of the voice player's output.";
inline constexpr const char* kBindingNoField =
    "FilterParameterBinding: the target has no public field of that name (the name must match exactly).";
inline constexpr const char* kBindingNotFloat = "FilterParameterBinding: the bound field does not hold a float.";
inline constexpr const char* kBindingWrongTarget =
    "FilterParameterBinding: the new target is not of the class whose field is bound.";

// SpectrumAnalyzer: the size texts are followed by the size and "."; the
// length error surrounds the expected size and the given length.
inline constexpr const char* kSpectrumSizeRaised =
    "SpectrumAnalyzer: the custom size is not a power of two; it is raised to ";
inline constexpr const char* kSpectrumSizeOutOfRange =
    "SpectrumAnalyzer: the transform size must lie between 2 and 65536; nothing is analysed. The size is ";
inline constexpr const char* kSpectrumLengthPrefix = "SpectrumAnalyzer.Analyze: the block must hold ";
inline constexpr const char* kSpectrumLengthMiddle = " samples, it holds ";
// SpectrumPeak.ToString: "Peak at <frequency> Hz, magnitude <magnitude>, MIDI note <note>".
inline constexpr const char* kPeakPrefix = "Peak at ";
inline constexpr const char* kPeakMagnitude = " Hz, magnitude ";
inline constexpr const char* kPeakNote = ", MIDI note ";

// AudioToolkitManager. The duplicate error is followed by the name of the
// first manager's game object, the gap warning by the gap in seconds.
inline constexpr const char* kSecondManager =
    "AudioToolkitManager: a toolkit manager already exists; this one is destroyed. The first is on ";
inline constexpr const char* kDspGapPrefix = "AudioToolkitManager: the audio clock stalled for ";
inline constexpr const char* kDspGapSuffix = " s";
inline constexpr const char* kDefaultPlayerName = "Voice Player";

// VoicePlayer. The stream's name is the prefix and the game object's name;
// the channel warning is followed by the delivered and the expected count.
inline constexpr const char* kOutputStreamPrefix = "Voice player output: ";
inline constexpr const char* kScratchName = "Voice player scratch";
inline constexpr const char* kChannelMismatch =
    "VoicePlayer: the engine delivers a channel count other than the toolkit's output format; the player "
    "writes silence. Delivered, expected: ";

// MixTrack: the texts around the track number.
inline constexpr const char* kTrackBufferPrefix = "Mix track ";
inline constexpr const char* kTrackBufferSuffix = " buffer";
inline constexpr const char* kTrackStreamPrefix = "Mix track ";
inline constexpr const char* kTrackStreamSuffix = " output";

// SustainLoopPlayer
inline constexpr const char* kSustainConfigureWhilePlaying =
    "SustainLoopPlayer: the loop can't be configured while the note plays.";
inline constexpr const char* kSustainCrossfadeTooLong =
    "SustainLoopPlayer: the crossfade is longer than the part before the loop start.";
inline constexpr const char* kSustainLoopPastData =
    "SustainLoopPlayer: the loop ends past the sample's data; the note is not played.";

// Pulse and SubPulse: the refused period is followed by the value in seconds.
inline constexpr const char* kPeriodRefused =
    "Pulse: a period must be a finite number of at least 0.001 s; the old period is kept. Refused: ";
inline constexpr const char* kSubPulseNoSteps =
    "SubPulse: a sub-pulse without steps can't divide its parent's period; the old period is kept.";
inline constexpr const char* kSubPulseNoDivisor =
    "SubPulse: a divisor of 0 can't divide the parent's period; the old period is kept.";

// ProcessedSampleCache
inline constexpr const char* kProcessedPitchTooLow =
    "ProcessedSampleCache: a processed sample's pitch must be at least 0.01.";

// SoundFileList. A file's channels are named "<name>_<channel>"; the
// missing-slice warning is followed by the slice's name.
inline constexpr const char* kChannelNameSeparator = "_";
inline constexpr const char* kSampleRateSetTwice = "SoundFileList: the sample rate is already set.";
inline constexpr const char* kCheckingBankFile = "SoundFileList: checking a sound file in the sample bank.";
inline constexpr const char* kMissingBankSlice = "SoundFileList: the sample bank has no slice named ";
inline constexpr const char* kMegabytes = " MB";
inline constexpr const char* kKilobytes = " KB";
inline constexpr const char* kBytes = " bytes";

// AudioFileLoader. The missing-folder message is followed by the folder.
inline constexpr const char* kLoaderFolderMissing = "AudioFileLoader.LoadFolder: no such folder: ";
inline constexpr const char* kLoaderAllocationFailed =
    "AudioFileLoader: the sample memory for a loaded file could not be allocated.";

// AudioFileReader: the two extensions, the opening messages (followed by the
// extension and the path) and one message per malformed header field.
inline constexpr const char* kWavExtension = ".wav";
inline constexpr const char* kOggExtension = ".ogg";
inline constexpr const char* kUnsupportedExtension = "AudioFileReader: unsupported sound file extension: ";
inline constexpr const char* kAudioFileMissing = "AudioFileReader: no such sound file: ";
inline constexpr const char* kWavNoRiff = "WavFileReader: the file does not start with a RIFF chunk.";
inline constexpr const char* kWavNoWave = "WavFileReader: the RIFF chunk is not of the WAVE form.";
inline constexpr const char* kWavNoFormat = "WavFileReader: the format chunk does not follow the WAVE id.";
inline constexpr const char* kWavFormatSize = "WavFileReader: the format chunk must be 16 or 18 bytes long.";
inline constexpr const char* kWavNotPcm = "WavFileReader: only PCM sound data is supported.";
inline constexpr const char* kWavChannels = "AudioFileReader: a sound file must have 1 to 8 channels.";
inline constexpr const char* kWavNot16Bit =
    "WavFileReader: only 16-bit samples are supported (a frame of 2 bytes per channel).";
inline constexpr const char* kWavTruncated = "WavFileReader: the file ends inside its header.";
inline constexpr const char* kWavNoData = "WavFileReader: the file has no data chunk.";
// A warning: the frames in the file are still read.
inline constexpr const char* kWavDataPastEnd =
    "WavFileReader: the file ends inside its data chunk; only the frames in the file are read.";
inline constexpr const char* kOggNotVorbis = "OggFileReader: the file is not an Ogg Vorbis stream.";

// ClipSampleImporter: fixed windows are named prefix + clip name, and
// clip name + infix + channel + suffix.
inline constexpr const char* kImportedClipPrefix = "Clip ";
inline constexpr const char* kImportedChannelInfix = " channel ";
inline constexpr const char* kImportedChannelSuffix = "";

// PinnedSampleMemory
inline constexpr const char* kSecondPinnedMemory =
    "PinnedSampleMemory: a pinned sample memory component already exists; this one is destroyed.";

// StreamSplitter. The warning is followed by the source's description; a
// split stream is described as the source's, the infix and the channel.
inline constexpr const char* kSplitterFewChannels =
    "StreamSplitter: the source stream has one channel or none, there is nothing to split: ";
inline constexpr const char* kSplitStreamInfix = " channel ";
inline constexpr const char* kSplitterBufferName = "Stream splitter buffer";

// StreamTrackFeeder. Surround the track's number.
inline constexpr const char* kFeederTrackTakenPrefix = "StreamTrackFeeder: track ";
inline constexpr const char* kFeederTrackTakenSuffix = " is already fed by another contributor.";

// StreamSourceComponent. The track and channel errors are followed by the
// index.
inline constexpr const char* kStreamSourceNotAPlayer =
    "StreamSourceComponent: the source is not a voice player, so it has no tracks to bind.";
inline constexpr const char* kStreamSourceNoTrack = "StreamSourceComponent: the voice player has no track ";
inline constexpr const char* kStreamSourceNoChannel = "StreamSourceComponent: the source has no channel ";

// StreamRecorder
inline constexpr const char* kRecorderCacheCount = "StreamRecorder: there must be one cache per channel of the stream.";
inline constexpr const char* kRecorderCacheLengths = "StreamRecorder: the caches must all have the same length.";
inline constexpr const char* kRecorderCacheShort =
    "StreamRecorder: a cache must hold at least one buffer of the stream.";

// The stream components
inline constexpr const char* kSourceCaptureStreamName = "Source capture";
inline constexpr const char* kCacheAllocatorTooSmall =
    "StreamCacheComponent: the sample allocator has no window as long as the cache; no buffers were allocated.";
inline constexpr const char* kCacheWithoutBuffers =
    "StreamCacheComponent: the cache has no buffers; allocate them before caching starts.";
inline constexpr const char* kStreamToTrackChannels =
    "StreamToTrack: the source stream must have exactly one channel to feed a track.";

// StreamFileRecorder. The path error and the rename error are followed by
// the name or path.
inline constexpr const char* kFileRecorderUnsafePath =
    "StreamFileRecorder: recordings go to the data, persistent or streaming-assets folder under a relative name "
    "without \"..\": ";
inline constexpr const char* kFileRecorderNoFile =
    "StreamFileRecorder: no file is set; call SetFile or set the file name before recording.";
inline constexpr const char* kFileRecorderRenameFailed =
    "StreamFileRecorder: the finished recording could not be moved to its name: ";

// ParameterBindingAttribute: prefix, the part, infix, the type, suffix, the
// path; the setter error is followed by the property's name.
inline constexpr const char* kBindingNoMemberPrefix = "ParameterBindingAttribute: \"";
inline constexpr const char* kBindingNoMemberInfix = "\" is neither a property nor a field of ";
inline constexpr const char* kBindingNoMemberSuffix = ", in the path ";
inline constexpr const char* kBindingNoSetter = "ParameterBindingAttribute: the property cannot be written: ";

}  // namespace Game::ToolkitTexts
