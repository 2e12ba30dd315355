#pragma once
// TextAsset: an asset of text or raw bytes (class id 49), the base of script
// assets.
//
// Contract:
// - m_Script holds any bytes, not only text; nothing is converted.
// - Stored form: the named object's fields, then "m_Script" ("string", meta
//   flags 0x4000001), then "m_PathName" ("string", meta flag 1); each string
//   is a 4-byte length, the bytes and padding to 4. A stored layout without
//   "m_PathName" leaves the path empty.

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/Named/NamedObject.h"

class TextAsset : public NamedObject
{
public:
    OMBRA_OBJECT_CLASS(TextAsset, NamedObject)

    // The meta flags of the stored "m_Script" field.
    static constexpr TransferMetaFlags kScriptTextMetaFlags = 0x04000001;

    TextAsset(MemoryLabel label, ObjectCreationMode mode);

    void AwakeFromLoad(int awakeMode) override {}

    // Replaces the text; returns true.
    virtual bool SetScriptText(const core::string& text, bool flag);
    bool SetScriptText(const core::string& text) { return SetScriptText(text, false); }
    // The text a script asset gives of itself; empty for plain text assets.
    virtual const core::string& GetScriptClassText() const;

    const core::string& GetScriptText() const { return m_Script; }
    const core::string& GetPathName() const { return m_PathName; }
    void SetPathName(const core::string& path) { m_PathName = path; }

    OMBRA_DECLARE_TRANSFER_SLOTS(TextAsset)

protected:
    core::string m_PathName;
    core::string m_Script;
};

template <class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Script, "m_Script", kScriptTextMetaFlags);
    transfer.Transfer(m_PathName, "m_PathName", kHideInEditorMask);
}
