#pragma once
// The renderers' animation bindings: material references by slot, material
// shader properties (through the renderer's property sheet), and the float
// properties "m_ReceiveShadows" of renderers and
// "m_Parameters.widthMultiplier" of line renderers.
//
// Contract:
// - Registered from the renderer classes' set-up with the animation
//   module's interface, only when one exists (GetAnimationInterface; none is
//   part of this engine, so in the player nothing registers), and
//   unregistered and freed (label "Animation") in their clean-up.
// - Material property attributes: bits 0-27 the property's id, bits 28-29
//   the component (r/x 0 ... a/w 3), bit 30 a colour component, bit 31 a
//   plain float property without a component.
// - Writing a property writes the renderer's own property sheet (made, or
//   copied when a node still holds it); the other components of a colour or
//   vector keep what the renderer showed.
// - The hand-over of an animated emission colour to the real-time global
//   illumination waits for that runtime, which this engine does not have.

#include <cstdint>

#include "Runtime/ObjectModel/Animation/AnimationBinding.h"

class AnimationInterface;

// Binding kinds the renderer classes register.
inline constexpr int32_t kRendererMaterialReferenceBindingKind = 21;
inline constexpr int32_t kRendererMaterialPropertyBindingKind = 22;
inline constexpr int32_t kRendererFloatBindingKind = 26;
inline constexpr int32_t kLineRendererFloatBindingKind = 29;

inline constexpr uint32_t kMaterialBindingPropertyMask = 0x0FFFFFFFu;
inline constexpr int kMaterialBindingComponentShift = 28;
inline constexpr uint32_t kMaterialBindingColorBit = 1u << 30;
inline constexpr uint32_t kMaterialBindingFloatBit = 1u << 31;

// Reference curves of "m_Materials.Array.data[<slot>]".
class RendererAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetReferenceValue(const BoundCurve& bound, int32_t instanceID) const override;
    int32_t GetReferenceValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const core::string& attribute, bool referenceCurve, uint32_t& boundAttribute) const override;
    AnimationValueType GetBoundType(uint32_t boundAttribute, uint32_t& attribute) const override;
};

// Float curves of "material.<property>" and "material.<property>.<component>".
class RendererMaterialAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetReferenceValue(const BoundCurve&, int32_t) const override {}
    int32_t GetReferenceValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool referenceCurve, uint32_t& boundAttribute) const override;
    AnimationValueType GetBoundType(uint32_t boundAttribute, uint32_t& attribute) const override;
};

// The class set-ups' registrations (nothing without an interface) and the
// clean-ups' removals.
void RegisterRendererAnimationBindings(AnimationInterface* animation);
void UnregisterRendererAnimationBindings(AnimationInterface* animation);
void RegisterLineRendererAnimationBindings(AnimationInterface* animation);
void UnregisterLineRendererAnimationBindings(AnimationInterface* animation);
