#pragma once
// The template manager (list, tick, edit, delete, and in send mode send the ticked templates to the
// gauge) and the transfer panel that sends templates one after the other, following the command
// acknowledgements through the record-transfer event queue. Main thread only.

#include <cstdint>
#include <vector>

struct TemplateListEntry {
    char acName[21] = {};
    char acFullPath[260] = {};
    char acDisplayName[260] = {};
    char acDescription[260] = {};
    char acExcelTemplate[260] = {};
    std::int32_t eRecordType = 0;
    std::int32_t lPointCount = 0;
    std::int32_t lSelected = 0;
};

// Send mode 1 (manage and send) holds only for a gauge whose options take templates (bit 13);
// otherwise the manager opens in mode 0 (manage only). Returns 1.
int TemplateManager_DisplayPanel(int sendMode);
// Sends the entries' template files to the gauge, one after the other. Returns 0.
int TemplateTransfer_DisplayPanel(const std::vector<TemplateListEntry> &entries);
// The number of block messages a template takes: user-field blocks of 5 (at least one) plus point
// blocks of 50 (at least one).
int TemplateTransfer_BlockCount(int userFields, int points);

constexpr std::uint32_t GAUGEOPTION_TEMPLATES = 0x2000;
