#include "Runtime/OnlineServices/CloudService/EventRecord.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace OmbraEngine::CloudWebService
{
EventRecord* EventRecord::Create(const core::string& text, uint32_t flags, int32_t kind, const core::string& groupText)
{
    EventRecord* record = OMBRA_NEW(EventRecord, kMemCloudService)();
    record->text = text;
    record->groupText = groupText;
    record->flags = flags;
    record->kind = kind;
    return record;
}

void EventRecord::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        OMBRA_DELETE(this, kMemCloudService);
}
}  // namespace OmbraEngine::CloudWebService
