/*
 * Checks the fixed text tables and their lookups. Each table must hold exactly its expected texts
 * followed by a null slot, and entries must sit at the positions named by their enum values.
 * TEXT_Get must return the neutral text for any index outside a table's real entries, whatever the
 * index's integer type. The row helper turns each array into a TableCase so that one loop can
 * check every table. TEXT_LockedState is checked on its own because it maps several states to one
 * text.
 */
#include "data/TextStrings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// One row per text table: its name, its entries as the table holds them (up to the null entry,
// which must sit in the table's last slot) and the texts expected there.
struct TableCase {
    const char *name;
    // Holds every slot but the last, so the null slot is never compared as a text.
    std::vector<const char *> entries;
    // Records whether the last slot is null; the first test checks it.
    bool nullTerminated;
    std::vector<std::string> expected;
};

template <std::size_t N> TableCase row(const char *name, const char *const (&table)[N],
                                       std::vector<std::string> expected)
{
    // N is the array's full length, null slot included. For the two-text Units table N is 3, so
    // entries holds slots 0 and 1 and slot 2 is tested for null.
    return {name, std::vector<const char *>(table, table + N - 1), table[N - 1] == nullptr,
            std::move(expected)};
}

std::vector<TableCase> allTables()
{
    return {
        row("GaugeType", apcTEXT_GaugeType,
            {"--", "NERIT-A", "ZEL-VOSK", "KIRSO-A", "ZEL-VARN", "ZELTA", "ZEL-ORBI", "DRAV-MO",
             "DRAV-PIK", "NERIT-B", "ZEL-QUAT", "LUNTA-B", "ZELDRA", "WENZO-A", "ZELMO", "ZELPIK"}),
        row("GaugeTypeName", apcTEXT_GaugeTypeName,
            {"--", "NERIT", "ZEL-VOSK", "KIRSO-A", "ZEL-VARN", "Vorlane Alto", "Vorlane Orbi",
             "Submersa", "DRAV-PIK", "NERIT", "Vorlane Quat", "LUNTA", "SONDA", "Floodra",
             "Submersa", "ZEL-TOR"}),
        row("ProbeType", apcTEXT_ProbeType,
            {"---", "PX-01", "PX-02", "PX-03", "PX-04", "PX-05", "PX-06", "PX-07", "PX-08",
             "PX-09", "PX-10", "PX-11", "PX-12", "PX-13", "PX-14", "PX-15", "PX-16"}),
        row("ProbeStatus", apcTEXT_ProbeStatus, {"Zero Probe", "Probe Fault", "No Probe"}),
        row("MeasureMode", apcTEXT_MeasureMode,
            {"-", "Single Echo", "Echo-Echo", "Multiple Echo", "Auto SE/EE/ME"}),
        row("MeasureModeShort", apcTEXT_MeasureModeShort, {"--", "SE", "EE", "ME", "AU"}),
        row("Units", apcTEXT_Units, {"mm", "Inch"}),
        row("UnitsShort", apcTEXT_UnitsShort, {"mm", "in"}),
        row("ResolutionMode", apcTEXT_ResolutionMode, {"Low", "Med", "High"}),
        row("Layerpass", apcTEXT_Layerpass, {"", "Layerpass"}),
        row("LayerpassOnOff", apcTEXT_LayerpassOnOff, {"Off", "On"}),
        row("MPointType", apcTEXT_MPointType, {"Normal", "Radial"}),
        row("ValueType", apcTEXT_ValueType, {"--", "Valid", "Obstructed", "No reading"}),
        row("ValueTypeShort", apcTEXT_ValueTypeShort, {"--", "Val", "Obs", "NoR"}),
        row("MPointSource", apcTEXT_MPointSource, {"Spot Thickness", "B-Scan"}),
        row("LogSource", apcTEXT_LogSource, {"Gauge", "Tessara", "Cursors"}),
        row("GroupProtect", apcTEXT_GroupProtect, {"Open", "Uploaded", "Protected"}),
        row("LockedState", apcTEXT_LockedState, {"Open", "Protected"}),
        row("GridType", apcTEXT_GridType,
            {"RD,RD", "LD,LD", "RU,RU", "LU,LU", "DR,DR", "DL,DL", "UR,UR", "UL,UL", "RD,LD",
             "LD,RD", "RU,LU", "LU,RU", "UR,DR", "UL,DL", "DR,UR", "DL,UL"}),
        row("GridTypeLong", apcTEXT_GridTypeLong,
            {"Right Down, Right Down", "Left Down, Left Down", "Right Up, Right Up",
             "Left Up, Left Up", "Down Right, Down Right", "Down Left, Down Left",
             "Up Right, Up Right", "Up Left, Up Left", "Right Down, Left Down",
             "Left Down, Right Down", "Right Up, Left Up", "Left Up, Right Up",
             "Up Right, Down Right", "Up Left, Down Left", "Down Right, Up Right",
             "Down Left, Up Left"}),
        row("RecordType", apcTEXT_RecordType, {"--", "Linear", "Grid 2D", "Template", "Multipoint"}),
        row("RectifyMode", apcTEXT_RectifyMode, {"---", "RF", "FW", "+HW", "-HW"}),
        row("UserFieldType", apcTEXT_UserFieldType,
            {"Text", "Numeric", "Date DMY", "Date MDY", "List", "Yes/No"}),
        row("ManualGainCtrl", apcTEXT_ManualGainCtrl, {"Gain", "Auto"}),
    };
}

