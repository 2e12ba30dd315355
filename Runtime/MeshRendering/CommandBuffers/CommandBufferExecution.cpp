// RenderingCommandBuffer::Execute: the interpreter of the command stream.
//
// Sections: the execution state and its start and end; the stream walk and
// the dispatch through the command table; target resolution helpers; the
// bodies of the commands, one per row of the table: the material draws,
// compute, render targets and textures, global values, device state.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/MemoryPools/PageAllocator.h"
#include "Runtime/GfxDevice/Buffers/DefaultVertexStreams.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/MeshRendering/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Mesh/MeshRenderingData.h"
#include "Runtime/MeshRendering/Renderer/Renderer.h"
#include "Runtime/MeshRendering/Renderer/RendererHooks.h"
#include "Runtime/ShadersMaterials/Compute/ComputeBuffer.h"
#include "Runtime/ShadersMaterials/Compute/ComputeShader.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Material/MaterialPropertySheets.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/Textures/CopyTexture.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"

namespace
{
// Transform types within this tolerance of unit or uniform scale count as such.
constexpr float kTransformTypeTolerance = 0.00001f;

// These are separate bits that ExecuteBlit combines, so a blit that sets the target and also binds
// the main texture passes 1 | 2 = 3.
constexpr std::uint32_t kCommandBlitSetRenderTarget = 1;
constexpr std::uint32_t kCommandBlitSetMainTexture = 2;

// The render texture of an object (a plain texture is not a render target).
RenderTexture* AsRenderTexture(Texture* texture)
{
    // The type is tested before the static_cast, so a texture of another kind becomes null here
    // and callers have to handle null even when a lookup succeeded.
    return texture != nullptr && texture->Is<RenderTexture>() ? static_cast<RenderTexture*>(texture) : nullptr;
}

// The format attribute makes the compiler check the arguments from the fourth on against the
// format string in the third, as it does for printf.
void ReportOnceFormatted(int mode, int instanceID, const char* format, ...) __attribute__((format(printf, 3, 4)));
void ReportOnceFormatted(int mode, int instanceID, const char* format, ...)
{
    // vsnprintf cuts a longer message at 1023 characters and still terminates it, so a long buffer
    // or material name cannot overrun the array.
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    // Buffers usually run again each frame, so a bad command is reported through the once-only
    // path instead of filling the log.
    ReportErrorOnce(message, mode, instanceID);
}

// The main-thread node build a DrawRenderer hands its renderer: the
// reserved node of the queue, side data from the execution's allocator.
class CommandBufferNodeBuild final : public RenderNodeBuildJob
{
public:
    // Both references must outlive the job. ExecuteDrawRenderer makes it on the stack around a
    // single AddAsRenderNode call and sets outputIndex before handing it over.
    CommandBufferNodeBuild(RenderNodeAppendQueue& queue, PageBlock& memory) : m_Queue(queue), m_Memory(memory) {}
    RenderNode* GetNodes() override { return m_Queue.GetRenderNodes(); }
    PageBlock& GetNodeMemory() override { return m_Memory; }
    void* GetTypeData(int) override { return nullptr; }
    // The main-thread fill never defers.
    void DeferRenderNode(const RenderNodeSourceItem&) override {}
    bool WantsLightProbes() const override { return true; }

private:
    RenderNodeAppendQueue& m_Queue;
    PageBlock& m_Memory;
};

// Where a global vector or matrix goes: an id tagged as a built-in of the
// kind (not -1, top two bits `tag`) names the device's built-in value of its
// low 30 bits, or nothing when that index is beyond the table; other ids go
// to the pass state's sheet.
enum class GlobalTarget
{
    Sheet,
    Builtin,
    None,
};
// Writes index only when the id carries the tag, so callers start it at 0 and use it only for
// Builtin. With a table of 5 entries, tag | 4 gives Builtin with index 4, tag | 5 gives None, and
// an id without the tag gives Sheet.
GlobalTarget ClassifyGlobal(std::int32_t propertyID, std::uint32_t tag, int count, std::uint32_t& index)
{
    const std::uint32_t id = std::uint32_t(propertyID);
    // -1 is tested on its own because all its bits are set, so its top two bits could otherwise be
    // taken for a tag.
    if (propertyID == -1 || (id & kBuiltinTagMask) != tag)
        return GlobalTarget::Sheet;
    index = id & ~kBuiltinTagMask;
    return index < std::uint32_t(count) ? GlobalTarget::Builtin : GlobalTarget::None;
}

// A node that will not draw: nothing for the queue's clean-up to call or drop.
void ClearReservedNode(RenderNode& node)
{
    node.cleanup = nullptr;
    node.settings.sharedGeometry = nullptr;
    node.materialCount = 0;
}

FastPropertyName& MainTexName()
{
    // A function-local static is built on first use, so the name is not looked up during static
    // initialisation, when the name table might not exist yet.
    static FastPropertyName s_Name("_MainTex");
    return s_Name;
}
FastPropertyName& ObjectToWorldArrayName()
{
    static FastPropertyName s_Name("ombra_ObjectToWorldArray");
    return s_Name;
}
}  // namespace

// --- Execution state -------------------------------------------------------------------------------

class CommandBufferExecution
{
public:
    // One object serves one run: it holds references to the buffer, pass state and queue and
    // starts with fresh saved state, so the same buffer can be executed again with nothing carried
    // over in this object.
    CommandBufferExecution(RenderingCommandBuffer& buffer, ShaderPassState& state, RenderNodeAppendQueue& queue)
        : m_Buffer(buffer), m_State(state), m_Queue(queue), m_Device(GetGfxDevice())
    {
    }

    void Run();

private:
    void Begin();
    void End();

    // The elements after a row's record (none for the rows without an
    // array): `size` bytes, already checked against the stream.
    struct TrailingElements
    {
        // Points into the command stream itself, not at a copy, so it is good only while the body
        // runs and the stream is unchanged.
        const std::uint8_t* bytes;
        // Counts bytes, not elements: an array of 3 four-byte elements has size 12.
        std::uint32_t size;
    };
    // One decoder per command, by id: reads the row's record and calls its body.
    using Decoder = void (*)(CommandBufferExecution& execution, const std::uint8_t* payload, TrailingElements trailing);
    // The body is a template argument, so each command gets its own plain function with the
    // Decoder signature and the table can hold them all as ordinary function pointers.
    template <class Record, void (CommandBufferExecution::*Body)(const Record&, TrailingElements)>
    static void Decode(CommandBufferExecution& execution, const std::uint8_t* payload, TrailingElements trailing);
    static Decoder FindDecoder(std::uint32_t id);

