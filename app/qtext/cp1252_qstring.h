#pragma once
// The program keeps text as cp1252 bytes (what the service and the files speak); Qt shows
// UTF-16. These two are the only crossings the windows need. Header only: every window
// library already links Qt and velq_base.
#include "base/cp1252.h"

#include <QString>
#include <string>
#include <string_view>

namespace velq {

// One pass from the bytes to UTF-16; ASCII and Latin-1 bytes are their own code unit.
inline QString FromCp(std::string_view bytes) {
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *to++ = byte < 0x80 ? static_cast<char16_t>(byte) : Cp1252CodeUnit(byte);
    }
    return out;
}

inline std::string ToCp(const QString& text) {
    return Utf8ToCp1252(text.toStdString());
}

} // namespace velq
