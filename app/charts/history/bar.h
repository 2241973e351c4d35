#pragma once
// One bar of a price history, as a chart's data set and the study host's security data
// both hold it (column by column) and hand it out.

namespace velq {

struct Bar {
    double time = 0; // OLE date: the bar's start, or the trade's time in tick-by-tick
    double open = 0, high = 0, low = 0, close = 0, volume = 0;
    double average = 0; // the "Y" value: mean trade price of the bar, 0 when not kept
};

} // namespace velq
