#pragma once
// File paths of the toolkit's sound files.
//
// AudioToolkitUtils::ResolvePath (path, kind, create folder): the rule every
// file access of the toolkit uses. Kind 0 joins the path to the application's
// data folder, 1 to the persistent data folder, 2 to the streaming-assets
// folder (an absolute path stays absolute); any other kind returns the path
// unchanged. With create folder set, the folder part of the result is made
// with all missing parents (IOException when that fails).
//
// AudioFilePaths::SoundFilePath (name, kind, create folder): the path of a
// sound file named by an asset: the name's extension becomes the toolkit's
// sound-file extension, then the name is resolved as above. Names come from
// data, so an empty or absolute name, or one with a ".." part, is refused
// with ToolkitException: the result always lies inside its base folder.
// DisplayName gives a sound file's name as the toolkit shows it.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class AudioToolkitUtils final : public quarn::Object
{
public:
    static quarn::Ref<quarn::String> ResolvePath(quarn::Ref<quarn::String> path, std::int32_t kind, bool createFolder);

    // The spectrum's helpers (SpectrumAnalysis.cpp). The windows fill the
    // whole array, over N = its length: Hann (1 - cos(2πi/N)) / 2, Hamming
    // 0.54 - 0.46·cos(2πi/N).
    static void HannWindow(quarn::Ref<quarn::Array<float>> values);
    static void HammingWindow(quarn::Ref<quarn::Array<float>> values);
    // The nearest MIDI note (A4 = 440 Hz = 69), halves to even.
    static std::int32_t FrequencyToMidi(float frequency);
    // The first index of the largest value in [from, to) above 0; 0 when
    // there is none.
    static std::int32_t IndexOfMax(quarn::Ref<quarn::Array<float>> values, std::int32_t from, std::int32_t to);

    QUARN_CLASS("Game", AudioToolkitUtils, quarn::Object)
    {
        QUARN_METHOD(ResolvePath);
        QUARN_METHOD(HannWindow);
        QUARN_METHOD(HammingWindow);
        QUARN_METHOD(FrequencyToMidi);
        QUARN_METHOD(IndexOfMax);
    }
};

class AudioFilePaths final : public quarn::Object
{
public:
    static quarn::Ref<quarn::String> SoundFilePath(quarn::Ref<quarn::String> name, std::int32_t kind,
                                                   bool createFolder);
    static quarn::Ref<quarn::String> DisplayName(quarn::Ref<quarn::String> name);
    // Whether a name from data may become a path: relative, not empty, and
    // without a ".." part.
    static bool IsSafeName(quarn::Ref<quarn::String> name);

    QUARN_CLASS("Game", AudioFilePaths, quarn::Object)
    {
        QUARN_METHOD(SoundFilePath);
        QUARN_METHOD(DisplayName);
        QUARN_METHOD(IsSafeName);
    }
};

}  // namespace Game
