#pragma once
// ombra-archive: the command-line archive tool. It packs a folder into an
// "OmbraFS" archive (the data builder packs the player's "data.ombra3d" with
// it), lists and extracts archives of every layout the engine reads, and
// converts an archive the way the engine's converter does for downloads.
//
//   ombra-archive list <archive>
//   ombra-archive verify <archive>
//   ombra-archive extract <archive> <folder>
//   ombra-archive pack <folder> <archive> [--lz4|--lz4hc|--lzma] [--info-front] [--block-size N]
//   ombra-archive convert <input> <output> [--lz4|--lz4hc|--lzma] [--block-size N]
//   ombra-archive --help | --version
//
// Exit status: kExitOk, kExitFailed (an archive or file could not be read or
// written, or is damaged: the engine's report or the tool's own message says
// why, on the error stream), kExitUsage (the command line is wrong: the
// reason follows), kExitUnproven (verify or extract did their work, but the archive
// holds no data checksum, so its data could not be proven intact).
//
// RunArchiveTool needs the engine's file-system front (CreateFileSystem);
// the program's main creates it. Reports of the engine go through the
// engine's reporting; the tool's own lines go to out and err.

#include <cstdio>

enum ArchiveToolExit : int
{
    kExitOk = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitUnproven = 3,
};

int RunArchiveTool(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
