#pragma once
// UI::RectTransform: a transform that places its game object as a rectangle
// inside its parent's rectangle. Anchors are fractions of the parent's
// rectangle, the pivot a fraction of its own; the anchored position is the
// pivot's position relative to the anchors' reference point, the size delta
// the size minus the anchors' distance.
//
// From these it derives its rectangle (in its own space, around the pivot)
// and drives x and y of the transform's local position; z stays the
// transform's own. The two are kept consistent both ways: a layout change
// moves the transform, and a move of the transform by other code (its
// "OnTransformChanged" handler) is folded back into the anchored position.
// Rect-transform children follow their parent's rectangle; size changes are
// announced with "OnRectTransformDimensionsChange" after the children were
// laid out. A pure move of the pivot never touches the children.
//
// Contract:
// - Parent rectangle: the father's rectangle when the father is a rect
//   transform (brought up to date first, without messages, when it is
//   dirty); (0, 0, 0, 0) under any other father or none.
// - The dirty flag is set by creation, Reset and every read of the stored
//   form; GetRect and the world queries bring a dirty rectangle up to date
//   without messages, the layout operations with messages.
// - Layout changes announce OnTransformChanged with 0x101 (a rectangle
//   layout), which the handler ignores, so a layout never feeds back.
// - Main thread only.
//
// Stored form (after the Transform fields): "m_AnchorMin", "m_AnchorMax",
// "m_AnchoredPosition", "m_SizeDelta", "m_Pivot", each a "Vector2f". Data
// stored under the old name "m_Position" loads into the anchored position
// (a rename the checked reader knows).

#include <cstdint>

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace UI
{
// A rectangle as the layout computes it: lower-left corner and size.
struct LayoutRect
{
    float x;
    float y;
    float width;
    float height;

    bool operator==(const LayoutRect& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

class RectTransform : public Transform
{
public:
    OMBRA_OBJECT_CLASS(RectTransform, Transform)

    // Results of Recalculate.
    enum RecalculateResult : uint32_t
    {
        kLocalPositionChanged = 0x1,
        kRectChanged = 0x2,
    };

    RectTransform(MemoryLabel label, ObjectCreationMode mode);

    // --- Object and component slots --------------------------------------------------
    // The transform's wake-up; then a layout with messages unless the mode
    // has any of the bits 0x1, 0x4, 0x8; then SendReapplyDrivenProperties.
    void AwakeFromLoad(int awakeMode) override;
    // The transform's reset, then the initial layout values; dirty.
    void Reset() override;
    // Removal of this component alone sends "OnRectTransformRemoved" to the
    // game objects of this transform and its descendants (pre-order); every
    // deactivation then runs SendReapplyDrivenProperties.
    void Deactivate(DeactivateOperation operation) override;
    // After replacing a plain transform: anchors, size delta and pivot to
    // their initial values (the anchored position was taken over); dirty.
    void ResetAfterReplacement() override;

    // --- rectangle-layout hooks of Transform ------------------------------------------------
    bool CaptureWorldRect(WorldRectState& state) override;
    void RestoreWorldRect(const WorldRectState& state) override;
    void TakeAnchoredPositionFrom(const Vector3f& localPosition) override;

    // --- the layout ----------------------------------------------------------------------
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    bool IsDirty() const { return m_Dirty != 0; }

    // A value within 10 units in the last place of the current one in both
    // components changes nothing; otherwise it is stored and laid out with messages.
    void SetAnchoredPosition(const Vector2f& position);
    // Stores only (a replaced plain transform's local x and y).
    void SetAnchoredPositionWithoutUpdate(const Vector2f& position) { m_AnchoredPosition = position; }
    // Store a changed value and lay out with messages.
    void SetAnchorMin(const Vector2f& anchor);
    void SetAnchorMax(const Vector2f& anchor);
    void SetSizeDelta(const Vector2f& sizeDelta);
    void SetPivot(const Vector2f& pivot);

    // The derived rectangle (x, y, width, height) in the transform's own
    // space: x = -width * pivot.x, y = -height * pivot.y.
    const LayoutRect& GetRect();
    // This rectangle in the parent's space.
    LayoutRect GetRectInParentSpace() const;
    // The pivot's local position and the rectangle from the current fields;
    // clears the dirty flag. Announces nothing (RecalculateResult bits).
    uint32_t Recalculate();
    // Recalculate; with sendMessages a moved pivot announces
    // OnTransformChanged 0x101 and queues the hierarchy; a changed rectangle
    // lays out the rect-transform children (same sendMessages), then, with
    // sendMessages, sends "OnRectTransformDimensionsChange".
    void UpdateAndNotify(bool sendMessages);

    // The world position and the rectangle's size (kept across re-parenting
    // and cloning with the world pose kept).
    void GetWorldPositionAndSize(Vector3f& position, Vector2f& size);
    void RestoreWorldPositionAndSize(const Vector3f& position, const Vector2f& size, bool sendMessages);

    // Lets the managed side re-apply properties that other components drive.
    void SendReapplyDrivenProperties();

    // Registers the "OnTransformChanged" handler.
    static void InitializeClass();

    OMBRA_DECLARE_TRANSFER_SLOTS(RectTransform)

private:
    // The parent's rectangle, brought up to date when dirty.
    LayoutRect GetParentRect() const;
    // The pivot's local x and y for the current fields.
    Vector2f CalculatePivotPosition() const;
    // The handler of "OnTransformChanged" (registered at class start-up).
    void OnTransformChanged(int flags);
    static void HandleTransformChanged(Object* receiver, int messageId, MessageData* data);
    void SetLayoutField(Vector2f& field, const Vector2f& value);

    LayoutRect m_Rect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_AnchorMin{0.5f, 0.5f};
    Vector2f m_AnchorMax{0.5f, 0.5f};
    Vector2f m_AnchoredPosition{0.0f, 0.0f};
    Vector2f m_SizeDelta{100.0f, 100.0f};
    Vector2f m_Pivot{0.5f, 0.5f};
    uint8_t m_Dirty = 1;
};

// True when the two floats lie within 10 units in the last place of each
// other (values of different signs only when they compare equal).
bool CompareApproximatelyULP(float a, float b);

// Invokes the managed "RectTransform.SendReapplyDrivenProperties" with the
// transform's managed object. Installed by the scripting bridge; without it
// (or without the scripting manager) nothing is called.
using ReapplyDrivenPropertiesFunction = void (*)(RectTransform& transform);
void SetReapplyDrivenPropertiesFunction(ReapplyDrivenPropertiesFunction function);
}  // namespace UI

// Needs Transform::Transfer (TransformTransfer.h) at instantiation.
template <class TransferFunction>
void UI::RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
    if (transfer.IsReading())
        m_Dirty = 1;
}
