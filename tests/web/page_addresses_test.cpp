// The addresses of the detail and auto-selection pages: whatever the code, the criterion or the
// service's values hold, they stay values of their own parameter.
#include "web/page_addresses.h"

#include <gtest/gtest.h>

namespace velq {
namespace {

TEST(PageAddresses, DetailPageCarriesTheCodeInBase64) {
    struct Case {
        const char* name;
        std::string allow_push, code, expected_params;
    };
    const Case cases[] = {
        {"plain code", "0", "11_ALCOF", "&allowPush=0&code=MTFfQUxDT0Y%3D"},
        // Base64's "+", "/" and "=" would change the query: encoded.
        {"base64 signs", "1", "\xFB\xFF~", "&allowPush=1&code=%2B%2F9%2B"},
        {"service value with a parameter", "0&x=1", "A", "&allowPush=0%26x%3D1&code=QQ%3D%3D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetailPageUrl("http://h/Instrument/scheda.aspx?eid=$(QZSID)$(REQUESTPARAMS)",
                                c.allow_push, c.code),
                  "http://h/Instrument/scheda.aspx?eid=$(QZSID)" + c.expected_params);
    }
}

TEST(PageAddresses, AutoSelectionCriterionOnlyWhenThereIsOne) {
    const std::string t = std::string("http://h") + kAutoSelectionPath;
    EXPECT_EQ(AutoSelectionUrl(t, "", 5000),
              "http://h/Watchlist/AutoSelection.aspx?eid=$(QZSID)&epp=$(PRIVPROF)&lang=$(LANG)"
              "&mr=5000");
    // "&", "=" and a macro in the criterion stay text of `esc`.
    EXPECT_EQ(AutoSelectionUrl("u?$(REQUESTPARAMS)", "MKT=11;TXT=A&B $(QZSID)\xE8", 10),
              "u?&esc=MKT%3D11%3BTXT%3DA%26B%20%24%28QZSID%29%E8&mr=10");
}

} // namespace
} // namespace velq
