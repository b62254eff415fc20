#pragma once
// The file-based gauges as the emulator plays them: ZELTA (type 5) and ZELMO (type 14). A status
// stream; record (and, ZELTA, B-scan) file lists; stored files sent block by block on a read
// request, each block only after the program acknowledged the one before, with no status while a
// file is going; one request at a time, as the gauges' firmware serves them: a request (read,
// delete, list) that comes while a block waits for its answer is logged and ignored; abort; deletes; files written by the program taken block by block (ZELTA answers
// each block); date and time; the ZELMO measurement set-up. Frames and files are built here from
// the byte layouts, sharing nothing with the program.
//
// Every control may be called from any thread while the emulator runs.

#include "tests/emulator/GaugeEmulator.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace emu {

// One stored file as the gauge lists it.
struct ZeltamoFile {
    std::string name;            // with its extension (".dld", ".bsd", ".dlr")
    std::uint32_t fatDateTime = 0;  // high 16 bits FAT date, low 16 bits FAT time; 0 none
    std::uint8_t recordType = 1;
    std::uint16_t points = 0;
    std::vector<std::uint8_t> bytes;
    // The name its blocks carry when it is asked for (empty: its own): a gauge that answers with
    // another file.
    std::string blockName;
};

// Point and record contents of the files the builders below write.
struct ZeltamoPoint {
    std::string name;
    std::uint16_t axis1 = 0, axis2 = 0;
    std::uint8_t axis3 = 0;
    std::uint8_t kind = 1;        // 1 a reading; others are skipped by the program
    std::uint8_t flags = 0;       // ZELTA point flags
    std::uint8_t commentMask = 0;
    std::uint8_t valueType = 1;
    std::int32_t echoTime = 3378;
    std::int16_t gainTenths = 250;
    std::uint32_t stamp = 0;
};
struct ZeltamoRecord {
    std::string name;
    std::uint8_t recordType = 1;
    std::uint8_t gridPattern = 0;
    std::uint16_t dim1 = 0, dim2 = 0;
    std::uint8_t dim3 = 0;
    std::uint32_t stamp = 0;
    std::array<std::string, 8> comments;
    std::vector<ZeltamoPoint> points;
};
std::vector<std::uint8_t> makeZeltaRecordFile(const ZeltamoRecord &r);
std::vector<std::uint8_t> makeZelmoRecordFile(const ZeltamoRecord &r);
// A ZELTA B-scan of these echo times.
std::vector<std::uint8_t> makeZeltaBScanFile(const std::vector<std::int32_t> &echoTimes, std::uint8_t units = 0);

// A file written to the gauge by the program.
struct ZeltamoWrittenFile {
    std::string name;
    std::uint32_t size = 0;
    std::vector<std::uint8_t> bytes;
    bool complete = false;
};

class ZeltamoFamily : public Family {
public:
    explicit ZeltamoFamily(int gaugeType);

    const char *name() const override { return m_zelta ? "zelta" : "zelmo"; }
    void tick(GaugeEmulator &emu, std::chrono::steady_clock::time_point now) override;
    void onFrame(GaugeEmulator &emu, const Frame &frame) override;

    // --- controls ---
    void setStatusInterval(std::chrono::milliseconds interval);
    void setSerialNumber(std::uint32_t serial);
    void setRecordFiles(std::vector<ZeltamoFile> files);
    void setBScanFiles(std::vector<ZeltamoFile> files);
    std::vector<ZeltamoFile> recordFiles() const;
    std::vector<ZeltamoFile> bscanFiles() const;
    // Data bytes per block (at most 1957).
    void setBlockData(std::uint32_t n);
    // After the n-th block from now the gauge falls silent for good; 0 turns it off.
    void goSilentAfterBlocks(int n);
    // The next block goes out twice (a duplicate the program must refuse).
    void duplicateNextBlock();
    // The next file asked for starts at this offset instead of 0 (its first block lies about
    // where it belongs).
    void startNextFileAt(std::uint32_t offset);
    // When this file is asked for, its first block waits until releaseHeldFile() (the status
    // stream goes on meanwhile); it then goes out even when the program aborted meanwhile (a
    // block already on its way). Empty: none.
    void holdFile(const std::string &name);
    void releaseHeldFile();
    // A block left unanswered this long makes the gauge give the file up and go back to its
    // status stream (a line that went dead); 0, the default, waits for ever.
    void giveUpUnansweredAfter(std::chrono::milliseconds wait);
    // ZELTA: the result of the write acknowledgements from now on (2 accepted, 1 resend, 0 refused).
    void setWriteAckResult(std::uint8_t result);

