/*
 * Keeps one float array at a fixed address through static state shared by all instances. Awake
 * claims the single instance slot, Pin fills the statics and Unpin resets them along with that
 * slot, so the pin's lifetime is independent of the component's.
 */
#include "Game/Audio/Toolkit/PinnedSampleMemory.h"

#include "Game/Audio/Toolkit/ToolkitTexts.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

void PinnedSampleMemory::Awake()
{
    if (!s_InstanceExists)
    {
        s_InstanceExists = true;
        return;
    }
    OmbraEngine::Debug::LogWarning(quarn::Str(ToolkitTexts::kSecondPinnedMemory));
    OmbraEngine::Object::Destroy(Ref<OmbraEngine::Object>(this));
}

void PinnedSampleMemory::DestroyIfPinned()
{
    if (s_Pinned)
        OmbraEngine::Object::Destroy(Ref<OmbraEngine::Object>(this));
}

void PinnedSampleMemory::Pin(Ref<quarn::Array<float>> array)
{
    if (s_Pinned)
        return;
    // A null array raises before anything changes.
    void* first = array->Data();
    s_PinHandle = quarn::NewGCHandle(array.Get(), true);
    s_Address = first;
    s_PinnedData = quarn::New<SampleBuffer>(array);
    s_Pinned = true;
}

void PinnedSampleMemory::Unpin()
{
    if (!s_Pinned)
        return;
    // Once the handle is freed the collector may move the array, so the published address is valid
    // only until this call.
    quarn::FreeGCHandle(s_PinHandle);
    s_PinHandle = 0;
    s_Address = nullptr;
    s_Pinned = false;
    s_InstanceExists = false;
    s_PinnedData = nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::PinnedSampleMemory);
