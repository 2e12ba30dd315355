#include "Runtime/Player/Platform/RetiredTexts.h"

#include <vector>

namespace
{
// Made on the first retired text and never destroyed: the texts live as long
// as the process. A global points at the list, so the leak checker sees the
// texts as reachable (kept on purpose) rather than lost.
std::vector<char*>* s_RetiredTexts = nullptr;
}  // namespace

void RetireCachedText(char* text)
{
    if (text == nullptr)
        return;
    if (s_RetiredTexts == nullptr)
        s_RetiredTexts = new std::vector<char*>();
    s_RetiredTexts->push_back(text);
}
