#pragma once
// SoundFileList: a stored asset describing one set of sound files at one
// sample rate (per file: name, note number, path, channels, frames), and
// SoundFileInfo, one file of it. A SampleLibrary asks a list to load all or
// some of its files as sample buffers.
//
// Contract:
// - Streaming files are read from the streaming-assets folder through the
//   toolkit's file reader and loader (AudioFileReader, AudioFileLoader::
//   LoadReader), closed whether or not the read succeeds. A file's path comes
//   from data: an absolute one or one with a ".." part is refused with
//   ToolkitException (FullPath), so a read never leaves that folder.
// - Non-streaming files are slices of the game's sample bank: loading only
//   checks that every channel's slice is in the sound director's library;
//   the first missing one is reported once (a warning naming the slice) and
//   the file's other channels are skipped. Nothing is added for them.
// - Names: a streaming file is named by its file name without extension, a
//   bank file keeps the extension. The channels of a file with several are
//   named by ChannelName (name, index), which the library shares.
// - The sample rate can be set once (a second set raises ToolkitException).
// - A duplicate name while loading raises ArgumentException (the map's).
// - Main thread only.

#include <cstdint>

#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class SoundFileInfo final : public quarn::Object
{
public:
    // Empty: the form a stored list's files are read into.
    SoundFileInfo() = default;
    SoundFileInfo(quarn::Ref<quarn::String> filePath, quarn::Ref<OmbraEngine::Object> asset, std::int32_t channelCount,
                  std::int32_t frameCount, bool isStreaming);

    quarn::Ref<quarn::String> get_Name() const { return name; }
    void set_Name(quarn::Ref<quarn::String> value);
    std::int32_t get_NoteNumber() const { return noteNumber; }
    void set_NoteNumber(std::int32_t value) { noteNumber = value; }
    quarn::Ref<quarn::String> get_Path() const { return path; }
    std::int32_t get_Channels() const { return channels; }
    std::int32_t get_Frames() const { return frames; }
    quarn::Ref<OmbraEngine::Object> get_AssetReference() const { return assetReference; }
    bool get_Streaming() const { return streaming; }
    // Channels x frames x 4.
    std::int32_t get_SizeInBytes() const;
    // Null unless streaming; else the streaming-assets folder joined with
    // the path (ToolkitException for a path that would leave it).
    quarn::Ref<quarn::String> get_FullPath() const;

    quarn::Ref<quarn::String> name;
    std::int32_t noteNumber = 0;
    quarn::Ref<quarn::String> path;
    std::int32_t channels = 0;
    std::int32_t frames = 0;
    quarn::Ref<OmbraEngine::Object> assetReference;
    bool streaming = false;

    QUARN_CLASS("Game", SoundFileInfo, quarn::Object)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_FIELD(name);
        QUARN_FIELD(noteNumber);
        QUARN_FIELD(path);
        QUARN_FIELD(channels);
        QUARN_FIELD(frames);
        QUARN_FIELD(assetReference);
        QUARN_FIELD(streaming);
        QUARN_METHOD(get_Name);
        QUARN_METHOD(set_Name);
        QUARN_METHOD(get_NoteNumber);
        QUARN_METHOD(set_NoteNumber);
        QUARN_METHOD(get_Path);
        QUARN_METHOD(get_Channels);
        QUARN_METHOD(get_Frames);
        QUARN_METHOD(get_AssetReference);
        QUARN_METHOD(get_Streaming);
        QUARN_METHOD(get_SizeInBytes);
        QUARN_METHOD(get_FullPath);
    }
};

class SoundFileList final : public OmbraEngine::ScriptableObject
{
public:
    using Files = quarn::List<quarn::Ref<SoundFileInfo>>;
    using Names = quarn::List<quarn::Ref<quarn::String>>;
    using BufferMap = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<SampleBuffer>>;

    SoundFileList();

    // The name of channel `index` of a file with several channels.
    static quarn::Ref<quarn::String> ChannelName(quarn::Ref<quarn::String> fileName, std::int32_t index);
    // The size as a figure of its unit before formatting: megabytes above
    // 1048575 bytes, kilobytes from 1024, bytes below.
    static float SizeFigure(std::int32_t bytes);
    static quarn::Ref<quarn::String> SizeText(std::int32_t bytes);

    quarn::Ref<OmbraEngine::Object> get_Reference() const { return reference; }
    void set_Reference(quarn::Ref<OmbraEngine::Object> value) { reference = value; }
    std::int32_t get_SampleRate() const { return sampleRate; }
    void set_SampleRate(std::int32_t value);
    quarn::Ref<Files> get_Files() const { return files; }
    std::int32_t get_TotalSize() const { return totalSize; }

    std::int32_t AddFile(quarn::Ref<quarn::String> path, quarn::Ref<OmbraEngine::Object> asset, std::int32_t channels,
                         std::int32_t frames, bool streaming);
    void RemoveFile(quarn::Ref<SoundFileInfo> info);
    bool Contains(quarn::Ref<quarn::String> fileName);
    quarn::Ref<SoundFileInfo> Find(quarn::Ref<quarn::String> fileName);
    std::int32_t get_SmallestFrameCount();
    std::int32_t get_LargestFrameCount();
    quarn::Ref<quarn::String> get_SizeText();

    quarn::Ref<BufferMap> LoadAll(std::int32_t loadMode);
    quarn::Ref<BufferMap> LoadNamed(quarn::Ref<Names> fileNames, std::int32_t loadMode);
    quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> StreamingPaths(quarn::Ref<Names> fileNames);

    void LoadFromFile(quarn::Ref<SoundFileInfo> file, quarn::Ref<BufferMap> into, std::int32_t loadMode);
    void CheckInBank(quarn::Ref<SoundFileInfo> file);

    quarn::Ref<OmbraEngine::Object> reference;
    std::int32_t sampleRate = 0;
    quarn::Ref<Files> files;
    std::int32_t totalSize = 0;
    quarn::Ref<quarn::String> sizeText;

    QUARN_CLASS("Game", SoundFileList, OmbraEngine::ScriptableObject)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(reference);
        QUARN_FIELD(sampleRate);
        QUARN_FIELD(files);
        QUARN_FIELD(totalSize);
        QUARN_FIELD(sizeText, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(ChannelName);
        QUARN_METHOD(SizeFigure);
        QUARN_METHOD(SizeText);
        QUARN_METHOD(get_Reference);
        QUARN_METHOD(set_Reference);
        QUARN_METHOD(get_SampleRate);
        QUARN_METHOD(set_SampleRate);
        QUARN_METHOD(get_Files);
        QUARN_METHOD(get_TotalSize);
        QUARN_METHOD(AddFile);
        QUARN_METHOD(RemoveFile);
        QUARN_METHOD(Contains);
        QUARN_METHOD(Find);
        QUARN_METHOD(get_SmallestFrameCount);
        QUARN_METHOD(get_LargestFrameCount);
        QUARN_METHOD(get_SizeText);
        QUARN_METHOD(LoadAll);
        QUARN_METHOD(LoadNamed);
        QUARN_METHOD(StreamingPaths);
        QUARN_METHOD(LoadFromFile);
        QUARN_METHOD(CheckInBank);
    }

private:
    void LoadInto(quarn::Ref<SoundFileInfo> file, quarn::Ref<BufferMap> into, std::int32_t loadMode);
};

}  // namespace Game
