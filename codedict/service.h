/*
 * Declares one slot and one getter per dictionary behind a single service interface. A request
 * reaches its slot through provide or provideUnloaded, which create the object when the slot is
 * empty; UpdateAllDict later empties or reloads a chosen part of the slots. Callers share the
 * instances, so a reload in place is seen by everyone holding one, while an emptied slot leaves
 * old holders with the old object. A new dictionary needs a getter, a slot and a decision about
 * its treatment in UpdateAllDict.
 */
#pragma once
// The code-dictionary service: creates each dictionary on its first request, loads it once and
// hands out the same instance until UpdateAllDict drops it (company or income month changed).
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_deduct.h"
#include "kernel/intf/dicts_edu.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/dicts_region.h"

namespace qwt {

class TCodeDictService : public BusinessObject<ICodeDictService> {
    QWT_CLASS_NAME(TCodeDictService)

public:
    TCodeDictService();
    ~TCodeDictService() override;

    // Hands out the service's own error object, not a copy of its state. Errors recorded later by
    // a getter or by UpdateAllDict therefore show up in a pointer fetched earlier.
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = errorInfo_; }
    void GetZZLXCodeDict(ComPtr<IZZLXCodeDict>& out) override;
    void GetSDXMCodeDict(ComPtr<ISDXMCodeDict>& out) override;
    // Do not hold this instance across UpdateAllDict if current data is needed: the slot is
    // emptied there, and only a new request returns the replacement.
    void GetGJDQCodeDict(ComPtr<IGJDQCodeDict>& out) override;
    void GetSYGSCodeDict(ComPtr<ISYGSCodeDict>& out) override;
    void GetZIWUCodeDict(ComPtr<IZIWUCodeDict>& out) override;
    void GetXELICodeDict(ComPtr<IXELICodeDict>& out) override;
    void GetXDSLCodeDict(ComPtr<IXDSLCodeDict>& out) override;
    void GetZHCSCodeDict(ComPtr<IZHCSCodeDict>& out) override;
    void GetNSRZTCodeDict(ComPtr<INSRZTCodeDict>& out) override;
    void GetNSRXBCodeDict(ComPtr<INSRXBCodeDict>& out) override;
    void GetSIFUCodeDict(ComPtr<ISIFUCodeDict>& out) override;
    void GetJSGSCodeDict(ComPtr<IJSGSCodeDict>& out) override;
    void GetXZQHDMCodeDict(ComPtr<IXZQHDMCodeDict>& out) override;
    void GetFollowHelpCodeDict(ComPtr<IFollowHelpCodeDict>& out) override;
    // Returned without UpdateDict having been called by the service; the getters for the match
    // dictionary and for ZXFJKC behave the same way. The remaining dictionary getters load on
    // first creation.
    void GetJMXXCodeDict(ComPtr<IJMXXCodeDict>& out) override;
    // Drops the dictionaries that depend on the company or the month, reloads the others that
    // hold such data; 0, or -1 when a reload raised.
    std::int32_t UpdateAllDict(std::int32_t force) override;
    void GetInterLigentMatchDict(ComPtr<IInterLigentMatchDict>& out) override;
    void GetFQBALXCodeDict(ComPtr<IFQBALXCodeDict>& out) override;
    void GetYXLZJZECodeDict(ComPtr<IYXLZJZECodeDict>& out) override;
    void GetDYBASBLBCodeDict(ComPtr<IDYBASBLBCodeDict>& out) override;
    void GetDYBASJLBCodeDict(ComPtr<IDYBASJLBCodeDict>& out) override;
    void GetDYBAJSCGCodeDict(ComPtr<IDYBAJSCGCodeDict>& out) override;
    // An instance obtained here stays the current one after UpdateAllDict, which reloads it in
    // place with 0 whatever force was passed.
    void GetTaxDeductCodeDict(ComPtr<ITaxDeductCodeDict>& out) override;
    void GetJZDZCodeDict(ComPtr<IJZDZCodeDict>& out) override;
    void GetBanksCodeDict(ComPtr<IBanksCodeDict>& out) override;
    void GetEduPhaseCodeDict(ComPtr<IEduPhaseCodeDict>& out) override;
    void GetRelationShipCodeDict(ComPtr<IRelationShipCodeDict>& out) override;
    void GetXTCSCodeDict(ComPtr<IXTCSCodeDict>& out) override;
    void GetJMXXYHCodeDict(ComPtr<IJMXXYHCodeDict>& out) override;
    void GetFWZSLXCodeDict(ComPtr<IFWZSLXCodeDict>& out) override;
    void GetDKFSCodeDict(ComPtr<IDKFSCodeDict>& out) override;
    void GetJXJYLXCodeDict(ComPtr<IJXJYLXCodeDict>& out) override;
    void GetCZFLXCodeDict(ComPtr<ICZFLXCodeDict>& out) override;
    void GetSYLRFTFSCodeDict(ComPtr<ISYLRFTFSCodeDict>& out) override;
    void GetNSRSFCodeDict(ComPtr<INSRSFCodeDict>& out) override;
    void GetZFZJDKJECodeDict(ComPtr<IZFZJDKJECodeDict>& out) override;
    // Not loaded by this service at any point: creation skips UpdateDict, and UpdateAllDict does
    // not include the slot.
    void GetZXFJKCCodeDict(ComPtr<IZXFJKCCodeDict>& out) override;
    void GetJNRYZYZGCodeDict(ComPtr<IJNRYZYZGCodeDict>& out) override;
    void GetZYJSRYZYZGCodeDict(ComPtr<IZYJSRYZYZGCodeDict>& out) override;
    void GetRZSGCYLXCodeDict(ComPtr<IRZSGCYLXCodeDict>& out) override;
    void GetHZSBKTXXCodeDict(ComPtr<IHZSBKTXXCodeDict>& out) override;
    void GetSSSYCodeDict(ComPtr<ISSSYCodeDict>& out) override;
    void GetLJJZTSCodeDict(ComPtr<ILJJZTSCodeDict>& out) override;
    void GetQHAPPDownLoadUrlCodeDict(ComPtr<IQHAPPDownLoadUrlCodeDict>& out) override;
    void GetSBFSCodeDict(ComPtr<ISBFSCodeDict>& out) override;
    void GetKCBLCodeDict(ComPtr<IKCBLCodeDict>& out) override;
    void GetRZNDJYQKCodeDict(ComPtr<IRZNDJYQKCodeDict>& out) override;
    void GetYQQRZTCodeDict(ComPtr<IYQQRZTCodeDict>& out) override;
    void GetSKZLCodeDict(ComPtr<ISKZLCodeDict>& out) override;
    void GetXSXZFXXCLXCodeDict(ComPtr<IXSXZFXXCLXCodeDict>& out) override;
    void GetNJLQFSCodeDict(ComPtr<INJLQFSCodeDict>& out) override;
    void GetNJLQYYCodeDict(ComPtr<INJLQYYCodeDict>& out) override;

private:
    // Creates (and loads) the dictionary on the first request; hands out the cached one.
    template <class I>
    void provide(const char* operation, ComPtr<I>& cached, ComPtr<I> (*factory)(), ComPtr<I>& out);
    // The same for a dictionary that loads itself when made, or that its caller loads.
    template <class I>
    void provideUnloaded(const char* operation, ComPtr<I>& cached, ComPtr<I> (*factory)(), ComPtr<I>& out);

