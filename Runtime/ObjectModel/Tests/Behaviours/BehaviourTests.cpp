// Behaviours: when they join and leave their managers, and the manager passes
// -- order by queue index, members joining and leaving during a pass.

#include "Runtime/ObjectModel/Tests/Behaviours/BehaviourTestFixture.h"

#include <gmock/gmock.h>

using namespace behaviour_test;
using ::testing::ElementsAre;

// --- joining and leaving -----------------------------------------------------------------

TEST_F(BehaviourTest, EnabledBehaviourOnActiveGameObjectJoinsWhenAttached)
{
    TestBehaviour& behaviour = MakeBehaviour("A");
    EXPECT_TRUE(behaviour.IsAddedToManager());
    EXPECT_TRUE(behaviour.IsListed());
    EXPECT_EQ(behaviour.addCount, 1);
    EXPECT_THAT(TakeCalls(), ElementsAre("add A"));
}

TEST_F(BehaviourTest, BehaviourOnInactiveGameObjectDoesNotJoin)
{
    TestBehaviour& behaviour = MakeBehaviour("A", 0, false);
    EXPECT_FALSE(behaviour.IsAddedToManager());
    EXPECT_EQ(behaviour.addCount, 0);
}

TEST_F(BehaviourTest, SetEnabledWithTheCurrentValueDoesNothing)
{
    TestBehaviour& behaviour = MakeBehaviour("A");
    TakeCalls();
    behaviour.SetEnabled(true);
    EXPECT_THAT(TakeCalls(), ElementsAre());
    EXPECT_EQ(behaviour.addCount, 1);
}

TEST_F(BehaviourTest, SetEnabledOnInactiveGameObjectOnlyStoresTheFlag)
{
    TestBehaviour& behaviour = MakeBehaviour("A", 0, false);
    behaviour.SetEnabled(false);
    EXPECT_FALSE(behaviour.GetEnabled());
    EXPECT_EQ(behaviour.GetEnabledByte(), 0);
    behaviour.SetEnabled(true);
    EXPECT_TRUE(behaviour.GetEnabled());
    EXPECT_THAT(TakeCalls(), ElementsAre());
}

TEST_F(BehaviourTest, DisablingAndEnablingLeaveAndJoinOnce)
{
    TestBehaviour& behaviour = MakeBehaviour("A");
    TakeCalls();
    behaviour.SetEnabled(false);
    EXPECT_FALSE(behaviour.IsListed());
    behaviour.SetEnabled(false);
    behaviour.SetEnabled(true);
    EXPECT_TRUE(behaviour.IsListed());
    EXPECT_THAT(TakeCalls(), ElementsAre("remove A", "add A"));
}

TEST_F(BehaviourTest, DeactivationLeavesOnceAndActivationJoinsOnceWhenEnabled)
{
    TestBehaviour& behaviour = MakeBehaviour("A");
    GameObject& gameObject = behaviour.GetGameObject();
    TakeCalls();

    gameObject.SetActive(false);
    EXPECT_EQ(behaviour.removeCount, 1);
    EXPECT_FALSE(behaviour.IsAddedToManager());
    gameObject.SetActive(true);
    EXPECT_EQ(behaviour.addCount, 2);
    EXPECT_THAT(TakeCalls(), ElementsAre("remove A", "add A"));

    // A disabled behaviour stays out when its game object comes back.
    gameObject.SetActive(false);
    behaviour.SetEnabled(false);
    gameObject.SetActive(true);
    EXPECT_FALSE(behaviour.IsAddedToManager());
    EXPECT_THAT(TakeCalls(), ElementsAre("remove A"));
}

TEST_F(BehaviourTest, DeactivateWhileNotAddedDoesNothing)
{
    TestBehaviour& behaviour = MakeBehaviour("A", 0, false);
    behaviour.Deactivate(kDeactivateNormal);
    EXPECT_EQ(behaviour.removeCount, 0);
}

