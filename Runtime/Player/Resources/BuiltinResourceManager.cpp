/*
 * Maps a resource name and class to an instance id for the resources built into the engine.
 * InitializeBuiltinResources turns the constant rows into table rows and sorts them with
 * CompareRow, the same order that Find relies on for its binary search. GetResourceInstanceID
 * stops at the id, while GetResource goes on to the object and checks its class. The single
 * instance is made on first use or by the start-up callback, and the clean-up callback deletes it.
 */
#include "Runtime/Player/Resources/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Types/ClassTable.h"
#include "Runtime/Player/Objects/ObjectLookup.h"

namespace
{
// Compile-time form of a table row. The class is a BuiltinType here and becomes a TypeRecord
// pointer when the table is filled.
struct BuiltinRow
{
    int64_t fileID;
    // Table rows copy only this pointer, which works because the names are string literals that
    // live as long as the program.
    const char* name;
    BuiltinType type;
};

// The engine's resources in the default resources file, in registration order.
constexpr BuiltinRow kBuiltinRows[] = {
    {17, "Internal-ErrorShader.shader", BuiltinType::Shader},
    {68, "Internal-Clear.shader", BuiltinType::Shader},
    {69, "Internal-Colored.shader", BuiltinType::Shader},
    {10001, "Soft.psd", BuiltinType::Texture2D},
    {10100, "Arial.ttf", BuiltinType::Material},
    {10101, "Font.shader", BuiltinType::Shader},
    {10102, "Arial.ttf", BuiltinType::Font},
    {10103, "Arial.ttf", BuiltinType::Texture2D},
    {10202, "Cube.fbx", BuiltinType::Mesh},
    {10206, "New-Cylinder.fbx", BuiltinType::Mesh},
    {10207, "New-Sphere.fbx", BuiltinType::Mesh},
    {10208, "New-Capsule.fbx", BuiltinType::Mesh},
    {10209, "New-Plane.fbx", BuiltinType::Mesh},
    {10210, "Quad.fbx", BuiltinType::Mesh},
    {10211, "icosphere.fbx", BuiltinType::Mesh},
    {10212, "icosahedron.fbx", BuiltinType::Mesh},
    {10213, "pyramid.fbx", BuiltinType::Mesh},
    {10200, "Sphere.fbx", BuiltinType::Mesh},
    {10203, "Cylinder.fbx", BuiltinType::Mesh},
    {10204, "Plane.fbx", BuiltinType::Mesh},
    {10205, "Capsule.fbx", BuiltinType::Mesh},
    {10401, "EscToExit_back.png", BuiltinType::Texture2D},
    {10402, "EscToExit_text.png", BuiltinType::Texture2D},
    {10411, "WarningSign.psd", BuiltinType::Texture2D},
    {10403, "OmbraSplash-cube.png", BuiltinType::Texture2D},
    {10404, "OmbraSplash-cube.png", BuiltinType::Sprite},
    {11000, "GameSkin/GameSkin.guiskin", BuiltinType::QuarnBehaviour},
    {11001, "GameSkin/box.png", BuiltinType::Texture2D},
    {11002, "GameSkin/button active.png", BuiltinType::Texture2D},
    {11003, "GameSkin/button hover.png", BuiltinType::Texture2D},
    {11004, "GameSkin/button on hover.png", BuiltinType::Texture2D},
    {11005, "GameSkin/button on.png", BuiltinType::Texture2D},
    {11006, "GameSkin/button.png", BuiltinType::Texture2D},
    {11007, "GameSkin/horizontal scrollbar thumb.png", BuiltinType::Texture2D},
    {11008, "GameSkin/horizontal scrollbar.png", BuiltinType::Texture2D},
    {11009, "GameSkin/horizontalslider.png", BuiltinType::Texture2D},
    {11010, "GameSkin/slider thumb active.png", BuiltinType::Texture2D},
    {11011, "GameSkin/slider thumb.png", BuiltinType::Texture2D},
    {11012, "GameSkin/slidert humb hover.png", BuiltinType::Texture2D},
    {11013, "GameSkin/toggle active.png", BuiltinType::Texture2D},
    {11014, "GameSkin/toggle hover.png", BuiltinType::Texture2D},
    {11015, "GameSkin/toggle on hover.png", BuiltinType::Texture2D},
    {11016, "GameSkin/toggle on.png", BuiltinType::Texture2D},
    {11017, "GameSkin/toggle on active.png", BuiltinType::Texture2D},
    {11018, "GameSkin/toggle.png", BuiltinType::Texture2D},
    {11019, "GameSkin/vertical scrollbar thumb.png", BuiltinType::Texture2D},
    {11020, "GameSkin/vertical scrollbar.png", BuiltinType::Texture2D},
    {11021, "GameSkin/verticalslider.png", BuiltinType::Texture2D},
    {11022, "GameSkin/window on.png", BuiltinType::Texture2D},
    {11023, "GameSkin/window.png", BuiltinType::Texture2D},
    {11024, "GameSkin/textfield.png", BuiltinType::Texture2D},
    {11025, "GameSkin/textfield on.png", BuiltinType::Texture2D},
    {11026, "GameSkin/textfield hover.png", BuiltinType::Texture2D},
    {11998, "DeveloperConsole", BuiltinType::QuarnScript},
    {12001, "GUISkin", BuiltinType::QuarnScript},
    {15000, "VR/OmbraSplash-HolographicTrackingLoss.png", BuiltinType::Texture2D},
};

// (name as the C library compares it, then class id).
int CompareRow(const char* name, int32_t classID, const BuiltinResourceManager::Row& row)
{
    // Bytes are compared, so upper case sorts before lower case: "Soft.psd" comes before
    // "icosphere.fbx".
    const int byName = std::strcmp(name, row.name);
    if (byName != 0)
        return byName;
    // Decides between rows that share a name, such as the three "Arial.ttf" rows. Comparing
    // instead of subtracting avoids overflow for distant ids.
    return classID < row.type->classId ? -1 : (classID > row.type->classId ? 1 : 0);
}

BuiltinResourceManager* s_BuiltinResourceManager = nullptr;

void CreateBuiltinResourceManager(void*)
{
    // Called only for its side effect of making the instance.
    GetBuiltinResourceManager();
}

void DestroyBuiltinResourceManager(void*)
{
    delete s_BuiltinResourceManager;
    // Without the reset, a later GetBuiltinResourceManager would return the deleted instance
    // instead of making a new one.
    s_BuiltinResourceManager = nullptr;
}

StaticInitCleanupRegistration s_BuiltinResourceRegistration(&CreateBuiltinResourceManager,
                                                            &DestroyBuiltinResourceManager, 0);
}  // namespace

