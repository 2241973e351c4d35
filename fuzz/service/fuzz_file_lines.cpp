// FILE lines (tagged or not) through the parser and a receiver writing under a scratch folder:
// nothing may be written outside it, and nothing larger than the cap.
#include "service/file_lines.h"
#include "service/file_receiver.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace {

const std::filesystem::path& Scratch() {
    static const std::filesystem::path dir = [] {
        char tmpl[] = "/tmp/velq_fuzz_files_XXXXXX";
        return std::filesystem::path(::mkdtemp(tmpl)) / "base";
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    velq::TFileRx rx(Scratch(), {}, 8192);
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = text.find('\n', at);
        std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
        if (const auto tagged = velq::SplitTag(line))
            line = tagged->rest;
        if (const auto parsed = velq::ParseFileLine(line))
            if (const auto result = rx.Feed(*parsed); result && result->ok) {
                const auto rel = result->path.lexically_relative(Scratch());
                if (rel.empty() || *rel.begin() == "..")
                    __builtin_trap();
                if (std::filesystem::file_size(result->path) > 8192)
                    __builtin_trap();
            }
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return 0;
}
