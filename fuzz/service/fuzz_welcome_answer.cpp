// The access server's welcome answer and the session parameters it carries.
#include "service/welcome_answer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    velq::WelcomeAnswer answer;
    std::string why;
    // An accepted answer must name a data host and a port from 1 to 65535. Its private profile can
    // be no longer than the line it was read from.
    if (velq::ParseWelcomeAnswer(line, answer, why)) {
        if (answer.data_host.empty() || answer.data_port <= 0 || answer.data_port > 65535)
            __builtin_trap();
        if (answer.private_profile.size() > line.size())
            __builtin_trap();
    }
    return 0;
}
