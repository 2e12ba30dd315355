#pragma once
// OmbraEngine.AudioClip: the managed face of a sound asset, and the two
// script callbacks through which the engine asks a script for generated
// samples.
//
// Contract:
// - samples, channels and GetData are internal-call wrappers; a null clip,
//   or one whose native clip is gone, raises NullReferenceException from the
//   native side. GetData fills the array from the sample offset on and
//   answers the native side's result.
// - The engine calls InvokePCMReaderCallback_Internal and
//   InvokePCMSetPositionCallback_Internal by name, on whatever thread it
//   reads the clip from; each reads its callback field once and calls it when
//   it is set. Nothing in this library sets the fields.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace OmbraEngine
{

struct PCMReaderCallbackName
{
    static constexpr const char* kNamespace = "";
    static constexpr const char* kName = "PCMReaderCallback";
    static constexpr bool kGeneric = false;
    static quarn::Class* DeclaringType();
};

struct PCMSetPositionCallbackName
{
    static constexpr const char* kNamespace = "";
    static constexpr const char* kName = "PCMSetPositionCallback";
    static constexpr bool kGeneric = false;
    static quarn::Class* DeclaringType();
};

class AudioClip final : public Object
{
public:
    // AudioClip.PCMReaderCallback: (the array of singles to fill).
    using PCMReaderCallback = quarn::Delegate<void(quarn::Ref<quarn::Array<float>>), PCMReaderCallbackName>;
    // AudioClip.PCMSetPositionCallback: (the new sample position).
    using PCMSetPositionCallback = quarn::Delegate<void(std::int32_t), PCMSetPositionCallbackName>;

    std::int32_t get_samples();
    std::int32_t get_channels();
    bool GetData(quarn::Ref<quarn::Array<float>> data, std::int32_t offsetSamples);

    void InvokePCMReaderCallback_Internal(quarn::Ref<quarn::Array<float>> data);
    void InvokePCMSetPositionCallback_Internal(std::int32_t position);

    quarn::Ref<PCMReaderCallback> m_PCMReaderCallback;
    quarn::Ref<PCMSetPositionCallback> m_PCMSetPositionCallback;

    QUARN_CLASS("OmbraEngine", AudioClip, Object)
    {
        QUARN_FIELD(m_PCMReaderCallback, quarn::FieldFlags::Private | quarn::FieldFlags::NotSerialized);
        QUARN_FIELD(m_PCMSetPositionCallback, quarn::FieldFlags::Private | quarn::FieldFlags::NotSerialized);
        QUARN_METHOD(get_samples);
        QUARN_METHOD(get_channels);
        QUARN_METHOD(GetData);
        QUARN_METHOD(InvokePCMReaderCallback_Internal, quarn::MethodFlags::Private);
        QUARN_METHOD(InvokePCMSetPositionCallback_Internal, quarn::MethodFlags::Private);
    }
};

}  // namespace OmbraEngine
