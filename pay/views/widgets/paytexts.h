#pragma once
// The texts and small rules the payment views of both payment libraries share. Nothing here
// touches a widget, so the tests reach every rule directly.
#include <cstdint>
#include <string>

#include "kernel/bo/paynames.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt::pay::widgets {

// The report category names and payment state texts are the kernel's (kernel/bo/paynames.h).
using qwt::PayStatusName;
using qwt::ReportCategoryName;
// "正常申报" (0), "更正申报" (1), and where the view knows supplementary entries "补录申报" (3).
std::string DeclareTypeText(std::int32_t sblx, bool withSupplement = false);
// An amount with two decimals, without separators.
std::string AmountText(Currency amount);

// The workbook name the export dialogs propose become: ".xls" appended unless the extension, in
// lower case, is ".xls" (the payment core writes such names as ".xlsx").
std::string WithXlsSuffix(const std::string& fileName);
// "\"<name without folder>\"文件正在被使用，请先关闭该文件，再进行本操作。"
std::string FileInUseText(const std::string& fileName);

// The notice after a switch of the payment mode: the stored local time of the switch is at most
// 30 whole minutes away from now, in either direction. A text that is no date-time gives false.
bool IsRecentPayModeChange(const std::string& storedTime, TDateTime now);
// How the payment-mode switch time is stored (local date-time text) and read back.
std::string PayModeChangeStamp(TDateTime when);

// Payment orders and issued vouchers exist from the tax period 2019-09 on ("yyyyMM" texts).
bool IsQueryablePayMonth(const std::string& yyyymm);

// The handling-fee refund accepts applications from 1 January to 30 March of the server's year;
// the server time's first ten characters are its date "yyyy-MM-dd". An empty date is outside.
bool IsRefundWindowOpen(const std::string& serverTime);
// Banks whose cards cannot receive the handling fee.
bool IsRefusedRefundBank(const std::string& bankCode);
// Names compared for the refund payee: blanks (half and full width) dropped, full-width
// brackets made half width.
std::string NormalisedPayeeName(const std::string& name);
bool SamePayeeName(const std::string& a, const std::string& b);

// The seconds the automatic-feedback wait counts: the configured time, 30 when it is 0 or less
// (no percentage can be computed of it).
std::int32_t AutoFeedbackSeconds(std::int32_t configured);
// The wait's percentage after a number of ticks, whole.
std::int32_t AutoFeedbackPercent(std::int32_t ticks, std::int32_t total);

// A fresh progress view of the host's UI service for one manager call.
ComPtr<IProgressView> NewProgressView();

// Bytes of a text in the system's 8-bit code page (a Chinese character counts two).
std::size_t AnsiLength(const std::string& utf8);

}  // namespace qwt::pay::widgets
