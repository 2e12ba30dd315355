// The handle registry's purge.

#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/UI/Screens/ToolkitRecords.h"

namespace GameTests::toolkit_records_tests
{

using Game::HandleRegistry;
using quarn::Ref;

class Handle final : public Game::HandleEntry
{
public:
    explicit Handle(bool valid) : valid(valid) {}
    bool valid;
    bool IsValid() override { return valid; }

    QUARN_CLASS("GameTests", Handle, Game::HandleEntry) { QUARN_FIELD(valid); }
};

TEST(HandleRegistry, PurgeDropsTheEntriesThatAreNoLongerValid)
{
    HandleRegistry::Purge();  // an empty registry: nothing to do
    auto list = quarn::New<HandleRegistry::EntryList>();
    for (bool valid : {false, true, false, false, true})
        list->Add(quarn::New<Handle>(valid));
    HandleRegistry::GetTable()->Set(quarn::Str("textures"), list);
    HandleRegistry::Purge();
    ASSERT_EQ(list->get_Count(), 2);
    EXPECT_TRUE((*list)[0]->IsValid());
    EXPECT_TRUE((*list)[1]->IsValid());
    HandleRegistry::GetTable()->Remove(quarn::Str("textures"));
}

}  // namespace GameTests::toolkit_records_tests

QUARN_DEFINE(GameTests::toolkit_records_tests::Handle);
