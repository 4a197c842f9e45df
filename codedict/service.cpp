/*
 * Hands callers shared dictionaries: each getter has one slot, and its factory runs only while
 * that slot is empty. The getters differ in label, slot, factory and interface, and in which of
 * two templates they call: provide also runs UpdateDict(0) on a newly made dictionary, while
 * provideUnloaded does not. UpdateAllDict works on the same slots, emptying some, reloading others
 * in place and leaving the rest alone. A factory that yields nothing and an exception during a
 * refresh are both reported through errorInfo_, so the constructor has to fill that before
 * anything else runs.
 */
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
    // The fallback matters because provideUnloaded and UpdateAllDict call errorInfo_->SetError
    // without testing the pointer. It also gives GetErrorInfo an object to hand out when
    // CreateErrorInfo supplies none.
    if (!errorInfo_) errorInfo_ = makeCom<TErrorInfo>();
}

TCodeDictService::~TCodeDictService() = default;

template <class I>
void TCodeDictService::provideUnloaded(const char* operation, ComPtr<I>& cached, ComPtr<I> (*factory)(),
                                       ComPtr<I>& out) {
    // A filled slot skips the factory, which is what makes every caller share one instance. An
    // empty slot is tried again on each request, so a factory that returned nothing once is not
    // remembered as failed.
    if (!cached) cached = factory();
    if (!cached)
        errorInfo_->SetError(kDictExceptionCode,
                             std::string("[TCodeDictService.") + operation + "]编码字典尚未提供");
    // Assigned whether or not the factory delivered. After a failed creation the caller's pointer
    // therefore becomes null, replacing whatever it held before, and the reason is in errorInfo_.
    out = cached;
}

// Adds the first load to provideUnloaded. The load happens once per instance: a later request
// finds the slot filled and does not call UpdateDict again, even if the first load failed.
template <class I>
void TCodeDictService::provide(const char* operation, ComPtr<I>& cached, ComPtr<I> (*factory)(), ComPtr<I>& out) {
    // Must be read before the next call, which fills the slot; tested afterwards, a new dictionary
    // could not be told from a cached one and would never be loaded.
    const bool fresh = !cached;
    // The caller's pointer is set before the load runs. Both pointers refer to the same object, so
    // the rows loaded afterwards are visible through the one already handed out.
    provideUnloaded<I>(operation, cached, factory, out);
    // A dictionary whose load failed is handed out all the same: empty, its error kept.
    if (fresh && cached) cached->UpdateDict(0);
}

// The pattern for the getters below. With zzlx_ empty, the first call runs NewZZLXCodeDict, stores
// the result, sets out and loads; a second call only copies the pointer. Once UpdateAllDict has
// emptied the slot, the next call goes through the whole sequence again and yields a different
// object.
void TCodeDictService::GetZZLXCodeDict(ComPtr<IZZLXCodeDict>& out) {
    provide("GetZZLXCodeDict", zzlx_, &NewZZLXCodeDict, out);
}

void TCodeDictService::GetSDXMCodeDict(ComPtr<ISDXMCodeDict>& out) {
    provide("GetSDXMCodeDict", sdxm_, &NewSDXMCodeDict, out);
}

void TCodeDictService::GetGJDQCodeDict(ComPtr<IGJDQCodeDict>& out) {
    provide("GetGJDQCodeDict", gjdq_, &NewGJDQCodeDict, out);
}

// This slot survives UpdateAllDict: the dictionary is reloaded in place, so callers holding it see
// the new content without asking again. The same goes for ziwu_, xeli_ and jsgs_.
void TCodeDictService::GetSYGSCodeDict(ComPtr<ISYGSCodeDict>& out) {
    provide("GetSYGSCodeDict", sygs_, &NewSYGSCodeDict, out);
}

void TCodeDictService::GetZIWUCodeDict(ComPtr<IZIWUCodeDict>& out) {
    provide("GetZIWUCodeDict", ziwu_, &NewZIWUCodeDict, out);
}

void TCodeDictService::GetXELICodeDict(ComPtr<IXELICodeDict>& out) {
    provide("GetXELICodeDict", xeli_, &NewXELICodeDict, out);
}

void TCodeDictService::GetXDSLCodeDict(ComPtr<IXDSLCodeDict>& out) {
    provide("GetXDSLCodeDict", xdsl_, &NewXDSLCodeDict, out);
}

