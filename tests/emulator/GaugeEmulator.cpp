/*
 * Plays a gauge at the far end of a pseudo-terminal and keeps a registry of named family
 * factories. open creates the master side and keeps the slave open in raw mode. start then runs a
 * thread that polls the master, parses incoming bytes into frames under m_mutex, hands them to the
 * family outside that lock, and ticks the family so it can send. Sends from any thread go through
 * send or sendRaw, which apply the fault knobs and write under m_writeMutex, with writeBytes
 * pacing the bytes. start does nothing until open has produced a master.
 */
#include "tests/emulator/GaugeEmulator.h"

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace emu {

namespace {
std::map<std::string, FamilyFactory> &factories()
{
    // A function-local static, so registration works whenever it is first called. Registering a
    // second factory under the same name replaces the first.
    static std::map<std::string, FamilyFactory> f;
    return f;
}
} // namespace

void registerFamily(const std::string &name, FamilyFactory factory) { factories()[name] = std::move(factory); }

std::unique_ptr<Family> makeFamily(const std::string &name, int gaugeType)
{
    auto it = factories().find(name);
    return it == factories().end() ? nullptr : it->second(gaugeType);
}

std::vector<std::string> familyNames()
{
    std::vector<std::string> names;
    for (const auto &[name, f] : factories()) names.push_back(name);
    return names;
}

GaugeEmulator::GaugeEmulator() = default;

GaugeEmulator::~GaugeEmulator()
{
    // The thread is joined before the descriptors it polls and writes are closed.
    stop();
    if (m_master >= 0) ::close(m_master);
    if (m_slaveKeep >= 0) ::close(m_slaveKeep);
}

bool GaugeEmulator::open()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return false;
    const char *name = ::ptsname(m_master);
    if (!name) return false;
    m_slavePath = name;
    // Raw line, and one end held open so the line survives the program closing and reopening it.
    m_slaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveKeep < 0) return false;
    // Below, the master is made non-blocking, so a write to a line the program is not reading
    // returns EAGAIN instead of hanging the writer.
    termios tio{};
    if (::tcgetattr(m_slaveKeep, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slaveKeep, TCSANOW, &tio);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    return true;
}

void GaugeEmulator::setFamily(std::unique_ptr<Family> family) { m_family = std::move(family); }

void GaugeEmulator::start()
{
    if (m_thread.joinable() || m_master < 0) return;
    m_thread = std::jthread([this](std::stop_token st) { run(st); });
}

void GaugeEmulator::stop()
{
    if (m_thread.joinable()) {
        // Makes any writeAll loop give up, so join cannot hang on a full line. It is cleared
        // afterwards so later writes go through.
        m_stopping = true;
        m_thread.request_stop();
        m_thread.join();
        m_stopping = false;
    }
}

void GaugeEmulator::hangUp()
{
    // Set first so that send and sendRaw drop everything from now on. Once the master is closed,
    // start also refuses to run.
    m_hungUp = true;
    stop();
    if (m_slaveKeep >= 0) {
        ::close(m_slaveKeep);
        m_slaveKeep = -1;
    }
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

void GaugeEmulator::writeBytes(const std::vector<std::uint8_t> &bytes)
{
    if (m_master < 0 || m_hungUp) return;
    auto writeAll = [this](const std::uint8_t *p, std::size_t n) {
        while (n > 0 && !m_stopping) {
            ssize_t w = ::write(m_master, p, n);
            if (w < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    ::usleep(1000);
                    continue;
                }
                return;
            }
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    };
    const double pause = m_pauseNext.exchange(0.0);
    const int baud = m_lineBaud;
    std::size_t piece = m_split ? 1 : static_cast<std::size_t>(std::max(0, m_pieceBytes.load()));
    // With no piece size set, a paced line writes baud/1000 bytes at a time (9600 baud: 9). A
    // pause alone makes the piece the whole frame, which is then halved below.
    if (piece == 0 && (baud > 0 || pause > 0)) piece = baud > 0 ? std::max(1, baud / 1000) : bytes.size();
    // With no pacing and no pause, the frame goes out in one write. Otherwise a piece as large as
    // the frame becomes the whole frame, so the loop still waits for the line and splits at the
    // half.
    if (piece == 0 || piece >= bytes.size()) {
        if (pause <= 0 && baud <= 0) {
            writeAll(bytes.data(), bytes.size());
            return;
        }
        piece = bytes.size();
    }
    // In pieces: each leaves when the line has carried what went before it (of this frame or the
    // last), and after the gap asked for.
    using clock = std::chrono::steady_clock;
    const std::size_t half = bytes.size() / 2;
    auto due = clock::now();
    for (std::size_t at = 0; at < bytes.size() && !m_stopping;) {
        std::size_t n = std::min(piece, bytes.size() - at);
        // A piece that crosses the middle is cut there, so the pause falls right after the first
        // half: a 20-byte frame with a pause and no pieces goes out as 10 bytes, the pause, then
        // 10 bytes.
        if (pause > 0 && at < half && at + n > half) n = half - at;
        // m_lineFree carries over from the previous frame, so each frame waits for the one before
        // it to finish on the line. Only writers holding m_writeMutex touch it.
        std::this_thread::sleep_until(baud > 0 ? std::max(due, m_lineFree) : due);
        writeAll(bytes.data() + at, n);
        ::tcdrain(m_master);
        at += n;
        due = clock::now();
        if (baud > 0)
            m_lineFree = due + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(10.0 * n / baud));
        if (!m_split)
            due += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double, std::milli>(m_pieceGapMs.load()));
        if (pause > 0 && at == half)
            due += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(pause));
    }
}