TEST_F(BehaviourTest, ManagerStateFollowsTheActiveArgument)
{
    TestBehaviour& behaviour = MakeBehaviour("A", 0, false);
    struct Row
    {
        bool enabled;
        bool active;
        bool added;
    };
    // Walked in order: each row starts from the state the previous one left.
    const Row rows[] = {
        {true, true, true},    // join
        {true, true, true},    // stays
        {true, false, false},  // inactive: leave
        {false, true, false},  // disabled: stay out
        {true, true, true},    // join again
        {false, true, false},  // disabled while active: leave
    };
    for (const Row& row : rows)
    {
        behaviour.SetEnabled(row.enabled);  // the game object is inactive: this alone never joins
        behaviour.UpdateManagerState(row.active);
        EXPECT_EQ(behaviour.IsAddedToManager(), row.added) << row.enabled << row.active;
        EXPECT_EQ(behaviour.IsListed(), row.added);
    }
    EXPECT_EQ(behaviour.addCount, 2);
    EXPECT_EQ(behaviour.removeCount, 2);
}

// --- manager passes --------------------------------------------------------------------------

TEST_F(BehaviourTest, QueueIndicesRunInAscendingOrderMembersOfOneIndexInJoinOrder)
{
    MakeBehaviour("Late", 100);
    MakeBehaviour("Early", -100);
    MakeBehaviour("Middle1", 0);
    MakeBehaviour("Middle2", 0);
    TakeCalls();

    GetBehaviourManager().Update();
    EXPECT_THAT(TakeCalls(), ElementsAre("update Early", "update Middle1", "update Middle2", "update Late"));
    // The order holds pass after pass.
    GetBehaviourManager().Update();
    EXPECT_THAT(TakeCalls(), ElementsAre("update Early", "update Middle1", "update Middle2", "update Late"));
}

TEST_F(BehaviourTest, EachManagerMakesItsOwnCall)
{
    MakeBehaviour("A");
    TakeCalls();
    PlayerLoopFixedBehaviourUpdate();
    PlayerLoopBehaviourUpdate();
    PlayerLoopLateBehaviourUpdate();
    EXPECT_THAT(TakeCalls(), ElementsAre("fixed A", "update A", "late A"));
}

TEST_F(BehaviourTest, MemberEnabledDuringAPassIsCalledFromTheNextPass)
{
    TestBehaviour& first = MakeBehaviour("First", 0);
    TestBehaviour& joiner = MakeBehaviour("Joiner", 0);
    joiner.SetEnabled(false);
    first.onUpdate = [&](TestBehaviour&) { joiner.SetEnabled(true); };
    TakeCalls();

    GetBehaviourManager().Update();
    EXPECT_THAT(TakeCalls(), ElementsAre("update First", "add Joiner"));
    EXPECT_EQ(GetBehaviourManager().CountPending(), 1);

    first.onUpdate = nullptr;
    GetBehaviourManager().Update();
    EXPECT_THAT(TakeCalls(), ElementsAre("update First", "update Joiner"));
}

TEST_F(BehaviourTest, MemberJoiningUnderALaterIndexDuringAPassWaitsForTheNextPass)
{
    TestBehaviour& first = MakeBehaviour("First", 0);
    TestBehaviour& joiner = MakeBehaviour("Joiner", 50);
    joiner.SetEnabled(false);
    first.onUpdate = [&](TestBehaviour&) { joiner.SetEnabled(true); };
    TakeCalls();

    GetBehaviourManager().Update();
    EXPECT_THAT(TakeCalls(), ElementsAre("update First", "add Joiner"));
}

TEST_F(BehaviourTest, MemberDisabledByAnEarlierMemberIsSkipped)
{
    TestBehaviour& first = MakeBehaviour("First", 0);
    TestBehaviour& second = MakeBehaviour("Second", 0);
    MakeBehaviour("Third", 0);
    first.onUpdate = [&](TestBehaviour&) { second.SetEnabled(false); };
    TakeCalls();

    GetBehaviourManager().Update();
    EXPECT_THAT(TakeCalls(), ElementsAre("update First", "remove Second", "update Third"));
}