void TCodeDictService::GetZHCSCodeDict(ComPtr<IZHCSCodeDict>& out) {
    provide("GetZHCSCodeDict", zhcs_, &NewZHCSCodeDict, out);
}

void TCodeDictService::GetNSRZTCodeDict(ComPtr<INSRZTCodeDict>& out) {
    provide("GetNSRZTCodeDict", nsrzt_, &NewNSRZTCodeDict, out);
}

// UpdateAllDict does not touch this slot, so the instance made on the first request serves for the
// life of the service.
void TCodeDictService::GetNSRXBCodeDict(ComPtr<INSRXBCodeDict>& out) {
    provide("GetNSRXBCodeDict", nsrxb_, &NewNSRXBCodeDict, out);
}

void TCodeDictService::GetSIFUCodeDict(ComPtr<ISIFUCodeDict>& out) {
    provide("GetSIFUCodeDict", sifu_, &NewSIFUCodeDict, out);
}

void TCodeDictService::GetJSGSCodeDict(ComPtr<IJSGSCodeDict>& out) {
    provide("GetJSGSCodeDict", jsgs_, &NewJSGSCodeDict, out);
}

void TCodeDictService::GetXZQHDMCodeDict(ComPtr<IXZQHDMCodeDict>& out) {
    provide("GetXZQHDMCodeDict", xzqhdm_, &NewXZQHDMCodeDict, out);
}

void TCodeDictService::GetFollowHelpCodeDict(ComPtr<IFollowHelpCodeDict>& out) {
    provide("GetFollowHelpCodeDict", followHelp_, &NewFollowHelpCodeDict, out);
}

// Goes through provideUnloaded, so the service never calls UpdateDict on this dictionary itself.
// Switching it to provide would add a load on the first request and after every UpdateAllDict,
// which empties this slot.
void TCodeDictService::GetJMXXCodeDict(ComPtr<IJMXXCodeDict>& out) {
    provideUnloaded("GetJMXXCodeDict", jmxx_, &NewJMXXCodeDict, out);
}

// Also handed out without a load by the service. UpdateAllDict neither drops nor reloads match_,
// so any refresh of it has to come from elsewhere.
void TCodeDictService::GetInterLigentMatchDict(ComPtr<IInterLigentMatchDict>& out) {
    provideUnloaded("GetInterLigentMatchDict", match_, &NewInterLigentMatchDict, out);
}

void TCodeDictService::GetFQBALXCodeDict(ComPtr<IFQBALXCodeDict>& out) {
    provide("GetFQBALXCodeDict", fqbalx_, &NewFQBALXCodeDict, out);
}

void TCodeDictService::GetYXLZJZECodeDict(ComPtr<IYXLZJZECodeDict>& out) {
    provide("GetYXLZJZECodeDict", yxlzjze_, &NewYXLZJZECodeDict, out);
}

void TCodeDictService::GetDYBASBLBCodeDict(ComPtr<IDYBASBLBCodeDict>& out) {
    provide("GetDYBASBLBCodeDict", dybasblb_, &NewDYBASBLBCodeDict, out);
}

void TCodeDictService::GetDYBASJLBCodeDict(ComPtr<IDYBASJLBCodeDict>& out) {
    provide("GetDYBASJLBCodeDict", dybasjlb_, &NewDYBASJLBCodeDict, out);
}

void TCodeDictService::GetDYBAJSCGCodeDict(ComPtr<IDYBAJSCGCodeDict>& out) {
    provide("GetDYBAJSCGCodeDict", dybajscg_, &NewDYBAJSCGCodeDict, out);
}

void TCodeDictService::GetTaxDeductCodeDict(ComPtr<ITaxDeductCodeDict>& out) {
    provide("GetTaxDeductCodeDict", taxDeduct_, &NewTaxDeductCodeDict, out);
}

void TCodeDictService::GetJZDZCodeDict(ComPtr<IJZDZCodeDict>& out) {
    provide("GetJZDZCodeDict", jzdz_, &NewJZDZCodeDict, out);
}

void TCodeDictService::GetBanksCodeDict(ComPtr<IBanksCodeDict>& out) {
    provide("GetBanksCodeDict", banks_, &NewBanksCodeDict, out);
}

void TCodeDictService::GetEduPhaseCodeDict(ComPtr<IEduPhaseCodeDict>& out) {
    provide("GetEduPhaseCodeDict", eduPhase_, &NewEduPhaseCodeDict, out);
}

