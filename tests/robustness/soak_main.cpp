// ringhunt-soak [--ticks N] [--seed S]: the long soak; prints its figures and exits 1 when an
// invariant broke, 2 on a usage error.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "soak.h"

namespace {

using ringhunt::OptionRow;
using ringhunt::OptionValue;
using ringhunt::soak::Options;

// Both option rows go through here, so they accept the same range, 0 to UINT64_MAX, and the
// option's name travels with the value for the parser to use.
ringhunt::Status storeNumber(std::string_view name, std::string_view value, std::uint64_t& field) {
  return ringhunt::storeNumber<std::uint64_t>(field, name, value, 0, UINT64_MAX);
}

const std::array kRows{
    OptionRow<Options>{
        ringhunt::valueOption("ticks", OptionValue::kNumber, "N",
                              "virtual ticks over all programs"),
        [](Options& o, std::string_view value) { return storeNumber("ticks", value, o.ticks); }},
    OptionRow<Options>{
        ringhunt::valueOption("seed", OptionValue::kNumber, "S", "the key storms' seed"),
        [](Options& o, std::string_view value) { return storeNumber("seed", value, o.seed); }},
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::vector<std::string> operands;
  auto error = ringhunt::applyCommandLine<Options>(
      kRows, std::vector<std::string>(argv + 1, argv + argc), options, operands);
  // Operands are looked at only when the options parsed well, so an earlier parse error keeps its
  // own message. Just the first operand is named.
  if (error.ok() && !operands.empty()) {
    error = ringhunt::usageError("unexpected argument '" + operands.front() + "'");
  }
  if (!error.ok()) {
    std::fprintf(
        stderr, "ringhunt-soak: %s (%s)\n", error.reason.c_str(),
        ringhunt::usageText("ringhunt-soak", ringhunt::formsOf<Options>(kRows), "").c_str());
    return 2;
  }
  const ringhunt::soak::Figures figures = ringhunt::soak::run(options);
  std::fputs(ringhunt::soak::describe(options, figures).c_str(), stdout);
  // The figures have already gone to stdout by now, so a run with a broken invariant still shows
  // them before it exits with 1. Usage errors go to stderr and return before the soak starts.
  return figures.violation ? 1 : 0;
}
