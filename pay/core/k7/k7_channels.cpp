// The voucher, export and certificate operations of the payment service. They come with their
// own work; until then each says so and gives -1.
#include "pay/core/k7/k7manager.h"

namespace qwt::pay {

namespace {
// One text for all the operations here, so that a caller shows the same message whichever it
// tried.
constexpr const char* kNotBuilt = "该功能尚未提供。";
}  // namespace

// The parameters carry no names because none is read; null is therefore accepted for each of them.
std::int32_t TTaxPayK7Manager::ExprotObjects(IExportInfo*, IProgressView*) { return failed({1, kNotBuilt}); }
std::int32_t TTaxPayK7Manager::PrintYHJKPZ(ITaxPayYHDJKPZItems*, IProgressView*) { return failed({1, kNotBuilt}); }
// The list reference is left exactly as it was passed, so a caller must check the return value
// before using it.
std::int32_t TTaxPayK7Manager::LoadTaxPayYHDJKPZObject(IInterface*, ComPtr<ITaxPayYHDJKPZItems>&, IProgressView*) {
    return failed({1, kNotBuilt});
}
std::int32_t TTaxPayK7Manager::ExportYHJKPZ(ITaxPayYHDJKPZItems*, const std::string&, IProgressView*) {
    return failed({1, kNotBuilt});
}
std::int32_t TTaxPayK7Manager::CancelYHJKPZ(ITaxPayYHDJKPZItems*, IProgressView*) { return failed({1, kNotBuilt}); }
// Both lists stay untouched, and no batch changes its state through this call.
std::int32_t TTaxPayK7Manager::PrintYHJKPZ_Cloud(ITaxPayYHDJKPZItems*, ITaxPayK7PCItems*, IProgressView*) {
    return failed({1, kNotBuilt});
}
std::int32_t TTaxPayK7Manager::CancelYHJKPZ_Cloud(ITaxPayJSPZItem*, IProgressView*) { return failed({1, kNotBuilt}); }
std::int32_t TTaxPayK7Manager::GetTaxPaymentResult(ITaxPayYHDJKPZItem*, IProgressView*) {
    return failed({1, kNotBuilt});
}
std::int32_t TTaxPayK7Manager::ExportYHJKPZ_Cloud(ITaxPayYHDJKPZItems*, ITaxPayK7PCItems*, const std::string&,
                                                  IProgressView*) {
    return failed({1, kNotBuilt});
}
// Leaves the output list as it came in, empty or not; entries found in it afterwards are the
// caller's own.
std::int32_t TTaxPayK7Manager::DownLoadJSPZItems(ComPtr<ITaxPayJSPZItems>&, ITaxPayK7PCQueryCondition*,
                                                 IProgressView*) {
    return failed({1, kNotBuilt});
}
// Nothing is written under the given file name.
std::int32_t TTaxPayK7Manager::ReExportYHDJKPZ(ITaxPayJSPZItem*, ITaxPayK7YHXXItem*, const std::string&,
                                               IProgressView*) {
    return failed({1, kNotBuilt});
}

}  // namespace qwt::pay
