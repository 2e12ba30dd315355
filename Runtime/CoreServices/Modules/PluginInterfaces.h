#pragma once
// The registry of native plug-in interfaces: plug-ins and the engine look
// interfaces up by a 128-bit id (high half compared first, then low half).
//
// Contract:
// - Registering an id that is present already leaves the first pointer in
//   place (and returns false).
// - Any thread; one lock guards the map. Lives for the whole process.
// - GetPluginInterfaces is the function table handed to native plug-ins.

#include <cstdint>

struct PluginInterfaceGUID
{
    uint64_t high;
    uint64_t low;
};

struct PluginInterfaces
{
    void* (*getInterface)(PluginInterfaceGUID guid);
    void (*registerInterface)(PluginInterfaceGUID guid, void* pointer);
    void* (*getInterfaceSplit)(uint64_t high, uint64_t low);
    void (*registerInterfaceSplit)(uint64_t high, uint64_t low, void* pointer);
};

// False when the id was registered already (the first pointer stays).
bool RegisterPluginInterface(PluginInterfaceGUID guid, void* pointer);
void* GetPluginInterface(PluginInterfaceGUID guid);
const PluginInterfaces& GetPluginInterfaces();
