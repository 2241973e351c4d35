#pragma once
// The command line of velq-tail. Plain C++, so it is tested without a session.
#include "session_options.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velq::tail {

struct TailOptions : cli::SessionOptions {
    std::vector<std::string> codes; // as given; a trailing '!' asks for the book
    bool book = false;              // the book for every code
    std::uint64_t count = 0;        // records to print; 0 until interrupted
    std::string record_file;        // raw bytes of the data server, written at the end
    std::string separators;         // decimal and thousands separator of texts; "" the system's
};

// False with a message for the user on a malformed command line.
bool ParseTailOptions(const std::vector<std::string>& args, TailOptions& out, std::string& error);

// The codes as the subscription line carries them: "CODE" or "CODE!" for the book.
std::vector<std::string> SubscriptionCodes(const TailOptions& options);

// A code given on the command line is checked before it goes into a protocol line: it must
// not be able to change what the subscription line asks (signs, '*', separators).
bool IsSubscribableCode(const std::string& code);

// The change line of a full subscription: verb + "-*" when there is nothing, else
// verb + "-*,+" + the codes joined by ",".
std::string FullSubscriptionLine(const std::string& verb, const std::vector<std::string>& codes);

const char* TailUsage();

} // namespace velq::tail
