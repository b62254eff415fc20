#include "data/MaterialList.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/ListFile.h"
#include "data/TsrError.h"
#include "platform/ByteIO.h"

#include <algorithm>
#include <memory>
#include <string>

const MaterialVelocityItem aDefaultMaterialList[] = {
    {0, 5920, "Mild Steel"},
    {1, 5870, "Tool Steel"},
    {2, 5660, "Stainless Steel 302"},
    {3, 5790, "Stainless Steel 347"},
    {4, 5715, "Stainless Steel 314"},
    {5, 5750, "Stainless Steel 316"},
    {6, 5750, "F51 Duplex Steel"},
    {7, 5920, "Core Ten Steel"},
    {8, 6385, "Aluminium (alloyed)"},
    {9, 6320, "Aluminium (2014)"},
    {10, 6370, "Aluminium (2014 T4)"},
    {11, 6500, "Aluminium (2117 T4)"},
    {12, 3320, "Tin"},
    {13, 6230, "Titanium"},
    {14, 6660, "Tungsten Carbide"},
    {15, 4600, "Grey Cast Iron"},
    {16, 4400, "Brass (CuZn40)"},
    {17, 4330, "Brass (Naval)"},
    {18, 4700, "Brass (CuZn30)"},
    {19, 5000, "Copper"},
    {20, 5700, "Inconel"},
    {21, 2150, "Lead"},
    {22, 5400, "Monel"},
    {23, 5630, "Nickel"},
    {24, 3530, "Phosphor Bronze"},
    {0, 0, ""},
};

namespace {

std::unique_ptr<MaterialList> gMaterials;
char gListPath[APPSETTINGS_PATH_LEN];

MaterialVelocityItem decode(const std::uint8_t *bytes)
{
    platform::ByteReader in(bytes, MATERIAL_ITEM_SIZE);
    MaterialVelocityItem m;
    m.lIndex = in.i32();
    m.fVelocity = in.f32();
    in.text(m.acName);
    return m;
}

} // namespace

const char *MATERIALLIST_GetListFilePath()
{
    const std::string path = std::string(APPSETTINGS_GetLocalAppDataPath()) + "/materiallist.dat";
    platform::copyText(gListPath, path.c_str());
    return gListPath;
}

int MATERIALLIST_Init()
{
    gMaterials = std::make_unique<MaterialList>();
    if (MATERIALLIST_LoadMaterialList(gMaterials.get()) == TSR_ERR_NONE) return TSR_ERR_NONE;
    MATERIALLIST_CreateDefaultList(gMaterials.get());
    MATERIALLIST_SaveMaterialList();
    if (MATERIALLIST_LoadMaterialList(gMaterials.get()) == TSR_ERR_NONE) return TSR_ERR_NONE;
    LogPrintf("MATERIALLIST_Init Failed to Save/Load List!");
    return TSR_ERR_FAILED;
}

void MATERIALLIST_Destroy() { gMaterials.reset(); }

MaterialList *MATERIALLIST_GetList() { return gMaterials.get(); }

int MATERIALLIST_CreateDefaultList(MaterialList *list)
{
    if (!list) return TSR_ERR_INVALID_OBJECT;
    list->clear();
    for (const MaterialVelocityItem *m = aDefaultMaterialList; m->acName[0] && list->size() < MATERIALLIST_MAX_ITEMS; ++m)
        list->push_back(*m);
    return TSR_ERR_NONE;
}

int MATERIALLIST_LoadMaterialList(MaterialList *list)
{
    return MATERIALLIST_ReadListFile(list, MATERIALLIST_GetListFilePath());
}

int MATERIALLIST_SaveMaterialList()
{
    return MATERIALLIST_WriteListFile(gMaterials.get(), MATERIALLIST_GetListFilePath());
}

int MATERIALLIST_ReplaceList(const MaterialList *newList)
{
    gMaterials.reset();
    if (!newList) return TSR_ERR_FAILED;
    gMaterials = std::make_unique<MaterialList>(*newList);
    return TSR_ERR_NONE;
}

int MATERIALLIST_LoadMaterialListFromFile(MaterialList *list, const char *path)
{
    return MATERIALLIST_ReadListFile(list, path);
}

int MATERIALLIST_SaveMaterialListToFile(const MaterialList *list, const char *path)
{
    return MATERIALLIST_WriteListFile(list, path);
}

int MATERIALLIST_ReadListFile(MaterialList *list, const char *path)
{
    if (!list) return TSR_ERR_INVALID_OBJECT;
    MaterialList read;
    const int status = LISTFILE_Read(path, MATERIAL_ITEM_SIZE, MATERIALLIST_MAX_ITEMS,
                                     [&](const std::uint8_t *bytes) { read.push_back(decode(bytes)); });
    if (status == TSR_ERR_NONE) *list = std::move(read);
    return status;
}

int MATERIALLIST_WriteListFile(const MaterialList *list, const char *path)
{
    if (!list) return TSR_ERR_INVALID_OBJECT;
    std::vector<std::uint8_t> items;
    platform::ByteWriter w(items);
    const std::size_t n = std::min(list->size(), MATERIALLIST_MAX_ITEMS);
    for (std::size_t i = 0; i < n; ++i) {
        const MaterialVelocityItem &m = (*list)[i];
        w.i32(m.lIndex);
        w.f32(m.fVelocity);
        w.text(m.acName);
    }
    return LISTFILE_Write(path, MATERIAL_ITEM_SIZE, items);
}
