#include "service/dispatcher.h"

#include <exception>

namespace velq {

int TDispatcher::Subscribe(std::string name, Handler handler) {
    if (subscribers_.capacity() == subscribers_.size())
        subscribers_.reserve(subscribers_.size() + 64);
    const int id = next_id_++;
    subscribers_.push_back(Subscriber{id, std::move(name), std::move(handler)});
    return id;
}

bool TDispatcher::Unsubscribe(int id) {
    for (auto it = subscribers_.begin(); it != subscribers_.end(); ++it)
        if (it->id == id) {
            subscribers_.erase(it);
            return true;
        }
    return false;
}

bool TDispatcher::Multicast(std::string_view line, int tag) {
    // Walk downwards by position: a subscriber that unsubscribes itself only moves the
    // entries above it, which have already been asked.
    for (std::size_t pos = subscribers_.size(); pos > 0; --pos) {
        if (pos > subscribers_.size())
            break;
        const std::size_t index = pos - 1;
        // A copy: the handler may unsubscribe (and so destroy) itself while it runs.
        const Handler handler = subscribers_[index].handler;
        const int id = subscribers_[index].id;
        bool handled = false;
        try {
            handler(id, line, handled, tag);
        } catch (const std::exception& e) {
            if (error_log_)
                error_log_("Exception on Dispatcher.Multicast(subscriber=" + std::to_string(index) +
                           ") -> \"" + e.what() + "\"");
        } catch (...) {
            if (error_log_)
                error_log_("Exception on Dispatcher.Multicast(subscriber=" + std::to_string(index) +
                           ") -> \"unknown\"");
        }
        if (handled)
            return true;
    }
    return false;
}

} // namespace velq
