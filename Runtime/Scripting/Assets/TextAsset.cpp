/*
 * Holds the non-template parts of the text asset, whose two strings are both allocated under the
 * text asset memory label.
 */
#include "Runtime/Scripting/Assets/TextAsset.h"

#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_BIND_OBJECT_CLASS(TextAsset, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(TextAsset);

TextAsset::TextAsset(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_PathName(kMemTextAsset), m_Script(kMemTextAsset)
{
}

bool TextAsset::SetScriptText(const core::string& text, bool)
{
    m_Script = text;
    return true;
}

const core::string& TextAsset::GetScriptClassText() const
{
    // Static, because the caller receives a reference that must outlive the call.
    static const core::string empty;
    return empty;
}
