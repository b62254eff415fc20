#pragma once
// The text dialect shared by the survey CSV report and the B-scan export: lines end in a bare
// CR, fields are placed in their column by leading commas, and a value holding a comma, a
// double quote, a CR or a LF is quoted (inner quotes doubled) so it cannot shift the columns
// after it. Every other value is written exactly as it stands.
//
// Text is gathered in memory and handed to the file in large writes: one per block, or one per
// megabyte for the rare block larger than that.

#include "platform/AtomicFile.h"
#include "platform/CalTime.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace csvtext {

// A fixed-width text field up to its first zero, never past its width.
template <std::size_t N> std::string_view field(const char (&f)[N]) { return {f, strnlen(f, N)}; }

enum class TimeStyle {
    DateSlashTime,  // "%d/%m/%y %H:%M"
    DateMonthTime,  // "%d-%b-%y %H:%M", English month abbreviations whatever the locale
    HourMinute,     // "%H:%M"
};

class Block {
public:
    // Receives the text in pieces; false when a piece could not be written.
    using Sink = std::function<bool(const char *data, std::size_t size)>;

    explicit Block(Sink sink);

    // Labels, separators and line ends, appended as they are.
    Block &lit(std::string_view s)
    {
        buf_.append(s);
        if (buf_.size() >= kFlushAt) flush();
        return *this;
    }
    // A value: quoted only when it holds a comma, a double quote, a CR or a LF.
    Block &text(std::string_view v);
    Block &num(long long v);
    Block &unum(unsigned long long v);
    // printf's "%.<precision>f" in the C locale.
    Block &fixed(double v, int precision);
    // The local time of a stored time; nothing for an unknown time (0) or one that cannot be
    // converted.
    Block &time(platform::CalTime t, TimeStyle style);

    // Hands the rest to the sink; false when any piece could not be written.
    bool finish();

private:
    static constexpr std::size_t kFlushAt = 1u << 20;
    void flush();

    Sink sink_;
    std::string buf_;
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

private:
    friend int WriteFileBlock(const std::string &, bool, const std::function<void(Block &)> &);
    std::string path_;
    platform::AtomicFile file_;
    bool openFailed_ = false;
    const FileSession *previous_;
};

// Save dialogs offer only ".csv" files: a name typed without that extension gets it.
void EnsureCsvExtension(std::string &path);

// folder + "/" + name, without doubling a separator the folder already ends with; the name
// alone for an empty folder.
std::string JoinPath(const std::string &folder, std::string_view name);

} // namespace csvtext
