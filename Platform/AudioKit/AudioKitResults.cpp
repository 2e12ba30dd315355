// The one table of the kit's result texts, codes 0-95.

#include "Platform/AudioKit/AudioKit.h"

namespace AudioKit
{
namespace
{
// Codes the kit gives no meaning of its own keep this text.
constexpr const char* kUnused = "Unused result code.";

// Entries may stand in any order, because each carries its own code and Table files it by that
// code.
struct ResultText
{
    int code;
    const char* text;
};

constexpr ResultText kTexts[] = {
    {OK, "No errors."},
    {ERR_ALREADY_LOCKED, "The sound data is already locked."},
    {ERR_BAD_COMMAND, "The call does not apply to this object."},
    {ERR_CHANNEL_ALLOC, "Error trying to allocate a channel."},
    {ERR_DSP_CONNECTION, "The DSP connection would make a cycle or does not exist."},
    {ERR_DSP_FORMAT, "The DSP unit's channel count does not fit the mix."},
    {ERR_DSP_RUNNING, "Not allowed from inside a mixer callback."},
    {ERR_DSP_TOO_MANY_CONNECTIONS, "The DSP unit has too many connections."},
    {ERR_FILE_BAD, "Error loading file."},
    {ERR_FILE_COULDNOTSEEK, "The file could not be seeked."},
    {ERR_FILE_EOF, "The end of the file came early."},
    {ERR_FILE_NOTFOUND, "File not found."},
    {ERR_FORMAT, "Unsupported file or audio format."},
    {ERR_UNINITIALIZED, "The system is not initialised."},
    {ERR_INITIALIZED, "Not allowed once the system is initialised."},
    {ERR_INTERNAL, "Internal error in the audio kit."},
    {ERR_INVALID_FLOAT, "A value is not a finite number."},
    {ERR_INVALID_HANDLE, "An invalid object handle was used."},
    {ERR_INVALID_PARAM, "An invalid parameter was passed."},
    {ERR_INVALID_POSITION, "The position is outside the sound."},
    {ERR_INVALID_VECTOR, "A vector has a part that is not a finite number."},
    {ERR_MEMORY, "Not enough memory or resources."},
    {ERR_NEEDS3D, "The call needs a 3-D channel."},
    {ERR_NOT_READY, "The sound is not ready yet."},
    {ERR_OUTPUT_INIT, "The output could not be started."},
    {ERR_UNSUPPORTED, "Not supported by this audio kit."},
};

// Turns the sparse list into an array indexed by code, so a lookup is one array read. If two
// entries shared a code, the later one would win.
struct Table
{
    const char* texts[kResultCount];
    constexpr Table() : texts{}
    {
        // Every slot gets the fallback text first, so a code without an entry yields kUnused and
        // not a null pointer.
        for (const char*& text : texts)
            text = kUnused;
        for (const ResultText& entry : kTexts)
            texts[entry.code] = entry.text;
    }
};
// Being constexpr, the table is built at compile time, so an entry whose code falls outside 0 to
// kResultCount - 1 stops the build.
constexpr Table kTable;
}  // namespace

// The parentheses round the name keep a function-like macro of that name from expanding here. The
// text returned is a string literal, which the caller must not free.
const char*(ErrorString)(int result)
{
    // Checked before indexing: -1 and kResultCount both get the fallback text.
    if (result < 0 || result >= kResultCount)
        return "Unknown error.";
    return kTable.texts[result];
}
}  // namespace AudioKit
