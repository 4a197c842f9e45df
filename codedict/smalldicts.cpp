/*
 * Supplies the row tables for the built-in lists and passes each to its dictionary's constructor,
 * together with a caption and a type id. The rows stay in these arrays until DoUpdateDict adds
 * them, and the factories at the end return the objects before that has happened. Only the SSSY
 * list has logic of its own, turning comma-separated names into codes and back.
 */
#include "codedict/smalldicts.h"

#include "codedict/factories.h"

namespace qwt {

namespace {

// These codes are repeated as literals in the getters of the class, for example "21" in
// GetInsuranceAgentCode. A change to a row has to be made in both places, and that holds for the
// tables below too. The arrays have static storage, so the spans the dictionaries keep stay valid.
constexpr BuiltInRow kRZSGCYLX[] = {
    {"10", "雇员"}, {"21", "保险营销员"}, {"22", "证券经纪人"}, {"23", "实习学生（全日制学历教育）"}, {"29", "其他"},
};
constexpr BuiltInRow kSSSY[] = {
    {"10", "任职受雇"}, {"20", "提供临时劳务"}, {"30", "转让财产"}, {"40", "从事投资和经营活动"}, {"90", "其他"},
};
constexpr BuiltInRow kLJJZTS[] = {
    {"0", "不超过90天"},
    {"1", "超过90天不满183天"},
    {"2", "不超过183天"},
    {"3", "满183天的年度连续不满六年"},
    {"4", "满183天的年度连续满六年"},
    {"5", "税收协定居民超过183天，但满183天的年度连续不满六年"},
};
constexpr BuiltInRow kSBFS[] = {{"1", "明细申报"}, {"2", "汇总申报"}};
constexpr BuiltInRow kKCBL[] = {{"1", "30%"}, {"2", "100%"}};
constexpr BuiltInRow kRZNDJYQK[] = {{"01", "当年首次入职学生"}, {"99", "当年首次入职其他人员"}};
// The codes do not run from refusal to consent: "1" is refusal, "2" still pending and "3" consent,
// so comparing them by size says nothing.
constexpr BuiltInRow kYQQRZT[] = {{"0", "未发送"}, {"1", "不同意"}, {"2", "待确认"}, {"3", "同意"}};
constexpr BuiltInRow kSKZL[] = {{"10", "正税"}, {"20", "滞纳金"}};
constexpr BuiltInRow kXSXZFXXCLX[] = {{"0", "已消除"}, {"1", "未消除"}, {"2", "已撤销"}};
constexpr BuiltInRow kNJLQFS[] = {{"01", "按月"}, {"02", "按季"}, {"03", "按年"}};
constexpr BuiltInRow kNJLQYY[] = {{"01", "出国定居或个人死亡"}, {"02", "其他"}};

}  // namespace

TRZSGCYLXCodeDict::TRZSGCYLXCodeDict() : TBuiltInCodeDict("任职受雇从业类型", "RZSGCYLX", kRZSGCYLX) {}
TSSSYCodeDict::TSSSYCodeDict() : TBuiltInCodeDict("涉税事由", "SSSY", kSSSY) {}
TLJJZTSCodeDict::TLJJZTSCodeDict() : TBuiltInCodeDict("累计居住天数", "", kLJJZTS) {}
TSBFSCodeDict::TSBFSCodeDict() : TBuiltInCodeDict("申报方式类型", "SBFSLX", kSBFS) {}
TKCBLCodeDict::TKCBLCodeDict() : TBuiltInCodeDict("", "", kKCBL) {}
TRZNDJYQKCodeDict::TRZNDJYQKCodeDict() : TBuiltInCodeDict("入职年度就业情况", "RZNDJYQK", kRZNDJYQK) {}
TYQQRZTCodeDict::TYQQRZTCodeDict() : TBuiltInCodeDict("邀请确认状态", "YQQRZT", kYQQRZT) {}
TSKZLCodeDict::TSKZLCodeDict() : TBuiltInCodeDict("税款种类代码", "SKZLDM", kSKZL) {}
TXSXZFXXCLXCodeDict::TXSXZFXXCLXCodeDict() : TBuiltInCodeDict("线上询证风险消除类型代码", "XSXZFXXCLX", kXSXZFXXCLX) {}
TNJLQFSCodeDict::TNJLQFSCodeDict() : TBuiltInCodeDict("年金领取方式类型代码", "NJLQFS", kNJLQFS) {}
// The annuity reasons carry no aliases.
TNJLQYYCodeDict::TNJLQYYCodeDict()
    : TBuiltInCodeDict("年金领取原因类型代码", "NJLQYY", kNJLQYY, BuiltInAliases::None) {}

// Shared by both directions; byName selects the lookup. With the rows loaded, the names "任职受雇,其他"
// build "10,90,", and dropping the last comma gives "10,90". An unknown element is skipped without
// a placeholder, so positions in the result need not match those in the input.
void TSSSYCodeDict::mapList(const char* tagText, const std::string& list, bool byName, std::string& out) {
    // Runs before list is read, so out must not be the same string as list; it would be empty by
    // the time it is split.
    out.clear();
    try {
        std::string joined;
        for (const auto& element : SplitCommaText(list)) {
            const std::string mapped = byName ? codeByName(element) : nameByCode(element);
            if (!mapped.empty()) joined += mapped + ",";
        }
        // The test is needed because pop_back on an empty string is undefined, and joined is empty
        // when no element was matched.
        if (!joined.empty()) joined.pop_back();
        // The result is built in a local string and moved out only when complete, so an exception
        // part-way never exposes half a list.
        out = std::move(joined);
    } catch (const std::exception& e) {
        recordException(tagText, e.what());
        out.clear();
    }
}

void TSSSYCodeDict::CodeListByNameList(const std::string& names, std::string& out) {
    mapList("[TSSSYCodeDict.CodeListByNameList]", names, true, out);
}

void TSSSYCodeDict::NameListByCodeList(const std::string& codes, std::string& out) {
    mapList("[TSSSYCodeDict.NameListByCodeList]", codes, false, out);
}

// The factories return the interface, which lets the service store and call them without knowing
// the classes. The object returned has its table but no rows yet; the service's provide follows up
// with UpdateDict(0).
ComPtr<IRZSGCYLXCodeDict> NewRZSGCYLXCodeDict() { return makeCom<TRZSGCYLXCodeDict>(); }
ComPtr<ISSSYCodeDict> NewSSSYCodeDict() { return makeCom<TSSSYCodeDict>(); }
ComPtr<ILJJZTSCodeDict> NewLJJZTSCodeDict() { return makeCom<TLJJZTSCodeDict>(); }
ComPtr<ISBFSCodeDict> NewSBFSCodeDict() { return makeCom<TSBFSCodeDict>(); }
ComPtr<IKCBLCodeDict> NewKCBLCodeDict() { return makeCom<TKCBLCodeDict>(); }
ComPtr<IRZNDJYQKCodeDict> NewRZNDJYQKCodeDict() { return makeCom<TRZNDJYQKCodeDict>(); }
ComPtr<IYQQRZTCodeDict> NewYQQRZTCodeDict() { return makeCom<TYQQRZTCodeDict>(); }
ComPtr<ISKZLCodeDict> NewSKZLCodeDict() { return makeCom<TSKZLCodeDict>(); }
ComPtr<IXSXZFXXCLXCodeDict> NewXSXZFXXCLXCodeDict() { return makeCom<TXSXZFXXCLXCodeDict>(); }
ComPtr<INJLQFSCodeDict> NewNJLQFSCodeDict() { return makeCom<TNJLQFSCodeDict>(); }
ComPtr<INJLQYYCodeDict> NewNJLQYYCodeDict() { return makeCom<TNJLQYYCodeDict>(); }

}  // namespace qwt
