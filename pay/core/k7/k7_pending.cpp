// Flows still to come in this work; each gives -1 meanwhile.
#include "pay/core/k7/k7manager.h"

namespace qwt::pay {

namespace {
// Shared by all the stubs below, which pass it to failed() with code 1, so a caller gets the same
// message whichever flow it asked for.
constexpr const char* kPendingText = "该功能尚未提供。";
}  // namespace

// The parameters stay unnamed because the stubs read none of them: a list or flag passed by
// reference comes back exactly as the caller handed it in, and no progress is reported.
std::int32_t TTaxPayK7Manager::DownLoadXY(ComPtr<ITaxPayK7XYItems>&, IProgressView*) { return failed({1, kPendingText}); }
std::int32_t TTaxPayK7Manager::DownLoadMX(ComPtr<ITaxPayK7PCItems>&, ITaxPayK7PCQueryCondition*, IProgressView*) {
    return failed({1, kPendingText});
}
std::int32_t TTaxPayK7Manager::PayTax(ITaxPayK7XYItem*, ComPtr<ITaxPayK7PCItems>&, IProgressView*) {
    return failed({1, kPendingText});
}
std::int32_t TTaxPayK7Manager::FeedBack(ITaxPayK7PCQueryCondition*, IProgressView*) { return failed({1, kPendingText}); }
std::int32_t TTaxPayK7Manager::AutoFeedBack(ITaxPayK7PCQueryCondition*, bool&, IProgressView*) {
    return failed({1, kPendingText});
}
std::int32_t TTaxPayK7Manager::PayTax_YB(ITaxPayK7XYItem*, ComPtr<ITaxPayK7PCItems>&, IProgressView*) {
    return failed({1, kPendingText});
}
std::int32_t TTaxPayK7Manager::FeedBack_YB(ITaxPayK7PCQueryCondition*, ITaxPayK7PCItems*, IProgressView*) {
    return failed({1, kPendingText});
}
std::int32_t TTaxPayK7Manager::DownLoadYHXX(ComPtr<ITaxPayK7YHXXItems>&, IProgressView*) {
    return failed({1, kPendingText});
}

}  // namespace qwt::pay
