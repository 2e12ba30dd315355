/*
 * Splits a command line into engine switches and ordinary options and turns the result into an
 * outcome. SplitEngineSwitches takes out the "-name" arguments with their values and checks them
 * against the registered names and rules; CLI11 parses what is left. Parse and TryParse both go
 * through ParseArguments: the first prints and returns an exit code, the second only hands back an
 * error text. Switches and rules must be registered before parsing, because the split consults
 * them as it goes.
 */
#include "Platform/System/ProgramOptions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "OmbraBuildVersion.h"

namespace
{
// "-name" with a name of two or more characters that starts with a letter:
// the engine's switch form ("-h" stays the short form of --help, "-3" a value).
bool IsEngineSwitch(const char* argument)
{
    return argument[0] == '-' && std::isalpha(static_cast<unsigned char>(argument[1])) && argument[2] != '\0';
}

// The engine's command line reads the arguments after a switch up to the next
// one that starts with '-' as its values.
bool IsEngineSwitchValue(const char* argument)
{
    // A lone "-" and an empty string count as values too.
    return !(argument[0] == '-' && argument[1] != '\0');
}

// The single-dash forms of help and version, which people type from habit.
const char* DoubleDashForm(const char* argument)
{
    if (std::strcmp(argument, "-help") == 0)
        return "--help";
    if (std::strcmp(argument, "-version") == 0)
        return "--version";
    return argument;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string JoinValues(const std::vector<std::string>& values)
{
    std::string text;
    for (const std::string& value : values)
        text += (text.empty() ? "" : ", ") + value;
    return text;
}

// CLI11 says "--frames: 1 required TEXT missing"; a person reads better
// that the option needs a value.
std::string Reword(const CLI::ParseError& error)
{
    const std::string text = error.what();
    const size_t colon = text.find(':');
    // Both words must be present for the rewording; other messages pass through unchanged. The
    // text before the colon is taken as the option's name.
    if (colon != std::string::npos && text.find("required") != std::string::npos &&
        text.find("missing") != std::string::npos)
        return "option '" + text.substr(0, colon) + "' needs a value";
    return text;
}
}  // namespace

const char* GetBuildVersionText()
{
    // The pieces join at compile time, so both macros must be string literals.
    return OMBRA_VERSION " (" OMBRA_COMMIT ")";
}

// m_App's initialiser reads m_Program, so m_Program has to be declared before m_App in the class.
ProgramOptions::ProgramOptions(std::string program, std::string description)
    : m_Program(std::move(program)), m_App(std::move(description), m_Program)
{
    m_App.set_version_flag("--version", m_Program + " " + GetBuildVersionText(), "Print the version and exit");
    // Unknown arguments are collected and reported by Parse, in our words.
    m_App.allow_extras();
}

void ProgramOptions::AddEngineSwitch(std::string name, std::string valueName, std::string description)
{
    // Until a switch or a rule is added, "-name" arguments go to CLI11 like the others.
    m_AcceptEngineSwitches = true;
    m_Switches.push_back({std::move(name), std::move(valueName), std::move(description)});
    RebuildUsageFooter();
}

// The usage ends with the engine switches, their names aligned.
void ProgramOptions::RebuildUsageFooter()
{
    size_t width = 0;
    // The extra 1 is the space between name and value: "log" with "file" takes 3 + 4 + 1 = 8
    // columns, so a bare "batch" is padded from 5 to 8.
    for (const NamedEngineSwitch& entry : m_Switches)
        width = std::max(width, entry.name.size() + (entry.valueName.empty() ? 0 : entry.valueName.size() + 1));
    std::string footer = "Engine switches (-name [value], or -name=value):\n";
    for (const NamedEngineSwitch& entry : m_Switches)
    {
        std::string left = entry.name + (entry.valueName.empty() ? "" : " " + entry.valueName);
        left.resize(width, ' ');
        footer += "  -" + left + "  " + entry.description + "\n";
    }
    m_App.footer(footer);
}

bool ProgramOptions::IsKnownEngineSwitch(const std::string& name) const
{
    // With no switch listed there is nothing to check against, so every name is accepted.
    if (m_Switches.empty())
        return true;
    for (const NamedEngineSwitch& entry : m_Switches)
        if (EqualIgnoringCase(entry.name, name))
            return true;
    return false;
}

void ProgramOptions::SetEngineSwitchRule(std::string name, std::vector<std::string> values)
{
    m_AcceptEngineSwitches = true;
    // The usage names the values the rule accepts.
    for (NamedEngineSwitch& entry : m_Switches)
        if (EqualIgnoringCase(entry.name, name))
        {
            // Only switches already added are updated here. Values "a" and "b" show as "a|b", and
            // the footer is rebuilt because CLI11 holds a finished text, not the list.
            entry.valueName.clear();
            for (const std::string& value : values)
                entry.valueName += (entry.valueName.empty() ? "" : "|") + value;
            RebuildUsageFooter();
        }
    m_Rules.push_back({std::move(name), std::move(values)});
}

bool ProgramOptions::SplitEngineSwitches(int argc, const char* const* argv, std::vector<std::string>& rest,
                                         std::string& error)
{
    // Entry 0 is the program name, as in argv. The assign also drops the switches of an earlier
    // parse.
    m_EngineArguments.assign(1, argc > 0 && argv[0] != nullptr ? argv[0] : m_Program);
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = DoubleDashForm(argv[i]);
        // Arguments that are not engine switches keep their relative order in rest.
        if (!m_AcceptEngineSwitches || !IsEngineSwitch(argument))
        {
            rest.emplace_back(argument);
            continue;
        }
        std::string name = argument + 1;
        std::vector<std::string> values;
        // "-name=value" is cut at the first '=', so "-a=b=c" gives name "a" and value "b=c".
        // Arguments that follow are still gathered as further values below.
        if (const size_t equals = name.find('='); equals != std::string::npos)
        {
            values.push_back(name.substr(equals + 1));
            name.resize(equals);
        }
        // The name is checked before any following argument is consumed, and the first unknown one
        // ends the split.
        if (!IsKnownEngineSwitch(name))
        {
            error = "unknown option '-" + name + "'";
            return false;
        }
        else
            for (; i + 1 < argc && IsEngineSwitchValue(argv[i + 1]); ++i)
                values.emplace_back(argv[i + 1]);
        // Each rule with a matching name is applied, so two rules for one switch must both accept
        // the value.
        for (const EngineSwitchRule& rule : m_Rules)
        {
            if (!EqualIgnoringCase(rule.name, name))
                continue;
            // Only the first value is tested, and its case matters, unlike that of the name.
            const bool known = !values.empty() &&
                               std::find(rule.values.begin(), rule.values.end(), values.front()) != rule.values.end();
            if (!known)
            {
                error = values.empty() ? "-" + name + " needs one of: " + JoinValues(rule.values)
                                       : "-" + name + ": unknown value '" + values.front() +
                                             "' (accepted: " + JoinValues(rule.values) + ")";
                return false;
            }
        }
        // Name and values are stored as separate entries, so "-a=b" and "-a b" both become "-a",
        // "b".
        m_EngineArguments.push_back("-" + name);
        m_EngineArguments.insert(m_EngineArguments.end(), values.begin(), values.end());
    }
    return true;
}

