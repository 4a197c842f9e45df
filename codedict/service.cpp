#include "codedict/service.h"

#include <stdexcept>

#include "codedict/dictbase.h"
#include "codedict/factories.h"
#include "kernel/info/errorinfo.h"
#include "kernel/services.h"

namespace qwt {

TCodeDictService::TCodeDictService() {
    CreateErrorInfo(errorInfo_);
    if (!errorInfo_) errorInfo_ = makeCom<TErrorInfo>();
}

TCodeDictService::~TCodeDictService() = default;

template <class I>
void TCodeDictService::provide(const char* operation, ComPtr<I>& cached, ComPtr<I> (*factory)(), ComPtr<I>& out) {
    if (!cached) {
        cached = factory();
        // A dictionary whose load failed is handed out all the same: empty, its error kept.
        if (cached) cached->UpdateDict(0);
    }
    if (!cached)
        errorInfo_->SetError(kDictExceptionCode,
                             std::string("[TCodeDictService.") + operation + "]编码字典尚未提供");
    out = cached;
}

void TCodeDictService::unavailable(const char* operation, const char* caption) {
    const std::string text = std::string("[TCodeDictService.") + operation + "]编码字典[" + caption + "]尚未提供";
    LogError(text);
    errorInfo_->SetError(kDictExceptionCode, text);
}

#define QWT_PROVIDE(Op, I, member, Factory) \
    void TCodeDictService::Op(ComPtr<I>& out) { provide<I>(#Op, member, &Factory, out); }
#define QWT_UNAVAILABLE(Op, I, caption) \
    void TCodeDictService::Op(ComPtr<I>&) { unavailable(#Op, caption); }

QWT_PROVIDE(GetZZLXCodeDict, IZZLXCodeDict, zzlx_, NewZZLXCodeDict)
QWT_PROVIDE(GetSDXMCodeDict, ISDXMCodeDict, sdxm_, NewSDXMCodeDict)
QWT_UNAVAILABLE(GetGJDQCodeDict, IGJDQCodeDict, "国家或地区")
QWT_UNAVAILABLE(GetSYGSCodeDict, ISYGSCodeDict, "外籍人员适用公式")
QWT_UNAVAILABLE(GetZIWUCodeDict, IZIWUCodeDict, "职务")
QWT_UNAVAILABLE(GetXELICodeDict, IXELICodeDict, "学历")
QWT_UNAVAILABLE(GetXDSLCodeDict, IXDSLCodeDict, "协定税率")
QWT_PROVIDE(GetZHCSCodeDict, IZHCSCodeDict, zhcs_, NewZHCSCodeDict)
QWT_UNAVAILABLE(GetNSRZTCodeDict, INSRZTCodeDict, "纳税人状态")
QWT_UNAVAILABLE(GetNSRXBCodeDict, INSRXBCodeDict, "性别")
QWT_UNAVAILABLE(GetSIFUCodeDict, ISIFUCodeDict, "是否")
QWT_PROVIDE(GetJSGSCodeDict, IJSGSCodeDict, jsgs_, NewJSGSCodeDict)
QWT_UNAVAILABLE(GetXZQHDMCodeDict, IXZQHDMCodeDict, "行政区划代码")
QWT_UNAVAILABLE(GetFollowHelpCodeDict, IFollowHelpCodeDict, "跟随式帮助")
QWT_UNAVAILABLE(GetJMXXCodeDict, IJMXXCodeDict, "减免信息")
QWT_UNAVAILABLE(GetInterLigentMatchDict, IInterLigentMatchDict, "列匹配")
QWT_UNAVAILABLE(GetFQBALXCodeDict, IFQBALXCodeDict, "分期备案类型")
QWT_UNAVAILABLE(GetYXLZJZECodeDict, IYXLZJZECodeDict, "捐赠方式")
QWT_UNAVAILABLE(GetDYBASBLBCodeDict, IDYBASBLBCodeDict, "递延纳税申报类型")
QWT_UNAVAILABLE(GetDYBASJLBCodeDict, IDYBASJLBCodeDict, "递延纳税数据类型")
QWT_UNAVAILABLE(GetDYBAJSCGCodeDict, IDYBAJSCGCodeDict, "递延纳税备案技术成果类型")
QWT_UNAVAILABLE(GetTaxDeductCodeDict, ITaxDeductCodeDict, "专项扣除字典")
QWT_UNAVAILABLE(GetJZDZCodeDict, IJZDZCodeDict, "居住地址")
QWT_UNAVAILABLE(GetBanksCodeDict, IBanksCodeDict, "开户银行字典")
QWT_UNAVAILABLE(GetEduPhaseCodeDict, IEduPhaseCodeDict, "教育阶段字典")
QWT_UNAVAILABLE(GetRelationShipCodeDict, IRelationShipCodeDict, "与纳税人关系字典")
QWT_UNAVAILABLE(GetXTCSCodeDict, IXTCSCodeDict, "系统参数字典")
QWT_UNAVAILABLE(GetJMXXYHCodeDict, IJMXXYHCodeDict, "减免信息优惠类型")
QWT_UNAVAILABLE(GetFWZSLXCodeDict, IFWZSLXCodeDict, "房屋证书类型")
QWT_UNAVAILABLE(GetDKFSCodeDict, IDKFSCodeDict, "贷款方式")
QWT_UNAVAILABLE(GetJXJYLXCodeDict, IJXJYLXCodeDict, "继续教育类型")
QWT_UNAVAILABLE(GetCZFLXCodeDict, ICZFLXCodeDict, "住房租赁出租方类型")
QWT_UNAVAILABLE(GetSYLRFTFSCodeDict, ISYLRFTFSCodeDict, "赡养老人分摊方式")
QWT_UNAVAILABLE(GetNSRSFCodeDict, INSRSFCodeDict, "纳税人身份")
QWT_UNAVAILABLE(GetZFZJDKJECodeDict, IZFZJDKJECodeDict, "住房租金工作城市抵扣金额编码字典")
QWT_UNAVAILABLE(GetZXFJKCCodeDict, IZXFJKCCodeDict, "专项附加扣除")
QWT_UNAVAILABLE(GetJNRYZYZGCodeDict, IJNRYZYZGCodeDict, "技能人员职业资格名称")
QWT_UNAVAILABLE(GetZYJSRYZYZGCodeDict, IZYJSRYZYZGCodeDict, "专业技术人员职业资格名称")
QWT_PROVIDE(GetRZSGCYLXCodeDict, IRZSGCYLXCodeDict, rzsgcylx_, NewRZSGCYLXCodeDict)
QWT_UNAVAILABLE(GetHZSBKTXXCodeDict, IHZSBKTXXCodeDict, "汇总申报开通信息")
QWT_PROVIDE(GetSSSYCodeDict, ISSSYCodeDict, sssy_, NewSSSYCodeDict)
QWT_PROVIDE(GetLJJZTSCodeDict, ILJJZTSCodeDict, ljjzts_, NewLJJZTSCodeDict)
QWT_UNAVAILABLE(GetQHAPPDownLoadUrlCodeDict, IQHAPPDownLoadUrlCodeDict, "AppDownLoad")
QWT_PROVIDE(GetSBFSCodeDict, ISBFSCodeDict, sbfs_, NewSBFSCodeDict)
QWT_PROVIDE(GetKCBLCodeDict, IKCBLCodeDict, kcbl_, NewKCBLCodeDict)
QWT_PROVIDE(GetRZNDJYQKCodeDict, IRZNDJYQKCodeDict, rzndjyqk_, NewRZNDJYQKCodeDict)
QWT_PROVIDE(GetYQQRZTCodeDict, IYQQRZTCodeDict, yqqrzt_, NewYQQRZTCodeDict)
QWT_PROVIDE(GetSKZLCodeDict, ISKZLCodeDict, skzl_, NewSKZLCodeDict)
QWT_PROVIDE(GetXSXZFXXCLXCodeDict, IXSXZFXXCLXCodeDict, xsxzfxxclx_, NewXSXZFXXCLXCodeDict)
QWT_PROVIDE(GetNJLQFSCodeDict, INJLQFSCodeDict, njlqfs_, NewNJLQFSCodeDict)
QWT_PROVIDE(GetNJLQYYCodeDict, INJLQYYCodeDict, njlqyy_, NewNJLQYYCodeDict)

#undef QWT_PROVIDE
#undef QWT_UNAVAILABLE

std::int32_t TCodeDictService::UpdateAllDict(std::int32_t force) {
    TraceScope trace("TCodeDictService.UpdateAllDict");
    try {
        // Dropped: document types, income items, countries, treaty rates, comprehensive
        // parameters, relief information, summary-declaration opening, tax-related reasons and
        // housing-rent amounts. Of these this build holds the four below; the next request
        // creates and loads them anew, while callers keep the instances they hold.
        zzlx_ = nullptr;
        sdxm_ = nullptr;
        zhcs_ = nullptr;
        sssy_ = nullptr;
        // Reloaded with Force: foreigner formula, position, education degree, tax formulas.
        if (jsgs_) jsgs_->UpdateDict(force);
        // Reloaded with 0: instalment filing types, residence address, banks, relationships,
        // deduction items (专项扣除), education phases, system parameters, house certificates, loans and
        // continuing education (none held by this build yet).
        return 0;
    } catch (const std::exception& e) {
        const std::string text = std::string("[TCodeDictService.UpdateAllDict]") + e.what();
        LogError(text);
        errorInfo_->SetError(kDictExceptionCode, text);
        return -1;
    }
}

}  // namespace qwt
