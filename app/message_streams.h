// Where the game's messages (usage errors, --help, the fatal report, the file failures) go.
// On POSIX they are the standard streams as given. A windowed program on Windows starts with
// none: it takes the console it was started from, and with none writes them into a buffer
// shown in a message box when the program ends.
#pragma once
#include <string>

namespace ringhunt {

class MessageStreams {
 public:
  MessageStreams();
  ~MessageStreams();
  MessageStreams(const MessageStreams&) = delete;
  MessageStreams& operator=(const MessageStreams&) = delete;

 private:
  std::string pending_;  // where the buffer of messages is, when there is one
};

}  // namespace ringhunt
