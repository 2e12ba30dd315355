#pragma once
// Engine version records ("5.6.3f1"): parsing, comparison and the engine's own
// version.
//
// Grammar, left to right, letters in any case: major digits; then, while text
// remains, "." minor digits and "." revision digits; a release type letter
// a, b, f, p or x (x ends the parse at once); release number digits. A field
// that meets the end of the text is 0 (release type 2, 'f'). Characters after
// the release number are not examined.
//
// A malformed text is reported (error, mode 1) as "Invalid version provided -
// <expected item> or end of string expected, got <character>"; `Parse` then
// returns null and the fields parsed so far keep their values.

#include <cstdint>

struct EngineVersion
{
    enum ReleaseType : int32_t
    {
        kAlpha = 0,         // 'a'
        kBeta = 1,          // 'b'
        kFinal = 2,         // 'f'
        kPatch = 3,         // 'p'
        kExperimental = 4,  // 'x'
    };

    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    int32_t releaseType = 0;
    int32_t releaseNumber = 0;

    // Fills the record from text; returns the position after the parsed text,
    // or null on failure (reported).
    const char* Parse(const char* text);
    // Compares the five fields in order; the first differing field decides.
    bool IsLess(const EngineVersion& other) const;

    bool operator==(const EngineVersion&) const = default;
};

// The text the engine's own version is parsed from.
constexpr const char* kEngineVersionString = "5.6.3f1";

// The engine's own version (parsed once, at load time at the latest).
const EngineVersion& GetEngineVersion();
