// Fuzzes what velqsim does with the bytes a client sends: framing, then every line parser.
#include "client_line.h"
#include "line_framer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velq::sim;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ClientLineFramer framer(4096);
    // Feed in uneven pieces so that terminators fall across reads.
    std::size_t pos = 0, piece = 1;
    std::string line;
    while (pos < bytes.size()) {
        const std::size_t n = std::min(piece, bytes.size() - pos);
        framer.Feed(bytes.substr(pos, n));
        pos += n;
        piece = piece * 3 % 97 + 1;
        while (framer.Next(line)) {
            (void)ParseAccessLogin(line);
            (void)ParseDataLogin(line);
            const ClientCommand cmd = ClassifyCommand(line);
            (void)CommandName(cmd.kind);
            (void)ParseSubscription(line);
            (void)ParseSqlRequest(cmd.args);
            (void)ParseHistoryRequest(cmd.args);
            (void)ParseHistoryClose(cmd.args);
            (void)ParseFileRequest(cmd.args);
            (void)ParseSortRequest(cmd.args);
            (void)ParseFindRequest(cmd.args);
        }
    }
    return 0;
}
