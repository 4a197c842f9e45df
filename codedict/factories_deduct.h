#pragma once
// Factories of the filing-type, donation, extended-list and residence-address dictionaries: a
// new, unloaded instance whose constructor has set caption, type id and keys. The service loads
// it with UpdateDict.
#include "kernel/com/com.h"
#include "kernel/intf/dicts_deduct.h"

namespace qwt {

ComPtr<IFQBALXCodeDict> NewFQBALXCodeDict();
ComPtr<IYXLZJZECodeDict> NewYXLZJZECodeDict();
ComPtr<IDYBASBLBCodeDict> NewDYBASBLBCodeDict();
ComPtr<IDYBASJLBCodeDict> NewDYBASJLBCodeDict();
ComPtr<IDYBAJSCGCodeDict> NewDYBAJSCGCodeDict();

ComPtr<IXELICodeDict> NewXELICodeDict();
ComPtr<IBanksCodeDict> NewBanksCodeDict();
ComPtr<IRelationShipCodeDict> NewRelationShipCodeDict();
ComPtr<ITaxDeductCodeDict> NewTaxDeductCodeDict();

// Its load builds the tree on a thread of its own; the instance joins that thread when freed.
ComPtr<IJZDZCodeDict> NewJZDZCodeDict();

}  // namespace qwt
