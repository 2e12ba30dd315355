#pragma once
// The classes of the engine, in one table: the class tree, the pseudo types
// and the classes that are referenced but never registered.
//
// This is the single place where class ids, names, namespaces, bases and the
// abstract/final flags are written down; registration, printing and the tests
// all read it. A class's own unit adds what only it knows (factory, instance
// size, class callbacks) with OMBRA_BIND_CLASS (ClassRegistration.h), so the
// whole tree is registered and numbered even while some units are not built.
//
// Contract:
// - GetBuiltinType returns the class's one static TypeRecord; its address is
//   fixed for the whole run and may be taken during static initialisation.
// - Records hold placeholder values until RegisterAllClasses runs.

#include <cstdint>

#include "Runtime/ObjectModel/Types/TypeRecord.h"

// Flags of a class row.
enum : uint8_t
{
    kClassConcrete = 0,
    kClassAbstract = 1,
    kClassFinal = 2,
};

// X(Id, Namespace, ClassId, Base, Flags), in the order RegisterAllClasses
// registers them. `Object` (class id 0, abstract, no base) is not a row: the
// registry registers it when it is created. The class name is the Id.
#define OMBRA_CLASS_TABLE(X)                                                      \
    X(Behaviour, "", 8, Component, kClassAbstract)                                \
    X(Component, "Ombra", 2, EditorExtension, kClassConcrete)                     \
    X(EditorExtension, "", 18, Object, kClassAbstract)                            \
    X(Camera, "", 20, Behaviour, kClassFinal)                                     \
    X(GameObject, "", 1, EditorExtension, kClassConcrete)                         \
    X(QualitySettings, "", 47, GlobalGameManager, kClassConcrete)                 \
    X(GlobalGameManager, "", 6, GameManager, kClassAbstract)                      \
    X(GameManager, "", 9, Object, kClassAbstract)                                 \
    X(MeshFilter, "", 33, Component, kClassConcrete)                              \
    X(Renderer, "", 25, Component, kClassAbstract)                                \
    X(LineRenderer, "", 120, Renderer, kClassConcrete)                            \
    X(GUILayer, "", 92, Behaviour, kClassConcrete)                                \
    X(Light, "", 108, Behaviour, kClassFinal)                                     \
    X(Mesh, "", 43, NamedObject, kClassConcrete)                                  \
    X(NamedObject, "", 130, EditorExtension, kClassAbstract)                      \
    X(QuarnBehaviour, "", 114, Behaviour, kClassFinal)                            \
    X(Shader, "", 48, NamedObject, kClassConcrete)                                \
    X(Material, "", 21, NamedObject, kClassConcrete)                              \
    X(ProceduralMaterial, "", 185, Material, kClassConcrete)                      \
    X(TextAsset, "", 49, NamedObject, kClassConcrete)                             \
    X(Texture, "", 27, NamedObject, kClassAbstract)                               \
    X(Texture2D, "", 28, Texture, kClassConcrete)                                 \
    X(ProceduralTexture, "", 186, Texture, kClassConcrete)                        \
    X(RenderTexture, "", 84, Texture, kClassConcrete)                             \
    X(Transform, "", 4, Component, kClassConcrete)                                \
    X(RectTransform, "UI", 224, Transform, kClassFinal)                           \
    X(AudioClip, "", 83, SampleClip, kClassConcrete)                              \
    X(SampleClip, "", 271, NamedObject, kClassConcrete)                           \
    X(AudioListener, "", 81, AudioBehaviour, kClassConcrete)                      \
    X(AudioBehaviour, "", 180, Behaviour, kClassAbstract)                         \
    X(AudioSource, "", 82, AudioBehaviour, kClassConcrete)                        \
    X(Font, "TextRendering", 128, NamedObject, kClassConcrete)                    \
    X(MeshRenderer, "", 23, Renderer, kClassFinal)                                \
    X(AssetBundle, "", 142, NamedObject, kClassConcrete)                          \
    X(PreloadData, "", 150, NamedObject, kClassConcrete)                          \
    X(Cubemap, "", 89, Texture2D, kClassConcrete)                                 \
    X(Texture3D, "", 117, Texture, kClassConcrete)                                \
    X(Texture2DArray, "", 187, Texture, kClassConcrete)                           \
    X(CubemapArray, "", 188, Texture, kClassConcrete)                             \
    X(Sprite, "", 213, NamedObject, kClassConcrete)                               \
    X(LowerResBlitTexture, "", 1480428607, Texture, kClassConcrete)               \
    X(TimeManager, "", 5, GlobalGameManager, kClassConcrete)                      \
    X(AudioManager, "", 11, GlobalGameManager, kClassConcrete)                    \
    X(InputManager, "", 13, GlobalGameManager, kClassConcrete)                    \
    X(GraphicsSettings, "", 30, GlobalGameManager, kClassConcrete)                \
    X(TagManager, "", 78, GlobalGameManager, kClassFinal)                         \
    X(ScriptMapper, "", 94, GlobalGameManager, kClassConcrete)                    \
    X(DelayedCallManager, "", 98, GlobalGameManager, kClassConcrete)              \
    X(QuarnScript, "", 115, TextAsset, kClassConcrete)                            \
    X(QuarnManager, "", 116, GlobalGameManager, kClassConcrete)                   \
    X(PlayerSettings, "", 129, GlobalGameManager, kClassConcrete)                 \
    X(BuildSettings, "", 141, GlobalGameManager, kClassConcrete)                  \
    X(ResourceManager, "", 147, GlobalGameManager, kClassConcrete)                \
    X(NetworkManager, "", 149, GlobalGameManager, kClassConcrete)                 \
    X(MasterServerInterface, "", 155, GlobalGameManager, kClassConcrete)          \
    X(RuntimeInitializeOnLoadManager, "", 300, GlobalGameManager, kClassConcrete) \
    X(LevelGameManager, "", 3, GameManager, kClassAbstract)                       \
    X(RenderSettings, "", 104, LevelGameManager, kClassConcrete)                  \
    X(CGProgram, "", 109, TextAsset, kClassConcrete)                              \
    X(LightmapSettings, "", 157, LevelGameManager, kClassConcrete)

