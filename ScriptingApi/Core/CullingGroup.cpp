/*
 * Passes native culling changes to a managed callback and gives the native group back, through
 * Dispose or, while m_Ptr is still set, through the destructor.
 */
#include "ScriptingApi/Core/CullingGroup.h"

#include <cstring>

#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

quarn::Class* CullingGroupStateChangedName::DeclaringType()
{
    return quarn::ClassOf<CullingGroup>();
}

// Destructors are noexcept by default; without noexcept(false), an exception leaving the call
// would end the process.
CullingGroup::~CullingGroup() noexcept(false)
{
    if (m_Ptr == nullptr)
        return;
    // Not disposed: the native side reports it and frees the group.
    OMBRA_INTERNAL_CALL(void(quarn::Object*), "OmbraEngine.CullingGroup::FinalizerFailure()");
    call(this);
}

void CullingGroup::Dispose()
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*), "OmbraEngine.CullingGroup::Dispose()");
    call(this);
}

void CullingGroup::SendEvents(quarn::Ref<CullingGroup> cullingGroup, void* eventsPtr, std::int32_t count)
{
    quarn::Ref<StateChanged> callback = cullingGroup->m_OnStateChanged;
    // With no callback or no records, eventsPtr is never read.
    if (!callback || count <= 0)
        return;
    const auto* records = static_cast<const unsigned char*>(eventsPtr);
    for (std::int32_t i = 0; i < count; ++i)
    {
        CullingGroupEvent record;
        // Copying needs no alignment of eventsPtr; three records are read at offsets 0, 8 and 16.
        std::memcpy(&record, records + sizeof(CullingGroupEvent) * static_cast<std::size_t>(i), sizeof record);
        cullingGroup->m_OnStateChanged->Invoke(record);
    }
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::CullingGroupEvent);
QUARN_DEFINE(OmbraEngine::CullingGroup);
