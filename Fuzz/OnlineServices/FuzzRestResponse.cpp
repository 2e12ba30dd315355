// Fuzzes the REST client's response parsing: the input is a response's header
// text, optionally followed by a NUL and the request's error text. Whatever
// the text, the parse gives an outcome and a status consistent with it, and
// every stored name is upper case.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Fuzz/FuzzSupport.h"
#include "Runtime/OnlineServices/CloudService/RestClient.h"

using namespace OmbraEngine::CloudWebService;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet();
    const char* text = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(data, 0, size);
    const size_t headerLength = nul != nullptr ? size_t(static_cast<const uint8_t*>(nul) - data) : size;
    core::string error;
    if (nul != nullptr)
        error.assign(text + headerLength + 1, size - headerLength - 1);

    WWWRestHeaderMap headers;
    RestOutcome outcome = kRestOutcomeNotParsed;
    const int32_t status = ParseRestResponse(text, headerLength, error, headers, outcome);
    if (outcome != kRestOutcomeSuccess && outcome != kRestOutcomeFailure)
        __builtin_trap();
    if (outcome == kRestOutcomeSuccess && (!error.empty() || status < 200 || status > 204))
        __builtin_trap();
    for (const auto& [name, value] : headers)
        for (char c : name)
            if (c >= 'a' && c <= 'z')
                __builtin_trap();

    // Values taken from a response are safe to send back once set.
    WWWRestClient client;
    for (const auto& [name, value] : headers)
    {
        if (!client.SetRequestHeader(name, value))
            continue;
        for (char c : *client.GetRequestHeader(name))
            if (c == '\r' || c == '\n' || c == '\0')
                __builtin_trap();
    }
    return 0;
}
