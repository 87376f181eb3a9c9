#include "battle/yes_no.h"

namespace battle {

bool read_yes_or_no(display::Display& d) {
  for (;;) {
    contract::KeyString key = d.read_key();
    if (key == "Y" || key == "y") return true;
    if (key == "N" || key == "n") return false;
  }
}

}  // namespace battle
