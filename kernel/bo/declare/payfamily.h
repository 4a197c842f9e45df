#pragma once
// An income family's declarations as the payment core reads them (kernel/intf/paydeclare.h): the
// family's declaration manager, asked anew at every call (a reset of the family's root manager
// may replace it). A family derives one class that names how its manager is found and the text
// of its absence, and registers it under its payment service name.
#include <stdexcept>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/paydeclare.h"

namespace qwt {

class TPayDeclareFamily : public ComObject<IPayDeclareFamily> {
public:
    using Finder = ComPtr<IQWT_DeclareManager> (*)();
    TPayDeclareFamily(Finder find, const char* missing) : find_(find), missing_(missing) {}

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override {
        out = nullptr;
        if (auto m = find_()) m->GetErrorInfo(out);
    }
    std::int32_t LoadDataList(std::int32_t unused, ComPtr<IQWT_DeclareInfos>& list) override {
        return manager()->LoadDataList(unused, list);
    }
    std::int32_t SaveDeclareInfo(IQWT_DeclareInfo* info) override { return manager()->SaveDeclareInfo(info); }
    std::int32_t FeedBack(IQWT_DeclareInfo* info, IProgressView* progress) override {
        return manager()->FeedBack(info, progress);
    }
    std::int32_t GetTaxPaymentResult(IQWT_DeclareInfo* info, IProgressView* progress) override {
        return manager()->GetTaxPaymentResult(info, progress);
    }

private:
    ComPtr<IQWT_DeclareManager> manager() {
        ComPtr<IQWT_DeclareManager> m = find_();
        if (!m) throw std::runtime_error(missing_);
        return m;
    }

    Finder find_;
    const char* missing_;
};

}  // namespace qwt
