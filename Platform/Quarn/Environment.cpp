#include "Platform/Quarn/Environment.h"

#include <vector>

#include "Platform/Quarn/ScriptingRuntime.h"

namespace quarn
{

namespace
{
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool IsSwitch(std::string_view argument)
{
    return argument.size() > 1 && argument[0] == '-';
}
}  // namespace

Ref<Array<Ref<String>>> Environment::GetCommandLineArgs()
{
    const std::vector<std::string> line = ScriptingRuntimeGetCommandLine();
    Ref<Array<Ref<String>>> result = Array<Ref<String>>::New(static_cast<std::int32_t>(line.size()));
    for (std::size_t i = 0; i < line.size(); ++i)
        (*result)[static_cast<std::int32_t>(i)] = Str(line[i]);
    return result;
}

std::optional<std::string> FindCommandLineOption(std::span<const std::string> arguments, std::string_view name)
{
    for (std::size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string_view argument = arguments[i];
        if (!IsSwitch(argument))
            continue;
        const std::string_view body = argument.substr(1);
        const std::size_t equals = body.find('=');
        if (SameName(body.substr(0, equals), name))
        {
            if (equals != std::string_view::npos)
                return std::string(body.substr(equals + 1));
            if (i + 1 < arguments.size() && !IsSwitch(arguments[i + 1]))
                return arguments[i + 1];
            return std::string();
        }
    }
    return std::nullopt;
}

std::optional<std::string> FindCommandLineOption(const Ref<Array<Ref<String>>>& arguments, std::string_view name)
{
    std::vector<std::string> line;
    if (arguments)
        for (std::int32_t i = 0; i < arguments->Length(); ++i)
            line.push_back((*arguments)[i] ? (*arguments)[i]->ToUtf8() : std::string());
    return FindCommandLineOption(std::span<const std::string>(line), name);
}

}  // namespace quarn

QUARN_DEFINE(quarn::Environment);
