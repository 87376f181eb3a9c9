#pragma once
// Member::expect, which needs gtest for its failure message.

#include <gtest/gtest.h>

#include <variant>

namespace test_support {

template <class T>
T Member::expect(std::chrono::milliseconds timeout) {
  const std::string text = receive_text(timeout);
  auto parsed = net::lobby::parse_lobby_message(text);
  if (auto* refusal = std::get_if<net::lobby::Refusal>(&parsed)) {
    ADD_FAILURE() << "not a lobby message (" << refusal->reason << "): '" << text << "'";
    return T{};
  }
  auto& message = std::get<net::lobby::LobbyMessage>(parsed);
  if (auto* wanted = std::get_if<T>(&message)) return *wanted;
  ADD_FAILURE() << "unexpected message: " << text;
  return T{};
}

}  // namespace test_support