BuiltinResourceManager& GetBuiltinResourceManager()
{
    if (s_BuiltinResourceManager == nullptr)
        s_BuiltinResourceManager = new BuiltinResourceManager();
    return *s_BuiltinResourceManager;
}

void BuiltinResourceManager::InitializeBuiltinResources()
{
    ASSERT_MAIN_THREAD();
    m_ResourcePath = kBuiltinResourcesPath;
    m_AllowAnyName = true;
    // Makes a repeated call rebuild the table instead of adding every row twice.
    m_Rows.clear();
    PersistentObjectStore* store = GetPersistentObjectStore();
    for (const BuiltinRow& row : kBuiltinRows)
    {
        // Without a store the rows are still registered, but with id 0, which
        // GetResourceInstanceID also returns when there is no row.
        const int32_t id = store != nullptr ? store->GetInstanceIDFromPathAndFileID(m_ResourcePath, row.fileID) : 0;
        m_Rows.push_back(Row{row.name, GetBuiltinType(row.type), row.fileID, id});
    }
    // The constant rows are in no searchable order (10200 follows 10213, for instance), so Find
    // depends on this sort. Any change to the order has to be made in CompareRow, which both use.
    std::sort(m_Rows.begin(), m_Rows.end(),
              [](const Row& a, const Row& b) { return CompareRow(a.name, a.type->classId, b) < 0; });
}

const BuiltinResourceManager::Row* BuiltinResourceManager::Find(const TypeRecord* type, const char* name) const
{
    // CompareRow reads through both pointers, so null must be turned away before the search.
    if (type == nullptr || name == nullptr)
        return nullptr;
    // The searched value 0 is a dummy; the real key is the captured name and class. The predicate
    // is true for rows that sort before the key, so the search stops at the first row that does
    // not.
    auto found = std::lower_bound(m_Rows.begin(), m_Rows.end(), 0,
                                  [&](const Row& row, int) { return CompareRow(name, type->classId, row) > 0; });
    // The search also stops somewhere when the key is absent, so the row found must be compared
    // once more.
    if (found == m_Rows.end() || CompareRow(name, type->classId, *found) != 0)
        return nullptr;
    // Points into m_Rows, so it is valid only until the table is cleared or filled again.
    return &*found;
}

int32_t BuiltinResourceManager::GetResourceInstanceID(const TypeRecord* type, const char* name) const
{
    const Row* row = Find(type, name);
    return row != nullptr ? row->instanceID : 0;
}

Object* BuiltinResourceManager::GetResource(const TypeRecord* type, const char* name)
{
    ASSERT_MAIN_THREAD();
    // Before the table is filled, and after Clear, other names give null without an error being
    // logged. "Soft.psd" passes on to the lookup and its error report.
    if (name == nullptr || (!m_AllowAnyName && std::strcmp(name, "Soft.psd") != 0))
        return nullptr;
    const Row* row = Find(type, name);
    Object* object = row != nullptr ? InstanceIDToObject(row->instanceID) : nullptr;
    // A non-null object means that Find matched a row, which requires a non-null type, so the type
    // can be dereferenced here.
    if (object != nullptr && object->IsDerivedFrom(*type))
        return object;
    // Reached when there is no row, when the row gives no object and when the object is of an
    // unrelated class; each is logged and returns null.
    ErrorStringFormat("The resource %s could not be loaded from the resource file!", name);
    return nullptr;
}

void BuiltinResourceManager::DestroyAllResources()
{
    ASSERT_MAIN_THREAD();
    // Looks only at objects that are already registered, so destroying the resources does not load
    // them first.
    for (const Row& row : m_Rows)
        if (Object* object = FindRegisteredObject(row.instanceID))
            DestroySingleObject(object);
    // The table can be emptied only after the loop, which still reads the ids from its rows.
    Clear();
}

void BuiltinResourceManager::Clear()
{
    m_Rows.clear();
    // Returns to the state before initialisation; InitializeBuiltinResources must run again before
    // lookups find anything. The resource path is kept.
    m_AllowAnyName = false;
}
