/*
 * Turns anchors, size delta, anchored position and pivot into a rectangle and a local x and y, and
 * folds outside moves back into the anchored position. Recalculate does the arithmetic and reports
 * what changed; UpdateAndNotify announces that and carries a changed rectangle down to
 * rect-transform children. The layout setters end in UpdateAndNotify, while queries bring a dirty
 * rectangle up to date on demand. Code that writes a layout field directly must mark the rectangle
 * dirty or run a layout, since m_Rect is otherwise returned as it stands.
 */
#include "Runtime/ObjectModel/Transform/RectTransform.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/CoreServices/Startup/InstalledSlot.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/ObjectModel/Transform/TransformChangeDispatch.h"

// Index: class binding and hooks, slots, layout fields, the layout, world
// rectangles, the change handler, driven properties.

namespace UI
{
OMBRA_BIND_OBJECT_CLASS(RectTransform, &RectTransform::InitializeClass, nullptr, nullptr);

namespace
{
constexpr Vector2f kInitialAnchor{0.5f, 0.5f};
constexpr Vector2f kInitialSizeDelta{100.0f, 100.0f};
constexpr Vector2f kInitialPivot{0.5f, 0.5f};
constexpr int kAwakeModesWithoutLayout = 0x1 | 0x4 | 0x8;
constexpr uint32_t kLayoutMoved = kTransformChangedLoadOrLayout | kTransformChangedPosition;  // 0x101

InstalledFunctionSlot<ReapplyDrivenPropertiesFunction> s_ReapplyDrivenProperties;

RectTransform* AsRectTransform(Transform* transform)
{
    return transform != nullptr && transform->Is<RectTransform>() ? static_cast<RectTransform*>(transform) : nullptr;
}

// Brings `bottom` and its dirty rect-transform ancestors up to date, from the
// top down, so that no ancestor is recalculated recursively.
void RecalculateDirtyChain(RectTransform& bottom)
{
    // The walk stops at the first clean or non-rect ancestor. With A clean, B dirty below it and C
    // dirty below B, the chain is C, B; B is recalculated first, so C finds its father clean and
    // GetRect does not recurse.
    dynamic_array<RectTransform*> chain(kMemTempAlloc);
    for (RectTransform* rect = &bottom; rect != nullptr && rect->IsDirty(); rect = AsRectTransform(rect->GetParent()))
        chain.push_back(rect);
    for (size_t i = chain.size(); i-- > 0;)
        chain[i]->Recalculate();
}

void QueueChanged(TransformHierarchy& hierarchy)
{
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueHierarchy(hierarchy);
}

// Bits of a float on a line where neighbouring floats differ by 1.
int64_t MagnitudeBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // Dropping the sign bit leaves a value that grows with the magnitude: 1.0f is 0x3F800000 and
    // the next float up is 0x3F800001. The signed 64-bit result lets two of them be subtracted in
    // either order.
    return int64_t(bits & 0x7FFFFFFFu);
}
}  // namespace

bool CompareApproximatelyULP(float a, float b)
{
    uint32_t bitsA, bitsB;
    std::memcpy(&bitsA, &a, sizeof(bitsA));
    std::memcpy(&bitsB, &b, sizeof(bitsB));
    // Bit distance means nothing across zero, so only 0.0 and -0.0 match here. With equal signs
    // the tolerance scales with the value: near 100.0f ten steps are about 0.00008.
    if ((bitsA ^ bitsB) & 0x80000000u)
        return a == b;
    return std::llabs(MagnitudeBits(a) - MagnitudeBits(b)) <= 10;
}

void SetReapplyDrivenPropertiesFunction(ReapplyDrivenPropertiesFunction function)
{
    s_ReapplyDrivenProperties.Set(function);
}

