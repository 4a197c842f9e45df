#pragma once
// The four classified-income item managers: interest, dividends and bonuses (LGH), property lease
// (CCZL), incidental income (ORSD) and property transfer (CCZRSD). Each tells the base its names,
// column file, codes and record class; LGH also refuses a declaration while the month holds
// records of the lapsed pension item.
#include <cstdint>

#include "classinc/core/managers/manager.h"
// The library's service table, which the item managers' tests walk, comes with them.
#include "classinc/core/units.h"

namespace qwt::classinc {

const FLSDFamily& LGHFamily();
const FLSDFamily& CCZLFamily();
const FLSDFamily& ORSDFamily();
const FLSDFamily& CCZRSDFamily();

class TQWT_FLSD_TaxItemManagerLGH
    : public BusinessObjectOn<TQWT_FLSD_TaxItemManager, IQWT_FLSD_TaxItemManagerLGH> {
public:
    TQWT_FLSD_TaxItemManagerLGH() : ComImplements(LGHFamily()) {}
    // The base's answer, and no record of the lapsed pension item in the month.
    bool CanDeclare() override;
    std::int32_t CheckExistSSDYXSYYLJ() override;
};

class TQWT_FLSD_TaxItemManagerCCZL
    : public BusinessObjectOn<TQWT_FLSD_TaxItemManager, IQWT_FLSD_TaxItemManagerCCZL> {
public:
    TQWT_FLSD_TaxItemManagerCCZL() : ComImplements(CCZLFamily()) {}
};

class TQWT_FLSD_TaxItemManagerORSD
    : public BusinessObjectOn<TQWT_FLSD_TaxItemManager, IQWT_FLSD_TaxItemManagerORSD> {
public:
    TQWT_FLSD_TaxItemManagerORSD() : ComImplements(ORSDFamily()) {}
};

class TQWT_FLSD_TaxItemManagerCCZRSD
    : public BusinessObjectOn<TQWT_FLSD_TaxItemManager, IQWT_FLSD_TaxItemManagerCCZRSD> {
public:
    TQWT_FLSD_TaxItemManagerCCZRSD() : ComImplements(CCZRSDFamily()) {}
};

}  // namespace qwt::classinc
