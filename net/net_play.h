#pragma once
// Online play as platforms that wrap the local one.
//
// The host's program runs as it would alone; the host platform hands every
// key read's result to the guest in order (empty reads in runs) and adds the
// guest's keystrokes, made player 2's keys, to its own keyboard as they
// arrive. The guest's program reads exactly the host's results: at each key
// read the guest platform delivers the host's next result, waiting for it
// when it has not arrived, while its own keystrokes go to the host only.
// Both programs therefore draw the same pictures; once a second the host
// sends a hash of its screen at a read, which the guest compares at the same
// read. A pause typed on either side pauses the host's program, and the
// guest's program waits with it; only the side that paused ends it
// (net_pause.h), and the other side's window says who paused.
//
// Spectators join like a guest but see the host's pictures instead
// (net_picture.h), from its screen as it is when they come; they send no
// keys. At most kMaxSpectators; one that goes quiet, or has kMaxBehind
// waiting for it, is dropped with a word. The guest says in its keep-alives
// how many results it has, and the host keeps only those it may lack.
//
// A drop is not the end: when nothing at all comes from the other side for
// Timing::silence, or the other side's keep-alive says that nothing of this
// side's has come for that long (a line cut one way), both sides hold the game
// and say so in the window; the guest connects again with the secret of its
// join, gets the results it has missed, and play goes on where it was. After
// Timing::resume_within without the guest, or when the other side ends the game
// (a stop), or when the two pictures differ, online play ends: poll() or
// wait_until() throw SessionEnded, after a last word to whoever can still hear
// it.

#include "net/net_guest.h"
#include "net/net_host.h"
