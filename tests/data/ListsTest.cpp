// The comment and material lists: first start writes the defaults, the file layout, the limits,
// partial and foreign files, and a wrong file that must not wipe the list held.

#include "data/AppSettings.h"
#include "data/Comments.h"
#include "data/MaterialList.h"
#include "data/TsrError.h"
#include "platform/ByteIO.h"
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>
#include <string>

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

std::string header(std::int32_t itemSize)
{
    std::vector<std::uint8_t> b;
    platform::ByteWriter w(b);
    w.i32(12);
    w.i32(itemSize);
    w.i32(1);
    return {b.begin(), b.end()};
}

std::string commentBytes(std::int32_t number, const char *text)
{
    std::vector<std::uint8_t> b;
    platform::ByteWriter w(b);
    w.i32(number);
    w.i32(0);
    w.text(text, COMMENT_TEXT_LEN);
    return {b.begin(), b.end()};
}

std::string materialBytes(std::int32_t index, float velocity, const char *name)
{
    std::vector<std::uint8_t> b;
    platform::ByteWriter w(b);
    w.i32(index);
    w.f32(velocity);
    w.text(name, MATERIAL_NAME_LEN);
    return {b.begin(), b.end()};
}

std::string userFile(const char *name) { return testsupport::TempHome() + "/" + name; }

class Lists : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(APPSETTINGS_Init(), TSR_ERR_NONE);
        QFile::remove(COMMENTS_GetListFilePath());
        QFile::remove(MATERIALLIST_GetListFilePath());
    }
    void TearDown() override
    {
        COMMENTS_Destroy();
        MATERIALLIST_Destroy();
    }
};

TEST_F(Lists, FirstStartWritesAndLoadsTheDefaults)
{
    ASSERT_EQ(COMMENTS_Init(), TSR_ERR_NONE);
    ASSERT_EQ(MATERIALLIST_Init(), TSR_ERR_NONE);
    ASSERT_EQ(COMMENTS_GetList()->size(), 8u);
    EXPECT_STREQ((*COMMENTS_GetList())[0].acText, "Surface Corrosion");
    EXPECT_STREQ((*COMMENTS_GetList())[7].acText, "Plated (repaired)");
    EXPECT_EQ((*COMMENTS_GetList())[7].lNumber, 7);
    ASSERT_EQ(MATERIALLIST_GetList()->size(), 25u);
    EXPECT_STREQ((*MATERIALLIST_GetList())[24].acName, "Phosphor Bronze");
    EXPECT_EQ((*MATERIALLIST_GetList())[24].fVelocity, 3530.0f);
    EXPECT_EQ((*MATERIALLIST_GetList())[24].lIndex, 24);

    const std::string comments = ReadFile(COMMENTS_GetListFilePath());
    ASSERT_EQ(comments.size(), 12u + 8 * 33);
    EXPECT_EQ(comments.substr(0, 12), header(33));
    EXPECT_EQ(comments.substr(12, 33), commentBytes(0, "Surface Corrosion"));
    const std::string materials = ReadFile(MATERIALLIST_GetListFilePath());
    ASSERT_EQ(materials.size(), 12u + 25 * 40);
    EXPECT_EQ(materials.substr(0, 12), header(40));
    EXPECT_EQ(materials.substr(12, 40), materialBytes(0, 5920, "Mild Steel"));
}

// Files in the data folder that are not good lists are replaced by the defaults at start-up.
TEST_F(Lists, BadFilesAtStartUpGiveTheDefaults)
{
    for (const std::string &bad : {header(40), header(33) + std::string(5, 'x'), std::string("junk")}) {
        ASSERT_TRUE(WriteFile(MATERIALLIST_GetListFilePath(), bad));
        ASSERT_EQ(MATERIALLIST_Init(), TSR_ERR_NONE);
        EXPECT_EQ(MATERIALLIST_GetList()->size(), 25u);
        EXPECT_EQ(ReadFile(MATERIALLIST_GetListFilePath()).size(), 12u + 25 * 40);
    }
}

TEST_F(Lists, MaterialListsStopAtFifty)
{
    std::string file = header(40);
    for (int i = 0; i < 60; ++i) file += materialBytes(i, 5000.0f + static_cast<float>(i), ("M" + std::to_string(i)).c_str());
    ASSERT_TRUE(WriteFile(MATERIALLIST_GetListFilePath(), file));
    ASSERT_EQ(MATERIALLIST_Init(), TSR_ERR_NONE);
    ASSERT_EQ(MATERIALLIST_GetList()->size(), 50u);
    EXPECT_STREQ(MATERIALLIST_GetList()->back().acName, "M49");

    MaterialList sixty(60);
    ASSERT_EQ(MATERIALLIST_WriteListFile(&sixty, userFile("sixty.dat").c_str()), TSR_ERR_NONE);
    EXPECT_EQ(ReadFile(userFile("sixty.dat")).size(), 12u + 50 * 40);
}

