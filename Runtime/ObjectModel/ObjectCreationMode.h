#pragma once
// How a freshly produced object joins the instance-id registry. Every class
// factory and Object::Produce take one.

enum class ObjectCreationMode : int
{
    Register = 0,           // registered at once, under the registry lock
    DeferRegistration = 1,  // produced on the loading thread, registered when integrated
    RegisterNoLock = 2,     // registered at once; the caller already holds the registry lock
};
