/*
 * Starts scene loads and passes scene notifications on to subscribers. The LoadScene overloads
 * funnel into one internal call, which takes a name or a build index. The static delegate fields
 * are the shared state: subscribing swaps a newly built delegate into sceneLoaded, and the
 * Internal_ methods invoke whatever their field holds at that moment.
 */
#include "ScriptingApi/Loading/SceneManagement.h"

#include <atomic>

#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine::SceneManagement
{

bool Scene::Equals(quarn::Ref<quarn::Object> other) const
{
    // The class must match exactly: a boxed int 5 does not equal a Scene with handle 5.
    if (!other || other->GetClass() != quarn::ClassOf<Scene>())
        return false;
    return quarn::Unbox<Scene>(other).m_Handle == m_Handle;
}

quarn::Ref<quarn::Object> SceneManager::LoadSceneAsyncNameIndexInternal(quarn::Ref<quarn::String> sceneName,
                                                                        std::int32_t buildIndex, bool isAdditive,
                                                                        bool mustCompleteNextFrame)
{
    OMBRA_INTERNAL_CALL(quarn::Object * (quarn::String*, std::int32_t, ScriptingBool, ScriptingBool),
                        "OmbraEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,"
                        "System.Int32,System.Boolean,System.Boolean)");
    return call(sceneName.Get(), buildIndex, isAdditive ? 1 : 0, mustCompleteNextFrame ? 1 : 0);
}

void SceneManager::LoadScene(quarn::Ref<quarn::String> sceneName)
{
    LoadScene(sceneName, LoadSceneMode::Single);
}

void SceneManager::LoadScene(quarn::Ref<quarn::String> sceneName, LoadSceneMode mode)
{
    // A load by name passes -1 in place of the index, as the index overload passes a null name.
    LoadSceneAsyncNameIndexInternal(sceneName, -1, mode == LoadSceneMode::Additive, true);
}

void SceneManager::LoadScene(std::int32_t sceneBuildIndex)
{
    LoadScene(sceneBuildIndex, LoadSceneMode::Single);
}

void SceneManager::LoadScene(std::int32_t sceneBuildIndex, LoadSceneMode mode)
{
    LoadSceneAsyncNameIndexInternal(nullptr, sceneBuildIndex, mode == LoadSceneMode::Additive, true);
}

namespace
{
// Combines or removes without a lock: retried until the field still holds
// the value the new delegate was built from.
template <class Action, class Update>
void UpdateEvent(Action*& field, Update update)
{
    std::atomic_ref<Action*> slot(field);
    Action* current = slot.load();
    for (;;)
    {
        quarn::Ref<Action> next = update(quarn::Ref<Action>(current));
        // A failed exchange stores the field's present value in current, so the next round builds
        // on it. If two threads add A and B to an empty field and A wins, B's exchange fails,
        // current becomes A, and the retry combines A with B. The update may therefore run several
        // times and must have no side effects.
        if (slot.compare_exchange_weak(current, next.Get()))
            return;
    }
}
}  // namespace

void SceneManager::add_sceneLoaded(quarn::Ref<SceneLoadedAction> action)
{
    UpdateEvent(sceneLoaded, [&](quarn::Ref<SceneLoadedAction> current) { return quarn::Combine(current, action); });
}

void SceneManager::remove_sceneLoaded(quarn::Ref<SceneLoadedAction> action)
{
    UpdateEvent(sceneLoaded, [&](quarn::Ref<SceneLoadedAction> current) { return quarn::Remove(current, action); });
}

void SceneManager::Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
{
    // The field is read once into a local reference, so the null test and the call use the same
    // delegate even if another thread swaps the field; a handler added meanwhile waits for the
    // next notification.
    if (quarn::Ref<SceneLoadedAction> action = sceneLoaded)
        action->Invoke(scene, mode);
}

void SceneManager::Internal_SceneUnloaded(Scene scene)
{
    if (quarn::Ref<SceneUnloadedAction> action = sceneUnloaded)
        action->Invoke(scene);
}

void SceneManager::Internal_ActiveSceneChanged(Scene previousActiveScene, Scene newActiveScene)
{
    if (quarn::Ref<ActiveSceneChangedAction> action = activeSceneChanged)
        action->Invoke(previousActiveScene, newActiveScene);
}

}  // namespace OmbraEngine::SceneManagement

QUARN_DEFINE(OmbraEngine::SceneManagement::Scene);
QUARN_DEFINE(OmbraEngine::SceneManagement::SceneManager);
