// The comment and material list files (commentlist.dat, materiallist.dat, and the lists the user
// loads from anywhere) under arbitrary bytes. Byte 0 picks the list (bit 0: material list); the
// rest is the file. Checks, besides the sanitizers: a list that was read has terminated texts,
// the material list keeps its limit, and a refused file leaves the list as it was.

#include "data/Comments.h"
#include "data/MaterialList.h"
#include "data/TsrError.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>
#include <span>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_list_files: %s\n", what);
    std::abort();
}

bool sameComments(const CommentList &a, const CommentList &b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].lNumber != b[i].lNumber || a[i].lSelected != b[i].lSelected ||
            std::strcmp(a[i].acText, b[i].acText) != 0)
            return false;
    return true;
}

bool sameMaterials(const MaterialList &a, const MaterialList &b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].lIndex != b[i].lIndex || std::memcmp(&a[i].fVelocity, &b[i].fVelocity, sizeof(float)) != 0 ||
            std::strcmp(a[i].acName, b[i].acName) != 0)
            return false;
    return true;
}

void comments(const std::string &path)
{
    COMMENTS_CreateDefaultList();
    const CommentList before = *COMMENTS_GetList();
    if (COMMENTS_ReadListFile(path.c_str()) != TSR_ERR_NONE) {
        if (!sameComments(*COMMENTS_GetList(), before)) fail("a refused comment file changed the list");
        return;
    }
    const CommentList read = *COMMENTS_GetList();
    for (const CommentItem &c : read)
        if (strnlen(c.acText, sizeof c.acText) == sizeof c.acText) fail("comment text not terminated");
}

void materials(const std::string &path)
{
    MaterialList list;
    MATERIALLIST_CreateDefaultList(&list);
    const MaterialList before = list;
    if (MATERIALLIST_ReadListFile(&list, path.c_str()) != TSR_ERR_NONE) {
        if (!sameMaterials(list, before)) fail("a refused material file changed the list");
        return;
    }
    if (list.size() > MATERIALLIST_MAX_ITEMS) fail("material list over its limit");
    for (const MaterialVelocityItem &m : list)
        if (strnlen(m.acName, sizeof m.acName) == sizeof m.acName) fail("material name not terminated");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::init();
    if (COMMENTS_Init() != TSR_ERR_NONE) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) return 0;
    static const std::string path = fuzzsupport::appDataFile("input.dat");
    fuzzsupport::writeFile(path, std::span(data + 1, size - 1));
    if (data[0] & 1)
        materials(path);
    else
        comments(path);
    return 0;
}
