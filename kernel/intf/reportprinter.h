#pragma once
// The host's report printer: renders an in-memory data set with a layout file into a PDF. The
// host registers it with the factory as the named service "Default"; the platform manager's
// PrintReport hands its calls to it.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"

namespace qwt {

struct IMemDataSet;
struct IStringList;

struct IReportPrinter : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{9D2E7B14-5C3A-4F86-B0E1-3A7C28D4F590}");

    // frameFile: the page frame; layoutFile: title and columns; printerSetFile: paper, orientation
    // and margins. copies below 1 count as 1; kind 0 prints, other kinds are kept for later use.
    // window: the owner of a preview, 0 for none. in: options, may be none. On success out (when
    // given) receives the full path of the PDF written; on failure error holds a Chinese reason.
    virtual bool PrintReport(const std::string& frameFile, const std::string& layoutFile,
                             const std::string& printerSetFile, int copies, int kind, std::intptr_t window,
                             IMemDataSet* data, IStringList* in, std::string& error, IStringList* out) = 0;

protected:
    ~IReportPrinter() = default;
};

}  // namespace qwt
