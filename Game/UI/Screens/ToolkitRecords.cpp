/*
 * Creates the shared handle table on first request and purges its lists in place.
 */
#include "Game/UI/Screens/ToolkitRecords.h"

namespace Game
{

quarn::Ref<HandleRegistry::Table> HandleRegistry::GetTable()
{
    if (!s_Table)
        s_Table = quarn::New<Table>();
    return s_Table;
}

void HandleRegistry::Purge()
{
    for (auto entry : *GetTable())
    {
        EntryList& list = *entry.value;
        // Walking backwards keeps the remaining indices valid, because RemoveAt shifts only
        // entries already checked.
        for (std::int32_t i = list.get_Count() - 1; i >= 0; --i)
            if (!list[i]->IsValid())
                list.RemoveAt(i);
    }
}

}  // namespace Game

QUARN_DEFINE(Game::BuildInfo);
QUARN_DEFINE(Game::HandleEntry);
QUARN_DEFINE(Game::HandleRegistry);
QUARN_DEFINE(Game::EmptyBehaviour);
QUARN_DEFINE(Game::PairRecord);
