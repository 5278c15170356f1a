#pragma once
// The secret in every address of the phone pages: whoever has it (from the QR code or the window)
// reads the catalogue, and nobody else learns even that a server is there.

#include <string>
#include <string_view>

namespace stage {

// Bytes of randomness in a token (128 bits), written as twice as many lower-case hex digits.
inline constexpr size_t kTokenBytes = 16;
inline constexpr size_t kTokenLength = 2 * kTokenBytes;

// A new token from the system's random source (getrandom). Throws std::runtime_error when the
// source fails, never falling back to anything weaker.
std::string NewToken();

// Whether `text` looks like a token: kTokenLength lower-case hex digits.
bool IsTokenShaped(std::string_view text);

// Compares a candidate with the token in time that depends on the token's length alone.
bool TokenEquals(std::string_view token, std::string_view candidate);

} // namespace stage
