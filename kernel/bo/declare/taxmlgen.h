#pragma once
// What the families' return generators share around their own documents: the error they report,
// the record being written, the documents that go into the package, the return's totals and the
// names GBK cannot hold; a document's run with its refusal and failure texts, the return kept for
// the declaration, the payee of a schedule line, the progress steps, the package and the query
// file. A family writes its return and schedules and names its package.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/bo/declare/taxml.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// The code of a failure the generator caught.
inline constexpr std::int32_t kTaxmlGenCaught = 1000001;
inline constexpr const char* kTaxmlGenPayeeMissing = "组织申报文件失败，明细数据中查询不到对应的人员信息。";

class TaxmlReportGenerator {
public:
    TaxmlReportGenerator(const TaxmlReportGenerator&) = delete;
    TaxmlReportGenerator& operator=(const TaxmlReportGenerator&) = delete;

    // The return alone, zipped and encrypted into the query file whose path goes to queryFile.
    bool GenerateQueryFile(IQWT_DeclareInfo* info, std::string& queryFile);
    ComPtr<IErrorInfo> GetErrorInfo() const { return error_; }
    // The documents of the last generation that went into the package, in order.
    const std::vector<std::string>& PackageFiles() const { return files_; }

protected:
    // totalCount: how many totals the return sums.
    explicit TaxmlReportGenerator(int totalCount);
    virtual ~TaxmlReportGenerator() = default;

    // A document's refusal with its text for the agent (code 1).
    struct Refused : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Writes the return into the temporary folder, its path in path; false: refused, the reason in
    // error_ already.
    virtual bool writeReturn(std::string& path) = 0;
    // The staff register's payee of an id, for a schedule line without its own; none: null.
    virtual ComPtr<INsrItem> registeredPayee(const std::string& nsrid) = 0;

    // A document of a generation and where the view stands once it is written.
    struct Stage {
        std::function<bool()> write;
        std::int32_t position;
    };
    // A generation for info (traced; none refused with "申报对象错误！"): no documents yet, each
    // stage in turn on the caller's progress view (else the default one), then done with the view
    // (the package and what follows); false at the first failure, an exception caught under
    // "GenerateReportFile".
    bool generate(IQWT_DeclareInfo* info, IProgressView* progress, std::initializer_list<Stage> stages,
                  const std::function<bool(IProgressView*)>& done);
    // Runs a document's operation traced: a refusal stops it with its message (code 1), any other
    // exception is caught.
    bool document(const char* operation, const std::function<bool()>& body);
    // The return, listed first for the package and kept for the declaration.
    bool returnDocument(const char* operation);
    // The payee of a schedule line: its own, else the register's; none refuses the document as a
    // detail row without its payee does.
    ComPtr<INsrItem> schedulePayee(ComPtr<INsrItem> own, const std::string& nsrid, const char* operation);
    // Packs the listed documents into "<time>_<prefix>.zip" of the temporary folder.
    bool pack(const char* prefix, std::string& package);
    // The row being written, for the message of a text the document cannot hold: its list and
    // number (from 1); startRow(nullptr, 0) after the list.
    void startRow(const char* list, std::int32_t number) { row_ = {list, number}; }
    // The failure's text (a text no document can hold inside a list names the list and row), code
    // kTaxmlGenCaught.
    bool caught(const char* operation, const std::exception& e);
    bool fail(std::int32_t code, const std::string& text);

    // Adds amount to the return's total at index; past the range of money the document is refused
    // naming the total ("申报表的<what>"), and no wrapped figure is written.
    void addToTotal(std::size_t index, Currency amount, const char* what);

    ComPtr<IErrorInfo> error_;
    ComPtr<IQWT_DeclareInfo> info_;
    std::vector<std::string> files_;
    std::vector<Currency> totals_;
    TaxmlNames names_;
    TaxmlRow row_;
};

}  // namespace qwt
