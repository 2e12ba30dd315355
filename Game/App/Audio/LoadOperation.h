#pragma once
// LoadOperation: the record of one running file-load operation of the audio
// toolkit's background loader: its three callbacks, its status, its error
// and the name of the file being read. The loader's AudioLoadOperation
// (Game/Audio/Toolkit/AudioFileLoader.h) adds the files and how they are
// stored.
//
// Contract:
// - Status values (AudioLoadStatus): 0 new (files may be added), 2 loading,
//   3 cancelled, 4 failed, 5 done. Error values: 0 none, 1 a file could not
//   be opened or was refused, 2 pooled allocation failed, 3 fixed
//   allocation failed. A failed operation has status 4 and its error set.
// - The loader's worker thread writes Status, Error and CurrentName while
//   it loads; the main thread reads them in the loader's callbacks, which
//   arrive after the writes (the loader's report queue orders them).
// - The callbacks run on the main thread: the file-loaded callback once per
//   loaded file, the progress callback for progress reports, the completion
//   callback once when the loader has finished the operation.

#include <cstdint>

#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class LoadOperation;

struct FileLoadedCallbackName
{
    static constexpr const char* kNamespace = "Game";
    static constexpr const char* kName = "FileLoadedCallback";
    static constexpr bool kGeneric = false;
};
struct LoadProgressCallbackName
{
    static constexpr const char* kNamespace = "Game";
    static constexpr const char* kName = "LoadProgressCallback";
    static constexpr bool kGeneric = false;
};
struct LoadCompletedCallbackName
{
    static constexpr const char* kNamespace = "Game";
    static constexpr const char* kName = "LoadCompletedCallback";
    static constexpr bool kGeneric = false;
};

// (one buffer per channel of the file, or one, the file name).
using FileLoadedCallback =
    quarn::Delegate<void(quarn::Ref<quarn::Array<quarn::Ref<SampleBuffer>>>, quarn::Ref<quarn::String>),
                    FileLoadedCallbackName>;
// (file name, fraction loaded 0..1).
using LoadProgressCallback = quarn::Delegate<void(quarn::Ref<quarn::String>, float), LoadProgressCallbackName>;
// (the finished operation).
using LoadCompletedCallback = quarn::Delegate<void(quarn::Ref<LoadOperation>), LoadCompletedCallbackName>;

namespace AudioLoadStatus
{
inline constexpr std::int32_t New = 0;
inline constexpr std::int32_t Loading = 2;
inline constexpr std::int32_t Cancelled = 3;
inline constexpr std::int32_t Failed = 4;
inline constexpr std::int32_t Done = 5;
}  // namespace AudioLoadStatus

namespace AudioLoadError
{
inline constexpr std::int32_t None = 0;
inline constexpr std::int32_t FileFailed = 1;
inline constexpr std::int32_t PooledAllocation = 2;
inline constexpr std::int32_t FixedAllocation = 3;
}  // namespace AudioLoadError

class LoadOperation : public quarn::Object
{
public:
    LoadOperation() = default;

    quarn::Ref<LoadProgressCallback> get_ProgressCallback() const { return progressCallback; }
    void set_ProgressCallback(quarn::Ref<LoadProgressCallback> value) { progressCallback = value; }
    quarn::Ref<FileLoadedCallback> get_FileLoadedCallback() const { return fileLoadedCallback; }
    void set_FileLoadedCallback(quarn::Ref<FileLoadedCallback> value) { fileLoadedCallback = value; }
    quarn::Ref<LoadCompletedCallback> get_CompletionCallback() const { return completionCallback; }
    void set_CompletionCallback(quarn::Ref<LoadCompletedCallback> value) { completionCallback = value; }
    std::int32_t get_Status() const;
    void set_Status(std::int32_t value);
    std::int32_t get_Error() const;
    void set_Error(std::int32_t value);
    quarn::Ref<quarn::String> get_CurrentName() const { return currentName; }
    void set_CurrentName(quarn::Ref<quarn::String> value) { currentName = value; }

    quarn::Ref<LoadProgressCallback> progressCallback;
    quarn::Ref<FileLoadedCallback> fileLoadedCallback;
    quarn::Ref<LoadCompletedCallback> completionCallback;
    std::int32_t status = AudioLoadStatus::New;
    std::int32_t error = AudioLoadError::None;
    quarn::Ref<quarn::String> currentName;

    QUARN_CLASS("Game", LoadOperation, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(progressCallback, FieldFlags::Private);
        QUARN_FIELD(fileLoadedCallback, FieldFlags::Private);
        QUARN_FIELD(completionCallback, FieldFlags::Private);
        QUARN_FIELD(status, FieldFlags::Private);
        QUARN_FIELD(error, FieldFlags::Private);
        QUARN_FIELD(currentName, FieldFlags::Private);
        QUARN_METHOD(get_ProgressCallback);
        QUARN_METHOD(set_ProgressCallback);
        QUARN_METHOD(get_FileLoadedCallback);
        QUARN_METHOD(set_FileLoadedCallback);
        QUARN_METHOD(get_CompletionCallback);
        QUARN_METHOD(set_CompletionCallback);
        QUARN_METHOD(get_Status);
        QUARN_METHOD(set_Status);
        QUARN_METHOD(get_Error);
        QUARN_METHOD(set_Error);
        QUARN_METHOD(get_CurrentName);
        QUARN_METHOD(set_CurrentName);
    }
};

}  // namespace Game
