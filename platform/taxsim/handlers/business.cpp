#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

void RegisterBusinessHandlers(HandlerRegistry& registry) {
    RegisterLoginHandlers(registry);
    RegisterCompanyHandlers(registry);
    RegisterPreviousPeriodHandlers(registry);
    RegisterBasicDeductionHandlers(registry);
    RegisterDeclarationHandlers(registry);
    RegisterInsuranceHandlers(registry);
    RegisterDueListHandlers(registry);
    RegisterCodeHandlers(registry);
    RegisterPayeeReportHandlers(registry);
    RegisterNoticeHandlers(registry);
    // Payment: agreement deduction.
    RegisterPayAgreementHandlers(registry);
    // Payment: certificates, vouchers, the online platform, the fee refund, UnionPay.
    RegisterPayChannelHandlers(registry);
    // The query views: declarations, details, per-person declarations, payments, certificates.
    RegisterQueryHandlers(registry);
    // Business-income payment.
    RegisterScjyPayHandlers(registry);
}

}  // namespace qwt::taxsim
