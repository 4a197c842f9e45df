/*
 * Declares one stateful object through which a caller takes a handling-fee refund from download to
 * export. DownLoad brings in the data, and the caller then stores its choices with SetSelectedRows
 * and the other setters. GetJBDResult, Confirm and Cancel take none of those choices as arguments,
 * so whatever they depend on has to be in the object before the call. Texts and lists come back
 * through out strings, while the longer operations return an integer and GetErrorInfo supplies the
 * details.
 */
#pragma once
// The handling-fee refund service of the payment library: the previous year's settlement forms
// and check lists are downloaded, the agent's selection becomes the settlement form and the fee,
// the refund is confirmed or cancelled per form, and the application form or the settlement form
// with its check list is exported. JSON arrays cross the interface as their JSON text.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

struct IHdTfSxfManager : virtual IBusinessObject {
    // Parsed at compile time. The value has to stay unique, because two interfaces sharing one
    // could not be told apart when asked for by IID.
    static constexpr Guid IID = Guid::parse("{D5F51C3A-0AD7-4519-8203-0B7A5BF4B4A1}");
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;                         // 1
    // The result is an integer code, not a yes or no, so testing it like a bool would mix up its
    // values.
    virtual std::int32_t DownLoad(const std::string& unused, IProgressView* progress) = 0;  // 2
    virtual std::int32_t Confirm(const std::string& unused, IProgressView* progress) = 0;   // 3
    virtual std::int32_t ExportExcel(IExportInfo* info, IProgressView* progress) = 0;       // 4
    virtual TDateTime GetJBRQQ() = 0;                                                // 5
    virtual TDateTime GetJBRQZ() = 0;                                                // 6
    virtual Currency GetSJTJE() = 0;                                                 // 7
    // The only figure here returned as a double; the amounts are Currency. Keep money out of
    // double arithmetic when combining the two.
    virtual double GetPZSL() = 0;                                                    // 8
    virtual Currency GetSJTJEHJ() = 0;                                               // 9
    virtual bool GetQRBZ() = 0;                                                      // 10
    virtual void GetJBDData(std::string& out) = 0;                                   // 11
    virtual void GetFHHDList(std::string& out) = 0;                                  // 12
    virtual void GetHZQCData(std::string& out) = 0;                                  // 13
    virtual void GetYHMCList(std::string& out) = 0;                                  // 14
    virtual void GetYHDMList(std::string& out) = 0;                                  // 15
    virtual void GetYHZHList(std::string& out) = 0;                                  // 16
    virtual void GetYHDM(std::string& out) = 0;                                      // 17
    virtual void SetYHDM(const std::string& value) = 0;                              // 18
    virtual void GetYHZH(std::string& out) = 0;                                      // 19
    virtual void SetYHZH(const std::string& value) = 0;                              // 20
    virtual void GetYHZHMC(std::string& out) = 0;                                    // 21
    virtual void SetYHZHMC(const std::string& value) = 0;                            // 22
    virtual Currency GetSXFJE() = 0;                                                 // 23
    virtual std::int32_t GetItemCount(std::int32_t index) = 0;                       // 24
    // Unlike the plain getters around it, this takes a progress view and returns a code, so treat
    // it as an operation that can fail and not as a cheap read.
    virtual std::int32_t GetJBDResult(IProgressView* progress) = 0;                  // 25
    virtual std::int32_t Cancel(const std::string& unused, IProgressView* progress) = 0;  // 26
    virtual void GetSelectedRows(std::string& out) = 0;                              // 27
    virtual void SetSelectedRows(const std::string& rows) = 0;                       // 28
    // Callers must expect an empty pointer here and test it before use.
    virtual void GetExtraRows(ComPtr<IInterface>& out) = 0;                          // 29: always none
    virtual void GetKHYHWD(std::string& out) = 0;                                    // 30
    virtual void SetKHYHWD(const std::string& value) = 0;                            // 31
    virtual void GetJBDBH(std::string& out) = 0;                                     // 32
    virtual void SetJBDBH(const std::string& value) = 0;                             // 33
    virtual void GetSQZTDM(std::string& out) = 0;                                    // 34
    virtual void GetYhzhxxList(std::string& out) = 0;                                // 35
    virtual void GetJBDBHList(std::string& out) = 0;                                 // 36
    virtual void GetCurJBDBH(std::string& out) = 0;                                  // 37
    virtual void Reset() = 0;                                                        // 38
    virtual void GetKHYHWDList(std::string& out) = 0;                                // 39
    virtual void GetKHYHWDMCList(std::string& out) = 0;                              // 40
    // The flat lists lose the nesting that the tree below keeps. With
    // {"B1":{"100":{}},"B2":{"100":{}}} account 100 occurs under two banks, so the account alone
    // does not pick one entry.
    virtual void GetYHZHMCList(std::string& out) = 0;                                // 41
    // The bank tree as JSON text: {bank code: {account: {"branch code=branch name": [account
    // names]}}}, in the order of first appearance.
    virtual void GetYHXXTree(std::string& out) = 0;                                  // 42

protected:
    // Protected, so outside code cannot delete the object through this interface; holders keep it
    // in a ComPtr instead.
    ~IHdTfSxfManager() = default;
};

}  // namespace qwt
