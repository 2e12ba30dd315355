#pragma once
// OmbraPropertySheet: the values a material's author gave to shader
// properties, as the material keeps and stores them (its field
// "m_SavedProperties"): texture environments (a texture with its scale and
// offset), floats and colours, each an ordered map from property id to value.
//
// Contract:
// - Maps are ordered by property id (signed), not by name; lookups go by id.
//   Colours are in gamma space, as the author set them.
// - Stored form (type "OmbraPropertySheet", version 3): "m_TexEnvs",
//   "m_Floats", "m_Colors", each a "map" of "pair"s whose "first" is the
//   property name as a string. Writing lists every map in name order (bytes
//   compared as unsigned values), whatever the ids. Reading keeps the first
//   occurrence of a name; every stored count is checked against the bytes
//   left before anything is read for it.
// - The checked read also takes the version-2 form, whose keys are records
//   "FastPropertyName" with a field "name"; a map stored without its "Array"
//   keeps what it held; missing fields of an element keep what the element
//   before left (one scratch pair per map).
// - Reference remapping visits the textures of m_TexEnvs only.
// - OmbraPropertySheet::Transfer is instantiated for every backend in
//   OmbraPropertySheet.cpp.

#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"

class Texture;

// One texture environment. The stored order (texture, scale, offset) differs
// from the memory order.
struct OmbraTexEnv
{
    DECLARE_SERIALIZE(OmbraTexEnv)
    static constexpr std::size_t kMinimumStoredSize = 12 + 16;
    bool operator==(const OmbraTexEnv&) const = default;

    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    PPtr<Texture> m_Texture;
};

template <class TransferFunction>
void OmbraTexEnv::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Texture);
    TRANSFER(m_Scale);
    TRANSFER(m_Offset);
}

class OmbraPropertySheet
{
public:
    DECLARE_SERIALIZE(OmbraPropertySheet)
    static constexpr std::size_t kMinimumStoredSize = 12;

    using TexEnvMap = std::map<std::int32_t, OmbraTexEnv>;
    using FloatMap = std::map<std::int32_t, float>;
    using ColorMap = std::map<std::int32_t, ColorRGBAf>;

    void Clear()
    {
        m_TexEnvs.clear();
        m_Floats.clear();
        m_Colors.clear();
    }
    bool operator==(const OmbraPropertySheet&) const = default;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;
};
