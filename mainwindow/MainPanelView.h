#pragma once
// What the main window and the compact view show for the live data: pure functions from
// PanelData and the gauge type's options to texts and states, which the windows then apply.

#include "data/AppSettings.h"
#include "link/PanelData.h"
#include "link/ResultsOutputRecord.h"

#include <optional>
#include <string>

struct LabelView {
    std::string text;
    bool enabled = true;
};

struct ReadingView {
    // The reading field: a new text, or nullopt to leave it as it is (frozen, or flashing).
    std::optional<std::string> text;
    bool readingEnabled = true;
    bool flash = false;
    int echoBars = 0;
    // The probe-zero button: shown, hidden, or left as it is.
    std::optional<bool> probeZeroVisible;
    LabelView units, velocity, mode, gain, layerpass;
    bool logEnabled = false;
    // Set when a result line goes to the results output.
    std::optional<ResultsOutputRecord> result;
};

ReadingView MAINPANEL_ComputeReading(const PanelData &pd, GaugeOptions options, bool resultsOutputEnabled);

struct CompactReadingView {
    std::optional<std::string> text;
    bool flash = false;
    int echoBars = 0;
};
CompactReadingView COMPACTVIEW_ComputeReading(const PanelData &pd);

struct StatusBarView {
    std::string count, model, serial, probe, mode, status, batteryOrHumidity;
    bool humidityAlarm = false;  // red background
    bool keepFields = false;     // lost: only the status text changes
};
StatusBarView MAINPANEL_ComputeStatusBar(const PanelData &pd, GaugeOptions options);

// The flashing dashes for a number of echo bars and the flash phase.
const char *MAINPANEL_EchoBarText(int echoBars, int phase);
// The result line's record for a reading.
ResultsOutputRecord MAINPANEL_MakeResultsRecord(const PanelData &pd);