    // Reads a payload record (the stream is 4- or 8-aligned; a copy keeps
    // the reads free of alignment and aliasing assumptions).
    template <class T>
    static T Read(const std::uint8_t* payload)
    {
        // The copy works on raw bytes, so a record type has to be trivially copyable: no owning
        // members, only values, ids and offsets.
        T value;
        std::memcpy(&value, payload, sizeof(T));
        return value;
    }

    // Resolution with a preset taken from the reference's instance id.
    bool ResolveTexture(const RenderTargetRef& ref, const char* commandName, Texture*& texture);
    // Returns whether the reference was resolved, which is not the same as having a texture: a
    // true result can still leave the output null.
    bool ResolveRenderTexture(const RenderTargetRef& ref, const char* commandName, RenderTexture*& texture);

    // The material draws.
    // The next reserved node. A stream with more node-taking commands than
    // its count says gets further nodes appended rather than writing past
    // the queue.
    std::uint32_t TakeReservedNode()
    {
        if (m_NextNode >= m_Queue.GetRenderNodeCount())
            return m_Queue.AppendRenderNodes(1);
        return m_NextNode++;
    }
    // Looks the node up by index on each call. Hold the index rather than the reference across
    // anything that can append to the queue, since appending may move the array.
    RenderNode& Node(std::uint32_t index) { return m_Queue.GetRenderNodes()[index]; }
    // Applies one pass of the material, or all of them for pass -1, and calls drawPass with the
    // channels of each pass that was applied. An extraKeyword of -1 adds no keyword.
    template <class DrawPass>
    void DrawMaterialPasses(Material& material, int pass, const char* commandName, int extraKeyword,
                            DrawPass&& drawPass);
    // Fills the reserved node with a mesh record from the node memory. Null means the record could
    // not be allocated, and the node is then already cleared, so callers can simply return.
    MeshRenderingData* PrepareMeshNode(Mesh& mesh, std::uint32_t nodeIndex);
    // The linear sub-allocator over the queue's blocks; its first block is
    // taken by the first draw that needs one, so a buffer without mesh draws
    // takes none.
    PageBlock& NodeMemory()
    {
        // A null allocator marks the block as not yet initialised, so Init runs once per execution
        // and later draws continue in the same block.
        if (m_NodeMemory.m_Allocator == nullptr)
            m_NodeMemory.Init(&m_Queue.GetNodeAllocator());
        return m_NodeMemory;
    }
    // The result may be null, so draws test it before use; only DrawMeshInstanced cannot go on
    // without a sheet.
    ShaderPropertySheet* PerDrawSheet(std::int32_t index) const { return m_Buffer.GetPerDrawSheet(index); }

    // What the two procedural draws share; `draw` issues the draw itself.
    void DrawProcedural(const Matrix4x4f& matrix, std::int32_t materialID, std::int32_t pass, std::int32_t sheet,
                        const char* commandName, const auto& draw);
    ComputeShader* FindComputeShader(std::int32_t id, const char* commandName);
    // What the three global-array rows share; `kind` is 0 float, 1 vector, 2 matrix.
    void SetGlobalArray(const SetGlobalArrayCommand& command, int kind, TrailingElements trailing);
    void UpdateClipPlanes();

    // The bodies, one per row of OMBRA_COMMAND_BUFFER_COMMANDS.
#define OMBRA_COMMAND_BODY(id, name, ...) void Execute##name(const name##Command& command, TrailingElements trailing);
    // Declares one body for each table row. FindDecoder takes the address of each of them, so a
    // row added to the table without a definition here fails at link time instead of being skipped
    // at run time.
    OMBRA_COMMAND_BUFFER_COMMANDS(OMBRA_COMMAND_BODY)
#undef OMBRA_COMMAND_BODY

    RenderingCommandBuffer& m_Buffer;
    ShaderPassState& m_State;
    RenderNodeAppendQueue& m_Queue;
    GfxDevice& m_Device;

    // Saved at the start, put back at the end.
    float m_DepthBias = 0.0f;
    float m_SlopeDepthBias = 0.0f;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    // The number of valid entries in the two colour arrays below, which End hands back to
    // SetActiveSurfaces.
    int m_ColorCount = 0;
    RenderSurfaceBase* m_Colors[kMaxCommandColorTargets] = {};
    RenderSurfaceBase* m_Depth = nullptr;
    RenderTexture* m_ColorTextures[kMaxCommandColorTargets] = {};
    int m_CubeFace = 0;
    bool m_StencilFlag = true;

    // The next node to hand out. Begin sets it to the start of the block it appends to the queue.
    std::uint32_t m_NextNode = 0;
    PageBlock m_NodeMemory;
    // Set by the commands that change the render target, so a buffer that leaves targets alone
    // does not make End bind them again.
    bool m_TargetsChanged = false;
    // The texture whose sampling End must reset, or null when no SetShadowmapSampling command took
    // effect.
    RenderTexture* m_ShadowMap = nullptr;
    int m_ShadowMapFilterMode = 0;
};

void RenderingCommandBuffer::Execute(ShaderPassState& state, RenderNodeAppendQueue& queue)
{
    // An empty stream returns before Begin, so no nodes are appended and no device state is read
    // or rewritten.
    if (m_Stream.empty())
        return;
    CommandBufferExecution execution(*this, state, queue);
    execution.Run();
}

