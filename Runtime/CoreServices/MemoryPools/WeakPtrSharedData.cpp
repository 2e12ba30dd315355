#include "Runtime/CoreServices/MemoryPools/WeakPtrSharedData.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"

void WeakPtrSharedData::Release()
{
    // A full barrier: every use of the record by this releaser happens
    // before another releaser can see the count reach zero.
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) != 1)
        return;
    OMBRA_DELETE(this, m_Label);
}
