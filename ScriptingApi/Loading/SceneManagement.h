#pragma once
// OmbraEngine.SceneManagement: scene handles, loading scenes by name or build
// index, and the scene notifications the engine sends into managed code
// (loaded, unloaded, active scene changed).
//
// Contract:
// - A Scene is the engine's scene handle (0: no scene); two scenes are equal
//   when their handles are, and hash to the handle.
// - LoadScene drops the operation it gets; a scene that cannot be loaded
//   has already been reported by the engine.
// - sceneLoaded is updated with a compare-and-swap loop from any thread; the
//   notifications run on the main thread. sceneUnloaded and
//   activeSceneChanged have no add or remove: only code that writes the
//   fields subscribes to them.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Events/EventAction.h"

namespace OmbraEngine::SceneManagement
{

enum class LoadSceneMode : std::int32_t
{
    Single = 0,
    Additive = 1,
};
QUARN_ENUM("OmbraEngine.SceneManagement", LoadSceneMode);

struct Scene
{
    std::int32_t m_Handle = 0;

    std::int32_t get_handle() const { return m_Handle; }
    std::int32_t GetHashCode() const { return m_Handle; }
    // True only for a boxed Scene with the same handle.
    bool Equals(quarn::Ref<quarn::Object> other) const;

    QUARN_STRUCT("OmbraEngine.SceneManagement", Scene)
    {
        QUARN_FIELD(m_Handle, quarn::FieldFlags::Private);
        QUARN_METHOD(get_handle);
        QUARN_METHOD(GetHashCode);
        QUARN_METHOD(Equals);
    }
};

class SceneManager final : public quarn::Object
{
public:
    using SceneLoadedAction = Events::EventAction<Scene, LoadSceneMode>;
    using SceneUnloadedAction = Events::EventAction<Scene>;
    using ActiveSceneChangedAction = Events::EventAction<Scene, Scene>;

    // The operation of the load, or null when the engine refused it.
    static quarn::Ref<quarn::Object> LoadSceneAsyncNameIndexInternal(quarn::Ref<quarn::String> sceneName,
                                                                     std::int32_t buildIndex, bool isAdditive,
                                                                     bool mustCompleteNextFrame);
    static void LoadScene(quarn::Ref<quarn::String> sceneName);
    static void LoadScene(quarn::Ref<quarn::String> sceneName, LoadSceneMode mode);
    static void LoadScene(std::int32_t sceneBuildIndex);
    static void LoadScene(std::int32_t sceneBuildIndex, LoadSceneMode mode);

    static void add_sceneLoaded(quarn::Ref<SceneLoadedAction> action);
    static void remove_sceneLoaded(quarn::Ref<SceneLoadedAction> action);

    static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode);
    static void Internal_SceneUnloaded(Scene scene);
    static void Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene);

    // Plain pointers in static storage, which the collector scans: the
    // subscription loop swaps them atomically.
    static inline SceneLoadedAction* sceneLoaded = nullptr;
    static inline SceneUnloadedAction* sceneUnloaded = nullptr;
    static inline ActiveSceneChangedAction* activeSceneChanged = nullptr;

    QUARN_CLASS("OmbraEngine.SceneManagement", SceneManager, quarn::Object)
    {
        QUARN_METHOD(LoadSceneAsyncNameIndexInternal);
        QUARN_METHOD_AS("LoadScene", static_cast<void (*)(quarn::Ref<quarn::String>)>(&SceneManager::LoadScene));
        QUARN_METHOD_AS("LoadScene",
                        static_cast<void (*)(quarn::Ref<quarn::String>, LoadSceneMode)>(&SceneManager::LoadScene));
        QUARN_METHOD_AS("LoadScene", static_cast<void (*)(std::int32_t)>(&SceneManager::LoadScene));
        QUARN_METHOD_AS("LoadScene", static_cast<void (*)(std::int32_t, LoadSceneMode)>(&SceneManager::LoadScene));
        QUARN_METHOD(add_sceneLoaded);
        QUARN_METHOD(remove_sceneLoaded);
        QUARN_METHOD(Internal_SceneLoaded);
        QUARN_METHOD(Internal_SceneUnloaded);
        QUARN_METHOD(Internal_ActiveSceneChanged);
    }
};

}  // namespace OmbraEngine::SceneManagement
