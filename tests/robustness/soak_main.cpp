// ringhunt-soak [--ticks N] [--seed S]: the long soak; prints its figures and exits 1 when an
// invariant broke.
#include <cstdio>
#include <string_view>

#include "formats/script.h"
#include "soak.h"

int main(int argc, char** argv) {
  ringhunt::soak::Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const std::uint64_t value =
        ringhunt::parseDecimal(argv[i + 1], UINT64_MAX / 10).value_or(UINT64_MAX);
    if (value == UINT64_MAX || (option != "--ticks" && option != "--seed")) {
      argc = 0;
      break;
    }
    (option == "--ticks" ? options.ticks : options.seed) = value;
  }
  if (argc % 2 == 0) {
    std::fprintf(stderr, "usage: ringhunt-soak [--ticks N] [--seed S]\n");
    return 2;
  }
  const ringhunt::soak::Figures figures = ringhunt::soak::run(options);
  std::fputs(ringhunt::soak::describe(options, figures).c_str(), stdout);
  return figures.violation ? 1 : 0;
}
