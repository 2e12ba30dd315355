#pragma once
// The inputs of a procedural material's graph: SubstanceValue (four floats and
// an image), SubstanceEnumItem (one choice of an enumerated input) and
// SubstanceInput (an input with its stored description and its run-time
// state), with their stored forms.
//
// Contract:
// - Stored forms (every backend): SubstanceValue is "scalar[0]" ... "scalar[3]"
//   ("float") and "texture" ("PPtr<Texture2D>"); SubstanceEnumItem is "value"
//   ("int") and "text" ("string"); SubstanceInput is its sixteen fields in the
//   order of its members below ("alteredTexturesUID" as a "set": ascending on
//   write, duplicates merged on read). After every read the input's flags
//   become (flags AND NOT 0xC) OR 0x8: a loaded input counts as changed since
//   the last generation and never asks for a hint by itself. Writes store the
//   flags as they are.
// - Counts read from data are bounded by the readers before anything is sized
//   (kMinimumStoredSize below is each record's least stored size).
// - Plain values, copied into every generation snapshot; no locks.

#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"

class Texture2D;

// Input flags.
enum SubstanceInputFlags : uint32_t
{
    kSubstanceInputNoHint = 0x1,        // never sent to the kit as a hint
    kSubstanceInputValueChanged = 0x2,  // set by SetInputValue, cleared by the hint pass
    kSubstanceInputHintWanted = 0x4,    // send as a hint at the next generation
    kSubstanceInputChanged = 0x8,       // changed since the last generation
    kSubstanceInputClamp = 0x10,        // values are clamped to minimum and maximum
};

// The engine's input types (`type`) that the run time treats apart; other
// values describe only how tools show the input.
enum SubstanceInputType : int32_t
{
    kSubstanceInputTypeDefault = 1,
    kSubstanceInputTypeEnum = 7,     // the value is one of enumValues
    kSubstanceInputTypeTexture = 8,  // the value is an image
};

// The kit's input types (`internalType`): how many components the value sends
// and whether they go as integers. Types 6 and 7 are not supported.
enum SubstanceKitInputType : int32_t
{
    kSubstanceKitFloat = 0,
    kSubstanceKitFloat2 = 1,
    kSubstanceKitFloat3 = 2,
    kSubstanceKitFloat4 = 3,
    kSubstanceKitInteger = 4,
    kSubstanceKitImage = 5,
    kSubstanceKitInteger2 = 8,
    kSubstanceKitInteger3 = 9,
    kSubstanceKitInteger4 = 10,
};

struct SubstanceKitTypeInfo
{
    int32_t components;  // 0: not a numeric type (images, unsupported types)
    bool integer;
};
SubstanceKitTypeInfo GetSubstanceKitTypeInfo(int32_t kitType);

// The two inputs a material may link as constants (flag 0x20 of the material).
inline constexpr const char* kSubstanceOutputSizeInput = "$outputsize";
inline constexpr const char* kSubstanceRandomSeedInput = "$randomseed";
inline constexpr const char* kSubstanceTimeInput = "$time";
bool IsSubstanceConstantInputName(const core::string& name);

struct SubstanceValue
{
    DECLARE_SERIALIZE(SubstanceValue)
    static constexpr size_t kMinimumStoredSize = 28;

    float scalar[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    PPtr<Texture2D> texture;
};

struct SubstanceEnumItem
{
    DECLARE_SERIALIZE(SubstanceEnumItem)
    static constexpr size_t kMinimumStoredSize = 8;

    int32_t value = 0;
    core::string text;
};

struct SubstanceInput
{
    DECLARE_SERIALIZE(SubstanceInput)
    static constexpr size_t kMinimumStoredSize = 88;

    // --- stored ------------------------------------------------------------------------
    core::string name;
    core::string label;
    core::string group;
    core::string visibleIf;
    int32_t type = kSubstanceInputTypeDefault;
    SubstanceValue value;
    int32_t internalType = kSubstanceKitFloat;
    uint32_t internalIndex = 0;
    // The identifier the package gives the input; 0 until linking resolves it.
    uint32_t internalIdentifier = 0;
    std::vector<core::string> componentLabels;
    float minimum = -3.4028235e38f;
    float maximum = 3.4028235e38f;
    // A new input has no step of its own; 0 stands for that.
    float step = 0.0f;
    uint32_t flags = kSubstanceInputChanged;
    // Package identifiers of the outputs this input changes.
    std::set<uint32_t> alteredTexturesUID;
    std::vector<SubstanceEnumItem> enumValues;

    // --- run time ----------------------------------------------------------------------
    // The input's index in the linked kit handle, -1 while not resolved.
    int32_t kitIndex = -1;
    // The identifier linking gave the input (the package identifier until an
    // identifier collision renames it).
    uint32_t linkedIdentifier = 0;

    bool IsImage() const { return internalType == kSubstanceKitImage; }
};

// A std::set stored as "set": a count and the elements in ascending order.
// Readers empty the set and insert every stored value (duplicates merge); a
// checked or JSON read that finds no such field leaves the set as it was.
template <class T, class TransferFunction>
void TransferStoredSet(std::set<T>& values, const char* name, TransferFunction& transfer)
{
    if (transfer.IsRemapPPtrTransfer())
        return;
    std::vector<T> stored(values.begin(), values.end());
    transfer.TransferWithTypeString(stored, name, "set", kNoTransferFlags);
    if (!transfer.IsReading() || !WasFieldStored(transfer))
        return;
    values.clear();
    values.insert(stored.begin(), stored.end());
}

template <class TransferFunction>
void SubstanceValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    TRANSFER(texture);
}

template <class TransferFunction>
void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    TRANSFER(value);
    TRANSFER(text);
}

template <class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    TRANSFER(name);
    TRANSFER(label);
    TRANSFER(group);
    TRANSFER(visibleIf);
    TRANSFER(type);
    TRANSFER(value);
    TRANSFER(internalType);
    TRANSFER(internalIndex);
    TRANSFER(internalIdentifier);
    TRANSFER(componentLabels);
    TRANSFER(minimum);
    TRANSFER(maximum);
    TRANSFER(step);
    TRANSFER(flags);
    TransferStoredSet(alteredTexturesUID, "alteredTexturesUID", transfer);
    TRANSFER(enumValues);
    if (transfer.IsReading())
        flags = (flags & ~uint32_t(kSubstanceInputHintWanted | kSubstanceInputChanged)) | kSubstanceInputChanged;
}
