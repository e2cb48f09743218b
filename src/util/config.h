// The per-computer settings file "vat.ini": one section per computer plus the
// shared section "System".  `Config` maps the program's logical setting names
// to INI keys and looks a value up in the computer's section first and in
// "System" when it is empty there.  GETCFGVALUE and SETCFGVALUE read the file
// afresh on every call.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/decimal.h"
#include "base/status.h"
#include "util/ini.h"

namespace st {

enum class CfgLookup { SystemOnly, ComputerThenSystem };
enum class CfgType { Text, Number };

struct CfgKey {
    std::string iniKey;
    CfgLookup lookup = CfgLookup::ComputerThenSystem;
    CfgType type = CfgType::Text;
};

// A setting as read: text as stored; for number-typed settings also the
// number the text gives (0 for empty text).
struct CfgValue {
    CfgType type = CfgType::Text;
    std::string text;
    Decimal number;
    bool operator==(const CfgValue&) const = default;
};

// The computer's own section name: COMPUTERNAME when set, otherwise the host
// name; empty when neither is known.
std::string computerName();

// Called with the unknown logical name when a caller asks for a setting that
// is not in the key table.  That is a programming error: the default handler
// writes "==============================" and "Testerze sprawdz parametr " +
// name on new lines to the error output, waits for a key when there is a
// terminal, and ends the program with exit status 3.  The interactive program
// installs one that also restores the terminal and closes the tables; a
// handler must not return.
using ConfigFatalHandler = std::function<void(std::string_view name)>;
void setConfigFatalHandler(ConfigFatalHandler handler);  // empty = the default

class Config {
public:
    static constexpr const char* kFileName = "vat.ini";

    // New: loads the file (created empty when missing).
    explicit Config(std::string fileName = kFileName);

    // Why the file could not be read as a whole (see TIniFile::loadStatus);
    // Ok for a good or missing file.
    const Status& status() const { return status_; }
    TIniFile* ini() { return ini_.get(); }

    // The key table: logical name (any case) -> INI key, lookup, type.
    static std::optional<CfgKey> CheckName(std::string_view logicalName);

    // Reads a setting for a computer's section (falling back to "System"
    // when the value there is empty; "System"-only settings read "System").
    CfgValue ReadValue(std::string_view section, std::string_view logicalName);
    // Stores a setting in the section ("System" for System-only settings) in
    // the image and returns the value ReadValue gave before.  Number-typed
    // settings store the number the text gives.  Commit writes the file.
    CfgValue SaveValue(std::string_view section, std::string_view logicalName, std::string_view value);
    Status Commit();

    bool IsSection(std::string_view name) const;
    void DeleteSection(std::string_view name);
    // Kept for the callers that use it; it has no effect.
    void DeleteValue(std::string_view section, std::string_view logicalName) {}

private:
    CfgKey keyFor(std::string_view logicalName);

    std::unique_ptr<TIniFile> ini_;
    Status status_;
};

// GETCFGVALUE(name, section): the setting for `section`, by default (empty)
// this computer's.  `problem`, when given, receives the file's load status.
CfgValue GETCFGVALUE(std::string_view logicalName, std::string_view section = {}, Status* problem = nullptr);
// SETCFGVALUE(name, value, section): stores the value and rewrites the file;
// returns the previous value.  `problem`, when given, receives the load or
// write failure (on a failed write the file on disk is unchanged).
CfgValue SETCFGVALUE(std::string_view logicalName, std::string_view value, std::string_view section = {},
                     Status* problem = nullptr);

// The file GETCFGVALUE and SETCFGVALUE use: "vat.ini" in the working
// directory unless changed (tests and tools point it elsewhere).
void setConfigFileName(std::string fileName);
const std::string& configFileName();

}  // namespace st
