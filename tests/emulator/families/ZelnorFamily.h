#pragma once
// The ZELNOR gauges (types 6 and 10) as the emulator plays them: a status stream; the old status
// of firmware that needs updating; record and B-scan file lists; records and B-scans streamed
// message by message, each sent only after the program acknowledged the one before; abort;
// deletes answered with acknowledgement messages; the date and time; the uploads of the material
// table, the comment list and templates, each message checked and acknowledged. Frames are built here from
// the byte layouts, sharing nothing with the program.
//
// Every control may be called from any thread while the emulator runs.

#include "tests/emulator/GaugeEmulator.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace emu {

struct ZelnorPoint {
    std::string name;
    std::int16_t pointIndex = 0;
    std::int16_t axis1 = 0;
    std::int16_t axis2 = 0;
    std::int8_t radial = 0;
    std::uint8_t commentMask = 0;
    std::uint32_t stamp = 0;  // seconds from 2000; 0 none
    std::uint8_t mode = 1;
    std::uint8_t resolution = 1;
    std::uint8_t layerpass = 0;
    std::uint16_t velocity = 5920;
    std::string probe = "QN-03";
    std::int16_t tempComp = 0;
    std::uint8_t valueType = 1;
    std::int32_t echoTime = 3378;  // ns: 10 mm at 5920 m/s
    std::int32_t refTime = 0;
    std::int32_t minTime = 0;
};

struct ZelnorRecord {
    std::string name;
    std::string title;
    std::uint8_t units = 0;
    std::uint8_t recordType = 1;  // Linear
    std::uint8_t gridType = 0;
    std::int16_t dim1 = 0;
    std::int16_t dim2 = 1;
    std::uint32_t stamp = 0;
    std::string extraText, location, surveyor;
    std::array<std::string, 8> comments;
    std::vector<std::pair<std::string, std::string>> userFields;
    std::vector<ZelnorPoint> points;
};

struct ZelnorBScan {
    std::string name;
    std::string label;
    std::uint32_t stamp = 0;
    std::uint8_t units = 0;
    std::uint8_t mode = 1;
    std::string probe = "PX-05";
    std::uint16_t velocity = 5920;
    std::vector<std::int32_t> echoTimes;
};

struct ZelnorMaterial {
    std::string name;
    std::string velocity;  // the four digits as sent
};

struct ZelnorTemplateField {
    std::uint8_t type = 0;  // as sent: the program's type plus 1
    std::string name;
    std::string cellRef;
    std::vector<std::string> items;
};

struct ZelnorTemplatePoint {
    std::string name;
    std::uint32_t refTime = 0;  // ns
    std::uint32_t minTime = 0;
    std::string cellRef;
};

// A template as the gauge stores it once its last block has arrived.
struct ZelnorTemplate {
    std::string name, description, excelTemplate, excelText;
    std::uint8_t units = 0;
    std::uint16_t velocity = 0;
    std::uint8_t recordType = 0;
    std::uint8_t gridPattern = 0;
    std::uint16_t columns = 0;
    std::uint16_t rows = 0;
    std::array<std::string, 4> cellRefs;
    std::uint8_t userFieldCount = 0;  // from the header
    std::vector<ZelnorTemplateField> fields;
    std::vector<ZelnorTemplatePoint> points;
    bool fieldsDone = false;
    bool pointsDone = false;
};

class ZelnorFamily : public Family {
public:
    explicit ZelnorFamily(int gaugeType);

    const char *name() const override { return "zelnor"; }
    void tick(GaugeEmulator &emu, std::chrono::steady_clock::time_point now) override;
    void onFrame(GaugeEmulator &emu, const Frame &frame) override;

