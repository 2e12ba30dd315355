#pragma once
// NamedObject: the base of every asset-like engine object (meshes, textures,
// materials, shaders, fonts, clips, sprites, text assets, bundles, preload
// data): an object with a stored name.
//
// Contract:
// - The name is a PooledString: a common name costs nothing, any other text is
//   one shared copy under the object's own memory label.
// - Stored form: the base's fields, then "m_Name" ("string"); derived classes
//   transfer these first and append their own.

#include <cstring>

#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Strings/PooledString.h"
#include "Runtime/ObjectModel/Objects/Object.h"

class NamedObject : public EditorExtension
{
public:
    OMBRA_OBJECT_CLASS(NamedObject, EditorExtension)

    NamedObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    const char* GetName() const override { return m_Name.c_str(); }
    // Takes the text (under the object's label) when it differs byte-wise
    // from the current name; null counts as empty.
    void SetName(const char* name) override;

    const PooledString& GetNamePooled() const { return m_Name; }

    OMBRA_DECLARE_TRANSFER_SLOTS(NamedObject)

protected:
    PooledString m_Name;
};

template <class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A name holds no references.
    if (transfer.IsRemapPPtrTransfer())
        return;
    core::string name(m_Name.c_str());
    transfer.Transfer(name, "m_Name");
    // A checked read of data without the field leaves the name as it was.
    if (transfer.IsReading() && std::strcmp(name.c_str(), m_Name.c_str()) != 0)
        m_Name.Assign(name.c_str(), kMemString);
}
