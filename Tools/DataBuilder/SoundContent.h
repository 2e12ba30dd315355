#pragma once
// Sounds of the content: a WAV, Ogg Vorbis or FLAC file becomes our sound
// container with that one part (the audio kit's type 8), stored beside the
// scene, and the facts an AudioClip stores about it.
//
// A clip object:
//   { "name": ..., "class": "AudioClip", "sound": "Sounds/Chime.wav",
//     "options": { "loadType": 0,              optional: 0 decompress on load (default),
//                                              1 keep compressed, 2 stream from disk
//                  "preload": true,            optional, default true
//                  "loadInBackground": false } }  optional, default false
// The file is read through the audio kit itself, so that what the builder
// accepts is exactly what the player can open.

#include <cstdint>
#include <string>
#include <vector>

struct BuiltSound
{
    std::vector<std::uint8_t> container;  // "OSC1", one entry, the file's bytes
    int channels = 0;
    int frequency = 0;
    int bitsPerSample = 0;
    std::uint32_t frames = 0;
    // The clip's m_CompressionFormat: 0 PCM (WAV), 1 Ogg Vorbis, 2 FLAC.
    int compressionFormat = 0;
};

// False with the reason when the bytes are no WAV, Ogg Vorbis or FLAC sound
// the kit opens.
bool BuildSound(const std::string& bytes, BuiltSound& out, std::string& reason);
