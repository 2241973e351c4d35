/*
 * Holds the origins and zones whose pages may talk to the program, and answers whether a URL
 * belongs to them. Parse reduces a URL, through QUrl's strict mode, to a lower-case scheme, a host
 * and an explicit port, and accepts only http and https. Admitted then keeps https and loopback
 * http. AddUrl stores exact origins without duplicates, AddZone stores host or "*.domain"
 * patterns, and IsListed tests a URL against both lists with the same parse and admission rules.
 */
#include "web/page_origins.h"

#include "base/ascii.h"

#include <QHostAddress>
#include <QUrl>

namespace velq {

namespace {

struct Parsed {
    std::string scheme;
    std::string host;
    int port = -1;
};

bool Parse(std::string_view url, Parsed& out) {
    const QUrl u(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())),
                 QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return false;
    out.scheme = u.scheme().toLower().toStdString();
    out.host = u.host().toLower().toStdString();
    if (out.scheme == "https")
        out.port = u.port(443);
    else if (out.scheme == "http")
        out.port = u.port(80);
    else
        return false;
    return true;
}

bool Admitted(const Parsed& p) {
    return p.scheme == "https" || (p.scheme == "http" && PageOrigins::IsLoopbackHost(p.host));
}

} // namespace

bool PageOrigins::IsLoopbackHost(std::string_view host) {
    QHostAddress address;
    if (!address.setAddress(QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size()))))
        return false;
    return address.isLoopback();
}

void PageOrigins::AddUrl(std::string_view url) {
    // The macros of a service address come after its host; cut them off so the URL parses.
    if (const std::size_t macro = url.find("$("); macro != std::string_view::npos)
        url = url.substr(0, macro);
    Parsed p;
    if (!Parse(Trim(url), p) || !Admitted(p))
        return;
    for (const Origin& o : origins_)
        if (o.scheme == p.scheme && o.host == p.host && o.port == p.port)
            return;
    origins_.push_back({p.scheme, p.host, p.port});
}

void PageOrigins::AddZone(std::string_view pattern) {
    pattern = Trim(pattern);
    if (StartsWithNoCase(pattern, "https://"))
        pattern.remove_prefix(8);
    while (!pattern.empty() && pattern.back() == '/')
        pattern.remove_suffix(1);
    Zone zone;
    if (StartsWith(pattern, "*.")) {
        zone.suffix = true;
        pattern.remove_prefix(2);
    }
    if (pattern.empty() || pattern.find_first_of("*/:@?# ") != std::string_view::npos)
        return;
    zone.host = ToLowerAscii(pattern);
    zones_.push_back(std::move(zone));
}

void PageOrigins::AddZones(std::string_view list) {
    while (!list.empty()) {
        // Empty pieces between bars reach AddZone, which ignores them.
        const std::size_t bar = list.find('|');
        AddZone(list.substr(0, bar));
        if (bar == std::string_view::npos)
            break;
        list.remove_prefix(bar + 1);
    }
}

void PageOrigins::Clear() {
    origins_.clear();
    zones_.clear();
}

bool PageOrigins::IsListed(std::string_view url) const {
    Parsed p;
    if (!Parse(url, p) || !Admitted(p))
        return false;
    for (const Origin& o : origins_)
        if (o.scheme == p.scheme && o.host == p.host && o.port == p.port)
            return true;
    // An exact zone matches only its own host. A suffix zone needs at least one more label: for
    // zone "corp.test", "a.corp.test" matches (it is longer, ends with the zone and has a dot
    // before it), while "corp.test" and "xcorp.test" do not.
    for (const Zone& z : zones_) {
        if (!z.suffix && p.host == z.host)
            return true;
        if (z.suffix && p.host.size() > z.host.size() + 1 &&
            p.host.compare(p.host.size() - z.host.size(), z.host.size(), z.host) == 0 &&
            p.host[p.host.size() - z.host.size() - 1] == '.')
            return true;
    }
    return false;
}

} // namespace velq
