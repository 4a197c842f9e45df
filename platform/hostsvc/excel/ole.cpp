#include "platform/hostsvc/excel/ole.h"

#include <cstdint>
#include <vector>

#include "platform/hostsvc/excel/xlsx_util.h"

namespace qwt::excel {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr size_t kHeaderDifat = 109;
constexpr size_t kDirEntry = 128;

class Container {
public:
    explicit Container(std::string_view file) : f_(file) {
        if (f_.size() < 512 || f_.compare(0, 8, std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) != 0)
            throwDamaged("不是OLE复合文档");
        std::uint16_t shift = le16(f_, 0x1E), miniShift = le16(f_, 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6) throwDamaged("复合文档扇区大小异常");
        sector_ = size_t{1} << shift;
        // Sectors start after the header, which takes one sector; a short last sector still counts.
        sectors_ = f_.size() <= sector_ ? 0 : (f_.size() - sector_ + sector_ - 1) / sector_;
        if (sectors_ > 0) {
            tail_.assign(f_.substr(sectors_ * sector_));
            tail_.resize(sector_, '\0');
        }
        major_ = le16(f_, 0x1A);
        miniCutoff_ = le32(f_, 0x38);
        loadFat();
        dir_ = chainBytes(le32(f_, 0x30), fat_);
        if (dir_.size() < kDirEntry) throwDamaged("复合文档目录缺失");
        // A name holds at most 31 characters and its terminator. FreeXL copies the length an entry
        // declares off its stack (64 KiB on a root entry claiming 65,302 bytes), so no entry may
        // declare more, used or not.
        for (size_t e = 0; e + kDirEntry <= dir_.size(); e += kDirEntry)
            if (le16(dir_, e + 0x40) > 64) throwDamaged("复合文档目录项名称过长");
    }

    std::string stream(std::initializer_list<std::string_view> names) const {
        const size_t entries = dir_.size() / kDirEntry;
        for (std::string_view want : names) {
            // The root's children form a tree of siblings; visiting each entry once bounds the walk.
            std::vector<bool> seen(entries, false);
            std::vector<std::uint32_t> stack{le32(dir_, 0x4C)};
            while (!stack.empty()) {
                std::uint32_t id = stack.back();
                stack.pop_back();
                if (id == kNoStream) continue;
                if (id >= entries || seen[id]) throwDamaged("复合文档目录结构异常");
                seen[id] = true;
                size_t e = id * kDirEntry;
                if (dir_[e + 0x42] == 2 && nameIs(e, want)) return read(e);
                stack.push_back(le32(dir_, e + 0x44));
                stack.push_back(le32(dir_, e + 0x48));
            }
        }
        throwDamaged("找不到工作簿数据流");
    }

private:
    // The sector numbers of the allocation table: 109 in the header, the rest in a chain of
    // further sectors.
    void loadFat() {
        std::uint32_t fatSectors = le32(f_, 0x2C);
        if (fatSectors > sectors_) throwDamaged("复合文档分配表异常");
        std::vector<std::uint32_t> ids;
        ids.reserve(fatSectors);
        for (size_t i = 0; i < kHeaderDifat && ids.size() < fatSectors; ++i) {
            std::uint32_t id = le32(f_, 0x4C + 4 * i);
            if (id != kFreeSect) ids.push_back(id);
        }
        const size_t perDifat = sector_ / 4 - 1;
        std::uint32_t next = le32(f_, 0x44);
        size_t steps = 0;
        while (ids.size() < fatSectors && next != kEndOfChain && next != kFreeSect) {
            if (next >= sectors_ || ++steps > sectors_) throwDamaged("复合文档分配表异常");
            std::string_view difat = sectorAt(next);
            for (size_t i = 0; i < perDifat && ids.size() < fatSectors; ++i) {
                std::uint32_t id = le32(difat, 4 * i);
                if (id != kFreeSect) ids.push_back(id);
            }
            next = le32(difat, 4 * perDifat);
        }
        if (ids.size() < fatSectors) throwDamaged("复合文档分配表不完整");
        fat_.reserve(ids.size() * (sector_ / 4));
        for (std::uint32_t id : ids) {
            if (id >= sectors_) throwDamaged("复合文档分配表异常");
            std::string_view table = sectorAt(id);
            for (size_t i = 0; i < sector_ / 4; ++i) fat_.push_back(le32(table, 4 * i));
        }
    }

