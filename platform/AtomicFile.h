#pragma once
// Every file the program keeps is written through AtomicFile: the bytes go to a temporary file
// beside the target, every write, the flush to disk and the close are checked, and only then is
// the temporary renamed over the target. A full or read-only file system therefore leaves the
// earlier file byte for byte and nothing under the target's name that was not wholly written.
//
// QSaveFile is not enough here: for data smaller than its buffer its commit() does not notice a
// flush that failed on a full disk, and puts an empty file in place of the target.
//
// What each durability level guarantees once commit() has returned true:
//
// Flushed (the survey, the settings, the lists, the templates: files that exist nowhere else):
//   the new bytes were flushed to the disk before the rename, and the folder after it, so a
//   crash or power cut from then on finds the new file under the name. A crash during the save
//   finds the earlier file or the new one, each whole (for a new name: no file, or the new one).
//   A file system that cannot flush a folder at all (it says EINVAL) gives only the first half.
// Written (reports and exports, which the survey makes again at any time): every byte was handed
//   to the system without error and the file renamed into place, so other programs see the
//   earlier file or the new one, each whole. Nothing is waited for on its way to the disk: a
//   crash in the next seconds may still find the earlier file, or on a file system that does not
//   write a file's data before its rename, an empty or shorter one. On a local disk a full or read-only
//   file system shows in the writes, a network file system's errors in the close.
//
// When commit() returns false the target is untouched and the temporary removed, with one
// exception: a Flushed file whose folder could not be flushed after the rename already stands
// under the name, but a crash could still bring the earlier file back, so the save is reported
// as failed (a survey stays marked unsaved, and the user can save again).
//
// A target that is a symbolic link is written where the link leads, and the link stays. A link
// that leads nowhere (to no file, in a loop) is refused, never replaced by a plain file.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

enum class Durability {
    Flushed,  // on the disk, file and folder, when commit() returns
    Written,  // written whole; the system takes it to the disk in its own time
};

class AtomicFile {
public:
    explicit AtomicFile(std::string target, Durability durability = Durability::Flushed);
    ~AtomicFile();  // an uncommitted file is discarded
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Creates the temporary file in the target's folder, with the earlier file's permissions
    // (a new file's for a new name); false (with errorString) when it cannot be created, the
    // permissions cannot be given, the folder cannot be opened to flush it (Flushed) or the
    // target is a link that leads nowhere.
    // A large earlier file that a commit replaced is let go on a thread of its own (freeing it
    // takes milliseconds). open() waits for those so their space is free again, but never more
    // than two seconds after each began: a release stuck on a hung network folder must not hold
    // every later save. Past that bound the new file is written all the same (on a nearly full
    // disk its writes may then fail, and say so); while a few releases are stuck, a commit lets
    // its earlier file go in the rename itself instead of starting another thread.
    bool open();
    // Buffers the bytes and writes them on in large pieces; false once any write has failed
    // (later writes are ignored).
    bool write(const void *data, std::size_t size);
    bool write(std::string_view text) { return write(text.data(), text.size()); }
    // Forgets what was written so far (the file starts again empty).
    bool truncate();
    // Writes what is buffered, flushes it to the disk (Flushed), closes, renames over the target
    // and flushes the folder (Flushed). False when any step failed (see the top of this file).
    bool commit();
    // Removes the temporary file; the target is untouched.
    void discard();

    bool isOpen() const { return fd_ >= 0; }
    bool failed() const { return failed_; }
    // The file written: the path given, or where its link leads once open() has followed it.
    const std::string &target() const { return target_; }
    // What went wrong, for a log line ("No space left on device").
    const std::string &errorString() const { return error_; }

private:
    bool flushBuffer();
    bool writeRaw(const char *data, std::size_t size);
    void fail(const char *what, int err);

    void closeFolder();

    std::string path_;    // as given
    std::string target_;  // where the bytes go
    std::string temp_;
    std::string buffer_;
    std::string error_;
    Durability durability_;
    int fd_ = -1;
    int folderFd_ = -1;  // the target's folder, flushed after the rename (Flushed)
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
