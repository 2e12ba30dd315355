#pragma once
// The module callback record: how statically linked modules (audio, text
// rendering, ...) hook into engine start-up and clean-up.
//
// Contract:
// - A module library adds its registration function with AddStaticModule
//   from a static initialiser (OMBRA_STATIC_MODULE); the function registers
//   the module's callbacks into the record's arrays.
// - RegisterModules runs once per process (the record's registered flag):
//   every added module registers its callbacks in the order the modules were
//   added, the pending static initialisers run, then `afterRegistration` is
//   invoked. Later calls do nothing.
// - The engine's start-up invokes `initialize` after RegisterModules and its
//   clean-up invokes `cleanup`; `reserved` is never invoked.
// - ResetModuleCallbacks empties the record and clears the flag (the
//   runtime's clean-up); the added modules stay listed.
// - Main thread only; nothing is locked. At most kMaxStaticModules modules.

#include "Runtime/CoreServices/Callbacks/CallbackArray.h"

struct ModuleCallbacks
{
    CallbackArray<> initialize;
    CallbackArray<> reserved;
    CallbackArray<> cleanup;
    CallbackArray<> afterRegistration;
    bool registered = false;
};

using StaticModuleRegistration = void (*)(ModuleCallbacks& callbacks);
constexpr int kMaxStaticModules = 16;

ModuleCallbacks& GetModuleCallbacks();
// False (and an assert) when the list is full.
bool AddStaticModule(StaticModuleRegistration registration);
void RegisterModules();
void InvokeModuleInitializeCallbacks();
void InvokeModuleCleanupCallbacks();
void ResetModuleCallbacks();

#define OMBRA_MODULE_CONCAT_INNER(a, b) a##b
#define OMBRA_MODULE_CONCAT(a, b) OMBRA_MODULE_CONCAT_INNER(a, b)
// In the module's library: OMBRA_STATIC_MODULE(&RegisterAudioModule);
#define OMBRA_STATIC_MODULE(registration)                                                    \
    [[maybe_unused]] static const bool OMBRA_MODULE_CONCAT(s_StaticModuleAdded_, __LINE__) = \
        AddStaticModule(registration)