void RectTransform::InitializeClass()
{
    // Classes may be initialised without the message handler (tools, and
    // tests of subsystems that send no messages): there is nothing to
    // register with then.
    if (kOnTransformChanged.messageId < 0)
        return;
    GetMessageHandler().RegisterMessageCallback(*TypeOf<RectTransform>(), kOnTransformChanged, &HandleTransformChanged,
                                                GetBuiltinType(BuiltinType::Int));
}

RectTransform::RectTransform(MemoryLabel label, ObjectCreationMode mode) : Transform(label, mode) {}

// --- slots --------------------------------------------------------------------------------

void RectTransform::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // When the layout is skipped, a dirty rectangle stays dirty until the first query or layout
    // operation works it out.
    if ((awakeMode & kAwakeModesWithoutLayout) == 0)
        UpdateAndNotify(true);
    SendReapplyDrivenProperties();
}

void RectTransform::Reset()
{
    Super::Reset();
    m_AnchorMin = kInitialAnchor;
    m_AnchorMax = kInitialAnchor;
    m_AnchoredPosition = Vector2f::zero;
    m_SizeDelta = kInitialSizeDelta;
    m_Pivot = kInitialPivot;
    // No layout runs here, so m_Rect and the local position keep their previous results until
    // something recalculates.
    m_Dirty = 1;
}

void RectTransform::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    if (operation == kDeactivateComponentDestroyed)
    {
        dynamic_array<Transform*> subtree(kMemTempAlloc);
        CollectTransformSubtree(*this, subtree);
        for (Transform* transform : subtree)
        {
            if (GameObject* gameObject = transform->GetGameObjectPtr())
                gameObject->SendObjectMessage(kOnRectTransformRemoved);
        }
    }
    SendReapplyDrivenProperties();
}

void RectTransform::ResetAfterReplacement()
{
    m_AnchorMin = kInitialAnchor;
    m_AnchorMax = kInitialAnchor;
    m_SizeDelta = kInitialSizeDelta;
    m_Pivot = kInitialPivot;
    m_Dirty = 1;
}

bool RectTransform::CaptureWorldRect(WorldRectState& state)
{
    GetWorldPositionAndSize(state.position, state.size);
    return true;
}

void RectTransform::RestoreWorldRect(const WorldRectState& state)
{
    RestoreWorldPositionAndSize(state.position, state.size, true);
}

void RectTransform::TakeAnchoredPositionFrom(const Vector3f& localPosition)
{
    // With the initial anchors, size and pivot and no parent rectangle, the layout gives this same
    // point back: x - 100 * 0.5 + 100 * 0.5 = x.
    SetAnchoredPositionWithoutUpdate(Vector2f(localPosition.x, localPosition.y));
}

// --- layout fields -------------------------------------------------------------------------

void RectTransform::SetAnchoredPosition(const Vector2f& position)
{
    ASSERT_MAIN_THREAD();
    // The fold-back in OnTransformChanged arrives here with rounding from its additions; a
    // difference that small ends here instead of starting another layout.
    if (CompareApproximatelyULP(position.x, m_AnchoredPosition.x) &&
        CompareApproximatelyULP(position.y, m_AnchoredPosition.y))
        return;
    m_AnchoredPosition = position;
    UpdateAndNotify(true);
}

void RectTransform::SetLayoutField(Vector2f& field, const Vector2f& value)
{
    if (field == value)
        return;
    // The field is one of this object's own members, so the layout below already reads the new
    // value.
    field = value;
    UpdateAndNotify(true);
}

void RectTransform::SetAnchorMin(const Vector2f& anchor)
{
    ASSERT_MAIN_THREAD();
    SetLayoutField(m_AnchorMin, anchor);
}

void RectTransform::SetAnchorMax(const Vector2f& anchor)
{
    ASSERT_MAIN_THREAD();
    SetLayoutField(m_AnchorMax, anchor);
}

void RectTransform::SetSizeDelta(const Vector2f& sizeDelta)
{
    SetLayoutField(m_SizeDelta, sizeDelta);
}

