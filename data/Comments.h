#pragma once
// The comment list: short texts the inspector attaches to readings; the gauge shows them by
// number. One live list, loaded at start-up from commentlist.dat in the application-data folder
// (replaced by the defaults when that file is missing or bad), edited by the comment editor and
// sent to the gauges as it stands. Main thread only.
//
// List file: int32 12, int32 33, int32 1, then 33-byte items to the end of the file:
//   0 int32 number, 4 int32 selected, 8 char[25] text.

#include <cstdint>
#include <vector>

constexpr std::int32_t COMMENT_ITEM_SIZE = 33;
constexpr std::size_t COMMENT_TEXT_LEN = 25;  // at most 24 characters and the zero

struct CommentItem {
    std::int32_t lNumber = 0;
    std::int32_t lSelected = 0;  // the comment picker's mark while it runs
    char acText[COMMENT_TEXT_LEN] = {};
};

using CommentList = std::vector<CommentItem>;

// The defaults, ending with an entry whose text is empty.
extern const CommentItem aDefaultCommentsList[];

// Start-up: a new live list, loaded from commentlist.dat; when that fails the defaults are
// written to the file and loaded. 0; 13 when there is no list; 1 when neither worked (logged).
int COMMENTS_Init();
void COMMENTS_Destroy();
// The live list; null before COMMENTS_Init and after COMMENTS_Destroy.
CommentList *COMMENTS_GetList();
// Replaces the live list's contents with the defaults. 0, or 13 without a list.
int COMMENTS_CreateDefaultList();
int COMMENTS_LoadCommentList();
int COMMENTS_SaveCommentList();
int COMMENTS_LoadCommentListFromFile(const char *path);
int COMMENTS_SaveCommentListToFile(const char *path);
// Reads a list file into the live list. 0 at least one item; 1 wrong header or no item; 23
// header short; 25 not opened; 13 without a list. On any failure the live list keeps what it
// held (a wrong file chosen by the user must not wipe the comments).
int COMMENTS_ReadListFile(const char *path);
// Writes the live list through a temporary file. 0; 24 not written; 25 not created; 13 without
// a list.
int COMMENTS_WriteListFile(const char *path);
// The same on a given list, such as the comment editor's copy; the live list is not touched.
int COMMENTS_CreateDefaultList(CommentList *list);
int COMMENTS_ReadListFile(CommentList *list, const char *path);
int COMMENTS_WriteListFile(const CommentList *list, const char *path);
// Full path of commentlist.dat.
const char *COMMENTS_GetListFilePath();
