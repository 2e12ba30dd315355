#pragma once
// What the bundle-object fuzz target and its seed writer share: the engine as
// far as the type registry (so AssetBundle objects can be made), quietly, and
// the input layout: byte 0 chooses the reader (0 plain, 1 byte-swapped,
// 2 checked against the class's own tree, 3 checked and swapped), the rest is
// the object's stored form.

#include <cstdarg>
#include <cstdint>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

namespace fuzz_asset_bundle
{
enum Reader : uint8_t
{
    kPlain = 0,
    kSwapped = 1,
    kChecked = 2,
    kCheckedSwapped = 3,
    kReaderCount = 4,
};

inline bool Quiet(ConsoleLevel, const char*, std::va_list)
{
    return false;
}

inline void StartEngine()
{
    SetConsolePrintHook(&Quiet);
    SetStackTraceLogTypeAll(kStackTraceNone);
    if (!StartupInstallThrough(StartupStep::TypeRegistry))
        __builtin_trap();
    RegisterAllConverters();
}

inline AssetBundle* MakeBundle()
{
    return static_cast<AssetBundle*>(
        Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, ObjectCreationMode::Register));
}
}  // namespace fuzz_asset_bundle
