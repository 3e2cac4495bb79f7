#include "platform/Freed_Memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void Return_Freed_Memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace platform
