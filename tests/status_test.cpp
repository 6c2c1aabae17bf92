// The failure's line: every shape the programs and the page write, names shown quoted and
// printable.
#include "platform/status.h"

#include <gtest/gtest.h>

namespace ringhunt {
namespace {

// Every case pairs a status with the exact text describe must give for it, so the wording, the
// quotes and the punctuation are all pinned. The checks after the loop pick cases by position, so
// a case added at the front of the table would shift them.
TEST(Status, EachKindHasItsLine) {
  struct Case {
    Status status;
    std::string line;
  };
  // An empty line does not mean success: the default status and the signalled one both give it,
  // and only ok() tells them apart. The name "-" becomes unquoted standard output, and an empty
  // name drops out with its quotes.
  const std::vector<Case> cases = {
      {{}, ""},
      {Status::signalled(130), ""},
      {Status::failed("write trace", "out/t.txt", "No space left on device"),
       "cannot write trace 'out/t.txt': No space left on device"},
      {Status::failed("write trace", "-", "Broken pipe"),
       "cannot write trace to standard output: Broken pipe"},
      {Status::failed("read recording", inputName("-"), "Is a directory", 2),
       "cannot read recording 'standard input': Is a directory"},
      {Status::failed("save screenshot", "", "the game ended before it was written"),
       "cannot save screenshot: the game ended before it was written"},
      {Status::badLine("a\nb.txt", 7, "no such key 'x'"), "a?b.txt:7: no such key 'x'"},
      {Status::message("--trace and --screen both go to standard output", 2),
       "--trace and --screen both go to standard output"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.status), c.line) << c.line;
  EXPECT_EQ(reportLine("ringhunt-replay", cases[2].status),
            "ringhunt-replay: cannot write trace 'out/t.txt': No space left on device");
  EXPECT_TRUE(Status{}.ok());
  EXPECT_FALSE(cases[1].status.ok());
  EXPECT_EQ(Status::failed("write x", "f", "r").doing("write recording").what, "write recording");
}

}  // namespace
}  // namespace ringhunt
