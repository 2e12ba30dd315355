/*
 * Keeps one process-wide table of callbacks per renderer type; registration overwrites an entry,
 * lookup hands out a reference into the table, and no lock guards it, so writes must be finished
 * before jobs read.
 */
#include "Runtime/GfxDevice/RenderNode.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
RenderNodeTypeCallbacks s_RenderNodeTypes[kRenderNodeTypeCount];
const RenderNodeTypeCallbacks s_NoCallbacks{};
}  // namespace

void RegisterRenderNodeType(int type, RenderNodeFlattenCallback flatten, RenderNodePrepareCallback prepare,
                            RenderNodeJobInitCallback initialise, RenderNodeJobCleanupCallback cleanup)
{
    if (type < 0 || type >= kRenderNodeTypeCount)
    {
        ErrorStringFormat("Render node type %d is out of range (0-%d)", type, kRenderNodeTypeCount - 1);
        return;
    }
    s_RenderNodeTypes[type] = RenderNodeTypeCallbacks{initialise, cleanup, flatten, prepare};
}

const RenderNodeTypeCallbacks& GetRenderNodeTypeCallbacks(int type)
{
    if (type < 0 || type >= kRenderNodeTypeCount)
        return s_NoCallbacks;
    // The reference is live: a later registration or clearing changes what its holder sees.
    return s_RenderNodeTypes[type];
}

void ClearRenderNodeTypes()
{
    for (RenderNodeTypeCallbacks& entry : s_RenderNodeTypes)
        entry = RenderNodeTypeCallbacks{};
}
