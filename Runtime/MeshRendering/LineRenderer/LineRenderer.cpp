// LineRenderer (see LineRenderer.h). Sections: the stored form; construction
// and the class set-up; what scripts set; bounds; per-camera geometry on
// jobs; render nodes.

#include "Runtime/MeshRendering/LineRenderer/LineRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/MemoryPools/PageAllocator.h"
#include "Runtime/GfxDevice/Buffers/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/LineRenderer/LineBuilder.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/MeshRendering/Renderer/RendererAnimationBindings.h"
#include "Runtime/MeshRendering/Renderer/RendererHooks.h"
#include "Runtime/MeshRendering/Renderer/RendererStoredForm.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/RenderLoops/Culling/CullingFilters.h"

OMBRA_BIND_OBJECT_CLASS(LineRenderer, &LineRenderer::InitializeClass, nullptr, &LineRenderer::CleanupClass);
OMBRA_INSTANTIATE_TRANSFER(LineRenderer);

// --- the stored form ------------------------------------------------------------------------------

template <class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Only a read changes the blocks, so a write goes through shared ones without a copy. The
    // pointers may be replaced here and are looked up again below.
    if (transfer.IsReading())
    {
        // Jobs of this frame may still read the blocks.
        MakeLineParametersUnique(m_Parameters);
        GetWritablePoints();
    }
    transfer.Transfer(m_Points->positions, "m_Positions");
    transfer.Transfer(*m_Parameters, "m_Parameters");
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
    transfer.Transfer(m_Loop, "m_Loop");
}

namespace
{
// 24 bytes, so one chunk holds at most 89478485 line vertices.
constexpr uint32_t kLineStride = sizeof(LineVertex);
// Device buffer offsets are 32-bit and signed: the chunk of a camera's
// lines never grows past this, and a line that would is not built.
constexpr uint64_t kMaxLineChunkBytes = 0x7FFFFFFF;
constexpr int kNegativeCountLine = 64;
constexpr int kIndexOutOfBoundsLine = 91;

// Position, colour and the first texture coordinate (channel mask 13).
StaticVertexFormat s_LineVertexFormat((1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                      (1u << kShaderChannelTexCoord0));

void ReleasePoints(LineRenderer::LinePoints* points)
{
    if (points != nullptr)
        ReleaseSharedObject(points, points->GetMemoryLabel());
}

// A colour as a script gives it, as the line stores it: through bytes.
ColorRGBAf QuantizeColor(const ColorRGBAf& color)
{
    return ColorRGBA32(color).ToColorRGBAf();
}

// The width a key stores: with a multiplier of 0 the width itself, since a
// division would store infinity or not-a-number.
float WidthKeyValue(float width, float multiplier)
{
    // Width 3 with a multiplier of 2 stores 1.5, which the strip builder multiplies back to 3.
    return multiplier != 0.0f ? width / multiplier : width;
}

// Compares bytes, not values: 0 and -0 differ, which costs at most one more build, and equal
// not-a-number bits match.
bool SameBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(Matrix4x4f)) == 0;
}

// The inverse of the 3x3 part by cofactors; the identity for a matrix that
// is (nearly) singular.
Matrix3x3f InvertUpper3x3(const Matrix4x4f& m)
{
    auto e = [&m](int r, int c) { return m.Get(r, c); };
    Matrix3x3f cofactors;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // Taking rows and columns cyclically gives each cofactor its sign already, so no
            // alternating plus and minus is applied.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cofactors.Get(r, c) = e(r1, c1) * e(r2, c2) - e(r1, c2) * e(r2, c1);
        }
    const float determinant =
        e(0, 0) * cofactors.Get(0, 0) + e(0, 1) * cofactors.Get(0, 1) + e(0, 2) * cofactors.Get(0, 2);
    if (std::fabs(determinant) <= 1e-30f)
        return Matrix3x3f::identity;
    Matrix3x3f inverse;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inverse.Get(r, c) = cofactors.Get(c, r) / determinant;
    return inverse;
}

