// The managed Camera's own logic: the engine-raised callbacks and the
// value-type plumbing of its wrappers.

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Rendering/Camera.h"

using namespace OmbraEngine;

namespace camera_api_tests
{

// Fires the camera's static callbacks, looks them up through runtime reflection, and reads a
// colour through a replaced internal call. The first test walks a table that pairs a delegate
// field with the function that should raise it. Those fields are static and outlive a test, so the
// loop sets one at a time and puts it back to null before moving on.
TEST(ManagedCamera, EachCallbackCallsItsOwnDelegateOnlyWhenOneIsSet)
{
    using Fire = void (*)(quarn::Ref<Camera>);
    struct Case
    {
        const char* name;
        quarn::Ref<Camera::CameraCallback>* field;
        Fire fire;
    };
    const Case cases[] = {
        {"pre-cull", &Camera::onPreCull, &Camera::FireOnPreCull},
        {"pre-render", &Camera::onPreRender, &Camera::FireOnPreRender},
        {"post-render", &Camera::onPostRender, &Camera::FireOnPostRender},
    };
    quarn::Ref<Camera> camera = quarn::New<Camera>();
    for (const Case& c : cases)
    {
        for (const Case& other : cases)
            other.fire(camera);  // nothing set: nothing happens
        auto heard = quarn::New<quarn::List<quarn::Ref<Camera>>>();
        *c.field = Camera::CameraCallback::FromCallable([heard](quarn::Ref<Camera> seen) { heard->Add(seen); });
        // Firing the whole table with one field set catches crossed wiring: a function that read
        // the wrong field would make the count 0 or 2 instead of 1.
        for (const Case& other : cases)
            other.fire(camera);
        *c.field = nullptr;
        // Checked after the field is cleared, since a failing ASSERT leaves the test at once.
        ASSERT_EQ(heard->get_Count(), 1) << c.name;
        EXPECT_EQ((*heard)[0], camera) << c.name;
    }
}

TEST(ManagedCamera, TheEngineFindsTheCallbacksByNameAndTheirTypeIsNested)
{
    for (const char* name : {"FireOnPreCull", "FireOnPreRender", "FireOnPostRender"})
        EXPECT_NE(quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<Camera>(), name, 1), nullptr) << name;
    quarn::Class* callback = quarn::ClassOf<Camera::CameraCallback>();
    EXPECT_STREQ(quarn::ScriptingClassGetName(callback), "CameraCallback");
    EXPECT_EQ(quarn::ScriptingClassGetDeclaringType(callback), quarn::ClassOf<Camera>());
}

// Leaves the colour untouched, so the test sees what the wrapper held before the call.
void WriteNothing(quarn::Object*, Color*) {}

TEST(ManagedCamera, BackgroundColourReadsZeroWhenTheEngineWritesNothing)
{
    quarn::ScriptingAddInternalCall("OmbraEngine.Camera::INTERNAL_get_backgroundColor", &WriteNothing);
    const Color colour = quarn::New<Camera>()->get_backgroundColor();
    EXPECT_TRUE(colour.Equals(Color(0, 0, 0, 0)));
}

}  // namespace camera_api_tests
