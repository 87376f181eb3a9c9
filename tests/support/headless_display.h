#pragma once
// A display on the headless platform, switched to the graphics screen: the
// set-up that the display tests, the benchmarks and the fuzz targets share.
// Header-only, so that the fuzz build, which builds no test library, can use
// it too.

#include <optional>
#include <utility>

#include "backends/headless/headless.h"
#include "display/display.h"

namespace test_support {

class HeadlessDisplay {
 public:
  // `feeder` hands in keys at the moments the display polls (see
  // backends::headless::HeadlessPlatform); it is kept for every reset().
  explicit HeadlessDisplay(backends::headless::HeadlessPlatform::Feeder feeder = {})
      : feeder_(std::move(feeder)) {
    start();
  }
  HeadlessDisplay(const HeadlessDisplay&) = delete;
  HeadlessDisplay& operator=(const HeadlessDisplay&) = delete;

  display::Display& display() { return *display_; }
  const display::Display& display() const { return *display_; }
  backends::headless::HeadlessPlatform& platform() { return *platform_; }

  // Makes the display and its platform exactly what a newly built
  // HeadlessDisplay with the same feeder holds: both are built again in the
  // same place, without a new allocation of the 224,000 pixels. References
  // taken from display() and platform() before a reset are not used after it.
  void reset() {
    display_.reset();
    platform_.reset();
    start();
  }

 private:
  void start() {
    platform_.emplace(feeder_);
    display_.emplace(*platform_);
    display_->switch_to_graphics();
  }

  backends::headless::HeadlessPlatform::Feeder feeder_;
  std::optional<backends::headless::HeadlessPlatform> platform_;
  std::optional<display::Display> display_;
};

}  // namespace test_support
