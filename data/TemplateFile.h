#pragma once
// Data-logger templates: a measurement job prepared on the PC and sent to a gauge (name,
// description, record type, units, velocity, material, reference and minimum, Excel hints,
// user fields with their list items, named points), and the template file, one per template in
// the Templates folder.
//
// Template file, little-endian, packed, no checksum:
//   0   int32 version 1, int32 size 300 (note: the record itself holds lSize before lVersion)
//   8   tCreated, acName[21], acDescription[65], acExcelTemplate[65], acExcelText[17],
//       acExcelCellRef 4 x [7], eRecordType, eGridPattern, eUnits, dVelocity (double),
//       acMaterial[32], lColumns, lRows, dReference, dMinimum          (fixed part: 284 bytes)
//   284 int32 n, then n user fields: lSize 40, eType, acName[17], acCellRef[7], int32 k (<= 20),
//       k items of 17 bytes
//       int32 m (<= 5000), then m points of 48 bytes: lSize 48, acName[21], acCellRef[7],
//       dReference, dMinimum

#include <cstdint>
#include <vector>

constexpr std::int32_t TEMPLATE_DATA_SIZE = 300;
constexpr std::int32_t TEMPLATE_FILE_VERSION = 1;
constexpr std::int32_t TEMPLATE_USERFIELD_SIZE = 40;
constexpr std::int32_t TEMPLATE_MPOINT_SIZE = 48;
constexpr std::size_t TEMPLATE_FILE_FIXED_PART = 284;
constexpr std::int32_t TEMPLATE_MAX_LIST_ITEMS = 20;
constexpr std::int32_t TEMPLATE_MAX_MPOINTS = 5000;
constexpr std::int32_t TEMPLATE_MAX_USERFIELDS = 20;  // the editor's limit; files have none

constexpr std::size_t TEMPLATE_NAME_LEN = 21;
constexpr std::size_t TEMPLATE_DESCRIPTION_LEN = 65;
constexpr std::size_t TEMPLATE_EXCEL_TEMPLATE_LEN = 65;
constexpr std::size_t TEMPLATE_EXCEL_TEXT_LEN = 17;
constexpr std::size_t TEMPLATE_CELLREF_LEN = 7;
constexpr std::size_t TEMPLATE_EXCEL_CELLREFS = 4;
constexpr std::size_t TEMPLATE_MATERIAL_LEN = 32;
constexpr std::size_t TEMPLATE_USERFIELD_NAME_LEN = 17;
constexpr std::size_t TEMPLATE_LIST_ITEM_LEN = 17;
constexpr std::size_t TEMPLATE_MPOINT_NAME_LEN = 21;

// One allowed value of a List user field.
struct TemplateListItem {
    char acText[TEMPLATE_LIST_ITEM_LEN] = {};
};

struct TemplateUserField {
    std::int32_t lSize = TEMPLATE_USERFIELD_SIZE;
    std::int32_t eType = 0;  // UserFieldTypeEnum
    char acName[TEMPLATE_USERFIELD_NAME_LEN] = {};
    char acCellRef[TEMPLATE_CELLREF_LEN] = {};
    std::int32_t lNumItems = 0;
    std::vector<TemplateListItem> hItems;
};

struct TemplateMPoint {
    std::int32_t lSize = TEMPLATE_MPOINT_SIZE;
    char acName[TEMPLATE_MPOINT_NAME_LEN] = {};
    char acCellRef[TEMPLATE_CELLREF_LEN] = {};
    double dReference = 0;
    double dMinimum = 0;
};

struct TemplateData {
    std::int32_t lSize = TEMPLATE_DATA_SIZE;
    std::int32_t lVersion = TEMPLATE_FILE_VERSION;
    std::uint32_t tCreated = 0;  // seconds from 1900-01-01
    char acName[TEMPLATE_NAME_LEN] = {};
    char acDescription[TEMPLATE_DESCRIPTION_LEN] = {};
    char acExcelTemplate[TEMPLATE_EXCEL_TEMPLATE_LEN] = {};
    char acExcelText[TEMPLATE_EXCEL_TEXT_LEN] = {};
    char acExcelCellRef[TEMPLATE_EXCEL_CELLREFS][TEMPLATE_CELLREF_LEN] = {};
    std::int32_t eRecordType = 0;   // RecordTypeEnum: Linear or Grid 2D
    std::int32_t eGridPattern = 0;  // GridTypeEnum
    std::int32_t eUnits = 0;        // UnitsModeEnum
    double dVelocity = 0;           // m/s, or in/us when eUnits is imperial
    char acMaterial[TEMPLATE_MATERIAL_LEN] = {};
    std::int32_t lColumns = 0;
    std::int32_t lRows = 0;
    double dReference = 0;
    double dMinimum = 0;
    std::int32_t lNumUserFields = 0;
    std::vector<TemplateUserField> hUserFields;
    std::int32_t lNumMPoints = 0;
    std::vector<TemplateMPoint> hMPoints;
};

// Templates folder + "/" + name + ".dat". The name is the user's and may hold anything, so it
// is reduced to a plain file name first (separators become '_', no folder part, no hidden or
// special name); an empty result when nothing usable remains. A module-level buffer, valid until
// the next call.
const char *TEMPLATEFILE_GetFullFilenamePathAndExtension(const char *name);

// Writes the template through a temporary file, so a failed save keeps the previous file. Sets
// lVersion and lSize in *t. 0; 13 for a null template; 25 the file cannot be created; 24 it
// cannot be written.
int TEMPLATEFILE_SaveToFile(TemplateData *t, const char *path);
// Reads a template file; *t is replaced only on success. 0; 13 null template; 25 not opened;
// 23 fixed part short; 18 version not 1; 19 size not 300; 1 a user field or point with a wrong
// size word, or a file that ends inside a user field or a point.
int TEMPLATEFILE_ReadFromFile(TemplateData *t, const char *path);
// The same from bytes in memory (what the file reader uses; also for fuzzing).
int TEMPLATEFILE_ReadFromBytes(TemplateData *t, const std::uint8_t *data, std::size_t size);
// The file image of a template (what the writer writes).
std::vector<std::uint8_t> TEMPLATEFILE_Encode(const TemplateData &t);
