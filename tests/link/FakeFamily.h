/*
 * Records every encoder call in one process-wide list. Each lambda in FullRow passes record its
 * command name, its arguments widened to long long, and an optional file or template name. record
 * appends a Sent entry under the mutex and returns the shared result value. A test first calls
 * reset to clear old entries and pick that return value, then drives the command layer, then calls
 * take to collect, in call order, what was sent and clear the list.
 */
#pragma once
// A gauge family for the link tests: encoders that record each command they are handed (and, when
// asked, queue a frame for it), registered in the command layer's table like a real family.

#include "link/SendToGauge.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace fakefamily {

struct Sent {
    std::string name;
    std::vector<long long> args;
    std::string text;  // file or template name
    // The defaulted comparison lets tests compare whole lists of Sent with EXPECT_EQ.
    bool operator==(const Sent &) const = default;
};

struct State {
    std::mutex mutex;
    std::vector<Sent> sent;
    int result = 0;  // what every encoder returns
};

inline State &state()
{
    // The function-local static is built on first use, and the language makes that initialisation
    // thread-safe.
    static State s;
    return s;
}

inline int record(const char *name, std::vector<long long> args, const char *text = nullptr)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    // A null text is stored as an empty string, since a std::string cannot be built from a null
    // pointer.
    s.sent.push_back({name, std::move(args), text ? text : ""});
    return s.result;
}

inline std::vector<Sent> take()
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    std::vector<Sent> out;
    // The swap hands back the recorded list and leaves the list empty in one locked step, so a
    // call recorded at the same time goes into either this batch or the next.
    out.swap(s.sent);
    return out;
}

inline void reset(int result = 0)
{
    // Clearing and setting the result happen under two separate locks, so reset is not one atomic
    // step.
    take();
    std::lock_guard lock(state().mutex);
    state().result = result;
}

// Every slot filled; tests null the slots a type lacks.
inline SendToGaugeEncoders FullRow()
{
    SendToGaugeEncoders e;
    e.SetSendAScan = [](std::int32_t v) { return record("SetSendAScan", {v}); };
    e.SetUnits = [](std::int32_t v) { return record("SetUnits", {v}); };
    e.SetMeasureMode = [](std::int32_t v) { return record("SetMeasureMode", {v}); };
    e.SetVelocity = [](std::uint16_t v) { return record("SetVelocity", {v}); };
    e.SetLayerpass = [](std::int32_t v) { return record("SetLayerpass", {v}); };
    e.SetAScanRange = [](std::int32_t v) { return record("SetAScanRange", {v}); };
    e.SetMSetup = [](const MSetup *m) {
        // The change mask and the five fields are recorded in this fixed order.
        return record("SetMSetup", {m->ucChangeMask, m->eUnits, m->eLayerpassMode, m->eMeasureMode,
                                    m->eAScanRange, m->usVelocity});
    };
    // The mask names each of the five MSetup fields that the SetMSetup lambda records.
    e.ucMSetupSettings = MSETUP_UNITS | MSETUP_MEASURE_MODE | MSETUP_LAYERPASS |
                         MSETUP_ASCAN_RANGE | MSETUP_VELOCITY;
    e.StartRecordTransfer = [] { return record("StartRecordTransfer", {}); };
    e.GetRecordList = [] { return record("GetRecordList", {}); };
    e.GetRecordFile = [](const char *n) { return record("GetRecordFile", {}, n); };
    e.AbortRecordTransfer = [] { return record("AbortRecordTransfer", {}); };
    e.SetMessageAck = [](std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        return record("SetMessageAck", {a, b, c});
    };
    e.DeleteAllRecords = [] { return record("DeleteAllRecords", {}); };
    e.DeleteRecord = [](const char *n) { return record("DeleteRecord", {}, n); };
    e.DeleteAllTemplates = [] { return record("DeleteAllTemplates", {}); };
    e.DeleteTemplates = [](const char *n) { return record("DeleteTemplates", {}, n); };
    e.DataLoggerTemplate = [](const TemplateData *t) {
        // Only whether a template was passed is recorded, as 1 or 0, not what it holds.
        return record("DataLoggerTemplate", {t ? 1 : 0});
    };
    e.GetBScanFileList = [] { return record("GetBScanFileList", {}); };
    e.GetBScanFile = [](const char *n) { return record("GetBScanFile", {}, n); };
    e.DeleteAllBScanFiles = [] { return record("DeleteAllBScanFiles", {}); };
    e.DeleteBScanFile = [](const char *n) { return record("DeleteBScanFile", {}, n); };
    e.SetMaterialVelocityTable = [] { return record("SetMaterialVelocityTable", {}); };
    e.SetCommentList = [] { return record("SetCommentList", {}); };
    e.SetDateTime = [] { return record("SetDateTime", {}); };
    e.StartProbeZero = [] { return record("StartProbeZero", {}); };
    e.StartSetProbeGain = [] { return record("StartSetProbeGain", {}); };
    e.SetProbeType = [](std::int32_t t, std::int32_t f) { return record("SetProbeType", {t, f}); };
    e.SetPowerMode = [](std::uint8_t m) { return record("SetPowerMode", {m}); };
    e.SetManualGain = [](std::uint8_t m, std::uint16_t g) { return record("SetManualGain", {m, g}); };
    e.SetProbeGains = [](std::uint8_t a, std::uint8_t b, std::uint16_t g1, std::uint16_t g2) {
        return record("SetProbeGains", {a, b, g1, g2});
    };
    return e;
}

} // namespace fakefamily