void CommandBufferExecution::Begin()
{
    // ExecuteGetTempRT appends through this pointer, so it has to be set before the walk starts.
    m_Buffer.m_ActiveTempRTs = &m_Buffer.m_OwnTempRTs;

    RendererHooks* hooks = g_RendererHooks.Get();
    Camera* camera = hooks != nullptr ? hooks->GetCurrentCamera() : nullptr;
    // Built-in targets are looked up once, before any command runs. Without hooks or a current
    // camera each entry is set to null, which also clears what an earlier run left. The current
    // active target is therefore the one bound at the start; ExecuteBlit asks for the live one
    // itself when it is the source.
    for (int type = 0; type < kBuiltinTargetCount; ++type)
    {
        RenderTexture* texture = nullptr;
        if (camera != nullptr)
            texture = type == kBuiltinTargetCurrentActive ? RenderTexture::GetActive(0)
                                                          : hooks->GetBuiltinRenderTexture(*camera, type);
        m_Buffer.m_BuiltinTextures[type] = texture;
    }

    m_Device.GetGlobalDepthBias(m_DepthBias, m_SlopeDepthBias);
    m_World = m_Device.GetWorldMatrix();
    m_View = m_Device.GetViewMatrix();
    m_Projection = m_Device.GetProjectionMatrix();
    // The clamp keeps the count within the fixed arrays, both for the loop below and for End.
    m_ColorCount = std::clamp(m_Device.GetActiveRenderSurfaces(m_Colors, &m_Depth), 0, kMaxCommandColorTargets);
    for (int i = 0; i < m_ColorCount; ++i)
        m_ColorTextures[i] = RenderTexture::GetActive(i);
    m_CubeFace = m_Device.GetActiveCubeFace();

    m_StencilFlag = m_State.setStencilState;
    // Turned on for the whole run whatever the caller had; End puts the caller's value back.
    m_State.setStencilState = true;

    // Every node-taking command consumes the next reserved node, drawn or not.
    m_NextNode = m_Buffer.m_RenderNodeCount != 0 ? m_Queue.AppendRenderNodes(m_Buffer.m_RenderNodeCount)
                                                 : m_Queue.GetRenderNodeCount();
}

void CommandBufferExecution::End()
{
    // Runs after the walk however it finished, including on a malformed stream, so the caller gets
    // its state back even when only some commands ran. Global properties and keywords set by
    // commands are not undone here.
    if (m_ShadowMap != nullptr)
    {
        m_ShadowMap->SetShadowSamplingMode(0);
        m_ShadowMap->SetFilterMode(m_ShadowMapFilterMode);
    }
    // The surfaces saved by Begin are bound again only when a command changed the targets.
    if (m_TargetsChanged)
        RenderTexture::SetActiveSurfaces(m_ColorCount, m_Colors, m_Depth, m_ColorTextures[0], 0, m_CubeFace, 0, 0);
    m_State.setStencilState = m_StencilFlag;
    m_Device.SetGlobalDepthBias(m_DepthBias, m_SlopeDepthBias);
    // Projection goes before view, the same order as in ExecuteSetCameraMatrices.
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    // Comes last so that the hooks see the restored matrices and not those a command had set.
    UpdateClipPlanes();
}

void CommandBufferExecution::UpdateClipPlanes()
{
    if (RendererHooks* hooks = g_RendererHooks.Get())
        hooks->UpdateDeviceClipPlanes();
}

// --- The stream walk ---------------------------------------------------------------------------------

void CommandBufferExecution::Run()
{
    // Has to come before the first command: it saves what End restores and appends the nodes that
    // the draws take.
    Begin();
    const CommandStream& stream = m_Buffer.m_Stream;
    // The pointer and size are read once, so nothing that runs during the walk may record into
    // this same buffer: the stream could move or grow underneath it.
    const std::uint8_t* bytes = stream.data();
    const std::size_t used = stream.size();
    std::size_t position = 0;
    std::uint32_t previous = kNoPreviousRenderCommand;
    // The end is tested before aligning, so a stream whose last command ends at an odd offset, say
    // 41 of 41 bytes, finishes normally and is not read as a broken command at 44.
    while (position < used)
    {
        // Trailing arrays may end at any byte, so the start of the next command is rounded up
        // here. A command ending at 41 is followed by an id at 44.
        position = AlignStreamOffset(position, 4);
        // A command that does not fit the used size counts as an unknown one:
        // its id (as far as it is there) is reported and the walk stops.
        std::uint32_t id = 0xFFFFFFFFu;
        // The four id bytes have to fit before they are read. If they do not, the id stays
        // 0xFFFFFFFF and the report prints it as -1.
        bool valid = position + 4 <= used;
        if (valid)
        {
            std::memcpy(&id, bytes + position, 4);
            valid = id < kRenderCommandCount;
        }
        std::size_t payload = 0;
        std::uint32_t extraBytes = 0;
        if (valid)
        {
            const RenderCommandInfo& info = kRenderCommandInfo[id];
            // The record has its own alignment, so there may be padding after the id. With the id
            // at 8 and an alignment of 8, the record starts at 16 and not at 12; with an alignment
            // of 4 it starts at 12.
            payload = AlignStreamOffset(position + 4, info.payloadAlignment);
            valid = payload + info.payloadSize <= used;
            // Only rows with an array have a count, and its offset is relative to the record. The
            // record is known to fit by now, so the count can be read.
            if (valid && info.countOffset >= 0)
            {
                std::int32_t count = 0;
                std::memcpy(&count, bytes + payload + info.countOffset, 4);
                // The product is taken in 64 bits so that a large count cannot wrap to a small
                // size and pass the check. A count of -1 with 16-byte elements becomes 4294967295
                // * 16 = 68719476720, and the sign test on the next line rejects it.
                const std::uint64_t extra = std::uint64_t(std::uint32_t(count)) * info.elementSize;
                valid = count >= 0 && payload + info.payloadSize + extra <= used;
                extraBytes = valid ? std::uint32_t(extra) : 0;
            }
        }
        if (!valid)
        {
            ReportOnceFormatted(kModeScriptingError, 0,
                                "Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", int(id),
                                int(previous), m_Buffer.m_Name.c_str());
            // Without a valid record size there is no way to find the next command, so the walk
            // has to stop. Commands that already ran keep their effect, and End still follows.
            break;
        }
        const std::uint8_t* record = bytes + payload;
        const std::uint32_t recordSize = kRenderCommandInfo[id].payloadSize;
        // Moves past the record and its elements before the body runs, so a body that returns
        // early cannot put the walk out of step.
        position = payload + recordSize + extraBytes;
        FindDecoder(id)(*this, record, TrailingElements{record + recordSize, extraBytes});
        previous = id;
    }
    End();
}

// --- Dispatch ----------------------------------------------------------------------------------------

template <class Record, void (CommandBufferExecution::*Body)(const Record&, CommandBufferExecution::TrailingElements)>
void CommandBufferExecution::Decode(CommandBufferExecution& execution, const std::uint8_t* payload,
                                    TrailingElements trailing)
{
    (execution.*Body)(Read<Record>(payload), trailing);
}

CommandBufferExecution::Decoder CommandBufferExecution::FindDecoder(std::uint32_t id)
{
    // Built once from the command table, in id order (the format checks that
    // the rows' ids are their indices); the walk only asks for known ids.
    static constexpr Decoder kDecoders[kRenderCommandCount] = {
#define OMBRA_COMMAND_DECODER(id, name, ...) &Decode<name##Command, &CommandBufferExecution::Execute##name>,
        OMBRA_COMMAND_BUFFER_COMMANDS(OMBRA_COMMAND_DECODER)
#undef OMBRA_COMMAND_DECODER
    };
    // Indexes without a check, because Run has already rejected ids of kRenderCommandCount and
    // above.
    return kDecoders[id];
}

