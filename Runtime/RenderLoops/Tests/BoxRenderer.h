#pragma once
// A renderer that is only a box, for culling tests and benchmarks: its local
// box around the origin moved to `center`, with a shadow casting mode and
// no materials.

#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"

namespace render_loop_test
{
class BoxRenderer final : public BaseRenderer
{
public:
    BoxRenderer(const Vector3f& center, const Vector3f& extent, int shadowCasting) : BaseRenderer(1)
    {
        m_TransformInfo.worldMatrix.SetTranslate(center);
        m_TransformInfo.localAABB = AABB(Vector3f::zero, extent);
        m_TransformInfo.worldAABB = AABB(center, extent);
        SetRendererFlagBits(3u << kCastShadowsShift, std::uint32_t(shadowCasting) << kCastShadowsShift);
    }
    void InvokeVisibilityCallbacks() override {}
    void RendererBecameVisible() override {}
    void RendererBecameInvisible() override {}
    std::int32_t GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    std::int32_t GetMaterialID(int) const override { return 0; }
    int GetSubsetIndex(int index) const override { return index; }
};
}  // namespace render_loop_test