void RectTransform::SetPivot(const Vector2f& pivot)
{
    SetLayoutField(m_Pivot, pivot);
}

// --- the layout -----------------------------------------------------------------------------

const LayoutRect& RectTransform::GetRect()
{
    if (m_Dirty)
        RecalculateDirtyChain(*this);
    return m_Rect;
}

LayoutRect RectTransform::GetParentRect() const
{
    // Although const, this can change the father: GetRect recalculates him and his dirty ancestors
    // first.
    RectTransform* father = AsRectTransform(GetParent());
    return father != nullptr ? father->GetRect() : LayoutRect{0.0f, 0.0f, 0.0f, 0.0f};
}

LayoutRect RectTransform::GetRectInParentSpace() const
{
    const LayoutRect parent = GetParentRect();
    // Example: parent (-100, -50, 200, 100), anchors (0, 0) and (1, 1), size delta (-20, -20),
    // anchored position zero, pivot 0.5. The anchor points are (-100, -50) and (100, 50), x is
    // -100 + 10 = -90 and the width 200 - 20 = 180, an inset of 10 on each side. When both anchors
    // coincide, the size is just the size delta.
    const Vector2f anchorMinPoint(parent.x + parent.width * m_AnchorMin.x, parent.y + parent.height * m_AnchorMin.y);
    const Vector2f anchorMaxPoint(parent.x + parent.width * m_AnchorMax.x, parent.y + parent.height * m_AnchorMax.y);
    LayoutRect rect;
    rect.x = anchorMinPoint.x + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x;
    rect.y = anchorMinPoint.y + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y;
    rect.width = (anchorMaxPoint.x - anchorMinPoint.x) + m_SizeDelta.x;
    rect.height = (anchorMaxPoint.y - anchorMinPoint.y) + m_SizeDelta.y;
    return rect;
}

Vector2f RectTransform::CalculatePivotPosition() const
{
    const LayoutRect rect = GetRectInParentSpace();
    return Vector2f(rect.x + rect.width * m_Pivot.x, rect.y + rect.height * m_Pivot.y);
}

uint32_t RectTransform::Recalculate()
{
    const LayoutRect inParent = GetRectInParentSpace();
    uint32_t result = 0;

    const Vector3f local = GetLocalPosition();
    // Local z is passed through, so the comparison below reacts to x and y only.
    const Vector3f pivotPosition(inParent.x + inParent.width * m_Pivot.x, inParent.y + inParent.height * m_Pivot.y,
                                 local.z);
    if (pivotPosition != local)
    {
        SetLocalPositionWithoutNotification(pivotPosition);
        result |= kLocalPositionChanged;
    }

    // A 180 by 80 rectangle with pivot 0.5 becomes (-90, -40, 180, 80). The anchored position does
    // not enter, so changing it alone leaves m_Rect equal; a new pivot shifts x and y and counts
    // as a changed rectangle even at the same size.
    const LayoutRect own{-inParent.width * m_Pivot.x, -inParent.height * m_Pivot.y, inParent.width, inParent.height};
    if (!(own == m_Rect))
    {
        m_Rect = own;
        result |= kRectChanged;
    }
    m_Dirty = 0;
    return result;
}

void RectTransform::UpdateAndNotify(bool sendMessages)
{
    const uint32_t result = Recalculate();
    if ((result & kLocalPositionChanged) && GetHierarchy() != nullptr)
    {
        if (sendMessages)
            SendTransformChanged(*GetHierarchy(), GetHierarchyIndex(), kLayoutMoved);
        // Queued even without messages: the move is marked for the change
        // systems and must reach them.
        QueueChanged(*GetHierarchy());
    }
    // Children depend on this rectangle, not on where the pivot lies, so a pure move ends here.
    if ((result & kRectChanged) == 0)
        return;
    // By index: a dimension handler may change the children.
    for (int k = 0; k < GetChildrenCount(); ++k)
    {
        // Plain transforms are skipped with everything below them: a rect transform under one lays
        // out against an empty parent rectangle, which this change does not affect.
        if (RectTransform* child = AsRectTransform(&GetChild(k)))
            child->UpdateAndNotify(sendMessages);
    }
    if (sendMessages)
        SendMessageToGameObject(kOnRectTransformDimensionsChange);
}

