// A template workbook is a file the user picks: whatever it holds, reading it must either fail
// cleanly or give a package the report can edit, save, and read back.

#include "reports/XlsxPackage.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::string in = "/tmp/fuzz_xlsx_in_" + std::to_string(getpid()) + ".xltx";
    static const std::string out = "/tmp/fuzz_xlsx_out_" + std::to_string(getpid()) + ".xlsx";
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
