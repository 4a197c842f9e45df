#pragma once
// The staff collection rules: the checks of a payee the user collects, what the tax servers hold
// of a payee (a change of it means reporting again), and the report states.
#include <cstdint>
#include <string>
#include <vector>

#include "payees/core/nsrrules.h"

namespace qwt::payees {

class TNsrItem;

// SBZT, the payee's report state to the tax servers.
inline constexpr std::int32_t kReportToSend = 0;     // new or changed: to be reported
inline constexpr std::int32_t kReportWaiting = 1;    // reported, feedback not yet fetched
inline constexpr std::int32_t kReportSucceeded = 2;  // "报送成功"
inline constexpr std::int32_t kReportRefused = 3;    // refused; the reason in FKXX

// The service codes of reporting payees and of fetching their state.
inline constexpr const char* kReportServiceCode = "NP001";
inline constexpr const char* kFeedbackServiceCode = "NP002";
// Payees per report or feedback request (the servers take at most 1,000).
inline constexpr int kReportBatch = 500;

// The report state as the collection screen names it.
const char* ReportStateName(std::int32_t sbzt);

// Sex and birth date of a payee with a valid resident identity card number: taken from the number
// where left empty, and a finding where given and different. Other payees are left as they are.
std::vector<Finding> FillFromIdCard(TNsrItem& item);

// The collection checks on top of the register's own (CheckNsrItem): nationality, employment type
// and date, sex and birth date (taken from a resident identity card when left empty, and compared
// with it when given), mobile number, departure not before hire. May fill XB and CSNY.
std::vector<Finding> CheckCollectedItem(TNsrItem& item);

// Whether two records differ in what is reported to the servers.
bool ReportedFieldsDiffer(const TNsrItem& a, const TNsrItem& b);
// Makes the record one to be reported again (SBZT 0, the old feedback gone).
void MarkToReport(TNsrItem& item);
// Whether the payee was ever reported successfully (it holds a natural-person file number, or its
// state says so).
bool EverReported(const TNsrItem& item);

}  // namespace qwt::payees
