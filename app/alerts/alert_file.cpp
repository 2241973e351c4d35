/*
 * Converts alert lists to and from an XML document with pugixml, reads the older bar-separated
 * text format, and sets the load and save policy. CaricaAlert prefers alert.xml; when that file
 * cannot be read or parsed it is renamed aside under a free name so that a later SalvaAlert cannot
 * overwrite it, and saving is blocked if the rename fails. Text fields are cp1252 in memory and
 * UTF-8 on disk, except in files whose declaration names an 8-bit encoding, whose bytes are kept
 * as they are. SalvaAlert writes the XML atomically and then renames a legacy text file aside.
 */
#include "alerts/alert_file.h"

#include "base/ascii.h"
#include "base/atomic_file.h"
#include "base/cp1252.h"
#include "base/numbers.h"

#include <algorithm>
#include <cmath>
#include <pugixml.hpp>
#include <sstream>
#include <system_error>

namespace velq {

namespace {

void AddText(pugi::xml_node parent, const char* name, const std::string& cp1252, bool cdata) {
    pugi::xml_node n = parent.append_child(name);
    // pugixml escapes plain text when saving; CDATA is written as it is.
    n.append_child(cdata ? pugi::node_cdata : pugi::node_pcdata)
        .set_value(Cp1252ToUtf8(cp1252).c_str());
}

void AddNumber(pugi::xml_node parent, const char* name, const std::string& text) {
    parent.append_child(name).append_child(pugi::node_pcdata).set_value(text.c_str());
}

// Every text and CDATA piece of an element: a CDATA section holding "]]>" is written as two.
std::string TextOf(pugi::xml_node node) {
    // Other children, such as nested elements or comments, are ignored; a missing node gives "".
    std::string out;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += c.value();
    return out;
}

long long IntOf(std::string_view text) {
    // Blanks around the number are ignored; text that is not a number gives 0.
    return ParseInt(Trim(text)).value_or(0);
}

std::uint8_t ByteOf(long long v) {
    // Example: "300" for param becomes 0, the last-price condition; the same rule turns a state of
    // 300 into 0, disabled.
    return v < 0 || v > 255 ? 0 : static_cast<std::uint8_t>(v);
}

std::filesystem::path Aside(const std::filesystem::path& path, const std::string& suffix) {
    std::filesystem::path target = path.string() + suffix;
    std::error_code ec;
    // Example: when alert.xml.unreadable exists, alert.xml.unreadable.1 is tried next, then .2, up
    // to .999.
    for (int n = 1; std::filesystem::exists(target, ec) && n < 1000; ++n)
        target = path.string() + suffix + "." + std::to_string(n);
    return target;
}

} // namespace

double ReadLimit(std::string_view text) {
    std::string t(Trim(text));
    for (char& c : t)
        if (c == ',')
            c = '.';
    const auto v = ParseDouble(t);
    // NaN and infinity become 0, which means no limit.
    return v && std::isfinite(*v) ? *v : 0;
}

std::string WriteAlertXml(const std::vector<TDatiAlert>& alerts) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("alerts");
    for (const TDatiAlert& a : alerts) {
        pugi::xml_node n = root.append_child("alert");
        AddNumber(n, "type", FormatInt(a.Segnalazione));
        AddText(n, "instrumentCode", a.Codice, true);
        AddText(n, "isinCode", a.Isin, false);
        AddText(n, "description", a.Descrizione, true);
        AddNumber(n, "param", FormatInt(a.Parametro));
        // News alerts have no limits; when read back, an absent min or max gives 0.
        if (!a.IsNews()) {
            AddNumber(n, "min", FormatDouble(a.Minimo));
            AddNumber(n, "max", FormatDouble(a.Massimo));
        }
        AddText(n, "email", a.Email, false);
        // A fired alert comes back disabled.
        AddNumber(n, "state", FormatInt(a.Stato == kStateFired ? kStateDisabled : a.Stato));
        AddText(n, "remarks", a.Annotazioni, true);
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

bool ReadAlertXml(std::string_view bytes, std::vector<TDatiAlert>& out) {
    out.clear();
    pugi::xml_document doc;
    // Bytes as they are: the declaration says how to read them.
    const pugi::xml_parse_result parsed = doc.load_buffer(
        bytes.data(), bytes.size(),
        // Texts as written: CR kept, blanks-only texts kept.
        (pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata) & ~pugi::parse_eol,
        pugi::encoding_utf8);
    // Read as UTF-8 whatever the declaration says, so the bytes of an 8-bit file pass through
    // unchanged.
    if (!parsed)
        return false;
    const pugi::xml_node root = doc.child("alerts");
    if (!root)
        return false;
    std::string encoding;
    // The declaration, when present, comes before the root; without one the text is treated as
    // UTF-8.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_declaration)
            encoding = ToLowerAscii(n.attribute("encoding").value());
    const bool eight_bit = encoding == "iso-8859-1" || encoding == "windows-1252" ||
                           encoding == "latin1" || encoding == "cp1252";
    // Numeric fields use TextOf directly: digits are the same bytes in both encodings.
    const auto text = [eight_bit](pugi::xml_node node) {
        const std::string t = TextOf(node);
        return eight_bit ? t : Utf8ToCp1252(t);
    };
    for (pugi::xml_node e = root.child("alert"); e; e = e.next_sibling("alert")) {
        TDatiAlert a;
        // Only the low three bits are kept: 10 becomes 2, mail without beep.
        a.Segnalazione = static_cast<int>(IntOf(TextOf(e.child("type"))) & 7);
        a.Codice = text(e.child("instrumentCode"));
        a.Isin = text(e.child("isinCode"));
        a.Descrizione = text(e.child("description"));
        a.Parametro = ByteOf(IntOf(TextOf(e.child("param"))));
        a.Minimo = ReadLimit(TextOf(e.child("min")));
        a.Massimo = ReadLimit(TextOf(e.child("max")));
        a.Email = text(e.child("email"));
        const long long state = IntOf(TextOf(e.child("state")));
        // A negative state or one above 255 becomes 0, disabled.
        a.Stato = ByteOf(state < 0 ? 0 : state);
        a.Annotazioni = text(e.child("remarks")); // verbatim: the parser already un-escaped it
        out.push_back(std::move(a));
    }
    return true;
}

std::vector<TDatiAlert> ReadLegacyAlerts(std::string_view text) {
    std::vector<TDatiAlert> out;
    std::size_t start = 0;
    while (start < text.size()) {
        // A CR LF pair ends the line at the CR; the next pass starts at the LF, finds an empty
        // line and skips it.
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (Trim(line).empty())
            continue;
        std::vector<std::string_view> f;
        std::size_t from = 0;
        for (;;) {
            const std::size_t bar = line.find('|', from);
            // When no bar is left, substr with npos takes the rest of the line.
            f.push_back(line.substr(from, bar - from));
            if (bar == std::string_view::npos)
                break;
            from = bar + 1;
        }
        // Padding to nine fields lets short lines read their missing fields as empty, which gives
        // 0 or "".
        f.resize(std::max<std::size_t>(f.size(), 9));
        TDatiAlert a;
        a.Codice = std::string(Trim(f[0]));
        // A line without a code is dropped.
        if (a.Codice.empty())
            continue;
        a.Descrizione = std::string(f[1]);
        a.Parametro = ByteOf(IntOf(f[2]));
        a.Minimo = ReadLimit(f[3]);
        a.Massimo = ReadLimit(f[4]);
        a.Segnalazione = static_cast<int>(IntOf(f[5]) & 7);
        a.Email = std::string(Trim(f[6]));
        const long long state = IntOf(f[7]);
        a.Stato = ByteOf(state < 0 ? 0 : state);
        // Remarks may hold "|" of their own: everything after the eighth bar.
        std::string remarks;
        for (std::size_t i = 8; i < f.size(); ++i)
            remarks += (i > 8 ? "|" : "") + std::string(f[i]);
        a.Annotazioni = std::string(Trim(remarks));
        out.push_back(std::move(a));
    }
    return out;
}

AlertLoadResult CaricaAlert(const std::filesystem::path& tabelle) {
    AlertLoadResult r;
    std::error_code ec;
    const std::filesystem::path xml = tabelle / "alert.xml";
    const std::filesystem::path legacy = tabelle / "alert.txt";
    std::string bytes, error;
    // An error while checking counts as a missing file.
    if (std::filesystem::exists(xml, ec)) {
        // A read error and a parse error are handled alike: the file is moved aside.
        if (ReadWholeFile(xml, bytes, &error) && ReadAlertXml(bytes, r.alerts))
            return r;
        r.alerts.clear();
        r.message = "Il file " + xml.string() + " non \xe8 un file di definizione alert valido.";
        const std::filesystem::path aside = Aside(xml, ".unreadable");
        std::filesystem::rename(xml, aside, ec);
        // Left in place, the file would be replaced by the next save, so saving is blocked.
        if (ec)
            r.saves_blocked = true;
        else
            r.moved_to = aside;
        return r;
    }
    // The legacy file is read only when alert.xml does not exist.
    if (std::filesystem::exists(legacy, ec)) {
        // A legacy file that cannot be read is reported but not moved, and saving stays allowed.
        if (!ReadWholeFile(legacy, bytes, &error)) {
            r.message = "Il file " + legacy.string() + " non \xe8 leggibile: " + error;
            return r;
        }
        r.alerts = ReadLegacyAlerts(bytes);
        r.from_legacy = true;
    }
    return r;
}

bool SalvaAlert(const std::filesystem::path& tabelle, const std::vector<TDatiAlert>& alerts,
                std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(tabelle, ec);
    // Only a failure to create the directory stops the save here.
    if (ec) {
        if (error != nullptr)
            *error = tabelle.string() + ": " + ec.message();
        return false;
    }
    if (!WriteFileAtomically(tabelle / "alert.xml", WriteAlertXml(alerts), error, true))
        return false;
    const std::filesystem::path legacy = tabelle / "alert.txt";
    // A failed rename is ignored: loading checks alert.xml first, so the legacy file is not read
    // while alert.xml exists.
    if (std::filesystem::exists(legacy, ec))
        std::filesystem::rename(legacy, Aside(legacy, ".bak"), ec); // a failure only keeps it
    return true;
}

} // namespace velq
