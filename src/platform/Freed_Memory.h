#pragma once
// Memory a worker has freed, given back to the system.
//
// glibc's malloc gives each thread that allocates an arena of its own and keeps the blocks
// freed in it for that thread's next allocations; once a large picture has been freed, it
// also raises the size below which blocks come from the arenas (up to 32 MB) and the free
// space an arena keeps before it gives any back (up to 64 MB). A run of N workers that each
// decode, scale and hand on large pictures thus keeps up to N arenas' worth of freed memory:
// its peak grows with the number of cores, not with what it holds. A worker calls this after
// each card whose pictures were large, so that what it freed goes back at once.
//
// Any thread; cheap (a walk of the arenas' free lists). Does nothing where malloc is not
// glibc's.

namespace platform {

// Pictures of at least this many pixels (a card's bound pictures together) make a card's
// memory worth giving back.
inline constexpr long long Large_Picture_Pixels = 4LL * 1000 * 1000;

void Return_Freed_Memory();

}  // namespace platform
