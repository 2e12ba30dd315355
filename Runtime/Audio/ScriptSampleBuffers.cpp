/*
 * Keeps managed float arrays of up to two block lengths alive for the script filters, so a request
 * for a known length only resolves a handle. Resize sizes the first array from the running kit,
 * while GetFilterArray fills the second for a length that does not match. Both work on the same
 * handles and lengths under one mutex, and a length counts as a match only together with a live
 * handle.
 */
#include "Runtime/Audio/ScriptSampleBuffers.h"

#include "Runtime/Audio/AudioKitResult.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"

bool ScriptSampleBuffers::MakeArray(ScriptingGCHandle& handle, std::int32_t length)
{
    ScriptingClassPtr floatClass = GetCommonScriptingClasses().floatSingle;
    // A refused length leaves the handle untouched. The test must come before the cast, as a
    // negative length would turn into a huge size_t.
    if (floatClass == nullptr || length <= 0)
        return false;
    handle.Acquire(ScriptingArrayNewOf(floatClass, size_t(length)), kGCHandleStrong);
    return handle.HasHandle();
}

void ScriptSampleBuffers::Resize()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetAudioKitSystem() == nullptr)
        return;
    // Read before the lock: the kit answers these without waiting, and the
    // lock is never held across a kit call.
    AudioKit::System* system = manager->GetAudioKitSystem();
    unsigned int bufferLength = 0;
    int bufferCount = 0;
    int outputChannels = 0;
    if (!AUDIOKIT_CHECK(system->getDSPBufferSize(&bufferLength, &bufferCount)) ||
        !AUDIOKIT_CHECK(system->getSoftwareFormat(nullptr, nullptr, &outputChannels, nullptr, nullptr, nullptr)))
        return;
    // A block of 1024 frames with 2 output channels needs 2048 floats.
    const std::int32_t length = std::int32_t(bufferLength) * outputChannels;

    Mutex::AutoLock lock(m_Mutex);
    if (length == m_FilterArrayLength && m_FilterArray.HasHandle())
        return;
    if (length == m_OtherArrayLength && m_OtherArray.HasHandle())
    {
        // The other length became the configured one: keep its array.
        m_FilterArray.Acquire(m_OtherArray.Resolve(), kGCHandleStrong);
        // Released only after the first handle has taken the array, so the array is strongly held
        // throughout.
        m_OtherArray.ReleaseAndClear();
        m_OtherArrayLength = 0;
        m_FilterArrayLength = length;
        return;
    }
    if (MakeArray(m_FilterArray, length))
        m_FilterArrayLength = length;
}

ScriptingArrayPtr ScriptSampleBuffers::GetFilterArray(std::int32_t length)
{
    Mutex::AutoLock lock(m_Mutex);
    if (length == m_FilterArrayLength && m_FilterArray.HasHandle())
        return static_cast<ScriptingArrayPtr>(m_FilterArray.Resolve());
    if (length != m_OtherArrayLength || !m_OtherArray.HasHandle())
    {
        if (!MakeArray(m_OtherArray, length))
            return nullptr;
        // Recorded only on success; after a failure the handle test above decides, not the length.
        m_OtherArrayLength = length;
    }
    return static_cast<ScriptingArrayPtr>(m_OtherArray.Resolve());
}