// --- Target resolution ---------------------------------------------------------------------------------

bool CommandBufferExecution::ResolveTexture(const RenderTargetRef& ref, const char* commandName, Texture*& texture)
{
    // The object found by id goes in as a preset, and GetTextureFromRef decides from the type and
    // property id whether to keep or replace it.
    texture = InstanceIDToObjectOfType<Texture>(ref.instanceID);
    return m_Buffer.GetTextureFromRef(ref.type, ref.propertyID, commandName, texture);
}

bool CommandBufferExecution::ResolveRenderTexture(const RenderTargetRef& ref, const char* commandName,
                                                  RenderTexture*& texture)
{
    // Looked up as a RenderTexture, so an id naming another kind of texture starts as null. The
    // result is filtered again below because the reference may resolve to a plain texture.
    Texture* resolved = InstanceIDToObjectOfType<RenderTexture>(ref.instanceID);
    const bool found = m_Buffer.GetTextureFromRef(ref.type, ref.propertyID, commandName, resolved);
    texture = AsRenderTexture(resolved);
    return found;
}

// --- Material draws --------------------------------------------------------------------------------------

template <class DrawPass>
void CommandBufferExecution::DrawMaterialPasses(Material& material, int pass, const char* commandName, int extraKeyword,
                                                DrawPass&& drawPass)
{
    Shader* shader = material.GetShader();
    // The data comes through the buffer, which holds on to it until its frame resources are
    // released.
    SharedMaterialData* data = m_Buffer.AcquireMaterialData(&material);
    const ShaderLab::RuntimeShader* form = shader != nullptr ? shader->GetShaderLabShader() : nullptr;
    // Nothing has been changed in the pass state yet, so a material without data, shader or
    // subshaders can simply be skipped.
    if (data == nullptr || form == nullptr || form->GetSubShaderCount() == 0)
        return;
    // Keeps the active index inside the subshader list: with 2 subshaders, -1 becomes 0 and 5
    // becomes 1.
    const int subShaderIndex = std::clamp(shader->GetActiveSubShaderIndex(), 0, form->GetSubShaderCount() - 1);
    const ShaderLab::SubShader& subShader = form->GetSubShader(subShaderIndex);
    const int count = subShader.GetPassCount();
    // -1 is the one negative value allowed. With 3 passes the accepted values are -1 to 2, and 3
    // is reported and draws nothing.
    if (pass < -1 || pass >= count)
    {
        ReportOnceFormatted(kModeScriptingError, 0, "RenderingCommandBuffer: invalid pass index %i in %s", pass,
                            commandName);
        return;
    }
    // A full copy is kept because the material's keywords are merged in below. Taking them out one
    // by one would also turn off those that were enabled before.
    const ShaderKeywordSet saved = m_State.keywords;
    m_State.keywords |= data->m_KeywordSet;
    if (extraKeyword >= 0)
        m_State.keywords.Enable(extraKeyword);
    // Both cases become one half-open range: with 3 passes, -1 gives 0 to 3 and runs them all,
    // while 1 gives 1 to 2 and runs only pass 1.
    const int first = pass == -1 ? 0 : pass;
    const int end = pass == -1 ? count : pass + 1;
    for (int p = first; p < end; ++p)
    {
        // Applying the pass yields the vertex channels it needs. -1 means there is nothing to draw
        // for this pass, and the loop goes on to the next one.
        const int channels =
            subShader.GetPass(p)->ApplyPass(data->m_StateKey, &data->m_Properties, m_State, shader, p, nullptr);
        if (channels != -1)
            drawPass(std::uint32_t(channels));
    }
    // Restored after the last pass so that one material's keywords do not leak into the next
    // command. Keywords set earlier by a SetKeyword command are part of the saved copy and stay.
    m_State.keywords = saved;
}

