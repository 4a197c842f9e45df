/*
 * Spells a UTF-8 text in pinyin initials for searching. Each character is decoded to a code point
 * and looked up, either in a dense table covering one continuous range or in a sorted sparse table
 * for the rest. The alternatives found are then combined into full spellings, with a limit on how
 * far the list may grow.
 */
#include "payees/core/pinyin.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qwt::payees {

namespace {

#include "payees/core/pinyin_table.inc"

constexpr std::size_t kDenseCount = kPinyinDenseLast - kPinyinDenseFirst + 1;
constexpr std::size_t kMaxSpellings = 256;

// Offsets of each dense entry in the table text, built once.
struct DenseIndex {
    // One slot more than there are entries, so that entry i always runs from start[i] to start[i +
    // 1].
    std::array<std::uint32_t, kDenseCount + 1> start{};
    DenseIndex() {
        std::string_view all(kPinyinDense);
        std::size_t pos = 0;
        for (std::size_t i = 0; i < kDenseCount; ++i) {
            start[i] = static_cast<std::uint32_t>(pos);
            // Each entry must end in '|', the last one too, because PinyinOf cuts one byte off for
            // it. With "z|s|" the starts are 0, 2, 4.
            std::size_t bar = all.find('|', pos);
            pos = bar == std::string_view::npos ? all.size() : bar + 1;
        }
        start[kDenseCount] = static_cast<std::uint32_t>(pos);
    }
};

const DenseIndex& denseIndex() {
    static const DenseIndex index;
    return index;
}

// Next code point of UTF-8 text; a malformed sequence gives 0xFFFD and consumes one byte.
char32_t nextCodePoint(std::string_view s, std::size_t& pos) {
    auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    // Bytes 0x80 to 0xC1 cannot begin a sequence and give length 0.
    int len = b0 >= 0xF0 && b0 < 0xF8 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
    if (len == 0 || pos + static_cast<std::size_t>(len) > s.size()) {
        ++pos;
        return 0xFFFD;
    }
    char32_t cp = len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int i = 1; i < len; ++i) {
        auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
        // Only the lead byte is consumed, so a plain letter after a broken lead is still read as
        // itself.
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E5 BC A0 gives 5, then 0x17C, then 0x5F20.
        cp = (cp << 6) | (b & 0x3F);
    }
    pos += static_cast<std::size_t>(len);
    return cp;
}

}  // namespace

std::string_view PinyinOf(char32_t cp) {
    if (cp >= kPinyinDenseFirst && cp <= kPinyinDenseLast) {
        const auto& idx = denseIndex();
        std::size_t i = cp - kPinyinDenseFirst;
        std::uint32_t from = idx.start[i];
        std::uint32_t to = idx.start[i + 1];
        // Nothing but the bar means that the character has no reading.
        if (to <= from + 1) return {};
        return std::string_view(kPinyinDense).substr(from, to - from - 1);
    }
    // The binary search needs the sparse table sorted by ascending code point.
    auto it = std::lower_bound(std::begin(kPinyinSparse), std::end(kPinyinSparse), cp,
                               [](const PinyinSparseEntry& e, char32_t v) { return e.cp < v; });
    if (it != std::end(kPinyinSparse) && it->cp == cp) return it->initials;
    return {};
}

std::string PinyinInitials(std::string_view text) {
    // Alternatives per character position.
    std::vector<std::string> choices;
    choices.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = nextCodePoint(text, pos);
        if (cp < 0x80) {
            choices.emplace_back(1, static_cast<char>(cp));
            continue;
        }
        std::string_view py = PinyinOf(cp);
        choices.emplace_back(py.empty() ? std::string_view("?") : py);
    }
    // Starts with one empty spelling, as the product below would otherwise have nothing to extend.
    std::vector<std::string> spellings{std::string()};
    for (const std::string& alt : choices) {
        // The limit is tested before expanding, so 256 spellings times three alternatives can
        // still reach 768. The "?" fallback keeps alt from being empty, so alt[0] exists.
        if (alt.size() == 1 || spellings.size() > kMaxSpellings) {
            // One reading, or the list is full: every spelling takes the first alternative.
            for (auto& s : spellings) s += alt[0];
            continue;
        }
        std::vector<std::string> next;
        next.reserve(spellings.size() * alt.size());
        // The alternatives "zc" and "s" come out as "zs,cs".
        for (const auto& s : spellings)
            for (char c : alt) next.push_back(s + c);
        spellings.swap(next);
    }
    std::string out;
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        if (i) out += ',';
        out += spellings[i];
    }
    return out;
}

}  // namespace qwt::payees
