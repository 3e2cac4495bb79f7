#pragma once
// Memory a worker has freed, given back to the system.
//
// glibc's malloc gives each thread that allocates an arena of its own and keeps the blocks
// freed in it for that thread's next allocations; once a large picture has been freed, it
// also raises the size below which blocks come from the arenas (up to 32 MB) and the free
// space an arena keeps at its end before it gives any back (up to 64 MB). malloc_trim gives
// back the free pages within the arenas but not that end of a worker's arena, so a run of N
// workers that decode, scale and hand on large pictures kept up to N arenas' ends of freed
// pictures: its peak grew with the number of cores, not with what it holds (a print of 200
// cards of 32-million-pixel PNGs on 1, 8 and 32 workers: 323, 456 and 701 MB).
//
// Return_Freed_Memory fixes both sizes for the process at Large_Block_Bytes the first time
// it is called (a block that large is mapped on its own and unmapped when it is freed; an
// arena keeps at most that much free at its end), and gives back what the arenas hold free
// now. A run calls it before its workers start, and a worker after each card whose pictures
// were large.
//
// Any thread; cheap (a walk of the arenas' free lists). Does nothing where malloc is not
// glibc's.

namespace platform {

// Pictures of at least this many pixels (a card's bound pictures together) make a card's
// memory worth giving back.
inline constexpr long long Large_Picture_Pixels = 4LL * 1000 * 1000;

// Blocks of at least this size are mapped on their own, and given back when freed.
inline constexpr long long Large_Block_Bytes = 1LL << 20;

void Return_Freed_Memory();

}  // namespace platform
