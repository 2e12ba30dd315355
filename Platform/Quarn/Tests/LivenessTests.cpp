// The liveness scan over roots and statics.

#include <set>

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace liveness_tests
{

// Runs the liveness scan in its fixed order of Begin, FromRoot or FromStatics, and End, and
// gathers the objects it reports. Begin takes the class to look for, a batch size, the Collect
// callback and a pointer that comes back to Collect as userData. That pointer is a Found on the
// test's stack, so it must stay alive until End has returned.
struct Found
{
    std::set<quarn::Object*> objects;
    std::vector<std::int32_t> batches;
};

void Collect(quarn::Object** objects, std::int32_t count, void* userData)
{
    auto* found = static_cast<Found*>(userData);
    found->batches.push_back(count);
    for (std::int32_t i = 0; i < count; ++i)
        EXPECT_TRUE(found->objects.insert(objects[i]).second) << "reported twice";
}

TEST(QuarnLiveness, ReportsTheObjectsOfTheClassReachableFromARoot)
{
    auto root = New<quarn::List<Ref<quarn::Object>>>();
    auto a = New<Payload>(1);
    auto b = New<Payload>(2);
    auto c = New<Payload>(3);
    auto unreachable = New<Payload>(4);
    root->Add(a);
    root->Add(quarn::Str("not a payload"));
    auto nested = New<quarn::Dictionary<std::int32_t, Ref<Payload>>>();
    nested->Set(1, b);
    nested->Set(2, c);
    // The same payload is also in the list itself, so the scan meets it twice but must report it
    // once.
    nested->Set(3, a);
    root->Add(nested);

    Found found;
    quarn::LivenessState* state = quarn::ScriptingLivenessBegin(quarn::ClassOf<Payload>(), 2, &Collect, &found);
    quarn::ScriptingLivenessFromRoot(root.Get(), state);
    quarn::ScriptingLivenessEnd(state);
    EXPECT_EQ(found.objects, (std::set<quarn::Object*>{a.Get(), b.Get(), c.Get()}));
    // Three payloads with a batch size of 2 arrive as a full batch and then the remaining one.
    EXPECT_EQ(found.batches, (std::vector<std::int32_t>{2, 1}));
    EXPECT_EQ(found.objects.count(unreachable.Get()), 0u);
}

Ref<Payload> g_StaticPayload;

TEST(QuarnLiveness, StaticsAreRoots)
{
    g_StaticPayload = New<Payload>(9);
    Found found;
    quarn::LivenessState* state = quarn::ScriptingLivenessBegin(quarn::ClassOf<Payload>(), 100, &Collect, &found);
    quarn::ScriptingLivenessFromStatics(state);
    quarn::ScriptingLivenessEnd(state);
    // Looks for this one object and doesn't compare the whole set, since other statics may hold
    // payloads too.
    EXPECT_EQ(found.objects.count(g_StaticPayload.Get()), 1u);
    // Cleared so that later scans of the statics don't find this payload.
    g_StaticPayload = nullptr;
}

TEST(QuarnLiveness, GcHandlesAreNotRoots)
{
    quarn::Handle<Payload> held(New<Payload>(5));
    Found found;
    quarn::LivenessState* state = quarn::ScriptingLivenessBegin(quarn::ClassOf<Payload>(), 100, &Collect, &found);
    quarn::ScriptingLivenessFromStatics(state);
    quarn::ScriptingLivenessEnd(state);
    EXPECT_EQ(found.objects.count(held.Get().Get()), 0u);
}

}  // namespace liveness_tests
using namespace liveness_tests;
}  // namespace QuarnTests