// Half sizes of the axis-aligned box around a transformed box: absolute values make all parts add
// up. A quarter turn about z takes (3, 1, 2) to (1, 3, 2); an eighth turn takes (1, 1, 0) to about
// (1.41, 1.41, 0).
Vector3f AbsMultiply(const Matrix3x3f& m, const Vector3f& v)
{
    return Vector3f(std::fabs(m.Get(0, 0)) * v.x + std::fabs(m.Get(0, 1)) * v.y + std::fabs(m.Get(0, 2)) * v.z,
                    std::fabs(m.Get(1, 0)) * v.x + std::fabs(m.Get(1, 1)) * v.y + std::fabs(m.Get(1, 2)) * v.z,
                    std::fabs(m.Get(2, 0)) * v.x + std::fabs(m.Get(2, 1)) * v.y + std::fabs(m.Get(2, 2)) * v.z);
}

LineRenderer* LineRendererOf(const TransformEntryRef& ref)
{
    Transform* changed = ref.hierarchy->transforms[ref.index];
    GameObject* gameObject = changed != nullptr ? changed->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->QueryComponent<LineRenderer>() : nullptr;
}
}  // namespace

// --- construction and the class set-up -------------------------------------------------------------

LineRenderer::LineRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kLineRendererKind, label, mode)
{
    // Both blocks exist from here until the destructor, so the other methods use them without a
    // null check.
    m_Parameters = OMBRA_NEW(LineParameters, label)(label);
    m_Points = OMBRA_NEW(LinePoints, label)(label);
    SetRendererFlagBits(3u << kMotionVectorsShift, 0);
    SetRendererFlagBits(3u << kReflectionProbeUsageShift, 0);
    SetRendererFlagBits(3u << kLightProbeUsageShift, 0);
}

LineRenderer::~LineRenderer()
{
    // Gives up this object's counts only: a strip job still running holds its own, and the block
    // lives until that job lets go.
    ReleaseLineParameters(m_Parameters);
    ReleasePoints(m_Points);
}

void LineRenderer::InitializeClass()
{
    RegisterRenderNodeType(kLineRendererKind, &FlattenLineRenderNodes, &PrepareLineRenderNodes);
    GetRendererKindTable().RegisterKind(kLineRendererKind, &LineRenderer::UpdateBounds, &CreateRendererTransformJobData,
                                        &CreateRendererTransformJobDataForOne, &DestroyRendererTransformJobData);
    RegisterRendererKindCallback(kLineRendererKind, &LineRenderer::PrepareGeometry);
    RegisterLineRendererAnimationBindings(GetAnimationInterface());
}

void LineRenderer::CleanupClass()
{
    UnregisterLineRendererAnimationBindings(GetAnimationInterface());
    UnregisterRendererKindCallback(kLineRendererKind, &LineRenderer::PrepareGeometry);
}

void LineRenderer::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    MarkBoundsDirty();
}

void LineRenderer::CheckConsistency()
{
    LineParameters& parameters = GetWritableParameters();
    // Written as a negated test so that not-a-number becomes 0 as well.
    if (!(parameters.widthMultiplier >= 0.0f))
        parameters.widthMultiplier = 0.0f;
    parameters.numCornerVertices = std::clamp(parameters.numCornerVertices, 0, kMaxLineRoundVertices);
    parameters.numCapVertices = std::clamp(parameters.numCapVertices, 0, kMaxLineRoundVertices);
}

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    dynamic_array<Vector3f>& positions = GetWritablePositions();
    positions.clear();
    // Two points are the fewest that draw; the default line runs one unit along z.
    positions.push_back(Vector3f(0.0f, 0.0f, 0.0f));
    positions.push_back(Vector3f(0.0f, 0.0f, 1.0f));
    GetWritableParameters().Reset();
}

