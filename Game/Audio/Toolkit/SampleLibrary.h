#pragma once
// SampleLibrary: the component that holds named sample buffers for the sound
// modules. Given SoundFileLists of the same sounds at several sample rates,
// it selects the one at the output rate and loads its files by name; the
// modules look samples up by name, by index or by the nearest note number.
// ProcessingSampleCollection is the library with a ProcessedSampleCache: the
// prepared versions of its samples that players ask for.
//
// Contract:
// - Main thread only. Unloaded (no containers: Count 0, Names null) until
//   the first sample is added or loaded; unloaded again when the last one is
//   removed or UnloadAll runs.
// - The library retains every buffer it holds once and releases it once
//   when it drops it; voices retain what they play, so unloading during
//   playback only drops the library's reference.
// - Names are unique: a duplicate raises ArgumentException and the buffer is
//   not added (it keeps the new name); a missing name raises
//   KeyNotFoundException. The channels of a file with several are added
//   under SoundFileList::ChannelName (name, channel).
// - NearestByNote walks the selected list's files in order while the note
//   distance keeps falling and returns the sample named like the last file
//   of that walk (null without a list, an empty list or when that sample is
//   not loaded), with the pitch ratio that transposes its note to the one
//   asked for.
// - GetProcessedSample (name, options, pitch) is the library's lookup of a
//   prepared version; the plain library has none (null).

#include <cstdint>

