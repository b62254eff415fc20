#include "reports/CsvText.h"

#include "data/TsrError.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace csvtext {

namespace {

bool needsQuotes(std::string_view v)
{
    for (char c : v)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    return false;
}

void two(std::string &out, int v)
{
    out.push_back(static_cast<char>('0' + (v / 10) % 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

Block::Block(Sink sink) : sink_(std::move(sink)) { buf_.reserve(16384); }

Block &Block::text(std::string_view v)
{
    if (!needsQuotes(v)) return lit(v);
    buf_.push_back('"');
    for (char c : v) {
        if (c == '"') buf_.push_back('"');
        buf_.push_back(c);
    }
    buf_.push_back('"');
    if (buf_.size() >= kFlushAt) flush();
    return *this;
}

Block &Block::num(long long v)
{
    char tmp[24];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    return lit({tmp, static_cast<std::size_t>(r.ptr - tmp)});
}

Block &Block::unum(unsigned long long v)
{
    char tmp[24];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    return lit({tmp, static_cast<std::size_t>(r.ptr - tmp)});
}

Block &Block::fixed(double v, int precision)
{
    char tmp[400];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, precision);
    if (r.ec == std::errc()) return lit({tmp, static_cast<std::size_t>(r.ptr - tmp)});
    // Only a value near the double's limit with many decimals gets here.
    const int n = std::snprintf(nullptr, 0, "%.*f", precision, v);
    if (n <= 0) return *this;
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%.*f", precision, v);
    big.resize(static_cast<std::size_t>(n));
    return lit(big);
}

Block &Block::time(platform::CalTime t, TimeStyle style)
{
    static const char *const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (t == platform::CALTIME_UNKNOWN) return *this;  // no time stamp: the field stays empty
    // Readings of one record share their minutes: the local time of the last minute is kept.
    thread_local std::int64_t lastMinute = -1;
    thread_local std::tm lastTm{};
    const std::int64_t minute = static_cast<std::int64_t>(t) / 60;
    std::tm tm{};
    if (minute == lastMinute) {
        tm = lastTm;
    } else {
        if (!platform::CALTIME_ToLocal(t, tm)) return *this;
        lastMinute = minute;
        lastTm = tm;
    }
    switch (style) {
    case TimeStyle::DateSlashTime:
        two(buf_, tm.tm_mday);
        buf_.push_back('/');
        two(buf_, tm.tm_mon + 1);
        buf_.push_back('/');
        two(buf_, tm.tm_year % 100);
        buf_.push_back(' ');
        break;
    case TimeStyle::DateMonthTime:
        two(buf_, tm.tm_mday);
        buf_.push_back('-');
        buf_.append(kMonths[(tm.tm_mon % 12 + 12) % 12]);
        buf_.push_back('-');
        two(buf_, tm.tm_year % 100);
        buf_.push_back(' ');
        break;
    case TimeStyle::HourMinute:
        break;
    }
    two(buf_, tm.tm_hour);
    buf_.push_back(':');
    two(buf_, tm.tm_min);
    return *this;
}

void Block::flush()
{
    if (buf_.empty()) return;
    if (ok_ && sink_) ok_ = sink_(buf_.data(), buf_.size());
    buf_.clear();
}

bool Block::finish()
{
    flush();
    return ok_;
}

namespace {
// The report session of this thread; null when none.
thread_local const FileSession *gSession = nullptr;
} // namespace

FileSession::FileSession(const std::string &path) : path_(path), file_(path), previous_(gSession)
{
    openFailed_ = !file_.open();
    gSession = this;
}

FileSession::~FileSession() { gSession = previous_; }

int FileSession::Commit()
{
    if (openFailed_) return TSR_ERR_FOPEN;
    return file_.commit() ? TSR_ERR_NONE : TSR_ERR_FWRITE;
}

int WriteFileBlock(const std::string &path, bool truncate, const std::function<void(Block &)> &fill)
{
    FileSession *session = const_cast<FileSession *>(gSession);
    if (session && session->path_ == path) {
        if (session->openFailed_) return TSR_ERR_FOPEN;
        platform::AtomicFile &file = session->file_;
        if (truncate && !file.truncate()) return TSR_ERR_FWRITE;
        Block block([&file](const char *data, std::size_t size) { return file.write(data, size); });
        fill(block);
        return block.finish() ? TSR_ERR_NONE : TSR_ERR_FWRITE;
    }
    if (truncate) {
        platform::AtomicFile file(path);
        if (!file.open()) return TSR_ERR_FOPEN;
        Block block([&file](const char *data, std::size_t size) { return file.write(data, size); });
        fill(block);
        return block.finish() && file.commit() ? TSR_ERR_NONE : TSR_ERR_FWRITE;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_APPEND, 0666);
    if (fd < 0) return TSR_ERR_FOPEN;
    Block block([fd](const char *data, std::size_t size) { return writeAll(fd, data, size); });
    fill(block);
    const bool written = block.finish();
    const bool closed = ::close(fd) == 0;
    return written && closed ? TSR_ERR_NONE : TSR_ERR_FWRITE;
}

void EnsureCsvExtension(std::string &path)
{
    if (path.empty()) return;
    const std::size_t n = path.size();
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (n >= 4 && path[n - 4] == '.' && lower(path[n - 3]) == 'c' && lower(path[n - 2]) == 's' &&
        lower(path[n - 1]) == 'v')
        return;
    path += ".csv";
}

std::string JoinPath(const std::string &folder, std::string_view name)
{
    std::string out = folder;
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

} // namespace csvtext
