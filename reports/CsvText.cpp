/*
 * Implements the CSV dialect declared in the header: buffer growth, quoting and local-time
 * formatting, the Block that batches text to a sink, and WriteFileBlock, which sends each block to
 * the current session's temporary file, to an atomically replaced file, or to an append in place.
 * A FileSession makes itself the thread's current session when built and restores the previous one
 * when destroyed, so sessions nest per thread. WriteFileBlock looks only at the innermost session
 * and uses it only for an exactly equal path.
 */
#include "reports/CsvText.h"

#include "data/TsrError.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace csvtext {

namespace {

// Writes the last two decimal digits of v: 7 gives "07", 123 gives "23".
void two(char *&out, int v)
{
    *out++ = static_cast<char>('0' + (v / 10) % 10);
    *out++ = static_cast<char>('0' + v % 10);
}

// write() may take only part of the data, so it loops until all is written, retrying on EINTR; any
// other error ends with false.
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

void OutBuffer::grow(std::size_t n)
{
    // The capacity at least doubles, always fits the request and is never below 16384: from empty,
    // a request for 24 bytes allocates 16384.
    const std::size_t cap = std::max({cap_ * 2, size_ + n, std::size_t{16384}});
    // The new bytes are left uninitialised; only the size_ bytes already written are copied over.
    auto bigger = std::make_unique_for_overwrite<char[]>(cap);
    if (size_) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    cap_ = cap;
}

char *PutText(char *out, std::string_view v)
{
    // The whole value is scanned once before deciding; a value with none of the four characters is
    // copied as it stands.
    bool special = false;
    for (char c : v) special |= c == ',' || c == '"' || c == '\r' || c == '\n';
    if (!special) {
        if (!v.empty()) std::memcpy(out, v.data(), v.size());
        return out + v.size();
    }
    *out++ = '"';
    for (char c : v) {
        if (c == '"') *out++ = '"';
        *out++ = c;
    }
    *out++ = '"';
    return out;
}

char *PutTime(char *out, platform::CalTime t, TimeStyle style)
{
    static const char *const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (t == platform::CALTIME_UNKNOWN) return out;  // no time stamp: the field stays empty
    // Readings of one record share their minutes: the local time of the last minute is kept.
    thread_local std::int64_t lastMinute = -1;
    thread_local std::tm lastTm{};
    const std::int64_t minute = static_cast<std::int64_t>(t) / 60;
    std::tm tm{};
    if (minute == lastMinute) {
        tm = lastTm;
    } else {
        // A time that cannot be converted writes nothing and leaves the cache as it was.
        if (!platform::CALTIME_ToLocal(t, tm)) return out;
        lastMinute = minute;
        lastTm = tm;
    }
    switch (style) {
    case TimeStyle::DateSlashTime:
        two(out, tm.tm_mday);
        *out++ = '/';
        two(out, tm.tm_mon + 1);
        *out++ = '/';
        two(out, tm.tm_year % 100);
        *out++ = ' ';
        break;
    case TimeStyle::DateMonthTime:
        two(out, tm.tm_mday);
        *out++ = '-';
        // The month index is folded into 0..11 so an out-of-range tm_mon cannot read past the
        // table; the longest style, "dd-Mon-yy HH:MM", is 15 bytes, within the 16 reserved.
        std::memcpy(out, kMonths[(tm.tm_mon % 12 + 12) % 12], 3);
        out += 3;
        *out++ = '-';
        two(out, tm.tm_year % 100);
        *out++ = ' ';
        break;
    case TimeStyle::HourMinute:
        break;
    }
    two(out, tm.tm_hour);
    *out++ = ':';
    two(out, tm.tm_min);
    return out;
}

Block::Block(Sink sink) : sink_(std::move(sink)), buf_(&own_) {}

Block::Block(OutBuffer &shared, Sink sink) : sink_(std::move(sink)), buf_(&shared), shared_(true) {}

Block &Block::num(long long v)
{
    // 24 bytes hold any long long in decimal, sign included.
    char *p = buf_->room(24);
    return done(std::to_chars(p, p + 24, v).ptr);
}

Block &Block::unum(unsigned long long v)
{
    char *p = buf_->room(24);
    return done(std::to_chars(p, p + 24, v).ptr);
}

Block &Block::fixed(double v, int precision)
{
    // to_chars fails when a fixed value does not fit the buffer; snprintf is then asked for the
    // length first and called again with room for it.
    char tmp[400];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, precision);
    if (r.ec == std::errc()) return lit({tmp, static_cast<std::size_t>(r.ptr - tmp)});
    // Only a value near the double's limit with many decimals gets here.
    const int n = std::snprintf(nullptr, 0, "%.*f", precision, v);
    if (n <= 0) return *this;
    // One extra byte for the terminating zero snprintf writes, trimmed off afterwards.
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%.*f", precision, v);
    big.resize(static_cast<std::size_t>(n));
    return lit(big);
}

