#pragma once
// Lookups of registered objects that never load and never take an object
// that was read on the loading thread but not integrated yet.

#include <cstdint>

class Object;

// The registered object of the id, or null. Main thread.
Object* FindRegisteredObject(int32_t instanceID);
