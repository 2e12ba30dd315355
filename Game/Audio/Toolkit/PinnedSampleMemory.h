#pragma once
// PinnedSampleMemory: one float array pinned process-wide so that native
// code can reach it by address; the address and a buffer over the array are
// published through statics. The component only guards against a second
// instance and removes itself while an array is pinned.
//
// Contract:
// - Main thread. Pin (array) does nothing while an array is pinned (the
//   first array and address stay); otherwise it pins the array with a GC
//   pin handle, publishes the address of element 0 and wraps the array in a
//   buffer of its own (no copy). Unpin does nothing when nothing is pinned;
//   otherwise it frees the pin, sets the address to null, and forgets the
//   buffer and the instance, so that a later component may register.
// - Awake: the first component registers (CanCreate turns false until
//   Unpin); a second one logs one warning and is destroyed
//   (OmbraEngine.Object::Destroy). DestroyIfPinned (run at Start) destroys
//   this component while an array is pinned. The component never unpins.

#include <cstdint>

#include "Game/Audio/Toolkit/SampleBuffer.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class PinnedSampleMemory final : public OmbraEngine::QuarnBehaviour
{
public:
    void Awake();
    void Start() { DestroyIfPinned(); }
    void DestroyIfPinned();

    static void Pin(quarn::Ref<quarn::Array<float>> array);
    static void Unpin();
    static void* GetAddress() { return s_Address; }
    static quarn::Ref<SampleBuffer> GetPinnedData() { return s_PinnedData; }
    static void SetPinnedData(quarn::Ref<SampleBuffer> data) { s_PinnedData = data; }
    static bool CanCreate() { return !s_InstanceExists; }
    static bool IsPinned() { return s_Pinned; }

    static inline quarn::Ref<SampleBuffer> s_PinnedData;
    static inline std::uint32_t s_PinHandle = 0;
    static inline void* s_Address = nullptr;
    static inline bool s_InstanceExists = false;
    static inline bool s_Pinned = false;

    QUARN_CLASS("Game", PinnedSampleMemory, OmbraEngine::QuarnBehaviour)
    {
        using quarn::FieldFlags;
        QUARN_STATIC_FIELD(s_PinnedData, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_PinHandle, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_InstanceExists, FieldFlags::Private);
        QUARN_STATIC_FIELD(s_Pinned, FieldFlags::Private);
        QUARN_METHOD(Awake);
        QUARN_METHOD(Start);
        QUARN_METHOD(DestroyIfPinned);
        QUARN_METHOD(Pin);
        QUARN_METHOD(Unpin);
        QUARN_METHOD(GetPinnedData);
        QUARN_METHOD(SetPinnedData);
        QUARN_METHOD(CanCreate);
        QUARN_METHOD(IsPinned);
    }
};

}  // namespace Game
