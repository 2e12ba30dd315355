// The audio toolkit's container generics over test containers: the ordered
// insertion (ElementList) with its widening and its lock, and the child
// factories (ChildList).

#include <atomic>
#include <thread>
#include <vector>

#include "Game/Foundation/ChildList.h"
#include "Game/Foundation/ElementList.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::container_factory_tests
{

using Game::ChildList;
using Game::ElementList;
using quarn::List;
using quarn::New;
using quarn::Ref;

// An element at a numbered order; 999 units, so it is never widened.
class Slot : public OmbraEngine::ScriptableObject
{
public:
    // Stays at -1 until an order is set; the orders used in these tests start at 0.
    std::int32_t order = -1;
    std::int32_t GetOrder() { return order; }
    void SetOrder(std::int32_t value) { order = value; }
    virtual std::int32_t GetUnitCount() { return 999; }
    virtual Ref<Slot> Widen(std::int32_t units);
    QUARN_CLASS("GameTests", Slot, OmbraEngine::ScriptableObject) {}
};

// An element handled one unit at a time, and what widens it.
class MonoSlot final : public Slot
{
public:
    std::int32_t GetUnitCount() override { return 1; }
    QUARN_CLASS("GameTests", MonoSlot, Slot) {}
};

// Holds the narrow element instead of replacing it, and records the unit count it was asked for,
// so a test can check both.
class WideSlot final : public Slot
{
public:
    Ref<Slot> inner;
    std::int32_t units = 0;
    QUARN_CLASS("GameTests", WideSlot, Slot) { QUARN_FIELD(inner); }
};

// Defined after WideSlot because New needs the complete class. The wrapper's order is left at -1
// here; the widening test expects AddOrdered to set it on the wrapper and on the inner element.
Ref<Slot> Slot::Widen(std::int32_t units)
{
    auto wide = New<WideSlot>();
    wide->inner = this;
    wide->units = units;
    return wide;
}

// Shares no container base class with the toolkit, only quarn::Object: AddOrdered gets the list,
// the unit count and the lock through the three accessors.
class SlotStack final : public quarn::Object
{
public:
    explicit SlotStack(std::int32_t units) : units(units) {}
    Ref<List<Ref<Slot>>> GetElements() { return elements; }
    std::int32_t GetUnitCount() { return units; }
    Ref<quarn::Object> GetLockObject() { return lockObject; }

    Ref<List<Ref<Slot>>> elements = New<List<Ref<Slot>>>();
    std::int32_t units;
    Ref<quarn::Object> lockObject = New<quarn::Object>();

    QUARN_CLASS("GameTests", SlotStack, quarn::Object)
    {
        QUARN_FIELD(elements);
        QUARN_FIELD(lockObject);
    }
};

// Appends straight to the list with no sorting, duplicate check or lock, so callers must pass the
// orders ascending.
Ref<SlotStack> StackWithOrders(std::int32_t units, std::initializer_list<std::int32_t> orders)
{
    auto stack = New<SlotStack>(units);
    for (std::int32_t order : orders)
    {
        auto slot = New<Slot>();
        slot->order = order;
        stack->elements->Add(slot);
    }
    return stack;
}

// Reads without taking the lock, so it is only for tests in which no other thread uses the stack.
std::vector<std::int32_t> Orders(const Ref<SlotStack>& stack)
{
    std::vector<std::int32_t> orders;
    for (Ref<Slot>& slot : *stack->elements)
        orders.push_back(slot->order);
    return orders;
}

TEST(ElementListAddOrdered, InsertsBeforeTheFirstHigherOrder)
{
    struct Case
    {
        std::initializer_list<std::int32_t> orders;
        std::int32_t added;
        std::vector<std::int32_t> after;
    };
    // Order 5 goes in front of 7, the first higher one. Order 9 finds none higher and is appended,
    // as is the first element of an empty list.
    const Case cases[] = {
        {{1, 3, 7}, 5, {1, 3, 5, 7}},
        {{1, 3, 7}, 0, {0, 1, 3, 7}},
        {{1, 3, 7}, 9, {1, 3, 7, 9}},
        {{}, 999, {999}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.added);
        auto stack = StackWithOrders(1, c.orders);
        Ref<Slot> added = ElementList::AddOrdered<Slot>(stack, c.added);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->order, c.added);
        EXPECT_EQ(Orders(stack), c.after);
        // The lock must be released again by the time the call returns.
        EXPECT_FALSE(quarn::Monitor::IsEntered(stack->lockObject));
    }
}

TEST(ElementListAddOrdered, AnOrderAlreadyPresentChangesNothing)
{
    auto stack = StackWithOrders(2, {1, 3, 7});
    // A null result is how the caller learns that the order was taken. The stack has 2 units, so a
    // single-unit element would otherwise have been widened and added.
    EXPECT_EQ(ElementList::AddOrdered<MonoSlot>(stack, 3), nullptr);
    EXPECT_EQ(Orders(stack), (std::vector<std::int32_t>{1, 3, 7}));
}

