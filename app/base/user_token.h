#pragma once
// The user token of $(ENCRYPTEDUSER) and of the session digest: each byte is XORed with
// the low byte of a running raw CRC-32 keyed by `key`, written as upper-case hex, and the
// final CRC (lowest byte first) is put in front as a check.
#include <string>
#include <string_view>

namespace velq {

std::string EncodeUserToken(std::string_view text, std::string_view key);

struct DecodedUserToken {
    std::string text;
    bool valid = false; // the check prefix matched (and the hex was well formed)
};
DecodedUserToken DecodeUserToken(std::string_view hex, std::string_view key);

} // namespace velq