// --- world rectangles ------------------------------------------------------------------------

void RectTransform::GetWorldPositionAndSize(Vector3f& position, Vector2f& size)
{
    // Needed before GetPosition, because the layout also sets the local position. Unlike GetRect,
    // this also lays out the children when the rectangle changed.
    if (m_Dirty)
        UpdateAndNotify(false);
    position = GetPosition();
    size = Vector2f(m_Rect.width, m_Rect.height);
}

void RectTransform::RestoreWorldPositionAndSize(const Vector3f& position, const Vector2f& size, bool sendMessages)
{
    const LayoutRect inParent = GetRectInParentSpace();
    // The anchors' distance is fixed here, so the size follows the size delta one to one: for a
    // width of 150 instead of 180, a delta of -20 becomes -50.
    m_SizeDelta.x += size.x - inParent.width;
    m_SizeDelta.y += size.y - inParent.height;
    // Puts the transform where the fields place it under its current parent; the offset below is
    // measured from there.
    Recalculate();

    if (GetHierarchy() != nullptr)
    {
        const Vector3f d = position - GetPosition();
        // The offset in the father's local axes (this transform's own without a father).
        const Transform& space = GetParent() != nullptr ? *GetParent() : *this;
        const Matrix4x4f m = space.GetWorldToLocalMatrix();
        // Only the rotation and scale part applies, as d is an offset and not a point. Under a
        // father scaled by 2 without rotation, a world offset of 10 in x adds 5. There is no third
        // row because the layout does not drive z.
        m_AnchoredPosition.x += d.x * m.Get(0, 0) + d.y * m.Get(0, 1) + d.z * m.Get(0, 2);
        m_AnchoredPosition.y += d.x * m.Get(1, 0) + d.y * m.Get(1, 1) + d.z * m.Get(1, 2);
    }
    UpdateAndNotify(sendMessages);
}

// --- the change handler --------------------------------------------------------------------

void RectTransform::HandleTransformChanged(Object* receiver, int, MessageData* data)
{
    // The int read here matches the parameter type given at registration in InitializeClass.
    static_cast<RectTransform*>(receiver)->OnTransformChanged(data->GetData<int>());
}

void RectTransform::OnTransformChanged(int flags)
{
    // Tested first: a message carrying both the parent and the position bit lays out from the
    // stored fields and folds nothing back.
    if (flags & kTransformChangedParent)
    {
        UpdateAndNotify(true);
        return;
    }
    // Only a move the layout did not cause itself is folded back.
    if ((flags & kTransformChangedPosition) == 0 || (flags & kTransformChangedLoadOrLayout) != 0)
        return;
    const Vector3f local = GetLocalPosition();
    const Vector2f pivot = CalculatePivotPosition();
    // Example: the fields give a pivot x of 60 with an anchored x of 10, and other code moved the
    // transform to 75. The new anchored x is 75 + 10 - 60 = 25, which lays out to 75 again.
    SetAnchoredPosition(Vector2f(local.x + m_AnchoredPosition.x - pivot.x, local.y + m_AnchoredPosition.y - pivot.y));
}

// --- driven properties -----------------------------------------------------------------------

void RectTransform::SendReapplyDrivenProperties()
{
    // Read once, so the null test and the call use the same function.
    ReapplyDrivenPropertiesFunction reapply = s_ReapplyDrivenProperties.Get();
    if (reapply != nullptr && GetGameManagerPtr(ManagerIndex::QuarnManager) != nullptr)
        reapply(*this);
}
}  // namespace UI
