// The lone station's maintenance under damage, failures and a second
// station: the layout upgrade replaces the table only when the new one is
// complete, a damaged field name is not taken for an older layout, complete
// records past the count are kept, and "alone" stays true across the reopen.
#include <cerrno>

#include "platform/fileio.h"
#include "platform/fs.h"
#include "store/layouts.h"
#include "store/opening.h"
#include "common/tables.h"
#include "text/bytes.h"

namespace st::testkit {
namespace {

class OpeningSafety : public DataDirTest {
protected:
    OpenContext context(int sss) { return OpenContext{areas, ui, sss, "", false, false, "", ""}; }
    OpenResult openSt() {
        areas.select(area::ST);
        OpenContext c = context(area::ST);
        return OTWARCIEBAZY(c, "st", "st");
    }
    static std::vector<Row> assets(int n) {
        std::vector<Row> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back({{"INDEKS", "K" + std::to_string(1000 + i)}, {"CENA", std::to_string(10 * i) + ".00"}});
        return rows;
    }
    static std::vector<std::string> indexes(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back("K" + std::to_string(1000 + i));
        return out;
    }
    HookUi ui;
    WorkAreas areas;
};

// Every write, sync, lock, size change and rename of an upgrade failed in
// turn: the table on disk is always either the original or the complete new
// one, and the next start finishes the upgrade with every record.
TEST_F(OpeningSafety, AnUpgradeFailingAnywhereLosesNothing) {
    const int n = 40;
    makeTable("st.dbf", stFieldsWithout({"DZIAL"}), assets(n));
    const std::string original = readFile("st.dbf");
    std::vector<std::string> cena;
    {
        std::unique_ptr<Table> t = openTable("st.dbf", OpenMode::Shared);
        cena = column(*t, "CENA");
    }
    auto reset = [&] {
        areas.closeAll();
        for (const char* f : {"st.ntx", "st1.ntx", "st2.ntx", "xxx_.dbf", "st_old.dbf", "st.upg"})
            ASSERT_TRUE(fs::remove(f).ok()) << f;
        writeFile("st.dbf", original);
    };
    FailingFileIo counter(FailingFileIo::kAll, 0, 0);
    counter.skipSyncs = true;
    {
        ScopedFileIo seam(&counter);
        ASSERT_TRUE(openSt());
    }
    ASSERT_TRUE(areas.at(area::ST)->hasField("DZIAL"));
    const long calls = counter.calls();
    ASSERT_GT(calls, 10);
    for (long k = 1; k <= calls; ++k) {
        SCOPED_TRACE("failing call " + std::to_string(k) + " of " + std::to_string(calls));
        reset();
        FailingFileIo io(FailingFileIo::kAll, k, k % 2 ? ENOSPC : EIO, /*sticky=*/k % 2 == 1);
        io.skipSyncs = true;
        {
            ScopedFileIo seam(&io);
            (void)openSt();
            areas.closeAll();
        }
        {
            std::unique_ptr<Table> t = openTable("st.dbf", OpenMode::Shared);
            ASSERT_TRUE(t);
            // (The original may differ in its header date or a reserved tail
            // that could not be trimmed, never in a record.)
            EXPECT_EQ(column(*t, "INDEKS"), indexes(n));
            EXPECT_EQ(column(*t, "CENA"), cena);
        }
        ASSERT_TRUE(openSt());
        Table* st = areas.at(area::ST);
        EXPECT_TRUE(st->hasField("DZIAL"));
        EXPECT_EQ(column(*st, "INDEKS"), indexes(n));
        EXPECT_EQ(column(*st, "CENA")[n - 1], std::to_string(10 * (n - 1)) + ".00");
        EXPECT_EQ(st->indexCount(), 3);
        EXPECT_FALSE(fs::FILE_X("st.upg"));
        if (HasFailure()) break;
    }
}

// What a killed upgrade leaves (the new table half filled beside the
// original) is removed at the next lone start, which says so and upgrades.
TEST_F(OpeningSafety, AnInterruptedUpgradeIsRolledBackAndTold) {
    makeTable("st.dbf", stFieldsWithout({"DZIAL"}), assets(5));
    makeTable("st.upg", stFieldsWithout({}), assets(2));
    ASSERT_TRUE(openSt());
    EXPECT_NE(ui.alerts().find("Przerwana zmiana struktury pliku st.dbf została wycofana"), std::string::npos)
        << ui.alerts();
    EXPECT_FALSE(fs::FILE_X("st.upg"));
    EXPECT_TRUE(areas.at(area::ST)->hasField("DZIAL"));
    EXPECT_EQ(column(*areas.at(area::ST), "INDEKS"), indexes(5));
}

// An earlier version of the program, stopped in its upgrade, left the asset
// table only as xxx_.dbf: it is put back, never replaced by an empty one.
// After the command that deletes every card (st.db_) a new empty table is
// what the user asked for.
TEST_F(OpeningSafety, AnAssetTableLeftOnlyInTheUpgradeCopyIsPutBack) {
    makeTable("xxx_.dbf", stFieldsWithout({"DZIAL"}), assets(6));
    ASSERT_TRUE(openSt());
    EXPECT_NE(ui.alerts().find("Brak pliku st.dbf po przerwanej zmianie struktury.;;Dane przywrócono z pliku xxx_.dbf."),
              std::string::npos)
        << ui.alerts();
    EXPECT_EQ(column(*areas.at(area::ST), "INDEKS"), indexes(6));
    EXPECT_TRUE(areas.at(area::ST)->hasField("DZIAL"));  // and upgraded

    areas.closeAll();
    ASSERT_TRUE(fs::rename("st.dbf", "st.db_").ok());

    ASSERT_TRUE(openSt());
    EXPECT_EQ(areas.at(area::ST)->recCount(), 0u);
}

// One damaged byte in a field name is damage, not an older layout: nothing
// is written, the file and field are named.
TEST_F(OpeningSafety, ADamagedFieldNameIsNotUpgraded) {
    makeTable("st.dbf", stFieldsWithout({}), assets(3));
    std::string bytes = readFile("st.dbf");
    const size_t at = bytes.find("PODSTAWA_P");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 9] = 'X';
    writeFile("st.dbf", bytes);
    EXPECT_FALSE(openSt());
    EXPECT_EQ(readFile("st.dbf"), bytes);
    EXPECT_FALSE(fs::FILE_X("xxx_.dbf"));
    EXPECT_NE(ui.alerts().find("st.dbf jest uszkodzony: nieznane pole PODSTAWA_X, brak pola PODSTAWA_P"),
              std::string::npos)
        << ui.alerts();
}

// A count one lower than the records in the file: the lone opening keeps the
// last record (and says so) instead of cutting it off.
TEST_F(OpeningSafety, ACompleteRecordPastTheCountIsKept) {
    makeTable("st.dbf", stFieldsWithout({}), assets(4));
    std::string bytes = readFile("st.dbf");
    bytes::put32(reinterpret_cast<uint8_t*>(bytes.data()) + 4, 3);
    bytes.resize(bytes.size() - 1);  // and no end mark either
    writeFile("st.dbf", bytes);
    ASSERT_TRUE(openSt());
    EXPECT_EQ(column(*areas.at(area::ST), "INDEKS"), indexes(4));
    EXPECT_NE(ui.alerts().find("st.dbf: licznik rekordów był za mały.;;Odzyskano 1 rek."), std::string::npos)
        << ui.alerts();
    // An incomplete trailing record is still cut.
    areas.closeAll();
    bytes = readFile("st.dbf");
    writeFile("st.dbf", bytes.substr(0, bytes.size() - 1) + std::string(10, ' '));
    ASSERT_TRUE(openSt());
    EXPECT_EQ(column(*areas.at(area::ST), "INDEKS"), indexes(4));
}

// A second station that gets the exclusive open in the gap between the first
// one's close and shared reopen finds the maintenance lock held: it is not
// alone, and only the first runs the start-up pass.
TEST_F(OpeningSafety, OnlyOneStationIsAloneAcrossTheReopen) {
    makeTable("st.dbf", stFieldsWithout({}), assets(3));
    WorkAreas otherAreas;
    HookUi otherUi;
    OpenResult other;
    bool closed = false, ran = false, inGap = false;
    FailingFileIo io(FailingFileIo::bit(FileIo::Op::Truncate) | FailingFileIo::bit(FileIo::Op::Lock), 0, 0);
    // The exclusive table is trimmed as it is closed; the next lock call is
    // the shared reopen: the other station starts right there.
    io.onCall = [&](FileIo::Op op, long) {
        if (op == FileIo::Op::Truncate && fs::FILE_X("st.ntx")) closed = true;
        if (op != FileIo::Op::Lock || !closed || ran) return;
        ran = true;
        {
            // Really the gap: nobody has the table open.
            std::unique_ptr<Table> probe;
            inGap = Table::open("st.dbf", OpenMode::Exclusive, &probe).ok();
        }
        otherAreas.select(area::ST);
        OpenContext c{otherAreas, otherUi, area::ST, "", false, false, "", ""};
        other = OTWARCIEBAZY(c, "st", "st");
    };
    OpenResult mine;
    {
        ScopedFileIo seam(&io);
        mine = openSt();
    }
    ASSERT_TRUE(ran);
    ASSERT_TRUE(inGap);
    ASSERT_TRUE(mine);
    ASSERT_TRUE(other);
    EXPECT_TRUE(mine.alone);
    EXPECT_FALSE(other.alone);
    EXPECT_TRUE(mine.maintenance);
    // Once the first station's pass is over, a later start may be alone again.
    mine = OpenResult{};
    areas.closeAll();
    otherAreas.closeAll();
    OpenResult later = openSt();
    EXPECT_TRUE(later.alone);
}

}  // namespace
}  // namespace st::testkit
