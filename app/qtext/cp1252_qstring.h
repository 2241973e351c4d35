#pragma once
// The program keeps text as cp1252 bytes (what the service and the files speak); Qt shows
// UTF-16. These two are the only crossings the windows need. Header only: every window
// library already links Qt and velq_base.
#include "base/cp1252.h"

#include <QString>
#include <string>
#include <string_view>

namespace velq {

inline QString FromCp(std::string_view bytes) {
    return QString::fromStdString(Cp1252ToUtf8(bytes));
}

inline std::string ToCp(const QString& text) {
    return Utf8ToCp1252(text.toStdString());
}

} // namespace velq