// Fetch the reference anew for each change. Once PrepareGeometry has handed the block to a job,
// writing through an older reference would change what the job reads.
LineParameters& LineRenderer::GetWritableParameters()
{
    MakeLineParametersUnique(m_Parameters);
    return *m_Parameters;
}

// The same rule for the positions: a block with a count other than 1 is copied first, and the old
// one is released only after the copy has read it.
LineRenderer::LinePoints& LineRenderer::GetWritablePoints()
{
    if (m_Points->GetRefCount() != 1)
    {
        LinePoints* copy = OMBRA_NEW(LinePoints, m_Points->GetMemoryLabel())(*m_Points, m_Points->GetMemoryLabel());
        ReleasePoints(m_Points);
        m_Points = copy;
    }
    return *m_Points;
}

dynamic_array<Vector3f>& LineRenderer::GetWritablePositions()
{
    return GetWritablePoints().positions;
}

// --- what scripts set --------------------------------------------------------------------------------

void LineRenderer::SetPositionCount(int count)
{
    // A negative count empties the line after the message; cast to size_t it would ask for a huge
    // array.
    if (count < 0)
    {
        ReportMessage("LineRenderer.SetPositionsCount: Vertex count can't be set to negative value!", 0, "",
                      kNegativeCountLine, kModeError, GetInstanceID());
        count = 0;
    }
    GetWritablePositions().resize_initialized(size_t(count), Vector3f(0.0f, 0.0f, 0.0f));
    MarkBoundsDirty();
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    dynamic_array<Vector3f>& positions = GetWritablePositions();
    if (index < 0 || size_t(index) >= positions.size())
        ReportMessage("LineRenderer.SetPosition index out of bounds!", 0, "", kIndexOutOfBoundsLine, kModeError,
                      GetInstanceID());
    else
        positions[size_t(index)] = position;
    MarkBoundsDirty();
}

void LineRenderer::SetUseWorldSpace(bool useWorldSpace)
{
    m_UseWorldSpace = useWorldSpace;
    MarkBoundsDirty();
}

// Touches only the first key and leaves the multiplier alone, so the widths at other keys stay.
void LineRenderer::SetStartWidth(float width)
{
    LineParameters& parameters = GetWritableParameters();
    const float value = WidthKeyValue(width, parameters.widthMultiplier);
    if (parameters.widthCurve.GetKeyCount() == 0)
    {
        // A stored curve may have no key: the start width becomes its first.
        parameters.widthCurve.AddKey(Keyframe(0.0f, value));
        return;
    }
    parameters.widthCurve.GetKey(0).value = value;
    // Needed because the value was written straight into the key, and the cache may still hold the
    // old shape.
    parameters.widthCurve.InvalidateCache();
}

void LineRenderer::SetEndWidth(float width)
{
    LineParameters& parameters = GetWritableParameters();
    const float value = WidthKeyValue(width, parameters.widthMultiplier);
    AnimationCurve& curve = parameters.widthCurve;
    // With one key, that key is the start width and must stay, so the end width gets a new key at
    // time 1. With more, the last key changes whatever its time.
    if (curve.GetKeyCount() > 1)
    {
        curve.GetKey(curve.GetKeyCount() - 1).value = value;
        curve.InvalidateCache();
    }
    else
        curve.AddKey(Keyframe(1.0f, value));
}

void LineRenderer::SetStartColor(const ColorRGBAf& color)
{
    const ColorRGBAf stored = QuantizeColor(color);
    Gradient& gradient = GetWritableParameters().colorGradient;
    // One element holds both the colour (r, g, b) of a colour key and the value (a) of the alpha
    // key with the same index, so this sets the first of both.
    gradient.m_Keys[0] = stored;
}

