#include "data/Comments.h"

#include "data/AppLog.h"
#include "data/AppSettings.h"
#include "data/ListFile.h"
#include "data/TsrError.h"
#include "platform/ByteIO.h"

#include <memory>
#include <string>

const CommentItem aDefaultCommentsList[] = {
    {0, 0, "Surface Corrosion"}, {1, 0, "Light Pitting"},   {2, 0, "Deep Pitting"},
    {3, 0, "Delamination"},      {4, 0, "Heavy Corrosion"}, {5, 0, "Holes"},
    {6, 0, "Coatings Missing"},  {7, 0, "Plated (repaired)"}, {0, 0, ""},
};

namespace {

std::unique_ptr<CommentList> gComments;
char gListPath[APPSETTINGS_PATH_LEN];

CommentItem decode(const std::uint8_t *bytes)
{
    platform::ByteReader in(bytes, COMMENT_ITEM_SIZE);
    CommentItem c;
    c.lNumber = in.i32();
    c.lSelected = in.i32();
    in.text(c.acText);
    return c;
}

int initFailed(const char *text)
{
    LogPrintf("%s", text);
    return TSR_ERR_FAILED;
}

} // namespace

const char *COMMENTS_GetListFilePath()
{
    const std::string path = std::string(APPSETTINGS_GetLocalAppDataPath()) + "/commentlist.dat";
    platform::copyText(gListPath, path.c_str());
    return gListPath;
}

int COMMENTS_Init()
{
    gComments = std::make_unique<CommentList>();
    if (COMMENTS_LoadCommentList() == TSR_ERR_NONE) return TSR_ERR_NONE;
    COMMENTS_CreateDefaultList();
    COMMENTS_SaveCommentList();
    if (COMMENTS_LoadCommentList() == TSR_ERR_NONE) return TSR_ERR_NONE;
    return initFailed("COMMENTS_Init Failed to Save/Load List!");
}

void COMMENTS_Destroy() { gComments.reset(); }

CommentList *COMMENTS_GetList() { return gComments.get(); }

int COMMENTS_CreateDefaultList() { return COMMENTS_CreateDefaultList(gComments.get()); }

int COMMENTS_CreateDefaultList(CommentList *list)
{
    if (!list) return TSR_ERR_INVALID_OBJECT;
    list->clear();
    for (const CommentItem *c = aDefaultCommentsList; c->acText[0]; ++c) list->push_back(*c);
    return TSR_ERR_NONE;
}

int COMMENTS_LoadCommentList() { return COMMENTS_ReadListFile(COMMENTS_GetListFilePath()); }
int COMMENTS_SaveCommentList() { return COMMENTS_WriteListFile(COMMENTS_GetListFilePath()); }
int COMMENTS_LoadCommentListFromFile(const char *path) { return COMMENTS_ReadListFile(path); }
int COMMENTS_SaveCommentListToFile(const char *path) { return COMMENTS_WriteListFile(path); }

int COMMENTS_ReadListFile(const char *path) { return COMMENTS_ReadListFile(gComments.get(), path); }

int COMMENTS_ReadListFile(CommentList *list, const char *path)
{
    if (!list) return TSR_ERR_INVALID_OBJECT;
    CommentList read;
    const int status = LISTFILE_Read(path, COMMENT_ITEM_SIZE, 0,
                                     [&](const std::uint8_t *bytes) { read.push_back(decode(bytes)); });
    if (status == TSR_ERR_NONE) *list = std::move(read);
    return status;
}

int COMMENTS_WriteListFile(const char *path) { return COMMENTS_WriteListFile(gComments.get(), path); }

int COMMENTS_WriteListFile(const CommentList *list, const char *path)
{
    if (!list) return TSR_ERR_INVALID_OBJECT;
    std::vector<std::uint8_t> items;
    platform::ByteWriter w(items);
    for (const CommentItem &c : *list) {
        w.i32(c.lNumber);
        w.i32(c.lSelected);
        w.text(c.acText);
    }
    return LISTFILE_Write(path, COMMENT_ITEM_SIZE, items);
}
