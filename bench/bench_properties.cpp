// Reading a grid's cells through business-object properties, against formatting the same
// fields directly. A grid of 100,000 rows asks for every visible cell by index or by name.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

using namespace qwt;

namespace {

// Fills a vector with 100,000 heap-allocated records, then walks it three times: once formatting
// the fields directly, once fetching each cell as text by property index, once by property name.
// The direct pass is the baseline both ratios divide by. All three passes add text lengths to one
// shared counter, and they run in sequence over the same unchanged rows.
class TRow : public BusinessObject<> {
public:
    std::string xm, zzhm, sdyf, sdxm, bz;
    std::int32_t nsrid = 0, nsrzt = 0;
    Currency sre, mssd, ynse, ykjse, ybtse;
    bool sfgy = false;

    QWT_PROPERTIES(TRow, TBusinessObject,
                   prop("XM", &TRow::xm), prop("ZZHM", &TRow::zzhm), prop("SDYF", &TRow::sdyf),
                   prop("SDXM", &TRow::sdxm), prop("BZ", &TRow::bz), prop("NSRID", &TRow::nsrid),
                   prop("NSRZT", &TRow::nsrzt), prop("SRE", &TRow::sre), prop("MSSD", &TRow::mssd),
                   prop("YNSE", &TRow::ynse), prop("YKJSE", &TRow::ykjse), prop("YBTSE", &TRow::ybtse),
                   prop("SFGY", &TRow::sfgy))
};

// Runs the callable once, on the calling thread, and uses a monotonic clock, so a change of the
// system time cannot distort the result.
template <class F>
double seconds(F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    constexpr int rows = 100000;
    std::vector<ComPtr<TRow>> data;
    data.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        auto r = makeCom<TRow>();
        r->xm = "张三" + intToStr(i);
        r->zzhm = "110101199001011234";
        r->sdyf = "202401";
        r->sdxm = "0101";
        r->nsrid = i;
        r->sre = Currency::fromRaw(123456789 + i);
        r->ynse = Currency::fromRaw(1234500);
        data.push_back(r);
    }
    // Must stay in step with the registered properties: the 13 here is repeated as a literal in
    // the index loop, the cell count and the per-cell divisor.
    const char* names[] = {"XM", "ZZHM", "SDYF", "SDXM", "BZ", "NSRID", "NSRZT",
                           "SRE", "MSSD", "YNSE", "YKJSE", "YBTSE", "SFGY"};
    std::size_t sink = 0;
    // String fields cost only a size() call here, with no copy; just the integers and amounts are
    // turned into temporary text.
    double direct = seconds([&] {
        for (auto& r : data) {
            sink += r->xm.size() + r->zzhm.size() + r->sdyf.size() + r->sdxm.size() + r->bz.size();
            sink += intToStr(r->nsrid).size() + intToStr(r->nsrzt).size();
            for (Currency c : {r->sre, r->mssd, r->ynse, r->ykjse, r->ybtse})
                sink += FormatCurrency("#0.00", c).size();
            sink += (r->sfgy ? 1 : 1);
        }
    });
    // Declared outside the timed lambdas so that one string serves every property read.
    std::string cell;
    double byIndex = seconds([&] {
        for (auto& r : data)
            for (int i = 0; i < 13; ++i) {
                r->GetPropValue(i, cell);
                sink += cell.size();
            }
    });
    double byName = seconds([&] {
        for (auto& r : data)
            for (const char* n : names) {
                r->GetPropValueByName(n, cell);
                sink += cell.size();
            }
    });
    // Printing the counter makes the lengths observable, so the optimizer cannot discard the timed
    // loops.
    std::printf("cells: %d, direct %.3f s, by index %.3f s, by name %.3f s (%zu)\n", rows * 13, direct, byIndex,
                byName, sink);
    std::printf("RESULT prop_by_index_ratio %.2f x\n", byIndex / direct);
    std::printf("RESULT prop_by_name_ratio %.2f x\n", byName / direct);
    // Covers the by-name pass alone: 0.13 s over 1,300,000 cells would print 100 ns.
    std::printf("RESULT prop_cell_ns %.0f ns\n", byName / (rows * 13.0) * 1e9);
    return 0;
}
