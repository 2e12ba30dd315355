// The members of OmbraEngine.AudioClip: internal-call wrappers and the two
// engine-raised callbacks.

#include "ScriptingApi/Audio/AudioClip.h"

#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{
namespace
{
using ManagedObject = quarn::Object*;
using ManagedArray = quarn::ArrayBase*;
}  // namespace

// The delegate's own namespace is empty because it nests in AudioClip, and this names the
// enclosing class. The body stands here because AudioClip is not yet declared where the header
// declares this struct.
quarn::Class* PCMReaderCallbackName::DeclaringType()
{
    return quarn::ClassOf<AudioClip>();
}

quarn::Class* PCMSetPositionCallbackName::DeclaringType()
{
    return quarn::ClassOf<AudioClip>();
}

std::int32_t AudioClip::get_samples()
{
    // The managed name leaves out the instance, but the C++ signature takes it as its first
    // argument.
    OMBRA_INTERNAL_CALL(std::int32_t(ManagedObject), "OmbraEngine.AudioClip::get_samples()");
    return call(this);
}

std::int32_t AudioClip::get_channels()
{
    OMBRA_INTERNAL_CALL(std::int32_t(ManagedObject), "OmbraEngine.AudioClip::get_channels()");
    return call(this);
}

bool AudioClip::GetData(quarn::Ref<quarn::Array<float>> data, std::int32_t offsetSamples)
{
    // The native side answers a ScriptingBool, which the comparison with 0 turns into a C++ bool.
    OMBRA_INTERNAL_CALL(ScriptingBool(ManagedObject, ManagedArray, std::int32_t),
                        "OmbraEngine.AudioClip::GetData(System.Single[],System.Int32)");
    return call(this, data.Get(), offsetSamples) != 0;
}

void AudioClip::InvokePCMReaderCallback_Internal(quarn::Ref<quarn::Array<float>> data)
{
    // The local reference serves both the test and the call, so a field cleared in between cannot
    // lead to a call through null.
    const quarn::Ref<PCMReaderCallback> callback = m_PCMReaderCallback;
    if (callback)
        callback->Invoke(data);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(std::int32_t position)
{
    const quarn::Ref<PCMSetPositionCallback> callback = m_PCMSetPositionCallback;
    if (callback)
        callback->Invoke(position);
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::AudioClip);
