#pragma once
// Room codes and seat tokens from the kernel's CSPRNG (getrandom): nothing
// a stranger sees of one code or token tells anything of another.

#include <string>

namespace lobby {

// kCodeLength symbols of kCodeAlphabet, each equally likely.
std::string random_code();

// kTokenLength characters of base64url: 192 random bits.
std::string random_token();

}  // namespace lobby