ProgramOptions::Outcome ProgramOptions::ParseArguments(int argc, const char* const* argv, std::string& error)
{
    std::vector<std::string> rest;
    if (!SplitEngineSwitches(argc, argv, rest, error))
        return Outcome::Error;
    // The pointers refer into m_EngineArguments, so they are taken only once it is complete:
    // growth could move the strings and leave earlier pointers dangling.
    m_EngineArgumentPointers.clear();
    for (const std::string& argument : m_EngineArguments)
        m_EngineArgumentPointers.push_back(argument.c_str());

    // CLI11 takes the arguments last to first.
    std::vector<std::string> reversed(rest.rbegin(), rest.rend());
    // The help and version exceptions derive from CLI::ParseError, so their handlers must stay
    // ahead of the general one or those requests would end as errors.
    try
    {
        m_App.parse(reversed);
    }
    catch (const CLI::CallForHelp&)
    {
        return Outcome::Help;
    }
    catch (const CLI::CallForAllHelp&)
    {
        return Outcome::Help;
    }
    catch (const CLI::CallForVersion&)
    {
        return Outcome::Version;
    }
    catch (const CLI::ParseError& failure)
    {
        // An unknown option explains a missing one best (a typo of it).
        if (!UnknownArgument(error))
            error = Reword(failure);
        return Outcome::Error;
    }
    // allow_extras lets a parse succeed with arguments left over, so success still needs this
    // check.
    return UnknownArgument(error) ? Outcome::Error : Outcome::Run;
}

bool ProgramOptions::UnknownArgument(std::string& error) const
{
    // Only the first leftover is reported; error stays untouched when there is none.
    for (const std::string& extra : m_App.remaining(true))
    {
        // "--fram" is called an unknown option, while "file" and a lone "-" are unexpected
        // arguments.
        error = extra.size() > 1 && extra[0] == '-' ? "unknown option '" + extra + "'"
                                                    : "unexpected argument '" + extra + "'";
        return true;
    }
    return false;
}

bool ProgramOptions::TryParse(int argc, const char* const* argv, std::string& error)
{
    // Help and version also return false, so a caller goes on only after a full parse, and nothing
    // is printed here.
    switch (ParseArguments(argc, argv, error))
    {
    case Outcome::Run: return true;
    case Outcome::Help: error = "help requested"; return false;
    case Outcome::Version: error = "version requested"; return false;
    case Outcome::Error: return false;
    }
    return false;
}

int ProgramOptions::Parse(int argc, const char* const* argv, std::FILE* out, std::FILE* err)
{
    std::string error;
    switch (ParseArguments(argc, argv, error))
    {
    // -1 tells the caller to carry on; the other results are exit codes.
    case Outcome::Run: return -1;
    case Outcome::Help: std::fputs(m_App.help().c_str(), out); return 0;
    case Outcome::Version: std::fprintf(out, "%s %s\n", m_Program.c_str(), GetBuildVersionText()); return 0;
    case Outcome::Error:
        // The kind of error is recognised by how its text begins, so rewording the messages in
        // SplitEngineSwitches or UnknownArgument also changes this choice. These two kinds print
        // the whole usage; others, such as a missing value, get the short hint from Fail.
        if (error.rfind("unknown option", 0) == 0 || error.rfind("unexpected argument", 0) == 0)
        {
            std::fprintf(err, "%s: %s\n%s", m_Program.c_str(), error.c_str(), m_App.help().c_str());
            return kUsageExitCode;
        }
        return Fail(error, err);
    }
    return kUsageExitCode;
}

int ProgramOptions::Fail(const std::string& reason, std::FILE* err) const
{
    // Returning the exit code lets a caller report a problem of its own and leave in one
    // statement.
    std::fprintf(err, "%s: %s\nRun '%s --help' for the usage.\n", m_Program.c_str(), reason.c_str(), m_Program.c_str());
    return kUsageExitCode;
}