TEST(ElementListAddOrdered, ASingleUnitElementIsWidenedForAContainerOfMoreUnits)
{
    auto stereo = StackWithOrders(2, {1});
    // MonoSlot reports 1 unit and the stack 2, so the new element is wrapped by Widen(2). The
    // wrapper is what gets returned and listed, and the inner slot carries the same order.
    Ref<Slot> added = ElementList::AddOrdered<MonoSlot>(stereo, 4);
    Ref<WideSlot> wide = quarn::As<WideSlot>(added);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->units, 2);
    EXPECT_EQ(wide->order, 4);
    ASSERT_TRUE(quarn::Is<MonoSlot>(wide->inner));
    EXPECT_EQ(wide->inner->order, 4);
    EXPECT_EQ((*stereo->elements)[1], added);

    // The two cases that must not widen: a single-unit element in a single-unit container, and a
    // Slot, whose 999 units are not 1, in a container of 2.
    auto mono = StackWithOrders(1, {});
    EXPECT_TRUE(quarn::Is<MonoSlot>(ElementList::AddOrdered<MonoSlot>(mono, 4)));
    auto wideStack = StackWithOrders(2, {});
    EXPECT_FALSE(quarn::Is<WideSlot>(ElementList::AddOrdered<Slot>(wideStack, 4)));
}

TEST(ElementListAddOrdered, AnElementTheEngineCouldNotCreateIsWarnedAboutAndStillAdded)
{
    auto stack = StackWithOrders(1, {2});
    LogCapture log;
    // Set only after the stack is built, so that just the element made by AddOrdered is affected.
    EngineDouble::s_CreateDestroyed = true;
    Ref<Slot> added = ElementList::AddOrdered<Slot>(stack, 1);
    // Reset before the assertions: the flag is static, and a failing ASSERT returns from the test
    // at once, which would leave it set for later tests.
    EngineDouble::Reset();
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Warning);
    EXPECT_EQ(Orders(stack), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ((*stack->elements)[0], added);
}

// The audio thread walks the list under the container's lock while the main
// thread inserts: every walk sees a complete, ordered list, and no walk
// meets a list that changes under it.
TEST(ElementListAddOrdered, InsertsUnderTheLockTheAudioThreadWalksWith)
{
    auto stack = StackWithOrders(1, {});
    std::atomic<bool> done{false};
    std::atomic<int> walks{0};
    std::atomic<bool> disordered{false};
    std::atomic<bool> raised{false};
    std::thread audio([&] {
        // Lives as long as the thread's work, so the thread is attached before it touches a
        // managed object.
        quarn::ThreadAttachment attached;
        // Also waits for a first walk, or a thread that starts after the inserts are over would
        // check nothing.
        while (!done.load() || walks.load() == 0)
        {
            // An exception leaving a std::thread function ends the whole program, so it is turned
            // into a flag the main thread can check.
            try
            {
                quarn::MonitorLock hold(stack->lockObject);
                std::int32_t previous = -1;
                for (Ref<Slot>& slot : *stack->elements)
                {
                    // Orders must strictly rise, so a repeated order counts as disorder too.
                    // Starting from -1 lets order 0 pass.
                    if (slot->order <= previous)
                        disordered = true;
                    previous = slot->order;
                    // Gives the main thread a chance to insert in mid-walk, which would expose an
                    // insertion made without the lock.
                    std::this_thread::yield();
                }
            }
            catch (const quarn::ManagedException&)
            {
                raised = true;
            }
            // Counted after a failed walk as well, otherwise the loop might never end.
            ++walks;
        }
    });
    // 37 and 200 share no factor, so the 200 steps give each order from 0 to 199 once, but
    // scattered: 0, 37, 74, 111, 148, 185, 22. Many inserts therefore land in the middle of the
    // list, and none is refused as a duplicate, which the final count of 200 relies on.
    for (std::int32_t i = 0; i < 200; ++i)
        ElementList::AddOrdered<Slot>(stack, (i * 37) % 200);
    done = true;
    // The join comes before the flags and the list are read, so the last walk is included and the
    // count needs no lock.
    audio.join();
    EXPECT_FALSE(disordered.load());
    EXPECT_FALSE(raised.load());
    EXPECT_EQ(stack->elements->Count(), 200);
}

// ---- ChildList -------------------------------------------------------------------------

class Rack;

class Knob final : public OmbraEngine::ScriptableObject
{
public:
    Ref<Rack> rack;
    std::int32_t index = -1;
    // Takes what AddInitialisedChild passes: the container and the position the child has in it.
    void Initialise(Ref<Rack> owner, std::int32_t at)
    {
        rack = owner;
        index = at;
    }
    QUARN_CLASS("GameTests", Knob, OmbraEngine::ScriptableObject) {}
};