TEST(TextTables, EveryTableHoldsItsTextsAndEndsWithNull)
{
    for (const TableCase &t : allTables()) {
        SCOPED_TRACE(t.name);
        EXPECT_TRUE(t.nullTerminated);
        // Equal sizes together with a null last slot mean each table holds exactly its expected
        // texts plus one.
        ASSERT_EQ(t.entries.size(), t.expected.size());
        for (std::size_t i = 0; i < t.expected.size(); ++i) {
            // Checked first because building a std::string from a null pointer is undefined.
            ASSERT_NE(t.entries[i], nullptr) << i;
            EXPECT_EQ(std::string(t.entries[i]), t.expected[i]) << i;
        }
    }
}

TEST(TextTables, TablesFollowTheirEnumValues)
{
    // Each enum value used as an index must land on its text, so the tables and the enums stay in
    // the same order.
    EXPECT_STREQ(apcTEXT_GaugeType[GAUGE_TYPE_ZELMO], "ZELMO");
    EXPECT_STREQ(apcTEXT_GaugeTypeName[GAUGE_TYPE_ZELDRA], "SONDA");
    EXPECT_STREQ(apcTEXT_ProbeType[PROBE_TYPE_PX16], "PX-16");
    EXPECT_STREQ(apcTEXT_ProbeStatus[PROBE_STATUS_NO_PROBE], "No Probe");
    EXPECT_STREQ(apcTEXT_MeasureModeShort[MEASURE_MODE_AUTO], "AU");
    EXPECT_STREQ(apcTEXT_GridType[GRID_DL_UL], "DL,UL");
    EXPECT_STREQ(apcTEXT_RecordType[RECORD_TYPE_MULTIPOINT], "Multipoint");
    EXPECT_STREQ(apcTEXT_RectifyMode[RECTIFY_NEGATIVE_HALF], "-HW");
    EXPECT_STREQ(apcTEXT_UserFieldType[USER_FIELD_YES_NO], "Yes/No");
    EXPECT_STREQ(apcTEXT_ManualGainCtrl[TEXT_MANUAL_GAIN_LABEL], "Gain");
    EXPECT_STREQ(apcTEXT_ManualGainCtrl[TEXT_MANUAL_GAIN_AUTO], "Auto");
}

TEST(TextTables, SingleTextsAndAppName)
{
    EXPECT_STREQ(pcTEXT_Yes, "Yes");
    EXPECT_STREQ(pcTEXT_No, "No");
    EXPECT_STREQ(pcTEXT_Non, "Non");
    EXPECT_STREQ(TEXT_GetAppName(), "Tessara");
}

TEST(TextLookup, InRangeGivesTheEntry)
{
    // TEXT_Get takes indexes of several integer and enum types.
    EXPECT_STREQ(TEXT_Get(apcTEXT_Units, 1), "Inch");
    EXPECT_STREQ(TEXT_Get(apcTEXT_Layerpass, LAYERPASS_OFF), "");
    EXPECT_STREQ(TEXT_Get(apcTEXT_GaugeTypeName, std::uint8_t{15}), "ZEL-TOR");
    EXPECT_STREQ(TEXT_Get(apcTEXT_ProbeStatus, 2u), "No Probe");
    EXPECT_STREQ(TEXT_Get(apcTEXT_MeasureMode, MEASURE_MODE_SE), "Single Echo");
}

TEST(TextLookup, OutOfRangeGivesTheNeutralText)
{
    EXPECT_STREQ(pcTEXT_Unknown, "?");
    // The null slot itself is not a text.
    EXPECT_STREQ(TEXT_Get(apcTEXT_Units, 2), "?");
    // Indexes of every sign and width are refused: -1, 255 on a three-text table, int8 -1,
    // INT32_MIN and UINT64_MAX all give "?". Neither a negative value nor a too-wide one may wrap
    // into range.
    EXPECT_STREQ(TEXT_Get(apcTEXT_Units, -1), "?");
    EXPECT_STREQ(TEXT_Get(apcTEXT_ProbeStatus, std::uint8_t{255}), "?");
    EXPECT_STREQ(TEXT_Get(apcTEXT_GaugeTypeName, std::int8_t{-1}), "?");
    EXPECT_STREQ(TEXT_Get(apcTEXT_MeasureModeShort, INT32_MIN), "?");
    EXPECT_STREQ(TEXT_Get(apcTEXT_RecordType, UINT64_MAX), "?");
    // ValueTypeShort holds four texts, so 4 is its null slot.
    EXPECT_STREQ(TEXT_Get(apcTEXT_ValueTypeShort, 4), "?");
}

TEST(TextLookup, LockedStateIsProtectedOnlyForState2)
{
    // Only GROUP_PROTECTED gives "Protected"; uploaded, unknown and negative states all read as
    // "Open".
    EXPECT_STREQ(TEXT_LockedState(GROUP_OPEN), "Open");
    EXPECT_STREQ(TEXT_LockedState(GROUP_UPLOADED), "Open");
    EXPECT_STREQ(TEXT_LockedState(GROUP_PROTECTED), "Protected");
    EXPECT_STREQ(TEXT_LockedState(99), "Open");
    EXPECT_STREQ(TEXT_LockedState(-2), "Open");
}

} // namespace
