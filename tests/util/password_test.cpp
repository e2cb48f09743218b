// The masked entry: what ends it, Backspace, the mask, the comparison.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "platform/keys.h"
#include "util/config.h"
#include "util/password.h"

namespace {

using st::PasswordEntry;
namespace key = st::key;

// One row: the keys fed in order, whether the entry must have ended, the mask shown afterwards,
// and a text that matches() must accept.
struct Case {
    const char* name;
    std::vector<int> keys;
    bool ended;
    const char* mask;
    const char* expected;  // compared with matches(): true
};

TEST(PasswordEntry, KeysMaskAndComparison) {
    // The mask is ten columns wide: one '*' for each character taken, '_' at the cursor, and
    // blanks after it. Once ten characters are typed, there is no room left for the '_'.
    const Case cases[] = {
        {"four letters and Enter", {'k', 'r', 'e', 't', key::Enter}, true, "****_     ", "KRET"},
        {"lower case matches upper", {'w', 'y', 'm', 'i', 'a', 't', 'a', 'n', 'i', 'e'}, true, "**********",
         "Wymiatanie"},
        {"the tenth character ends", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'}, true, "**********",
         "ABCDEFGHIJ"},
        {"Backspace removes the last", {'k', 'r', 'x', key::Backspace, 'e', 't', key::Enter}, true, "****_     ",
         "KRET"},
        {"Backspace on empty stays empty", {key::Backspace, key::Backspace, 'k', 'r', 'e', 't', key::Esc}, true,
         "****_     ", "KRET"},
        {"Esc compares what was typed", {'k', 'r', key::Esc}, true, "**_       ", "KR"},
        {"other keys are ignored", {'k', key::Left, key::F5, 'r'}, false, "**_       ", "KR"},
        {"nothing typed", {}, false, "_         ", ""},
    };
    for (const Case& c : cases) {
        PasswordEntry e;
        // Keys go in one at a time, the same way a keyboard loop would pass them.
        for (int k : c.keys) e.key(k);
        EXPECT_EQ(e.ended(), c.ended) << c.name;
        EXPECT_EQ(e.mask(), c.mask) << c.name;
        EXPECT_TRUE(e.matches(c.expected)) << c.name;
        // "KRETY" fails even where the entry is "KR" or "KRET", so a prefix of the text is not
        // enough to match.
        EXPECT_FALSE(e.matches("KRETY")) << c.name;
    }
}

TEST(PasswordEntry, KeysAfterTheEndAreNotTakenAndWipeEmpties) {
    PasswordEntry e;
    // The 'c' comes after Enter, so it is not taken: the text stays "ab".
    for (int k : {int('a'), int('b'), key::Enter, int('c')}) e.key(k);
    EXPECT_TRUE(e.matches("ab"));
    // wipe clears the text, the cursor and the ended state together.
    e.wipe();
    EXPECT_FALSE(e.ended());
    EXPECT_TRUE(e.matches(""));
    EXPECT_EQ(e.cursor(), 0);
}

TEST(PasswordSettings, FromTheSystemSectionOrTheDefaults) {
    st::testkit::TempDir tmp("pw");
    const std::string dir = tmp.path();
    // The settings file name is process-wide, so it is saved here and put back at the end.
    const std::string saved = st::configFileName();
    st::setConfigFileName(dir + "/vat.ini");
    ::setenv("COMPUTERNAME", "KOMPUTER", 1);
    // When no file exists yet, both settings fall back to their built-in defaults.
    EXPECT_EQ(st::deletePassword(), st::kDefaultDeletePassword);  // no file yet
    EXPECT_EQ(st::wipePassword(), st::kDefaultWipePassword);
    // The computer's own section does not count; an empty value is absent.
    std::ofstream(dir + "/vat.ini") << "[System]\r\nDeletePassword=lis\r\nWipePassword=\r\n"
                                       "[KOMPUTER]\r\nWipePassword=inne\r\n";
    EXPECT_EQ(st::deletePassword(), "lis");
    // System's empty WipePassword counts as absent, so the default wins, and [KOMPUTER]'s "inne"
    // is never consulted.
    EXPECT_EQ(st::wipePassword(), st::kDefaultWipePassword);
    ::unsetenv("COMPUTERNAME");
    st::setConfigFileName(saved);
}

}  // namespace
