#pragma once
// Helpers of the table tests: a temporary folder, file access, a Qt core application for the
// request timers, and a service port that records what is sent.
#include "tables/table_service_port.h"

#include <QCoreApplication>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velq::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);
std::filesystem::path FixturePath(const std::string& name);

// One application object for the whole test program (timers and queued calls need it).
QCoreApplication& App();
// Runs queued calls and expired timers for a while, without waiting on anything.
void Pump(int milliseconds = 0);

// Records sent lines; Deliver() offers a line to the subscribers, newest first, like the
// session's dispatcher.
class FakePort final : public TableServicePort {
public:
    void SendLine(const std::string& line, LineEnd end = LineEnd::CrLf) override {
        sent.push_back(line);
        ends.push_back(end);
    }
    int Subscribe(const std::string& name, LineHandler handler) override {
        const int id = next_id_++;
        subscribers_.push_back({id, name, std::move(handler)});
        return id;
    }
    void Unsubscribe(int id) override {
        for (auto& s : subscribers_)
            if (s.id == id)
                s.id = 0; // removed after the walk, as the handler may be running
    }
    bool Deliver(const std::string& line) {
        const auto snapshot = subscribers_;
        bool handled = false;
        for (auto it = snapshot.rbegin(); it != snapshot.rend() && !handled; ++it) {
            if (it->id != 0 && IsLive(it->id))
                handled = it->handler(line);
        }
        std::erase_if(subscribers_, [](const Sub& s) { return s.id == 0; });
        return handled;
    }
    int subscriber_count() const {
        int n = 0;
        for (const auto& s : subscribers_)
            n += s.id != 0;
        return n;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& s : subscribers_)
            if (s.id != 0)
                out.push_back(s.name);
        return out;
    }
    std::vector<std::string> sent;
    std::vector<LineEnd> ends;

private:
    struct Sub {
        int id;
        std::string name;
        LineHandler handler;
    };
    bool IsLive(int id) const {
        for (const auto& s : subscribers_)
            if (s.id == id)
                return true;
        return false;
    }
    std::vector<Sub> subscribers_;
    int next_id_ = 1;
};

} // namespace velq::test
