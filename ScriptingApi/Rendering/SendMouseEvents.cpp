// The mouse-event dispatch: hit detection through every camera, then the
// messages per kind of hit.

#include "ScriptingApi/Rendering/SendMouseEvents.h"

#include <cmath>

#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Math/Mathf.h"
#include "ScriptingApi/Player/Input.h"
#include "ScriptingApi/Rendering/Gizmos.h"

namespace OmbraEngine
{
namespace
{
using HitInfo = SendMouseEvents::HitInfo;
using HitArray = quarn::Array<HitInfo>;

// The values index the per-kind arrays, so they must stay 0 to 2, in step with kHitKinds.
enum HitKind : std::int32_t
{
    kGuiElementHit = 0,
    kColliderHit = 1,
    kCollider2DHit = 2,
};

// Static storage, so the collector sees every reference held here.
bool s_MouseUsed = false;
// What each kind hit in the previous dispatch; compared with the new hit to choose between Exit,
// Enter and Over.
quarn::Ref<HitArray> s_LastHit;
// What each kind was over when the button went down, kept until the release so that Drag and Up
// reach it.
quarn::Ref<HitArray> s_MouseDownHit;
quarn::Ref<HitArray> s_CurrentHit;
quarn::Ref<quarn::Array<quarn::Ref<Camera>>> s_CameraBuffer;
quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> s_MessageNames;

// The class's static initialiser: three empty entries per array, and the
// managed forms of the message names.
void EnsureState()
{
    // s_LastHit stands for the whole set, which is made together on the first dispatch.
    if (s_LastHit)
        return;
    s_LastHit = HitArray::New(SendMouseEvents::kHitKinds);
    s_MouseDownHit = HitArray::New(SendMouseEvents::kHitKinds);
    s_CurrentHit = HitArray::New(SendMouseEvents::kHitKinds);
    auto names = quarn::Array<quarn::Ref<quarn::String>>::New(std::int32_t(MouseMessage::Count));
    for (std::int32_t i = 0; i < std::int32_t(MouseMessage::Count); ++i)
        names[i] = quarn::Str(kMouseMessageNames[i]);
    s_MessageNames = names;
}

// More than a null check: a Ref can still hold a managed object whose native object is gone.
bool IsAlive(const quarn::Ref<Object>& object)
{
    return Object::op_Implicit(object);
}

// Kind 0: a camera with a GUI layer sets the hit, found or not; one without
// leaves it as an earlier camera left it.
void HitThroughGuiLayer(const quarn::Ref<Camera>& camera, Vector3 position)
{
    const quarn::Ref<GUILayer> layer = camera->GetComponent<GUILayer>();
    if (!IsAlive(layer))
        return;
    // Unlike a raycast miss, a miss here erases an earlier camera's hit whatever this camera's
    // clear flags are.
    const quarn::Ref<GUIElement> element = layer->HitTest(position);
    (*s_CurrentHit)[kGuiElementHit] = IsAlive(element) ? HitInfo{element->get_gameObject(), camera} : HitInfo{};
}

// Kinds 1 and 2: a hit replaces the earlier one; a miss erases it only when
// the camera clears what lies behind it.
void HitThroughRaycast(std::int32_t kind, const quarn::Ref<Camera>& camera, const quarn::Ref<GameObject>& hit)
{
    if (IsAlive(hit))
    {
        (*s_CurrentHit)[kind] = HitInfo{hit, camera};
        return;
    }
    // For example, a cube hit through the first camera survives a miss by a second one with other
    // clear flags, but is erased if the second clears to a skybox.
    const CameraClearFlags clear = camera->get_clearFlags();
    if (clear == CameraClearFlags::Skybox || clear == CameraClearFlags::SolidColor)
        (*s_CurrentHit)[kind] = HitInfo{};
}

// Right and top edges excluded.
bool Contains(const Rect& r, Vector3 p)
{
    // With viewports 100 wide at x 0 and x 100, a pointer at x 100 belongs to the second only, so
    // neighbours never both claim it.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

void HitThroughCamera(const quarn::Ref<Camera>& camera, Vector3 position)
{
    if (!Contains(camera->get_pixelRect(), position))
        return;
    HitThroughGuiLayer(camera, position);
    // Tested after the GUI layer, so a zero event mask stops only the raycasts. It also leaves
    // earlier collider hits in place, even if this camera clears.
    if (camera->get_eventMask() == 0)
        return;
    const Ray ray = camera->ScreenPointToRay(position);
    // The clip depth is divided by the ray's z component: near 1, far 101 and z -0.5 give |100 /
    // -0.5| = 200. The absolute value keeps the length positive, and a z close to zero gets an
    // unlimited ray instead of a division by zero.
    const float dz = ray.direction.z;
    const float distance = Mathf::Approximately(0.0f, dz)
                               ? Mathf::Infinity
                               : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / dz);
    // A layer must be in both masks: culling 0b0110 and event 0b0011 leave only 0b0010.
    HitThroughRaycast(kColliderHit, camera,
                      camera->RaycastTry(ray, distance, camera->get_cullingMask() & camera->get_eventMask()));
    HitThroughRaycast(kCollider2DHit, camera,
                      camera->RaycastTry2D(ray, distance, camera->get_cullingMask() & camera->get_eventMask()));
}

void FindHits(std::int32_t skipTextureCameras, Vector3 position)
{
    for (std::int32_t i = 0; i < s_CameraBuffer->Length(); ++i)
    {
        const quarn::Ref<Camera> camera = s_CameraBuffer[i];
        if (!IsAlive(camera))
            continue;
        if (skipTextureCameras != 0 && IsAlive(camera->get_targetTexture()))
            continue;
        HitThroughCamera(camera, position);
    }
}

// Press, click, release or drag first; then exit, enter and over.
void SendHitEvents(std::int32_t kind, HitInfo hit)
{
    const bool down = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    // A reference into the array, so assigning to it is what carries the press over to later
    // frames.
    HitInfo& pressed = (*s_MouseDownHit)[kind];
    if (down)
    {
        if (hit.IsPresent())
        {
            pressed = hit;
            pressed.SendMessage(MouseMessage::Down);
        }
    }
    else if (!held)
    {
        if (pressed.IsPresent())
        {
            // Compared before the entry is emptied below. Releasing over something else skips this
            // message but still sends Up.
            if (HitInfo::SameHit(hit, pressed))
                pressed.SendMessage(MouseMessage::UpAsButton);
            pressed.SendMessage(MouseMessage::Up);
            // Emptied so that the following frames with the button up do not send Up again.
            pressed = HitInfo{};
        }
    }
    else if (pressed.IsPresent())
    {
        pressed.SendMessage(MouseMessage::Drag);
    }

    HitInfo& last = (*s_LastHit)[kind];
    // The camera counts too: the same object seen through another camera gets Exit, then Enter.
    // Two empty hits can also match, hence the check before Over.
    if (HitInfo::SameHit(hit, last))
    {
        if (hit.IsPresent())
            hit.SendMessage(MouseMessage::Over);
    }
    else
    {
        if (last.IsPresent())
            last.SendMessage(MouseMessage::Exit);
        if (hit.IsPresent())
        {
            hit.SendMessage(MouseMessage::Enter);
            hit.SendMessage(MouseMessage::Over);
        }
    }
    (*s_LastHit)[kind] = hit;
}
}  // namespace

bool SendMouseEvents::HitInfo::IsPresent() const
{
    // The target alone is not enough: a hit whose camera was destroyed is no longer present
    // either.
    return IsAlive(target) && IsAlive(camera);
}

bool SendMouseEvents::HitInfo::SameHit(const HitInfo& a, const HitInfo& b)
{
    return OmbraEngine::Object::op_Equality(a.target, b.target) && OmbraEngine::Object::op_Equality(a.camera, b.camera);
}

void SendMouseEvents::HitInfo::SendMessage(MouseMessage message) const
{
    target->SendMessage(s_MessageNames[std::int32_t(message)], nullptr, SendMessageOptions::DontRequireReceiver);
}

void SendMouseEvents::SetMouseMoved()
{
    s_MouseUsed = true;
}

void SendMouseEvents::DoSendMouseEvents(std::int32_t skipTextureCameras)
{
    // Must come first, since the hit arrays and message names used below are null until it has
    // run.
    EnsureState();
    const Vector3 position = Input::get_mousePosition();
    const std::int32_t count = Camera::get_allCamerasCount();
    // The length must match exactly, because FindHits walks the whole buffer; it is reallocated
    // only when the number of cameras changes.
    if (!s_CameraBuffer || s_CameraBuffer->Length() != count)
        s_CameraBuffer = quarn::Array<quarn::Ref<Camera>>::New(count);
    Camera::GetAllCameras(s_CameraBuffer);

    // Emptied even when the search is skipped. The previous hits then get Exit, while a held press
    // still gets Drag, and a release sends Up without UpAsButton.
    for (std::int32_t kind = 0; kind < kHitKinds; ++kind)
        (*s_CurrentHit)[kind] = HitInfo{};
    if (!s_MouseUsed)
        FindHits(skipTextureCameras, position);
    // Runs only after all cameras were visited, as a later one may still replace or erase a hit.
    for (std::int32_t kind = 0; kind < kHitKinds; ++kind)
        SendHitEvents(kind, (*s_CurrentHit)[kind]);
    // Reset last, so one SetMouseMoved call suppresses the search of a single dispatch.
    s_MouseUsed = false;
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::SendMouseEvents);
QUARN_DEFINE(OmbraEngine::SendMouseEvents::HitInfo);
