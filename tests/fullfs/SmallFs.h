#pragma once
// A small tmpfs (or ext4 on a loop device) of the test's own, mounted in the private mount
// namespace that tests/support/private-mounts.sh runs the test program in. It can be filled to
// the last byte or made read-only, so writers meet a real full or read-only file system, not a
// stand-in.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fullfs {

// Why small file systems cannot be mounted here; empty when they can.
inline std::string Unavailable()
{
    const char *flag = std::getenv("TESSARA_PRIVATE_MOUNTS");
    if (!flag || std::strcmp(flag, "1") != 0)
        return "needs root and a private mount namespace (unshare -m), which were refused here; "
               "run through tests/support/private-mounts.sh as root";
    return {};
}

enum class FsKind { Tmpfs, Ext4 };

class SmallFs {
public:
    // ext4 keeps a file's blocks unallocated until it writes them out, unlike tmpfs: a writer
    // that does not wait for the disk must still see a full one. Its image lives in /tmp and is
    // mounted through mount(8)'s loop option; where loop devices are not offered, ok() is false.
    explicit SmallFs(std::size_t bytes, FsKind kind = FsKind::Tmpfs)
    {
        char tmpl[] = "/tmp/tessara-smallfs-XXXXXX";
        if (!::mkdtemp(tmpl)) return;
        path_ = tmpl;
        if (kind == FsKind::Ext4) {
            image_ = path_ + ".img";
            const int fd = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const bool sized = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
            if (fd >= 0) ::close(fd);
            const std::string make = "mkfs.ext4 -q -F -m 0 " + image_ + " >/dev/null 2>&1 && mount -o loop " +
                                     image_ + " " + path_ + " >/dev/null 2>&1";
            mounted_ = sized && std::system(make.c_str()) == 0;
            if (!mounted_) error_ = "cannot make and mount an ext4 image on a loop device";
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("tessara-small", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_) error_ = std::strerror(errno);
    }
    ~SmallFs()
    {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        if (!path_.empty()) ::rmdir(path_.c_str());
        if (!image_.empty()) ::unlink(image_.c_str());
    }
    SmallFs(const SmallFs &) = delete;
    SmallFs &operator=(const SmallFs &) = delete;

    bool ok() const { return mounted_; }
    const std::string &error() const { return error_; }
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

    // Writes a filler file until the file system refuses more; true when it is full.
    bool Fill()
    {
        const int fd = ::open(file(kFiller).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        std::vector<char> chunk(4096, 'f');
        int err = 0;
        for (std::size_t size = chunk.size(); size > 0;) {
            if (::write(fd, chunk.data(), size) < 0) {
                err = errno;
                if (err != ENOSPC) break;
                size /= 2;  // the last page may take a few bytes more
            }
        }
        ::close(fd);
        return err == ENOSPC;
    }
    // Writes a filler file until at most `room` bytes are left free.
    bool FillLeaving(std::size_t room)
    {
        const int fd = ::open(file(kFiller).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        std::vector<char> chunk(64 * 1024, 'f');
        bool ok = true;
        for (;;) {
            struct statvfs st{};
            if (::statvfs(path_.c_str(), &st) != 0) {
                ok = false;
                break;
            }
            const std::size_t left = static_cast<std::size_t>(st.f_bavail) * st.f_frsize;
            if (left <= room) break;
            const std::size_t n = std::min(chunk.size(), left - room);
            if (::write(fd, chunk.data(), n) < 0) {
                ok = errno == ENOSPC;
                break;
            }
        }
        ::close(fd);
        return ok;
    }
    bool MakeReadOnly()
    {
        return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // Every name in the folder tree, the filler left out, hidden files included.
    std::vector<std::string> Names(const std::string &sub = {}) const
    {
        std::vector<std::string> out;
        const std::string dir = sub.empty() ? path_ : file(sub);
        if (DIR *d = ::opendir(dir.c_str())) {
            while (dirent *e = ::readdir(d)) {
                const std::string n = e->d_name;
                if (n == "." || n == ".." || n == kFiller) continue;
                const std::string rel = sub.empty() ? n : sub + "/" + n;
                if (e->d_type == DT_DIR) {
                    for (const std::string &inner : Names(rel)) out.push_back(inner);
                } else {
                    out.push_back(rel);
                }
            }
            ::closedir(d);
        }
        return out;
    }

    static constexpr const char *kFiller = "zz-filler";

private:
    std::string path_;
    std::string image_;
    std::string error_;
    bool mounted_ = false;
};

} // namespace fullfs
