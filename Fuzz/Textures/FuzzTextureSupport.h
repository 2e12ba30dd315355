#pragma once
// What the texture-read fuzz target and its seed writer share: the engine as
// far as the persistent manager, quietly, one object per texture class, and
// the readers chosen by the input's first byte.

#include <cstdint>

#include "Fuzz/FuzzObjectSupport.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/TextureSubsystem.h"

namespace fuzz_texture
{
enum Kind : uint8_t
{
    kArray = 0,
    kVolume = 1,
    kRenderTexture = 2,
    kTexture2D = 3,
    kCubeArray = 4,
    kKindCount = 5,
};

using namespace fuzz_object;

// Byte 0 of an input: bits 0-1 pick one of the first four kinds, bits 2-3 the
// reader, and bit 4 a cube array instead (so inputs of the first four kinds
// keep the head they always had).
inline Kind KindOfHead(uint8_t head)
{
    return (head & 16) != 0 ? kCubeArray : Kind(head & 3);
}

inline Reader ReaderOfHead(uint8_t head)
{
    return Reader((head >> 2) & 3);
}

inline uint8_t HeadOf(Kind kind, Reader reader)
{
    return uint8_t((kind == kCubeArray ? 16 : int(kind)) + 4 * int(reader));
}

inline void StartEngine()
{
    StartEngineQuietly(StartupStep::PersistentManager);
    if (!InstallTextureObjects())
        __builtin_trap();
}

inline Texture* MakeTexture(Kind kind)
{
    const TypeRecord* type = kind == kArray           ? TypeOf<Texture2DArray>()
                             : kind == kVolume        ? TypeOf<Texture3D>()
                             : kind == kRenderTexture ? TypeOf<RenderTexture>()
                             : kind == kCubeArray     ? TypeOf<CubemapArray>()
                                                      : TypeOf<Texture2D>();
    return static_cast<Texture*>(Object::Produce(type, 0, kMemBaseObject, ObjectCreationMode::Register));
}

inline dynamic_array<uint8_t> Write(Texture& texture, uint32_t flags = 0)
{
    return WriteObject(texture, flags);
}

inline void Read(Texture& texture, const TypeTree& tree, Reader reader, const dynamic_array<uint8_t>& data)
{
    ReadObject(texture, tree, reader, 0, data);
}
}  // namespace fuzz_texture
