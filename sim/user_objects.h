#pragma once
// The objects users keep on the service (scenarios, watchlists): a SQLite file in the data
// folder, keyed by the data login's user and domain, never by anything in a request's URL.
// Also the two readers of what clients send for them: the user-data URL of GETFILE and
// PUTFILE-END, and the PUTFILE run of an upload (chunk order and count and sizes checked).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace velq::sim {

// ".../UserData/<Command>.ashx?...&objType=T&objKey=K&newObjKey=N": the command and the
// decoded parameters; nullopt when it is not such a URL.
struct UserDataUrl {
    std::string command; // GetList, GetObject, SetObject, DelObject, RenObject
    std::string type;    // "scenario", "watchlist"
    std::string key;
    std::string new_key;
};
std::optional<UserDataUrl> ParseUserDataUrl(std::string_view url);

// One upload, fed its PUTFILE lines (tag already removed).
class PutFileAssembler {
public:
    static constexpr std::size_t kMaxBytes = 4u << 20;
    enum class State { Running, Complete, Failed };
    State Feed(std::string_view line);
    const std::string& Name() const { return name_; }
    const std::string& Content() const { return content_; }
    const std::string& Url() const { return url_; }
    const std::string& Error() const { return error_; }

private:
    State Fail(std::string why);
    std::string name_, content_, url_, error_;
    std::int64_t expected_ = -1, received_ = 0;
    bool begun_ = false;
};

class UserObjects {
public:
    UserObjects() = default;
    ~UserObjects();
    UserObjects(const UserObjects&) = delete;
    UserObjects& operator=(const UserObjects&) = delete;

    bool Open(const std::filesystem::path& file, std::string* error);
    std::vector<std::string> List(const std::string& owner, const std::string& type);
    std::optional<std::string> Get(const std::string& owner, const std::string& type,
                                   const std::string& key);
    bool Set(const std::string& owner, const std::string& type, const std::string& key,
             const std::string& content);
    bool Delete(const std::string& owner, const std::string& type, const std::string& key);
    // False when `from` is missing or `to` exists.
    bool Rename(const std::string& owner, const std::string& type, const std::string& from,
                const std::string& to);
    // "type/key:crc32" of every object of the owner, in key order.
    std::vector<std::string> Describe(const std::string& owner);

private:
    sqlite3* db_ = nullptr;
};

} // namespace velq::sim
