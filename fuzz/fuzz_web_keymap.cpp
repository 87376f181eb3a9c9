// Any key event a browser could hand the page, as the keymap sees it
// (KeyboardEvent.key and .code cut to 31 bytes, any location and modifier
// bits): the keystroke is always one the program's key queue can take.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "backends/web/web_keymap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // location, modifiers, then key and code separated by a NUL.
  if (size < 2) return 0;
  const int location = data[0] % 5;
  const unsigned modifiers = data[1];
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t cut = rest.find('\0');
  std::string_view key = rest.substr(0, cut);
  std::string_view code = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
  key = key.substr(0, 31);
  code = code.substr(0, 31);

  using Kind = contract::KeyEvent::Kind;
  const contract::KeyEvent event = backends::web::map_dom_key({key, code, location, modifiers});
  const std::string& k = event.key;
  const bool key_string =
      k.empty() || (k.size() == 1 && k[0] != '\0') || (k.size() == 2 && k[0] == '\0');
  if (!key_string) std::abort();
  switch (event.kind) {
    case Kind::Pause:
    case Kind::Break:
    case Kind::Shift:
      if (!k.empty()) std::abort();
      break;
    case Kind::Lock:
      if (!k.empty() && k != std::string_view("\0\x52", 2)) std::abort();
      break;
    case Kind::Key:
      // A one-byte string is printable ASCII or a control character.
      if (k.size() == 1 && static_cast<unsigned char>(k[0]) > 127) std::abort();
      break;
  }
  return 0;
}
