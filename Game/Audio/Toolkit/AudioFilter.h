#pragma once
// The audio toolkit's filters: AudioFilter (the base of every filter, an
// engine scriptable object), AudioFilterRegistry (filter types by name, so
// data can name them), FilterStack (the slot-ordered filters a mix track or
// the voice player's output runs over each block) and PerChannelBiquad (the
// wrapper that runs one copy of a per-channel filter on every channel of an
// interleaved block).
//
// Contract (FilterStack):
// - Filters sit at numbered slots and run in ascending slot order; a slot
//   holds at most one filter (AddFilter on a taken slot returns null and
//   creates nothing). A filter whose GetSupportedChannels answers 1 keeps
//   per-channel state: on a stack of more than one channel it is wrapped into
//   a PerChannelBiquad with one copy per channel, and the wrapper is what the
//   stack holds (and what AddFilter returns).
// - Process runs on the audio thread, AddFilter, RemoveFilter and RemoveAll
//   on the main thread; all of them hold the stack's lock while they touch
//   the list, so a filter is never removed in the middle of a block. Filter
//   parameters are plain fields set without the lock and seen from the next
//   processed sample.
// - Process: every filter whose bypass flag is clear runs over the block;
//   the result is true when any of them produced output. A filter that
//   raises releases the lock and the exception propagates.
// - Removed filters are destroyed as engine objects (Destroy while the
//   application plays, DestroyImmediate otherwise); a wrapper destroys its
//   copies too.
//
// Contract (AudioFilterRegistry): a two-way map of names and types, filled
// with the toolkit's own effect filters before the first look-up; a name or
// a type registered twice raises the map's ArgumentException.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class AudioFilter : public OmbraEngine::ScriptableObject
{
public:
    // Processes `length` samples of `data` from `from` as one sequence;
    // `empty` says the block carries silence. Returns whether it produced
    // output.
    virtual bool Process(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length, bool empty);
    // The samples data[from], data[from + stride], ... below from + length:
    // one channel of an interleaved block.
    virtual void ProcessStrided(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length,
                                std::int32_t stride);
    virtual void Reset() {}
    virtual void SetSlot(std::int32_t value) { slot = value; }
    // How many interleaved channels the filter processes as one stream; 1
    // means it keeps per-channel state and is wrapped on wider stacks.
    virtual std::int32_t GetSupportedChannels() { return 999; }
    // Destroys the filter (and whatever it owns) as an engine object.
    virtual void DestroyFilter();

    std::int32_t get_Slot() const { return slot; }
    bool get_Bypass() const { return bypass; }
    void set_Bypass(bool value) { bypass = value; }

    // What the ordered insertion of the stack uses.
    std::int32_t GetOrder() { return slot; }
    void SetOrder(std::int32_t value) { SetSlot(value); }
    std::int32_t GetUnitCount() { return GetSupportedChannels(); }
    quarn::Ref<AudioFilter> Widen(std::int32_t channels);

    // Destroy while the application plays, DestroyImmediate otherwise.
    static void DestroyEngineObject(quarn::Ref<OmbraEngine::Object> object);
    // The samples of data[from, from + length): null data raises
    // NullReferenceException, a range outside the array IndexOutOfRangeException.
    static float* CheckedRange(const quarn::Ref<quarn::Array<float>>& data, std::int32_t from, std::int32_t length);
    // The same for the samples data[from], data[from + stride], ... below
    // from + length: only the samples the walk touches must lie in the
    // array (one channel of an interleaved block starts at its channel's
    // offset and ends before from + length). A stride below 1 raises
    // ArgumentOutOfRangeException.
    static float* CheckedStride(const quarn::Ref<quarn::Array<float>>& data, std::int32_t from, std::int32_t length,
                                std::int32_t stride);

    std::int32_t slot = -1;
    bool bypass = false;

    QUARN_CLASS("Game", AudioFilter, OmbraEngine::ScriptableObject)
    {
        using quarn::MethodFlags;
        QUARN_FIELD(slot);
        QUARN_FIELD(bypass);
        QUARN_METHOD(Process, MethodFlags::Virtual);
        QUARN_METHOD(ProcessStrided, MethodFlags::Virtual);
        QUARN_METHOD(Reset, MethodFlags::Virtual);
        QUARN_METHOD(SetSlot, MethodFlags::Virtual);
        QUARN_METHOD(GetSupportedChannels, MethodFlags::Virtual);
        QUARN_METHOD(DestroyFilter, MethodFlags::Virtual);
        QUARN_METHOD(get_Slot);
        QUARN_METHOD(get_Bypass);
        QUARN_METHOD(set_Bypass);
    }
};

class AudioFilterRegistry final : public quarn::Object
{
public:
    // Adds both directions; a name or type already there raises ArgumentException.
    static void Register(quarn::Ref<quarn::String> name, quarn::Ref<quarn::SystemType> type);
    // Null when absent.
    static quarn::Ref<quarn::SystemType> GetTypeByName(quarn::Ref<quarn::String> name);
    static quarn::Ref<quarn::String> GetNameOfType(quarn::Ref<quarn::SystemType> type);
    static quarn::Ref<quarn::List<quarn::Ref<quarn::String>>> GetNames();

    using NameMap = quarn::Dictionary<quarn::Ref<quarn::String>, quarn::Ref<quarn::SystemType>>;
    using TypeMap = quarn::Dictionary<quarn::Ref<quarn::SystemType>, quarn::Ref<quarn::String>>;
    static inline quarn::Ref<NameMap> s_ByName;
    static inline quarn::Ref<TypeMap> s_ByType;

