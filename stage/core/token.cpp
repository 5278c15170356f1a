#include "stage/core/token.h"

#include <cerrno>
#include <stdexcept>
#include <sys/random.h>

namespace stage {

std::string NewToken()
{
    unsigned char bytes[kTokenBytes];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("Системный источник случайных чисел недоступен.");
        }
        got += static_cast<size_t>(n);
    }
    static const char* const hex = "0123456789abcdef";
    std::string token;
    token.reserve(kTokenLength);
    for (unsigned char b : bytes) {
        token += hex[b >> 4];
        token += hex[b & 15];
    }
    return token;
}

bool IsTokenShaped(std::string_view text)
{
    if (text.size() != kTokenLength)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool TokenEquals(std::string_view token, std::string_view candidate)
{
    // Every byte of the token is looked at whatever the candidate holds; a length mismatch is one
    // more difference, not an early way out.
    unsigned diff = token.size() == candidate.size() ? 0u : 1u;
    for (size_t i = 0; i < token.size(); ++i) {
        const unsigned char c = i < candidate.size() ? static_cast<unsigned char>(candidate[i]) : 0;
        diff |= static_cast<unsigned>(static_cast<unsigned char>(token[i]) ^ c);
    }
    // Keeps the compiler from turning the loop into an early-out comparison.
    volatile unsigned sink = diff;
    return sink == 0 && !token.empty();
}

} // namespace stage
