#include "Runtime/CoreServices/Hashing/SHA1.h"

#include <openssl/evp.h>

#include <cstdint>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"

namespace
{
// Initialise, one update with the whole buffer, finalise. False only when
// the crypto library cannot make a context (out of memory).
bool ComputeSHA1(const void* data, size_t length, uint8_t digest[kSHA1DigestSize])
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context == nullptr)
        return false;
    unsigned int digestLength = 0;
    const bool ok = EVP_DigestInit_ex(context, EVP_sha1(), nullptr) == 1 &&
                    EVP_DigestUpdate(context, length != 0 ? data : "", length) == 1 &&
                    EVP_DigestFinal_ex(context, digest, &digestLength) == 1 && digestLength == kSHA1DigestSize;
    EVP_MD_CTX_free(context);
    return ok;
}
}  // namespace

core::string Sha1HexDigest(const void* data, size_t length)
{
    uint8_t digest[kSHA1DigestSize] = {};
    if (!ComputeSHA1(data, length, digest))
    {
        // A name built from a zero digest would collide with every other
        // failure: say so instead of returning it silently.
        ErrorString("SHA-1 digest could not be computed");
        return core::string();
    }
    core::string text;
    text.resize(2 * kSHA1DigestSize);
    BytesToHexString(digest, kSHA1DigestSize, text.data());
    return text;
}
