/*
 * Passes file requests on to a list of borrowed handlers, walking it from the last one added back
 * to the first. Yes-or-no operations go through AnyNewestFirst, which stops at the first true.
 * Questions about a file's properties first pick a handler with FindExisting and then ask that one
 * alone, while Enumerate visits the whole list and merges the results. The list is the only state,
 * and it has to be filled before lookups begin on other threads.
 */
#include "Runtime/FileSystem/HandlerChain/HandlerChain.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"

HandlerChain::HandlerChain() : m_Handlers(kMemNewDelete) {}

// The array holds plain pointers, so destroying the chain leaves the handlers themselves alive.
HandlerChain::~HandlerChain() = default;

void HandlerChain::AddHandler(FileSystemHandler* handler)
{
    AssertMsg(handler != nullptr, "HandlerChain::AddHandler was given no handler");
    AssertMsg(handler != this, "A handler chain cannot contain itself");
    // Tested again after the assertions so that a bad pointer is dropped if execution continues
    // past them: the lookups dereference every element, and a chain holding itself would recurse
    // without end. A handler added twice is kept twice and asked twice.
    if (handler != nullptr && handler != this)
        m_Handlers.push_back(handler);
}

template <class Ask>
bool HandlerChain::AnyNewestFirst(Ask ask)
{
    // The test compares i and then lowers it, so the unsigned index stays in range inside the
    // body. Three handlers are visited as 2, 1, 0; with an empty list the body never runs and the
    // answer is false.
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        // Stopping here keeps an older handler from repeating an operation that a newer one has
        // already carried out.
        if (ask(*m_Handlers[i]))
            return true;
    }
    return false;
}

// Returns the handler instead of a yes, so that the caller can put its real question to the same
// one. Asking every handler for a size directly could not tell a missing file from an empty one.
FileSystemHandler* HandlerChain::FindExisting(FileEntryData& entry)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (m_Handlers[i]->Exists(entry))
            return m_Handlers[i];
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Open files

bool HandlerChain::Open(FileEntryData& entry, uint32_t mode, uint32_t flags)
{
    // On success the entry is left exactly as the handler set it; resetting it here would cut it
    // off from the handler that holds its open file.
    if (AnyNewestFirst([&](FileSystemHandler& handler) { return handler.Open(entry, mode, flags); }))
        return true;
    // A handler that refused may have bound the entry to itself; the next
    // attempt must go through the whole chain again.
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
    // What m_File points to is known only to the handler that stored it, so no leftover may reach
    // another handler.
    entry.m_File = nullptr;
    return false;
}

uint64_t HandlerChain::Size(FileEntryData& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    // 0 means either an empty file or a path found nowhere; Exists tells the two apart.
    return handler != nullptr ? handler->Size(entry) : 0;
}

// ---------------------------------------------------------------------------
// Paths

bool HandlerChain::CanHandlePath(const char* path)
{
    return AnyNewestFirst([&](FileSystemHandler& handler) { return handler.CanHandlePath(path); });
}

core::string HandlerChain::ToAbsolutePath(const char* path)
{
    const char* text = path != nullptr ? path : "";
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        core::string absolute = m_Handlers[i]->ToAbsolutePath(text);
        // Compared by content, since each handler returns a new string even when it changes
        // nothing. For "a/b", a newer handler answering "a/b" is passed over and an older one
        // answering "/data/a/b" supplies the result.
        if (std::strcmp(absolute.c_str(), text) != 0)
            return absolute;
    }
    return core::string(text);
}

bool HandlerChain::IsAbsolutePath(const char* path)
{
    return AnyNewestFirst([&](FileSystemHandler& handler) { return handler.IsAbsolutePath(path); });
}

// Binds an entry that is not open yet, so that its Open reaches the chain, which then lets a
// handler take the entry over.
void HandlerChain::AttachEntry(FileEntryData& entry)
{
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
}

bool HandlerChain::GetParentPath(const char* path, core::string& parent)
{
    return AnyNewestFirst([&](FileSystemHandler& handler) {
        // Each handler fills its own temporary, so one that writes a string and then refuses
        // leaves parent untouched.
        core::string candidate;
        if (!handler.GetParentPath(path, candidate))
            return false;
        parent = candidate;
        return true;
    });
}

