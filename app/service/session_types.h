#pragma once
// States, events and hop plans of the service session.
#include <cstdint>
#include <string>

namespace velq {

enum class SessionState : std::uint8_t {
    Idle = 0,
    AccessConnecting = 1,
    AccessProxyConnecting = 2,
    AccessLoginSent = 3,
    ProxyHandshake = 4,
    DataConnecting = 5,
    DataProxyConnecting = 6,
    DataLoginSent = 7,
    Online = 8,
};

enum class SessionEvent : std::uint8_t {
    Start = 0,
    Connected = 1,
    Error = 2,
    Timeout = 3,
    Disconnected = 4,
    AccessGranted = 5,
    DataLoginDone = 6,
    LineReceived = 7,
    TunnelOpen = 8,
    ProxyAuthRetry = 9,
};

const char* SessionEventName(SessionEvent event);

// Where to open the socket for a hop, and the state to enter while it connects.
struct TParametriBind {
    std::string Host;
    int Port = 0;
    SessionState NextState = SessionState::AccessConnecting;
};

// What to send once the socket (or the proxy tunnel) is connected.
struct TParametriConnection {
    std::string Request;
    SessionState NextState = SessionState::AccessLoginSent;
    std::uint8_t Stage = 0; // 0 access-server hop, 1 data-server hop
};

// Connection modes: 0 direct; 1..5 proxied and HTTP-wrapped modes (not available yet,
// they fall back to direct).
enum class ConnectionMode : std::uint8_t {
    Direct = 0,
    Socks = 1,
    HttpTunnel = 2,
    Http = 3,
    HttpPolling = 4,
    HttpDirect = 5
};

} // namespace velq
