#pragma once
// TListaAccessServers: the access servers to try, in three lists consulted in order
// (local proxies, configured, built-in), each shuffled after filling.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

struct ServerAddress {
    std::string host;
    int port = 80;
};

// "name=host:port" -> host, port (80 when the port is missing or not a number).
ServerAddress ParseServerEntry(std::string_view entry);

class TListaAccessServers {
public:
    // Returns a random index in [0, n); injectable so tests are deterministic.
    using RandomIndex = std::function<std::size_t(std::size_t n)>;

    explicit TListaAccessServers(RandomIndex random = {});

    // configured: the values of the AccessServers section in file order.
    // built_in_hosts: the default access-server hosts (empty ones are skipped).
    void Build(const std::vector<std::string>& configured,
               const std::vector<std::string>& built_in_hosts, int as_def_port);
    void SetLocalProxies(std::vector<std::string> entries) { local_ = std::move(entries); }

    std::size_t Count() const { return local_.size() + configured_.size() + built_in_.size(); }
    // Entry number i over the concatenation, any "name=" prefix removed; empty out of range.
    std::string Entry(std::size_t i) const;
    void Shuffle();

    const std::vector<std::string>& Local() const { return local_; }
    const std::vector<std::string>& Configured() const { return configured_; }
    const std::vector<std::string>& BuiltIn() const { return built_in_; }

private:
    void ShuffleList(std::vector<std::string>& list);

    std::vector<std::string> local_, configured_, built_in_;
    RandomIndex random_;
};

} // namespace velq
