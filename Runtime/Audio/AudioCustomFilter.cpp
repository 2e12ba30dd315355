/*
 * Passes blocks of mixed audio through a script method by way of a kit DSP unit. Init registers
 * the unit with the filter as its user data, and ReadCallback gets the filter back from that
 * pointer for each block. Both sides meet in the manager's sample buffer cache, which Init has
 * made on the main thread and the mixer thread then uses under its mutex. Release detaches the
 * filter from the kit and has to run before the filter's memory goes, which the destructor sees
 * to.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptSampleBuffers.h"
#include "Runtime/Scripting/Components/QuarnBehaviour.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"

using namespace AudioKit;

namespace
{
constexpr int kFloatSize = sizeof(float);

// Clears the in-callback flag however the callback ends.
struct InCallbackScope
{
    // The release store pairs with the acquire load in IsInCallback.
    explicit InCallbackScope(std::atomic<bool>& flag) : m_Flag(flag) { m_Flag.store(true, std::memory_order_release); }
    ~InCallbackScope() { m_Flag.store(false, std::memory_order_release); }
    // A copy would clear the flag from its own destructor while the callback is still running.
    InCallbackScope(const InCallbackScope&) = delete;
    InCallbackScope& operator=(const InCallbackScope&) = delete;
    std::atomic<bool>& m_Flag;
};
}  // namespace

AudioCustomFilter::AudioCustomFilter(QuarnBehaviour* behaviour) : m_Behaviour(behaviour)
{
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Release();
}

DSPDescription AudioCustomFilter::MakeDescription(AudioCustomFilter* filter)
{
    DSPDescription description{};
    description.channels = 0;
    description.read = &AudioCustomFilter::ReadCallback;
    description.userdata = filter;
    return description;
}

void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Leaving here also leaves m_Domain null. As m_DSP stays null too, the next GetOrCreateDSP
    // tries the whole of Init again.
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    if (m_DSP == nullptr && manager->GetAudioKitSystem() != nullptr)
    {
        const DSPDescription description = MakeDescription(this);
        // Created through a local, so a refused unit leaves m_DSP null and a later call can retry.
        DSP* dsp = nullptr;
        if (AUDIOKIT_CHECK(manager->GetAudioKitSystem()->createDSP(&description, &dsp)))
        {
            m_DSP = dsp;
            AUDIOKIT_CHECK(m_DSP->setBypass(true));
        }
    }
    // The buffer cache is made here, on the main thread, so that the mixer
    // thread only ever uses it.
    manager->GetScriptBufferCache();
    m_Domain = quarn::ScriptingDomainGet();
}

DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Release()
{
    if (m_DSP == nullptr)
        return;
    // The source that plays or chains this filter stops before its unit goes.
    if (m_Source != nullptr)
        m_Source->Stop(true);
    // Cleared before the early return below, so that a filter whose System is gone can get a new
    // unit from Init, and a second Release does nothing.
    DSP* dsp = m_DSP;
    m_DSP = nullptr;
    // A System that was released took its units with it.
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetAudioKitSystem() == nullptr)
        return;
    if (!AUDIOKIT_CHECK(dsp->release()))
    {
        // The unit may live on: make sure it can no longer reach this filter.
        AUDIOKIT_CHECK(dsp->setBypass(true));
        AUDIOKIT_CHECK(dsp->setUserData(nullptr));
    }
}

Result AudioCustomFilter::ReadCallback(DSPState* state, float* inbuffer, float* outbuffer, unsigned int length,
                                       int inchannels, int /*outchannels*/)
{
    void* userData = nullptr;
    // Null user data is what Release leaves on a unit the kit would not free; such a unit stops
    // here, before the filter pointer is used.
    if (state == nullptr || state->instance == nullptr || state->instance->getUserData(&userData) != OK ||
        userData == nullptr)
        return OK;
    AudioCustomFilter& filter = *static_cast<AudioCustomFilter*>(userData);
    QuarnBehaviour& behaviour = *filter.m_Behaviour;
    if (!behaviour.GetEnabledFromAnyThread())
        return OK;
    // Without a managed runtime there is no script to call.
    if (filter.m_Domain == nullptr)
        return OK;

    InCallbackScope inCallback(filter.m_InCallback);
    ScriptingThreadAttachScope attach(filter.m_Domain);
    AudioManager* manager = GetAudioManagerPtr();
    ScriptSampleBuffers* buffers = manager != nullptr ? manager->GetScriptBufferCacheIfMade() : nullptr;
    if (buffers == nullptr)
        return OK;
    // Held to the end of the callback because samples points into an array that belongs to the
    // shared cache.
    Mutex::AutoLock lock(buffers->GetMutex());

    // The length counts frames, not floats: 1024 frames of 2 channels give 2048 floats, so 8192
    // bytes are copied. A block without frames or channels gives 0 and asks for no array.
    const std::int32_t count = std::int32_t(length) * inchannels;
    ScriptingArrayPtr array = count > 0 ? buffers->GetFilterArray(count) : nullptr;
    if (array == nullptr)
        return OK;
    float* samples = static_cast<float*>(quarn::ScriptingArrayElementPtr(array, kFloatSize, 0));
    std::memcpy(samples, inbuffer, size_t(count) * sizeof(float));

    ScriptingManagedObject instance = behaviour.GetInstance();
    ScriptingMethodPtr method = behaviour.GetMethod(kSlotOnAudioFilterRead);
    if (instance == nullptr || method == nullptr)
        return OK;
    // The script works in place: the array that carries the input in is read back after the call,
    // so there is no return value to handle.
    ManagedInvocation invocation(instance, method);
    invocation.SetInstanceID(behaviour.GetInstanceID());
    invocation.AddArray(array);
    invocation.AddValue(inchannels);
    ScriptingManagedObject exception = nullptr;
    invocation.Invoke(&exception);
    if (exception == nullptr)
        std::memcpy(outbuffer, samples, size_t(count) * sizeof(float));
    return OK;
}
