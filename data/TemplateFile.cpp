#include "data/TemplateFile.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/MyFileUtils.h"
#include "data/TsrError.h"
#include "platform/AtomicFile.h"
#include "platform/ByteIO.h"
#include "platform/DebugOut.h"

#include <QFile>

#include <algorithm>
#include <string>

using platform::ByteReader;
using platform::ByteWriter;
using platform::PLATFORM_DebugPrintf;

namespace {

char gTemplatePath[APPSETTINGS_PATH_LEN];

// Longest template file we accept: every field at its limit is far below this, and a file
// beyond it is not one of ours.
constexpr qint64 kMaxTemplateFileBytes = 64 * 1024 * 1024;

void writeUserField(ByteWriter &w, const TemplateUserField &f)
{
    const auto k = static_cast<std::int32_t>(
        std::min<std::size_t>(f.hItems.size(), static_cast<std::size_t>(TEMPLATE_MAX_LIST_ITEMS)));
    PLATFORM_DebugPrintf("TEMPLATEFILE_SaveToFile '%s' %d ListItems\r\n", f.acName, k);
    w.i32(f.lSize);
    w.i32(f.eType);
    w.text(f.acName);
    w.text(f.acCellRef);
    w.i32(k);
    for (std::int32_t i = 0; i < k; ++i) {
        PLATFORM_DebugPrintf("TEMPLATEFILE_SaveToFile Item '%s'\r\n", f.hItems[static_cast<std::size_t>(i)].acText);
        w.text(f.hItems[static_cast<std::size_t>(i)].acText);
    }
}

void writeMPoint(ByteWriter &w, const TemplateMPoint &p)
{
    w.i32(p.lSize);
    w.text(p.acName);
    w.text(p.acCellRef);
    w.f64(p.dReference);
    w.f64(p.dMinimum);
}

void readFailed(const char *what) { LogPrintf("TEMPLATEFILE_ReadFromFile Err %s", what); }

} // namespace

const char *TEMPLATEFILE_GetFullFilenamePathAndExtension(const char *name)
{
    gTemplatePath[0] = 0;
    // A name with a separator in it names a template, not a folder.
    std::string plain(name ? name : "");
    std::replace(plain.begin(), plain.end(), '/', '_');
    std::replace(plain.begin(), plain.end(), '\\', '_');
    char fileName[TEMPLATE_NAME_LEN + 8];
    if (MYFILEUTILS_MakePlainFilename(plain.c_str(), fileName, sizeof fileName) != 0) return gTemplatePath;
    char folder[APPSETTINGS_PATH_LEN];
    APPSETTINGS_GetTemplateFolderPath(folder);
    const std::string path = std::string(folder) + "/" + fileName + ".dat";
    platform::copyText(gTemplatePath, path.c_str());
    return gTemplatePath;
}

std::vector<std::uint8_t> TEMPLATEFILE_Encode(const TemplateData &t)
{
    std::vector<std::uint8_t> out;
    ByteWriter w(out);
    w.i32(TEMPLATE_FILE_VERSION);
    w.i32(TEMPLATE_DATA_SIZE);
    w.u32(t.tCreated);
    w.text(t.acName);
    w.text(t.acDescription);
    w.text(t.acExcelTemplate);
    w.text(t.acExcelText);
    for (const auto &ref : t.acExcelCellRef) w.text(ref);
    w.i32(t.eRecordType);
    w.i32(t.eGridPattern);
    w.i32(t.eUnits);
    w.f64(t.dVelocity);
    w.text(t.acMaterial);
    w.i32(t.lColumns);
    w.i32(t.lRows);
    w.f64(t.dReference);
    w.f64(t.dMinimum);

    // The counts come from the lists themselves, never from the count fields.
    const auto n = static_cast<std::int32_t>(t.hUserFields.size());
    PLATFORM_DebugPrintf("TEMPLATEFILE_SaveToFile %d UserFields\r\n", n);
    w.i32(n);
    for (const TemplateUserField &f : t.hUserFields) writeUserField(w, f);

    const auto m = static_cast<std::int32_t>(
        std::min<std::size_t>(t.hMPoints.size(), static_cast<std::size_t>(TEMPLATE_MAX_MPOINTS)));
    PLATFORM_DebugPrintf("TEMPLATEFILE_SaveToFile %d MPoints\r\n", m);
    w.i32(m);
    for (std::int32_t j = 0; j < m; ++j) writeMPoint(w, t.hMPoints[static_cast<std::size_t>(j)]);
    return out;
}

int TEMPLATEFILE_SaveToFile(TemplateData *t, const char *path)
{
    if (!t) return TSR_ERR_INVALID_OBJECT;
    PLATFORM_DebugPrintf("TEMPLATEFILE_SaveToFile '%s'\r\n", t->acName);
    if (!path || !*path) return TSR_ERR_FOPEN;
    t->lVersion = TEMPLATE_FILE_VERSION;
    t->lSize = TEMPLATE_DATA_SIZE;
    const std::vector<std::uint8_t> bytes = TEMPLATEFILE_Encode(*t);
    // A template that did not reach the disk is not reported as saved.
    std::string error;
    const auto written = platform::WriteFileAtomicallyStatus(path, bytes.data(), bytes.size(), &error);
    if (written != platform::AtomicWrite::Done) {
        LogPrintf("Template not saved: cannot write %s (%s)", path, error.c_str());
        return written == platform::AtomicWrite::CannotCreate ? TSR_ERR_FOPEN : TSR_ERR_FWRITE;
    }
    return TSR_ERR_NONE;
}

