/*
 * Exercises a one-shot callback record: setting it makes it pending, and invoking it runs the
 * function once and leaves it idle until it is set again. Invoking an idle record does nothing,
 * even from inside its own callback.
 */
#include "Runtime/CoreServices/Callbacks/OperationCallbacks.h"

#include <gtest/gtest.h>

namespace operation_callback_tests
{
void Count(void* userData)
{
    ++*static_cast<int*>(userData);
}

struct Reentrant
{
    SimpleCallbackRecord* record;
    int calls = 0;
};

void InvokeAgain(void* userData)
{
    auto* self = static_cast<Reentrant*>(userData);
    ++self->calls;
    InvokeSimpleCallback(*self->record);
}
}  // namespace operation_callback_tests
using namespace operation_callback_tests;

TEST(SimpleCallback, RunsOnceWhilePending)
{
    int calls = 0;
    SimpleCallbackRecord record;
    InvokeSimpleCallback(record);
    EXPECT_FALSE(record.IsPending());

    SetSimpleCallback(record, &Count, &calls);
    EXPECT_TRUE(record.IsPending());
    InvokeSimpleCallback(record);
    InvokeSimpleCallback(record);
    EXPECT_EQ(calls, 1);

    SetSimpleCallback(record, &Count, &calls);
    InvokeSimpleCallback(record);
    EXPECT_EQ(calls, 2);
}

TEST(SimpleCallback, AnInvocationFromInsideTheCallbackDoesNothing)
{
    SimpleCallbackRecord record;
    Reentrant reentrant{&record};
    SetSimpleCallback(record, &InvokeAgain, &reentrant);
    // Had the record still been pending while InvokeAgain runs, the nested call would recurse
    // without end; a count of 1 shows it was cleared first.
    InvokeSimpleCallback(record);
    EXPECT_EQ(reentrant.calls, 1);
}
