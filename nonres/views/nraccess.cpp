/*
 * Gets the non-resident managers for the views and turns their records into grid text. A manager
 * is asked for through one guarded service call together with its failure message and tag, and the
 * item managers come back as one common interface chosen by income kind. The declaration manager
 * has no service call of its own: it is reached through the category manager. The two value
 * objects sit between grid cells and income records: one answers writes without changing the
 * record, the other builds the text of a check result, looking codes up in the dictionaries.
 */
#include "nonres/views/nraccess.h"

#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"

namespace qwt::nonres::views {

namespace access_detail {  // named: the library's files compile in batches

namespace txt {
using viewfw::GuardedServiceText;
inline constexpr GuardedServiceText Category{"创建填写报表模式管理接口失败！", "[QWT_FJM_CategoryManager]"};
inline constexpr GuardedServiceText JMXX{"创建减免信息管理接口失败！", "[QWT_FJM_JMXXManager]"};
inline constexpr GuardedServiceText GQZRFB{"创建非居民股权转让附表管理接口失败！", "[FJM_GQZRFB_Manager]"};
inline constexpr GuardedServiceText WJRZCGZXJ{"创建外籍人正常工资薪金管理接口失败！",
                                              "[QWT_FJM_TaxItemManagerWJRZCGZXJ]"};
inline constexpr GuardedServiceText WJRYSYJJ{"创建外籍人数月奖金管理接口失败！", "[QWT_FJM_TaxItemManagerWJRYSYJJ]"};
inline constexpr GuardedServiceText JCLDHTYCXBC{"创建解除劳动合同管理接口失败！",
                                                "[QWT_FJM_TaxItemManagerJCLDHTYCXBC]"};
inline constexpr GuardedServiceText GPQQXQSR{"创建股票期权行权管理接口失败！", "[QWT_FJM_TaxItemManagerGPQQXQSR]"};
inline constexpr GuardedServiceText LWBC{"创建劳务报酬管理接口失败！", "[QWT_FJM_TaxItemManagerLWBC]"};
inline constexpr GuardedServiceText GCSD{"创建稿酬所得管理接口失败！", "[QWT_FJM_TaxItemManagerGCSD]"};
inline constexpr GuardedServiceText TXQSYFSD{"创建特许权使用费所得管理接口失败！", "[QWT_FJM_TaxItemManagerTXQSYFSD]"};
inline constexpr GuardedServiceText LGH{"创建利息股息红利管理接口失败！", "[QWT_FJM_TaxItemManagerLGH]"};
inline constexpr GuardedServiceText QTCCZL{"创建其他财产租赁管理接口失败！", "[QWT_FJM_TaxItemManagerQTCCZL]"};
inline constexpr GuardedServiceText CCZRSD{"创建财产转让所得管理接口失败！", "[QWT_FJM_TaxItemManagerPMSD]"};
inline constexpr GuardedServiceText ORSD{"创建偶然所得管理接口失败！", "[QWT_FJM_TaxItemManagerORSD]"};
inline constexpr GuardedServiceText QNJ{"创建全年一次性奖金管理接口失败！", "[QWT_FJM_TaxItemManagerQNJ]"};
inline constexpr GuardedServiceText SSDYXSYYLJ{"创建税收递延型商业养老金管理接口失败！",
                                               "[QWT_FJM_TaxItemManagerSSDYXSYYLJ]"};
}  // namespace txt

template <class I>
ComPtr<IQWT_FJM_TaxItemManager> ItemManager(const viewfw::GuardedServiceText& text) {
    return viewfw::GuardedServiceAs<IQWT_FJM_TaxItemManager, I>(text);
}

// The name starts empty and stays so when the dictionary cannot be had. A cell then shows nothing
// rather than the raw code.
template <class D>
std::string NameOf(const ComPtr<D>& dict, const std::string& code) {
    std::string name;
    if (dict) dict->GetNameByCode(code, name);
    return name;
}

}  // namespace access_detail

namespace ad = access_detail;

ComPtr<IQWT_FJM_CategoryManager> GetFJMCategoryManager() {
    return viewfw::GuardedService<IQWT_FJM_CategoryManager>(ad::txt::Category);
}
ComPtr<IQWT_FJM_JMXXManager> GetFJMJMXXManager() {
    return viewfw::GuardedService<IQWT_FJM_JMXXManager>(ad::txt::JMXX);
}
ComPtr<IFJM_GQZRFB_Manager> GetFJMGQZRFBManager() {
    return viewfw::GuardedService<IFJM_GQZRFB_Manager>(ad::txt::GQZRFB);
}

// There is no default branch, so a compiler can warn when a new kind lacks its case. A value
// outside the thirteen kinds falls through to the empty pointer at the end, which callers meet in
// the same way as a service that cannot be had.
ComPtr<IQWT_FJM_TaxItemManager> GetFJMTaxItemManager(FJMItemKind kind) {
    switch (kind) {
        case FJMItemKind::WJRZCGZXJ: return ad::ItemManager<IQWT_FJM_TaxItemManagerWJRZCGZXJ>(ad::txt::WJRZCGZXJ);
        case FJMItemKind::WJRYSYJJ: return ad::ItemManager<IQWT_FJM_TaxItemManagerWJRYSYJJ>(ad::txt::WJRYSYJJ);
        case FJMItemKind::JCLDHTYCXBC: return ad::ItemManager<IQWT_FJM_TaxItemManagerJCLDHTYCXBC>(ad::txt::JCLDHTYCXBC);
        case FJMItemKind::GPQQXQSR: return ad::ItemManager<IQWT_FJM_TaxItemManagerGPQQXQSR>(ad::txt::GPQQXQSR);
        case FJMItemKind::LWBC: return ad::ItemManager<IQWT_FJM_TaxItemManagerLWBC>(ad::txt::LWBC);
        case FJMItemKind::GCSD: return ad::ItemManager<IQWT_FJM_TaxItemManagerGCSD>(ad::txt::GCSD);
        case FJMItemKind::TXQSYFSD: return ad::ItemManager<IQWT_FJM_TaxItemManagerTXQSYFSD>(ad::txt::TXQSYFSD);
        case FJMItemKind::LGH: return ad::ItemManager<IQWT_FJM_TaxItemManagerLGH>(ad::txt::LGH);
        case FJMItemKind::QTCCZL: return ad::ItemManager<IQWT_FJM_TaxItemManagerQTCCZL>(ad::txt::QTCCZL);
        case FJMItemKind::CCZRSD: return ad::ItemManager<IQWT_FJM_TaxItemManagerCCZRSD>(ad::txt::CCZRSD);
        case FJMItemKind::ORSD: return ad::ItemManager<IQWT_FJM_TaxItemManagerORSD>(ad::txt::ORSD);
        case FJMItemKind::QNJ: return ad::ItemManager<IQWT_FJM_TaxItemManagerQNJ>(ad::txt::QNJ);
        case FJMItemKind::SSDYXSYYLJ: return ad::ItemManager<IQWT_FJM_TaxItemManagerSSDYXSYYLJ>(ad::txt::SSDYXSYYLJ);
    }
    return {};
}

// The category manager is asked for anew on each call. When it is none, its own getter has dealt
// with the failure and the result here stays empty.
ComPtr<IFJMDeclareManager> GetFJMDeclareManager() {
    ComPtr<IFJMDeclareManager> manager;
    if (auto category = GetFJMCategoryManager()) category->GetDeclareManager(manager);
    return manager;
}

void TQWT_FJM_TaxItemValueObject::SetValue(grid::RowObject row, const std::string& fieldName, const grid::GridValue&) {
    auto item = RecordOf(row);
    std::string ignored;
    if (manager_) manager_->GetTextByPropName(item.get(), fieldName, ignored);
}

// A null record leaves the text empty, and that empty text is still passed on to be joined, so
// callers need no test of their own.
std::string TTaxItemBaseErrorValueObject::FormatErrorMsg(IQWT_FJM_TaxItem* item) {
    std::string json;
    if (item) item->GetErrorMsg(json);
    return viewfw::JoinCheckMessages(json, "[TTaxItemBaseErrorValueObject.FormatErrorMsg]");
}

// A missing row and a row of another kind both end in the same exception, before any field is
// read.
void TTaxItemBaseErrorValueObject::GetValue(grid::RowObject row, const std::string& fieldName, grid::GridValue& out) {
    auto item = row ? queryAs<IQWT_FJM_TaxItem>(row) : ComPtr<IQWT_FJM_TaxItem>();
    if (!item) throw std::invalid_argument("表格行不是非居民所得记录");
    std::string text;
    if (fieldName == "ERRORMSG") {
        text = FormatErrorMsg(item.get());
    } else if (fieldName == "SDXM") {
        item->GetPropValueByName("SDXM", text);
        // The variable holds the code first and is then overwritten by its name; ZZLX below works
        // in the same way with its own dictionary.
        text = ad::NameOf(GetCodeDict(&ICodeDictService::GetSDXMCodeDict), text);
    } else if (fieldName == "ZZLX") {
        item->GetPropValueByName("ZZLX", text);
        text = ad::NameOf(GetCodeDict(&ICodeDictService::GetZZLXCodeDict), text);
    } else {
        item->GetPropValueByName(fieldName, text);
    }
    out = std::move(text);
}

}  // namespace qwt::nonres::views
