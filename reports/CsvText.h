#pragma once
// The text dialect shared by the survey CSV report and the B-scan export: lines end in a bare
// CR, fields are placed in their column by leading commas, and a value holding a comma, a
// double quote, a CR or a LF is quoted (inner quotes doubled) so it cannot shift the columns
// after it. Every other value is written exactly as it stands.
//
// Text is gathered in memory and handed to the file in large writes: within a report session
// (FileSession) a megabyte at a time whatever the blocks; outside one, once per block (or per
// megabyte for the rare block larger than that).

#include "platform/AtomicFile.h"
#include "platform/CalTime.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace csvtext {

// A fixed-width text field up to its first zero, never past its width.
template <std::size_t N> std::string_view field(const char (&f)[N]) { return {f, strnlen(f, N)}; }

enum class TimeStyle {
    DateSlashTime,  // "%d/%m/%y %H:%M"
    DateMonthTime,  // "%d-%b-%y %H:%M", English month abbreviations whatever the locale
    HourMinute,     // "%H:%M"
};

// A growing text buffer written through raw pointers: a writer asks for room for a whole line,
// formats into it and takes what it wrote.
class OutBuffer {
public:
    OutBuffer() = default;
    OutBuffer(OutBuffer &&other) noexcept { *this = std::move(other); }
    OutBuffer &operator=(OutBuffer &&other) noexcept
    {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        cap_ = std::exchange(other.cap_, 0);
        return *this;
    }
    char *room(std::size_t n)
    {
        if (cap_ - size_ < n) grow(n);
        return data_.get() + size_;
    }
    void advance(const char *end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    void append(const char *p, std::size_t n)
    {
        if (n) std::memcpy(room(n), p, n);
        size_ += n;
    }
    const char *data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }

private:
    void grow(std::size_t n);
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0, cap_ = 0;
};

// Raw writers for whole lines: each writes at `out` and returns the end of what it wrote.
// A value as Block::text writes it; needs room for 2 * v.size() + 2 bytes.
char *PutText(char *out, std::string_view v);
// A fixed-width field up to its first zero, as Block::text(field(f)) writes it; needs room for
// 2 * width + 2 bytes.
inline char *PutField(char *out, const char *src, std::size_t width)
{
    std::size_t n = 0;
    bool special = false;
    for (; n < width && src[n] != 0; ++n) {
        const char c = src[n];
        special |= c == ',' || c == '"' || c == '\r' || c == '\n';
    }
    if (special) return PutText(out, {src, n});
    std::memcpy(out, src, n);
    return out + n;
}
template <std::size_t N> char *PutField(char *out, const char (&f)[N]) { return PutField(out, f, N); }
// As Block::time; needs room for 16 bytes.
char *PutTime(char *out, platform::CalTime t, TimeStyle style);

class Block {
public:
    // Receives the text in pieces; false when a piece could not be written.
    using Sink = std::function<bool(const char *data, std::size_t size)>;

    // Gathers its text in a buffer of its own, handed to the sink by megabytes and at finish().
    explicit Block(Sink sink);
    // Adds its text to `shared`, which the caller keeps across blocks: the sink receives it when
    // it has grown past a megabyte; what is left at finish() stays for the caller to write.
    // Without a sink the text only gathers there.
    Block(OutBuffer &shared, Sink sink);

    // Labels, separators and line ends, appended as they are.
    Block &lit(std::string_view s)
    {
        buf_->append(s.data(), s.size());
        return check();
    }
    // A value: quoted only when it holds a comma, a double quote, a CR or a LF.
    Block &text(std::string_view v)
    {
        buf_->advance(PutText(buf_->room(2 * v.size() + 2), v));
        return check();
    }
    Block &num(long long v);
    Block &unum(unsigned long long v);
    // printf's "%.<precision>f" in the C locale.
    Block &fixed(double v, int precision);
    // The local time of a stored time; nothing for an unknown time (0) or one that cannot be
    // converted.
    Block &time(platform::CalTime t, TimeStyle style)
    {
        buf_->advance(PutTime(buf_->room(16), t, style));
        return check();
    }
    // For a writer that formats a whole line at once with the Put functions: room for `n`
    // bytes, then done() with the end of what was written.
    char *room(std::size_t n) { return buf_->room(n); }
    Block &done(const char *end)
    {
        buf_->advance(end);
        return check();
    }

    // Hands the rest of its own text to the sink; false when any piece could not be written.
    bool finish();

private:
    static constexpr std::size_t kFlushAt = 1u << 20;
    Block &check()
    {
        if (buf_->size() >= kFlushAt && sink_) flush();
        return *this;
    }
    void flush();

    Sink sink_;
    OutBuffer own_;
    OutBuffer *buf_;
    bool shared_ = false;
    bool ok_ = true;
};

// Writes one block to `path`, truncating it or appending to it. Inside a FileSession of that
// path the block goes to the session's file; outside one a truncating block replaces the file
// atomically and an appending block is appended in place. 0; TSR_ERR_FOPEN when the file cannot
// be opened (nothing written); TSR_ERR_FWRITE when the text could not all be written.
int WriteFileBlock(const std::string &path, bool truncate, const std::function<void(Block &)> &fill);

// While one lives, the blocks written to its path go to one temporary file beside it, which
// Commit() renames over the path once every block is written. A session that is not committed
// (or whose commit fails) leaves an earlier file of that name exactly as it was.
class FileSession {
public:
    explicit FileSession(const std::string &path);
    ~FileSession();
    FileSession(const FileSession &) = delete;
    FileSession &operator=(const FileSession &) = delete;

    // 0; TSR_ERR_FOPEN when the file could not be created; TSR_ERR_FWRITE when a write, the
    // flush or the rename failed.
    int Commit();
    const std::string &ErrorString() const { return file_.errorString(); }
    // Text written after the blocks so far, as it stands; false when it could not be written.
    bool Write(const char *data, std::size_t size);

private:
    friend int WriteFileBlock(const std::string &, bool, const std::function<void(Block &)> &);
    // Hands the text gathered so far to the file; false when it could not be written.
    bool flushText();
    std::string path_;
    platform::AtomicFile file_;
    OutBuffer text_;  // the blocks' text, written to the file by megabytes
    bool openFailed_ = false;
    const FileSession *previous_;
};

// folder + "/" + name, without doubling a separator the folder already ends with; the name
// alone for an empty folder.
std::string JoinPath(const std::string &folder, std::string_view name);

} // namespace csvtext