void LineRenderer::SetEndColor(const ColorRGBAf& color)
{
    const ColorRGBAf stored = QuantizeColor(color);
    Gradient& gradient = GetWritableParameters().colorGradient;
    // A lone key also holds the start colour, so a second key is added to take the end colour.
    if (gradient.m_NumColorKeys < 2)
    {
        gradient.m_NumColorKeys = 2;
        gradient.m_ColorTimes[1] = 65535;
    }
    if (gradient.m_NumAlphaKeys < 2)
    {
        gradient.m_NumAlphaKeys = 2;
        gradient.m_AlphaTimes[1] = 65535;
    }
    // Stored counts above the array's size are cut, so the index stays inside m_Keys.
    const int lastColor = std::min<int>(gradient.m_NumColorKeys, Gradient::kMaxKeys) - 1;
    const int lastAlpha = std::min<int>(gradient.m_NumAlphaKeys, Gradient::kMaxKeys) - 1;
    // With 2 colour keys and 3 alpha keys the last ones sit in m_Keys[1] and m_Keys[2]. The parts
    // are then written apart, since m_Keys[1].a is the middle alpha key and must keep its value.
    if (lastColor == lastAlpha)
    {
        gradient.m_Keys[lastColor] = stored;
        return;
    }
    gradient.m_Keys[lastColor].r = stored.r;
    gradient.m_Keys[lastColor].g = stored.g;
    gradient.m_Keys[lastColor].b = stored.b;
    gradient.m_Keys[lastAlpha].a = stored.a;
}

// --- bounds --------------------------------------------------------------------------------------------

void LineRenderer::ComputeBounds(const Matrix4x4f& world, AABB& worldBounds, AABB& localBounds) const
{
    const dynamic_array<Vector3f>& positions = m_Points->positions;
    AABB box(world.GetPosition(), Vector3f::zero);
    if (!positions.empty())
    {
        Vector3f low = positions[0], high = positions[0];
        for (const Vector3f& p : positions)
        {
            low = Min(low, p);
            high = Max(high, p);
        }
        // Padded on all three axes, because the side the strip widens to depends on the camera.
        // Positions from -1 to 5 in x with a multiplier of 2 give a centre of 2 and an extent of
        // 4.
        const float halfWidth = m_Parameters->widthMultiplier * 0.5f;
        box = AABB((high + low) * 0.5f, (high - low) * 0.5f + Vector3f(halfWidth, halfWidth, halfWidth));
    }
    if (m_UseWorldSpace)
    {
        worldBounds = box;
        // World to local: the translation is taken off first, then the inverse rotation and scale
        // are applied. With a scale of 0 on an axis the inverse is the identity, so only the
        // translation is undone.
        const Matrix3x3f inverse = InvertUpper3x3(world);
        localBounds =
            AABB(inverse.MultiplyVector3(box.m_Center - world.GetPosition()), AbsMultiply(inverse, box.m_Extent));
    }
    else
    {
        localBounds = box;
        worldBounds = AABB(world.MultiplyPoint3(box.m_Center), AbsMultiply(Matrix3x3f(world), box.m_Extent));
    }
}

