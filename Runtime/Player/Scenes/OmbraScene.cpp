/*
 * Implements a scene's identity and lifetime. The name is cut from the path once at construction,
 * the handle comes from the objects' runtime instance ids, and the last Release deletes the scene,
 * which detaches any roots left.
 */
#include "Runtime/Player/Scenes/OmbraScene.h"

#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

namespace
{
// "Assets/Scenes/Main.ombra" -> "Main".
core::string NameOfPath(const core::string& path)
{
    const char* text = path.c_str();
    size_t start = path.size();
    while (start > 0 && text[start - 1] != '/')
        --start;
    size_t end = path.size();
    // The last dot after the last slash ends the name: "a.b/Level.1.ombra" gives "Level.1", and
    // "a.b/Level" stays "Level".
    for (size_t i = path.size(); i > start; --i)
        if (text[i - 1] == '.')
        {
            end = i - 1;
            break;
        }
    return core::string(text + start, end - start);
}
}  // namespace

OmbraScene::OmbraScene(MemoryLabel label, const core::string& path, const core::string& sharedAssetsPath,
                       const StoredGUID& guid, int32_t buildIndex)
    : m_Handle(Object::NextRuntimeInstanceID()), m_Label(label), m_Path(path), m_Name(NameOfPath(path)),
      m_SharedAssetsPath(sharedAssetsPath), m_GUID(guid), m_BuildIndex(buildIndex)
{
}

OmbraScene::~OmbraScene()
{
    // Roots still listed lose their scene; they are not destroyed here.
    while (ListNode<Transform>* node = m_Roots.first())
        node->GetData()->LeaveSceneRootList();
}

void OmbraScene::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        delete this;
}

int OmbraScene::GetRootCount() const
{
    ASSERT_MAIN_THREAD();
    return int(m_Roots.size());
}
