// The board's one call on the system outside its libraries: the limit on open descriptors,
// which every idle connection holds one of. The board is built for POSIX systems only, so this
// header has one half, descriptor_limit_posix.cpp.
#pragma once

namespace ringhunt {

// Raises the soft limit on open descriptors to the hard one; quietly keeps it when refused.
void raiseDescriptorLimit();

}  // namespace ringhunt
