// The mouse-event dispatch as a table of scenes: fixture cameras and a
// physics stand-in answer the dispatch's internal calls, and each row plays a
// few frames of pointer and button states against the messages expected.
//
// The fixture's "native" objects are plain records: a managed twin's native
// address points at its record, and a record holds its twin through a GC
// handle. Clearing a twin's address is how an object is destroyed.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Rendering/Gizmos.h"
#include "ScriptingApi/Rendering/SendMouseEvents.h"

using namespace OmbraEngine;

namespace send_mouse_events_tests
{
using Managed = quarn::Object*;

// --- The fixture's world ----------------------------------------------------------------------------

struct FixtureObject
{
    // Serves both as the key for ObjectNamed and as the prefix of recorded messages, as in
    // "A.OnMouseOver".
    const char* name = "";
    quarn::Handle<GameObject> twin;
};

// What a camera answers, by the pointer's half of the screen (x < 100 or not).
struct CameraSpec
{
    // Covers both halves of the pointer range, 0 to 100 and 100 to 200, unless a scene narrows it.
    Rect pixelRect{0, 0, 200, 100};
    // Index 0 is the left half and 1 the right; a null name means the ray misses.
    const char* hit3D[2] = {nullptr, nullptr};
    const char* hit2D[2] = {nullptr, nullptr};
    // A camera with a GUI layer: the element's object under each half.
    bool hasGuiLayer = false;
    const char* gui[2] = {nullptr, nullptr};
    // The scenes set 2 for a camera whose miss erases earlier hits, and 3 for one that keeps them.
    std::int32_t clearFlags = 1;
    // -1 has every bit set, so by default neither mask filters out a layer.
    std::int32_t eventMask = -1;
    std::int32_t cullingMask = -1;
    bool rendersToTexture = false;
    // The z component of the ray's direction, by which the dispatch divides the clip range to get
    // the raycast distance.
    float rayZ = 1.0f;
};

// The record behind a camera twin. The guiLayer handle stays empty for a camera without a GUI
// layer.
struct FixtureCamera
{
    CameraSpec spec;
    quarn::Handle<Camera> twin;
    quarn::Handle<GUILayer> guiLayer;
};

struct World
{
    // G has to stay at index 2, because GuiHitTest takes that record's address directly.
    FixtureObject objects[3] = {{"A", {}}, {"B", {}}, {"G", {}}};
    // UseCameras fills this array by index, so a scene can have at most three cameras.
    FixtureCamera cameras[3];
    int cameraCount = 0;
    Vector3 pointer;
    // True only in the frame of the press. MouseButton also counts that frame as held, so a scene
    // sets one flag or the other.
    bool down = false;
    bool held = false;
    std::vector<std::string> messages;
    std::vector<std::string> raycasts;  // "3D distance mask" per physics question
    // Only its address is used, to give the texture twin a native address that is not null.
    int textureNative = 0;
    quarn::Handle<RenderTexture> texture;
};

// The internal calls are plain functions and reach the fixture through this pointer. It is set in
// SetUp and null again after TearDown, so a dispatch may run only in between.
World* g_World = nullptr;

// Goes from a twin back to its record through the native address that UseCameras stored. The
// camera must therefore be neither null nor destroyed.
FixtureCamera& CameraOf(Managed camera)
{
    return *static_cast<FixtureCamera*>(static_cast<Camera*>(camera)->m_NativeObjectAddress);
}

// Finds a twin by name. A null or unknown name gives null, which the raycasts pass on as a miss. A
// destroyed object's twin is still returned, so the dispatch itself has to notice the cleared
// address.
Managed ObjectNamed(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (FixtureObject& object : g_World->objects)
        if (std::string(object.name) == name)
            return object.twin.Get().Get();
    return nullptr;
}

int Half()
{
    // The boundary belongs to the right half: x = 100 gives 1.
    return g_World->pointer.x < 100.0f ? 0 : 1;
}

// --- The internal calls the dispatch makes ----------------------------------------------------------

void MousePosition(Vector3* position)
{
    *position = g_World->pointer;
}
ScriptingBool MouseButtonDown(std::int32_t)
{
    return g_World->down ? 1 : 0;
}
ScriptingBool MouseButton(std::int32_t)
{
    return g_World->held || g_World->down ? 1 : 0;
}
std::int32_t AllCamerasCount()
{
    return g_World->cameraCount;
}
// Writes cameraCount entries into the caller's array, which must be at least that long, and
// returns how many it wrote.
std::int32_t GetAllCameras(quarn::ArrayBase* array)
{
    auto cameras = quarn::Cast<quarn::Array<quarn::Ref<Camera>>>(quarn::Ref<quarn::Object>(array));
    for (int i = 0; i < g_World->cameraCount; ++i)
        cameras[i] = g_World->cameras[i].twin.Get();
    return g_World->cameraCount;
}
Managed TargetTexture(Managed camera)
{
    return CameraOf(camera).spec.rendersToTexture ? g_World->texture.Get().Get() : nullptr;
}
void PixelRect(Managed camera, Rect* rect)
{
    *rect = CameraOf(camera).spec.pixelRect;
}
// Only the GUI layer is asked for: the component lands in the slot before
// the address.
Managed GetComponentFastPath(Managed camera, Managed type, std::intptr_t address)
{
    EXPECT_EQ(type, quarn::ScriptingTypeGetObject(quarn::ScriptingClassGetType(quarn::ClassOf<GUILayer>())));
    // The address passed in lies one pointer past the slot for the result, hence index -1. An
    // empty handle stores null there, which tells the dispatch that the camera has no GUI layer.
    reinterpret_cast<Managed*>(address)[-1] = CameraOf(camera).guiLayer.Get().Get();
    // The answer travels through the slot alone.
    return nullptr;
}
// The call receives only the layer, so its camera is found by comparing twins; that camera's spec
// then says whether the current half has an element.
Managed GuiHitTest(Managed layer, Vector3*)
{
    for (int i = 0; i < g_World->cameraCount; ++i)
        if (g_World->cameras[i].guiLayer.Get().Get() == layer)
        {
            // The element is a component of its object: the object itself
            // stands in, get_gameObject answers it.
            if (ObjectNamed(g_World->cameras[i].spec.gui[Half()]) == nullptr)
                return nullptr;
            quarn::Ref<GUIElement> element = quarn::New<GUIElement>();
            // The element needs a native address, or it would count as destroyed. Since
            // ElementGameObject answers G for each element, "G" is the only name that makes sense
            // in a spec's gui entries.
            element->m_NativeObjectAddress = &g_World->objects[2];
            return element.Get();
        }
    return nullptr;
}
std::int32_t EventMask(Managed camera)
{
    return CameraOf(camera).spec.eventMask;
}
std::int32_t CullingMask(Managed camera)
{
    return CameraOf(camera).spec.cullingMask;
}
std::int32_t ClearFlags(Managed camera)
{
    return CameraOf(camera).spec.clearFlags;
}
float NearClip(Managed)
{
    return 1.0f;
}
// With the near plane at 1 this leaves a clip range of 10, an easy number to follow through the
// raycast distances.
float FarClip(Managed)
{
    return 11.0f;
}
// The ray starts at the pointer and its direction has only a z part, so rayZ alone decides the
// distance the dispatch computes.
void ScreenPointToRay(Managed camera, Vector3* position, Ray* ray)
{
    *ray = Ray(*position, Vector3(0.0f, 0.0f, CameraOf(camera).spec.rayZ));
}
std::string RaycastText(const char* kind, float distance, std::int32_t mask)
{
    // Infinity is handled apart because converting it to int is undefined. Finite distances lose
    // their fraction.
    return std::string(kind) + " " + (std::isinf(distance) ? "inf" : std::to_string(int(distance))) + " " +
           std::to_string(mask);
}
Managed Raycast3D(Managed camera, Ray*, float distance, std::int32_t mask)
{
    // The question is recorded before the answer is looked up, so misses appear in raycasts as
    // well.
    g_World->raycasts.push_back(RaycastText("3D", distance, mask));
    return ObjectNamed(CameraOf(camera).spec.hit3D[Half()]);
}
Managed Raycast2D(Managed camera, Ray*, float distance, std::int32_t mask)
{
    g_World->raycasts.push_back(RaycastText("2D", distance, mask));
    return ObjectNamed(CameraOf(camera).spec.hit2D[Half()]);
}
// Reads the record through the target's native address, so the dispatch must not send to a
// destroyed object: its address is null and there is no name to read.
void SendMessage(Managed target, quarn::String* name, Managed value, SendMessageOptions options)
{
    // Mouse messages carry no argument and must not complain when no script on the object handles
    // them.
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(options, SendMessageOptions::DontRequireReceiver);
    const auto* record = static_cast<const FixtureObject*>(static_cast<GameObject*>(target)->m_NativeObjectAddress);
    g_World->messages.push_back(std::string(record->name) + "." + name->ToUtf8());
}
// Only the GUI elements ask: all of them belong to G.
Managed ElementGameObject(Managed)
{
    return ObjectNamed("G");
}

void RegisterFixtureCalls()
{
    using quarn::ScriptingAddInternalCall;
    ScriptingAddInternalCall("OmbraEngine.Input::INTERNAL_get_mousePosition", &MousePosition);
    ScriptingAddInternalCall("OmbraEngine.Input::GetMouseButtonDown", &MouseButtonDown);
    ScriptingAddInternalCall("OmbraEngine.Input::GetMouseButton", &MouseButton);
    ScriptingAddInternalCall("OmbraEngine.Camera::get_allCamerasCount", &AllCamerasCount);
    ScriptingAddInternalCall("OmbraEngine.Camera::GetAllCameras", &GetAllCameras);
    ScriptingAddInternalCall("OmbraEngine.Camera::get_targetTexture", &TargetTexture);
    ScriptingAddInternalCall("OmbraEngine.Camera::INTERNAL_get_pixelRect", &PixelRect);
    ScriptingAddInternalCall("OmbraEngine.Camera::get_eventMask", &EventMask);
    ScriptingAddInternalCall("OmbraEngine.Camera::get_cullingMask", &CullingMask);
    ScriptingAddInternalCall("OmbraEngine.Camera::get_clearFlags", &ClearFlags);
    ScriptingAddInternalCall("OmbraEngine.Camera::get_nearClipPlane", &NearClip);
    ScriptingAddInternalCall("OmbraEngine.Camera::get_farClipPlane", &FarClip);
    ScriptingAddInternalCall("OmbraEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &ScreenPointToRay);
    ScriptingAddInternalCall("OmbraEngine.Camera::INTERNAL_CALL_RaycastTry", &Raycast3D);
    ScriptingAddInternalCall("OmbraEngine.Camera::INTERNAL_CALL_RaycastTry2D", &Raycast2D);
    ScriptingAddInternalCall("OmbraEngine.Component::GetComponentFastPath", &GetComponentFastPath);
    ScriptingAddInternalCall("OmbraEngine.Component::get_gameObject", &ElementGameObject);
    ScriptingAddInternalCall("OmbraEngine.GUILayer::INTERNAL_CALL_HitTest", &GuiHitTest);
    ScriptingAddInternalCall("OmbraEngine.GameObject::SendMessage", &SendMessage);
}

// --- The table ---------------------------------------------------------------------------------------

enum Button
{
    kUp,
    kDown,  // pressed this frame
    // Still down from an earlier frame, so it leads to drag messages and not to a new press.
    kHeld,
};

// One dispatch: the input set before it and the messages it must send. An empty expected text
// means that nothing may be sent.
struct Frame
{
    float x, y;
    Button button;
    const char* expected;  // the frame's messages, space-separated
    // Calls SetMouseMoved just before the dispatch, which then skips its own detection once.
    bool mouseMovedBefore = false;
    // Names an object whose native address is cleared before the dispatch; it stays destroyed
    // until the next UseCameras.
    const char* destroyBefore = nullptr;
};

// Frames play in order on the same cameras, and the dispatch remembers what was hovered and
// pressed, so each frame's expected text depends on the ones before it.
struct Scene
{
    const char* name;
    std::vector<CameraSpec> cameras;
    std::vector<Frame> frames;
};

CameraSpec Hits(const char* left, const char* right)
{
    CameraSpec spec;
    spec.hit3D[0] = left;
    spec.hit3D[1] = right;
    return spec;
}

// Changes a copy, so that kAB stays as it is for the other rows. The plain function pointer
// accepts only lambdas without captures.
CameraSpec With(CameraSpec spec, void (*change)(CameraSpec&))
{
    change(spec);
    return spec;
}

const CameraSpec kAB = Hits("A", "B");

std::vector<Scene> Scenes()
{
    // For one kind of hit, button messages come first, then exit, enter and over. Pressing on A
    // and releasing over B gives "A.OnMouseUp B.OnMouseOver": the release belongs to the pressed
    // object, and the click is missing because another object is under the pointer.
    return {
        {"moving from A to B: exit A, then enter and over B; staying: over",
         {kAB},
         {{50, 50, kUp, "A.OnMouseEnter A.OnMouseOver"},
          {50, 50, kUp, "A.OnMouseOver"},
          {150, 50, kUp, "A.OnMouseExit B.OnMouseEnter B.OnMouseOver"},
          {150, 50, kUp, "B.OnMouseOver"}}},
        {"press on A, hold, release over A: drag, then click and release",
         {kAB},
         {{50, 50, kDown, "A.OnMouseDown A.OnMouseEnter A.OnMouseOver"},
          {50, 50, kHeld, "A.OnMouseDrag A.OnMouseOver"},
          {50, 50, kUp, "A.OnMouseUpAsButton A.OnMouseUp A.OnMouseOver"}}},
        {"press on A, release over B: the release goes to A without a click",
         {kAB},
         {{50, 50, kDown, "A.OnMouseDown A.OnMouseEnter A.OnMouseOver"},
          {150, 50, kHeld, "A.OnMouseDrag A.OnMouseExit B.OnMouseEnter B.OnMouseOver"},
          {150, 50, kUp, "A.OnMouseUp B.OnMouseOver"}}},
        {"the right and top viewport edges are outside the camera",
         {With(kAB, [](CameraSpec& c) { c.pixelRect = Rect(0, 0, 100, 100); })},
         {{100, 50, kUp, ""}, {50, 100, kUp, ""}, {0, 0, kUp, "A.OnMouseEnter A.OnMouseOver"}}},
        {"a later camera wins", {kAB, Hits("B", "A")}, {{50, 50, kUp, "B.OnMouseEnter B.OnMouseOver"}}},
        {"a later camera that misses but clears with flags 2 erases the earlier hit",
         {kAB, With(Hits(nullptr, nullptr), [](CameraSpec& c) { c.clearFlags = 2; })},
         {{50, 50, kUp, ""}}},
        {"a later camera that misses and clears depth only keeps the earlier hit",
         {kAB, With(Hits(nullptr, nullptr), [](CameraSpec& c) { c.clearFlags = 3; })},
         {{50, 50, kUp, "A.OnMouseEnter A.OnMouseOver"}}},
        {"a camera rendering into a texture is skipped",
         {With(kAB, [](CameraSpec& c) { c.rendersToTexture = true; })},
         {{50, 50, kUp, ""}}},
        {"a camera with event mask 0 still tests its GUI layer, and raycasts nothing",
         {With(kAB,
               [](CameraSpec& c) {
                   // kAB would hit A or B in both halves, so hearing only G shows that no collider
                   // was asked. The right half has no element, which gives G its exit.
                   c.eventMask = 0;
                   c.hasGuiLayer = true;
                   c.gui[0] = "G";
               })},
         {{50, 50, kUp, "G.OnMouseEnter G.OnMouseOver"}, {150, 50, kUp, "G.OnMouseExit"}}},
        {"GUI elements, colliders and 2-D colliders are handled in that order",
         {With(kAB,
               [](CameraSpec& c) {
                   // The left half now has all three hits at once: G from the GUI layer, A in 3-D
                   // and B in 2-D. Each gets its down, enter and over before the next one starts.
                   c.hasGuiLayer = true;
                   c.gui[0] = "G";
                   c.hit2D[0] = "B";
               })},
         {{50, 50, kDown,
           "G.OnMouseDown G.OnMouseEnter G.OnMouseOver A.OnMouseDown A.OnMouseEnter A.OnMouseOver B.OnMouseDown "
           "B.OnMouseEnter B.OnMouseOver"}}},
        {"after SetMouseMoved the next dispatch finds nothing, the one after detects again",
         {kAB},
         {{50, 50, kUp, "A.OnMouseEnter A.OnMouseOver"},
          {50, 50, kUp, "A.OnMouseExit", true},
          {50, 50, kUp, "A.OnMouseEnter A.OnMouseOver"}}},
        {"an object destroyed since the last frame gets neither exit nor release",
         {kAB},
         {{50, 50, kDown, "A.OnMouseDown A.OnMouseEnter A.OnMouseOver"}, {50, 50, kUp, "", false, "A"}}},
    };
}

// A test picks its cameras with UseCameras and then plays frames with PlayFrame. What is hovered
// or pressed lives in the dispatch and outlasts a fixture, so SetUp and TearDown each run a
// dispatch to clear it.
class SendMouseEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static bool registered = false;
        if (!registered)
            RegisterFixtureCalls();
        registered = true;
        // Has to come before the dispatch below, whose internal calls already read it.
        g_World = &m_World;
        m_World.texture = quarn::New<RenderTexture>();
        // Without a native address the texture would compare equal to null, and a camera rendering
        // into it would not be skipped.
        m_World.texture->m_NativeObjectAddress = &m_World.textureNative;
        for (FixtureObject& object : m_World.objects)
        {
            object.twin = quarn::New<GameObject>();
            object.twin->m_NativeObjectAddress = &object;
        }
        // Whatever an earlier test left pressed or hovered leaves quietly.
        SendMouseEvents::DoSendMouseEvents(1);
        // Drops whatever the clearing dispatch may have sent, so the test starts with an empty
        // list.
        m_World.messages.clear();
    }
    void TearDown() override
    {
        // With the addresses cleared, the dispatch takes its remembered objects for destroyed and
        // forgets them without sending messages that need a record.
        for (FixtureObject& object : m_World.objects)
            object.twin->m_NativeObjectAddress = nullptr;
        SendMouseEvents::DoSendMouseEvents(1);
        // Comes last, since the dispatch above still reads the world.
        g_World = nullptr;
    }

