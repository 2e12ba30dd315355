#pragma once
// The liveness scan that finds which objects of a class are still referenced,
// for unloading assets nothing uses any more.
//
// Begin with the class to look for; walk from each root the caller knows and
// from the statics; end. The callback receives the found objects of that
// class (or a subclass) in batches of at most maxCount, each object once.
// The walk is conservative, like the collector: anything that looks like a
// reference to an object keeps it. Strong GC handles are not roots here
// (native memory holding an object does not make it used by managed code).
// Run it on the main thread while no other attached thread changes managed
// objects.

#include <cstdint>

#include "Platform/Quarn/Metadata/Metadata.h"

namespace quarn
{

struct LivenessState;
using LivenessCallback = void (*)(Object** objects, std::int32_t count, void* userData);

LivenessState* LivenessBegin(Class* filter, std::int32_t maxCount, LivenessCallback callback, void* userData);
void LivenessFromRoot(Object* root, LivenessState* state);
// The writable data of the program and its libraries: every static variable.
void LivenessFromStatics(LivenessState* state);
// Delivers what is left and frees the state.
void LivenessEnd(LivenessState* state);

}  // namespace quarn
