#pragma once
// The schedule documents the families' returns carry beside them (reliefs A061001054, equity
// transfers A061001056, donations A061001059): the document with its list element, its rows
// written a thousand at a time, and the rows the families write alike (the payee's elements, an
// equity transfer's line, a donation) over the walks of schedulelines.h. A family's generator
// chooses the lists and the payees.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/bo/declare/taxml.h"
#include "kernel/bo/declare/taxmldicts.h"
#include "kernel/com/com.h"
#include "kernel/intf/equitysched.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedjm.h"
#include "kernel/intf/schedule.h"

namespace qwt {

struct TaxmlScheduleKind {
    const char* file;
    const char* type;
    const char* schema;
    const char* list;
    const char* row;
    bool joinedSchema = false;  // the schema file follows the namespace without a blank
};
extern const TaxmlScheduleKind kTaxmlReliefSchedule;    // A061001054
extern const TaxmlScheduleKind kTaxmlEquitySchedule;    // A061001056
extern const TaxmlScheduleKind kTaxmlDonationSchedule;  // A061001059 (its schema without ".xsd")

// Finished rows, written in one write every thousand rows and at the end.
class TaxmlBatch {
public:
    explicit TaxmlBatch(TaxmlFile& file);
    void add(std::string row);
    void flush();

private:
    TaxmlFile& file_;
    std::vector<std::string> rows_;
};

// A schedule document: header with its list's start tag, rows in batches, the end tags when it is
// finished with rows worth keeping.
class TaxmlScheduleDoc {
public:
    TaxmlScheduleDoc(const TaxmlScheduleKind& kind, const std::string& folder);
    // A new row's start tag; the row's running number is rows() from then on.
    std::string begin();
    // The row (placeholders already put back) closed and queued.
    void add(const std::string& row);
    // endTags false: the file is closed as it is (a document that goes into no package).
    void finish(bool endTags);
    // Finished (with its end tags unless told otherwise) and added to files when it holds a row.
    void finishListed(std::vector<std::string>& files, bool endTags = true);
    std::int32_t rows() const { return rows_; }
    const std::string& path() const { return path_; }

private:
    const TaxmlScheduleKind& kind_;
    std::string path_;
    TaxmlFile file_;
    TaxmlBatch batch_;
    std::int32_t rows_ = 0;
};

// Elements xm to zrrdah of a schedule row from a payee (none: empty elements); country, when
// given, stands for the payee's nationality. tags: the start and end tags of the eight elements
// where a list names them otherwise (16 texts; none: the schedules' own); namePayee: the payee
// whose name is written, where it is another.
void AppendTaxmlPayee(std::string& row, TaxmlDictionaries& dicts, TaxmlNames& names, INsrItem* payee,
                      const std::string* country = nullptr, const std::string* tags = nullptr,
                      INsrItem* namePayee = nullptr);

// The payee of a schedule line: its own or the one the family finds by id; raises to refuse.
using TaxmlPayeeOf = std::function<ComPtr<INsrItem>(ComPtr<INsrItem> own, const std::string& nsrid)>;

// One row per relief line of each summary ("xh" running on from the document's rows); kind is
// "1" for reductions, "2" for exempt income.
void WriteReliefRows(TaxmlScheduleDoc& doc, TaxmlDictionaries& dicts, TaxmlNames& names, IJMXXYHCodeDict* relief,
                     IQWT_JMSummarys* list, const char* kind, const TaxmlPayeeOf& payeeOf);

// One row per transfer line of each equity-transfer record; a natural-person transferee's
// registration numbers come from the payee of the register whose taxpayer number matches.
void WriteEquityRows(TaxmlScheduleDoc& doc, TaxmlDictionaries& dicts, TaxmlNames& names, IGQZR_Items* transfers,
                     INsrItems* payees, const TaxmlPayeeOf& payeeOf);

// One row per donation of each entry that has its payee; the ratio code of the 30 % deduction
// gives "0.3". Raises for an entry of no month.
void WriteDonationRows(TaxmlScheduleDoc& doc, TaxmlDictionaries& dicts, TaxmlNames& names, IQWT_JZKCSummarys* list,
                       const std::string& ratio30);

}  // namespace qwt