TEST_F(BehaviourTest, MemberDisablingItselfLetsThePassContinue)
{
    MakeBehaviour("First", 0).onUpdate = [](TestBehaviour& self) { self.SetEnabled(false); };
    MakeBehaviour("Second", 0);
    TakeCalls();

    GetBehaviourManager().Update();
    EXPECT_THAT(TakeCalls(), ElementsAre("update First", "remove First", "update Second"));
    GetBehaviourManager().Update();
    EXPECT_THAT(TakeCalls(), ElementsAre("update Second"));
}

TEST_F(BehaviourTest, MemberThatLeavesAndJoinsAgainInOnePassWaitsForTheNextPass)
{
    TestBehaviour& first = MakeBehaviour("First", 0);
    TestBehaviour& second = MakeBehaviour("Second", 0);
    first.onUpdate = [&](TestBehaviour&) {
        second.SetEnabled(false);
        second.SetEnabled(true);
    };
    TakeCalls();

    GetBehaviourManager().Update();
    EXPECT_THAT(TakeCalls(), ElementsAre("update First", "remove Second", "add Second"));
    EXPECT_EQ(GetBehaviourManager().CountPending(), 1);
    first.onUpdate = nullptr;
    GetBehaviourManager().Update();
    EXPECT_THAT(TakeCalls(), ElementsAre("update First", "update Second"));
}

TEST_F(BehaviourTest, MemberDisabledAfterItsCallDisappearsFromTheActiveList)
{
    TestBehaviour& first = MakeBehaviour("First", 0);
    MakeBehaviour("Second", 0).onUpdate = [&](TestBehaviour&) { first.SetEnabled(false); };
    TakeCalls();

    GetBehaviourManager().Update();
    EXPECT_THAT(TakeCalls(), ElementsAre("update First", "update Second", "remove First"));
    EXPECT_EQ(GetBehaviourManager().CountActive(), 1);
}

TEST_F(BehaviourTest, MemberDestroyedDuringAPassLeavesNoDanglingLink)
{
    TestBehaviour& first = MakeBehaviour("First", 0);
    TestBehaviour* victim = &MakeBehaviour("Victim", 0);
    MakeBehaviour("Third", 0);
    first.onUpdate = [&](TestBehaviour&) {
        if (victim != nullptr)
        {
            GameObject& gameObject = victim->GetGameObject();
            gameObject.RemoveComponentAtIndex(gameObject.GetComponentIndex(victim));
            DestroySingleObject(victim);
            victim = nullptr;
        }
    };
    TakeCalls();

    GetBehaviourManager().Update();
    EXPECT_THAT(TakeCalls(), ElementsAre("update First", "update Third"));
    GetBehaviourManager().Update();
    EXPECT_THAT(TakeCalls(), ElementsAre("update First", "update Third"));
}

TEST_F(BehaviourTest, DeletingAManagerUnlinksItsMembers)
{
    TestBehaviour& behaviour = MakeBehaviour("A");
    BehaviourListNode node(&behaviour);
    auto* manager = new BehaviourManager();
    manager->AddBehaviour(node, 3);
    EXPECT_TRUE(node.IsInList());
    delete manager;
    EXPECT_FALSE(node.IsInList());
    node.RemoveFromList();  // nothing to do, and nothing freed is touched
}

TEST_F(BehaviourTest, ManagersLiveWithTheBehaviourClass)
{
    EXPECT_TRUE(BehaviourManagersExist());
    EXPECT_NE(&GetBehaviourManager(), &GetFixedBehaviourManager());
    EXPECT_NE(&GetBehaviourManager(), &GetLateBehaviourManager());
    EXPECT_EQ(TypeOf<Behaviour>()->factory, nullptr) << "Behaviour is abstract";
}

TEST(BehaviourClass, IsRegisteredAsAbstractComponentWithClassId8)
{
    EXPECT_FALSE(BehaviourManagersExist());
    {
        object_test_support::ObjectUnitStartup startup;
        ASSERT_TRUE(startup.Succeeded());
        const TypeRecord* type = FindTypeByName("Behaviour");
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->classId, 8);
        EXPECT_EQ(type->factory, nullptr);
        EXPECT_EQ(type->base, TypeOf<Ombra::Component>());
        EXPECT_TRUE(BehaviourManagersExist());
    }
    EXPECT_FALSE(BehaviourManagersExist());
}
