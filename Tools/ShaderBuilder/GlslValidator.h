#pragma once
// Runs glslangValidator (Debian package glslang-tools) over one shader
// stage text.
//
// Contract:
// - The validator is spawned with an argument vector, never through a
//   shell; the text goes through a file in a private temporary folder that
//   is removed afterwards.
// - True when the stage compiles. Otherwise false with the validator's
//   "ERROR:" lines in `output`, or, when the program cannot be started, a
//   message naming the package to install.
// - The validator runs once per (program, stage, text) in a process: later
//   calls with the same three get the first answer (the builds a test
//   process makes validate the same shared shaders again and again). A
//   program that could not be started is tried again on the next call.
// - With OMBRA_GLSL_CACHE naming a folder, answers are also kept there, one
//   file per (program, stage, text), and shared between processes (each
//   test process builds the same shaders; starting the validator was nine
//   tenths of a data builder test). The program counts as itself only
//   while its resolved path, size and modification time stay the same. A
//   file is used only when it holds the whole question and a whole answer;
//   any other file is ignored and written again. Files appear whole (a
//   temporary renamed into place), so processes may share the folder. A
//   folder that cannot be made or written leaves only the process's memo.
// - Safe to call from several threads.

#include <string>

enum class GlslStage
{
    Vertex,
    Fragment,
};

struct GlslValidation
{
    bool ok = false;
    bool validatorMissing = false;
    std::string output;
};

// `validator` is the program name looked up on PATH (or a path).
GlslValidation ValidateGlslStage(const std::string& validator, GlslStage stage, const std::string& text);

// The answer kept in `cacheFolder` (empty: none), else the validator's,
// which is then kept there; the process's memo is not consulted.
GlslValidation ValidateGlslStageThroughCache(const std::string& validator, GlslStage stage, const std::string& text,
                                             const std::string& cacheFolder);
