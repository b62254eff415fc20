// A template workbook is a file the user picks: whatever it holds, reading it must either fail
// cleanly or give a package the report can edit, save, and read back.

#include "reports/XlsxPackage.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// In memory where the system has it: every input writes two files, and on a disk their writeback
// was most of a run's time.
std::string scratch(const char *name)
{
    const char *dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/fuzz_xlsx_" + std::to_string(getpid()) + "_" + name;
}

const std::string &inPath()
{
    static const std::string path = scratch("in.xltx");
    return path;
}

const std::string &outPath()
{
    static const std::string path = scratch("out.xlsx");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The paths first: they must outlive the handler that removes their files.
    inPath();
    outPath();
    std::atexit([] {
        std::remove(inPath().c_str());
        std::remove(outPath().c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string &in = inPath();
    const std::string &out = outPath();
    FILE *f = std::fopen(in.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    XlsxPackage pkg;
    if (pkg.OpenFile(in) != XLSX_OK) return 0;
    // A name that has to be made legal and quoted in the references that follow the rename.
    if (pkg.SetSheetName(pkg.LegalSheetName("O'Brien: tank/1")) != XLSX_OK) __builtin_trap();
    for (int r = 1; r <= 20; ++r) pkg.SetCellText("A" + std::to_string(r), "Label");
    pkg.SetRangeAlignLeft("A1:B21");
    pkg.SetRangeColumnWidth("A1:B21", 30.0);
    if (pkg.Save(out) != XLSX_OK) return 0;
    XlsxPackage back;
    if (back.OpenFile(out) != XLSX_OK || back.CellText("A1") != "Label") __builtin_trap();
    return 0;
}
