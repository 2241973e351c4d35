#pragma once
// TDispatcher: offers every line of an online session to its subscribers, newest first,
// until one of them marks it handled.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velq {

class TDispatcher {
public:
    // (subscriber id, line, handled, tag). A handler may throw; the dispatcher logs it and
    // goes on with the next subscriber.
    using Handler = std::function<void(int, std::string_view, bool&, int)>;
    using ErrorLog = std::function<void(const std::string&)>;

    int Subscribe(std::string name, Handler handler);
    bool Unsubscribe(int id);
    // Returns true when a subscriber marked the line handled.
    bool Multicast(std::string_view line, int tag = 0);

    void SetErrorLog(ErrorLog log) { error_log_ = std::move(log); }
    std::size_t Count() const { return subscribers_.size(); }

private:
    struct Subscriber {
        int id;
        std::string name;
        Handler handler;
    };
    std::vector<Subscriber> subscribers_;
    int next_id_ = 1;
    ErrorLog error_log_;
};

} // namespace velq
