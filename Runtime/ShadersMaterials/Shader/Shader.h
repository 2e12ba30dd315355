#pragma once
// Shader: the shader asset (class id 48) -- its parsed form, the program
// blob of the running graphics platform and the shaders it names.
//
// Contract:
// - Stored form, after the named object's "m_Name": "m_ParsedForm"
//   ("SerializedShader"), the blob table ("platforms", "offsets",
//   "compressedLengths", "decompressedLengths" -- "vector" of "unsigned int"
//   -- and "compressedBlob", "vector" of "UInt8", aligned), "m_Dependencies"
//   ("vector" of "PPtr<Shader>") and "m_ShaderIsBaked" ("bool", aligned).
// - The blob table exists only during a transfer: a read decompresses the
//   entry of the running device's platform into the program blob (an empty
//   table keeps the previous blob) and drops the rest.
// - A write stores an empty blob table and m_ShaderIsBaked true, unless the
//   shader builder handed the table to store (SetBlobTableToWrite).
// - The reference remapping visits m_Dependencies only.
// - Created and transferred on one thread at a time (the loading thread or
//   the main thread).

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Named/NamedObject.h"
#include "Runtime/ShadersMaterials/StoredForm/SerializedShader.h"
#include "Runtime/ShadersMaterials/StoredForm/ShaderProgramBlob.h"

class Shader : public NamedObject
{
public:
    OMBRA_OBJECT_CLASS(Shader, NamedObject)

    Shader(MemoryLabel label, ObjectCreationMode mode);
    ~Shader() override;

    // The parsed form read with the shader; null once it has been released.
    SerializedShader* GetParsedForm() { return m_ParsedForm; }
    const SerializedShader* GetParsedForm() const { return m_ParsedForm; }
    // The decompressed program blob of the running platform (empty when the
    // stored table had none for it).
    dynamic_array<std::uint8_t>& GetProgramBlob() { return m_ProgramBlob; }
    const dynamic_array<std::uint8_t>& GetProgramBlob() const { return m_ProgramBlob; }
    dynamic_array<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    const dynamic_array<PPtr<Shader>>& GetDependencies() const { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }

    // The blob table the next writes store instead of an empty one; null for
    // none. Only the shader builder sets one: the table must outlive the
    // writes.
    void SetBlobTableToWrite(const ShaderBlobTable* table) { m_BlobTableToWrite = table; }

    OMBRA_DECLARE_TRANSFER_SLOTS(Shader)

private:
    SerializedShader* m_ParsedForm = nullptr;  // owned, label "Shader"
    dynamic_array<std::uint8_t> m_ProgramBlob = dynamic_array<std::uint8_t>(kMemDynamicArray);
    dynamic_array<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    const ShaderBlobTable* m_BlobTableToWrite = nullptr;
};

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (!transfer.IsRemapPPtrTransfer())
    {
        if (m_ParsedForm == nullptr && transfer.IsReading())
            m_ParsedForm = OMBRA_NEW(SerializedShader, kMemShader)();
        SerializedShader released;
        transfer.Transfer(m_ParsedForm != nullptr ? *m_ParsedForm : released, "m_ParsedForm");

        ShaderBlobTable table;
        const bool writesGivenTable = transfer.IsWriting() && m_BlobTableToWrite != nullptr;
        // Writing never changes the table: the builder's own is transferred.
        (writesGivenTable ? const_cast<ShaderBlobTable&>(*m_BlobTableToWrite) : table).Transfer(transfer);
        if (transfer.IsReading())
            table.DecompressForDevice(m_ProgramBlob, GetShaderBlobRenderer());
    }
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    if (transfer.IsRemapPPtrTransfer())
        return;
    bool baked = transfer.IsWriting() ? true : m_ShaderIsBaked;
    transfer.Transfer(baked, "m_ShaderIsBaked");
    transfer.Align();
    if (transfer.IsReading())
        m_ShaderIsBaked = baked;
}