void TCodeDictService::GetRelationShipCodeDict(ComPtr<IRelationShipCodeDict>& out) {
    provide("GetRelationShipCodeDict", relationship_, &NewRelationShipCodeDict, out);
}

void TCodeDictService::GetXTCSCodeDict(ComPtr<IXTCSCodeDict>& out) {
    provide("GetXTCSCodeDict", xtcs_, &NewXTCSCodeDict, out);
}

void TCodeDictService::GetJMXXYHCodeDict(ComPtr<IJMXXYHCodeDict>& out) {
    provide("GetJMXXYHCodeDict", jmxxyh_, &NewJMXXYHCodeDict, out);
}

void TCodeDictService::GetFWZSLXCodeDict(ComPtr<IFWZSLXCodeDict>& out) {
    provide("GetFWZSLXCodeDict", fwzslx_, &NewFWZSLXCodeDict, out);
}

void TCodeDictService::GetDKFSCodeDict(ComPtr<IDKFSCodeDict>& out) {
    provide("GetDKFSCodeDict", dkfs_, &NewDKFSCodeDict, out);
}

void TCodeDictService::GetJXJYLXCodeDict(ComPtr<IJXJYLXCodeDict>& out) {
    provide("GetJXJYLXCodeDict", jxjylx_, &NewJXJYLXCodeDict, out);
}

void TCodeDictService::GetCZFLXCodeDict(ComPtr<ICZFLXCodeDict>& out) {
    provide("GetCZFLXCodeDict", czflx_, &NewCZFLXCodeDict, out);
}

void TCodeDictService::GetSYLRFTFSCodeDict(ComPtr<ISYLRFTFSCodeDict>& out) {
    provide("GetSYLRFTFSCodeDict", sylrftfs_, &NewSYLRFTFSCodeDict, out);
}

void TCodeDictService::GetNSRSFCodeDict(ComPtr<INSRSFCodeDict>& out) {
    provide("GetNSRSFCodeDict", nsrsf_, &NewNSRSFCodeDict, out);
}

void TCodeDictService::GetZFZJDKJECodeDict(ComPtr<IZFZJDKJECodeDict>& out) {
    provide("GetZFZJDKJECodeDict", zfzjdkje_, &NewZFZJDKJECodeDict, out);
}

// The third getter that skips the load; like match_, its slot is left alone by UpdateAllDict.
void TCodeDictService::GetZXFJKCCodeDict(ComPtr<IZXFJKCCodeDict>& out) {
    provideUnloaded("GetZXFJKCCodeDict", zxfjkc_, &NewZXFJKCCodeDict, out);
}

void TCodeDictService::GetJNRYZYZGCodeDict(ComPtr<IJNRYZYZGCodeDict>& out) {
    provide("GetJNRYZYZGCodeDict", jnryzyzg_, &NewJNRYZYZGCodeDict, out);
}

void TCodeDictService::GetZYJSRYZYZGCodeDict(ComPtr<IZYJSRYZYZGCodeDict>& out) {
    provide("GetZYJSRYZYZGCodeDict", zyjsryzyzg_, &NewZYJSRYZYZGCodeDict, out);
}

void TCodeDictService::GetRZSGCYLXCodeDict(ComPtr<IRZSGCYLXCodeDict>& out) {
    provide("GetRZSGCYLXCodeDict", rzsgcylx_, &NewRZSGCYLXCodeDict, out);
}

void TCodeDictService::GetHZSBKTXXCodeDict(ComPtr<IHZSBKTXXCodeDict>& out) {
    provide("GetHZSBKTXXCodeDict", hzsbktxx_, &NewHZSBKTXXCodeDict, out);
}

// The rows come from a constant table, so the new instance made after UpdateAllDict empties the
// slot holds the same codes as the old one; only the object differs.
void TCodeDictService::GetSSSYCodeDict(ComPtr<ISSSYCodeDict>& out) {
    provide("GetSSSYCodeDict", sssy_, &NewSSSYCodeDict, out);
}

void TCodeDictService::GetLJJZTSCodeDict(ComPtr<ILJJZTSCodeDict>& out) {
    provide("GetLJJZTSCodeDict", ljjzts_, &NewLJJZTSCodeDict, out);
}

void TCodeDictService::GetQHAPPDownLoadUrlCodeDict(ComPtr<IQHAPPDownLoadUrlCodeDict>& out) {
    provide("GetQHAPPDownLoadUrlCodeDict", appUrl_, &NewQHAPPDownLoadUrlCodeDict, out);
}

