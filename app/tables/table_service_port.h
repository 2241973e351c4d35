#pragma once
// The little the tables need of the service session: send a line, and be offered received
// lines (newest subscriber first, until one handles it). The session adapts itself to this.
#include <functional>
#include <string>
#include <string_view>

namespace velq {

class TableServicePort {
public:
    // True when the handler took the line (no older subscriber sees it).
    using LineHandler = std::function<bool(std::string_view line)>;
    // Tagged list requests end with a lone CR; everything else with CR LF.
    enum class LineEnd { CrLf, Cr };

    virtual ~TableServicePort() = default;
    // `line` without its terminator.
    virtual void SendLine(const std::string& line, LineEnd end = LineEnd::CrLf) = 0;
    // Returns the subscription id (> 0). Unsubscribing from inside the handler is allowed.
    virtual int Subscribe(const std::string& name, LineHandler handler) = 0;
    virtual void Unsubscribe(int id) = 0;
};

} // namespace velq
