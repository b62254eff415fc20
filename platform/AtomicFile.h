#pragma once
// Every file the program keeps is written through AtomicFile: the bytes go to a temporary file
// beside the target, every write, the flush to disk and the close are checked, and only then is
// the temporary renamed over the target. A full or read-only file system therefore leaves the
// earlier file byte for byte and nothing under the target's name that was not wholly written.
//
// QSaveFile is not enough here: for data smaller than its buffer its commit() does not notice a
// flush that failed on a full disk, and puts an empty file in place of the target.
//
// Files that exist nowhere else (the survey, settings, lists, templates) reach the disk before
// they replace the earlier file. Reports and exports, which the survey makes again at any time,
// are written and checked the same way and replace the earlier file only when whole, but are not
// waited for on their way to the disk: on a local disk a full or read-only file system shows in
// the writes, a network file system's errors in the close, and ext4 writes a file out before it
// replaces another by rename.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

enum class Durability {
    Flushed,  // on the disk before it replaces the earlier file
    Written,  // written whole; the system takes it to the disk in its own time
};

class AtomicFile {
public:
    explicit AtomicFile(std::string target, Durability durability = Durability::Flushed);
    ~AtomicFile();  // an uncommitted file is discarded
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Creates the temporary file in the target's folder; false (with errorString) when it
    // cannot be created. A large earlier file that a commit replaced is let go on a thread of
    // its own (freeing it takes milliseconds); open() first waits for those, so their space is
    // free again.
    bool open();
    // Buffers the bytes and writes them on in large pieces; false once any write has failed
    // (later writes are ignored).
    bool write(const void *data, std::size_t size);
    bool write(std::string_view text) { return write(text.data(), text.size()); }
    // Forgets what was written so far (the file starts again empty).
    bool truncate();
    // Writes what is buffered, flushes it to the disk (Durability::Flushed), closes and renames
    // over the target.
    // False when any step failed; the target is then untouched and the temporary removed.
    bool commit();
    // Removes the temporary file; the target is untouched.
    void discard();

    bool isOpen() const { return fd_ >= 0; }
    bool failed() const { return failed_; }
    const std::string &target() const { return target_; }
    // What went wrong, for a log line ("No space left on device").
    const std::string &errorString() const { return error_; }

private:
    bool flushBuffer();
    bool writeRaw(const char *data, std::size_t size);
    void fail(const char *what, int err);

    std::string target_;
    std::string temp_;
    std::string buffer_;
    std::string error_;
    Durability durability_;
    int fd_ = -1;
    bool failed_ = false;
};

// The whole file in one call: true when `path` now holds exactly these bytes. On false the
// earlier file is untouched and `error` (when given) says why.
bool WriteFileAtomically(const std::string &path, const void *data, std::size_t size,
                         std::string *error = nullptr, Durability durability = Durability::Flushed);
inline bool WriteFileAtomically(const std::string &path, std::string_view bytes, std::string *error = nullptr,
                                Durability durability = Durability::Flushed)
{
    return WriteFileAtomically(path, bytes.data(), bytes.size(), error, durability);
}

// As WriteFileAtomically, telling a file that could not be created (no such folder, no right
// to write there) from one that could not be written whole.
enum class AtomicWrite { Done, CannotCreate, CannotWrite };
AtomicWrite WriteFileAtomicallyStatus(const std::string &path, const void *data, std::size_t size,
                                      std::string *error = nullptr, Durability durability = Durability::Flushed);

// Why the last failed atomic write of this thread failed; empty when none has failed yet.
const std::string &LastWriteError();

// Tells the user that `path` could not be written (with LastWriteError() when known), and logs
// nothing: callers log in their own words. The text reads "Unable to write the file\r<path>".
void ShowFileNotWritten(const std::string &title, const std::string &path);

} // namespace platform
