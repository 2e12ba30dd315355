#pragma once
// ProgramOptions: the command line of the player and of every tool, read one
// way (over CLI11).
//
//   --help, -h     the usage on standard output; the program ends with 0
//   --version      "<program> <version> (<commit>)"; ends with 0
//   an unknown option or argument
//                  "<program>: unknown option '--x'" and the usage on
//                  standard error; ends with 2 (kUsageExitCode)
//   a bad value    "<program>: <reason>" and a pointer to --help; ends with 2
//
//   -help, -version  the same as --help and --version
//
// Programs that start the engine also take its own switches ("-name",
// "-name value ...", "-name=value"; a single dash and a name of two or more
// letters). They are not options of the program: they are passed through in
// EngineArguments(), "-name=value" split in two, so that the engine's command
// line reads them as it always has. Once switches are named (AddEngineSwitch)
// only those pass, compared without regard to ASCII letter case as the engine
// compares them, and the usage lists them; any other "-name" is an unknown
// option. A switch with a rule (SetEngineSwitchRule) must carry one of the
// rule's values; any other value is a usage error that names the accepted
// ones.
//
// Contract: make one ProgramOptions, add the program's options to App(),
// call Parse once with main's arguments, then read the variables the options
// were bound to. Main thread only.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

inline constexpr int kUsageExitCode = 2;

// "<version> (<commit>)" of this build.
const char* GetBuildVersionText();

class ProgramOptions
{
public:
    ProgramOptions(std::string program, std::string description);

    CLI::App& App() { return m_App; }
    const std::string& GetProgramName() const { return m_Program; }

    // Engine switches are accepted (and passed through) only after this;
    // without named switches, every "-name" passes.
    void AcceptEngineSwitches() { m_AcceptEngineSwitches = true; }
    // An engine switch the program accepts (implies AcceptEngineSwitches),
    // with what the usage says of it: the value it takes ("" for none) and
    // one line.
    void AddEngineSwitch(std::string name, std::string valueName, std::string description);
    // The values the engine switch `name` may take (implies AcceptEngineSwitches).
    void SetEngineSwitchRule(std::string name, std::vector<std::string> values);

    // Reads the arguments. Returns -1 when the program goes on, otherwise
    // the exit code it must end with (help, version and errors are printed).
    // `out` takes the help and the version, `err` the errors.
    int Parse(int argc, const char* const* argv, std::FILE* out = stdout, std::FILE* err = stderr);
    // The same without printing: false with the reason on an error. Help and
    // version requests count as errors here ("help requested").
    bool TryParse(int argc, const char* const* argv, std::string& error);
    // Reports an error found after parsing (a value the program checks
    // itself) the way Parse reports its own; returns kUsageExitCode.
    int Fail(const std::string& reason, std::FILE* err = stderr) const;

    // The program's name (argv[0]) followed by the engine switches, in order.
    // Valid as long as this object lives.
    const std::vector<const char*>& GetEngineArguments() const { return m_EngineArgumentPointers; }

private:
    enum class Outcome
    {
        Run,
        Help,
        Version,
        Error,
    };
    Outcome ParseArguments(int argc, const char* const* argv, std::string& error);
    // The first argument no option took, as an error; false when there is none.
    bool UnknownArgument(std::string& error) const;
    bool SplitEngineSwitches(int argc, const char* const* argv, std::vector<std::string>& rest, std::string& error);

    bool IsKnownEngineSwitch(const std::string& name) const;
    void RebuildUsageFooter();

    struct EngineSwitchRule
    {
        std::string name;
        std::vector<std::string> values;
    };
    struct NamedEngineSwitch
    {
        std::string name;
        std::string valueName;
        std::string description;
    };

    std::string m_Program;
    CLI::App m_App;
    bool m_AcceptEngineSwitches = false;
    std::vector<EngineSwitchRule> m_Rules;
    std::vector<NamedEngineSwitch> m_Switches;
    std::vector<std::string> m_EngineArguments;
    std::vector<const char*> m_EngineArgumentPointers;
};