void TCodeDictService::GetSBFSCodeDict(ComPtr<ISBFSCodeDict>& out) {
    provide("GetSBFSCodeDict", sbfs_, &NewSBFSCodeDict, out);
}

void TCodeDictService::GetKCBLCodeDict(ComPtr<IKCBLCodeDict>& out) {
    provide("GetKCBLCodeDict", kcbl_, &NewKCBLCodeDict, out);
}

void TCodeDictService::GetRZNDJYQKCodeDict(ComPtr<IRZNDJYQKCodeDict>& out) {
    provide("GetRZNDJYQKCodeDict", rzndjyqk_, &NewRZNDJYQKCodeDict, out);
}

void TCodeDictService::GetYQQRZTCodeDict(ComPtr<IYQQRZTCodeDict>& out) {
    provide("GetYQQRZTCodeDict", yqqrzt_, &NewYQQRZTCodeDict, out);
}

void TCodeDictService::GetSKZLCodeDict(ComPtr<ISKZLCodeDict>& out) {
    provide("GetSKZLCodeDict", skzl_, &NewSKZLCodeDict, out);
}

void TCodeDictService::GetXSXZFXXCLXCodeDict(ComPtr<IXSXZFXXCLXCodeDict>& out) {
    provide("GetXSXZFXXCLXCodeDict", xsxzfxxclx_, &NewXSXZFXXCLXCodeDict, out);
}

void TCodeDictService::GetNJLQFSCodeDict(ComPtr<INJLQFSCodeDict>& out) {
    provide("GetNJLQFSCodeDict", njlqfs_, &NewNJLQFSCodeDict, out);
}

void TCodeDictService::GetNJLQYYCodeDict(ComPtr<INJLQYYCodeDict>& out) {
    provide("GetNJLQYYCodeDict", njlqyy_, &NewNJLQYYCodeDict, out);
}


// Emptying comes first and reloading second, so the nine slots are already clear if a reload
// raises. The try block covers the whole sequence: when the reload of xeli_ raises, for example,
// jsgs_ and all ten dictionaries of the last group are not reached. A dictionary that is in no
// group keeps both its instance and its content. When adding one, decide which group it belongs
// to.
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
        // Unlike the other dropped dictionaries, this one comes back through provideUnloaded, so
        // the next request creates it without a load by the service.
        jmxx_ = nullptr;
        hzsbktxx_ = nullptr;
        sssy_ = nullptr;
        zfzjdkje_ = nullptr;
        // Reloaded with Force: foreigner formula, position, education degree, tax formulas.
        if (sygs_) sygs_->UpdateDict(force);
        // The null test skips dictionaries nobody has requested yet; they are not created here,
        // and their first request will load them anyway.
        if (ziwu_) ziwu_->UpdateDict(force);
        if (xeli_) xeli_->UpdateDict(force);
        if (jsgs_) jsgs_->UpdateDict(force);
        // Reloaded with 0: instalment filing types, residence address, banks, relationships,
        // deduction items, education phases, system parameters, house certificates, loans and
        // continuing education.
        if (fqbalx_) fqbalx_->UpdateDict(0);
        // The caller's force does not reach this group. With UpdateAllDict(1), sygs_ receives 1
        // while jzdz_ and its neighbours receive 0.
        if (jzdz_) jzdz_->UpdateDict(0);
        if (banks_) banks_->UpdateDict(0);
        if (relationship_) relationship_->UpdateDict(0);
        if (taxDeduct_) taxDeduct_->UpdateDict(0);
        if (eduPhase_) eduPhase_->UpdateDict(0);
        if (xtcs_) xtcs_->UpdateDict(0);
        if (fwzslx_) fwzslx_->UpdateDict(0);
        if (dkfs_) dkfs_->UpdateDict(0);
        if (jxjylx_) jxjylx_->UpdateDict(0);
        // Zero means that no exception arrived here. Whatever UpdateDict returns is not looked at,
        // so a load that fails without raising does not change this result.
        return 0;
    } catch (const std::exception& e) {
        const std::string text = std::string("[TCodeDictService.UpdateAllDict]") + e.what();
        LogError(text);
        // The same text goes to the log and to errorInfo_, prefixed with the operation, so the
        // message a caller reads can be found in the log word for word.
        errorInfo_->SetError(kDictExceptionCode, text);
        return -1;
    }
}

}  // namespace qwt