    // One whole sector; the caller checked the number. A short last sector reads as if padded
    // with zeros.
    std::string_view sectorAt(std::uint32_t id) const {
        size_t at = (static_cast<size_t>(id) + 1) * sector_;
        if (at + sector_ <= f_.size()) return f_.substr(at, sector_);
        return tail_;
    }

    // The sectors of a chain in order; a chain longer than the sectors there are must loop.
    std::vector<std::uint32_t> chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                     size_t limit) const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t id = start; id != kEndOfChain; id = table[id]) {
            if (id >= table.size() || id >= limit || out.size() >= limit) throwDamaged("复合文档扇区链异常");
            out.push_back(id);
        }
        return out;
    }

    std::string chainBytes(std::uint32_t start, const std::vector<std::uint32_t>& table) const {
        std::string out;
        for (std::uint32_t id : chain(start, table, sectors_)) out.append(sectorAt(id));
        return out;
    }

    bool nameIs(size_t e, std::string_view want) const {
        size_t bytes = le16(dir_, e + 0x40);
        if (bytes < 2 || bytes > 64 || bytes % 2 != 0) return false;
        size_t chars = bytes / 2 - 1;
        if (chars != want.size()) return false;
        for (size_t i = 0; i < chars; ++i) {
            std::uint16_t c = le16(dir_, e + 2 * i);
            auto fold = [](unsigned v) { return v >= 'a' && v <= 'z' ? v - 32 : v; };
            if (fold(c) != fold(static_cast<unsigned char>(want[i]))) return false;
        }
        return true;
    }

    std::string read(size_t e) const {
        std::uint64_t size = le32(dir_, e + 0x78);
        // Version 4 files keep a 64-bit size; version 3 writers may leave junk in the high half.
        if (major_ == 4) size |= static_cast<std::uint64_t>(le32(dir_, e + 0x7C)) << 32;
        if (size > f_.size()) throwDamaged("工作簿数据流长度异常");
        std::uint32_t start = le32(dir_, e + 0x74);
        std::string out;
        if (size < miniCutoff_) {
            // Small streams live in 64-byte pieces of the root's mini stream.
            std::string mini = chainBytes(le32(dir_, 0x74), fat_);
            std::string miniFatBytes = chainBytes(le32(f_, 0x3C), fat_);
            std::vector<std::uint32_t> miniFat(miniFatBytes.size() / 4);
            for (size_t i = 0; i < miniFat.size(); ++i) miniFat[i] = le32(miniFatBytes, 4 * i);
            for (std::uint32_t id : chain(start, miniFat, mini.size() / 64)) out.append(mini, id * size_t{64}, 64);
        } else {
            out = chainBytes(start, fat_);
        }
        if (out.size() < size) throwDamaged("工作簿数据流不完整");
        out.resize(static_cast<size_t>(size));
        return out;
    }

    std::string_view f_;
    size_t sector_ = 512, sectors_ = 0;
    std::uint16_t major_ = 3;
    std::uint32_t miniCutoff_ = 4096;
    std::vector<std::uint32_t> fat_;
    std::string dir_;
    std::string tail_;  // the last sector, padded when the file ends inside it
};

}  // namespace

void throwDamaged(std::string_view what) { throw ExcelError(std::string(kBadFormat) + "（" + std::string(what) + "）"); }

std::string readOleStream(std::string_view file, std::initializer_list<std::string_view> names) {
    return Container(file).stream(names);
}

}  // namespace qwt::excel
