// Where a call into the layer was made, for the fatal error report. Taken as a default
// argument, so it names the caller's file and line; built on the compilers' own builtins
// because some standard libraries we build with lack <source_location>.
#pragma once

namespace ringhunt {

struct CallSite {
  // As a default argument, the file and line of the call that used the default.
  static constexpr CallSite here(const char* file = __builtin_FILE(),
                                 unsigned line = __builtin_LINE()) {
    return CallSite{file, line};
  }

  const char* file = "";  // as the compiler was given it, directories included
  unsigned line = 0;
};

}  // namespace ringhunt
