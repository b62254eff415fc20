#pragma once
// The texts of one result line, built by the main window for each refresh of the live reading
// and handed to the results output.

#include <cstdint>

struct ResultsOutputRecord {
    char thickness[8];
    char units[4];
    char velocity[8];
    char mode[4];
    std::uint32_t flags;  // bit 0: the reading is valid
};
