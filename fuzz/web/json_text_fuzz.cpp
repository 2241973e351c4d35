// Any bytes made into a string literal must read back, through a JSON reader, as the same text
// (invalid UTF-8 as U+FFFD), and never hold a raw line separator or "</".
#include "web/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    const std::string literal = velq::JsonString(in);
    if (literal.find("</") != std::string::npos ||
        literal.find("\xE2\x80\xA8") != std::string::npos ||
        literal.find("\xE2\x80\xA9") != std::string::npos || literal.find('\n') != std::string::npos)
        std::abort();
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromStdString("[" + literal + "]"), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        std::abort();
    const QString back = doc.array().at(0).toString();
    if (velq::IsValidUtf8(in) && back != QString::fromUtf8(in.data(), static_cast<qsizetype>(in.size())))
        std::abort();
    return 0;
}
