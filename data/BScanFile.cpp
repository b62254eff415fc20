#include "data/BScanFile.h"

#include "data/AppLog.h"
#include "data/MyFileUtils.h"
#include "data/SurveyInsertThread.h"
#include "data/Surveys.h"
#include "data/TsrError.h"
#include "data/convert.h"
#include "platform/ByteIO.h"
#include "platform/EventLoop.h"
#include "platform/Popups.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const kProbeNames[] = {"PX-02", "PX-04", "PX-05", "PX-06", "PX-07",
                                   "PX-08", "PX-11", "PX-20", "PX-03"};

} // namespace

const char *BSCANFILE_ProbeName(unsigned index)
{
    return index < sizeof kProbeNames / sizeof kProbeNames[0] ? kProbeNames[index] : "---";
}

int ReadBScanFileHeader(std::FILE *file, const char *path)
{
    std::uint8_t h[BSCANFILE_HEADER_SIZE];
    if (!file || std::fread(h, sizeof h, 1, file) != 1) return TSR_ERR_FAILED;
    platform::ByteReader r(h, sizeof h);
    const std::uint16_t size = r.u16();
    const std::uint16_t version = r.u16();
    if (size != BSCANFILE_HEADER_SIZE || version != 1) return TSR_ERR_FAILED;
    SurveyBScan b{};
    b.lSize = SURVEYBSCAN_LSIZE;
    const char *name = MYFILEUTILS_ExtractFilename(path);
    std::snprintf(b.name, sizeof b.name, "%s", *name ? name : path);
    b.createTime = CONVERT_ZELTimeToANSICTime(r.u32());
    b.units = CONVERT_ToTessaraUnitsModeEnum(r.u8());
    b.mode = CONVERT_ToTessaraMeasureModeEnum(r.u8());
    std::snprintf(b.probeName, sizeof b.probeName, "%s", BSCANFILE_ProbeName(r.u8()));
    b.velocity = r.u16();
    b.tempComp = r.u16();
    b.storedValue = static_cast<std::int16_t>(r.u16() / 10);
    b.minThicknessTime = r.i32();
    b.nPoints = r.i32();
    b.scanTime = r.i32();
    b.scanInterval = r.i32();
    b.rangeThickness = r.i32() / 1000.0;
    b.scanLength = r.i32() / 1000.0;
    return SURVEY_BScanInsert(&b);
}

int ReadBScanFileContents(std::FILE *file)
{
    if (!file) return TSR_ERR_FAILED;
    if (std::fseek(file, BSCANFILE_HEADER_SIZE, SEEK_SET) != 0) return TSR_ERR_FSEEK;
    SurveyBScan b{};
    if (SURVEY_GetLastBScan(&b) != TSR_ERR_NONE) return TSR_ERR_FAILED;
    const std::int32_t n = b.nPoints;
    std::uint8_t rec[BSCANFILE_POINT_SIZE];
    int added = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        if (std::fread(rec, sizeof rec, 1, file) != 1) break;  // a short file keeps what was read
        platform::ByteReader r(rec, sizeof rec);
        Measurement m{};
        r.seek(14);
        m.ascanSpan = r.i32();
        r.seek(30);
        m.echoTime = r.i32();
        r.seek(42);
        for (EchoMarker &mk : m.markers) {
            mk.time = r.i32();
            mk.amplitude = r.u8();
        }
        r.bytes(m.samples, 320);
        m.nSamples = 320;
        m.valid = 1;
        m.mode = b.mode;
        m.units = b.units;
        m.velocity = b.velocity;
        std::memcpy(m.probeCode, b.probeName, sizeof m.probeCode);
        if (SURVEY_BScanMPointInsert(b.points, &m) == TSR_ERR_NONE) ++added;
    }
    return added > 0 ? TSR_ERR_NONE : TSR_ERR_FAILED;
}

int BSCANFILE_OpenBScanDirectlyFromGaugeFile(const char *path)
{
    if (!path) return TSR_ERR_FOPEN;
    std::FILE *f = std::fopen(path, "rb");
    if (!f) return TSR_ERR_FOPEN;
    int rc = ReadBScanFileHeader(f, path);
    if (rc == TSR_ERR_NONE) rc = ReadBScanFileContents(f);
    std::fclose(f);
    if (rc != TSR_ERR_NONE) LogPrintf("B-Scan file import [%s] Error=%d", path, rc);
    return rc;
}

int BSCANFILE_OpenAndImport()
{
    platform::FilePopupRequest req;
    req.defaultFile = "*.bsd";
    req.filter = "*.bsd";
    req.title = "Import B-Scan Files to Survey";
    req.mustExist = true;
    std::vector<std::string> paths;
    if (platform::MultiFileSelectPopup(req, paths) == platform::FILE_NONE_SELECTED) return 1;
    for (const std::string &p : paths) {
        BSCANFILE_OpenBScanDirectlyFromGaugeFile(p.c_str());
        platform::PLATFORM_DelayProcessingEvents(0.01);
    }
    SURVEYINSERT_WriteTransferMessage(SURVEYINSERT_MSG_BSCAN_STOPPED);
    return 0;
}