void GaugeEmulator::flushMerged()
{
    // Its callers hold m_writeMutex.
    if (m_merged.empty()) return;
    writeBytes(m_merged);
    m_merged.clear();
    m_mergedCount = 0;
}

void GaugeEmulator::send(const Frame &frame)
{
    if (m_silent || m_hungUp) return;
    std::vector<std::uint8_t> bytes = encode(frame);
    if (m_corrupt > 0) {
        --m_corrupt;
        // Flipping bits of the last byte, the CRC's high byte, makes the check fail at the reader.
        bytes[bytes.size() - 1] ^= 0x5A;
    }
    // Applied after encode, so the CRC still belongs to the intended frame; exchange makes it a
    // one-shot fault.
    if (const std::uint16_t mask = m_lengthDamage.exchange(0)) {
        bytes[5] ^= static_cast<std::uint8_t>(mask);
        bytes[6] ^= static_cast<std::uint8_t>(mask >> 8);
    }
    std::lock_guard lock(m_writeMutex);
    // Frames gather until m_merge of them can go out in one write. Anything left over is flushed
    // by run once merging is turned off.
    if (m_merge > 1) {
        m_merged.insert(m_merged.end(), bytes.begin(), bytes.end());
        if (++m_mergedCount >= m_merge) flushMerged();
        return;
    }
    writeBytes(bytes);
}

void GaugeEmulator::sendRaw(const std::vector<std::uint8_t> &bytes)
{
    if (m_silent || m_hungUp) return;
    std::lock_guard lock(m_writeMutex);
    writeBytes(bytes);
}

std::vector<Frame> GaugeEmulator::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::size_t GaugeEmulator::receivedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_received.size();
}

int GaugeEmulator::badFramesReceived() const
{
    std::lock_guard lock(m_mutex);
    return m_reader.badFrames();
}

bool GaugeEmulator::waitForFrame(std::uint16_t id, std::chrono::milliseconds timeout) const
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    // Rescans every frame received so far, not only new ones, every 5 ms. A timeout of zero or
    // less returns false at once.
    while (std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard lock(m_mutex);
            for (const Frame &f : m_received)
                if (f.id == id) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void GaugeEmulator::run(std::stop_token stop)
{
    std::vector<std::uint8_t> buf(4096);
    while (!stop.stop_requested()) {
        pollfd pfd{m_master, POLLIN, 0};
        // The 10 ms poll timeout sets the tick rate and how soon a stop request is seen.
        int r = ::poll(&pfd, 1, 10);
        if (r > 0 && (pfd.revents & POLLIN)) {
            ssize_t n = ::read(m_master, buf.data(), buf.size());
            if (n > 0) {
                std::vector<Frame> frames;
                {
                    // Frames are copied out under m_mutex and passed to the family after it is
                    // released, so a family sending from onFrame never holds it while writing.
                    std::lock_guard lock(m_mutex);
                    m_reader.feed(buf.data(), static_cast<std::size_t>(n));
                    Frame f;
                    while (m_reader.next(f)) {
                        m_received.push_back(f);
                        frames.push_back(std::move(f));
                    }
                }
                if (m_family)
                    for (const Frame &f : frames) m_family->onFrame(*this, f);
            }
        }
        if (m_family) m_family->tick(*this, std::chrono::steady_clock::now());
        if (m_merge <= 1) {
            std::lock_guard lock(m_writeMutex);
            flushMerged();
        }
    }
}

} // namespace emu
