#include "computer/demo_keys.h"

namespace computer {

void DemoKeys::see(const Sight& sight, contract::Nanos now) {
  if (sight.scene == scene_ && sight.status == status_) return;
  scene_ = sight.scene;
  status_ = sight.status;
  since_ = now;
  tries_ = 0;
}

contract::KeyString DemoKeys::act(contract::Nanos now) {
  if (scene_ == Scene::Title) {
    if (now < since_ + kReadingTime + kTitleRetry * tries_) return {};
    ++tries_;
    return "p";
  }
  if (scene_ == Scene::Message) {
    if (now < since_ + kReadingTime * (tries_ + 1)) return {};
    return tries_++ % 2 == 0 ? "c" : "y";
  }
  return {};
}

}  // namespace computer