MeshRenderingData* CommandBufferExecution::PrepareMeshNode(Mesh& mesh, std::uint32_t nodeIndex)
{
    // Pending vertex or index changes are uploaded first, so the record set up below refers to
    // current buffers.
    if ((mesh.GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
        mesh.CreateMesh();
    void* memory = NodeMemory().Append(sizeof(MeshRenderingData));
    RenderNode& node = Node(nodeIndex);
    // Cleared before the allocation is checked, so on failure the queue finds a node with no
    // cleanup to call and no geometry to drop.
    ClearReservedNode(node);
    if (memory == nullptr)
        return nullptr;
    // Placement new into the node memory: nothing deletes the record here, and the node's cleanup
    // function is set only once the record is initialised.
    auto* record = new (memory) MeshRenderingData();
    record->Init(&mesh.GetSharedMeshData(), &mesh.GetSharedRenderingData(), nullptr, nullptr, 0);
    node.customData = record;
    node.cleanup = &MeshNodeCleanup;
    return record;
}

void CommandBufferExecution::ExecuteDrawRenderer(const DrawRendererCommand& command, TrailingElements)
{
    // The node is taken before the objects are looked up, so a missing renderer or material still
    // uses up its slot and later draws keep theirs.
    const std::uint32_t reserved = TakeReservedNode();
    Renderer* renderer = InstanceIDToObjectOfType<Renderer>(command.rendererID);
    Material* material = InstanceIDToObjectOfType<Material>(command.materialID);
    if (renderer == nullptr || material == nullptr)
    {
        ClearReservedNode(Node(reserved));
        return;
    }
    // Refreshed first because AddAsRenderNode fills the node whose world matrix is sent to the
    // device below.
    renderer->UpdateTransformInfo();
    renderer->InvokeVisibilityCallbacks();
    CommandBufferNodeBuild build(m_Queue, NodeMemory());
    build.outputIndex = reserved;
    const RenderNodeSourceItem item{renderer, 0, 0.0f};
    const int written = renderer->AddAsRenderNode(build, item, true);
    if (written < 0)
    {
        ClearReservedNode(Node(reserved));
        return;
    }
    // The renderer answers with the node it wrote, and the draw uses that index rather than
    // assuming it is the reserved one.
    const std::uint32_t nodeIndex = std::uint32_t(written);
    const RenderNode& node = Node(nodeIndex);
    SetWorldMatrixWithWinding(node.worldMatrix, node.transformType);
    int subMesh = command.subMesh;
    // A submesh beyond the end falls back to the last one, and the renderer's first submesh is
    // added afterwards. With 2 submeshes starting at 4, a request for 5 becomes 1 and then draws
    // submesh 5. A count of 0 skips the limit.
    if (node.settings.subMeshCount != 0 && subMesh >= node.settings.subMeshCount)
        subMesh = node.settings.subMeshCount - 1;
    subMesh += node.settings.firstSubMesh;
    DrawMaterialPasses(*material, command.pass, "DrawRenderer", -1, [&](std::uint32_t channels) {
        // The node array is fetched again for each pass instead of being kept from before the pass
        // was applied.
        const RenderNode* nodes = m_Queue.GetRenderNodes();
        if (nodes[nodeIndex].draw == nullptr)
            return;
        RenderNodeDrawArgs args;
        args.channels = channels;
        nodes[nodeIndex].draw(nodes, nodeIndex, subMesh, args);
    });
}

void CommandBufferExecution::ExecuteDrawMesh(const DrawMeshCommand& command, TrailingElements)
{
    const std::uint32_t reserved = TakeReservedNode();
    Mesh* mesh = InstanceIDToObjectOfType<Mesh>(command.meshID);
    Material* material = InstanceIDToObjectOfType<Material>(command.materialID);
    if (mesh == nullptr || material == nullptr)
    {
        ClearReservedNode(Node(reserved));
        return;
    }
    if (PrepareMeshNode(*mesh, reserved) == nullptr)
        return;
    ShaderPropertySheet* sheet = PerDrawSheet(command.sheet);
    // The scale type is worked out from the recorded matrix, as a bare mesh has no renderer that
    // would supply it.
    SetWorldMatrixWithWinding(command.matrix, command.matrix.ClassifyScale(kTransformTypeTolerance));
    DrawMaterialPasses(*material, command.pass, "DrawMesh", -1, [&](std::uint32_t channels) {
        // Sent inside the callback, so it follows ApplyPass on each pass and the per-draw values
        // land on top of those the pass applied.
        if (sheet != nullptr)
            m_Device.SetShaderPropertiesShared(*sheet);
        RenderNodeDrawArgs args;
        args.channels = channels;
        MeshNodeDraw(m_Queue.GetRenderNodes(), reserved, command.subMesh, args);
    });
}

// Takes no reserved node, since there is no mesh to keep alive for the queue. A missing material
// skips the draw without a report.
void CommandBufferExecution::DrawProcedural(const Matrix4x4f& matrix, std::int32_t materialID, std::int32_t pass,
                                            std::int32_t sheetIndex, const char* commandName, const auto& draw)
{
    Material* material = InstanceIDToObjectOfType<Material>(materialID);
    if (material == nullptr)
        return;
    // The transform type is fixed here and not derived from the matrix, unlike in ExecuteDrawMesh.
    SetWorldMatrixWithWinding(matrix, kUniformScaleTransform);
    ShaderPropertySheet* sheet = PerDrawSheet(sheetIndex);
    DrawMaterialPasses(*material, pass, commandName, -1, [&](std::uint32_t) {
        if (sheet != nullptr)
            m_Device.SetShaderPropertiesShared(*sheet);
        draw();
    });
}

void CommandBufferExecution::ExecuteDrawProcedural(const DrawProceduralCommand& command, TrailingElements)
{
    // The commands' own draw calls need the leading ::, because inside the class the plain name
    // would find the member function instead of the global one.
    DrawProcedural(command.matrix, command.materialID, command.pass, command.sheet, "DrawProcedural", [&] {
        ::DrawProcedural(GfxPrimitiveType(command.topology), command.vertexCount, command.instanceCount);
    });
}

void CommandBufferExecution::ExecuteDrawProceduralIndirect(const DrawProceduralIndirectCommand& command,
                                                           TrailingElements)
{
    // The vertex and instance counts are not in the command; the device reads them from the
    // argument buffer at the given byte offset.
    DrawProcedural(command.matrix, command.materialID, command.pass, command.sheet, "DrawProceduralIndirect", [&] {
        ::DrawProceduralIndirect(GfxPrimitiveType(command.topology), command.argsBuffer,
                                 std::uint32_t(command.argsOffset));
    });
}

void CommandBufferExecution::ExecuteDrawMeshInstanced(const DrawMeshInstancedCommand& command, TrailingElements)
{
    const std::uint32_t reserved = TakeReservedNode();
    Mesh* mesh = InstanceIDToObjectOfType<Mesh>(command.meshID);
    Material* material = InstanceIDToObjectOfType<Material>(command.materialID);
    ShaderPropertySheet* sheet = PerDrawSheet(command.sheet);
    // The sheet is required here, unlike in the other mesh draws, because the instance matrices
    // and their number come from it.
    if (mesh == nullptr || material == nullptr || sheet == nullptr)
    {
        ClearReservedNode(Node(reserved));
        return;
    }
    // The draw turns on the instancing keyword, so a material that does not enable those variants
    // is reported by name and skipped.
    if (!material->GetEnableInstancingVariants())
    {
        ReportOnceFormatted(kModeScriptingError, material->GetInstanceID(),
                            "CommandBuffer: material '%s' cannot be used with DrawMeshInstanced because it doesn't "
                            "enable instancing.",
                            material->GetName());
        ClearReservedNode(Node(reserved));
        return;
    }
    if (PrepareMeshNode(*mesh, reserved) == nullptr)
        return;
    // The instances are the elements of the sheet's object-to-world array;
    // the instanced variant reads them (and the inverse and base-id values
    // beside them) from the sheet.
    int instanceCount = 0;
    sheet->GetPropertyData(ObjectToWorldArrayName().index, kShaderPropertyMatrix, kShaderPropertyMaxArraySize,
                           &instanceCount);
    // An absent or empty matrix array means no instances. The node is already prepared at this
    // point and keeps its record for the queue's clean-up.
    if (instanceCount <= 0)
        return;
    // The keyword is on only for the passes of this draw; DrawMaterialPasses puts the earlier set
    // back.
    DrawMaterialPasses(*material, command.pass, "DrawMeshInstanced", kKeywordInstancingOn, [&](std::uint32_t channels) {
        m_Device.SetShaderPropertiesShared(*sheet);
        RenderNodeDrawArgs args;
        args.channels = channels;
        args.instanceCount = instanceCount;
        MeshNodeDraw(m_Queue.GetRenderNodes(), reserved, command.subMesh, args);
    });
}

void CommandBufferExecution::ExecuteDrawMeshInstancedIndirect(const DrawMeshInstancedIndirectCommand& command,
                                                              TrailingElements)
{
    const std::uint32_t reserved = TakeReservedNode();
    Mesh* mesh = InstanceIDToObjectOfType<Mesh>(command.meshID);
    Material* material = InstanceIDToObjectOfType<Material>(command.materialID);
    if (mesh == nullptr || material == nullptr)
    {
        ClearReservedNode(Node(reserved));
        return;
    }
    // The record is kept in a variable because the callback asks it for buffers directly instead
    // of drawing through MeshNodeDraw.
    MeshRenderingData* record = PrepareMeshNode(*mesh, reserved);
    if (record == nullptr)
        return;
    ShaderPropertySheet* sheet = PerDrawSheet(command.sheet);
    DrawMaterialPasses(*material, command.pass, "DrawMeshInstancedIndirect", kKeywordProceduralInstancingOn,
                       [&](std::uint32_t channels) {
                           // Looked up for each pass because the vertex streams depend on the
                           // channels that pass needs. If the submesh has no draw for them, only
                           // that pass is skipped.
                           MeshBuffers buffers;
                           DrawBuffersRange range;
                           if (!record->GetSubMeshDraw(channels, command.subMesh, buffers, range))
                               return;
                           if (sheet != nullptr)
                               m_Device.SetShaderPropertiesShared(*sheet);
                           m_Device.DrawBuffersIndirect(buffers.indexBuffer, buffers.vertexStreams,
                                                        buffers.vertexStreamCount, buffers.vertexDeclaration,
                                                        range.topology, command.argsBuffer, command.argsOffset,
                                                        DeclaredChannels(buffers));
                       });
}

// --- Compute -----------------------------------------------------------------------------------------------

ComputeShader* CommandBufferExecution::FindComputeShader(std::int32_t id, const char* commandName)
{
    // A miss is reported once with the command and buffer names and returned as null, so callers
    // only have to skip their work.
    ComputeShader* shader = ComputeShader::FindByInstanceID(id);
    if (shader == nullptr)
        ReportOnceFormatted(kModeScriptingError, 0, "CommandBuffer: no compute shader %d in %s of %s", int(id),
                            commandName, m_Buffer.m_Name.c_str());
    return shader;
}

void CommandBufferExecution::ExecuteSetComputeParamBytes(const SetComputeParamBytesCommand& command,
                                                         TrailingElements trailing)
{
    // The value is the raw trailing bytes, and its length is the byte size the walk has checked
    // against the stream.
    if (ComputeShader* shader = FindComputeShader(command.shaderID, "SetComputeParamBytes"))
        shader->SetValue(command.propertyID, trailing.bytes, trailing.size);
}

void CommandBufferExecution::ExecuteSetComputeTextureParam(const SetComputeTextureParamCommand& command,
                                                           TrailingElements)
{
    ComputeShader* shader = FindComputeShader(command.shaderID, "SetComputeTextureParam");
    if (shader == nullptr)
        return;
    // An object found by id wins, and the reference type is consulted only without one. If neither
    // gives a texture, the kernel keeps whatever was bound before.
    Texture* texture = InstanceIDToObjectOfType<Texture>(command.texture.instanceID);
    if (texture == nullptr && !m_Buffer.GetTextureFromRef(command.texture.type, command.texture.propertyID,
                                                          "SetComputeTextureParam", texture))
        texture = nullptr;
    if (texture != nullptr)
        shader->SetTexture(command.kernel, command.propertyID, texture->GetTextureID(), texture->GetDimension());
}

void CommandBufferExecution::ExecuteSetComputeBufferParam(const SetComputeBufferParamCommand& command, TrailingElements)
{
    if (ComputeShader* shader = FindComputeShader(command.shaderID, "SetComputeBufferParam"))
        shader->SetBuffer(command.kernel, command.propertyID, command.buffer);
}

void CommandBufferExecution::ExecuteDispatchCompute(const DispatchComputeCommand& command, TrailingElements)
{
    ComputeShader* shader = FindComputeShader(command.shaderID, "DispatchCompute");
    if (shader == nullptr)
        return;
    // A non-zero argument buffer selects the indirect form, and the recorded group counts are then
    // ignored. Zero means the three counts are used as they are.
    if (command.argsBuffer != 0)
        shader->DispatchIndirect(command.kernel, command.argsBuffer, std::uint32_t(command.argsOffset));
    else
        shader->Dispatch(command.kernel, command.groupsX, command.groupsY, command.groupsZ);
}

void CommandBufferExecution::ExecuteCopyBufferCounter(const CopyBufferCounterCommand& command, TrailingElements)
{
    // Addresses the recorder's owner keeps alive; no recorder of this
    // engine writes this command (a future one stores instance ids).
    ComputeBuffer::CopyCount(reinterpret_cast<const ComputeBuffer*>(command.source),
                             reinterpret_cast<const ComputeBuffer*>(command.destination),
                             std::uint32_t(command.destinationOffset));
}

// --- Render targets and textures ----------------------------------------------------------------------------

void CommandBufferExecution::ExecuteSetRenderTarget(const SetRenderTargetCommand& command, TrailingElements)
{
    RenderTexture* texture = nullptr;
    // A reference that cannot be resolved leaves the current target bound. One that resolves to no
    // render texture goes on as null to SetActive.
    if (!ResolveRenderTexture(command.target, "SetRenderTarget", texture))
        return;
    RenderTexture::SetActive(texture, command.mipLevel, command.cubeFace, command.depthSlice, 0);
    m_TargetsChanged = true;
}

void CommandBufferExecution::ExecuteSetRenderTargetMulti(const SetRenderTargetMultiCommand& command, TrailingElements)
{
    // The count indexes fixed arrays both here and in the command, so it is checked before the
    // loop; outside 1 to kMaxCommandColorTargets the command does nothing.
    if (command.colorCount < 1 || command.colorCount > kMaxCommandColorTargets)
        return;
    RenderSurfaceBase* colors[kMaxCommandColorTargets] = {};
    RenderTexture* textures[kMaxCommandColorTargets] = {};
    for (int i = 0; i < command.colorCount; ++i)
    {
        const RenderTargetRef ref{command.instanceIDs[i], command.types[i], command.propertyIDs[i]};
        // Targets are bound only after all references have resolved, so a single bad colour or
        // depth reference leaves the previous set in place and not half replaced.
        if (!ResolveRenderTexture(ref, "SetRenderTarget color buffer", textures[i]))
            return;
        // A slot without a render texture, or with one that cannot be created, uses the back
        // buffer's surface instead. The depth target below follows the same rule.
        if (textures[i] != nullptr && textures[i]->Create())
            colors[i] = textures[i]->GetColorSurface();
        else
            colors[i] = m_Device.GetBackBufferColorSurface().object;
    }
    RenderTexture* depthTexture = nullptr;
    if (!ResolveRenderTexture(command.depth, "SetRenderTarget depth buffer", depthTexture))
        return;
    RenderSurfaceBase* depth = depthTexture != nullptr && depthTexture->Create()
                                   ? depthTexture->GetDepthSurface()
                                   : m_Device.GetBackBufferDepthSurface().object;
    RenderTexture::SetActiveSurfaces(command.colorCount, colors, depth, textures[0], command.mipLevel, command.cubeFace,
                                     command.depthSlice, 0);
    m_TargetsChanged = true;
}

void CommandBufferExecution::ExecuteSetViewport(const SetViewportCommand& command, TrailingElements)
{
    m_Device.SetViewport(RectInt{command.x, command.y, command.width, command.height});
}

void CommandBufferExecution::ExecuteCopyTexture(const CopyTextureCommand& command, TrailingElements)
{
    Texture* source = nullptr;
    Texture* destination = nullptr;
    // Both ends are resolved before anything is copied, and a failed source means the destination
    // is not looked up.
    if (!ResolveTexture(command.source, "Copy source", source) ||
        !ResolveTexture(command.destination, "Copy destination", destination))
        return;
    // The mode decides which recorded fields count: whole ignores them all, element uses the
    // element indices, and only region uses offsets and size. An unknown mode copies nothing.
    switch (command.mode)
    {
    case kCopyTextureWhole: ::CopyTexture(source, destination); break;
    case kCopyTextureElement:
        CopyTextureElement(source, command.sourceElement, destination, command.destinationElement);
        break;
    case kCopyTextureElementMip:
        CopyTextureElementMip(source, command.sourceElement, command.sourceMip, destination, command.destinationElement,
                              command.destinationMip);
        break;
    case kCopyTextureRegion:
        CopyTextureRegion(source, command.sourceElement, command.sourceMip, command.sourceX, command.sourceY,
                          command.width, command.height, destination, command.destinationElement,
                          command.destinationMip, command.destinationX, command.destinationY);
        break;
    default: break;
    }
}

void CommandBufferExecution::ExecuteBlit(const BlitCommand& command, TrailingElements)
{
    // The id is tried first and the reference second. The current active target is left out of
    // that lookup and filled in further down, after the flags are settled.
    Texture* source = InstanceIDToObjectOfType<Texture>(command.source.instanceID);
    if (source == nullptr && command.source.type != kBuiltinTargetCurrentActive &&
        !m_Buffer.GetTextureFromRef(command.source.type, command.source.propertyID, "Blit source", source))
        source = nullptr;
    Material* material = InstanceIDToObjectOfType<Material>(command.materialID);
    std::uint32_t flags = kCommandBlitSetRenderTarget;
    // The main texture is bound only if the material has that property, so blits with materials
    // that take no source are left alone.
    if (source != nullptr && material != nullptr && material->HasProperty(MainTexName().index))
        flags |= kCommandBlitSetMainTexture;
    SharedMaterialData* data = m_Buffer.AcquireMaterialData(material);
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    // The current target is known only now, so it never gets the _MainTex binding.
    if (source == nullptr && command.source.type == kBuiltinTargetCurrentActive)
        source = RenderTexture::GetActive(0);

    RenderTexture* destination = nullptr;
    if (!ResolveRenderTexture(command.destination, "Blit destination", destination))
        return;
    // A blit into the current target has to stay on the slice that is active now; other
    // destinations start at slice 0.
    const int slice = command.destination.type == kBuiltinTargetCurrentActive ? m_Device.GetActiveDepthSlice() : 0;
    RendererHooks* hooks = g_RendererHooks.Get();
    if (hooks != nullptr)
    {
        // With material data the blit runs the material's passes, otherwise it is a plain texture
        // blit. The pass is cut to 16 bits and read back as signed, so -1 becomes 0xFFFF and then
        // -1 again.
        if (data != nullptr)
            hooks->BlitMaterialPasses(m_State, source, destination, slice, *data, shader,
                                      std::int16_t(command.pass & 0xFFFF), flags, -1);
        else
            hooks->BlitTexture(m_State, source, destination, slice);
    }
    // Set even when there are no hooks to do the blit; the only cost is that End binds the saved
    // targets once more.
    m_TargetsChanged = true;
}

void CommandBufferExecution::ExecuteClearTarget(const ClearTargetCommand& command, TrailingElements)
{
    ClearWithQuadFallback(command.flags, command.color, command.stencil, m_State, command.depth);
}

void CommandBufferExecution::ExecuteGetTempRT(const GetTempRTCommand& command, TrailingElements)
{
    RenderTextureDesc desc;
    static_assert(sizeof(desc) == sizeof(command.desc), "the stored descriptor is the descriptor's ten fields");
    // The command stores the descriptor as plain fields, so it is copied over as bytes. The
    // assertion above stops the build if the two sizes drift apart.
    std::memcpy(&desc, command.desc, sizeof(desc));
    // The ninth stored field is the stereo usage: from the device on request.
    if (command.stereoFromDevice != 0)
        desc.depthBindMode = m_Device.GetStereoMode() != 0 ? 2 : 0;
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    RenderTexture* texture = pool != nullptr ? pool->GetTempBuffer(desc) : nullptr;
    // On failure nothing is listed and the property is not touched, so an earlier texture under
    // the same name stays bound.
    if (texture == nullptr)
    {
        ReportOnceFormatted(
            kModeScriptingError, 0, "CommandBuffer: temporary render texture %s (%dx%d) could not be made in %s",
            FastPropertyName::GetName(command.propertyID), int(desc.width), int(desc.height), m_Buffer.m_Name.c_str());
        return;
    }
    texture->SetFilterMode(command.filterMode);
    // Listed so that it can be given back when the frame resources are released. Asking for a name
    // twice adds a second entry, and the binding below then refers to the newer texture.
    m_Buffer.m_ActiveTempRTs->push_back({command.propertyID, texture});
    const TextureBindingSource binding = MakeTextureBindingSource(*texture);
    m_State.properties.SetTexture(command.propertyID, &binding);
}

// --- Global values -------------------------------------------------------------------------------------------

void CommandBufferExecution::ExecuteSetGlobalFloat(const SetGlobalFloatCommand& command, TrailingElements)
{
    // Floats go straight to the sheet, with none of the built-in classification that vectors and
    // matrices have.
    m_State.properties.SetFloat(command.propertyID, command.value);
}

void CommandBufferExecution::ExecuteSetGlobalVector(const SetGlobalVectorCommand& command, TrailingElements)
{
    std::uint32_t index = 0;
    const GlobalTarget target = ClassifyGlobal(command.propertyID, kBuiltinVectorTag, kBuiltinVectorCount, index);
    // Built-ins are written straight into the device's values and other ids into the pass state's
    // sheet. An id tagged as built-in but beyond the table falls through both tests and is
    // dropped.
    if (target == GlobalTarget::Builtin)
        m_Device.GetBuiltinParamValues().vectors[index] = command.value;
    else if (target == GlobalTarget::Sheet)
        m_State.properties.SetVector(command.propertyID, command.value);
}

void CommandBufferExecution::ExecuteSetGlobalMatrix(const SetGlobalMatrixCommand& command, TrailingElements)
{
    std::uint32_t index = 0;
    const GlobalTarget target = ClassifyGlobal(command.propertyID, kBuiltinMatrixTag, kBuiltinMatrixCount, index);
    if (target == GlobalTarget::Builtin)
        m_Device.GetBuiltinParamValues().matrices[index] = command.value;
    else if (target == GlobalTarget::Sheet)
        m_State.properties.SetMatrix(command.propertyID, command.value);
}

void CommandBufferExecution::ExecuteSetGlobalTexture(const SetGlobalTextureCommand& command, TrailingElements)
{
    Texture* texture = InstanceIDToObjectOfType<Texture>(command.texture.instanceID);
    // Type -1 means the object given by id is used as it is, even if it is null. For other types a
    // failed lookup returns and leaves the current binding alone.
    if (command.texture.type != -1 &&
        !m_Buffer.GetTextureFromRef(command.texture.type, command.texture.propertyID, "SetGlobalTexture", texture))
        return;
    if (texture == nullptr)
    {
        // A null texture clears the binding, so a buffer can unbind a global texture by recording
        // none.
        m_State.properties.SetTexture(command.propertyID, nullptr);
        return;
    }
    const TextureBindingSource binding = MakeTextureBindingSource(*texture);
    m_State.properties.SetTexture(command.propertyID, &binding);
}

void CommandBufferExecution::ExecuteSetGlobalBuffer(const SetGlobalBufferCommand& command, TrailingElements)
{
    m_State.properties.SetBuffer(command.propertyID, command.buffer);
}

void CommandBufferExecution::SetGlobalArray(const SetGlobalArrayCommand& command, int kind, TrailingElements trailing)
{
    // Elements past the limit are dropped, but the walk still steps over all of them because it
    // uses the recorded count. A count of 0 leaves the property unchanged.
    const int count = std::min<int>(command.count, kShaderPropertyMaxArraySize);
    if (count > 0)
        m_State.properties.SetArrayProperty(command.propertyID, kind, trailing.bytes, count);
}

void CommandBufferExecution::ExecuteSetGlobalFloatArray(const SetGlobalFloatArrayCommand& command,
                                                        TrailingElements trailing)
{
    SetGlobalArray(command, 0, trailing);
}

void CommandBufferExecution::ExecuteSetGlobalVectorArray(const SetGlobalVectorArrayCommand& command,
                                                         TrailingElements trailing)
{
    SetGlobalArray(command, 1, trailing);
}

void CommandBufferExecution::ExecuteSetGlobalMatrixArray(const SetGlobalMatrixArrayCommand& command,
                                                         TrailingElements trailing)
{
    SetGlobalArray(command, 2, trailing);
}

// --- Device state ---------------------------------------------------------------------------------------------

void CommandBufferExecution::ExecuteSetCameraMatrices(const SetCameraMatricesCommand& command, TrailingElements)
{
    // Either matrix may be given alone. When only the projection changes, the combined
    // view-projection matrix has to be refreshed explicitly.
    if (command.hasProjection != 0)
        m_Device.SetProjectionMatrix(command.projection);
    if (command.hasView != 0)
        m_Device.SetViewMatrix(command.view);
    else if (command.hasProjection != 0)
        m_Device.UpdateViewProjectionMatrix();
    // Clip planes follow from the matrices, so they are refreshed after both are in place.
    UpdateClipPlanes();
}

void CommandBufferExecution::ExecuteSetShadowmapSampling(const SetShadowmapSamplingCommand& command, TrailingElements)
{
    RenderTexture* texture = nullptr;
    // Only a texture in the shadow map format is accepted; anything else is ignored, and End then
    // has nothing to reset for it.
    if (!ResolveRenderTexture(command.shadowMap, "Shadowmap", texture) || texture == nullptr ||
        texture->GetColorFormat() != std::int32_t(RenderTextureFormat::ShadowMap))
        return;
    texture->SetShadowSamplingMode(command.mode);
    // Read before the filter may be changed below, because End passes this value back to
    // SetFilterMode.
    m_ShadowMapFilterMode = texture->GetFilterMode();
    if (command.mode == 1)
        texture->SetFilterMode(0);
    m_ShadowMap = texture;
}

void CommandBufferExecution::ExecuteSetDepthBias(const SetDepthBiasCommand& command, TrailingElements)
{
    // Lasts for the commands that follow; End puts back the bias that Begin read.
    m_Device.SetGlobalDepthBias(command.bias, command.slopeBias);
}

void CommandBufferExecution::ExecuteSetKeyword(const SetKeywordCommand& command, TrailingElements)
{
    // Indices outside the keyword range are ignored. The change goes into the pass state itself
    // and remains after the buffer has finished.
    if (command.keyword >= 0 && command.keyword < kShaderKeywordCount)
        m_State.keywords.Set(command.keyword, command.enable != 0);
}

void CommandBufferExecution::ExecuteDevicePluginCallback(const DevicePluginCallbackCommand& command, TrailingElements)
{
    // The function's address is stored in the record as an integer, so it must still be valid when
    // the buffer runs and not only when it was recorded.
    m_Device.IssuePluginEventCallback(reinterpret_cast<PluginRenderEventFunc>(command.callback), command.eventID);
}

// Reserved ids: the walk steps over them, they have no effect.
void CommandBufferExecution::ExecuteReserved31(const Reserved31Command&, TrailingElements) {}
void CommandBufferExecution::ExecuteReserved32(const Reserved32Command&, TrailingElements) {}
