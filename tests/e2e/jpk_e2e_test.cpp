// Alt+J in the browser: the JPK export as a user meets it, refused without
// the taxpayer's NIP, then written and its report shown in the viewer.
#include <fstream>

#include "e2e_fixture.h"

namespace st::e2e {
namespace {

TEST_F(E2eTest, AltJExportsTheYearAndShowsTheReport) {
    sfs::path dir = root_ / "demo";
    ASSERT_EQ(runBinary("demo " + shellQuote(dir.string()), "2026-11-30"), 0);
    start("a", dir, "2027-02-10");
    ASSERT_TRUE(ready("a"));

    // No [JPK] section yet: the export is refused with the setting to fill.
    keys("a", {"M-j"});
    ASSERT_TRUE(waitFor("a", "Eksport JPK_ST"));
    EXPECT_NE(screen("a").find("Rok                : 2026"), std::string::npos) << screen("a");
    keys("a", {"Enter", "Enter", "Enter"});
    ASSERT_TRUE(waitFor("a", "uzupełnij ustawienie NIP w sekcji [JPK] pliku vat.ini"));
    keys("a", {"Enter"});
    ASSERT_TRUE(waitGone("a", "uzupełnij"));
    EXPECT_FALSE(sfs::exists(dir / "JPK" / "JPK_ST_2026.xml"));

    {
        std::ofstream ini(dir / "vat.ini", std::ios::binary);
        ini << "[JPK]\r\nNIP=5260250274\r\nKodUrzedu=1471\r\n";
    }
    keys("a", {"M-j"});
    ASSERT_TRUE(waitFor("a", "Eksport JPK_ST"));
    keys("a", {"Enter"});
    text("a", "p");  // PKPIR
    keys("a", {"Enter", "Enter"});
    ASSERT_TRUE(waitFor("a", "Eksport JPK środków trwałych za rok 2026"));
    EXPECT_NE(screen("a").find("Wariant: JPK_ST (PKPIR), złożenie po raz pierwszy"), std::string::npos);
    EXPECT_NE(screen("a").find("Wierszy: "), std::string::npos);
    EXPECT_TRUE(sfs::exists(dir / "JPK" / "JPK_ST_2026.xml"));
    EXPECT_TRUE(sfs::exists(dir / "JPK" / "JPK_ST_2026.txt"));
    keys("a", {"Escape"});
    ASSERT_TRUE(waitGone("a", "Eksport JPK środków"));
    ASSERT_TRUE(ready("a"));
    keys("a", {"F10"});
    ASSERT_TRUE(waitFor("a", "PROGRAM-ENDED"));
}

}  // namespace
}  // namespace st::e2e
