#pragma once
// Animated GIF files of the screen, written with giflib.
//
// The global colour table is the 16-entry palette of the first frame, so a
// pixel's index is its colour number and nothing is dithered. A frame shown
// through another palette (entry 0 changes between screens) carries that
// palette as its own colour table. Each frame after the first stores only
// the rectangle that changed since the one before and leaves the rest in
// place (disposal "do not dispose"); a palette change stores the whole
// screen. The file is written through OutputFile: it replaces the target
// only once it is complete.

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "contract/platform.h"
#include "os/output_file.h"

namespace output {

// A frame or the end of the file that cannot be written: "PATH: reason".
class GifError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file would grow past GifOptions::max_bytes.
class GifTooLarge : public GifError {
 public:
  using GifError::GifError;
};

struct GifOptions {
  int scale = 1;               // 1 or 2: each pixel as a scale x scale block
  bool four_by_three = false;  // rows stretched to a 4:3 picture (640x480, 1280x960)
  bool loop = false;           // play again from the start, for ever
  // The largest file written: a frame that would pass it is refused with
  // GifTooLarge and nothing is put in place, so a runaway run cannot fill
  // the disk.
  std::uint64_t max_bytes = std::uint64_t{1} << 30;
};

class GifWriter {
 public:
  // Opens `path` (see OutputFile). Throws std::runtime_error "PATH: reason".
  GifWriter(const std::string& path, GifOptions options);
  ~GifWriter();
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // Appends `screen`, shown for `delay` hundredths of a second (at most
  // 65535). Throws GifError when the file cannot be written.
  void add_frame(contract::ScreenView screen, int delay);
  // Ends the file and puts it in place. Throws GifError.
  void finish();

  int frames() const { return frames_; }
  int width() const;
  int height() const;

 private:
  struct Encoder;

  // Starts the file: the screen, its global colour table, the loop.
  void open(const std::array<std::uint8_t, 16>& palette);
  // The part of `screen` the next frame stores: what changed since the last.
  contract::ScreenArea area_to_store(contract::ScreenView screen) const;
  void write_frame(contract::ScreenView screen, int delay, contract::ScreenArea area);
  [[noreturn]] void fail(int error) const;
  // Throws GifTooLarge when the last write was refused for want of room.
  void check_room() const;

  std::string path_;
  GifOptions options_;
  os::OutputFile out_;
  std::unique_ptr<Encoder> encoder_;
  contract::ScreenCopy previous_;
  int frames_ = 0;
};

}  // namespace output
