// Which pages may talk to the program.
#include "web/page_origins.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

// One page on loopback, one https page, one remote plain-http page and a zone string are added,
// then each case checks whether IsListed lets that URL's origin through.
TEST(PageOrigins, ListedOriginsAndZones) {
    PageOrigins o;
    // The loopback origin is kept with its scheme, host and port, so the cases on another port,
    // host name or scheme must fail.
    o.AddUrl("http://127.0.0.1:8123/Persist/book/profondita.html");
    // The path and query do not count: any path on this https host passes, the host is compared
    // without case, and :443 counts as no port.
    o.AddUrl("https://dati.example.it/Instrument/scheda.aspx?eid=$(QZSID)&lang=$(LANG)");
    o.AddUrl("http://dati.example.it/plain"); // plain http from afar: never listed
    // Entries are split at '|'. The blank entry, the lone "*" and "bad/zone" must add nothing, or
    // the evil.example cases below would pass.
    o.AddZones("*.fidata.example|https://news.example.org/| |*|bad/zone");
    struct Case {
        const char* url;
        bool listed;
    };
    // A "*." zone admits sub-domains of any depth on any port, but only over https and not the
    // bare domain itself.
    const Case cases[] = {
        {"http://127.0.0.1:8123/news/a.html", true},
        {"http://127.0.0.1:8124/news/a.html", false},       // another port
        {"http://localhost:8123/news/a.html", false},       // another host name
        {"https://127.0.0.1:8123/", false},                 // another scheme
        {"https://dati.example.it/x", true},
        {"https://DATI.example.it:443/x", true},            // case and default port
        {"https://dati.example.it:8443/x", false},
        {"http://dati.example.it/plain", false},
        {"https://a.fidata.example/p", true},
        {"https://a.b.fidata.example:9443/p", true},        // a zone admits any port
        {"https://fidata.example/p", false},                // "*." needs a sub-domain
        {"https://evilfidata.example/p", false},
        {"http://a.fidata.example/p", false},               // zones are https
        {"https://news.example.org/x", true},
        {"https://dati.example.it.evil.example/x", false},
        {"https://user@evil.example/?dati.example.it", false},
        {"file:///etc/passwd", false},
        {"vlq://filterChange", false},
        {"not a url", false},
        {"", false},
    };
    // The URL is streamed into the failure message, so a failing row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(o.IsListed(c.url), c.listed) << c.url;
}

// Loopback is judged from the literal address alone: any 127.x.x.x address and ::1 pass, while the
// name "localhost" and private addresses do not.
TEST(PageOrigins, LoopbackHosts) {
    EXPECT_TRUE(PageOrigins::IsLoopbackHost("127.0.0.1"));
    EXPECT_TRUE(PageOrigins::IsLoopbackHost("127.5.0.9"));
    EXPECT_TRUE(PageOrigins::IsLoopbackHost("::1"));
    EXPECT_FALSE(PageOrigins::IsLoopbackHost("localhost"));
    EXPECT_FALSE(PageOrigins::IsLoopbackHost("10.0.0.1"));
}

} // namespace
} // namespace velq

// The listed origins of a session.
#include "web/session_origins.h"

namespace velq {
namespace {

// Parameters whose values are https or loopback URLs are listed; the remote plain-http one and the
// non-URL value are not. _TrustedWebZones is read as zones. The service address and the bare host
// given last are listed as well.
TEST(SessionOrigins, ServerPageParametersZonesAndTheUsersSetting) {
    SessionParams params;
    params.Add("_UrlSchedaDettaglio2=https://schede.example.it/Instrument/scheda.aspx?eid=$(QZSID)");
    params.Add("Notizie=http://127.0.0.1:8123/news/index.html");
    params.Add("Esterna=http://notizie.example.org/"); // plain http from afar: a page, no more
    params.Add("_TrustedWebZones=*.fidata.example");
    params.Add("_Nothing=12");
    PageOrigins o;
    // This origin must be gone after FillSessionOrigins, so the call replaces the list instead of
    // adding to it.
    o.AddUrl("https://stale.example/"); // a login starts afresh
    FillSessionOrigins(o, params, "https://dati.example.it", "intranet.example");
    // The bare host "intranet.example" is expected to be listed under https.
    for (const char* listed :
         {"https://dati.example.it/x", "https://schede.example.it/a", "http://127.0.0.1:8123/b",
          "https://a.fidata.example/", "https://intranet.example/"})
        EXPECT_TRUE(o.IsListed(listed)) << listed;
    for (const char* other : {"https://stale.example/", "http://notizie.example.org/",
                              "http://127.0.0.1:8124/"})
        EXPECT_FALSE(o.IsListed(other)) << other;
}

} // namespace
} // namespace velq
