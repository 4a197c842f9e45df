#pragma once
// The service units of paycore, one adder per family of services; paycore.cpp lists them.
#include "kernel/plugin.h"

namespace qwt::pay {

using AddUnit = void (*)(const ServiceUnit& unit);

void AddAccessUnits(AddUnit add);  // the library's service caches, emptied at unload
void AddFamilyUnits(AddUnit add);  // the comprehensive-income family's declarations for payment
void AddK7Units(AddUnit add);      // the agreement-deduction payment service
void AddChannelUnits(AddUnit add);  // the refund, UnionPay and online-platform services

}  // namespace qwt::pay
