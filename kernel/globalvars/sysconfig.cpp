/*
 * Answers configuration questions by going, when asked, to the services the owner hands out, and
 * falls back to an empty, false or default answer when one is absent. A loading step clears
 * remembered values, publishes two settings to the global value list and parses a JSON file that
 * one switch consults later. The computed switches combine stored text, the area code, the agent,
 * the income month, the clock and a replaceable source of tax parameters. Text helpers split
 * delimited settings and convert numbers for them.
 */
#include "kernel/rtl/json.h"
#include "kernel/globalvars/sysconfig.h"

#include <filesystem>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/globalvars/sysconfig_rules.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace sysconfig_rules {

// Parses into a 64-bit value first, so text such as "2147483648" is refused by the range test
// instead of wrapping. Failure throws std::invalid_argument, the one type toIntOr catches, and the
// message quotes the untrimmed text.
std::int32_t toInt(const std::string& text) {
    long long v = 0;
    std::string t = trim(text);
    if (!tryParseInt(t, v) || v < INT32_MIN || v > INT32_MAX)
        throw std::invalid_argument("'" + text + "'不是有效的整数值");
    return static_cast<std::int32_t>(v);
}

std::int32_t toIntOr(const std::string& text, std::int32_t fallback) {
    try {
        return toInt(text);
    } catch (const std::invalid_argument&) {
        return fallback;
    }
}

std::string decimalText(Currency value) {
    std::string s = value.toString(4);
    // Zeros are stripped only where there is a decimal point; without this test "100" would shrink
    // to "1". "12.5000" becomes "12.5", and "100.0000" loses its zeros and then the bare point.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

// Both '|' and unquoted blanks end a part: a b|c gives three parts, and a||b gives a, an empty
// part and b. A part that opens with a double quote may hold blanks and '|', and a doubled quote
// inside it stands for one. Empty or blank text gives no parts, so callers check the size before
// indexing.
std::vector<std::string> splitParts(const std::string& text) {
    std::vector<std::string> parts;
    // The cast matters where char is signed: UTF-8 bytes of Chinese text would otherwise be
    // negative and count as blanks. The bounds test stops the skipping loops at the end of the
    // text.
    auto blank = [&](std::size_t i) { return i < text.size() && static_cast<unsigned char>(text[i]) <= ' '; };
    std::size_t i = 0, n = text.size();
    while (blank(i)) ++i;
    while (i < n) {
        std::string part;
        if (text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        part += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                part += text[i++];
            }
        } else {
            std::size_t start = i;
            while (i < n && static_cast<unsigned char>(text[i]) > ' ' && text[i] != '|') ++i;
            part = text.substr(start, i - start);
        }
        parts.push_back(part);
        while (blank(i)) ++i;
        if (i < n && text[i] == '|') {
            // A delimiter as the very last character adds one more, empty part: a| gives a and an
            // empty string.
            if (i + 1 == n) parts.emplace_back();
            do ++i;
            while (blank(i));
        }
    }
    return parts;
}

}  // namespace sysconfig_rules

using namespace sysconfig_rules;

namespace {

// The count 4 in enumNames repeats the length of this array, so the two change together.
constexpr const char* kSslNames[] = {"smSSLv2", "smSSLv23", "smSSLv3", "smTLSv1"};

// The comprehensive tax parameters of the code-dictionary service, asked at each read (the
// dictionary follows the agent and the month). Without the service every rule counts as absent.
class DictZhcsRules : public ZhcsRules {
public:
    Currency housingFundCap() override {
        auto d = dict();
        return d ? d->GetZYKCGJJ() : Currency();
    }
    std::int32_t fundAnnuityRule() override {
        auto d = dict();
        return d ? d->GetZFGJJNJJYGZ() : -1;
    }
    Currency annuityCap(const std::string& sdyf) override {
        auto d = dict();
        return d ? d->GetZYKCNJBySDYF(sdyf) : Currency();
    }

private:
    static ComPtr<IZHCSCodeDict> dict() {
        ComPtr<IZHCSCodeDict> out;
        try {
            if (auto service = GetCodeDictService()) service->GetZHCSCodeDict(out);
        } catch (const std::exception& e) {
            LogError(std::string("[TSysConfig.ZHCS]") + e.what());
            // The exception may come after the pointer was filled; clearing it makes the accessors
            // above give their absent values.
            out = nullptr;
        }
        return out;
    }
};

// Tests only the length and the all-zero text, which here means no month; it does not check for
// digits.
bool isMonthText(const std::string& s) { return u8Length(s) == 6 && s != "000000"; }

}  // namespace

const EnumNames& enumNames(TSSLMethod) {
    static const EnumNames names{kSslNames, 4};
    return names;
}

// At the start both rule pointers share one object, so restoring later needs no new one. The clock
// is a callable, read at each use and not fixed here.
TSysConfig::TSysConfig(IGlobalVars& owner)
    : owner_(owner), zhcs_(std::make_shared<DictZhcsRules>()), dictRules_(zhcs_), clock_([] { return now(); }) {}