    // --- controls ---
    void setStatusInterval(std::chrono::milliseconds interval);
    // Sends the old status message instead of the status (firmware too old for the program).
    void setOldStatus(bool on);
    void setProbeCode(const std::string &code);
    void setReading(std::int32_t echoTimeNs, bool valid, bool imperial = false);
    void setSerialNumber(std::uint32_t serial);
    void setRecords(std::vector<ZelnorRecord> records);
    std::vector<ZelnorRecord> records() const;
    void setBScans(std::vector<ZelnorBScan> bscans);
    std::vector<ZelnorBScan> bscans() const;
    // B-scan points sent in one message (at most 23 fit a frame).
    void setBScanPointsPerMessage(int n);
    // After the n-th streamed message from now the gauge falls silent for good (a gauge dying
    // in the middle of a transfer); 0 turns it off.
    void goSilentAfterStreamMessages(int n);
    // The least time between two streamed messages, as for a slow gauge (0: as fast as the
    // acknowledgements come).
    void setStreamPace(std::chrono::milliseconds pace);
    // Once the n-th streamed message from now is acknowledged, the gauge drops the rest of that
    // stream and goes back to its status (a record or B-scan the gauge ends early); 0 turns it off.
    void endStreamAfterMessages(int n);
    // The n-th streamed message from now goes with a bad CRC (a frame damaged on the line).
    void corruptStreamMessage(int n);
    // A streamed message left unacknowledged this long makes the gauge drop the rest of the
    // stream and go back to its status (0: it waits for ever).
    void giveUpUnansweredAfter(std::chrono::milliseconds wait);
    // Once the n-th streamed message from now is acknowledged, the gauge sends nothing at all for
    // `pause` (an operator pausing, a shared line), then goes on with the stream.
    void pauseStreamAfterMessages(int n, std::chrono::milliseconds pause);
    // The gauge sends one of its records now, nobody having asked (its own send key); false when
    // it has no record of that name or is streaming already.
    bool sendRecordUnasked(const std::string &name);

    // The next n upload messages are refused ("E"), or left without any answer.
    void refuseNextUploads(int n);
    void ignoreNextUploads(int n);
    // Only the n-th upload message from now is refused ("E"); those before it are taken.
    void refuseUploadNumber(int n);

    // --- what the program did ---
    int acknowledgements() const;    // streamed messages acknowledged
    int streamMessagesSent() const;
    bool streaming() const;          // a list or stream is waiting to go or to be acknowledged
    int aborts() const;
    int templateDeletes() const;
    std::optional<std::array<std::uint8_t, 6>> dateTime() const;  // last 0x8203 payload
    std::vector<ZelnorMaterial> materials() const;   // the last material table accepted
    std::vector<std::string> comments() const;       // the last comment list accepted
    std::vector<ZelnorTemplate> templates() const;   // complete templates, by name
    int uploadMessages() const;                      // upload messages received, answered or not

    // The word the gauge requires in front of a delete message.
    static constexpr std::uint16_t kDeleteGuard = 0x55AA;

private:
    Frame statusFrame() const;
    Frame oldStatusFrame() const;
    Frame recordListFrame() const;
    Frame bscanListFrame() const;
    std::vector<Frame> recordStream(const ZelnorRecord &r) const;
    std::vector<Frame> bscanStream(const ZelnorBScan &b) const;
    void answer(GaugeEmulator &emu, std::uint16_t commandId, bool accepted, std::uint16_t error);
    // Checks one upload message; 0 when it was understood and stored, else the gauge's error.
    std::uint16_t takeUpload(const Frame &frame);
    std::uint16_t takeTemplateFields(const std::vector<std::uint8_t> &p);
    std::uint16_t takeTemplatePoints(const std::vector<std::uint8_t> &p);

    int m_gaugeType;
    mutable std::mutex m_mutex;
    std::chrono::milliseconds m_interval{100};
    std::chrono::steady_clock::time_point m_lastStatus{};
    bool m_oldStatus = false;
    std::string m_probe = "QN-03";
    std::int32_t m_echoTime = 3378;
    bool m_valid = true;
    bool m_imperial = false;
    std::uint32_t m_serial = 60123;
    std::vector<ZelnorRecord> m_records;
    std::vector<ZelnorBScan> m_bscans;
    int m_bscanPerMessage = 10;

    std::vector<Frame> m_stream;  // what is still to go, front first
    bool m_awaitingAck = false;
    int m_silentAfter = 0;
    int m_endAfter = 0;
    int m_corruptAt = 0;
    std::chrono::milliseconds m_giveUp{0};
    int m_pauseAfter = 0;
    std::chrono::milliseconds m_pause{0};
    std::chrono::steady_clock::time_point m_resumeAt{};
    int m_acks = 0;
    std::chrono::milliseconds m_streamPace{0};
    std::chrono::steady_clock::time_point m_lastStreamSend{};
    int m_streamSent = 0;
    int m_aborts = 0;
    int m_templateDeletes = 0;
    std::optional<std::array<std::uint8_t, 6>> m_dateTime;
    std::vector<ZelnorMaterial> m_materials;
    std::vector<std::string> m_comments;
    std::vector<ZelnorTemplate> m_templates;
    std::optional<ZelnorTemplate> m_pendingTemplate;  // header received, blocks still to come
    int m_refuseUploads = 0;
    int m_ignoreUploads = 0;
    int m_uploadMessages = 0;
    int m_refuseUploadAt = 0;
};

} // namespace emu
