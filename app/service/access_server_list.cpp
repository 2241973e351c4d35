/*
 * Parses access-server entries and keeps three lists that are read as one. Build fills the
 * configured and built-in lists and shuffles all three. Entry indexes across the lists with any
 * name prefix stripped.
 */
#include "service/access_server_list.h"

#include "base/numbers.h"
#include "base/ascii.h"

#include <memory>
#include <random>

namespace velq {

namespace {
std::string_view StripName(std::string_view entry) {
    // Only the text after the first '=' is kept: "a=h:1" gives "h:1"; without '=' the entry is
    // unchanged.
    const std::size_t eq = entry.find('=');
    return eq == std::string_view::npos ? entry : entry.substr(eq + 1);
}
} // namespace

ServerAddress ParseServerEntry(std::string_view entry) {
    entry = StripName(entry);
    ServerAddress out;
    const std::size_t colon = entry.find(':');
    out.host = std::string(Trim(entry.substr(0, colon)));
    if (colon != std::string_view::npos) {
        // The port stays 80 when it is missing, unparsable or outside 1..65535; " h : 9901" gives
        // host "h" and port 9901.
        const auto port = ParseInt(Trim(entry.substr(colon + 1)));
        if (port && *port > 0 && *port < 65536)
            out.port = static_cast<int>(*port);
    }
    return out;
}

TListaAccessServers::TListaAccessServers(RandomIndex random) : random_(std::move(random)) {
    if (!random_) {
        // Held by shared_ptr so copies of the function share one engine.
        auto engine = std::make_shared<std::mt19937>(std::random_device{}());
        random_ = [engine](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(*engine);
        };
    }
}

void TListaAccessServers::Build(const std::vector<std::string>& configured,
                                const std::vector<std::string>& built_in_hosts, int as_def_port) {
    configured_ = configured;
    built_in_.clear();
    auto add_built_in = [this](const std::string& entry) {
        // A built-in host:port is skipped when a configured entry, name removed, equals it
        // ignoring case.
        for (const auto& c : configured_)
            if (EqualsNoCase(StripName(c), entry))
                return;
        built_in_.push_back(entry);
    };
    auto add_pair = [&](int port) {
        for (const auto& host : built_in_hosts)
            if (!host.empty())
                add_built_in(host + ":" + std::to_string(port));
    };
    // The default port alone when it is the usual one; otherwise the usual one and the
    // plain HTTP port as fall-backs.
    add_pair(as_def_port);
    // A default port of 9901 gives 9901 only; 80 gives 80, then 9901; 443 gives 443, 9901 and 80.
    // Each port is added for every host.
    if (as_def_port != 9901) {
        add_pair(9901);
        if (as_def_port != 80)
            add_pair(80);
    }
    Shuffle();
}

std::string TListaAccessServers::Entry(std::size_t i) const {
    // With 2 local and 3 configured entries, i = 3 gives configured[1].
    for (const auto* list : {&local_, &configured_, &built_in_}) {
        if (i < list->size())
            return std::string(StripName((*list)[i]));
        i -= list->size();
    }
    return {};
}

void TListaAccessServers::ShuffleList(std::vector<std::string>& list) {
    // Fisher-Yates from the back; lists of 0 or 1 entries never call random_, so it never sees n =
    // 0.
    for (std::size_t i = list.size(); i > 1; --i)
        std::swap(list[i - 1], list[random_(i)]);
}

void TListaAccessServers::Shuffle() {
    ShuffleList(local_);
    ShuffleList(configured_);
    ShuffleList(built_in_);
}

} // namespace velq
