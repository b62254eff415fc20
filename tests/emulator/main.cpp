// tessara-emulator: plays a gauge on a pseudo-terminal so the program can be tried without one.
//
//   tessara-emulator --family NAME [--type N] [--link PATH] [--records N --points M]
//                    [--pace N:MS] [--line BAUD] [--other-file NAME:BLOCKNAME ...]
//                    [--readings T1,T2,...]
//
// --records and --points replace a ZELNOR gauge's stored records by N records of M points each.
// --other-file lists one more record file NAME on a ZELTA or ZELMO gauge, which answers a request
// for it with blocks of BLOCKNAME (a gauge that sends another file than the one asked for);
// it may be given several times, and the files are dated in that order before the gauge's own.
// --pace and --line start the line paced, as the pace and baud commands below do.
// --readings makes a NERIT gauge's statuses show the readings T1, T2, ... in turn, one each, as a
// probe held on a real surface wanders by a digit or two (texts of 6 characters, e.g. " 12.30").
// It prints the device to point the program at (TESSARA_COM3=/dev/pts/N tessara), or makes
// PATH a link to it. Commands on standard input change the line while it runs:
//   crc N      the next N frames carry a bad CRC
//   length M   the next frame's length field is XORed with M (0x1000: one flipped bit)
//   split on|off   write every frame byte by byte
//   merge N    put N frames into each write (0 or 1: one each)
//   pace N MS  write every frame in pieces of N bytes, MS milliseconds apart (pace 0 0: whole)
//   baud B     let bytes leave no faster than a B-baud line carries them (baud 0: at once)
//   pause S    stop for S seconds in the middle of the next frame
//   stream     (NERIT) send the stored readings now, as the gauge's own button does, unasked
//   send NAME  (ZELNOR) send the stored record NAME now, unasked
//   hold N S   stop sending for S seconds after N more record messages (ZELNOR) or points (NERIT)
//   silent on|off  stop or resume sending
//   hangup     close the line for good
//   quit

#include "tests/emulator/GaugeEmulator.h"
#include "tests/emulator/families/Families.h"
#include "tests/emulator/families/NeritFamily.h"
#include "tests/emulator/families/ZelnorFamily.h"
#include "tests/emulator/families/ZeltamoFamily.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }

void usage()
{
    std::fprintf(stderr, "usage: tessara-emulator --family NAME [--type N] [--link PATH] [--records N --points M]"
                         " [--pace N:MS] [--line BAUD] [--other-file NAME:BLOCKNAME ...] [--readings T1,T2,...]\n"
                         "families:");
    for (const auto &n : emu::familyNames()) std::fprintf(stderr, " %s", n.c_str());
    std::fprintf(stderr, "\n");
}
} // namespace

