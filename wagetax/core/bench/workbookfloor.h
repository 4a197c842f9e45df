#pragma once
// The workbook's part of the import benchmarks' floor: in every sample the workbook's parts are
// inflated both through libzip's stream and by libdeflate whole (inflatefloor.h), the one that runs
// first changing from sample to sample, and the faster of the two is the sample's floor. Both
// medians are printed, and how often each was the faster.
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <libdeflate.h>

#include "platform/hostsvc/excel/bench/inflatefloor.h"
#include "wagetax/core/bench/benchtime.h"

namespace qwt::bench {

class WorkbookFloor {
public:
    explicit WorkbookFloor(std::string file) : file_(std::move(file)) {}

    // Both inflatings of sample s; the faster one's timing.
    Timing sample(int s) {
        Timing zip, whole;
        std::size_t zipTags = 0, wholeTags = 0;
        Alternate(
            s, [&] { zip = timed([&] { zipTags = InflateWorkbookParts(file_); }); },
            [&] { whole = timed([&] { wholeTags = InflateWorkbookPartsWhole(file_); }); });
        // Two readers of the same parts must pass over the same bytes, or one of them read less.
        if (zipTags == 0 || zipTags != wholeTags)
            throw std::runtime_error("the floor's inflatings disagree: libzip " + std::to_string(zipTags) +
                                     " tags, libdeflate " + std::to_string(wholeTags));
        libzip_.push_back(zip.wall);
        libdeflate_.push_back(whole.wall);
        const bool deflateFaster = whole.wall < zip.wall;
        if (deflateFaster) ++deflateFaster_;
        return deflateFaster ? whole : zip;
    }

    double lastLibzip() const { return libzip_.empty() ? 0 : libzip_.back(); }
    double lastLibdeflate() const { return libdeflate_.empty() ? 0 : libdeflate_.back(); }

    // "<prefix>_floor_libzip_ms", "<prefix>_floor_libdeflate_ms" and which was the faster.
    void print(const char* prefix) const {
        const int n = static_cast<int>(libzip_.size());
        std::printf("RESULT %s_floor_libzip_ms %.1f ms\n", prefix, median(libzip_));
        std::printf("RESULT %s_floor_libdeflate_ms %.1f ms\n", prefix, median(libdeflate_));
        std::printf("workbook floor: libdeflate the faster in %d of %d samples, libzip in %d\n", deflateFaster_, n,
                    n - deflateFaster_);
    }

private:
    std::string file_;
    std::vector<double> libzip_, libdeflate_;
    int deflateFaster_ = 0;
};

// The samples of an import benchmark: the floor's two steps (the workbook's inflating and the plain
// insert) and the import with its save, each sample's line and the spread of the samples' ratios.
struct ImportSamples {
    std::vector<double> floor, floorCpu, floorFaults, inflate, insert, import, importCpu, importFaults;

    void addFloor(const Timing& inflating, const Timing& inserting) {
        inflate.push_back(inflating.wall);
        insert.push_back(inserting.wall);
        floor.push_back(inflating.wall + inserting.wall);
        floorCpu.push_back(inflating.cpu + inserting.cpu);
        floorFaults.push_back(inflating.faults + inserting.faults);
    }
    void addImport(const Timing& importing) {
        import.push_back(importing.wall);
        importCpu.push_back(importing.cpu);
        importFaults.push_back(importing.faults);
    }
    // The line of sample s (which ran first: Alternate's order); `between` is printed after the floor.
    void printLast(int s, const WorkbookFloor& workbook, double importMs, double saveMs,
                   const std::string& between = {}) const {
        std::printf("sample %d (%s first): floor %.1f ms (inflate %.1f: libzip %.1f, libdeflate %.1f; plain insert "
                    "%.1f)%s, import and save %.1f ms (import %.1f, save %.1f), ratio %.2f x\n",
                    s + 1, s % 2 == 0 ? "floor" : "import", floor.back(), inflate.back(), workbook.lastLibzip(),
                    workbook.lastLibdeflate(), insert.back(), between.c_str(), import.back(), importMs, saveMs,
                    import.back() / floor.back());
    }
    double ratio() const { return median(import) / median(floor); }
    double highestRatio() const {
        double highest = 0;
        for (std::size_t s = 0; s < import.size(); ++s) highest = std::max(highest, import[s] / floor[s]);
        return highest;
    }
    int samplesAbove(double limit) const {
        int above = 0;
        for (std::size_t s = 0; s < import.size(); ++s)
            if (import[s] / floor[s] > limit) ++above;
        return above;
    }
};

}  // namespace qwt::bench
