/*
 * Imports B-scan files saved by a gauge into the open survey. Each file is a fixed header giving
 * the scan's settings and point count, followed by that many fixed-size point records. The header
 * read builds a SurveyBScan, and the contents read appends one Measurement per record before the
 * whole scan is handed to the survey. The import command does this for each chosen file, then
 * sorts the survey, refreshes its view and lists the files that failed.
 */
#include "data/BScanFile.h"

#include "data/AppLog.h"
#include "data/MyFileUtils.h"
#include "data/Surveys.h"
#include "data/TsrError.h"
#include "data/UiHooks.h"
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
    // The probe index is one header byte, so values 9 to 255 have no name and show as "---".
    return index < sizeof kProbeNames / sizeof kProbeNames[0] ? kProbeNames[index] : "---";
}

int ReadBScanFileHeader(std::FILE *file, const char *path, SurveyBScan *out)
{
    std::uint8_t h[BSCANFILE_HEADER_SIZE];
    if (!file || !out || std::fread(h, sizeof h, 1, file) != 1) return TSR_ERR_FAILED;
    platform::ByteReader r(h, sizeof h);
    const std::uint16_t size = r.u16();
    const std::uint16_t version = r.u16();
    // A header of any other size, or any version but 1, is not taken as a B-scan file.
    if (size != BSCANFILE_HEADER_SIZE || version != 1) return TSR_ERR_FAILED;
    SurveyBScan b{};
    b.lSize = SURVEYBSCAN_LSIZE;
    const char *name = MYFILEUTILS_ExtractFilename(path);
    // The name falls back to the whole path when no file name can be extracted.
    std::snprintf(b.name, sizeof b.name, "%s", *name ? name : path);
    b.createTime = CONVERT_ZELTimeToANSICTime(r.u32());
    b.units = CONVERT_ToTessaraUnitsModeEnum(r.u8());
    b.mode = CONVERT_ToTessaraMeasureModeEnum(r.u8());
    std::snprintf(b.probeName, sizeof b.probeName, "%s", BSCANFILE_ProbeName(r.u8()));
    b.velocity = r.u16();
    b.tempComp = r.u16();
    // Stored in tenths and cut to whole units: 1234 becomes 123.
    b.storedValue = static_cast<std::int16_t>(r.u16() / 10);
    b.minThicknessTime = r.i32();
    b.nPoints = r.i32();
    b.scanTime = r.i32();
    b.scanInterval = r.i32();
    // Thousandths to units: 25400 becomes 25.4.
    b.rangeThickness = r.i32() / 1000.0;
    b.scanLength = r.i32() / 1000.0;
    *out = b;
    return TSR_ERR_NONE;
}

int ReadBScanFileContents(std::FILE *file, SurveyBScan &b)
{
    if (!file) return TSR_ERR_FAILED;
    // Seeks past the header itself, so the position left by the header read does not matter.
    if (std::fseek(file, BSCANFILE_HEADER_SIZE, SEEK_SET) != 0) return TSR_ERR_FSEEK;
    if (!b.points) b.points = std::make_shared<std::vector<Measurement>>();
    const std::int32_t n = b.nPoints;
    std::uint8_t rec[BSCANFILE_POINT_SIZE];
    for (std::int32_t i = 0; i < n; ++i) {
        if (std::fread(rec, sizeof rec, 1, file) != 1) break;  // a short file keeps what was read
        platform::ByteReader r(rec, sizeof rec);
        Measurement m{};
        // Only the fields at these offsets in each record are read; the bytes between them are
        // skipped.
        r.seek(14);
        m.ascanSpan = r.i32();
        r.seek(30);
        m.echoTime = r.i32();
        r.seek(42);
        // Each marker takes five bytes: a 32-bit time, then an 8-bit amplitude.
        for (EchoMarker &mk : m.markers) {
            mk.time = r.i32();
            mk.amplitude = r.u8();
        }
        r.bytes(m.samples, 320);
        m.nSamples = 320;
        m.valid = 1;
        // Mode, units, velocity and probe come from the header and are the same for every point.
        m.mode = b.mode;
        m.units = b.units;
        m.velocity = b.velocity;
        std::memcpy(m.probeCode, b.probeName, sizeof m.probeCode);
        b.points->push_back(m);
    }
    // A file with no readable points fails, including one whose count is zero or less.
    return b.points->empty() ? TSR_ERR_FAILED : TSR_ERR_NONE;
}

int BSCANFILE_OpenBScanDirectlyFromGaugeFile(const char *path)
{
    if (!path) return TSR_ERR_FOPEN;
    std::FILE *f = std::fopen(path, "rb");
    if (!f) {
        LogPrintf("B-Scan file import [%s] Error=%d", path, TSR_ERR_FOPEN);
        return TSR_ERR_FOPEN;
    }
    // The B-scan joins the survey only with its points: a file that is not a B-scan file, or
    // whose points cannot be read, leaves no empty B-scan behind.
    SurveyBScan b{};
    int rc = ReadBScanFileHeader(f, path, &b);
    if (rc == TSR_ERR_NONE) rc = ReadBScanFileContents(f, b);
    std::fclose(f);
    if (rc == TSR_ERR_NONE) rc = SURVEY_BScanInsert(&b);
    if (rc != TSR_ERR_NONE) LogPrintf("B-Scan file import [%s] Error=%d", path, rc);
    return rc;
}

std::string BSCANFILE_FailedImportText(const std::vector<std::string> &names)
{
    constexpr std::size_t kNamed = 20;  // a long list is cut; the rest are counted
    std::string text = names.size() == 1 ? "This file was not imported: it is not a B-Scan file, or holds no "
                                           "readable B-Scan point.\r"
                                         : "These files were not imported: they are not B-Scan files, or hold no "
                                           "readable B-Scan point.\r";
    // Lines are separated by carriage returns; with 23 names, 20 are listed, then "... and 3
    // more".
    for (std::size_t i = 0; i < names.size() && i < kNamed; ++i) text += "\r" + names[i];
    if (names.size() > kNamed) text += "\r... and " + std::to_string(names.size() - kNamed) + " more";
    return text;
}

int BSCANFILE_OpenAndImport()
{
    platform::FilePopupRequest req;
    req.defaultFile = "*.bsd";
    req.filter = "*.bsd";
    req.title = "Import B-Scan Files to Survey";
    req.mustExist = true;
    std::vector<std::string> paths;
    // A cancelled dialog returns 1 without touching the survey.
    if (platform::MultiFileSelectPopup(req, paths) == platform::FILE_NONE_SELECTED) return 1;
    std::vector<std::string> failed;
    for (const std::string &p : paths) {
        if (BSCANFILE_OpenBScanDirectlyFromGaugeFile(p.c_str()) != TSR_ERR_NONE) {
            const char *name = MYFILEUTILS_ExtractFilename(p.c_str());
            failed.emplace_back(*name ? name : p);
        }
        // Gives pending events a turn between files.
        platform::PLATFORM_DelayProcessingEvents(0.01);
    }
    // The B-scans went in on this thread, so this thread ends the import as the insert thread
    // ends a B-scan transfer. Handing that to the insert thread would sort the survey there
    // while this thread goes on using it.
    SURVEY_SortByGroup(SURVEY_SORT_DATE_OLDEST_FIRST);
    DATAHOOKS_SurveyViewWriteMessage(SURVEYVIEW_MSG_UPDATE_ALL);
    LogPrintf("BScan Survey Insert Ended");
    if (!failed.empty()) platform::MessagePopup(req.title, BSCANFILE_FailedImportText(failed));
    return 0;
}
