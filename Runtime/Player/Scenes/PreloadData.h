#pragma once
// PreloadData: object 1 of every shared-assets file -- the assets a scene
// needs before its own objects, and the asset bundles they come from.
//
// Stored form: the named-object fields ("m_Name"), then "m_Assets" (a
// "vector" of "PPtr<Object>") and "m_Dependencies" (a "vector" of "string").
// Its references keep nothing alive for the asset collector.

#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Named/NamedObject.h"

class PreloadData final : public NamedObject
{
public:
    OMBRA_OBJECT_CLASS(PreloadData, NamedObject)

    PreloadData(MemoryLabel label, ObjectCreationMode mode);

    OMBRA_DECLARE_TRANSFER_SLOTS(PreloadData)

    bool IsIgnoredByDependencyTracking() const override { return true; }

    dynamic_array<PPtr<Object>> m_Assets;
    std::vector<core::string> m_Dependencies;
};

template <class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Assets);
    TRANSFER(m_Dependencies);
}