#include "Game/App/Audio/LoadOperation.h"
#include "Game/Audio/Toolkit/ProcessedSampleCache.h"
#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Game/Audio/Toolkit/SoundFileList.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class SampleLibrary : public OmbraEngine::QuarnBehaviour
{
public:
    using Lists = quarn::List<quarn::Ref<SoundFileList>>;
    using Samples = quarn::List<quarn::Ref<SampleBuffer>>;
    using ByName = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<SampleBuffer>>;
    using Names = quarn::Array<quarn::Ref<quarn::String>>;
    using Buffers = quarn::Array<quarn::Ref<SampleBuffer>>;

    SampleLibrary();

    void Awake();
    bool SelectList();
    virtual void Initialise();
    void LoadAll();
    void LoadNamed(quarn::Ref<SoundFileList::Names> names);
    void LoadNamedAsync(quarn::Ref<SoundFileList::Names> names, quarn::Ref<LoadCompletedCallback> completion);

    virtual void AddSample(quarn::Ref<SampleBuffer> buffer, quarn::Ref<quarn::String> name);
    // The buffers of one file: its name without folder and extension, one
    // buffer under it, several under ChannelName (name, i).
    void AddBuffers(quarn::Ref<Buffers> buffers, quarn::Ref<quarn::String> fileName);
    void AddBufferMap(quarn::Ref<SoundFileList::BufferMap> buffers);
    virtual void RemoveSample(quarn::Ref<quarn::String> name);
    virtual void UnloadAll();

    quarn::Ref<Names> get_Names();
    std::int32_t get_Count() const { return samples ? samples->Count() : 0; }
    bool get_IsLoaded() const { return static_cast<bool>(samples); }
    bool Contains(quarn::Ref<quarn::String> name);
    quarn::Ref<SampleBuffer> Get(quarn::Ref<quarn::String> name);
    quarn::Ref<SampleBuffer> GetAt(std::int32_t index);

    std::int32_t Copy(quarn::Ref<quarn::String> name, quarn::Ref<SampleBuffer> destination, std::int32_t start,
                      std::int32_t count);
    std::int32_t CopyAt(std::int32_t index, quarn::Ref<SampleBuffer> destination, std::int32_t start,
                        std::int32_t count);
    void CopyResampled(quarn::Ref<quarn::String> name, quarn::Ref<SampleBuffer> destination, std::int32_t start,
                       std::int32_t count, double pitch);
    void CopyResampledAt(std::int32_t index, quarn::Ref<SampleBuffer> destination, std::int32_t start,
                         std::int32_t count, double pitch);
    quarn::Ref<SampleBuffer> NearestByNote(std::int32_t note, float& pitchRatio);

    virtual quarn::Ref<ProcessedSample> GetProcessedSample(quarn::Ref<quarn::String> name,
                                                           quarn::Ref<SampleProcessingOptions> options, double pitch);

    std::int32_t get_LoadMode() const { return loadMode; }
    void set_LoadMode(std::int32_t value);
    quarn::Ref<Lists> get_Lists() const { return lists; }
    quarn::Ref<SoundFileList> get_SelectedList() const { return selectedList; }
    bool get_LoadOnAwake() const { return loadOnAwake; }
    void set_LoadOnAwake(bool value) { loadOnAwake = value; }
    std::int32_t get_ExtraCapacity() const { return extraCapacity; }
    void set_ExtraCapacity(std::int32_t value) { extraCapacity = value; }

    quarn::Ref<Lists> lists;
    std::int32_t extraCapacity = 0;
    bool loadOnAwake = true;
    quarn::Ref<SoundFileList> selectedList;
    std::int32_t loadMode = 0;
    quarn::Ref<Names> namesCache;
    quarn::Ref<Samples> samples;
    std::int32_t capacity = 0;
    quarn::Ref<ByName> byName;

    QUARN_CLASS("Game", SampleLibrary, OmbraEngine::QuarnBehaviour)
    {
        using quarn::FieldFlags;
        using quarn::MethodFlags;
        QUARN_FIELD(lists);
        QUARN_FIELD(extraCapacity);
        QUARN_FIELD(loadOnAwake);
        QUARN_FIELD(selectedList, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(loadMode);
        QUARN_FIELD(namesCache, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(samples, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(capacity, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_FIELD(byName, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(Awake);
        QUARN_METHOD(SelectList);
        QUARN_METHOD(Initialise, MethodFlags::Virtual);
        QUARN_METHOD(LoadAll);
        QUARN_METHOD(LoadNamed);
        QUARN_METHOD(LoadNamedAsync);
        QUARN_METHOD(AddSample, MethodFlags::Virtual);
        QUARN_METHOD(AddBuffers);
        QUARN_METHOD(AddBufferMap);
        QUARN_METHOD(RemoveSample, MethodFlags::Virtual);
        QUARN_METHOD(UnloadAll, MethodFlags::Virtual);
        QUARN_METHOD(get_Names);
        QUARN_METHOD(get_Count);
        QUARN_METHOD(get_IsLoaded);
        QUARN_METHOD(Contains);
        QUARN_METHOD(Get);
        QUARN_METHOD(GetAt);
        QUARN_METHOD(Copy);
        QUARN_METHOD(CopyAt);
        QUARN_METHOD(CopyResampled);
        QUARN_METHOD(CopyResampledAt);
        QUARN_METHOD(GetProcessedSample, MethodFlags::Virtual);
        QUARN_METHOD(get_LoadMode);
        QUARN_METHOD(set_LoadMode);
        QUARN_METHOD(get_Lists);
        QUARN_METHOD(get_SelectedList);
        QUARN_METHOD(get_LoadOnAwake);
        QUARN_METHOD(set_LoadOnAwake);
        QUARN_METHOD(get_ExtraCapacity);
        QUARN_METHOD(set_ExtraCapacity);
    }

protected:
    void EnsureContainers();
    std::int32_t CopyFromBuffer(quarn::Ref<SampleBuffer> source, quarn::Ref<SampleBuffer> destination,
                                std::int32_t start, std::int32_t count);
    void ResampleFromBuffer(quarn::Ref<SampleBuffer> source, quarn::Ref<SampleBuffer> destination, std::int32_t start,
                            std::int32_t count, double pitch);
};

// A sample library whose samples also get prepared versions: the cache is
// made with the first sample and every sample added is registered with it.
class ProcessingSampleCollection : public SampleLibrary
{
public:
    ProcessingSampleCollection() = default;

    void AddSample(quarn::Ref<SampleBuffer> buffer, quarn::Ref<quarn::String> name) override;
    void RemoveSample(quarn::Ref<quarn::String> name) override;
    void UnloadAll() override;
    quarn::Ref<ProcessedSample> GetProcessedSample(quarn::Ref<quarn::String> name,
                                                   quarn::Ref<SampleProcessingOptions> options, double pitch) override;
    quarn::Ref<ProcessedSample> GetProcessedSampleAt(std::int32_t index, quarn::Ref<SampleProcessingOptions> options,
                                                     double pitch);
    void FlushEnvelope(quarn::Ref<SampleProcessingOptions> options);
    void ReleaseCache();
    quarn::Ref<ProcessedSampleCache> get_Cache() const { return cache; }

    quarn::Ref<ProcessedSampleCache> cache;

    QUARN_CLASS("Game", ProcessingSampleCollection, SampleLibrary)
    {
        QUARN_FIELD(cache, quarn::FieldFlags::Private | quarn::FieldFlags::NotSerialized);
        QUARN_METHOD(GetProcessedSampleAt);
        QUARN_METHOD(FlushEnvelope);
        QUARN_METHOD(ReleaseCache);
        QUARN_METHOD(get_Cache);
    }
};

}  // namespace Game
