#include "query/core/reportdata.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/info/columns.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"

namespace qwt::query {

using report_json = nlohmann::ordered_json;

ComPtr<IQWT_QueryManager> GetQWTQueryManager() {
    static IInterface* slot = nullptr;
    return getGuardedSingleton<IQWT_QueryManager>("创建查询管理接口失败！", "[QWT_QueryManager]", slot);
}

std::int64_t EpochMsOfLocalDate(TDateTime date) {
    const DateParts p = decodeDateTime(date);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm)) * 1000;
}

namespace report_data {

void periodParts(const std::string& period, int& year, int& month) {
    long long v = 0;
    if (period.size() != 6 || !tryParseInt(period, v) || v % 100 < 1 || v % 100 > 12)
        throw std::invalid_argument("[" + period + "]不是有效的所属期。");
    year = static_cast<int>(v / 100);
    month = static_cast<int>(v % 100);
}

std::string memberText(const report_json& obj, const char* member) {
    if (!obj.is_object()) return {};
    auto it = obj.find(member);
    if (it == obj.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

Currency moneyOf(const std::string& text) { return Currency::parse(trim(text)).value_or(Currency()); }

void showInfo(const std::string& text) {
    if (auto ui = GetUIService()) ui->ShowInfo(text, 0);
}

std::string managerError(IQWT_QueryManager* manager) {
    ComPtr<IErrorInfo> error;
    if (manager) manager->GetErrorInfo(error);
    std::string text;
    if (error) error->GetErrorMsg(text);
    return text.empty() ? std::string("查询失败。") : text;
}

ComPtr<IProgressView> progressView() {
    ComPtr<IProgressView> progress;
    if (auto ui = GetUIService()) ui->GetProgressView(progress);
    return progress;
}

}  // namespace report_data

using namespace report_data;

TDateTime PeriodStartDate(const std::string& period) {
    int y = 0, m = 0;
    periodParts(period, y, m);
    return encodeDate(y, m, 1);
}

TDateTime PeriodEndDate(const std::string& period) {
    int y = 0, m = 0;
    periodParts(period, y, m);
    return encodeDate(y, m, daysInMonth(y, m));
}

bool IsComprehensiveLayout(const std::string& bblb) {
    return bblb == "SB0701" || bblb == "SB0702" || bblb == "SB0703";
}

// ---- declarations of a span of periods -----------------------------------------------------------

int TReportDataProvider::LoadData(const std::string& startPeriod, const std::string& endPeriod) {
    TraceScope trace("TReportDataProvider.LoadData");
    try {
        report_json request{{"skssqq", EpochMsOfLocalDate(PeriodStartDate(startPeriod))},
                            {"skssqz", EpochMsOfLocalDate(PeriodEndDate(endPeriod))}};
        auto manager = GetQWTQueryManager();
        if (!manager) throw std::runtime_error("创建查询管理接口失败！");
        std::string answer;
        if (manager->QueryDeclareRecords(request.dump(), answer, progressView().get()) != 0) {
            showInfo(managerError(manager.get()));
            return -1;
        }
        return DoBuildResult(answer);
    } catch (const std::exception& e) {
        LogError(std::string("[TReportDataProvider.LoadData]") + e.what());
        return -1;
    }
}

int TReportDataProvider::DoBuildResult(const std::string& answer) {
    TraceScope trace("TReportDataProvider.DoBuildResult");
    try {
        bool tooDeep = false;
        const auto doc = ParseBoundedJson<report_json>(answer, &tooDeep);
        const report_json* data = doc.is_object() && doc.contains("data") ? &doc["data"] : nullptr;
        if (!data || !data->is_array()) {
            showInfo("下载报文异常。");
            return -1;
        }
        auto manager = GetQWTQueryManager();
        std::vector<ComPtr<TDeclareReportInfo>> rows;
        for (const auto& element : *data) {
            const std::string skssqq = memberText(element, "skssqq");
            if (skssqq.size() < 7) throw std::runtime_error("申报记录的税款所属期【" + skssqq + "】格式不正确。");
            auto group = makeCom<TDeclareReportInfo>();
            group->SDYF = skssqq.substr(0, 4) + skssqq.substr(5, 2);
            long long n = 0;
            group->SBRC = tryParseInt(memberText(element, "sbrc"), n) ? static_cast<std::int32_t>(n) : 0;
            group->DQSRE = moneyOf(memberText(element, "bqsrhjhj"));
            group->YBTSE = moneyOf(memberText(element, "ybtsehj"));
            group->SBLX = group->SBSJ = group->SBQD = group->SBZT = "--";
            auto list = element.find("qySbjlList");
            if (list != element.end() && list->is_array())
                for (const auto& c : *list) {
                    auto child = makeCom<TDeclareReportInfo>();
                    child->SDYF = group->SDYF;
                    child->BBMC = memberText(c, "sbbmc");
                    child->SBLX = memberText(c, "sblx");
                    child->SBRC = tryParseInt(memberText(c, "sbrc"), n) ? static_cast<std::int32_t>(n) : 0;
                    child->DQSRE = moneyOf(memberText(c, "bqsrhjhj"));
                    child->YBTSE = moneyOf(memberText(c, "ybtsehj"));
                    child->SBSJ = memberText(c, "sbsj");
                    child->SBLSH = memberText(c, "sblsh");
                    child->SBQD = memberText(c, "jyqdmc");
                    child->SBXH = memberText(c, "sbxh");
                    child->SFYZ = memberText(c, "sfyz");
                    child->YWLXDM = memberText(c, "ywlxDm");
                    child->SBZT = "申报成功";
                    if (manager) manager->GetBblbByYwlxDm(child->YWLXDM, child->BBLB);
                    child->YWWYM = memberText(c, "ywwym");
                    group->DetailList.push_back(child);
                }
            rows.push_back(group);
        }
        rows_ = std::move(rows);
        if (rows_.empty()) showInfo("未查询到所选属期内的申报记录。");
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TReportDataProvider.DoBuildResult]") + e.what());
        return -1;
    }
}

TDeclareReportInfo* TReportDataProvider::Items(int index) const {
    return index >= 0 && index < Count() ? rows_[static_cast<std::size_t>(index)].get() : nullptr;
}

void TReportDataProvider::Sort(bool ascending) {
    std::stable_sort(rows_.begin(), rows_.end(), [ascending](const auto& a, const auto& b) {
        const int c = compareText(a->SDYF, b->SDYF);
        return ascending ? c < 0 : c > 0;
    });
}

// ---- detail rows ---------------------------------------------------------------------------------

double RoundPrice(double value) { return std::round(value * 1e6) / 1e6; }

std::string ShortestDecimal(double value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

void TXSGZRKJInfo::SetPropValueByName(const std::string& name, const std::string& value) {
    if (!sameText(name, "MGJSJG")) return TMXInfo::SetPropValueByName(name, value);
    double v = 0;
    const std::string t = trim(replaceAll(value, ",", ""));
    if (!t.empty() && !tryParseFloat(t, v))
        throw std::invalid_argument("给[TXSGZRKJInfo.MGJSJG]属性赋值异常，[" + value + "]不是正确的浮点数据格式。");
    MGJSJG = RoundPrice(v);
}

void TXSGZRKJInfo::GetPropValueByName(const std::string& name, std::string& out) {
    if (!sameText(name, "MGJSJG")) return TMXInfo::GetPropValueByName(name, out);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", MGJSJG);
    out = buf;
}

TDataProvider::TDataProvider(std::string bblb) : bblb_(std::move(bblb)) {}

bool TDataProvider::InitColumns() {
    TraceScope trace("TDataProvider.InitColumns");
    try {
        std::string folder;
        if (auto sub = GetGlobalSubAppInfo()) sub->GetColumnInfoPath(folder);
        std::string file;
        if (IsComprehensiveLayout(bblb_)) file = folder + "QWT_Query_ZHSDYKYJB.dat";
        else if (bblb_ == "SB0636") file = folder + "QWT_Query_XSGZRKJB.dat";
        std::error_code ec;
        if (file.empty() || !std::filesystem::exists(file, ec)) {
            showInfo("列信息配置不存在，请检查系统环境是否完整。");
            return false;
        }
        auto columns = makeCom<TColumnInfos>();
        if (!columns->Init(file)) {
            showInfo("列信息配置初始化出错。");
            return false;
        }
        columns_ = columns;
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TDataProvider.InitColumns]") + e.what());
        return false;
    }
}

int TDataProvider::LoadData(const std::string& sblsh, const std::string& sdyf, const std::string& sdxmdm,
                            const std::string& nsrxm, const std::string& sfzjlxdm, const std::string& sfzjhm) {
    TraceScope trace("TDataProvider.LoadData");
    try {
        auto manager = GetQWTQueryManager();
        if (!manager) throw std::runtime_error("创建查询管理接口失败！");
        std::string yzpzzlDm, ywlxDm;
        manager->GetYzpzzlDm(bblb_, yzpzzlDm);
        manager->GetYwlxDm(bblb_, ywlxDm);
        const report_json request{{"sblsh", sblsh},   {"sdyf", sdyf},         {"yzpzzlDm", yzpzzlDm},
                                  {"ywlxDm", ywlxDm}, {"sdxmdm", sdxmdm},     {"nsrxm", nsrxm},
                                  {"sfzjlxdm", sfzjlxdm}, {"sfzjhm", sfzjhm}, {"bblb", bblb_}};
        std::string answer;
        if (manager->QueryDeclareDetail(request.dump(), answer, progressView().get()) != 0) {
            showInfo(managerError(manager.get()));
            return -1;
        }
        return DoBuildResult(answer);
    } catch (const std::exception& e) {
        LogError(std::string("[TDataProvider.LoadData]") + e.what());
        return -1;
    }
}

int TDataProvider::DoBuildResult(const std::string& answer) {
    TraceScope trace("TDataProvider.DoBuildResult");
    try {
        bool tooDeep = false;
        const auto doc = ParseBoundedJson<report_json>(answer, &tooDeep);
        const report_json* data = doc.is_object() && doc.contains("data") ? &doc["data"] : nullptr;
        if (!data || !data->is_array()) throw std::runtime_error("申报明细报文缺少data数组。");
        records_.clear();
        for (const auto& element : *data) {
            ComPtr<TMXInfo> record;
            if (IsComprehensiveLayout(bblb_)) record = makeCom<TZHSDYKYJInfo>();
            else if (bblb_ == "SB0636") record = makeCom<TXSGZRKJInfo>();
            else continue;
            const int count = record->GetPropCount();
            for (int i = 0; i < count; ++i) {
                std::string name;
                record->GetPropName(i, name);
                auto it = element.find(name);  // exactly the property's name: "nsrxm" fills nothing
                if (it == element.end() || it->is_null()) continue;
                record->SetPropValueByName(name, it->is_string() ? it->get<std::string>() : it->dump());
            }
            records_.push_back(record);
        }
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TDataProvider.DoBuildResult]") + e.what());
        return -1;
    }
}

}  // namespace qwt::query