class Rack final : public quarn::Object
{
public:
    Ref<List<Ref<Knob>>> GetChildren() { return children; }
    Ref<List<Ref<Knob>>> children = New<List<Ref<Knob>>>();
    QUARN_CLASS("GameTests", Rack, quarn::Object) { QUARN_FIELD(children); }
};

// Has the same members as Rack but is unrelated to it by inheritance, so it works as a container
// yet cannot be handed over as a Ref<Rack>.
class Shelf final : public quarn::Object
{
public:
    Ref<List<Ref<Knob>>> GetChildren() { return children; }
    Ref<List<Ref<Knob>>> children = New<List<Ref<Knob>>>();
    QUARN_CLASS("GameTests", Shelf, quarn::Object) { QUARN_FIELD(children); }
};

// A child bound to a value and, when it is a Rack, to its container.
class Binding final : public OmbraEngine::ScriptableObject
{
public:
    Ref<quarn::String> value;
    Ref<Rack> rack;
    // Tells an Initialise call with a null container apart from no call at all, since rack is null
    // in both cases.
    bool initialised = false;
    void Initialise(Ref<quarn::String> bound, Ref<Rack> owner)
    {
        value = bound;
        rack = owner;
        initialised = true;
    }
    QUARN_CLASS("GameTests", Binding, OmbraEngine::ScriptableObject)
    {
        QUARN_FIELD(value);
        QUARN_FIELD(rack);
    }
};

TEST(ChildListFactories, AddAndInsertNewChildren)
{
    auto rack = New<Rack>();
    Ref<Knob> first = ChildList::AddChild<Knob>(rack);
    // An index past the end is no error: with one child present, 10 appends at position 1. The
    // next insert, at 1, then pushes this child to position 2.
    Ref<Knob> last = ChildList::InsertChild<Knob>(rack, 10);
    Ref<Knob> middle = ChildList::InsertChild<Knob>(rack, 1);
    ASSERT_EQ(rack->children->Count(), 3);
    EXPECT_EQ((*rack->children)[0], first);
    EXPECT_EQ((*rack->children)[1], middle);
    EXPECT_EQ((*rack->children)[2], last);
    // A negative index does raise, and the count afterwards shows that nothing was added.
    EXPECT_TRUE(Raises<quarn::ArgumentOutOfRangeException>([&] { ChildList::InsertChild<Knob>(rack, -1); }));
    EXPECT_EQ(rack->children->Count(), 3);
}

TEST(ChildListFactories, AnInitialisedChildKnowsItsContainerAndIndex)
{
    auto rack = New<Rack>();
    // Puts a plain child first, so the expected index 1 differs from both 0 and the field's
    // initial -1.
    ChildList::AddChild<Knob>(rack);
    Ref<Knob> knob = ChildList::AddInitialisedChild<Knob>(rack);
    EXPECT_EQ(knob->rack, rack);
    EXPECT_EQ(knob->index, 1);
    EXPECT_EQ((*rack->children)[1], knob);
}

TEST(ChildListFactories, ABoundChildGetsItsContainerOnlyWhenItIsOfTheExpectedClass)
{
    auto rack = New<Rack>();
    Ref<Binding> bound = ChildList::CreateBound<Binding>(rack, quarn::Str("gain"));
    EXPECT_TRUE(bound->initialised);
    EXPECT_EQ(Utf8(bound->value), "gain");
    EXPECT_EQ(bound->rack, rack);
    EXPECT_TRUE(OmbraEngine::Object::op_Implicit(bound));
    // CreateBound only makes the child and initialises it; adding it to the list is left to the
    // caller.
    EXPECT_EQ(rack->children->Count(), 0);

    // A Shelf is not a Rack, so the child gets a null container, but it is still initialised.
    Ref<Binding> unbound = ChildList::CreateBound<Binding>(New<Shelf>(), quarn::Str("pan"));
    EXPECT_TRUE(unbound->initialised);
    EXPECT_EQ(unbound->rack, nullptr);
}

}  // namespace GameTests::container_factory_tests

// Each class above that uses QUARN_CLASS has its QUARN_DEFINE here, outside the namespaces and
// with its full name; keep the pairs complete when adding a class.
QUARN_DEFINE(GameTests::container_factory_tests::Slot);
QUARN_DEFINE(GameTests::container_factory_tests::MonoSlot);
QUARN_DEFINE(GameTests::container_factory_tests::WideSlot);
QUARN_DEFINE(GameTests::container_factory_tests::SlotStack);
QUARN_DEFINE(GameTests::container_factory_tests::Knob);
QUARN_DEFINE(GameTests::container_factory_tests::Rack);
QUARN_DEFINE(GameTests::container_factory_tests::Shelf);
QUARN_DEFINE(GameTests::container_factory_tests::Binding);
