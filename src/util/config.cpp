/*
 * Maps logical setting names to INI keys through the fixed table kKeys, and reads or writes the
 * values through TIniFile. ReadValue and SaveValue both go through keyFor, which ends the program
 * through defaultFatal, even if an installed handler returns, when a name is not in the table; so
 * an unknown name never reaches the file. GETCFGVALUE and SETCFGVALUE each build a fresh Config
 * from the process-wide file name, and SETCFGVALUE writes the file back only when it loaded with
 * an ok status. The fatal handler and the file name live in function-local statics shared by every
 * caller.
 */
#include "util/config.h"
#include "base/text.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace st {

namespace {

// One row of the key table: the program's logical name, the INI key, where the value is looked up
// and whether it is read as a number.
struct KeyRow {
    const char* logical;
    const char* iniKey;
    CfgLookup lookup;
    CfgType type;
};

// Some logical names share an INI key, such as PRINTERNAME and ELTRONNAME both using PrinterName,
// so they read and write the same stored value.
constexpr KeyRow kKeys[] = {
    {"", "", CfgLookup::SystemOnly, CfgType::Text},
    {"TERMINAL_MODE", "Mode", CfgLookup::SystemOnly, CfgType::Text},
    {"PRINTERNAME", "PrinterName", CfgLookup::ComputerThenSystem, CfgType::Text},
    {"PRINTERTYPE", "PrinterType", CfgLookup::ComputerThenSystem, CfgType::Text},
    {"ELTRONNAME", "PrinterName", CfgLookup::ComputerThenSystem, CfgType::Text},
    {"ELTRONTYPE", "PrinterType", CfgLookup::ComputerThenSystem, CfgType::Text},
    {"DF_IPPORT", "DF_IpPort", CfgLookup::ComputerThenSystem, CfgType::Text},
    {"DF_IPADDR", "DF_IpAddr", CfgLookup::ComputerThenSystem, CfgType::Text},
    {"SERPROXY_MODE", "SerProxy", CfgLookup::ComputerThenSystem, CfgType::Text},
    {"COM1_PORT", "Com1IpPort", CfgLookup::ComputerThenSystem, CfgType::Number},
    {"COM1_ADDR", "Com1IpAddr", CfgLookup::ComputerThenSystem, CfgType::Text},
    {"COM2_PORT", "Com2IpPort", CfgLookup::ComputerThenSystem, CfgType::Number},
    {"COM2_ADDR", "Com2IpAddr", CfgLookup::ComputerThenSystem, CfgType::Text},
    // The passwords of the deletion menu (one asset, the whole register).
    {"DELPASSWORD", "DeletePassword", CfgLookup::SystemOnly, CfgType::Text},
    {"WIPEPASSWORD", "WipePassword", CfgLookup::SystemOnly, CfgType::Text},
    {"MAIL_FROM", "MailFrom", CfgLookup::ComputerThenSystem, CfgType::Text},
};

constexpr const char* kSystem = "System";


ConfigFatalHandler& fatalHandler() {
    // Created on first use; while it is empty, keyFor goes straight to defaultFatal.
    static ConfigFatalHandler handler;
    return handler;
}

std::string& fileNameSetting() {
    // Starts as Config::kFileName until setConfigFileName replaces it.
    static std::string name = Config::kFileName;
    return name;
}

[[noreturn]] void defaultFatal(std::string_view name) {
    // The name is printed with an explicit length (%.*s) because a string_view need not end in a
    // NUL.
    std::fprintf(stderr, "\n==============================\nTesterze sprawdz parametr %.*s\n", int(name.size()),
                 name.data());
    std::fflush(stderr);
    // It waits for one byte only when standard input is a terminal, so the message stays on
    // screen; runs without a terminal exit at once.
    if (::isatty(STDIN_FILENO)) {
        char c;
        (void)!::read(STDIN_FILENO, &c, 1);
    }
    std::exit(3);
}

CfgValue makeValue(CfgType type, std::string text) {
    CfgValue v;
    v.type = type;
    // Number settings keep their text as well; the number comes from valueOfText and is the
    // default Decimal when the text has no digits.
    if (type == CfgType::Number) v.number = valueOfText(text);
    v.text = std::move(text);
    return v;
}

}  // namespace

