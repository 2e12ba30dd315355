#pragma once
// The command line of the test writers: one output file, nothing else.
// "--help" and "--version" answer and end the program; any other option, a
// missing or a second file name is a usage error (exit 2). Options are never
// taken for a file name, so a mistyped run writes nothing.
//
//   std::string output;
//   if (const int exitCode = ParseWriterCommandLine(argc, argv, "WriteX", "Writes ...", output); exitCode >= 0)
//       return exitCode;

#include <string>

#include "Platform/System/ProgramOptions.h"

// -1 when the program goes on to write `output`; otherwise its exit code.
inline int ParseWriterCommandLine(int argc, char** argv, const char* program, const char* description,
                                  std::string& output)
{
    ProgramOptions commandLine(program, description);
    commandLine.App().add_option("output", output, "The file to write")->type_name("OUTPUT")->required();
    return commandLine.Parse(argc, argv);
}