void Block::flush()
{
    if (buf_->size() == 0) return;
    // After the first failed piece the sink receives nothing more; the buffer is cleared either
    // way, so text after a failure is dropped.
    if (ok_ && sink_) ok_ = sink_(buf_->data(), buf_->size());
    buf_->clear();
}

bool Block::finish()
{
    // A block on a shared buffer leaves its remaining text there for the session to write later.
    if (!shared_) flush();
    return ok_;
}

namespace {
// The report session of this thread; null when none.
thread_local const FileSession *gSession = nullptr;
} // namespace

FileSession::FileSession(const std::string &path)
    : path_(path), file_(path, platform::Durability::Written), previous_(gSession)
{
    // A failed open is remembered rather than reported here; the session still becomes current, so
    // blocks for its path return TSR_ERR_FOPEN instead of being written elsewhere.
    openFailed_ = !file_.open();
    gSession = this;
}

// Restoring the previous pointer requires sessions on one thread to end in the reverse order they
// began.
FileSession::~FileSession() { gSession = previous_; }

bool FileSession::flushText()
{
    // An empty buffer counts as written; the buffer is emptied even when the write fails.
    const bool ok = text_.size() == 0 || file_.write(text_.data(), text_.size());
    text_.clear();
    return ok;
}

bool FileSession::Write(const char *data, std::size_t size)
{
    if (openFailed_) return false;
    // The blocks' gathered text goes out first, so the bytes given here follow it in the file.
    return flushText() && (size == 0 || file_.write(data, size));
}

int FileSession::Commit()
{
    if (openFailed_) return TSR_ERR_FOPEN;
    const bool written = flushText();
    return written && file_.commit() ? TSR_ERR_NONE : TSR_ERR_FWRITE;
}

int WriteFileBlock(const std::string &path, bool truncate, const std::function<void(Block &)> &fill)
{
    // The thread's session is kept as a pointer to const; the cast lets this friend reach its file
    // and buffer.
    FileSession *session = const_cast<FileSession *>(gSession);
    if (session && session->path_ == path) {
        if (session->openFailed_) return TSR_ERR_FOPEN;
        platform::AtomicFile &file = session->file_;
        // Truncating inside a session drops text not yet written as well as the temporary file's
        // contents.
        if (truncate) {
            session->text_.clear();
            if (!file.truncate()) return TSR_ERR_FWRITE;
        }
        // The blocks of a session share one buffer, written on by megabytes: a failed write
        // shows in the block that made it, and in the session's commit.
        Block block(session->text_, [&file](const char *data, std::size_t size) { return file.write(data, size); });
        fill(block);
        // failed() also catches an earlier block's failed write on the same session file.
        return block.finish() && !file.failed() ? TSR_ERR_NONE : TSR_ERR_FWRITE;
    }
    if (truncate) {
        platform::AtomicFile file(path, platform::Durability::Written);
        if (!file.open()) return TSR_ERR_FOPEN;
        Block block([&file](const char *data, std::size_t size) { return file.write(data, size); });
        fill(block);
        return block.finish() && file.commit() ? TSR_ERR_NONE : TSR_ERR_FWRITE;
    }
    // The append path writes in place with O_APPEND, creating the file with mode 0666 less the
    // umask when absent; it is not atomic.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_APPEND, 0666);
    if (fd < 0) return TSR_ERR_FOPEN;
    Block block([fd](const char *data, std::size_t size) { return writeAll(fd, data, size); });
    fill(block);
    const bool written = block.finish();
    const bool closed = ::close(fd) == 0;
    // Both all the writes and the close have to succeed for a 0 result.
    return written && closed ? TSR_ERR_NONE : TSR_ERR_FWRITE;
}

std::string JoinPath(const std::string &folder, std::string_view name)
{
    std::string out = folder;
    // "out" and "a.csv" give "out/a.csv"; "out/" keeps its one slash; an empty folder leaves just
    // the name.
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

} // namespace csvtext