    // Replaces the cameras and restores each object that an earlier frame destroyed. An empty list
    // sets the count to 0, which hides the old camera records from the dispatch.
    void UseCameras(const std::vector<CameraSpec>& specs)
    {
        for (FixtureObject& object : m_World.objects)
            object.twin->m_NativeObjectAddress = &object;
        m_World.cameraCount = int(specs.size());
        for (size_t i = 0; i < specs.size(); ++i)
        {
            FixtureCamera& camera = m_World.cameras[i];
            camera.spec = specs[i];
            camera.twin = quarn::New<Camera>();
            camera.twin->m_NativeObjectAddress = &camera;
            // Camera records are reused from scene to scene, so a layer from the previous scene
            // would otherwise remain.
            camera.guiLayer.Reset();
            if (camera.spec.hasGuiLayer)
            {
                camera.guiLayer = quarn::New<GUILayer>();
                camera.guiLayer->m_NativeObjectAddress = &camera;
            }
        }
    }

    // Sets the input, applies the frame's special steps, runs one dispatch and returns its
    // messages joined by single spaces, the form used in the table.
    std::string PlayFrame(const Frame& frame)
    {
        m_World.messages.clear();
        m_World.pointer = Vector3(frame.x, frame.y, 0.0f);
        // The two flags exclude each other, and kUp leaves both false.
        m_World.down = frame.button == kDown;
        m_World.held = frame.button == kHeld;
        if (frame.mouseMovedBefore)
            SendMouseEvents::SetMouseMoved();
        if (frame.destroyBefore != nullptr)
            static_cast<GameObject*>(ObjectNamed(frame.destroyBefore))->m_NativeObjectAddress = nullptr;
        SendMouseEvents::DoSendMouseEvents(1);
        std::string text;
        for (const std::string& message : m_World.messages)
            text += (text.empty() ? "" : " ") + message;
        return text;
    }

