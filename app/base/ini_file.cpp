/*
 * Keeps an INI file as an ordered list of Line records, each holding its original text plus what
 * parsing made of it, so unchanged lines, comments and blank lines are written back byte for byte.
 * Parse builds the list, Load reads a file into it, and Save writes Serialize's output atomically.
 * Lookups go through Find, which takes the first key line whose section and key match without
 * regard to ASCII case. Writers either rewrite a matching line's text or insert a new line, and
 * deleters remove lines, all within lines_.
 */
#include "base/ini_file.h"

#include "base/ascii.h"
#include "base/atomic_file.h"
#include "base/numbers.h"

#include <system_error>

namespace velq {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A line cannot hold a line break: one inside a name or value would split it into lines
// of their own (and let a value forge keys), so breaks become blanks.
std::string OneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return out;
}

// Decimal goes through ParseInt first, and only then is hexadecimal tried, so "$FF" gives 255 and
// "-0x10" gives -16.
std::optional<long long> ParseIniInteger(std::string_view text) {
    text = Trim(text);
    if (auto value = ParseInt(text))
        return *value;
    // Hexadecimal as "0x1F" or "$1F", as other Windows programs write them.
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::string_view digits;
    if (StartsWithNoCase(text, "0x"))
        digits = text.substr(2);
    else if (!text.empty() && text.front() == '$')
        digits = text.substr(1);
    else
        return std::nullopt;
    // More than 16 hex digits cannot fit in 64 bits, so such a value is refused rather than
    // wrapped.
    if (digits.empty() || digits.size() > 16)
        return std::nullopt;
    unsigned long long value = 0;
    for (char c : digits) {
        int d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f')
            d = AsciiLower(c) - 'a' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(d);
    }
    // Sixteen hex digits may spell a negative number in two's complement.
    return static_cast<long long>(negative ? 0ull - value : value);
}

} // namespace

IniFile IniFile::Parse(std::string_view text) {
    IniFile ini;
    std::string current;
    bool first = true;
    while (!text.empty()) {
        // A last line without LF takes the rest of the text. Text that ends in LF gives no extra
        // empty line, so Serialize adds back exactly one CR LF per line.
        const std::size_t lf = text.find('\n');
        std::string_view raw = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);

        Line line;
        line.text = std::string(raw);
        std::string_view body = raw;
        // The BOM is removed only from the parsed view; line.text keeps it, so Serialize writes it
        // back.
        if (first && body.substr(0, kUtf8Bom.size()) == kUtf8Bom)
            body.remove_prefix(kUtf8Bom.size());
        first = false;
        body = Trim(body);

        // A '[' with no ']' is neither header nor key and leaves the current section as it was.
        // Text after ']' is ignored, so "[ Main ] x" opens section "Main".
        if (!body.empty() && body.front() == '[') {
            const std::size_t close = body.find(']');
            if (close != std::string_view::npos) {
                current = std::string(Trim(body.substr(1, close - 1)));
                line.is_header = true;
            }
        } else if (!body.empty() && body.front() != ';') {
            const std::size_t eq = body.find('=');
            if (eq != std::string_view::npos) {
                const std::string_view key = Trim(body.substr(0, eq));
                // A line such as "=5" has an empty key and is kept as plain text.
                if (!key.empty()) {
                    line.is_key = true;
                    line.key = std::string(key);
                    line.value = std::string(Trim(body.substr(eq + 1)));
                }
            }
        }
        // Comments and blank lines are tagged with the section too, which is why EraseSection
        // removes them along with its keys.
        line.section = current;
        ini.lines_.push_back(std::move(line));
    }
    return ini;
}

// Only a path that does not exist counts as an empty file; a file that exists but cannot be read
// returns false.
bool IniFile::Load(const std::filesystem::path& path, IniFile& out, std::string* error) {
    std::string text;
    if (!ReadWholeFile(path, text, error)) {
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(path, ec);
        if (status.type() == std::filesystem::file_type::not_found) {
            // Resets out and clears any message the failed read left, so the caller sees plain
            // success.
            out = IniFile();
            if (error)
                error->clear();
            return true;
        }
        return false;
    }
    out = Parse(text);
    return true;
}

bool IniFile::Save(const std::filesystem::path& path, std::string* error) const {
    return WriteFileAtomically(path, Serialize(), error);
}

std::string IniFile::Serialize() const {
    std::string out;
    std::size_t size = 0;
    for (const Line& line : lines_)
        size += line.text.size() + 2;
    out.reserve(size);
    for (const Line& line : lines_) {
        out += line.text;
        out += "\r\n";
    }
    return out;
}

// The first match in file order wins; later duplicate keys stay in lines_ but are never returned.
std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
    for (const Line& line : lines_) {
        if (line.is_key && EqualsNoCase(line.section, section) &&
            EqualsNoCase(line.key, key))
            return line.value;
    }
    return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    if (auto value = Find(section, key))
        return std::move(*value);
    return std::string(fallback);
}

