/*
 * Fills the housing, lessor, elder-support and only-child lists from constant tables, and the rent
 * amounts of the cities from a yearly file. The table lists hand their rows to a shared base at
 * construction, while the loan list adds its rows itself inside the guarded loader. The rent list
 * searches backwards from the income year for a file, then stores each line as a base row plus an
 * amount text at the same index. Its look-ups depend on those two staying in step, and its maximum
 * is gathered during the load, so both answer zero until a load has run.
 */
#include "codedict/edu_housing.h"

#include <filesystem>
#include <stdexcept>

#include "codedict/factories_edu.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

constexpr BuiltInRow kCertificates[] = {
    {"01", "房屋所有权证"}, {"02", "不动产权证"}, {"03", "房屋买卖合同"}, {"04", "房屋预售合同"}};
// Order matters: DoUpdateDict of the lessor list takes the person code from the first row and the
// organization code from the second.
constexpr BuiltInRow kLessors[] = {{"0", "个人"}, {"1", "组织"}};
// The getters in the header repeat these codes and names as literals, so a change here must be
// made there too.
constexpr BuiltInRow kElderSharing[] = {{"1", "赡养人平均分摊"}, {"2", "赡养人约定分摊"}, {"3", "被赡养人指定分摊"}};
constexpr BuiltInRow kOnlyChild[] = {{"10", "独生子女"}, {"20", "非独生子女"}};

// The rent files go back no further than the first year of the deduction.
constexpr const char* kFirstRentYear = "2019";

// Empty or unreadable text counts as zero, so one bad amount does not stop a load.
Currency amountOf(const std::string& text) { return Currency::parse(trim(text)).value_or(Currency()); }

// The error_code overload turns a file system error into false instead of an exception, so the
// year search simply moves on.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// ---- Built-in lists --------------------------------------------------------------------------

TFWZSLXCodeDict::TFWZSLXCodeDict() : TBuiltInCodeDict("房屋证书类型", "fwzslxGz", kCertificates) {
    codeKey_ = "dm";
    nameKey_ = "mc";
}

TDKFSCodeDict::TDKFSCodeDict() : TEduBuiltInDict("贷款方式", "dkfsGz") {}

// The argument is ignored: each call rebuilds the rows.
std::int32_t TDKFSCodeDict::DoUpdateDict(std::int32_t) {
    TraceScope trace("TDKFSCodeDict.DoUpdateDict");
    return PraseGzxx_NZ() == 0 ? 0 : -1;
}

std::int32_t TDKFSCodeDict::PraseGzxx_NZ() {
    return runBuiltInLoad("TDKFSCodeDict.PraseGzxx_NZ", "TDKFSCodeDict.PraseGzxx_NZ", [this] {
        // A load undoes what the setters changed.
        providentFundCode_ = "1";
        commercialCode_ = "2";
        combinedCode_ = "3";
        addCodeName(providentFundCode_, "公积金贷款");
        addCodeName(commercialCode_, "商业贷款");
        addCodeName(combinedCode_, "组合贷款");
        copyNamesToAliases();
    });
}

TCZFLXCodeDict::TCZFLXCodeDict() : TBuiltInCodeDict("住房租赁出租方类型", "CZFLX", kLessors) {}

std::int32_t TCZFLXCodeDict::DoUpdateDict(std::int32_t force) {
    // Set before the base load, so the getters answer even if that load fails.
    personCode_ = kLessors[0].code;
    organizationCode_ = kLessors[1].code;
    return TBuiltInCodeDict::DoUpdateDict(force);
}

// The elder-support and only-child lists carry no aliases: name-or-alias look-ups match names.
TSYLRFTFSCodeDict::TSYLRFTFSCodeDict()
    : TBuiltInCodeDict("赡养老人分摊方式", "SYLRFTFS", kElderSharing, BuiltInAliases::None) {}

TNSRSFCodeDict::TNSRSFCodeDict() : TBuiltInCodeDict("纳税人身份", "NSRSF", kOnlyChild, BuiltInAliases::None) {}

// ---- TZFZJDKJECodeDict -----------------------------------------------------------------------

TZFZJDKJECodeDict::TZFZJDKJECodeDict(YearSource incomeYear)
    : BusinessObjectOn<TBaseCodeDict, IZFZJDKJECodeDict>("住房租金工作城市抵扣金额编码字典", "zxkcdmGz"),
      incomeYear_(std::move(incomeYear)) {}

// Finds the row by code and parses its text on each call. An unknown city gives zero, just like a
// row whose amount is blank.
Currency TZFZJDKJECodeDict::GetDeductionAmount(const std::string& cityCode) {
    const int row = codes_.indexOf(cityCode);
    if (row < 0 || row >= static_cast<int>(amounts_.size())) return Currency();
    return amountOf(amounts_[static_cast<std::size_t>(row)]);
}

