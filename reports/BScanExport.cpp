/*
 * Writes one B-scan as CSV text in the shared report dialect and exports it to a file the user
 * picks. BSCANEXPORT_WriteBScanFile formats the details block and then one line per point into any
 * open QIODevice through a csvtext::Block. BSCANEXPORT_ExportToCSV runs that writer into an
 * in-memory buffer first, then hands the whole text to an AtomicFile and commits it, so the chosen
 * path only ever holds a complete export or its earlier contents.
 */
#include "reports/BScanExport.h"

#include "data/AppLog.h"
#include "data/MyFileUtils.h"
#include "data/TextStrings.h"
#include "data/TsrError.h"
#include "data/convert.h"
#include "platform/AtomicFile.h"
#include "platform/CalTime.h"
#include "reports/CsvText.h"
#include "reports/ReportFiles.h"

#include <QBuffer>

using csvtext::Block;
using csvtext::field;

int BSCANEXPORT_WriteBScanFile(QIODevice &file, const SurveyBScan &s)
{
    // The sink fails when the device takes fewer bytes than it was given; the Block keeps that
    // failure and finish() reports it.
    Block b([&file](const char *data, std::size_t size) {
        return file.write(data, static_cast<qint64>(size)) == static_cast<qint64>(size);
    });
    b.lit("B-Scan Details\r");
    b.lit(",Name,").text(field(s.name)).lit("\r");
    b.lit(",Notes,").text(field(s.notes)).lit("\r");
    b.lit(",Date,").time(s.createTime, csvtext::TimeStyle::DateMonthTime).lit("\r");
    b.lit(",Points,").num(s.nPoints).lit("\r");
    b.lit(",Units,").text(TEXT_Get(apcTEXT_Units, s.units)).lit("\r");
    b.lit(",Probe,").text(field(s.probeName)).lit("\r");
    b.lit(",Mode,").text(TEXT_Get(apcTEXT_MeasureModeShort, s.mode)).lit("\r");
    b.lit(",Scan Length,").fixed(s.scanLength, 1).lit("\r");
    b.lit(",Velocity,").fixed(CONVERT_VelocityToDouble(s.velocity, s.units), 6).lit("\r");
    ThicknessValueObj minimum;
    CONVERT_TimeToThicknessValueObj(s.minThicknessTime, s.units, s.velocity, RESOLUTION_HIGH, &minimum);
    b.lit(",Minimum,").text(field(minimum.acText)).lit("\r");
    b.lit(",,,Scan Points\r");
    b.lit(",,,No,Time(s),Thickness\r");
    // A B-scan without a point list still gets its details, both column headings and the closing
    // ",End" line.
    if (s.points) {
        const int precision = CONVERT_UnitsToMeasurementPrecision(s.units);
        long long i = 0;
        // Points are numbered from 1 but their time starts at 0: with a scanInterval of 500, the
        // third point is written as (3 - 1) * 500 / 1000 = 1.00.
        for (const Measurement &m : *s.points) {
            ++i;
            b.lit(",,,").num(i).lit(",");
            // In double: a stored interval times a long list can exceed 32 bits.
            b.fixed(static_cast<double>(i - 1) * s.scanInterval / 1000.0, 2).lit(",");
            // The thickness is derived from each point's echo time, with the decimals chosen by
            // the survey's units.
            b.fixed(CONVERT_TimensToThicknessValueDbl(m.echoTime, &m), precision).lit("\r");
        }
    }
    b.lit(",End\r");
    return b.finish() ? TSR_ERR_NONE : TSR_ERR_FWRITE;
}

int BSCANEXPORT_ExportToCSV(const SurveyBScan *bscan)
{
    if (!bscan) return TSR_ERR_NONE;

    // The name comes from the gauge: offer it only as a plain file name.
    const std::string name(field(bscan->name));
    char plain[sizeof bscan->name];
    std::string fileSpec = "*.csv";
    // A name that cannot become a file name leaves the dialog offering only "*.csv"; otherwise the
    // name gets the current day, month, year, hour and minute appended.
    if (MYFILEUTILS_MakeFilenameFromName(name.c_str(), plain, sizeof plain) == 0)
        fileSpec = std::string(plain) + platform::CALTIME_FormatNow("_%d%m%y_%H%M") + ".csv";

    const std::string path = reportfiles::ChooseSaveFile("Export B-Scan to CSV File", "csv", fileSpec);
    if (path.empty()) return TSR_ERR_NONE;

    // Written beside the old file and renamed over it, so a failed export never loses it.
    QByteArray text;
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    // The whole text is built in memory before the target file is opened.
    BSCANEXPORT_WriteBScanFile(buffer, *bscan);
    platform::AtomicFile file(path, platform::Durability::Written);
    int status = TSR_ERR_NONE;
    if (!file.open())
        status = TSR_ERR_FOPEN;
    else if (!file.write(text.constData(), static_cast<std::size_t>(text.size())) || !file.commit())
        status = TSR_ERR_FWRITE;
    // An open failure and a write or commit failure are both logged with the file's error text and
    // shown to the user.
    if (status != TSR_ERR_NONE) {
        LogPrintf("B-scan export: cannot write %s (%s)", path.c_str(), file.errorString().c_str());
        platform::ShowFileNotWritten("Export B-Scan to CSV File", path);
    }
    return status;
}
