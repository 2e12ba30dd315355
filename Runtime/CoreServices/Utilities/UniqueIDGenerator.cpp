/*
 * Keeps the free ids as a linked list threaded through the id table itself. CreateID pops the
 * head, or appends an entry when the list is empty; RemoveID pushes, so the id returned last is
 * reused first.
 */
#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"

#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"

namespace
{
UniqueIDGenerator* s_UniqueIDGenerator = nullptr;
StaticInitCleanupRegistration s_UniqueIDGeneratorRegistration(&UniqueIDGenerator::StaticInitialize,
                                                              &UniqueIDGenerator::StaticDestroy, 0);
}  // namespace

UniqueIDGenerator::UniqueIDGenerator(MemoryLabel label) : m_Table(label)
{
    m_Table.push_back(kInUse);  // id 0 is never handed out
}

uint32_t UniqueIDGenerator::CreateID()
{
    uint32_t id = m_FreeHead;
    if (id != 0)
        m_FreeHead = m_Table[id];
    else
    {
        // The size includes entry 0, so a size of 0x1000000 means that id 0xFFFFFF exists already.
        if (m_Table.size() > kMaxID)
            return 0;
        id = uint32_t(m_Table.size());
        m_Table.push_back(0);
    }
    m_Table[id] = kInUse;
    ++m_ActiveCount;
    return id;
}

void UniqueIDGenerator::RemoveID(uint32_t id)
{
    // Without the kInUse test a second removal would link the entry twice, and two owners would
    // later get the same id.
    if (id == 0 || id >= m_Table.size() || m_Table[id] != kInUse)
        return;
    m_Table[id] = m_FreeHead;
    m_FreeHead = id;
    --m_ActiveCount;
}

void UniqueIDGenerator::StaticInitialize(void*)
{
    if (s_UniqueIDGenerator == nullptr)
        s_UniqueIDGenerator = OMBRA_NEW(UniqueIDGenerator, kMemResource)(kMemResource);
}

void UniqueIDGenerator::StaticDestroy(void*)
{
    OMBRA_DELETE(s_UniqueIDGenerator, kMemResource);
    s_UniqueIDGenerator = nullptr;
}

UniqueIDGenerator* GetUniqueIDGenerator()
{
    return s_UniqueIDGenerator;
}