// Rows and amounts must go together, or a row index would reach a stale amount. The maximum only
// grows during a load, so it has to restart from zero.
void TZFZJDKJECodeDict::Clear() {
    TBaseCodeDict::Clear();
    amounts_.clear();
    maxAmount_ = Currency();
}

// A supplied source wins over the system information. The exception thrown here is caught in
// DoUpdateDict, which returns -1 with the list already cleared.
std::string TZFZJDKJECodeDict::incomeYear() const {
    if (incomeYear_) return incomeYear_();
    ComPtr<ISystemBusinessInfo> info;
    if (auto vars = GetGlobalVars()) vars->GetGlobalSystemBusinessInfo(info);
    if (!info) throw std::runtime_error("系统业务信息不可用");
    std::string year;
    info->GetSDNF(year);
    return year;
}

std::int32_t TZFZJDKJECodeDict::DoUpdateDict(std::int32_t) {
    TraceScope trace("TZFZJDKJECodeDict.DoUpdateDict");
    try {
        // A second load replaces the rows instead of appending to them.
        Clear();
        std::string year = incomeYear();
        const std::string folder = ConfigsPath();
        auto funcs = GetGlobalBaseFuncs();
        if (!funcs) throw std::runtime_error("基础函数接口不可用");
        std::string path = folder + "ZFZJDKJE_" + year + ".dat";
        while (!fileExists(path)) {
            std::string previous;
            // Years compare as text, which matches numeric order for four digits. From "2021" with
            // only a 2019 file, the search tries 2021, 2020 and 2019; without that file, "2018"
            // ends it. An empty answer also sorts below "2019" and ends it.
            funcs->GetPreYear(year, previous);
            // A previous year that is not smaller would search for ever.
            if (previous < kFirstRentYear || previous >= year) return -1;  // no file: quietly empty
            year = previous;
            path = folder + "ZFZJDKJE_" + year + ".dat";
        }

        ComPtr<IStringList> lines;
        GetListFactory()->NewStringList(lines);
        if (!lines) throw std::runtime_error("无法创建字符串列表");
        if (!lines->LoadFromFile(path)) throw std::runtime_error("读取文件失败：" + path);
        const int count = lines->GetCount();
        for (int i = 0; i < count; ++i) {
            std::string line;
            lines->GetString(i, line);
            if (trim(line).empty()) continue;  // a blank line is no city
            // "CityA|1001|1500" gives code 1001, name CityA and amount 1500. A short line such as
            // "CityA|1001" still makes a row, with an empty amount.
            const auto fields = split(line, "|");
            auto field = [&fields](std::size_t k) { return k < fields.size() ? trim(fields[k]) : std::string(); };
            const std::string amount = field(2);
            addRow(field(1), field(0), std::string());
            // Pushed even when empty or unreadable, to keep the index equal to that of the row
            // just added.
            amounts_.push_back(amount);
            const Currency value = amountOf(amount);
            if (value > maxAmount_) maxAmount_ = value;
        }
        return 0;
    } catch (const std::exception& e) {
        recordException("[TZFZJDKJECodeDict.DoUpdateDict]", e.what());
        return -1;
    }
}

// ---- Factories -------------------------------------------------------------------------------

ComPtr<IFWZSLXCodeDict> NewFWZSLXCodeDict() { return makeCom<TFWZSLXCodeDict>(); }
ComPtr<IDKFSCodeDict> NewDKFSCodeDict() { return makeCom<TDKFSCodeDict>(); }
ComPtr<ICZFLXCodeDict> NewCZFLXCodeDict() { return makeCom<TCZFLXCodeDict>(); }
ComPtr<ISYLRFTFSCodeDict> NewSYLRFTFSCodeDict() { return makeCom<TSYLRFTFSCodeDict>(); }
ComPtr<INSRSFCodeDict> NewNSRSFCodeDict() { return makeCom<TNSRSFCodeDict>(); }
ComPtr<IZFZJDKJECodeDict> NewZFZJDKJECodeDict() { return makeCom<TZFZJDKJECodeDict>(); }
ComPtr<IZFZJDKJECodeDict> NewZFZJDKJECodeDict(std::function<std::string()> incomeYear) {
    return makeCom<TZFZJDKJECodeDict>(std::move(incomeYear));
}
ComPtr<IZXFJKCCodeDict> NewZXFJKCCodeDict() { return makeCom<TZXFJKCCodeDict>(); }

}  // namespace qwt
