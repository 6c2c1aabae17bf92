// The link that holds a recording: it gives back the recording's bytes exactly, in every
// form a player pastes, and refuses damaged, hostile and oversized links with one line.
#include "formats/link.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <variant>

namespace ringhunt {
namespace {

std::string golden(const std::string& name) {
  std::ifstream in(std::string(RINGHUNT_TEST_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string linkOf(std::string_view recording) {
  auto link = recordingLink(recording);
  EXPECT_TRUE(std::holds_alternative<std::string>(link));
  return std::get<std::string>(link);
}

TEST(Link, GivesBackTheRecordingFromEveryFormOfTheLink) {
  for (const std::string& recording :
       {golden("midnight.script"), golden("timeout.script"), std::string(), std::string("a"),
        std::string("ab"), std::string("abc\r\n\0\xff", 7)}) {
    const std::string link = linkOf(recording);
    ASSERT_TRUE(link.starts_with("#r=")) << link;
    EXPECT_EQ(link.find_first_not_of("#=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                     "0123456789-_"),
              std::string::npos);
    for (const std::string& pasted :
         {link, "https://example.org/ringhunt/index.html" + link, link.substr(1)}) {
      auto read = recordingOfLink(pasted);
      ASSERT_TRUE(std::holds_alternative<std::string>(read)) << std::get<Status>(read).reason;
      EXPECT_EQ(std::get<std::string>(read), recording);
    }
  }
}

TEST(Link, RefusesWhatHoldsNoRecording) {
  const std::string good = linkOf("0 6\n");
  const std::string bomb = linkOf(std::string(kLargestLinkedRecording + 1, ' '));
  ASSERT_LT(bomb.size(), 16384u);  // a deflate bomb fits in a link: its reader must bound it
  const struct {
    std::string link;
    std::string_view says;
  } cases[] = {
      {"https://example.org/", "no #r="},
      {"#x=abc", "no #r="},
      {"#r=ab*d", "outside base64url"},
      {"#r=ab=", "outside base64url"},
      {"#r=abcde", "cut off"},
      {"#r=AB", "last character"},
      {"#r=" + std::string(kLongestLinkFragment, 'A'), "longer than a link"},
      {"#r=AAAA", "does not inflate"},
      {good + "AAAA", ""},
      {bomb, "larger than"},
  };
  for (const auto& c : cases) {
    auto read = recordingOfLink(c.link);
    ASSERT_TRUE(std::holds_alternative<Status>(read)) << c.link.substr(0, 80);
    const std::string& message = std::get<Status>(read).reason;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
}

TEST(Link, ARecordingTooLongForALinkIsRefusedWithTheAdviceToShareTheFile) {
  // Text that deflate cannot shrink much: a long run of distinct numbers.
  std::string recording;
  for (unsigned i = 0; recording.size() < 200000; ++i) {
    recording += std::to_string(i * 2654435761u % 1000003u) + " 6\n";
  }
  auto link = recordingLink(recording);
  ASSERT_TRUE(std::holds_alternative<Status>(link));
  EXPECT_NE(std::get<Status>(link).reason.find("share the file"), std::string::npos);
}

}  // namespace
}  // namespace ringhunt
