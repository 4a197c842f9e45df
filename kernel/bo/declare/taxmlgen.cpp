/*
 * Runs a generation as a chain of steps that either succeed or stop it: generate() empties the
 * document list and the current row, calls each stage's write and then done. A step run through
 * document() has a thrown refusal or overflow turned into code 1 in error_, and any other standard
 * exception into the text caught() builds. returnDocument() lists its file in files_ and pack()
 * zips that list, so documents have to be written before the package is made.
 */
#include "kernel/bo/declare/taxmlgen.h"

#include <exception>
#include <stdexcept>

#include "kernel/info/progress.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/moneysum.h"

namespace qwt {

TaxmlReportGenerator::TaxmlReportGenerator(int totalCount) : error_(CreateErrorInfo()), totals_(totalCount) {
    if (!error_) throw ServiceError("创建错误信息对象失败！");
}

bool TaxmlReportGenerator::GenerateQueryFile(IQWT_DeclareInfo* info, std::string& queryFile) {
    info_ = ComPtr<IQWT_DeclareInfo>(info);
    return TaxmlQueryFileOf(info, [this](std::string& path) { return writeReturn(path); }, queryFile, error_.get());
}

bool TaxmlReportGenerator::generate(IQWT_DeclareInfo* info, IProgressView* progress,
                                   std::initializer_list<Stage> stages,
                                   const std::function<bool(IProgressView*)>& done) {
    TraceScope trace("TReportFileGenerator.GenerateReportFile");
    try {
        if (!info) throw std::invalid_argument("申报对象错误！");
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        files_.clear();
        row_ = {};
        info_ = ComPtr<IQWT_DeclareInfo>(info);
        // A false from a stage ends the run at once: done is not called, and files_ keeps what was
        // listed up to then.
        for (const Stage& stage : stages) {
            if (!stage.write()) return false;
            view->SetPosition(stage.position);
            view->ProcessMessages();
        }
        return done(view.get());
    } catch (const std::exception& e) {
        return caught("GenerateReportFile", e);
    }
}

bool TaxmlReportGenerator::document(const char* operation, const std::function<bool()>& body) {
    TraceScope trace(std::string("TReportFileGenerator.") + operation);
    try {
        return body();
    } catch (const Refused& e) {
        // This handler has to stand before the one for std::exception, from which Refused derives;
        // behind it, a refusal would be reported as kTaxmlGenCaught.
        return fail(1, e.what());
    } catch (const SumOverflow& e) {
        LogError(std::string("[TReportFileGenerator.") + operation + "]" + e.what());
        return fail(1, e.what());
    } catch (const std::exception& e) {
        return caught(operation, e);
    }
}

void TaxmlReportGenerator::addToTotal(std::size_t index, Currency amount, const char* what) {
    // An index not below totalCount makes at() throw. The total is assigned only after SumAdd
    // returns, so a throw leaves the old sum.
    totals_.at(index) = SumAdd(totals_.at(index), amount, std::string("申报表的") + what);
}

bool TaxmlReportGenerator::returnDocument(const char* operation) {
    return document(operation, [&] {
        std::string path;
        if (!writeReturn(path)) return false;
        files_.push_back(path);
        TaxmlKeepReturn(path, info_.get(), (std::string("TReportFileGenerator.") + operation).c_str());
        return true;
    });
}

ComPtr<INsrItem> TaxmlReportGenerator::schedulePayee(ComPtr<INsrItem> own, const std::string& nsrid,
                                                     const char* operation) {
    if (own) return own;
    ComPtr<INsrItem> payee = registeredPayee(nsrid);
    if (!payee) {
        LogError(Format("TReportFileGenerator.%s 纳税人ID【%s】无对应的人员信息。", operation, nsrid));
        // Throwing leaves the row writer in the middle of its walk; document() turns it into code
        // 1 with this text.
        throw Refused(kTaxmlGenPayeeMissing);
    }
    return payee;
}

bool TaxmlReportGenerator::pack(const char* prefix, std::string& package) {
    const std::string archive = TaxmlPackagePath(TaxmlTempFolder(), prefix);
    if (!TaxmlZip(files_, archive)) {
        LogError(kTaxmlPackageFailed);
        return fail(kTaxmlGenCaught, kTaxmlPackageFailed);
    }
    package = archive;
    return true;
}

bool TaxmlReportGenerator::caught(const char* operation, const std::exception& e) {
    // The text is built while row_ still names the list and row; the reset after it keeps a later
    // failure from naming them again.
    const std::string text = row_.refusal(e, std::string("[TReportFileGenerator.") + operation + "]" + e.what());
    row_ = {};
    LogError(text);
    error_->SetError(kTaxmlGenCaught, text);
    return false;
}

bool TaxmlReportGenerator::fail(std::int32_t code, const std::string& text) {
    error_->SetError(code, text);
    return false;
}

}  // namespace qwt