int main(int argc, char **argv)
{
    emu::registerAllFamilies();
    std::string family, link;
    int type = 0, records = -1, points = 10, pieceBytes = 0, lineBaud = 0;
    double pieceGapMs = 0;
    std::vector<std::pair<std::string, std::string>> otherFiles;
    std::vector<std::string> readings;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--family" && i + 1 < argc) family = argv[++i];
        else if (a == "--type" && i + 1 < argc) type = std::atoi(argv[++i]);
        else if (a == "--link" && i + 1 < argc) link = argv[++i];
        else if (a == "--records" && i + 1 < argc) records = std::atoi(argv[++i]);
        else if (a == "--points" && i + 1 < argc) points = std::atoi(argv[++i]);
        else if (a == "--pace" && i + 1 < argc && std::sscanf(argv[++i], "%d:%lf", &pieceBytes, &pieceGapMs) == 2) {
        } else if (a == "--line" && i + 1 < argc) lineBaud = std::atoi(argv[++i]);
        else if (a == "--readings" && i + 1 < argc) {
            std::string list = argv[++i];
            for (std::size_t start = 0; start <= list.size();) {
                const std::size_t end = std::min(list.find(',', start), list.size());
                readings.push_back(list.substr(start, end - start));
                start = end + 1;
            }
        } else if (a == "--other-file" && i + 1 < argc && std::strchr(argv[i + 1], ':')) {
            const std::string pair = argv[++i];
            otherFiles.emplace_back(pair.substr(0, pair.find(':')), pair.substr(pair.find(':') + 1));
        }
        else {
            usage();
            return 2;
        }
    }
    auto fam = emu::makeFamily(family, type);
    if (!fam) {
        usage();
        return 2;
    }
    if (auto *zelnor = dynamic_cast<emu::ZelnorFamily *>(fam.get()); zelnor && records >= 0) {
        std::vector<emu::ZelnorRecord> stored;
        for (int r = 0; r < records; ++r) {
            emu::ZelnorRecord rec;
            rec.name = "R" + std::to_string(1000 + r);
            rec.dim1 = static_cast<std::int16_t>(points);
            for (int p = 0; p < points; ++p) {
                emu::ZelnorPoint pt;
                pt.name = "P" + std::to_string(p + 1);
                pt.pointIndex = static_cast<std::int16_t>(p);
                pt.axis1 = static_cast<std::int16_t>(p);
                rec.points.push_back(pt);
            }
            stored.push_back(std::move(rec));
        }
        zelnor->setRecords(std::move(stored));
    }
    if (auto *nerit = dynamic_cast<emu::NeritFamily *>(fam.get()); nerit && records >= 0) {
        std::vector<emu::NeritStoredRecord> stored;
        for (int r = 0; r < records; ++r) {
            emu::NeritStoredRecord rec;
            rec.number = static_cast<std::uint32_t>(r + 1);
            for (int p = 0; p < points; ++p) rec.points.push_back({3300 + 10 * (p % 50), 5920, false});
            stored.push_back(std::move(rec));
        }
        nerit->setRecords(std::move(stored));
    }
    if (!readings.empty()) {
        auto *nerit = dynamic_cast<emu::NeritFamily *>(fam.get());
        if (!nerit) {
            std::fprintf(stderr, "--readings: NERIT gauges only\n");
            return 2;
        }
        nerit->setThicknessTexts(std::move(readings));
    }
    if (!otherFiles.empty()) {
        auto *zeltamo = dynamic_cast<emu::ZeltamoFamily *>(fam.get());
        if (!zeltamo) {
            std::fprintf(stderr, "--other-file: ZELTA and ZELMO gauges only\n");
            return 2;
        }
        std::vector<emu::ZeltamoFile> files = zeltamo->recordFiles();
        std::uint32_t oldest = files.front().fatDateTime;
        for (const emu::ZeltamoFile &f : files) oldest = std::min(oldest, f.fatDateTime);
        std::vector<emu::ZeltamoFile> listed;
        for (const auto &[name, blockName] : otherFiles) {
            emu::ZeltamoFile f = files.front();
            f.name = name;
            f.blockName = blockName;
            // A minute apart from midnight of the oldest file's day: the program asks for them first.
            f.fatDateTime = (oldest & 0xFFFF0000u) | static_cast<std::uint32_t>(listed.size()) << 5;
            listed.push_back(f);
        }
        listed.insert(listed.end(), files.begin(), files.end());
        zeltamo->setRecordFiles(std::move(listed));
    }
    emu::GaugeEmulator emulator;
    if (!emulator.open()) {
        std::perror("tessara-emulator: cannot open a pseudo-terminal");
        return 1;
    }
    emulator.setFamily(std::move(fam));
    emulator.pacePieces(pieceBytes, pieceGapMs);
    emulator.paceLine(lineBaud);
    if (!link.empty()) {
        ::unlink(link.c_str());
        if (::symlink(emulator.devicePath().c_str(), link.c_str()) != 0) {
            std::perror("tessara-emulator: cannot make the link");
            return 1;
        }
    }
    std::printf("%s gauge on %s%s%s\n", family.c_str(), emulator.devicePath().c_str(),
                link.empty() ? "" : " linked as ", link.c_str());
    std::fflush(stdout);
    // Without SA_RESTART: a signal interrupts the wait for a command line, so Ctrl+C or a
    // terminate ends the emulator at once even while its standard input stays open.
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    emulator.start();

    std::string line;
    while (!gStop && std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd, arg;
        in >> cmd >> arg;
        if (cmd == "crc") emulator.corruptNextFrames(std::atoi(arg.c_str()));
        else if (cmd == "length")
            emulator.damageNextLength(static_cast<std::uint16_t>(std::strtoul(arg.c_str(), nullptr, 0)));
        else if (cmd == "split") emulator.splitWrites(arg == "on");
        else if (cmd == "merge") emulator.mergeWrites(std::atoi(arg.c_str()));
        else if (cmd == "pace") {
            double gap = 0;
            in >> gap;
            emulator.pacePieces(std::atoi(arg.c_str()), gap);
        } else if (cmd == "baud") emulator.paceLine(std::atoi(arg.c_str()));
        else if (cmd == "pause") emulator.pauseNextFrame(std::atof(arg.c_str()));
        else if (cmd == "stream") {
            if (auto *nerit = dynamic_cast<emu::NeritFamily *>(emulator.family())) nerit->streamStoredReadings();
            else std::fprintf(stderr, "stream: NERIT gauges only\n");
        }
        else if (cmd == "send") {
            auto *zelnor = dynamic_cast<emu::ZelnorFamily *>(emulator.family());
            if (!zelnor || !zelnor->sendRecordUnasked(arg)) std::fprintf(stderr, "send: no ZELNOR record %s\n", arg.c_str());
        } else if (cmd == "hold") {
            double seconds = 0;
            in >> seconds;
            const auto pause = std::chrono::milliseconds(static_cast<long>(seconds * 1000));
            if (auto *zelnor = dynamic_cast<emu::ZelnorFamily *>(emulator.family()))
                zelnor->pauseStreamAfterMessages(std::atoi(arg.c_str()), pause);
            else if (auto *nerit = dynamic_cast<emu::NeritFamily *>(emulator.family()))
                nerit->pauseAfterPoints(std::atoi(arg.c_str()), pause);
        }
        else if (cmd == "silent") emulator.setSilent(arg == "on");
        else if (cmd == "hangup") emulator.hangUp();
        else if (cmd == "quit") break;
        else if (!cmd.empty()) std::fprintf(stderr, "unknown command: %s\n", cmd.c_str());
    }
    // Standard input closed (running in the background): keep playing until a signal.
    while (!gStop && std::cin.eof()) ::pause();
    emulator.stop();
    if (!link.empty()) ::unlink(link.c_str());
    return 0;
}
