#pragma once
// The material velocity list: material names with their sound velocities, offered by the
// measurement settings and the template editor and sent to the gauges as their material table.
// One live list, loaded at start-up from materiallist.dat in the application-data folder
// (replaced by the defaults when that file is missing or bad); the editor works on a copy and
// replaces the live list on OK. Main thread only.
//
// List file: int32 12, int32 40, int32 1, then at most 50 items of 40 bytes:
//   0 int32 index, 4 float32 velocity (m/s, or in/us when in 0.039..0.3543), 8 char[32] name.

#include <cstdint>
#include <vector>

constexpr std::int32_t MATERIAL_ITEM_SIZE = 40;
constexpr std::size_t MATERIAL_NAME_LEN = 32;  // at most 31 characters and the zero
constexpr std::size_t MATERIALLIST_MAX_ITEMS = 50;

struct MaterialVelocityItem {
    std::int32_t lIndex = 0;
    float fVelocity = 0;  // the unit is told by the value (CONVERT_GetVelocityUnits)
    char acName[MATERIAL_NAME_LEN] = {};
};

using MaterialList = std::vector<MaterialVelocityItem>;

// The defaults, ending with an entry whose name is empty.
extern const MaterialVelocityItem aDefaultMaterialList[];

// Start-up, as COMMENTS_Init: 0, 13 or 1.
int MATERIALLIST_Init();
void MATERIALLIST_Destroy();
// The live list; null before MATERIALLIST_Init and after MATERIALLIST_Destroy.
MaterialList *MATERIALLIST_GetList();
// Replaces the given list's contents with the defaults. 0, or 13 for no list.
int MATERIALLIST_CreateDefaultList(MaterialList *list);
// Reads materiallist.dat into the given list.
int MATERIALLIST_LoadMaterialList(MaterialList *list);
// Writes the live list to materiallist.dat.
int MATERIALLIST_SaveMaterialList();
// Makes a copy of newList the live list. 0, or 1 for no list to copy (there is then no live
// list).
int MATERIALLIST_ReplaceList(const MaterialList *newList);
int MATERIALLIST_LoadMaterialListFromFile(MaterialList *list, const char *path);
int MATERIALLIST_SaveMaterialListToFile(const MaterialList *list, const char *path);
// As COMMENTS_ReadListFile, item size 40, at most 50 items; on failure the list keeps what it
// held.
int MATERIALLIST_ReadListFile(MaterialList *list, const char *path);
// As COMMENTS_WriteListFile, the first 50 items at most.
int MATERIALLIST_WriteListFile(const MaterialList *list, const char *path);
// Full path of materiallist.dat.
const char *MATERIALLIST_GetListFilePath();
