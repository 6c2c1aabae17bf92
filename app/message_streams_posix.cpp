// On POSIX the standard streams are the program's messages' place as they are.
#include "app/message_streams.h"

namespace ringhunt {

MessageStreams::MessageStreams() = default;
MessageStreams::~MessageStreams() = default;

}  // namespace ringhunt