TSysConfig::~TSysConfig() = default;

std::int32_t TSysConfig::Init(const std::string&, const std::string&) {
    TraceScope trace("TSysConfig.Init");
    try {
        clearCaches();
        if (auto factory = GetServiceFactory()) {
            ComPtr<INamedStringList> values;
            factory->GetGlobalValues(values);
            if (values) {
                // An entry already in the list is kept. Publishing comes before the file check, so
                // both values are available even when the file is missing.
                if (values->IndexOf("IsOpenLockCert") < 0) {
                    std::string v = std::to_string(v_IsOpenLockCert());
                    values->Add("IsOpenLockCert", &v, 1);
                }
                if (values->IndexOf("CommEncryptType") < 0) {
                    std::string v = std::to_string(v_CommEncryptType());
                    values->Add("CommEncryptType", &v, 1);
                }
            }
        }
        ComPtr<ISubAppInfo> sub;
        owner_.GetGlobalSubAppInfo(sub);
        std::string path;
        if (sub) sub->GetPath(path);
        // Path and name are joined without a separator, so the path has to end in one. Without a
        // sub-application the name is looked up in the current directory.
        const std::string file = path + "SysConfig.cfg";
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) {
            std::string msg = Format("TSysConfig.Init 文件：%s丢失。", file);
            LogError(msg);
            if (auto* ei = errorInfo()) ei->SetError(-1, msg);
            return -1;
        }
        std::string text = LoadFileToString(file);
        auto doc = ParseBoundedJson<nlohmann::json>(text);
        // Only text that fails to parse as it stands is converted from GBK and tried again. If
        // that fails too, json_ is emptied and Init still returns 0.
        if (doc.is_discarded()) doc = ParseBoundedJson<nlohmann::json>(fromGbk(text));
        if (doc.is_discarded()) json_.reset();
        else json_ = std::move(doc);
        return 0;
    } catch (const std::exception& e) {
        std::string msg = std::string("[TSysConfig.Init]") + e.what();
        LogError(msg);
        if (auto* ei = errorInfo()) ei->SetError(-1, msg);
        return -1;
    }
}

std::string TSysConfig::read(const char* section, const char* key, const std::string& def) const {
    ComPtr<ISubAppInfo> sub;
    owner_.GetGlobalSubAppInfo(sub);
    if (!sub) return def;
    std::string out;
    sub->ReadSysConfigDat(section, key, def, out);
    return out;
}

void TSysConfig::writeDat(const char* section, const char* key, const std::string& value) {
    ComPtr<ISubAppInfo> sub;
    owner_.GetGlobalSubAppInfo(sub);
    if (sub) sub->WriteSysConfigDat(section, key, value);
}

void TSysConfig::writeCfg(const char* section, const char* key, const std::string& value) {
    ComPtr<ISubAppInfo> sub;
    owner_.GetGlobalSubAppInfo(sub);
    if (sub) sub->WriteSysIniString(section, key, value);
}

bool TSysConfig::isVod2() const {
    ComPtr<IPlatformManager> pm;
    owner_.GetGlobalPlatformManager(pm);
    if (!pm) return false;
    std::string edition;
    pm->GetEditionCode(edition);
    return edition == "VOD2";
}

ComPtr<IKjywrInfo> TSysConfig::agent() const {
    ComPtr<IKjywrInfo> info;
    owner_.GetGlobalKjywrInfo(info);
    return info;
}

std::string TSysConfig::areaCode() const {
    ComPtr<IBusinFuncs> bf;
    owner_.GetGlobalBusinFuncs(bf);
    std::string code;
    if (bf) bf->GetAreaCode(nullptr, code);
    return code;
}

std::string TSysConfig::incomeMonth() const {
    ComPtr<ISystemBusinessInfo> periods;
    owner_.GetGlobalSystemBusinessInfo(periods);
    std::string sdyf;
    if (periods) periods->GetSDYF(sdyf);
    return sdyf;
}

double TSysConfig::monthToDate(const std::string& month) const {
    ComPtr<IBaseFuncs> bf;
    owner_.GetGlobalBaseFuncs(bf);
    return bf ? bf->MonthTextToDate(month) : 0.0;
}

std::int32_t TSysConfig::fundAnnuityRule() const { return zhcs_->fundAnnuityRule(); }

// ---- computed switches ------------------------------------------------------------------------

bool TSysConfig::v_CheckZFGJJSX() const { return zhcs_->housingFundCap() > Currency() && fundAnnuityRule() != 0; }

bool TSysConfig::v_CXGJJYXKC() const {
    std::int32_t rule = fundAnnuityRule();
    // -1 means that no rule is known, so the area decides. A known rule wins over the area, and
    // only 1 allows; 0 or 2 gives false.
    if (rule == -1) {
        std::string area = areaCode();
        for (const char* c : {"11", "32", "37", "44", "3702"})
            if (sameText(area, c)) return true;
        return false;
    }
    return rule == 1;
}