void LineRenderer::UpdateBounds(RendererTransformJobData& data, const TransformEntryRef* refs, int count)
{
    for (int i = 0; i < count; ++i)
    {
        LineRenderer* line = LineRendererOf(refs[i]);
        if (line == nullptr)
            continue;
        const Transform& transform = line->GetTransformForRendering();
        Matrix4x4f world;
        transform.GetLocalToWorldMatrix(world);
        world.SetRow(3, Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
        AABB worldBounds, localBounds;
        line->ComputeBounds(world, worldBounds, localBounds);
        line->SetLocalAABB(localBounds);
        StoreRendererTransform(*line, data, world, worldBounds, int32_t(transform.GetWorldTransformType()));
    }
}

// --- per-camera geometry on jobs -----------------------------------------------------------------------

namespace
{
// What one strip job reads: its own counts of the two blocks.
struct LineJob
{
    Matrix4x4f toAlignment;
    Matrix4x4f toWorld;
    // PrepareGeometry takes one count on each block for the job and the job gives both back, so a
    // setter called meanwhile writes to a copy.
    LineParameters* parameters = nullptr;
    LineRenderer::LinePoints* points = nullptr;
    bool closed = false;
};

// One allocation for a camera's strip jobs: the device's descriptions and
// the lines' records, freed when the last job is done.
struct LineJobBatch
{
    // Both arrays point into the batch's own allocation and are never freed apart. Entry i of one
    // belongs to entry i of the other.
    DynamicGeometryJobDescription* descriptions = nullptr;
    LineJob* lines = nullptr;
    uint32_t count = 0;
};

LineJobBatch* AllocateLineJobBatch(size_t capacity)
{
    // Adding 15 and masking rounds up to a multiple of 16: 24 becomes 32 and 32 stays 32. That
    // keeps each array at the alignment of the whole block.
    const size_t descriptionsAt = (sizeof(LineJobBatch) + 15) & ~size_t(15);
    const size_t linesAt = (descriptionsAt + capacity * sizeof(DynamicGeometryJobDescription) + 15) & ~size_t(15);
    const size_t bytes = linesAt + capacity * sizeof(LineJob);
    auto* memory = static_cast<uint8_t*>(OMBRA_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16));
    // The batch sits at the very start, so its pointer is also the one to free. The array entries
    // are raw memory until PrepareGeometry builds them.
    auto* batch = new (memory) LineJobBatch();
    batch->descriptions = reinterpret_cast<DynamicGeometryJobDescription*>(memory + descriptionsAt);
    batch->lines = reinterpret_cast<LineJob*>(memory + linesAt);
    return batch;
}

// Runs no destructors and releases no counts: each job must have given back its own before.
void FreeLineJobBatch(void* data)
{
    OMBRA_FREE(kMemTempJobAlloc, data);
}

void BuildLineStripJob(void* data, uint32_t index)
{
    auto* batch = static_cast<LineJobBatch*>(data);
    const DynamicGeometryJobDescription& description = batch->descriptions[index];
    LineJob& job = batch->lines[index];
    // Without vertex space (the device had none) the line is not drawn this frame.
    if (description.vertexData != nullptr)
        LineBuilder::BuildStrip(static_cast<LineVertex*>(description.vertexData), description.vertexCount,
                                *job.parameters, job.toAlignment, job.toWorld, job.points->positions.data(),
                                uint32_t(job.points->positions.size()), job.closed);
    // Done even when nothing was built, or the counts taken for the job would never be given back.
    ReleaseLineParameters(job.parameters);
    ReleasePoints(job.points);
}

// The alignment space of a line, and the way back to world space.
void LineMatrices(const LineRenderer& line, const Matrix4x4f& worldToCamera, const Matrix4x4f& cameraToWorld,
                  LineJob& job)
{
    const Matrix4x4f& world = line.GetTransformInfoRaw().worldMatrix;
    if (line.GetParameters().alignment == 0)
    {
        job.toAlignment = worldToCamera;
        job.toWorld = cameraToWorld;
    }
    else
    {
        // The plane of the transform's X and Y axes. Its Z axis stands in
        // for the translation (the way there and back cancels it, and the
        // normals of this alignment do not depend on where points lie); the
        // fourth row stays (0, 0, 0, 1) so the matrix can be inverted.
        Matrix4x4f plane = world;
        plane.SetColumn(3, plane.GetColumn(2));
        plane.Get(3, 3) = 1.0f;
        job.toWorld = plane;
        InvertMatrix4x4General(plane, job.toAlignment);
    }
    // Local positions go to world space first, then to the alignment space. toWorld stays as it
    // is, so strips end up in world space either way.
    if (!line.GetUseWorldSpace())
        job.toAlignment = job.toAlignment * world;
}
}  // namespace

// A line remembers only its last build. Two cameras with different matrices replace each other's
// record, so the order A, B, A within a frame builds three times.
bool LineRenderer::HasCurrentGeometry(const Matrix4x4f& worldToCamera, const Matrix4x4f& projection,
                                      uint32_t cullingMask) const
{
    return GetGfxDevice().GetDynamicVBO().IsCurrentFrameHandle(m_GeometryChunk) &&
           m_CachedPositionCount == uint32_t(GetPositionCount()) && m_CachedCullingMask == cullingMask &&
           SameBits(m_CachedWorldToCamera, worldToCamera) && SameBits(m_CachedProjection, projection);
}

