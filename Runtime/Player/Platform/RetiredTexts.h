#pragma once
// Texts the player's platform caches hand out (`const char*`, made with
// strdup) stay valid for the whole process, even after a cache reset: a
// caller may still hold one. A reset hands its old texts here instead of
// freeing them.
//
// Contract: main thread (as the caches that call it).

// Keeps `text` (null: nothing) until the process ends.
void RetireCachedText(char* text);
