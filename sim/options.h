#pragma once
// Command line of velqsim.
#include "faults.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velq::sim {

enum class LineMode { Plain, Checksummed, Unchecked, Mixed };
const char* LineModeName(LineMode mode);
std::optional<LineMode> LineModeFromName(std::string_view name);

struct SimOptions {
    int access_port = 0; // 0: any free port
    int data_port = 0;
    int control_port = -1; // -1: no control port
    int web_port = -1;     // -1: no web role; 0: any free port
    std::string control_secret;
    std::string data_dir; // empty: the per-user data folder
    std::string config;   // empty: built-in account
    std::uint64_t seed = 1;
    double rate = 50; // quote records per second, over everything subscribed
    LineMode lines = LineMode::Mixed;
    int keepalive_ms = 15000;
    int idle_timeout_ms = 120000;
    int headline_every_s = 30; // a headline to clients that asked, this often; 0 never
    bool verbose = false;
    bool help = false;
    bool version = false;
    FaultSettings faults;
};

// argv without the program name. false + error on an unknown option or a bad value.
bool ParseOptions(const std::vector<std::string>& args, SimOptions& out, std::string* error);
std::string UsageText();

} // namespace velq::sim
