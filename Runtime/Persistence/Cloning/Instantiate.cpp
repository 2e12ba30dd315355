/*
 * Turns a source object into a named, placed and awake clone. The public functions differ only in
 * the parent and the PlacementRequest they hand to one shared routine, which clones, renames,
 * places and wakes in that order and then messages the parent. The remap table filled by
 * CloneObject is handed on to AwakeClonedObjects, so it has to live through the whole call.
 */
#include "Runtime/Persistence/Cloning/Instantiate.h"

#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ObjectModel/Transform/RectTransform.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/Cloning/CloneObject.h"

namespace
{
enum class Placement
{
    KeepLocal,
    KeepWorld,
    PositionAndRotation,
};

struct PlacementRequest
{
    Placement placement = Placement::KeepLocal;
    Vector3f position;
    Quaternionf rotation;
};

void Place(Object& source, Object& clone, const PlacementRequest& request)
{
    // A clone without a placement transform is left unplaced, whatever the request says.
    Transform* cloneTransform = GetPlacementTransform(clone);
    if (cloneTransform == nullptr)
        return;
    switch (request.placement)
    {
    // The clone already holds the source's local values, so nothing is left to do.
    case Placement::KeepLocal: return;
    case Placement::KeepWorld:
        if (Transform* sourceTransform = GetPlacementTransform(source))
            CopyWorldPoseForClone(*sourceTransform, *cloneTransform);
        return;
    case Placement::PositionAndRotation:
        // A rectangle layout is laid out first (a wake-up in mode 0), so that
        // the move is folded into its anchored position.
        if (cloneTransform->Is<UI::RectTransform>())
            cloneTransform->AwakeFromLoad(kAwakeAddedToInactiveGameObject);
        cloneTransform->SetPosition(request.position);
        cloneTransform->SetRotation(request.rotation);
        return;
    }
}

Object* Instantiate(Object* source, Transform* parent, const PlacementRequest& request)
{
    ASSERT_MAIN_THREAD();
    if (source == nullptr)
        return nullptr;
    TempRemapTable remap(kMemTempAlloc);
    Object* clone = CloneObject(*source, parent, remap);
    if (clone == nullptr)
        return nullptr;
    // Name and pose are set before the awake pass, so code that runs on waking already sees both.
    clone->SetName(Format("%s(Clone)", clone->GetName()).c_str());
    Place(*source, *clone, request);
    AwakeClonedObjects(clone, remap);
    // Sent after the awake pass, so receivers run when the clones have had their awake calls;
    // without a parent no message goes out.
    if (parent != nullptr)
        parent->SendMessageToGameObject(kOnTransformChildrenChanged);
    return clone;
}
}  // namespace

Object* CloneSingle(Object* source)
{
    return Instantiate(source, nullptr, PlacementRequest{});
}

Object* CloneSingleWithParent(Object* source, Transform* parent, bool worldPositionStays)
{
    PlacementRequest request;
    request.placement = worldPositionStays ? Placement::KeepWorld : Placement::KeepLocal;
    return Instantiate(source, parent, request);
}

Object* InstantiateSingle(Object* source, const Vector3f& position, const Quaternionf& rotation)
{
    return Instantiate(source, nullptr, PlacementRequest{Placement::PositionAndRotation, position, rotation});
}

Object* InstantiateSingleWithParent(Object* source, Transform* parent, const Vector3f& position,
                                    const Quaternionf& rotation)
{
    return Instantiate(source, parent, PlacementRequest{Placement::PositionAndRotation, position, rotation});
}
