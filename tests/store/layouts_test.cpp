/*
 * Checks table layouts: parseDescriptor turns a text descriptor, a table name followed by name,
 * type, width and decimals for each field, into field definitions. It sets widths by type and
 * refuses what cannot be created. TWORZ, TWORZ_ST and TWORZ_ROK build tables from such descriptors
 * through numbered scratch files named strukt*.dbf. The tests cover the optional fields that
 * marker files add, where station-numbered tables land, cleanup of scratch files and scratch
 * areas, and replacing an existing table only when creation succeeds and no other station holds
 * it.
 */
#include "store/layouts.h"

#include "platform/fs.h"
#include "common/tables.h"

namespace st::testkit {
namespace {

// Each entry gets the table name t in front, since a descriptor starts with one. D, L and M take
// their widths from the type rather than the text, and a C field's decimals become 0.
TEST(Descriptor, CreationRules) {
    struct Case {
        const char* entry;
        char type;
        int width, decimals;
    } cases[] = {
        {"BLOKADA   ,C,  1,  2", 'C', 1, 0},  // decimals of a C field are ignored
        {"NAZWA     ,C, 30,  0", 'C', 30, 0},
        {"AMO       ,N,  6,  2", 'N', 6, 2},
        {"KURS,N,12,6", 'N', 12, 6},
        {"DATA      ,D,  3,  1", 'D', 8, 0},  // D is always 8
        {"ZNAK      ,L,  5,  0", 'L', 1, 0},
        {"OPIS      ,M,  4,  0", 'M', 10, 0},
        {" nazwa , c , 12 , 0 ", 'C', 12, 0},  // padding and case mean nothing
    };
    for (const Case& c : cases) {
        Descriptor d;
        Status s = parseDescriptor(std::string("t,") + c.entry, &d);
        ASSERT_TRUE(s.ok()) << c.entry << ": " << s.message();
        ASSERT_EQ(d.fields.size(), 1u);
        EXPECT_EQ(d.fields[0].type, c.type) << c.entry;
        EXPECT_EQ(d.fields[0].width, c.width) << c.entry;
        EXPECT_EQ(d.fields[0].decimals, c.decimals) << c.entry;
    }
}

// Each string is a whole descriptor, so the last two show that an empty field list and an empty
// table name are both refused.
TEST(Descriptor, RefusesWhatCannotBeMade) {
    for (const char* bad : {
             "t,KWOTA     ,N,256,  2",  // N wider than 255
             "t,POLE      ,X, 10,  0",  // unknown type
             "t,POLE      ,F, 10,  0",  // a later dialect's type
             "t,POLE      ,C, 10",      // decimals missing
             "t,POLE      ,C,abc,  0",  // width not a number
             "t,          ,C, 10,  0",  // no name
             "t",                       // no fields
             ",POLE      ,C, 10,  0",   // no table name
         }) {
        Descriptor d;
        EXPECT_FALSE(parseDescriptor(bad, &d).ok()) << bad;
    }
    Descriptor d;
    ASSERT_TRUE(parseDescriptor("t,KWOTA     ,N,255,  2", &d).ok());  // 255 itself is allowed by the rules
}

TEST(Descriptor, PagesDescriptorIsTheDocumentedOne) {
    EXPECT_EQ(pagesDescriptor(),
              "strony,NODB      ,C, 30,  0,NODB1     ,C, 30,  0,DRUKARKA  ,C,  8,  0,PROCEDURA ,C, 30,  0,"
              "PROGRAM   ,C, 10,  0,WIERSZY   ,N,  3,  0");
    // descriptorEntry pads the name to ten characters and right-aligns width and decimals in
    // three. twoDigits keeps the last two digits, so 100 gives 00, and the note tables get the
    // station in two digits, with a trailing underscore for the totals table.
    EXPECT_EQ(descriptorEntry("BLOKADA", 'C', 1, 2), "BLOKADA   ,C,  1,  2");
    EXPECT_EQ(twoDigits(0), "00");
    EXPECT_EQ(twoDigits(7), "07");
    EXPECT_EQ(twoDigits(11), "11");
    EXPECT_EQ(twoDigits(100), "00");
    EXPECT_EQ(noteTableName(11), "rob\\nk11");
    EXPECT_EQ(noteTotalsTableName(1), "rob\\nk01_");
}

std::vector<std::string> namesOf(const std::string& descriptor) {
    Descriptor d;
    // EXPECT rather than ASSERT, so a refused descriptor is reported and the caller still gets a
    // list to compare.
    EXPECT_TRUE(parseDescriptor(descriptor, &d).ok()) << descriptor;
    std::vector<std::string> names;
    for (const FieldDef& f : d.fields) names.push_back(f.name);
    return names;
}

// The 25 base fields of st in file order; kAccounts are the 10 fields that ST_FK.TXT adds.
const std::vector<std::string> kStBase = {
    "INDEKS", "DATA",  "NAZWA",  "WARTOSC_IN", "WARTOSC_KS", "U",      "WARTOSC_UM", "DATA_PZ",    "RD_NRD",
    "CENA",   "GRUPA", "DZIAL",  "METODA",     "AMO",        "PODSTAWA", "DATA_OD",  "METODA_P",   "AMO_P",
    "PODSTAWA_P", "UWAGI1", "UWAGI2", "UWAGI3", "ROK_UM",    "MIE_UM", "DATA_LT"};
const std::vector<std::string> kAccounts = {"WN_000", "MA_000", "WN_400_P", "WN_400", "WN_5_1",
                                            "WN_5_2", "WN_5_3", "WN_1PP",   "WN_2PP", "WN_3PP"};

class TworzTest : public DataDirTest {
protected:
    HookUi ui;
    WorkAreas areas;
};

TEST_F(TworzTest, StLayoutFollowsTheMarkerFiles) {
    struct Case {
        bool accounts, trace;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    // Both markers are removed before each case so none leaks into the next. Expected: base, then
    // accounts, then XX_XX, then X_X always last; with both markers that is 25 + 10 + 1 + 1 = 37
    // fields.
    for (const Case& c : cases) {
        std::filesystem::remove("ST_FK.TXT");
        std::filesystem::remove("ST_AAA.DBF");
        if (c.accounts) writeFile("ST_FK.TXT", "");
        if (c.trace) writeFile("ST_AAA.DBF", "");
        ASSERT_TRUE(TWORZ_ST(areas, ui, "st"));
        auto t = openTable("st.dbf");
        ASSERT_TRUE(t);
        std::vector<std::string> expected = kStBase;
        if (c.accounts) expected.insert(expected.end(), kAccounts.begin(), kAccounts.end());
        if (c.trace) expected.push_back("XX_XX");
        expected.push_back("X_X");
        EXPECT_EQ(fieldNames(*t), expected) << "accounts " << c.accounts << " trace " << c.trace;
        if (c.accounts) {
            EXPECT_EQ(t->fields().size(), c.trace ? 37u : 36u);
        }
        EXPECT_EQ(t->field("WARTOSC_IN")->width, 12);
        EXPECT_EQ(t->field("WARTOSC_IN")->decimals, 2);
        EXPECT_EQ(t->field("UWAGI1")->width, 65);
    }
}

TEST_F(TworzTest, YearLayoutPutsTheTraceFieldAfterWiBz) {
    for (bool trace : {false, true}) {
        std::filesystem::remove("ST_AAA.DBF");
        // The check for the marker ignores case. Without it UM_BO follows WI_BZ at 14; with it
        // XX_XX takes 14 and UM_BO moves to 15.
        if (trace) writeFile("st_aaa.dbf", "");  // any case
        ASSERT_TRUE(TWORZ_ROK(areas, ui, "st_ROK_p"));
        auto t = openTable("st_rok_p.dbf");
        ASSERT_TRUE(t);
        std::vector<std::string> names = fieldNames(*t);
        ASSERT_EQ(names.size(), trace ? 37u : 36u);
        auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
        EXPECT_EQ(at("WI_BZ"), 13);
        if (trace) {
            EXPECT_EQ(at("XX_XX"), 14);
        }
        EXPECT_EQ(at("UM_BO"), trace ? 15 : 14);
        EXPECT_EQ(names.back(), "BLOKADA");
        EXPECT_EQ(t->field("BLOKADA")->width, 1);
        EXPECT_EQ(t->field("BLOKADA")->decimals, 0);
        EXPECT_EQ(t->field("UM_12")->width, 12);
    }
}

TEST_F(TworzTest, OtherLayouts) {
    // rob must exist before station-numbered tables can be made in it. P_5 goes right after P_4,
    // at index 24, taking the note from 30 to 31 fields.
    ASSERT_TRUE(fs::makeDir("rob").ok());
    EXPECT_EQ(namesOf(groupsDescriptor()), (std::vector<std::string>{"GRUPA", "NAZWA"}));
    EXPECT_EQ(namesOf(noteTotalsDescriptor(1)),
              (std::vector<std::string>{"WN_MA", "NRKON", "KWOTA", "MA_490", "X_X"}));
    std::vector<std::string> note = namesOf(noteDescriptor(1, false));
    std::vector<std::string> noteP5 = namesOf(noteDescriptor(1, true));
    EXPECT_EQ(note.size(), 30u);
    ASSERT_EQ(noteP5.size(), 31u);
    EXPECT_EQ(noteP5[24], "P_5");
    EXPECT_EQ(noteP5[23], "P_4");
    EXPECT_EQ(note.back(), "WALUTA");
    EXPECT_EQ(namesOf(bookDescriptor()).size(), 9u);

    // The station-numbered work tables land in ROB.
    ASSERT_TRUE(TWORZ(areas, ui, noteDescriptor(11, false), true, 11));
    auto nk = openTable("rob/nk11.dbf");
    ASSERT_TRUE(nk);
    EXPECT_EQ(nk->field("KURS")->width, 12);
    EXPECT_EQ(nk->field("KURS")->decimals, 6);
    ASSERT_TRUE(TWORZ(areas, ui, noteTotalsDescriptor(11), true, 11));
    EXPECT_TRUE(std::filesystem::exists("rob/nk11_.dbf"));
    ASSERT_TRUE(TWORZ(areas, ui, pagesDescriptor(), true, 1));
    ASSERT_TRUE(TWORZ(areas, ui, bookDescriptor(), true, 1));
    EXPECT_TRUE(std::filesystem::exists("strony.dbf"));
    EXPECT_TRUE(std::filesystem::exists("ksiega.dbf"));
}

// The leftover strukt05.dbf and this run's own scratch file must both be gone, and no scratch area
// may stay occupied.
TEST_F(TworzTest, ScratchFileIsGoneAfterwardsAndLeftoversAreCleared) {
    writeFile("strukt05.dbf", "left over by a crash");
    areas.select(area::ROK);
    ASSERT_TRUE(TWORZ(areas, ui, groupsDescriptor(), true, 5));
    EXPECT_EQ(areas.selected(), area::ROK);  // the caller's area is kept
    for (const auto& e : std::filesystem::directory_iterator("."))
        EXPECT_NE(e.path().filename().string().rfind("strukt", 0), 0u) << e.path();
    for (int a = area::STRUKT_FIRST; a <= area::STRUKT_LAST; ++a) EXPECT_EQ(areas.at(a), nullptr);
    EXPECT_EQ(ui.count("standing:"), 0);  // no "Otwieram plik" for the scratch file
}

TEST_F(TworzTest, ScratchHeldByAnotherStationMakesTheNextNumberBeTried) {
    // strukt07 is held shared by another handle, so station 7's run moves on to strukt08, uses it
    // and deletes it.
    makeTable("strukt07.dbf", {{"FIELD_NAME", 'C', 10, 0}}, {});
    auto other = openTable("strukt07.dbf", OpenMode::Shared);  // another station's scratch file
    ASSERT_TRUE(TWORZ(areas, ui, groupsDescriptor(), true, 7));
    EXPECT_TRUE(std::filesystem::exists("strukt07.dbf"));   // left to its owner
    EXPECT_FALSE(std::filesystem::exists("strukt08.dbf"));  // ours, removed again
    EXPECT_TRUE(std::filesystem::exists("st_grupy.dbf"));
}

// The cases run in turn: an uncreatable descriptor, every scratch area taken, the target held
// elsewhere, and then a free target. Each failure must leave the file byte for byte as it was.
TEST_F(TworzTest, ReplacesAnExistingTableButKeepsItWhenCreationFails) {
    makeTable("st_grupy.dbf", {{"GRUPA", 'C', 8, 0}, {"NAZWA", 'C', 51, 0}}, {{{"GRUPA", "G1"}}, {{"GRUPA", "G2"}}});
    const std::string before = readFile("st_grupy.dbf");

    // A descriptor that cannot be made: the old table survives intact.
    for (const char* bad : {"st_grupy,GRUPA     ,X,  8,  0", "st_grupy,KWOTA     ,N,300,  2"}) {
        EXPECT_FALSE(TWORZ(areas, ui, bad));
        EXPECT_EQ(readFile("st_grupy.dbf"), before) << bad;
    }
    EXPECT_TRUE(ui.saw("brief:Nie mozna utworzyc pliku st_grupy.dbf"));

    // No free scratch area: nothing made, nothing lost.
    makeTable("filler.dbf", {{"X", 'C', 1, 0}}, {});
    for (int a = area::STRUKT_FIRST; a <= area::STRUKT_LAST; ++a) {
        areas.select(a);
        ASSERT_TRUE(areas.open("filler.dbf", "f" + std::to_string(a), OpenMode::Shared).ok());
    }
    areas.select(1);
    EXPECT_FALSE(TWORZ(areas, ui, groupsDescriptor()));
    EXPECT_TRUE(ui.saw("brief:Plik strukt.dbf niedostepny"));
    EXPECT_EQ(readFile("st_grupy.dbf"), before);
    // The scratch areas are freed again so the later cases can create.
    for (int a = area::STRUKT_FIRST; a <= area::STRUKT_LAST; ++a) areas.close(a);

    // Held open by another station: not replaced under it.
    {
        auto other = openTable("st_grupy.dbf", OpenMode::Shared);
        EXPECT_FALSE(TWORZ(areas, ui, groupsDescriptor()));
        EXPECT_TRUE(ui.saw("brief:Plik st_grupy.dbf zajety"));
        EXPECT_EQ(readFile("st_grupy.dbf"), before);
    }

    // Free: replaced by an empty table, and the current area's table closed.
    areas.select(area::GRUPY);
    // The target is open in the selected area; TWORZ closes it there and writes an empty table in
    // its place.
    ASSERT_TRUE(areas.open("st_grupy.dbf", "st_grupy", OpenMode::Shared).ok());
    ASSERT_TRUE(TWORZ(areas, ui, groupsDescriptor()));
    EXPECT_EQ(areas.at(area::GRUPY), nullptr);
    auto t = openTable("st_grupy.dbf");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->recCount(), 0u);
}

}  // namespace
}  // namespace st::testkit
