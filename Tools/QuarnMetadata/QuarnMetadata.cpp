// QuarnMetadata: writes or checks the managed metadata file.
//
//   QuarnMetadata --write <file>   describe the registration linked into this program
//   QuarnMetadata --check <file>   exit status 0 only when the file matches it
//   QuarnMetadata --print          print the description

#include <cstdio>
#include <cstring>
#include <string>

#include "Platform/Quarn/Metadata/MetadataFile.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Platform/System/ProgramOptions.h"

int main(int argc, char** argv)
{
    ProgramOptions commandLine("QuarnMetadata", "Writes or checks the managed runtime's metadata file against the "
                                                "registration linked into this program.");
    CLI::App& app = commandLine.App();
    std::string writePath, checkPath;
    bool print = false;
    CLI::Option* write = app.add_option("--write", writePath, "Write the file")->type_name("FILE");
    CLI::Option* check =
        app.add_option("--check", checkPath, "Exit with 0 only when the file matches")->type_name("FILE");
    CLI::Option* printOption = app.add_flag("--print", print, "Print the description");
    write->excludes(check)->excludes(printOption);
    check->excludes(printOption);
    app.require_option(1);
    if (const int exitCode = commandLine.Parse(argc, argv); exitCode >= 0)
        return exitCode;
    quarn::ScriptingRuntimeInit("QUARN Root Domain");
    if (print)
    {
        std::fputs(quarn::DescribeRegistration().c_str(), stdout);
        return 0;
    }
    if (!writePath.empty())
        return quarn::WriteMetadataFile(writePath.c_str()) ? 0 : 1;
    return quarn::CheckMetadataFile(checkPath.c_str()) == quarn::MetadataCheck::Match ? 0 : 1;
}
