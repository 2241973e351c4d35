// Settings files come from disk and from users: parse -> serialize -> parse must read the
// same, and a write must be found again after another round.
#include "base/ini_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

void SameLookups(const velq::IniFile& a, const velq::IniFile& b) {
    Check(a.Sections() == b.Sections());
    std::vector<std::string> sections = a.Sections();
    sections.emplace_back(); // keys before the first header
    for (const auto& section : sections) {
        Check(a.SectionExists(section) == b.SectionExists(section));
        Check(a.Keys(section) == b.Keys(section));
        Check(a.Values(section) == b.Values(section));
        for (const auto& key : a.Keys(section)) {
            Check(a.Find(section, key) == b.Find(section, key));
            Check(a.ReadInteger(section, key, 7) == b.ReadInteger(section, key, 7));
            Check(a.ReadBool(section, key, true) == b.ReadBool(section, key, true));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velq::IniFile first = velq::IniFile::Parse(text);
    const std::string serialized = first.Serialize();
    const velq::IniFile second = velq::IniFile::Parse(serialized);
    SameLookups(first, second);
    Check(second.Serialize() == serialized);

    // Writing into an existing section and a new one, with a value taken from the input.
    velq::IniFile edited = second;
    const std::string value(text.substr(0, 16));
    std::vector<std::string> sections = edited.Sections();
    sections.emplace_back();
    for (const auto& section : sections)
        edited.WriteString(section, "FuzzKey", value);
    edited.WriteString("FuzzSection", "FuzzKey", value);
    const velq::IniFile reread = velq::IniFile::Parse(edited.Serialize());
    const auto expected = edited.Find("FuzzSection", "FuzzKey");
    Check(expected.has_value());
    for (const auto& section : sections)
        Check(reread.Find(section, "fuzzkey") == edited.Find(section, "FuzzKey"));
    Check(reread.Find("fuzzsection", "FUZZKEY") == expected);

    edited.DeleteKey("FuzzSection", "FuzzKey");
    Check(!edited.ValueExists("FuzzSection", "FuzzKey"));
    for (const auto& section : sections) {
        edited.EraseSection(section);
        Check(!edited.SectionExists(section));
    }
    return 0;
}
