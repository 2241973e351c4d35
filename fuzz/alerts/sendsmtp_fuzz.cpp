// velqsim reads alert mail lines from clients: any bytes must be read or refused safely, and
// the client's escaping must always read back to the original text.
#include "alerts/alert_mail.h"
#include "base/ascii.h"
#include "base/xml_text.h"
#include "mail_outbox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)velq::sim::ParseSendSmtp(text);
    if (velq::sim::XmlUnescape(velq::XmlEscape(text)) != std::string(text))
        std::abort();
    if (velq::PercentDecode(velq::PercentEncode(text)) != std::string(text))
        std::abort();
    return 0;
}
