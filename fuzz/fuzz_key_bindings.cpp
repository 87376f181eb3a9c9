// Any bytes as a keys file: it is read or refused with one line that names
// the line; what it reads binds no key twice and no menu letter, and writes
// back as a text that reads the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "input/key_bindings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const input::KeyBindings keys = input::KeyBindings::parse(text);
    for (contract::Player player : contract::kPlayers) {
      for (contract::TankAction action : input::kActions) {
        const contract::KeyString& key = keys.key(player, action);
        if (!input::refusal(key).empty()) std::abort();
        const auto bound = keys.action_of(key);
        if (!bound || bound->player != player || bound->action != action) std::abort();
      }
    }
    if (input::KeyBindings::parse(keys.text()) != keys) std::abort();
  } catch (const input::BindingsError& e) {
    const std::string message = e.what();
    if (message.find('\n') != std::string::npos || !message.starts_with("line ")) std::abort();
  }
  return 0;
}
