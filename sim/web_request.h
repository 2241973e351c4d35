#pragma once
// The target of a request to velqsim's web role ("/path?name=value&..."), read without Qt so
// that it can be fuzzed: the path as sent, the query's names and values percent-decoded ("+" a
// blank). A target over kMaxWebTarget bytes, without a leading "/", or with a bad escape is
// refused.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velq::sim {

inline constexpr std::size_t kMaxWebTarget = 8192;

struct WebRequest {
    std::string path;
    std::vector<std::pair<std::string, std::string>> query;
    // The first value of `name` (exact name), nullopt when absent.
    std::optional<std::string> Param(std::string_view name) const;
};

std::optional<WebRequest> ParseWebTarget(std::string_view target);

} // namespace velq::sim
