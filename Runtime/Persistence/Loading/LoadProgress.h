#pragma once
// LoadProgress: what a loading operation hands to the object loader to follow
// a load -- the object count, the count done, where to publish the fraction
// done, and functions to call with every object right after it is read.
//
// Contract:
// - The loader adds the objects of a whole-file load to totalItems when it
//   learns their number, and steps processedItems (never past the total) once
//   per listed object, read or skipped.
// - `progress`, when set, receives processed * scale / total after each step
//   (1 while the total is 0). Callbacks run on the loading thread, under the
//   persistent manager's main lock: they must not wait for the main thread.
// - A record belongs to one load at a time.

#include "Runtime/CoreServices/Containers/dynamic_array.h"

class Object;

struct LoadProgress
{
    using ObjectReadFunction = void (*)(Object& object, void* userData);
    struct Callback
    {
        ObjectReadFunction function;
        void* userData;
    };

    float totalItems = 0.0f;
    float processedItems = 0.0f;
    float* progress = nullptr;
    float scale = 1.0f;
    dynamic_array<Callback> callbacks = dynamic_array<Callback>(kMemSerialization);

    void Step()
    {
        processedItems = processedItems + 1.0f < totalItems ? processedItems + 1.0f : totalItems;
        if (progress != nullptr)
            *progress = totalItems == 0.0f ? 1.0f : processedItems * scale / totalItems;
    }

    void NotifyRead(Object& object) const
    {
        for (const Callback& callback : callbacks)
            callback.function(object, callback.userData);
    }
};
