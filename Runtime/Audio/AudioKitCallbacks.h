#pragma once
// The memory and file callbacks the engine gives the audio kit: every kit
// allocation is made by the engine's memory manager under a label of the
// kind of memory, and every file the kit reads goes through the engine's file
// system (the data folder, the player's archive and mounted handlers).
//
// Contract:
// - The audio manager installs them once, before it creates the kit's System
//   (memory with the type mask MEMORY_ALL; files with block alignment -1).
// - Memory: blocks are 16-byte aligned; a refused allocation is null (the
//   memory manager reports it as out of memory).
// - Files: a handle is an engine FileAccessor of its own (label "Audio"),
//   so the callbacks keep no shared state and may run on any of the kit's
//   threads. A name is read only when it lies inside the data folder or a
//   mounted archive; any other name is reported and answers 23 (not found),
//   as does a name that is not there. No accessor outlives a failed open.
// - Results: open 0, 23 (not found or refused), 19 (a file of 4 GiB or
//   more, whose size the kit cannot hold), 43 (no memory); close 0, or 19
//   (failed, or no handle); read 0, 22 (fewer bytes than asked; the count
//   is given), 19 (failed), 33 (no handle); seek 0, 19 (failed), 33 (no
//   handle).

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"

// The label of a kit memory type (its low 16 bits): 1 and 2 "AudioKitStream",
// 4 "AudioKitSample", 8 "AudioKitExtraDSP", anything else "AudioKit".
MemoryLabel GetAudioKitMemoryLabel(AudioKit::MemoryType type);

void* AudioKitAlloc(unsigned int size, AudioKit::MemoryType type);
void* AudioKitRealloc(void* pointer, unsigned int size, AudioKit::MemoryType type);
void AudioKitFree(void* pointer, AudioKit::MemoryType type);

AudioKit::Result AudioKitFileOpen(const char* name, unsigned int* filesize, void** handle);
AudioKit::Result AudioKitFileClose(void* handle);
AudioKit::Result AudioKitFileRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread);
AudioKit::Result AudioKitFileSeek(void* handle, unsigned int position);