TEST_F(Lists, CommentFilesHaveNoLimitAndIgnoreAPartialTail)
{
    ASSERT_EQ(COMMENTS_Init(), TSR_ERR_NONE);
    std::string nine = header(33);
    for (int i = 0; i < 9; ++i) nine += commentBytes(i, ("C" + std::to_string(i)).c_str());
    ASSERT_TRUE(WriteFile(userFile("nine.dat"), nine));
    ASSERT_EQ(COMMENTS_LoadCommentListFromFile(userFile("nine.dat").c_str()), TSR_ERR_NONE);
    EXPECT_EQ(COMMENTS_GetList()->size(), 9u);

    ASSERT_TRUE(WriteFile(userFile("tail.dat"), header(33) + commentBytes(3, "Weld") + std::string(20, 'z')));
    ASSERT_EQ(COMMENTS_LoadCommentListFromFile(userFile("tail.dat").c_str()), TSR_ERR_NONE);
    ASSERT_EQ(COMMENTS_GetList()->size(), 1u);
    EXPECT_EQ((*COMMENTS_GetList())[0].lNumber, 3);
    EXPECT_STREQ((*COMMENTS_GetList())[0].acText, "Weld");
}

// A text stored without its terminator is cut at its field.
TEST_F(Lists, UnterminatedTextsStayInTheirFields)
{
    ASSERT_EQ(MATERIALLIST_Init(), TSR_ERR_NONE);
    std::string item = materialBytes(0, 5920, "");
    std::memset(item.data() + 8, 'A', 32);
    ASSERT_TRUE(WriteFile(userFile("long.dat"), header(40) + item));
    MaterialList list;
    ASSERT_EQ(MATERIALLIST_LoadMaterialListFromFile(&list, userFile("long.dat").c_str()), TSR_ERR_NONE);
    EXPECT_EQ(std::strlen(list[0].acName), 31u);
}

// A user choosing the wrong file gets an error and keeps the list held.
TEST_F(Lists, AFailedLoadKeepsTheListHeld)
{
    ASSERT_EQ(COMMENTS_Init(), TSR_ERR_NONE);
    ASSERT_TRUE(WriteFile(userFile("materials.dat"), header(40) + materialBytes(0, 5920, "Steel")));
    ASSERT_TRUE(WriteFile(userFile("short.dat"), std::string(8, '\0')));
    ASSERT_TRUE(WriteFile(userFile("empty.dat"), header(33)));
    const struct {
        const char *file;
        int expected;
    } cases[] = {
        {"materials.dat", TSR_ERR_FAILED},
        {"short.dat", TSR_ERR_FREAD},
        {"empty.dat", TSR_ERR_FAILED},
        {"missing.dat", TSR_ERR_FOPEN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(COMMENTS_LoadCommentListFromFile(userFile(c.file).c_str()), c.expected);
        ASSERT_EQ(COMMENTS_GetList()->size(), 8u);
        EXPECT_STREQ((*COMMENTS_GetList())[1].acText, "Light Pitting");
    }
    MaterialList held;
    MATERIALLIST_CreateDefaultList(&held);
    EXPECT_EQ(MATERIALLIST_LoadMaterialListFromFile(&held, userFile("empty.dat").c_str()), TSR_ERR_FAILED);
    EXPECT_EQ(held.size(), 25u);
}

TEST_F(Lists, WithoutAListNothingHappens)
{
    EXPECT_EQ(COMMENTS_GetList(), nullptr);
    EXPECT_EQ(COMMENTS_CreateDefaultList(), TSR_ERR_INVALID_OBJECT);
    EXPECT_EQ(COMMENTS_ReadListFile(userFile("x.dat").c_str()), TSR_ERR_INVALID_OBJECT);
    EXPECT_EQ(COMMENTS_WriteListFile(userFile("x.dat").c_str()), TSR_ERR_INVALID_OBJECT);
    EXPECT_EQ(MATERIALLIST_CreateDefaultList(nullptr), TSR_ERR_INVALID_OBJECT);
    EXPECT_EQ(MATERIALLIST_ReadListFile(nullptr, userFile("x.dat").c_str()), TSR_ERR_INVALID_OBJECT);
    EXPECT_EQ(MATERIALLIST_WriteListFile(nullptr, userFile("x.dat").c_str()), TSR_ERR_INVALID_OBJECT);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(userFile("x.dat"))));
}

TEST_F(Lists, ReplacingWithAnEmptyListSavesAHeaderOnly)
{
    ASSERT_EQ(MATERIALLIST_Init(), TSR_ERR_NONE);
    MaterialList empty;
    ASSERT_EQ(MATERIALLIST_ReplaceList(&empty), TSR_ERR_NONE);
    ASSERT_NE(MATERIALLIST_GetList(), nullptr);
    EXPECT_TRUE(MATERIALLIST_GetList()->empty());
    ASSERT_EQ(MATERIALLIST_SaveMaterialList(), TSR_ERR_NONE);
    EXPECT_EQ(ReadFile(MATERIALLIST_GetListFilePath()), header(40));
    EXPECT_EQ(MATERIALLIST_ReplaceList(nullptr), TSR_ERR_FAILED);
    EXPECT_EQ(MATERIALLIST_GetList(), nullptr);
}

TEST_F(Lists, AFailedSaveKeepsThePreviousFile)
{
    ASSERT_EQ(COMMENTS_Init(), TSR_ERR_NONE);
    const std::string before = ReadFile(COMMENTS_GetListFilePath());
    COMMENTS_GetList()->clear();
    EXPECT_EQ(COMMENTS_SaveCommentListToFile((testsupport::TempHome() + "/no/such/dir/c.dat").c_str()), TSR_ERR_FOPEN);
    EXPECT_EQ(ReadFile(COMMENTS_GetListFilePath()), before);
}

} // namespace
