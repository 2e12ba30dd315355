#pragma once
// SendMouseEvents: turns the pointer into per-object mouse messages. Once a
// frame (the player loop calls DoSendMouseEvents while the build uses mouse
// events) it finds, through every camera, the game object under the pointer
// for three kinds of hit -- 0 the GUI element of the camera's GUI layer, 1 a
// 3-D collider, 2 a 2-D collider -- and sends the messages of MouseMessages.h
// by name to what the pointer presses, drags, releases, enters, stays over
// and leaves.
//
// Contract:
// - Main thread only; all state is static and lives for the process.
// - Cameras are visited in the engine's list order and a later camera
//   overwrites what an earlier one found; a camera that finds no collider but
//   clears what lies behind it (clear flags 1 or 2) erases an earlier hit.
// - The pointer on a camera's right or top viewport edge is outside it.
// - The pressed hit keeps receiving Drag, and finally Up, even after the
//   pointer left it; UpAsButton only when released over that same hit.
// - An object destroyed since the previous frame counts as no hit: it gets
//   neither Exit nor Up. A receiver without the method is no error.
// - After SetMouseMoved the next dispatch finds no hits at all.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Rendering/Camera.h"
#include "ScriptingApi/Rendering/MouseMessages.h"

namespace OmbraEngine
{

class SendMouseEvents final : public quarn::Object
{
public:
    struct HitInfo;

    static constexpr std::int32_t kHitKinds = 3;

    // The player loop passes 1: cameras rendering into a texture are skipped.
    static void DoSendMouseEvents(std::int32_t skipTextureCameras);
    // The pointer was used elsewhere this frame: the next dispatch finds no hits.
    static void SetMouseMoved();

    QUARN_CLASS("OmbraEngine", SendMouseEvents, quarn::Object)
    {
        QUARN_METHOD(SetMouseMoved);
        QUARN_METHOD(DoSendMouseEvents);
    }
};

// What one kind of hit found: the object and the camera it was seen through.
// Present only when both still have their native objects.
struct SendMouseEvents::HitInfo
{
    quarn::Ref<GameObject> target;
    quarn::Ref<Camera> camera;

    bool IsPresent() const;
    static bool SameHit(const HitInfo& a, const HitInfo& b);
    // The target's SendMessage without a required receiver; a null target
    // raises NullReferenceException.
    void SendMessage(MouseMessage message) const;

    QUARN_NESTED_STRUCT(SendMouseEvents, HitInfo)
    {
        QUARN_FIELD(target);
        QUARN_FIELD(camera);
    }
};

}  // namespace OmbraEngine
