#pragma once
// How paycore reaches the other services: the payment service itself (for the batch's agreement),
// each income family's declarations by report category, and the report categories' names.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/pay.h"
#include "kernel/intf/paydeclare.h"

namespace qwt::pay {

// The four report categories, in the order their declarations are read.
inline constexpr std::array<const char*, 4> kReportCategories = {"SB0701", "SB0702", "SB0703", "SB0636"};

// The display name of a report category; empty text for any other code (compared exactly).
std::string GetBBLBMC(const std::string& code);

// The payment service as the factory holds it; none, with the tag and the reason in the log,
// when it cannot be had.
ComPtr<ITaxPayK7Manager> GetTaxPayK7Manager();

// The declarations of the family of a report category, asked of the factory at every call (a
// family's library may come and go with the program's configuration); none when the category is
// none of the four or the family is not installed.
ComPtr<IPayDeclareFamily> GetPayFamily(const std::string& bblb);

// The comprehensive-income family's declarations, over that family's declaration manager (the
// instance paycore registers under PayFamilySB0701).
ComPtr<IPayDeclareFamily> NewComprehensiveFamily();

using DeclareList = std::vector<ComPtr<IQWT_DeclareInfo>>;

// Every installed family's declaration records, in the order of kReportCategories; the first
// family that fails ends the read with its error copied into error (the records before it stay).
std::int32_t LoadPayDeclarations(DeclareList& out, IErrorInfo* error);
// Writes a record back through its family: 0 written, or no installed family owns its category;
// -1 with the family's error.
std::int32_t SavePayDeclaration(IQWT_DeclareInfo* info, IErrorInfo* error);
// The declaration feedback of every record that allows it; -1 at the first family that fails.
std::int32_t FeedBackPayDeclarations(const DeclareList& infos, IErrorInfo* error);

}  // namespace qwt::pay