    // Filled in the constructor and used without a null test afterwards. Being declared before the
    // slots, it is destroyed after them, since C++ destroys members in reverse order of
    // declaration.
    ComPtr<IErrorInfo> errorInfo_;  // owned
    // One reference per dictionary created; empty until the first request.
    ComPtr<IZZLXCodeDict> zzlx_;
    // An empty slot has one meaning for the getters, create on the next request, whether it was
    // never filled or was cleared by UpdateAllDict. Clearing it is therefore enough to force a new
    // instance. The declaration order does not follow the refresh groups, so check UpdateAllDict
    // for how a slot is treated.
    ComPtr<ISDXMCodeDict> sdxm_;
    ComPtr<IZHCSCodeDict> zhcs_;
    // Reloaded in place with the caller's force, like sygs_, ziwu_ and xeli_.
    ComPtr<IJSGSCodeDict> jsgs_;
    // Backed by a constant table, as are ljjzts_, sbfs_, kcbl_ and the slots from there to
    // njlqyy_. UpdateAllDict has nothing new to fetch for these and passes them over.
    ComPtr<IRZSGCYLXCodeDict> rzsgcylx_;
    ComPtr<ISSSYCodeDict> sssy_;
    ComPtr<ILJJZTSCodeDict> ljjzts_;
    ComPtr<ISBFSCodeDict> sbfs_;
    ComPtr<IKCBLCodeDict> kcbl_;
    ComPtr<IRZNDJYQKCodeDict> rzndjyqk_;
    ComPtr<IYQQRZTCodeDict> yqqrzt_;
    ComPtr<ISKZLCodeDict> skzl_;
    ComPtr<IXSXZFXXCLXCodeDict> xsxzfxxclx_;
    ComPtr<INJLQFSCodeDict> njlqfs_;
    ComPtr<INJLQYYCodeDict> njlqyy_;
    // Filled through provideUnloaded, so a non-null pointer here says that the object exists, not
    // that the service has loaded it.
    ComPtr<IInterLigentMatchDict> match_;
    ComPtr<IFollowHelpCodeDict> followHelp_;
    // Reloaded in place with 0, never emptied, so its holders and the service keep sharing one
    // object.
    ComPtr<IXTCSCodeDict> xtcs_;
    ComPtr<IHZSBKTXXCodeDict> hzsbktxx_;
    ComPtr<IQHAPPDownLoadUrlCodeDict> appUrl_;
    ComPtr<IGJDQCodeDict> gjdq_;
    ComPtr<IXZQHDMCodeDict> xzqhdm_;
    ComPtr<INSRZTCodeDict> nsrzt_;
    ComPtr<INSRXBCodeDict> nsrxb_;
    // Emptied by UpdateAllDict, whereas jmxxyh_ below is not touched by it; the similar names do
    // not imply the same lifetime.
    ComPtr<IJMXXCodeDict> jmxx_;
    ComPtr<IJMXXYHCodeDict> jmxxyh_;
    ComPtr<ISYGSCodeDict> sygs_;
    ComPtr<IZIWUCodeDict> ziwu_;
    ComPtr<IXDSLCodeDict> xdsl_;
    ComPtr<ISIFUCodeDict> sifu_;
    ComPtr<IEduPhaseCodeDict> eduPhase_;
    ComPtr<IJXJYLXCodeDict> jxjylx_;
    ComPtr<IJNRYZYZGCodeDict> jnryzyzg_;
    ComPtr<IZYJSRYZYZGCodeDict> zyjsryzyzg_;
    ComPtr<IFWZSLXCodeDict> fwzslx_;
    ComPtr<IDKFSCodeDict> dkfs_;
    ComPtr<ICZFLXCodeDict> czflx_;
    ComPtr<ISYLRFTFSCodeDict> sylrftfs_;
    ComPtr<INSRSFCodeDict> nsrsf_;
    // Emptied by UpdateAllDict although it stands among slots that are left alone, such as nsrsf_
    // and zxfjkc_.
    ComPtr<IZFZJDKJECodeDict> zfzjdkje_;
    ComPtr<IZXFJKCCodeDict> zxfjkc_;
    ComPtr<IFQBALXCodeDict> fqbalx_;
    ComPtr<IYXLZJZECodeDict> yxlzjze_;
    ComPtr<IDYBASBLBCodeDict> dybasblb_;
    ComPtr<IDYBASJLBCodeDict> dybasjlb_;
    ComPtr<IDYBAJSCGCodeDict> dybajscg_;
    ComPtr<IXELICodeDict> xeli_;
    ComPtr<IBanksCodeDict> banks_;
    ComPtr<IRelationShipCodeDict> relationship_;
    ComPtr<ITaxDeductCodeDict> taxDeduct_;
    ComPtr<IJZDZCodeDict> jzdz_;
};

}  // namespace qwt
