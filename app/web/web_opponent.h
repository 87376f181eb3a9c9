#pragma once
// Who plays each tank in a web page: a person or the computer at a level,
// as the page's controls say. A platform between the game and the browser
// backend that puts the computer (a ComputerPlatform, as the window's
// --computer and --demo do) into the stack the first time the page asks for
// it and from then on hands it each new choice: taken up at once outside a
// battle, and when the battle in play is over (between rounds, or at the
// match's end); the game learns nothing of it. With both tanks the
// computer's it plays on its own, menu keys too, and the person's keys do
// nothing: the page's controls end it. It also keeps the page's touch
// controls offering the menu keys the screen asks for (web_menu_keys.h).

#include <cstdint>
#include <optional>

#include "app/choice/computer_choice.h"
#include "app/web/web_menu_keys.h"
#include "backends/web/web_platform.h"
#include "computer/computer_platform.h"
#include "contract/platform_layer.h"

namespace app {

// The page's choice as one number: top * 4 + bottom, each 0 for a person
// or 1 to 3 for the computer at easy, normal or hard (so 0 to 3 give the
// bottom tank alone, as the page's single choice of opponent did).
ComputerChoice choice_of(int choice);

class WebOpponent final : public contract::PlatformLayer {
 public:
  WebOpponent(backends::web::WebPlatform& page, std::uint64_t seed)
      : PlatformLayer(page), page_(page), seed_(seed) {}

  void poll(contract::Moment moment, contract::InputSink& sink,
            contract::ScreenView screen) override;
  void wait_until(contract::Nanos deadline, contract::Moment moment, contract::InputSink& sink,
                  contract::ScreenView screen) override;
  // The computer hands its keys over only as the game's key queue has room
  // for them: it hears of every read.
  void key_read(const contract::KeyString& key) override { target().key_read(key); }

 private:
  // At a key read or in a delay loop: hands the computer the page's choice
  // if it changed, and tells the page which menu keys the screen asks for.
  void update(contract::ScreenView screen);
  contract::Platform& target();

  backends::web::WebPlatform& page_;
  std::uint64_t seed_;
  int chosen_ = 0;  // the choice last taken up, as choice_of reads it
  std::optional<computer::ComputerPlatform> computer_;
  WebMenuKeys menu_keys_;
};

}  // namespace app
