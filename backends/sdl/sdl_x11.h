#pragma once
// What the window needs of X11 underneath SDL.
//
// Xlib's default error handler prints the error and exits with status 1, and
// some errors come with no fault of the program: a request in flight to the
// window while it is being destroyed at the end (SDL's wake-up message), or
// requests to a window that another client destroyed (xdotool windowclose).
// The program's own handler, set for its whole lifetime before SDL opens a
// connection, takes errors on the game's window quietly and reports any
// other one on standard error, and the program carries on.
//
// SDL does not tell when another client destroys the window: its
// DestroyNotify is watched for here.
//
// A flood of keys (a stuck input tool) is cut short where Xlib takes the
// events in: past kKeyEventsPerBatch key events since the program last took
// a batch of events, further key presses and their releases are dropped.
//
// Where SDL does not use X11 (or the build has no Xlib), all of this does
// nothing.

#include <SDL2/SDL.h>

#include <chrono>

namespace backends::sdl::x11 {

// Sets the error handler; harmless to call more than once.
void make_errors_non_fatal();

// Watches `window` for its destruction by another client, and filters the
// key events of its display.
void watch_window(SDL_Window* window);

// The program takes a batch of events: up to kKeyEventsPerBatch further key
// events (presses and releases) are let through.
void next_batch();
inline constexpr int kKeyEventsPerBatch = 64;

// Whether the watched window was destroyed by another client.
bool window_destroyed();

// Whether the connection to the X server broke (the server went away).
bool connection_lost();

// No window is watched any more (it is destroyed by the program itself).
void stop_watching();

// Waiting on the watched window's connection and another descriptor at
// once, which SDL's own wait cannot: up to `timeout` until either has
// data to read. Events Xlib already holds count as the window's. Only
// while a window on X11 is watched (can_wait_with_other()).
enum class Readable { Window, Other, Neither };
bool can_wait_with_other();
Readable wait_with_other(int other, std::chrono::nanoseconds timeout);

}  // namespace backends::sdl::x11
