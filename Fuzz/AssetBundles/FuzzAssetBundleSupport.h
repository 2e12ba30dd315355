#pragma once
// What the bundle-object fuzz target and its seed writer share: the engine as
// far as the type registry (so AssetBundle objects can be made), quietly, and
// the input layout: byte 0 chooses the reader (0 plain, 1 byte-swapped,
// 2 checked against the class's own tree, 3 checked and swapped), the rest is
// the object's stored form.

#include <cstdint>

#include "Fuzz/FuzzObjectSupport.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"

namespace fuzz_asset_bundle
{
using namespace fuzz_object;

inline void StartEngine()
{
    StartEngineQuietly(StartupStep::TypeRegistry);
}

inline AssetBundle* MakeBundle()
{
    return static_cast<AssetBundle*>(
        Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, ObjectCreationMode::Register));
}
}  // namespace fuzz_asset_bundle
