#pragma once
// Alert mails clients ask velqsim to send: the SENDSMTP line read back into its pieces and
// kept in an outbox that tests read over the control port. No mail ever leaves velqsim.
#include <optional>
#include <string>
#include <string_view>

namespace velq::sim {

struct SentMail {
    std::string to;      // XML-unescaped
    std::string from;    // XML-unescaped
    std::string subject; // XML-unescaped
    std::string body;    // percent-decoded
};

// Arguments of "SENDSMTP to|&from=from&subject=subject|body"; the pieces are found by their
// "|&from=" and "&subject=" tokens and the last "|". nullopt when one is missing or a text does
// not decode.
std::optional<SentMail> ParseSendSmtp(std::string_view args);

// "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" and numeric references; nullopt for an unknown or
// unterminated entity.
std::optional<std::string> XmlUnescape(std::string_view text);

} // namespace velq::sim
