#pragma once
// History depths used by the charts, and the "ARCEXTENSION:" answer that replaces them.
#include <string_view>

namespace velq {

struct ArchiveDepth {
    int I = 5, M = 15, H = 365, D = 3653;
};

// `line` is the whole answer; tokens after its 14th byte set the depths they name.
void ApplyArcExtension(std::string_view line, ArchiveDepth& depth);

} // namespace velq
