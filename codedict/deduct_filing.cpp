/*
 * Holds the built-in tables and gives four of the dictionaries their own fields. The constructors
 * hand a table to the base class, whose update adds the rows and, for those four, then calls
 * fillFields; the fields repeat codes from the tables, so a change to a table must be carried over
 * by hand. The donation dictionary keeps a second table of ratios, joined to the rows by position.
 */
#include "codedict/deduct_filing.h"

#include "codedict/factories_deduct.h"

namespace qwt {

namespace {

constexpr BuiltInRow kFQBALX[] = {
    {"1", "股票期权或认购股票个人所得税分期缴纳备案表"},
    {"2", "股权奖励个人所得税分期缴纳备案表"},
    {"3", "转增股本个人所得税分期缴纳备案表"},
};

constexpr BuiltInRow kYXLZJZE[] = {{"0", "限额扣除"}, {"1", "全额扣除"}, {"2", "混合"}};
// Deduction ratio of each donation mode, in the rows' order.
constexpr const char* kYXLZJZERatios[] = {"0.30", "1.00", "0.00"};

constexpr BuiltInRow kDYBASBLB[] = {
    {"DYBA01", "非上市公司递延纳税备案表"},
    {"DYBA02", "上市公司延期纳税备案表"},
    {"DYBA03", "技术成果投资入股递延纳税备案表"},
    {"DYBA04", "递延纳税情况年度报告表"},
};

constexpr BuiltInRow kDYBASJLB[] = {
    {"DYBA0101", "非上市公司-股票期权"}, {"DYBA0102", "非上市公司-股权奖励"}, {"DYBA0103", "非上市公司-限制性股票"},
    {"DYBA0201", "上市公司-股票期权"},   {"DYBA0202", "上市公司-股权奖励"},   {"DYBA0203", "上市公司-限制性股票"},
    {"DYBA0301", "技术成果投资入股"},    {"DYBA0401", "递延纳税情况年度报告表"},
};

constexpr BuiltInRow kDYBAJSCG[] = {
    {"0", "－请选择－"},
    {"1", "专利技术（含国防专利）"},
    {"2", "计算机软件著作权"},
    {"3", "集成电路布图设计专有权"},
    {"4", "植物新品种权"},
    {"5", "生物医药新品种"},
    {"6", "其他技术成果"},
};

}  // namespace

TFQBALXCodeDict::TFQBALXCodeDict() : TBuiltInCodeDict("分期备案类型", "9008", kFQBALX) {}

// ---- donations ---------------------------------------------------------------------------------

TYXLZJZECodeDict::TYXLZJZECodeDict()
    : TFieldedCodeDict("捐赠方式", "", kYXLZJZE, "[TYXLZJZECodeDict.DoUpdateDict]异常：") {}

void TYXLZJZECodeDict::fillFields() {
    // Emptied first, so that positions still match the rows if this runs twice without a Clear
    // between.
    ratios_.clear();
    for (const char* ratio : kYXLZJZERatios) ratios_.emplace_back(ratio);
}

// Finds the row of the code and takes the ratio at the same position: "0" is row 0 and gives
// "0.30", "2" gives "0.00". An unknown code, or a call before the first load, gives empty text.
void TYXLZJZECodeDict::GetBLByDM(const std::string& code, std::string& out) {
    out.clear();
    const int row = codes_.indexOf(code);
    if (row >= 0 && row < static_cast<int>(ratios_.size())) out = ratios_[static_cast<std::size_t>(row)];
}

// Without this override the ratios would outlive the rows they belong to.
void TYXLZJZECodeDict::Clear() {
    TFieldedCodeDict::Clear();
    ratios_.clear();
}

// ---- deferred tax ------------------------------------------------------------------------------

TDYBASBLBCodeDict::TDYBASBLBCodeDict()
    : TFieldedCodeDict("递延纳税申报类型", "9012", kDYBASBLB, "[TDYBASBLBCodeDict.DoUpdateDict]") {}

void TDYBASBLBCodeDict::fillFields() {
    balbFssgs_ = "DYBA01";
    balbSsgs_ = "DYBA02";
    balbJsrg_ = "DYBA03";
    balbNdbgb_ = "DYBA04";
}

TDYBASJLBCodeDict::TDYBASJLBCodeDict()
    : TFieldedCodeDict("递延纳税数据类型", "9013", kDYBASJLB, "[TDYBASJLBCodeDict.DoUpdateDict]") {}

void TDYBASJLBCodeDict::fillFields() {
    fssgsGpqq_ = "DYBA0101";
    fssgsGqjl_ = "DYBA0102";
    fssgsXzxgp_ = "DYBA0103";
    ssgsGpqq_ = "DYBA0201";
    ssgsGqjl_ = "DYBA0202";
    ssgsXzxgp_ = "DYBA0203";
    jsrgBase_ = "DYBA0301";
    ndbgb_ = "DYBA0401";
}

TDYBAJSCGCodeDict::TDYBAJSCGCodeDict()
    : TFieldedCodeDict("递延纳税备案技术成果类型", "9014", kDYBAJSCG, "[TDYBAJSCGCodeDict.DoUpdateDict]") {}

// The numbers equal the codes of the rows, 1 for "1" up to 6 for "6"; row "0" is the prompt to
// choose and has no field.
void TDYBAJSCGCodeDict::fillFields() {
    jszl_ = 1;
    jsjzz_ = 2;
    jcdl_ = 3;
    zwpz_ = 4;
    swyy_ = 5;
    qtcg_ = 6;
}

ComPtr<IFQBALXCodeDict> NewFQBALXCodeDict() { return makeCom<TFQBALXCodeDict>(); }
ComPtr<IYXLZJZECodeDict> NewYXLZJZECodeDict() { return makeCom<TYXLZJZECodeDict>(); }
ComPtr<IDYBASBLBCodeDict> NewDYBASBLBCodeDict() { return makeCom<TDYBASBLBCodeDict>(); }
ComPtr<IDYBASJLBCodeDict> NewDYBASJLBCodeDict() { return makeCom<TDYBASJLBCodeDict>(); }
ComPtr<IDYBAJSCGCodeDict> NewDYBAJSCGCodeDict() { return makeCom<TDYBAJSCGCodeDict>(); }

}  // namespace qwt
