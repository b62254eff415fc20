#include "data/ListFile.h"

#include "data/AppLog.h"
#include "data/TsrError.h"
#include "platform/AtomicFile.h"
#include "platform/ByteIO.h"

#include <QFile>

int LISTFILE_Read(const char *path, std::int32_t itemSize, std::size_t maxItems,
                  const std::function<void(const std::uint8_t *)> &item)
{
    if (!path || !*path) return TSR_ERR_FOPEN;
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) return TSR_ERR_FOPEN;
    const QByteArray header = file.read(LISTFILE_HEADER_SIZE);
    if (header.size() < LISTFILE_HEADER_SIZE) return TSR_ERR_FREAD;
    platform::ByteReader h(header.constData(), static_cast<std::size_t>(header.size()));
    const std::int32_t headerSize = h.i32();
    const std::int32_t size = h.i32();
    const std::int32_t version = h.i32();
    if (headerSize != LISTFILE_HEADER_SIZE || size != itemSize || version != LISTFILE_VERSION) return TSR_ERR_FAILED;
    std::size_t n = 0;
    while (maxItems == 0 || n < maxItems) {
        const QByteArray bytes = file.read(itemSize);
        if (bytes.size() < itemSize) break;
        item(reinterpret_cast<const std::uint8_t *>(bytes.constData()));
        ++n;
    }
    return n > 0 ? TSR_ERR_NONE : TSR_ERR_FAILED;
}

int LISTFILE_Write(const char *path, std::int32_t itemSize, const std::vector<std::uint8_t> &items)
{
    if (!path || !*path) return TSR_ERR_FOPEN;
    std::vector<std::uint8_t> bytes;
    platform::ByteWriter w(bytes);
    w.i32(LISTFILE_HEADER_SIZE);
    w.i32(itemSize);
    w.i32(LISTFILE_VERSION);
    bytes.insert(bytes.end(), items.begin(), items.end());
    std::string error;
    const auto written = platform::WriteFileAtomicallyStatus(path, bytes.data(), bytes.size(), &error);
    if (written != platform::AtomicWrite::Done) {
        LogPrintf("List not saved: cannot write %s (%s)", path, error.c_str());
        return written == platform::AtomicWrite::CannotCreate ? TSR_ERR_FOPEN : TSR_ERR_FWRITE;
    }
    return TSR_ERR_NONE;
}