    // --- what the program did ---
    int blocksSent() const;
    int blockAcks() const;        // acknowledgements with status 2
    int refusals() const;         // acknowledgements with status 1
    int aborts() const;
    int acksReceived() const;     // file data acknowledgements of any status
    int filesGivenUp() const;
    bool sendingFile() const;
    std::vector<std::string> readRequests() const;
    // Names of the requests ignored because a block was waiting for its answer.
    std::vector<std::string> ignoredRequests() const;
    std::vector<std::pair<std::uint32_t, std::string>> deletes() const;  // mode, name
    std::map<std::string, ZeltamoWrittenFile> writtenFiles() const;
    int writeBlocksReceived() const;
    std::optional<std::array<std::uint8_t, 6>> dateTime() const;
    std::vector<std::uint8_t> lastMSetup() const;

private:
    Frame statusFrame() const;
    Frame listFrame(const std::vector<ZeltamoFile> &files, bool records) const;
    Frame blockFrame() const;
    void startRead(const std::string &name);
    void onAck(const std::vector<std::uint8_t> &p);
    // True (and the request logged) while a block waits for its answer.
    bool busyWithBlock(const char *what, const std::string &name);
    void onDelete(const std::vector<std::uint8_t> &p);
    void onWriteBlock(GaugeEmulator &emu, const std::vector<std::uint8_t> &p);

    bool m_zelta;
    std::size_t m_nameWidth;
    mutable std::mutex m_mutex;
    std::chrono::milliseconds m_interval{100};
    std::chrono::steady_clock::time_point m_lastStatus{};
    std::uint32_t m_serial = 50123;
    std::vector<ZeltamoFile> m_records;
    std::vector<ZeltamoFile> m_bscans;
    std::uint32_t m_blockData = 1957;

    // The file being sent.
    bool m_sending = false;
    bool m_awaitingAck = false;
    std::string m_sendName;
    std::vector<std::uint8_t> m_sendBytes;
    std::uint32_t m_sendOffset = 0;
    std::uint32_t m_fileId = 100;
    std::vector<Frame> m_pending;  // frames to go before anything else (lists)

    int m_silentAfter = 0;
    bool m_duplicate = false;
    std::uint32_t m_startAt = 0;
    std::string m_holdName;
    bool m_holding = false;       // the held file's first block waits
    bool m_release = false;       // ... and goes out at the next tick
    int m_acks = 0;
    std::chrono::milliseconds m_giveUp{0};
    std::chrono::steady_clock::time_point m_blockSentAt{};
    int m_givenUp = 0;
    int m_blocksSent = 0;
    int m_blockAcks = 0;
    int m_refusals = 0;
    int m_aborts = 0;
    std::vector<std::string> m_readRequests;
    std::vector<std::string> m_ignored;
    std::vector<std::pair<std::uint32_t, std::string>> m_deletes;
    std::map<std::string, ZeltamoWrittenFile> m_written;
    int m_writeBlocks = 0;
    std::uint8_t m_writeAckResult = 2;
    std::optional<std::array<std::uint8_t, 6>> m_dateTime;
    std::vector<std::uint8_t> m_msetup;
};

} // namespace emu