long long IniFile::ReadInteger(std::string_view section, std::string_view key,
                               long long fallback) const {
    const auto value = Find(section, key);
    if (!value)
        return fallback;
    return ParseIniInteger(*value).value_or(fallback);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    const auto value = Find(section, key);
    if (!value)
        return fallback;
    // Numbers come first, so "2" is true and "0x0" is false; then the words below are tried, and
    // anything else gives the fallback.
    if (const auto number = ParseIniInteger(*value))
        return *number != 0;
    const std::string_view text = Trim(*value);
    for (std::string_view yes : {"true", "yes", "on"}) {
        if (EqualsNoCase(text, yes))
            return true;
    }
    for (std::string_view no : {"false", "no", "off"}) {
        if (EqualsNoCase(text, no))
            return false;
    }
    return fallback;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double fallback) const {
    const auto value = Find(section, key);
    if (!value)
        return fallback;
    return ParseDouble(Trim(*value)).value_or(fallback);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string clean_key(Trim(OneLine(key)));
    const std::string clean_value(Trim(OneLine(value)));
    // First matching key anywhere: the one every reader sees.
    for (Line& line : lines_) {
        if (line.is_key && EqualsNoCase(line.section, section) &&
            EqualsNoCase(line.key, clean_key)) {
            line.value = clean_value;
            // The text is rebuilt from the stored key, so its original spelling stays but the old
            // spacing around '=' is lost: "Key = 1" becomes "Key=2".
            line.text = line.key + "=" + clean_value;
            return;
        }
    }
    Line line;
    line.is_key = true;
    line.key = clean_key;
    line.value = clean_value;
    line.text = clean_key + "=" + clean_value;

    // Append after the last key of the section's first block (comments and blank lines
    // that follow it usually introduce the next section).
    std::size_t begin = 0; // first line of the block
    // An empty section means the keys before the first header, so the block starts at the first
    // line.
    if (!section.empty()) {
        while (begin < lines_.size() &&
               !(lines_[begin].is_header && EqualsNoCase(lines_[begin].section, section)))
            ++begin;
        // When this section has no header yet, the new header and key go at the end of the file.
        if (begin == lines_.size()) {
            Line header;
            header.is_header = true;
            header.section = Trim(OneLine(section));
            header.text = "[" + header.section + "]";
            line.section = header.section;
            lines_.push_back(std::move(header));
            lines_.push_back(std::move(line));
            return;
        }
        // The header's own spelling is stored, so the new line's section matches it.
        line.section = lines_[begin].section;
        ++begin;
    }
    // Keys outside any section stand before the first header.
    std::size_t insert_at = begin;
    // The scan stops at the next header, and insert_at stays just after the header when the block
    // has no keys. With "[A]", "x=1", "; note", "[B]", the new key lands between "x=1" and ";
    // note".
    for (std::size_t i = begin; i < lines_.size() && !lines_[i].is_header; ++i) {
        if (lines_[i].is_key)
            insert_at = i + 1;
    }
    // A byte-order mark belongs at the very start of the file, before the new line.
    if (insert_at == 0 && !lines_.empty() &&
        std::string_view(lines_[0].text).substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        // Only an insertion at the very top, into the empty section, can push the BOM line down,
        // so the mark moves onto the new line.
        lines_[0].text.erase(0, kUtf8Bom.size());
        line.text.insert(0, kUtf8Bom);
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), std::move(line));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
    WriteString(section, key, FormatInt(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    // Writes "1" or "0", which ReadBool reads back through its integer path.
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, FormatDouble(value));
}

bool IniFile::SectionExists(std::string_view section) const {
    for (const Line& line : lines_) {
        // Comment and blank lines carry a section but do not count here, so section "" exists only
        // when a key stands before the first header.
        if ((line.is_header || line.is_key) && EqualsNoCase(line.section, section))
            return true;
    }
    return false;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return Find(section, key).has_value();
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> names;
    for (const Line& line : lines_) {
        if (!line.is_header)
            continue;
        // Names that differ only in case count once, under the spelling met first. Only headers
        // are taken, so "" is never listed.
        bool seen = false;
        for (const std::string& name : names)
            seen = seen || EqualsNoCase(name, line.section);
        if (!seen)
            names.push_back(line.section);
    }
    return names;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    for (const Line& line : lines_) {
        if (!line.is_key || !EqualsNoCase(line.section, section))
            continue;
        bool seen = false;
        for (const std::string& key : keys)
            seen = seen || EqualsNoCase(key, line.key);
        if (!seen)
            keys.push_back(line.key);
    }
    return keys;
}

std::vector<std::pair<std::string, std::string>> IniFile::Values(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> values;
    for (const Line& line : lines_) {
        if (line.is_key && EqualsNoCase(line.section, section))
            values.emplace_back(line.key, line.value);
    }
    return values;
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    // Every copy goes: removing only the first would bring a stale duplicate back to life.
    std::erase_if(lines_, [&](const Line& line) {
        return line.is_key && EqualsNoCase(line.section, section) &&
               EqualsNoCase(line.key, key);
    });
}

void IniFile::EraseSection(std::string_view section) {
    // Removes every line tagged with the section: each header of that name plus the keys, comments
    // and blank lines under it. With "" it removes everything before the first header.
    std::erase_if(lines_,
                  [&](const Line& line) { return EqualsNoCase(line.section, section); });
}

} // namespace velq
