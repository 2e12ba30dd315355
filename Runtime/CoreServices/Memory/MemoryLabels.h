#pragma once
// Memory labels: what every engine allocation is for.
//
// Every allocation carries a MemoryLabel and must be freed with the label it
// was allocated with (a wrong label still frees, at the price of an ownership
// search). Labels 0-130 are built in; their order and printed names come from
// the one table below and never change, because allocation statistics and
// reports print them by index. Labels above 130 are custom labels and print
// as "Custom".
//
// Groups: TempLabels (0) opens the temporary labels TempAlloc, TempJobAlloc and
// TempOverflow, which have routing of their own; RegularLabels (4) opens the
// rest. Nothing allocates under the two group markers.

#include <cstdint>

// X(Name): one row per built-in label, in label order (row index = value).
// clang-format off
#define OMBRA_MEMORY_LABEL_TABLE(X)                                                               \
    X(TempLabels) X(TempAlloc) X(TempJobAlloc) X(TempOverflow) X(RegularLabels) X(Default)        \
    X(Permanent) X(Log) X(NewDelete) X(MallocFree) X(Thread) X(PVS) X(Manager)                    \
    X(DynamicGeometry) X(VertexData) X(ImmediateGeometry) X(Geometry) X(BatchedGeometry)          \
    X(Particles) X(Texture) X(Shader) X(Material) X(TextureCache) X(GfxDevice) X(GfxThread)       \
    X(Animation) X(Audio) X(AudioData) X(AudioProcessing) X(AudioTemp) X(AudioKit)            \
    X(AudioKitStream) X(AudioKitSample) X(AudioKitExtraDSP) X(Font) X(Physics) X(Physics2D)   \
    X(Serialization) X(Input)                                                                 \
    X(IO) X(IO2) X(ThreadStack) X(JobScheduler) X(TextAsset) X(GarbageCollector) X(GLib)          \
    X(GLibImage) X(Quarn) X(QuarnCode) X(ScriptingNativeRuntime) X(BaseObject) X(Resource)        \
    X(Renderer) X(Transform) X(File) X(Network) X(WebCam) X(Profiler) X(MemoryProfiler)           \
    X(MemoryProfilerString) X(Culling) X(Skinning) X(Terrain) X(TerrainPhysics) X(Shadow) X(STL)  \
    X(String) X(StaticString) X(DynamicArray) X(UTF16String) X(Utility) X(Curl) X(PoolAlloc)      \
    X(AI) X(AssetServerCache) X(TypeTree) X(ScriptManager) X(Substance) X(Sprites) X(GI)          \
    X(OmbraNet) X(ClusterRenderer) X(ClusterInput) X(Director) X(GPUMemory) X(CloudService)       \
    X(WebRequest) X(VR) X(SceneManager) X(Video) X(LazyScriptCache) X(Speech) X(SceneLoad)        \
    X(ManagedAttributeManager) X(NativeArray) X(Test) X(EditorGui) X(EditorUtility)               \
    X(VersionControl) X(UndoBuffer) X(Undo) X(AssetDatabase) X(AssetUsage) X(StreamingManager)    \
    X(PreviewImage) X(AssetImporter) X(RestService) X(FBXImporter) X(EditorGi) X(Yaml)            \
    X(Unused) X(CADImporter) X(OmbraConnect) X(WebViewCallback) X(Tandemix) X(PSP2GXMBuffers)     \
    X(PSP2GXMVertexData) X(PS4ShaderUcode) X(WinRTTLS) X(XboxOneGpuOnionMemory)                   \
    X(XboxOneGpuGarlicMemory) X(WiiUMP4) X(CafeOSDynLoad) X(InvalidAlloc) X(SketchUp)             \
    X(SpatialMapping) X(GestureRecognition) X(HolographicPersistence) X(HolographicSharing)       \
    X(HolographicAnchors) X(AssetReference)
// clang-format on

// MemoryLabel is a 32-bit signed value. It is an enumeration so that a label
// never converts silently from a plain integer (a length passed where a label
// belongs does not compile); custom labels are made with MemoryLabel(value).
enum MemoryLabel : std::int32_t
{
#define OMBRA_LABEL_ENUM(name) kMem##name,
    OMBRA_MEMORY_LABEL_TABLE(OMBRA_LABEL_ENUM)
#undef OMBRA_LABEL_ENUM
    kMemLabelCount  // 131 built-in labels
};

inline constexpr MemoryLabel kMemFirstCustomLabel = kMemLabelCount;  // custom labels start here
inline constexpr int kMemCustomLabelSlots = 512;                     // labels 131 to 642

static_assert(kMemLabelCount == 131, "the built-in label table has 131 rows");
static_assert(sizeof(MemoryLabel) == 4);
static_assert(kMemString == 66 && kMemDynamicArray == 68 && kMemAssetReference == 130);
// The audio kit's allocations, by the kind of memory the kit asks for.
static_assert(kMemAudio == 26 && kMemAudioKit == 30 && kMemAudioKitStream == 31 && kMemAudioKitSample == 32 &&
              kMemAudioKitExtraDSP == 33);

inline constexpr bool IsBuiltinMemoryLabel(MemoryLabel label)
{
    return label >= 0 && label < kMemLabelCount;
}
inline constexpr bool IsCustomMemoryLabel(MemoryLabel label)
{
    return label >= kMemFirstCustomLabel;
}
inline constexpr bool IsTemporaryMemoryLabel(MemoryLabel label)
{
    return label >= kMemTempAlloc && label <= kMemTempOverflow;
}

// The printed name of a label: the table row for 0-130, "Custom" above 130,
// "Invalid" for negative values. The text is static.
const char* GetMemoryLabelName(MemoryLabel label);