int TEMPLATEFILE_ReadFromBytes(TemplateData *t, const std::uint8_t *data, std::size_t size)
{
    if (!t) return TSR_ERR_INVALID_OBJECT;
    ByteReader in(data, data ? size : 0);
    const std::int32_t version = in.i32();
    const std::int32_t fileSize = in.i32();
    if (!in.ok()) {
        readFailed("TSR_ERR_FREAD");
        return TSR_ERR_FREAD;
    }
    if (version != TEMPLATE_FILE_VERSION) {
        readFailed("TSR_ERR_TEMPLATE_VERSION");
        return TSR_ERR_TEMPLATE_VERSION;
    }
    if (fileSize != TEMPLATE_DATA_SIZE) {
        readFailed("TSR_ERR_TEMPLATE_SIZE");
        return TSR_ERR_TEMPLATE_SIZE;
    }

    TemplateData r;
    r.lVersion = version;
    r.lSize = fileSize;
    r.tCreated = in.u32();
    in.text(r.acName);
    in.text(r.acDescription);
    in.text(r.acExcelTemplate);
    in.text(r.acExcelText);
    for (auto &ref : r.acExcelCellRef) in.text(ref);
    r.eRecordType = in.i32();
    r.eGridPattern = in.i32();
    r.eUnits = in.i32();
    r.dVelocity = in.f64();
    in.text(r.acMaterial);
    r.lColumns = in.i32();
    r.lRows = in.i32();
    r.dReference = in.f64();
    r.dMinimum = in.f64();
    if (!in.ok()) {
        readFailed("TSR_ERR_FREAD");
        return TSR_ERR_FREAD;
    }
    PLATFORM_DebugPrintf("TEMPLATEFILE_ReadFromFile Name '%s'\r\n", r.acName);

    // A count that is missing counts as none (a file that ends after its fixed part is a
    // template without fields or points).
    std::int32_t n = in.remaining() >= 4 ? in.i32() : 0;
    PLATFORM_DebugPrintf("TEMPLATEFILE_ReadFromFile %d UserFields\r\n", n);
    for (std::int32_t i = 0; i < n; ++i) {
        TemplateUserField f;
        f.lSize = in.i32();
        f.eType = in.i32();
        in.text(f.acName);
        in.text(f.acCellRef);
        const std::int32_t k = std::clamp(in.i32(), 0, TEMPLATE_MAX_LIST_ITEMS);
        if (f.lSize != TEMPLATE_USERFIELD_SIZE) {
            readFailed("UserField.lSize");
            return TSR_ERR_FAILED;
        }
        PLATFORM_DebugPrintf("TEMPLATEFILE_ReadFromFile UserField '%s' %d Items\r\n", f.acName, k);
        for (std::int32_t j = 0; j < k; ++j) {
            TemplateListItem item;
            in.text(item.acText);
            PLATFORM_DebugPrintf("TEMPLATEFILE_ReadFromFile Item = '%s'\r\n", item.acText);
            f.hItems.push_back(item);
        }
        // A file cut short inside a field would otherwise come back with blank items.
        if (!in.ok()) {
            readFailed("UserField truncated");
            return TSR_ERR_FAILED;
        }
        f.lNumItems = static_cast<std::int32_t>(f.hItems.size());
        r.hUserFields.push_back(std::move(f));
    }
    r.lNumUserFields = static_cast<std::int32_t>(r.hUserFields.size());

    std::int32_t m = in.remaining() >= 4 ? in.i32() : 0;
    m = std::clamp(m, 0, TEMPLATE_MAX_MPOINTS);
    PLATFORM_DebugPrintf("TEMPLATEFILE_ReadFromFile %d MPoints\r\n", m);
    for (std::int32_t j = 0; j < m; ++j) {
        TemplateMPoint p;
        p.lSize = in.i32();
        in.text(p.acName);
        in.text(p.acCellRef);
        p.dReference = in.f64();
        p.dMinimum = in.f64();
        if (p.lSize != TEMPLATE_MPOINT_SIZE) {
            readFailed("MPoint.lSize");
            return TSR_ERR_FAILED;
        }
        if (!in.ok()) {
            readFailed("MPoint truncated");
            return TSR_ERR_FAILED;
        }
        r.hMPoints.push_back(p);
    }
    r.lNumMPoints = static_cast<std::int32_t>(r.hMPoints.size());

    *t = std::move(r);
    return TSR_ERR_NONE;
}

int TEMPLATEFILE_ReadFromFile(TemplateData *t, const char *path)
{
    if (!t) return TSR_ERR_INVALID_OBJECT;
    PLATFORM_DebugPrintf("TEMPLATEFILE_ReadFromFile\r\n");
    if (!path || !*path) return TSR_ERR_FOPEN;
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) return TSR_ERR_FOPEN;
    // Only as much as the file says it holds (reading the whole limit allocates 64 MB per file);
    // a file that grows or has no size still stops at the limit.
    const QByteArray bytes = file.read(std::min(file.size(), kMaxTemplateFileBytes) + 1);
    if (!file.atEnd() || bytes.size() > kMaxTemplateFileBytes) {
        LogPrintf("TEMPLATEFILE_ReadFromFile Err %s is too large for a template", path);
        return TSR_ERR_FAILED;
    }
    return TEMPLATEFILE_ReadFromBytes(t, reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size()));
}
