/*
 * Turns a PacketTable into one DATAPACKET XML string. Field names and cell values are written into
 * attributes through XmlAttributeText, which keeps well-formed UTF-8 and replaces bytes that XML
 * cannot carry with '?'. XmlNameFrom is not called by the writer; it makes the kind of valid XML
 * name that the writer copies unescaped into each ROW.
 */
#include "datapacket.h"

#include <string_view>

namespace velq::sim {

namespace {

// Length of a valid UTF-8 sequence starting at s[i], 0 when invalid.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    // Lead bytes 0xC2-0xDF start two-byte sequences, so 0xC0 and 0xC1 are refused. 0xE0-0xEF start
    // three-byte sequences and 0xF0-0xF4 four-byte ones. Continuation bytes and bytes above 0xF4
    // return 0.
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0 && c >= 0xC2)
        n = 2;
    else if ((c & 0xF0) == 0xE0)
        n = 3;
    else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
        n = 4;
    else
        return 0;
    // A sequence cut off by the end of the text is invalid, so a trailing lone 0xC3 gives 0.
    if (i + n > s.size())
        return 0;
    // Each following byte must have the form 10xxxxxx; for example C3 A9 gives 2, while C3 41
    // gives 0.
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
            return 0;
    return n;
}

} // namespace

std::string XmlAttributeText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    // i advances by one for an escaped, replaced or invalid byte, and by the whole sequence length
    // for valid UTF-8, so a multibyte character is never split.
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&':
            out += "&amp;";
            ++i;
            continue;
        case '<':
            out += "&lt;";
            ++i;
            continue;
        case '>':
            out += "&gt;";
            ++i;
            continue;
        case '"':
            out += "&quot;";
            ++i;
            continue;
        // Tab, newline and carriage return are written as character references so that a parser
        // keeps them, instead of normalising them to spaces inside the attribute value.
        case '\t':
            out += "&#9;";
            ++i;
            continue;
        case '\n':
            out += "&#10;";
            ++i;
            continue;
        case '\r':
            out += "&#13;";
            ++i;
            continue;
        default:
            break;
        }
        // Other control bytes and DEL become '?'; for example "a\x01b" gives "a?b".
        if (c < 0x20 || c == 0x7F) {
            out.push_back('?');
            ++i;
            continue;
        }
        const std::size_t n = Utf8Length(text, i);
        // An invalid lead or continuation byte costs one '?', and scanning resumes at the next
        // byte, so one bad byte cannot swallow the valid text after it.
        if (n == 0) {
            out.push_back('?');
            ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string XmlNameFrom(std::string_view column) {
    std::string name;
    for (const char c : column) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        name.push_back(ok ? c : '_');
    }
    // Every byte outside letters, digits, '_', '-' and '.' has already become '_', including each
    // byte of a non-ASCII character. For example "unit price" gives "unit_price", "1st" gives
    // "_1st" and "XmlId" gives "_XmlId".
    if (name.empty())
        return "field";
    if ((name[0] >= '0' && name[0] <= '9') || name[0] == '-' || name[0] == '.')
        name.insert(name.begin(), '_');
    // Names starting with "xml" are reserved.
    if (name.size() >= 3 && (name[0] == 'x' || name[0] == 'X') &&
        (name[1] == 'm' || name[1] == 'M') && (name[2] == 'l' || name[2] == 'L'))
        name.insert(name.begin(), '_');
    return name;
}

std::string WriteDataPacket(const PacketTable& table) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (const PacketField& f : table.fields) {
        xml += "<FIELD attrname=\"";
        xml += XmlAttributeText(f.name);
        xml += "\" fieldtype=\"";
        xml += f.fieldtype;
        xml += '"';
        if (f.fieldtype == "string") {
            xml += " WIDTH=\"";
            // A string field with a width of 0 or less is written as WIDTH="1".
            xml += std::to_string(f.width > 0 ? f.width : 1);
            xml += '"';
        }
        xml += "/>";
    }
    xml += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (const auto& row : table.rows) {
        xml += "<ROW";
        // Cells beyond the field list are ignored, and a short row simply lacks the remaining
        // attributes. A null cell is left out, which is how a null is told apart from an empty
        // string.
        for (std::size_t i = 0; i < row.size() && i < table.fields.size(); ++i) {
            if (!row[i])
                continue;
            xml += ' ';
            xml += table.fields[i].name;
            xml += "=\"";
            xml += XmlAttributeText(*row[i]);
            xml += '"';
        }
        xml += "/>";
    }
    xml += "</ROWDATA></DATAPACKET>\n";
    return xml;
}

} // namespace velq::sim
