#include "codedict/service.h"

#include <stdexcept>

#include "codedict/dictbase.h"
#include "codedict/factories.h"
#include "codedict/factories_deduct.h"
#include "codedict/factories_edu.h"
#include "codedict/factories_match.h"
#include "codedict/factories_region.h"
#include "kernel/info/errorinfo.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"

namespace qwt {

TCodeDictService::TCodeDictService() {
    CreateErrorInfo(errorInfo_);
    if (!errorInfo_) errorInfo_ = makeCom<TErrorInfo>();
}

TCodeDictService::~TCodeDictService() = default;

template <class I>
void TCodeDictService::provideUnloaded(const char* operation, ComPtr<I>& cached, ComPtr<I> (*factory)(),
                                       ComPtr<I>& out) {
    if (!cached) cached = factory();
    if (!cached)
        errorInfo_->SetError(kDictExceptionCode,
                             std::string("[TCodeDictService.") + operation + "]编码字典尚未提供");
    out = cached;
}

template <class I>
void TCodeDictService::provide(const char* operation, ComPtr<I>& cached, ComPtr<I> (*factory)(), ComPtr<I>& out) {
    const bool fresh = !cached;
    provideUnloaded<I>(operation, cached, factory, out);
    // A dictionary whose load failed is handed out all the same: empty, its error kept.
    if (fresh && cached) cached->UpdateDict(0);
}

#define QWT_PROVIDE(Op, I, member, Factory) \
    void TCodeDictService::Op(ComPtr<I>& out) { provide<I>(#Op, member, &Factory, out); }
#define QWT_PROVIDE_UNLOADED(Op, I, member, Factory) \
    void TCodeDictService::Op(ComPtr<I>& out) { provideUnloaded<I>(#Op, member, &Factory, out); }

QWT_PROVIDE(GetZZLXCodeDict, IZZLXCodeDict, zzlx_, NewZZLXCodeDict)
QWT_PROVIDE(GetSDXMCodeDict, ISDXMCodeDict, sdxm_, NewSDXMCodeDict)
QWT_PROVIDE(GetGJDQCodeDict, IGJDQCodeDict, gjdq_, NewGJDQCodeDict)
QWT_PROVIDE(GetSYGSCodeDict, ISYGSCodeDict, sygs_, NewSYGSCodeDict)
QWT_PROVIDE(GetZIWUCodeDict, IZIWUCodeDict, ziwu_, NewZIWUCodeDict)
QWT_PROVIDE(GetXELICodeDict, IXELICodeDict, xeli_, NewXELICodeDict)
QWT_PROVIDE(GetXDSLCodeDict, IXDSLCodeDict, xdsl_, NewXDSLCodeDict)
QWT_PROVIDE(GetZHCSCodeDict, IZHCSCodeDict, zhcs_, NewZHCSCodeDict)
QWT_PROVIDE(GetNSRZTCodeDict, INSRZTCodeDict, nsrzt_, NewNSRZTCodeDict)
QWT_PROVIDE(GetNSRXBCodeDict, INSRXBCodeDict, nsrxb_, NewNSRXBCodeDict)
QWT_PROVIDE(GetSIFUCodeDict, ISIFUCodeDict, sifu_, NewSIFUCodeDict)
QWT_PROVIDE(GetJSGSCodeDict, IJSGSCodeDict, jsgs_, NewJSGSCodeDict)
QWT_PROVIDE(GetXZQHDMCodeDict, IXZQHDMCodeDict, xzqhdm_, NewXZQHDMCodeDict)
QWT_PROVIDE(GetFollowHelpCodeDict, IFollowHelpCodeDict, followHelp_, NewFollowHelpCodeDict)
QWT_PROVIDE_UNLOADED(GetJMXXCodeDict, IJMXXCodeDict, jmxx_, NewJMXXCodeDict)
QWT_PROVIDE_UNLOADED(GetInterLigentMatchDict, IInterLigentMatchDict, match_, NewInterLigentMatchDict)
QWT_PROVIDE(GetFQBALXCodeDict, IFQBALXCodeDict, fqbalx_, NewFQBALXCodeDict)
QWT_PROVIDE(GetYXLZJZECodeDict, IYXLZJZECodeDict, yxlzjze_, NewYXLZJZECodeDict)
QWT_PROVIDE(GetDYBASBLBCodeDict, IDYBASBLBCodeDict, dybasblb_, NewDYBASBLBCodeDict)
QWT_PROVIDE(GetDYBASJLBCodeDict, IDYBASJLBCodeDict, dybasjlb_, NewDYBASJLBCodeDict)
QWT_PROVIDE(GetDYBAJSCGCodeDict, IDYBAJSCGCodeDict, dybajscg_, NewDYBAJSCGCodeDict)
QWT_PROVIDE(GetTaxDeductCodeDict, ITaxDeductCodeDict, taxDeduct_, NewTaxDeductCodeDict)
QWT_PROVIDE(GetJZDZCodeDict, IJZDZCodeDict, jzdz_, NewJZDZCodeDict)
QWT_PROVIDE(GetBanksCodeDict, IBanksCodeDict, banks_, NewBanksCodeDict)
QWT_PROVIDE(GetEduPhaseCodeDict, IEduPhaseCodeDict, eduPhase_, NewEduPhaseCodeDict)
QWT_PROVIDE(GetRelationShipCodeDict, IRelationShipCodeDict, relationship_, NewRelationShipCodeDict)
QWT_PROVIDE(GetXTCSCodeDict, IXTCSCodeDict, xtcs_, NewXTCSCodeDict)
QWT_PROVIDE(GetJMXXYHCodeDict, IJMXXYHCodeDict, jmxxyh_, NewJMXXYHCodeDict)
QWT_PROVIDE(GetFWZSLXCodeDict, IFWZSLXCodeDict, fwzslx_, NewFWZSLXCodeDict)
QWT_PROVIDE(GetDKFSCodeDict, IDKFSCodeDict, dkfs_, NewDKFSCodeDict)
QWT_PROVIDE(GetJXJYLXCodeDict, IJXJYLXCodeDict, jxjylx_, NewJXJYLXCodeDict)
QWT_PROVIDE(GetCZFLXCodeDict, ICZFLXCodeDict, czflx_, NewCZFLXCodeDict)
QWT_PROVIDE(GetSYLRFTFSCodeDict, ISYLRFTFSCodeDict, sylrftfs_, NewSYLRFTFSCodeDict)
QWT_PROVIDE(GetNSRSFCodeDict, INSRSFCodeDict, nsrsf_, NewNSRSFCodeDict)
QWT_PROVIDE(GetZFZJDKJECodeDict, IZFZJDKJECodeDict, zfzjdkje_, NewZFZJDKJECodeDict)
QWT_PROVIDE_UNLOADED(GetZXFJKCCodeDict, IZXFJKCCodeDict, zxfjkc_, NewZXFJKCCodeDict)
QWT_PROVIDE(GetJNRYZYZGCodeDict, IJNRYZYZGCodeDict, jnryzyzg_, NewJNRYZYZGCodeDict)
QWT_PROVIDE(GetZYJSRYZYZGCodeDict, IZYJSRYZYZGCodeDict, zyjsryzyzg_, NewZYJSRYZYZGCodeDict)
QWT_PROVIDE(GetRZSGCYLXCodeDict, IRZSGCYLXCodeDict, rzsgcylx_, NewRZSGCYLXCodeDict)
QWT_PROVIDE(GetHZSBKTXXCodeDict, IHZSBKTXXCodeDict, hzsbktxx_, NewHZSBKTXXCodeDict)
QWT_PROVIDE(GetSSSYCodeDict, ISSSYCodeDict, sssy_, NewSSSYCodeDict)
QWT_PROVIDE(GetLJJZTSCodeDict, ILJJZTSCodeDict, ljjzts_, NewLJJZTSCodeDict)
QWT_PROVIDE(GetQHAPPDownLoadUrlCodeDict, IQHAPPDownLoadUrlCodeDict, appUrl_, NewQHAPPDownLoadUrlCodeDict)
QWT_PROVIDE(GetSBFSCodeDict, ISBFSCodeDict, sbfs_, NewSBFSCodeDict)
QWT_PROVIDE(GetKCBLCodeDict, IKCBLCodeDict, kcbl_, NewKCBLCodeDict)
QWT_PROVIDE(GetRZNDJYQKCodeDict, IRZNDJYQKCodeDict, rzndjyqk_, NewRZNDJYQKCodeDict)
QWT_PROVIDE(GetYQQRZTCodeDict, IYQQRZTCodeDict, yqqrzt_, NewYQQRZTCodeDict)
QWT_PROVIDE(GetSKZLCodeDict, ISKZLCodeDict, skzl_, NewSKZLCodeDict)
QWT_PROVIDE(GetXSXZFXXCLXCodeDict, IXSXZFXXCLXCodeDict, xsxzfxxclx_, NewXSXZFXXCLXCodeDict)
QWT_PROVIDE(GetNJLQFSCodeDict, INJLQFSCodeDict, njlqfs_, NewNJLQFSCodeDict)
QWT_PROVIDE(GetNJLQYYCodeDict, INJLQYYCodeDict, njlqyy_, NewNJLQYYCodeDict)

#undef QWT_PROVIDE
#undef QWT_PROVIDE_UNLOADED

std::int32_t TCodeDictService::UpdateAllDict(std::int32_t force) {
    TraceScope trace("TCodeDictService.UpdateAllDict");
    try {
        // Dropped: document types, income items, countries, treaty rates, comprehensive
        // parameters, relief information, summary-declaration opening, tax-related reasons and
        // housing-rent amounts; the next request creates and loads them anew, while callers keep
        // the instances they hold.
        zzlx_ = nullptr;
        sdxm_ = nullptr;
        gjdq_ = nullptr;
        xdsl_ = nullptr;
        zhcs_ = nullptr;
        jmxx_ = nullptr;
        hzsbktxx_ = nullptr;
        sssy_ = nullptr;
        zfzjdkje_ = nullptr;
        // Reloaded with Force: foreigner formula, position, education degree, tax formulas.
        if (sygs_) sygs_->UpdateDict(force);
        if (ziwu_) ziwu_->UpdateDict(force);
        if (xeli_) xeli_->UpdateDict(force);
        if (jsgs_) jsgs_->UpdateDict(force);
        // Reloaded with 0: instalment filing types, residence address, banks, relationships,
        // deduction items, education phases, system parameters, house certificates, loans and
        // continuing education.
        if (fqbalx_) fqbalx_->UpdateDict(0);
        if (jzdz_) jzdz_->UpdateDict(0);
        if (banks_) banks_->UpdateDict(0);
        if (relationship_) relationship_->UpdateDict(0);
        if (taxDeduct_) taxDeduct_->UpdateDict(0);
        if (eduPhase_) eduPhase_->UpdateDict(0);
        if (xtcs_) xtcs_->UpdateDict(0);
        if (fwzslx_) fwzslx_->UpdateDict(0);
        if (dkfs_) dkfs_->UpdateDict(0);
        if (jxjylx_) jxjylx_->UpdateDict(0);
        return 0;
    } catch (const std::exception& e) {
        const std::string text = std::string("[TCodeDictService.UpdateAllDict]") + e.what();
        LogError(text);
        errorInfo_->SetError(kDictExceptionCode, text);
        return -1;
    }
}

}  // namespace qwt
