// Sound file lists and their files: names, paths, sizes and loading.
#include "Game/Audio/Toolkit/SoundFileList.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "Game/App/Audio/AudioFileReader.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Audio/Toolkit/AudioFileLoader.h"
#include "Game/Audio/Toolkit/AudioFilePaths.h"
#include "Game/Audio/Toolkit/SampleLibrary.h"
#include "Game/Audio/Toolkit/ToolkitException.h"
#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "Game/Foundation/DebugLog.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;
namespace T = ToolkitTexts;

namespace
{

std::string FileNameOf(const std::string& path)
{
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutExtension(const std::string& name)
{
    // Only the last dot counts: "a.b.wav" gives "a.b". Callers strip the folder first, so a dot in
    // a folder name cannot cut the path.
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string Fixed(float value, int decimals)
{
    // 64 characters hold any finite float at two decimals: sign, 39 digits, point and decimals
    // make 43. to_chars ignores the locale and writes no terminator, hence the end pointer.
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

bool NameIn(const Ref<SoundFileList::Names>& names, const Ref<quarn::String>& name)
{
    // A null list matches nothing, so LoadNamed and StreamingPaths given null return empty
    // results.
    return names && names->Contains(name);
}

}  // namespace

// ---- SoundFileInfo ----------------------------------------------------------------

SoundFileInfo::SoundFileInfo(Ref<quarn::String> filePath, Ref<OmbraEngine::Object> asset, std::int32_t channelCount,
                             std::int32_t frameCount, bool isStreaming)
    : path(filePath), channels(channelCount), frames(frameCount), assetReference(asset), streaming(isStreaming)
{
    // A streaming file is named without its extension, while a bank file keeps the whole last part
    // of its path. Lookups and channel names build on this form.
    std::string file = FileNameOf(path->ToUtf8());
    name = quarn::Str(streaming ? WithoutExtension(file) : file);
}

void SoundFileInfo::set_Name(Ref<quarn::String> value)
{
    if (!quarn::ManagedEquals(name, value))
        name = value;
}

std::int32_t SoundFileInfo::get_SizeInBytes() const
{
    // Four bytes for each frame of each channel: 2 channels of 44100 frames give 352800.
    return channels * frames * 4;
}

Ref<quarn::String> SoundFileInfo::get_FullPath() const
{
    // A bank entry has no file of its own, so its path is null. For a streaming file the name
    // check must come before ResolvePath, so that a refused name raises instead of being resolved.
    if (!streaming)
        return nullptr;
    if (!AudioFilePaths::IsSafeName(path))
        quarn::Throw<ToolkitException>(std::string(T::kUnsafeSoundFileName) + path->ToUtf8());
    return AudioToolkitUtils::ResolvePath(path, 2, false);
}

// ---- SoundFileList ------------------------------------------------------------------

SoundFileList::SoundFileList() : files(quarn::New<Files>()) {}

// LoadFromFile and CheckInBank both build their names here with an index from 0, so loaded buffers
// and bank slices follow one naming scheme.
Ref<quarn::String> SoundFileList::ChannelName(Ref<quarn::String> fileName, std::int32_t index)
{
    return quarn::Str(fileName->ToUtf8() + T::kChannelNameSeparator + std::to_string(index));
}

float SoundFileList::SizeFigure(std::int32_t bytes)
{
    // The limits must stay the same as in SizeText, which picks the unit for this figure. Above
    // 1048575 the shift first drops the part below 1024 bytes: 1572864 becomes 1536, then 1.5.
    if (bytes > 1048575)
        return static_cast<float>(bytes >> 10) / 1024.0f;
    if (bytes >= 1024)
        return static_cast<float>(bytes) / 1024.0f;
    return static_cast<float>(bytes);
}

Ref<quarn::String> SoundFileList::SizeText(std::int32_t bytes)
{
    if (bytes > 1048575)
        return quarn::Str(Fixed(SizeFigure(bytes), 2) + T::kMegabytes);
    if (bytes >= 1024)
        return quarn::Str(Fixed(SizeFigure(bytes), 2) + T::kKilobytes);
    // Below 1024 the count is printed whole, without decimals; 1536 would take the branch above
    // and print 1.50.
    return quarn::Str(std::to_string(bytes) + T::kBytes);
}

void SoundFileList::set_SampleRate(std::int32_t value)
{
    // 0 stands for not yet set. Once a nonzero rate is stored, any further call raises, even with
    // the same value.
    if (sampleRate != 0)
        quarn::Throw<ToolkitException>(T::kSampleRateSetTwice);
    sampleRate = value;
}

std::int32_t SoundFileList::AddFile(Ref<quarn::String> path, Ref<OmbraEngine::Object> asset, std::int32_t channels,
                                    std::int32_t frames, bool streaming)
{
    Ref<SoundFileInfo> info = quarn::New<SoundFileInfo>(path, asset, channels, frames, streaming);
    // Duplicate names are not refused here; Find returns the first match in list order.
    files->Add(info);
    totalSize += info->get_SizeInBytes();
    // Clearing the cached text makes get_SizeText rebuild it from the new total.
    sizeText = nullptr;
    return info->get_SizeInBytes();
}

void SoundFileList::RemoveFile(Ref<SoundFileInfo> info)
{
    // An entry that is not in the list must leave the total alone.
    if (!files->Remove(info))
        return;
    // The size is worked out again from the entry, so the total stays right only if channels and
    // frames are as they were in AddFile.
    totalSize -= info->get_SizeInBytes();
    sizeText = nullptr;
}

bool SoundFileList::Contains(Ref<quarn::String> fileName)
{
    return static_cast<bool>(Find(fileName));
}

Ref<SoundFileInfo> SoundFileList::Find(Ref<quarn::String> fileName)
{
    for (Ref<SoundFileInfo>& file : *files)
        if (quarn::ManagedEquals(file->get_Name(), fileName))
            return file;
    return nullptr;
}

std::int32_t SoundFileList::get_SmallestFrameCount()
{
    // An empty list returns the int32 maximum here, whereas get_LargestFrameCount returns 0;
    // callers must allow for both.
    std::int32_t smallest = std::numeric_limits<std::int32_t>::max();
    for (Ref<SoundFileInfo>& file : *files)
        smallest = std::min(smallest, file->get_Frames());
    return smallest;
}

std::int32_t SoundFileList::get_LargestFrameCount()
{
    std::int32_t largest = 0;
    for (Ref<SoundFileInfo>& file : *files)
        largest = std::max(largest, file->get_Frames());
    return largest;
}

Ref<quarn::String> SoundFileList::get_SizeText()
{
    if (!sizeText)
        sizeText = SizeText(totalSize);
    return sizeText;
}

Ref<SoundFileList::BufferMap> SoundFileList::LoadAll(std::int32_t loadMode)
{
    // The file count is only a starting capacity: a file with several channels adds several
    // entries, and a bank file adds none.
    Ref<BufferMap> loaded = quarn::New<BufferMap>(files->Count());
    for (Ref<SoundFileInfo>& file : *files)
        LoadInto(file, loaded, loadMode);
    return loaded;
}

Ref<SoundFileList::BufferMap> SoundFileList::LoadNamed(Ref<Names> fileNames, std::int32_t loadMode)
{
    Ref<BufferMap> loaded = quarn::New<BufferMap>(files->Count());
    // Matches file names, not channel names, so all channels of a chosen file load together.
    for (Ref<SoundFileInfo>& file : *files)
        if (NameIn(fileNames, file->get_Name()))
            LoadInto(file, loaded, loadMode);
    return loaded;
}

Ref<quarn::Array<Ref<quarn::String>>> SoundFileList::StreamingPaths(Ref<Names> fileNames)
{
    auto paths = quarn::New<Names>();
    // Paths come out in list order, not in the order of the names asked for. An unsafe name raises
    // from get_FullPath and ends the whole call.
    for (Ref<SoundFileInfo>& file : *files)
        if (file->get_Streaming() && NameIn(fileNames, file->get_Name()))
            paths->Add(file->get_FullPath());
    return paths->ToArray();
}

void SoundFileList::LoadInto(Ref<SoundFileInfo> file, Ref<BufferMap> into, std::int32_t loadMode)
{
    if (file->get_Streaming())
        LoadFromFile(file, into, loadMode);
    else
        CheckInBank(file);
}

void SoundFileList::LoadFromFile(Ref<SoundFileInfo> file, Ref<BufferMap> into, std::int32_t loadMode)
{
    // Opened outside the try block, since a failed Open leaves no reader to dispose. After that,
    // both the error path and the normal path dispose it before going on.
    Ref<AudioFileReader> reader = AudioFileReader::Open(file->get_FullPath());
    Ref<AudioFileLoader::Buffers> buffers;
    try
    {
        buffers = AudioFileLoader::GetInstance()->LoadReader(reader, loadMode);
    }
    catch (...)
    {
        reader->Dispose();
        throw;
    }
    reader->Dispose();
    if (!buffers)
        return;
    // A single buffer goes under the plain file name; two go under ChannelName with 0 and 1. A
    // null result adds nothing.
    if (buffers->Length() == 1)
    {
        into->Add(file->get_Name(), (*buffers)[0]);
        return;
    }
    for (std::int32_t i = 0; i < buffers->Length(); ++i)
        into->Add(ChannelName(file->get_Name(), i), (*buffers)[i]);
}

// Loads nothing and adds nothing to the map: it only looks for the file's slices in the sound
// bank. Without a director or a library, the first slice already counts as missing.
void SoundFileList::CheckInBank(Ref<SoundFileInfo> file)
{
    DebugLog::Log(quarn::Str(T::kCheckingBankFile));
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    Ref<SoundLibrary> bank = director ? director->GetLibrary() : nullptr;
    const std::int32_t channels = file->get_Channels();
    for (std::int32_t i = 0; i < channels; ++i)
    {
        Ref<quarn::String> slice = channels == 1 ? file->get_Name() : ChannelName(file->get_Name(), i);
        if (bank && bank->FindSlice(slice))
            continue;
        OmbraEngine::Debug::LogWarning(quarn::Str(std::string(T::kMissingBankSlice) + slice->ToUtf8()));
        // One warning per file is enough, so the check stops at the first missing slice and
        // loading goes on with the next file.
        return;
    }
}

}  // namespace Game

QUARN_DEFINE(Game::SoundFileInfo);
QUARN_DEFINE(Game::SoundFileList);