// Lays the strips of all lines that need building end to end in one chunk and schedules a job for
// each. Must run before the render nodes of the same camera are made, since those copy the chunk,
// offset and count left here.
void LineRenderer::PrepareGeometry(Renderer* const* renderers, size_t count, Camera& camera,
                                   const Matrix4x4f& worldToCamera)
{
    RendererHooks* hooks = g_RendererHooks.Get();
    if (hooks == nullptr || count == 0)
        return;
    const Matrix4x4f projection = hooks->GetProjectionMatrix(camera);
    const uint32_t cullingMask = hooks->GetCullingMask(camera);
    Matrix4x4f cameraToWorld;
    InvertAffineMatrix4x4(worldToCamera, cameraToWorld);

    LineJobBatch* batch = AllocateLineJobBatch(count);
    dynamic_array<LineRenderer*> built(kMemTempAlloc);
    built.reserve(count);
    uint64_t byteOffset = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (renderers[i] == nullptr || renderers[i]->GetRendererKind() != kLineRendererKind)
            continue;
        auto* line = static_cast<LineRenderer*>(renderers[i]);
        const uint32_t positions = uint32_t(line->GetPositionCount());
        if (positions < 2 || line->HasCurrentGeometry(worldToCamera, projection, cullingMask))
            continue;
        const LineParameters& parameters = *line->m_Parameters;
        const uint64_t vertices =
            CountLineVertices(positions, parameters.numCornerVertices, parameters.numCapVertices, line->m_Loop);
        const uint64_t bytes = vertices * kLineStride;
        // Checked in 64 bits before anything is cast to 32. Later, smaller lines may still fit, so
        // the loop goes on.
        if (byteOffset + bytes > kMaxLineChunkBytes)
        {
            // Too large for one chunk: nothing is drawn rather than a part.
            line->m_GeometryChunk = DynamicVBOChunk();
            line->m_CachedVertexCount = 0;
            continue;
        }
        LineJob& job = batch->lines[batch->count];
        new (&job) LineJob();
        LineMatrices(*line, worldToCamera, cameraToWorld, job);
        job.parameters = line->m_Parameters;
        job.points = line->m_Points;
        // Counts are taken before the jobs are scheduled, since a job may finish and release them
        // at once.
        job.parameters->AddRef();
        job.points->AddRef();
        job.closed = line->m_Loop;
        DynamicGeometryJobDescription& description = batch->descriptions[batch->count];
        description = DynamicGeometryJobDescription();
        description.vertexCount = uint32_t(vertices);
        description.vertexStride = kLineStride;
        ++batch->count;

        // Offsets follow the order of the descriptions: lines of 36 and 4 vertices start at bytes
        // 0 and 864.
        line->m_VertexOffset = uint32_t(byteOffset);
        byteOffset += bytes;
        line->m_CachedWorldToCamera = worldToCamera;
        line->m_CachedProjection = projection;
        line->m_CachedPositionCount = positions;
        line->m_CachedCullingMask = cullingMask;
        line->m_CachedVertexCount = uint32_t(vertices);
        built.push_back(line);
    }
    // No job will run, so nothing else would free the batch.
    if (batch->count == 0)
    {
        FreeLineJobBatch(batch);
        return;
    }
    DynamicVBOChunk chunk;
    // The batch belongs to the jobs from here on and may already be freed when the call returns.
    GetGfxDevice().ScheduleDynamicGeometryJobs(&BuildLineStripJob, &FreeLineJobBatch, nullptr, batch,
                                               batch->descriptions, int(batch->count), kPrimitiveTriangleStrip, &chunk);
    // The chunk is known only now, which is why the lines were gathered in their own array outside
    // the batch.
    for (LineRenderer* line : built)
        line->m_GeometryChunk = chunk;
}

