#pragma once
// How the desktop process's allocator treats big blocks (decoded pictures, the driver's
// texture storage).

namespace df::sdl {

// glibc maps a block of more than 128 KiB of its own and gives it back when it is freed, but
// raises that size to the largest such block freed so far (up to 32 MiB): after the first
// screen-sized picture is freed, every picture up to that size comes from heaps that keep
// freed pages. Holds the size where it starts. Held, the size stops raising the point from
// which freed memory at the heap's top goes back to the system too, so that point is set
// apart, at 8 MiB: a frame's small blocks, ours and the driver's, would otherwise give their
// pages back as the frame ends and take them again, faulted in, the next. Without glibc's
// allocator (a sanitizer's, another C library's) it does nothing. Call it first.
void giveBigBlocksBack();

}  // namespace df::sdl