    QUARN_CLASS("Game", AudioFilterRegistry, quarn::Object)
    {
        QUARN_STATIC_FIELD(s_ByName, quarn::FieldFlags::Private);
        QUARN_STATIC_FIELD(s_ByType, quarn::FieldFlags::Private);
        QUARN_METHOD(Register);
        QUARN_METHOD(GetTypeByName);
        QUARN_METHOD(GetNameOfType);
        QUARN_METHOD(GetNames);
    }

private:
    // Makes the maps and registers the toolkit's effect filters, once.
    static void EnsureMaps();
};

class FilterStack final : public OmbraEngine::ScriptableObject
{
public:
    FilterStack();

    void Initialise(std::int32_t channelCount);
    std::int32_t get_ChannelCount() const { return channels; }
    bool HasFilters();
    quarn::Ref<AudioFilter> GetFilter(std::int32_t slot);
    // Null when the slot is taken; see the contract for the wrapping.
    quarn::Ref<AudioFilter> AddFilter(std::int32_t slot, quarn::Ref<quarn::SystemType> type);
    template <class T>
    quarn::Ref<AudioFilter> AddFilter(std::int32_t slot);
    bool Process(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length, bool empty);
    void RemoveFilter(std::int32_t slot);
    void RemoveAll();
    std::int32_t get_FilterCount();

    // What the ordered insertion uses.
    quarn::Ref<quarn::List<quarn::Ref<AudioFilter>>> GetElements() { return filters; }
    std::int32_t GetUnitCount() const { return channels; }
    quarn::Ref<quarn::Object> GetLockObject() const { return lockObject; }

    quarn::Ref<quarn::List<quarn::Ref<AudioFilter>>> filters;
    std::int32_t channels = 0;
    quarn::Ref<quarn::Object> lockObject;

    QUARN_CLASS("Game", FilterStack, OmbraEngine::ScriptableObject)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(filters, FieldFlags::Private);
        QUARN_FIELD(channels, FieldFlags::Private);
        QUARN_FIELD(lockObject, FieldFlags::Private | FieldFlags::NotSerialized);
        QUARN_METHOD(Initialise);
        QUARN_METHOD(get_ChannelCount);
        QUARN_METHOD(HasFilters);
        QUARN_METHOD(GetFilter);
        QUARN_METHOD_AS(
            "AddFilter",
            static_cast<quarn::Ref<AudioFilter> (FilterStack::*)(std::int32_t, quarn::Ref<quarn::SystemType>)>(
                &FilterStack::AddFilter));
        QUARN_METHOD(Process);
        QUARN_METHOD(RemoveFilter);
        QUARN_METHOD(RemoveAll);
        QUARN_METHOD(get_FilterCount);
    }
};

class PerChannelBiquad final : public AudioFilter
{
public:
    PerChannelBiquad() = default;

    // A wrapper of `first` and channels - 1 new filters of its type.
    static quarn::Ref<PerChannelBiquad> Wrap(quarn::Ref<AudioFilter> first, std::int32_t channelCount);

    bool Process(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length, bool empty) override;
    // Refused: a wrapper already splits the channels (ToolkitException).
    void ProcessStrided(quarn::Ref<quarn::Array<float>> data, std::int32_t from, std::int32_t length,
                        std::int32_t stride) override;
    void Reset() override;
    std::int32_t GetSupportedChannels() override { return 999; }
    void DestroyFilter() override;

    std::int32_t get_ChannelCount() const { return channelCount; }
    quarn::Ref<AudioFilter> GetCopy(std::int32_t channel) { return (*copies)[channel]; }
    bool get_Silent() const { return silent; }

    // The biquad parameters: read from channel 0's copy, set on every copy.
    // Copies that are not biquads raise InvalidCastException.
    float GetFrequency();
    double GetQ();
    float GetGain();
    float GetMix();
    void SetFrequency(float hz);
    void SetQ(double q);
    void SetGain(float db);
    void SetMix(float mix);
    void SetParameters(float hz, double q, float db);

    quarn::Ref<quarn::Array<quarn::Ref<AudioFilter>>> copies;
    std::int32_t channelCount = 0;
    bool silent = true;

    QUARN_CLASS("Game", PerChannelBiquad, AudioFilter)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(copies, FieldFlags::Private);
        QUARN_FIELD(channelCount, FieldFlags::Private);
        QUARN_FIELD(silent, FieldFlags::Private);
        QUARN_METHOD(Wrap);
        QUARN_METHOD(get_ChannelCount);
        QUARN_METHOD(GetCopy);
        QUARN_METHOD(get_Silent);
        QUARN_METHOD(GetFrequency);
        QUARN_METHOD(GetQ);
        QUARN_METHOD(GetGain);
        QUARN_METHOD(GetMix);
        QUARN_METHOD(SetFrequency);
        QUARN_METHOD(SetQ);
        QUARN_METHOD(SetGain);
        QUARN_METHOD(SetMix);
        QUARN_METHOD(SetParameters);
    }

private:
    template <class Action>
    void ForEachBiquad(Action action);
};

}  // namespace Game

#include "Game/Foundation/ElementList.h"

template <class T>
quarn::Ref<Game::AudioFilter> Game::FilterStack::AddFilter(std::int32_t slot)
{
    return ElementList::AddOrdered<T>(quarn::Ref<FilterStack>(this), slot);
}
