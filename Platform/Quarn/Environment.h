#pragma once
// Environment (System.Environment): the command line the runtime was started
// with, as managed code reads it, and the one reader of options on it.
//
// Contract:
// - GetCommandLineArgs answers a new array each call: the program's name
//   first, then its arguments as the runtime was given them
//   (ScriptingRuntimeSetCommandLine); an empty array before any was set.
// - FindCommandLineOption (arguments, name) reads the first "-name" in the
//   arguments after the program's name, its name compared without regard to
//   ASCII letter case: "-name=value" gives value; "-name value" gives value
//   when the next argument is not itself a switch (a '-' and at least one
//   more character); "-name" alone gives the empty text. No "-name" gives
//   nothing. The shell's own switch readers and the game's options read the
//   same forms through it, so "-x=v" and "-x v" never mean different things.
// Any thread (the command line is set once, before managed code runs).

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Platform/Quarn/Array.h"
#include "Platform/Quarn/Metadata/Registration.h"
#include "Platform/Quarn/String.h"

namespace quarn
{

class Environment final : public Object
{
public:
    static Ref<Array<Ref<String>>> GetCommandLineArgs();

    QUARN_CLASS("System", Environment, Object) { QUARN_METHOD(GetCommandLineArgs); }
};

std::optional<std::string> FindCommandLineOption(std::span<const std::string> arguments, std::string_view name);
// The same over a managed argument array (null reads as empty).
std::optional<std::string> FindCommandLineOption(const Ref<Array<Ref<String>>>& arguments, std::string_view name);

}  // namespace quarn
