#pragma once
// The origins whose pages may talk to the program: the page bridge (`external`), the hand-back
// elements, "trick" and the secret macros of their addresses. Everything else is a plain page.
//
// Listed are the web-data server, the origins of the service's page addresses and the zones
// of `_TrustedWebZones` and of the user's setting. Only https counts, and http on a loopback
// address (127.0.0.0/8, ::1): a page over plain http from elsewhere could be anybody's.
// Hosts compare exactly (without case): "localhost" is not "127.0.0.1".
#include <string>
#include <string_view>
#include <vector>

namespace velq {

class PageOrigins {
public:
    // The origin (scheme, host, port) of `url`; ignored when it is not https or loopback http
    // or does not parse. Unexpanded macros after the host do not matter.
    void AddUrl(std::string_view url);
    // "host", "*.domain" or either with "https://" before it; "*" alone or an empty pattern is
    // ignored. A zone admits https on any port (http only for a loopback host).
    void AddZone(std::string_view pattern);
    // Every "|"-separated pattern of a zone list.
    void AddZones(std::string_view list);
    void Clear();

    bool IsListed(std::string_view url) const;
    bool empty() const { return origins_.empty() && zones_.empty(); }

    static bool IsLoopbackHost(std::string_view host);

private:
    struct Origin {
        std::string scheme;
        std::string host; // lower case
        int port = -1;    // the scheme's default made explicit
    };
    struct Zone {
        std::string host; // lower case; with `suffix` the domain after "*."
        bool suffix = false;
    };
    std::vector<Origin> origins_;
    std::vector<Zone> zones_;
};

} // namespace velq