std::string computerName() {
    // A COMPUTERNAME that is set but empty falls through to the host name; the zeroed buffer is
    // passed one byte short, so the name stays NUL-terminated even when cut.
    if (const char* env = std::getenv("COMPUTERNAME"); env && *env) return env;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) return host;
    return {};
}

void setConfigFatalHandler(ConfigFatalHandler handler) { fatalHandler() = std::move(handler); }

void setConfigFileName(std::string fileName) { fileNameSetting() = std::move(fileName); }
const std::string& configFileName() { return fileNameSetting(); }

Config::Config(std::string fileName) {
    ini_ = TIniFile::New(fileName);
    // TIniFile::New returns null only for an empty file name; then reads give empty values of the
    // setting's type, and Commit returns this Invalid status.
    if (!ini_) {
        status_ = Status::Invalid("no settings file name given");
        return;
    }
    status_ = ini_->loadStatus();
}

std::optional<CfgKey> Config::CheckName(std::string_view logicalName) {
    // The request is upper-cased, and the table's names are written in capitals, so any case
    // matches.
    std::string name = upperAscii(logicalName);
    for (const KeyRow& row : kKeys)
        if (name == row.logical) return CfgKey{row.iniKey, row.lookup, row.type};
    return std::nullopt;
}

CfgKey Config::keyFor(std::string_view logicalName) {
    std::optional<CfgKey> key = CheckName(logicalName);
    if (!key) {
        // The installed handler runs first so it can tidy up before the program ends.
        if (fatalHandler()) fatalHandler()(logicalName);
        defaultFatal(logicalName);  // also when a handler returned
    }
    return *key;
}

CfgValue Config::ReadValue(std::string_view section, std::string_view logicalName) {
    CfgKey key = keyFor(logicalName);
    if (!ini_) return makeValue(key.type, {});
    std::string text;
    if (key.lookup == CfgLookup::SystemOnly) {
        text = ini_->ReadString(kSystem, key.iniKey);
    } else {
        text = ini_->ReadString(section, key.iniKey);
        // An entry that is present but empty counts as missing, so the System value is used.
        if (text.empty()) text = ini_->ReadString(kSystem, key.iniKey);
    }
    return makeValue(key.type, std::move(text));
}

CfgValue Config::SaveValue(std::string_view section, std::string_view logicalName, std::string_view value) {
    CfgKey key = keyFor(logicalName);
    // The previous value is read before anything is written, with the same System fallback, so
    // that SETCFGVALUE can return it.
    CfgValue before = ReadValue(section, logicalName);
    if (!ini_) return before;
    // The write goes to the section the lookup reads first: System for system-only settings, the
    // given section otherwise.
    std::string_view target = key.lookup == CfgLookup::SystemOnly ? std::string_view(kSystem) : section;
    if (key.type == CfgType::Number)
        ini_->WriteNumber(target, key.iniKey, valueOfText(value));
    else
        ini_->WriteString(target, key.iniKey, value);
    return before;
}

Status Config::Commit() {
    // Without a file image there is nothing to write, so the constructor's status is returned.
    if (!ini_) return status_;
    return ini_->UpdateFile();
}

bool Config::IsSection(std::string_view name) const {
    if (!ini_) return false;
    for (const std::string& s : ini_->ReadSections()) {
        // Names of a different length cannot match, so they are skipped before the upper-casing.
        if (s.size() != name.size()) continue;
        if (upperAscii(s) == upperAscii(name)) return true;
    }
    return false;
}

void Config::DeleteSection(std::string_view name) {
    if (ini_) ini_->EraseSection(name);
}

CfgValue GETCFGVALUE(std::string_view logicalName, std::string_view section, Status* problem) {
    // An empty section means this computer's own section.
    std::string sec = section.empty() ? computerName() : std::string(section);
    Config cfg(configFileName());
    if (problem) *problem = cfg.status();
    return cfg.ReadValue(sec, logicalName);
}

CfgValue SETCFGVALUE(std::string_view logicalName, std::string_view value, std::string_view section,
                     Status* problem) {
    std::string sec = section.empty() ? computerName() : std::string(section);
    Config cfg(configFileName());
    CfgValue before = cfg.SaveValue(sec, logicalName, value);
    Status st = cfg.status();
    // A file that could not be read is not rewritten: that would replace
    // whatever it holds with this one setting.
    if (st.ok()) st = cfg.Commit();
    if (problem) *problem = st;
    return before;
}

}  // namespace st