    World m_World;
};

// Scenes run one after another in a single fixture, so each must leave nothing hovered or pressed
// for the next.
TEST_F(SendMouseEventsTest, ScenesSendTheirMessagesInOrder)
{
    for (const Scene& scene : Scenes())
    {
        UseCameras(scene.cameras);
        for (size_t i = 0; i < scene.frames.size(); ++i)
            EXPECT_EQ(PlayFrame(scene.frames[i]), scene.frames[i].expected) << scene.name << ", frame " << i;
        // Leave the scene: no cameras, button up.
        UseCameras({});
        // With no camera there is no hit, so this frame sends any pending exit and release. Its
        // result is not compared.
        PlayFrame({0, 0, kUp, ""});
    }
}

TEST_F(SendMouseEventsTest, WithoutCamerasTheLastHitsHearExitAndRelease)
{
    UseCameras({kAB});
    PlayFrame({50, 50, kDown, ""});
    UseCameras({});
    // The release comes before the exit. With nothing under the pointer the press does not end as
    // a click, so OnMouseUpAsButton is absent.
    EXPECT_EQ(PlayFrame({50, 50, kUp, ""}), "A.OnMouseUp A.OnMouseExit");
}

TEST_F(SendMouseEventsTest, RaycastsUseTheClipRangeAlongTheRayAndTheCamerasMasks)
{
    CameraSpec slanted = kAB;
    slanted.rayZ = 0.5f;
    // Only bits set in both masks survive: 1110 AND 0111 is 0110, the 6 in the expected text.
    slanted.cullingMask = 0b1110;
    slanted.eventMask = 0b0111;
    CameraSpec flat = kAB;
    flat.rayZ = 0.0f;
    // The raycasts list is not cleared between frames. It holds just this test's single frame
    // because the dispatch in SetUp ran without cameras.
    UseCameras({slanted, flat});
    PlayFrame({50, 50, kUp, ""});
    // The slanted camera gives (11 - 1) / 0.5 = 20; the flat one has z = 0 and searches without
    // limit. For each camera the 3-D question comes before the 2-D one.
    EXPECT_EQ(m_World.raycasts, (std::vector<std::string>{"3D 20 6", "2D 20 6", "3D inf -1", "2D inf -1"}))
        << "(far - near) / |z|, infinite for z approximately 0; culling mask AND event mask";
}

}  // namespace send_mouse_events_tests
