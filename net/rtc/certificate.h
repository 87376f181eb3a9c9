#pragma once
// What the desktop adds to the keys of play by code (net/lobby/room_key.h):
// the fingerprint of the certificate a peer showed in its DTLS handshake,
// which webrtcbin gives as PEM, and the check value, hashed here.

#include <optional>
#include <string>
#include <string_view>

#include "net/lobby/room_key.h"

namespace net::rtc {

// The SHA-256 of the DER inside a PEM certificate, when `pem` holds one.
std::optional<lobby::Fingerprint> pem_fingerprint(std::string_view pem);

// The check value both windows show ("K7Q D2M") for the host's and a
// member's certificates.
std::string check_of(const lobby::Fingerprint& host, const lobby::Fingerprint& member);

}  // namespace net::rtc