bool TSysConfig::v_CXNJYXKC() const { return v_CXGJJYXKC(); }

bool TSysConfig::v_CheckNJSX() const {
    if (fundAnnuityRule() == 0) return false;
    return zhcs_->annuityCap(incomeMonth()) > Currency();
}

std::string TSysConfig::v_XTZXKYNY() const {
    std::string v = read("SysConfig", "XTZXKYYF", "");
    // Six characters are the shortest usable setting, a month on its own.
    if (u8Length(v) <= 5) return {};
    auto parts = splitParts(v);
    if (parts.empty()) return {};
    if (parts.size() == 1) return isMonthText(parts[0]) ? parts[0] : std::string();
    std::string start = isMonthText(parts[0]) ? parts[0] : std::string("190101");
    std::int32_t offset = toIntOr(parts[1], 0);
    // A positive offset would move the month into the future, so it is cut to 0. Unreadable offset
    // text counts as 0 too.
    if (offset > 0) offset = 0;
    std::string nowMonth = formatDateTime("yyyyMM", incMonth(clock_(), offset));
    return monthToDate(start) >= monthToDate(nowMonth) ? start : nowMonth;
}

std::string TSysConfig::v_HintAfterWLSBSuccess() const {
    std::string v = read("SysConfig", "HintAfterWLSBSuccess", "");
    if (v.empty()) return {};
    auto parts = splitParts(v);
    if (parts.size() < 3) return {};
    const std::string& from = parts[0];
    const std::string& to = parts[1];
    if (u8Length(from) != 6 || u8Length(to) != 6) return {};
    double today = clock_().value;
    if (from != "000000") {
        double d = monthToDate(from);
        // A bound that cannot be converted suppresses the hint. Only "000000" leaves its side of
        // the range open.
        if (d == 0) return {};
        if (today < d) return {};
    }
    if (to != "000000") {
        double d = monthToDate(to);
        if (d == 0) return {};
        if (today >= d) return {};
    }
    return trim(parts[2]);
}

std::string TSysConfig::v_JZSBFirstHint() const {
    auto info = agent();
    if (info && info->GetSBMS() == 1) return {};
    ComPtr<IUserConfig> user;
    owner_.GetGlobalUserConfig(user);
    if (!user) return {};
    if (!user->SectionExists("SysConfig")) user->WriteString("SysConfig", "JZSBHintQY", "");
    std::string shown;
    user->ReadString("SysConfig", "JZSBHintQY", "", shown);
    std::string bm, bmbh;
    if (info) {
        info->GetKJYWRBM(bm);
        info->GetBMBH(bmbh);
    }
    // An empty bmbh becomes "~", so bm "A1" alone gives the key "A1_~".
    std::string key = bm + "_" + (bmbh.empty() ? std::string("~") : bmbh);
    if (!shown.empty() && shown.find(key) != std::string::npos) return {};
    // Recorded before the hint is read, so an empty JZSBHint also uses up the one showing for this
    // key.
    user->WriteString("SysConfig", "JZSBHintQY", shown + "|" + key);
    return replaceAll(read("SysConfig", "JZSBHint", ""), "|", "\r\n");
}

bool TSysConfig::v_CanSyylbxUse() const {
    std::string area = areaCode();
    if (area == "31" || area == "35" || area == "3502") return true;
    auto info = agent();
    if (!info) return false;
    std::string zgswjg;
    info->GetZGSWJG(zgswjg);
    for (const char* c : {"13200000000", "13217000000", "13217020000", "13217200000", "13217210000", "13217220000",
                          "13217230000", "13217900000", "13217910000"})
        if (zgswjg == c) return true;
    return false;
}

bool TSysConfig::v_MSEnabled() const { return incomeMonth().substr(0, 4) > "2019"; }

bool TSysConfig::v_ShowZBXSYJKBX() const { return areaCode() == "31"; }

bool TSysConfig::v_IsPayTaxThird() const {
    if (!json_ || !json_->is_object()) return false;
    auto it = json_->find("IsPayTaxThird");
    if (it == json_->end() || !it->is_array()) return false;
    std::string area = areaCode();
    for (const auto& e : *it) {
        // Numbers are compared by their JSON text, so 31 and "31" both match area 31. Strings need
        // their own branch because dump would put quotes around them.
        std::string text = e.is_string() ? e.get<std::string>() : e.dump();
        if (sameText(text, area)) return true;
    }
    return false;
}

// The key works in reverse: exactly "0" enables. As the default is "0" too, a missing
// sub-application also gives true.
bool TSysConfig::SDXMEnable() { return read("SysConfig", "ASDXM", "0") == "0"; }

ComPtr<ISysConfig> NewSysConfig(IGlobalVars& owner) { return makeCom<TSysConfig>(owner); }

}  // namespace qwt
