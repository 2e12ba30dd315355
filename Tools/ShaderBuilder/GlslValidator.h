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