const char* HandlerChain::GetFileName(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        // The pointer is passed on without a copy. The local handler's answer points into path
        // itself, so it must not outlive that buffer.
        if (const char* name = m_Handlers[i]->GetFileName(path))
            return name;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Queries about one file: the handler in which it exists answers.

bool HandlerChain::IsDirectory(FileEntryData& entry)
{
    // The newest handler that has the path decides alone: if it holds a file there, a folder of
    // the same name in an older handler is not seen.
    FileSystemHandler* handler = FindExisting(entry);
    return handler != nullptr && handler->IsDirectory(entry);
}

bool HandlerChain::HasFlag4(FileEntryData& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    return handler != nullptr && handler->HasFlag4(entry);
}

bool HandlerChain::IsSymLink(FileEntryData& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    return handler != nullptr && handler->IsSymLink(entry);
}

DateTime HandlerChain::GetModificationTime(FileEntryData& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    return handler != nullptr ? handler->GetModificationTime(entry) : DateTime();
}

// ---------------------------------------------------------------------------
// Operations tried until one handler succeeds

bool HandlerChain::IsLocked(FileEntryData& entry)
{
    return AnyNewestFirst([&](FileSystemHandler& handler) { return handler.IsLocked(entry); });
}

bool HandlerChain::ReservedFlagQuery(FileEntryData& entry, uint32_t value)
{
    return AnyNewestFirst([&](FileSystemHandler& handler) { return handler.ReservedFlagQuery(entry, value); });
}

bool HandlerChain::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t value)
{
    return AnyNewestFirst([&](FileSystemHandler& handler) { return handler.SetFlags(entry, mask, value); });
}

bool HandlerChain::CreateAsFile(FileEntryData& entry)
{
    return AnyNewestFirst([&](FileSystemHandler& handler) { return handler.CreateAsFile(entry); });
}

bool HandlerChain::CreateAsDirectory(FileEntryData& entry)
{
    return AnyNewestFirst([&](FileSystemHandler& handler) { return handler.CreateAsDirectory(entry); });
}

bool HandlerChain::Delete(FileEntryData& entry, bool recursive)
{
    // Removes the path from the first handler that succeeds. A copy in an older handler stays and
    // can be found by the next lookup.
    return AnyNewestFirst([&](FileSystemHandler& handler) { return handler.Delete(entry, recursive); });
}

bool HandlerChain::DeleteRecursive(FileEntryData& entry)
{
    // Handlers receive Delete with the recursive flag set; their own DeleteRecursive is not called
    // from here.
    return Delete(entry, true);
}

bool HandlerChain::ResolveRealPath(FileEntryData& entry, FileEntryData& result)
{
    return AnyNewestFirst([&](FileSystemHandler& handler) { return handler.ResolveRealPath(entry, result); });
}

bool HandlerChain::Lock(FileEntryData& entry, int operation)
{
    // A handler may open the entry to hold the lock, as the local one does, and that binds the
    // entry to it.
    return AnyNewestFirst([&](FileSystemHandler& handler) { return handler.Lock(entry, operation); });
}

bool HandlerChain::Copy(FileEntryData& from, FileEntryData& to)
{
    // Both entries go to one handler at a time; source and target are not looked up separately.
    return AnyNewestFirst([&](FileSystemHandler& handler) { return handler.Copy(from, to); });
}

bool HandlerChain::Move(FileEntryData& from, FileEntryData& to)
{
    return AnyNewestFirst([&](FileSystemHandler& handler) { return handler.Move(from, to); });
}

FileHandlerValue HandlerChain::ReservedValueQuery(FileEntryData& entry)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        const FileHandlerValue value = m_Handlers[i]->ReservedValueQuery(entry);
        // One nonzero half is enough: low 0 with high 1 is returned, while 0 and 0 moves on to the
        // next handler.
        if (value.low != 0 || value.high != 0)
            return value;
    }
    return FileHandlerValue();
}

bool HandlerChain::CanOpen(FileEntryData& entry, uint32_t mode)
{
    return AnyNewestFirst([&](FileSystemHandler& handler) { return handler.CanOpen(entry, mode); });
}

bool HandlerChain::Touch(FileEntryData& entry)
{
    // Tried like the other operations: with the data archive mounted the chain
    // serves every local path, and touching a local file must still work.
    return AnyNewestFirst([&](FileSystemHandler& handler) { return handler.Touch(entry); });
}

bool HandlerChain::Exists(FileEntryData& entry)
{
    return AnyNewestFirst([&](FileSystemHandler& handler) { return handler.Exists(entry); });
}

// ---------------------------------------------------------------------------
// Enumeration: every handler contributes.

bool HandlerChain::Enumerate(FileEntryData& entry, FileEntryInfoList& records, bool recursive, void* context,
                             uint32_t filter)
{
    bool any = false;
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        // There is no early exit, because older handlers must add their records too. One success
        // makes the result true, and records added by a handler that then failed stay in the list.
        if (m_Handlers[i]->Enumerate(entry, records, recursive, context, filter))
            any = true;
    }
    return any;
}