// X(Id, Name, ClassId): the non-object pseudo types, in registration order.
// They are roots of their own and serve as message parameter types.
#define OMBRA_PSEUDO_TYPE_TABLE(X)                                    \
    X(Int, "int", 100000)                                             \
    X(Bool, "bool", 100001)                                           \
    X(Float, "float", 100002)                                         \
    X(Void, "void", 100011)                                           \
    X(Polygon2D, "Polygon2D", 100010)                                 \
    X(Vector3f, "Vector3f", 100005)                                   \
    X(AudioMixerLiveUpdateBool, "AudioMixerLiveUpdateBool", 100009)   \
    X(AudioMixerLiveUpdateFloat, "AudioMixerLiveUpdateFloat", 100008) \
    X(Collision, "Collision", 100004)                                 \
    X(Collision2D, "Collision2D", 100007)                             \
    X(QuarnObject, "QuarnObject", 100003)                             \
    X(RootMotionData, "RootMotionData", 100006)

// X(Id): classes the engine refers to (as message parameter types) whose
// registrars are not part of it. Their records stay placeholders all run long.
#define OMBRA_UNREGISTERED_CLASS_TABLE(X) \
    X(Collider)                           \
    X(Collider2D)                         \
    X(CompositeCollider2D)                \
    X(Joint2D)                            \
    X(SpriteRenderer)

enum class BuiltinType : uint16_t
{
    Object,
#define OMBRA_CLASS_ENUM(id, ns, classId, base, flags) id,
    OMBRA_CLASS_TABLE(OMBRA_CLASS_ENUM)
#undef OMBRA_CLASS_ENUM
#define OMBRA_PSEUDO_ENUM(id, name, classId) id,
    OMBRA_PSEUDO_TYPE_TABLE(OMBRA_PSEUDO_ENUM)
#undef OMBRA_PSEUDO_ENUM
#define OMBRA_UNREGISTERED_ENUM(id) id,
        OMBRA_UNREGISTERED_CLASS_TABLE(OMBRA_UNREGISTERED_ENUM)
#undef OMBRA_UNREGISTERED_ENUM
            Count
};

#define OMBRA_COUNT_ROW(...) +1
inline constexpr int kBuiltinClassCount = 1 OMBRA_CLASS_TABLE(OMBRA_COUNT_ROW);  // Object and the rows
inline constexpr int kPseudoTypeCount = 0 OMBRA_PSEUDO_TYPE_TABLE(OMBRA_COUNT_ROW);
#undef OMBRA_COUNT_ROW
inline constexpr int kBuiltinTypeCount = int(BuiltinType::Count);
// Rows of the enumeration: classes, then pseudo types, then unregistered classes.
inline constexpr int kFirstPseudoType = kBuiltinClassCount;

static_assert(kBuiltinClassCount == 61, "the engine has 61 classes");
static_assert(kPseudoTypeCount == 12, "the engine has 12 pseudo types");

// The static records, one per row (and Object), indexed by BuiltinType.
extern TypeRecord g_BuiltinTypeRecords[kBuiltinTypeCount];

inline TypeRecord* GetBuiltinType(BuiltinType type)
{
    return &g_BuiltinTypeRecords[int(type)];
}

// What the table says of one class or pseudo type, for registration and for
// tests that hold the registry against the table.
struct BuiltinTypeInfo
{
    BuiltinType type;
    const char* name;
    const char* classNamespace;
    int32_t classId;
    BuiltinType base;  // == type for roots
    uint8_t flags;
};

const BuiltinTypeInfo& GetBuiltinTypeInfo(BuiltinType type);

// The base the table gives a class (Object for Object itself), at compile
// time: the binding of a class checks its C++ base against it
// (OMBRA_BIND_OBJECT_CLASS, Object.h).
constexpr BuiltinType GetBuiltinBase(BuiltinType type)
{
    switch (type)
    {
#define OMBRA_CLASS_BASE(id, ns, classId, base, flags) \
    case BuiltinType::id: return BuiltinType::base;
        OMBRA_CLASS_TABLE(OMBRA_CLASS_BASE)
#undef OMBRA_CLASS_BASE
    default: return BuiltinType::Object;
    }
}