// --- render nodes --------------------------------------------------------------------------------------

namespace
{
// A line node's custom data: the dynamic geometry it draws (read by the
// dynamic node draws), then the camera set-up it was built for.
struct LineNodeData
{
    // Stays first: customData points at the whole record, while the shared draw functions know
    // only this part.
    DynamicNodeGeometry geometry;
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    uint32_t positionCount = 0;
    uint32_t cullingMask = 0;
};

// One node: false when the item must wait for the main thread.
bool PrepareOne(RenderNodeBuildJob& job, const RenderNodeSourceItem& item, bool onMainThread)
{
    auto* line = static_cast<LineRenderer*>(static_cast<Renderer*>(item.renderer));
    // Nothing to draw counts as done, since waiting would not change it.
    if ((item.sceneFlags & kSceneNodePendingRemoval) != 0 || line->GetPositionCount() < 2)
        return true;
    // On the main thread a missing node is also final, as there is no later thread to hand it to.
    return line->AddAsRenderNode(job, item, onMainThread) != -1 || onMainThread;
}

bool IsLineItem(const RenderNodeSourceItem& item)
{
    return item.renderer != nullptr && item.renderer->GetRendererKind() == kLineRendererKind;
}
}  // namespace

// The base class makes the node; this adds the geometry. An index of -1 means no node.
int LineRenderer::AddAsRenderNode(RenderNodeBuildJob& job, const RenderNodeSourceItem& item, bool onMainThread)
{
    if (GetPositionCount() < 2)
        return -1;
    const int index = Renderer::AddAsRenderNode(job, item, onMainThread);
    if (index < 0)
        return -1;
    RenderNode& node = job.GetNodes()[index];
    auto* data = static_cast<LineNodeData*>(job.GetNodeMemory().Append(sizeof(LineNodeData)));
    if (data == nullptr)
        return index;  // no memory for the record: the node stays, drawing nothing
    new (data) LineNodeData();
    // Copied by value, so a node keeps its camera's geometry when the line is built again for
    // another camera. A line too large for a chunk arrives here with a count of 0.
    data->geometry.chunk = m_GeometryChunk;
    data->geometry.vertexFormat = static_cast<VertexFormat*>(s_LineVertexFormat.GetResolved());
    data->geometry.stride = kLineStride;
    data->geometry.vertexByteOffset = m_VertexOffset;
    data->geometry.vertexCount = m_CachedVertexCount;
    data->worldToCamera = m_CachedWorldToCamera;
    data->projection = m_CachedProjection;
    data->positionCount = m_CachedPositionCount;
    data->cullingMask = m_CachedCullingMask;
    node.customData = data;
    node.draw = &DynamicNodeDraw;
    node.drawBatch = &DynamicNodeDrawBatch;
    return index;
}

void PrepareLineRenderNodes(RenderNodeBuildJob& job, const RenderNodeSourceItem* items, uint32_t count)
{
    RenderNodeMaterialCacheScope materials;
    // Stops at the first item that is not a line, so only the leading run of lines is handled.
    for (uint32_t i = 0; i < count && IsLineItem(items[i]); ++i)
        PrepareOne(job, items[i], false);
}

int FlattenLineRenderNodes(RenderNodeBuildJob& job, const RenderNodeSourceItem* items, uint32_t count,
                           uint32_t outputIndex)
{
    job.outputIndex = outputIndex;
    int last = -1;
    for (uint32_t i = 0; i < count && IsLineItem(items[i]); ++i)
    {
        // A changed index shows that a node was written. Starting at 10 with three lines, the
        // second too short, nodes 10 and 11 are written and 11 is returned; without any node the
        // answer is -1.
        const uint32_t before = job.outputIndex;
        PrepareOne(job, items[i], true);
        if (job.outputIndex != before)
            last = int(job.outputIndex - 1);
    }
    return last;
}
