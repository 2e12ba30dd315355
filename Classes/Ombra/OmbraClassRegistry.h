#pragma once
// The shell's classes that are chosen by name at run time (as the platform's
// runtime finds a class by its name): a factory per name, registered from a
// static initialiser of the class's own source. The code that makes an
// object of a configured name checks what it got (a subclass, a protocol)
// with a dynamic cast.
//
// Contract: registrations happen before main; lookups from any thread.

#include <memory>
#include <string_view>

class OmbraObject
{
public:
    virtual ~OmbraObject() = default;
};

using OmbraClassFactory = std::shared_ptr<OmbraObject> (*)();

// False (and nothing changes) when the name is taken.
bool OmbraRegisterClass(const char* name, OmbraClassFactory factory);
// A new object of the named class; null when no class has that name.
std::shared_ptr<OmbraObject> OmbraNewObjectOfClass(std::string_view name);

// OmbraClassRegistration s_Registration("Name", &Factory);
struct OmbraClassRegistration
{
    OmbraClassRegistration(const char* name, OmbraClassFactory factory) { OmbraRegisterClass(name, factory); }
};
