/*
 * Implements mutex-guarded lists and the factory that creates them. The two named lists keep their
 * entries in a vector, which fixes the positions, beside a hash index from name to position; a
 * change that moves positions must correct the index under the same lock. The plain string list
 * has no index and searches from the front. Reads that miss answer with null, an empty string, 0
 * or -1, so an empty text may be stored or absent. A lock lasts for one call: between GetCount and
 * a following read another thread may change the list.
 */
#include "platform/tollhouse/lists.h"

#include <fstream>
#include <iterator>

#include "kernel/rtl/text.h"

namespace qwt::tollhouse {
namespace {

// The sign is tested before the cast, because -1 turned into a size_t would be a huge number. With
// a size of 3, the indexes 0 to 2 pass, while -1 and 3 fail.
bool inRange(int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

// A negative size must not reach reserve, where the cast would turn it into an impossibly large
// request.
std::size_t bucketsFor(int hashSize) { return hashSize > 0 ? static_cast<std::size_t>(hashSize) : 0; }

}  // namespace

// ---- TNamedClassList -------------------------------------------------------------------------

TNamedClassList::TNamedClassList(int hashSize) { index_.reserve(bucketsFor(hashSize)); }

const ServiceClass* TNamedClassList::GetClass(int index) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    return inRange(index, entries_.size()) ? entries_[static_cast<std::size_t>(index)].second : nullptr;
}

void TNamedClassList::SetClass(int index, const ServiceClass* cls) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    if (inRange(index, entries_.size())) entries_[static_cast<std::size_t>(index)].second = cls;
}

// A repeated name appends another entry instead of replacing: "A", "B", "A" returns 0, 1, 2, and
// IndexOf("A") stays 0. The third entry is reached by position alone.
int TNamedClassList::Add(const std::string& name, const ServiceClass* cls) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    const int at = static_cast<int>(entries_.size());
    entries_.emplace_back(name, cls);
    index_.emplace(name, at);  // a repeated name keeps pointing at its first entry
    return at;
}

int TNamedClassList::IndexOf(const std::string& name) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    auto it = index_.find(name);
    return it == index_.end() ? -1 : it->second;
}

void TNamedClassList::Delete(int index) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    if (!inRange(index, entries_.size())) return;
    entries_.erase(entries_.begin() + index);
    // Shifting positions would not do here, since names may repeat. With "A", "B", "A", deleting
    // position 0 must make "A" point at the surviving entry, now at 1, and "B" at 0.
    rebuildIndex();
}

int TNamedClassList::GetCount() {
    std::lock_guard<std::mutex> listGuard(mutex_);
    return static_cast<int>(entries_.size());
}

void TNamedClassList::GetName(int index, std::string& out) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    out = inRange(index, entries_.size()) ? entries_[static_cast<std::size_t>(index)].first : std::string();
}

// The caller holds mutex_. Walking from the front while emplace ignores present keys gives each
// name its lowest position.
void TNamedClassList::rebuildIndex() {
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, static_cast<int>(i));
}

// ---- TNamedStringList ------------------------------------------------------------------------

TNamedStringList::TNamedStringList(int hashSize) { index_.reserve(bucketsFor(hashSize)); }

// The caller holds mutex_. Methods that already have the lock must use this and not IndexOf, which
// would lock the non-recursive mutex a second time.
int TNamedStringList::indexOfLocked(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? -1 : it->second;
}

// The entry is a reference into entries_, so the caller keeps the lock until the text is copied
// out.
void TNamedStringList::valueAt(const Entry& e, int valueIndex, std::string& out) {
    out = inRange(valueIndex, e.values.size()) ? e.values[static_cast<std::size_t>(valueIndex)] : std::string();
}

int TNamedStringList::GetCount() {
    std::lock_guard<std::mutex> listGuard(mutex_);
    return static_cast<int>(entries_.size());
}

void TNamedStringList::GetName(int index, std::string& out) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    out = inRange(index, entries_.size()) ? entries_[static_cast<std::size_t>(index)].name : std::string();
}

void TNamedStringList::GetValueByName(const std::string& name, int valueIndex, std::string& out) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    const int at = indexOfLocked(name);
    if (at < 0) {
        out.clear();
        return;
    }
    valueAt(entries_[static_cast<std::size_t>(at)], valueIndex, out);
}

void TNamedStringList::GetValue(int index, int valueIndex, std::string& out) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    if (!inRange(index, entries_.size())) {
        out.clear();
        return;
    }
    valueAt(entries_[static_cast<std::size_t>(index)], valueIndex, out);
}

// A present name keeps its position and loses its whole former array, even if the new one is
// shorter. Null values or a count of 0 or less store a name without texts: IndexOf finds it and
// GetValueCount gives 0.
int TNamedStringList::Add(const std::string& name, const std::string* values, int count) {
    std::vector<std::string> texts;
    // The texts are copied before the lock is taken, which keeps the copying out of the other
    // threads' way.
    if (values && count > 0) texts.assign(values, values + count);
    std::lock_guard<std::mutex> listGuard(mutex_);
    const int at = indexOfLocked(name);
    if (at >= 0) {
        entries_[static_cast<std::size_t>(at)].values = std::move(texts);
        return at;
    }
    entries_.push_back(Entry{name, std::move(texts)});
    const int added = static_cast<int>(entries_.size()) - 1;
    index_.emplace(name, added);
    return added;
}

int TNamedStringList::IndexOf(const std::string& name) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    return indexOfLocked(name);
}

void TNamedStringList::Clear() {
    std::lock_guard<std::mutex> listGuard(mutex_);
    entries_.clear();
    index_.clear();
}

void TNamedStringList::Delete(const std::string& name) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    const int at = indexOfLocked(name);
    if (at < 0) return;
    entries_.erase(entries_.begin() + at);
    index_.erase(name);
    // Names are unique in this list, so lowering the later positions is enough and no rebuild is
    // needed. With A, B, C at 0, 1, 2, deleting B moves C to 1 and leaves A at 0.
    for (auto& [key, pos] : index_)
        if (pos > at) --pos;
}

// An index out of range gives 0, the same answer as an entry without texts.
int TNamedStringList::GetValueCount(int index) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    return inRange(index, entries_.size()) ? static_cast<int>(entries_[static_cast<std::size_t>(index)].values.size())
                                           : 0;
}

// ---- TStringList -----------------------------------------------------------------------------

std::vector<std::string> splitDelimited(const std::string& text, char delimiter) {
    // Empty text gives no items, while "a,,b" gives "a", an empty item and "b". Each pass starts
    // at p and takes one item; the quoted branch relies on ReadQuotedItem to move p forward, or
    // the loop would not end.
    std::vector<std::string> items;
    const std::size_t n = text.size();
    std::size_t p = 0;
    while (p < n) {
        std::string item;
        if (text[p] == '"') {
            item = ReadQuotedItem(text, p);
        } else {
            const std::size_t start = p;
            while (p < n && text[p] != delimiter) ++p;
            item.assign(text, start, p - start);
        }
        items.push_back(std::move(item));
        // Only a delimiter is skipped. If another character follows a quoted item, p stays on it
        // and the next pass starts a new item there.
        if (p < n && text[p] == delimiter) {
            ++p;
            // Without this the loop would stop at the end and lose the last item: "a," gives "a"
            // and an empty item, and "," gives two empty ones.
            if (p == n) items.emplace_back();  // a trailing delimiter ends with an empty item
        }
    }
    return items;
}

bool readTextFile(const std::string& fileName, std::string& out) {
    // Binary mode keeps the line endings as they are in the file. The caller's text is left alone
    // if the file cannot be opened.
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    // The mark decides first, and what follows it is taken without a validity test. Plain ASCII is
    // valid UTF-8, so it passes through the second branch unchanged.
    if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
        out = raw.substr(3);
    else if (isValidUtf8(raw))
        out = std::move(raw);
    else
        out = fromGbk(raw);
    return true;
}

int TStringList::GetCount() {
    std::lock_guard<std::mutex> listGuard(mutex_);
    return static_cast<int>(items_.size());
}

void TStringList::GetString(int index, std::string& out) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    out = inRange(index, items_.size()) ? items_[static_cast<std::size_t>(index)] : std::string();
}

void TStringList::SetText(const std::string& text) {
    // Splitting happens before the lock, so a long text does not hold up other threads.
    auto lines = splitLines(text);
    std::lock_guard<std::mutex> listGuard(mutex_);
    items_ = std::move(lines);
}

int TStringList::IndexOf(const std::string& s) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == s) return static_cast<int>(i);
    return -1;
}

// Takes no lock itself because SetText does, and the mutex cannot be locked twice. A failed read
// leaves the former items in place.
bool TStringList::LoadFromFile(const std::string& fileName) {
    std::string text;
    if (!readTextFile(fileName, text)) return false;
    SetText(text);
    return true;
}

// Takes effect at the next SetDelimitedText; items already split stay as they are.
void TStringList::SetDelimiter(char delimiter) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    delimiter_ = delimiter;
}

void TStringList::SetDelimitedText(const std::string& text) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    // The split runs under the lock because it reads delimiter_, which another thread may be
    // setting.
    items_ = splitDelimited(text, delimiter_);
}

int TStringList::Add(const std::string& s) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    items_.push_back(s);
    return static_cast<int>(items_.size()) - 1;
}

void TStringList::Clear() {
    std::lock_guard<std::mutex> listGuard(mutex_);
    items_.clear();
}

// The last item gets a line end too: "a" and "b" become "a\r\nb\r\n", and an empty list gives an
// empty string.
void TStringList::GetText(std::string& out) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    out.clear();
    for (const auto& s : items_) {
        out += s;
        out += "\r\n";
    }
}

void TStringList::Delete(int index) {
    std::lock_guard<std::mutex> listGuard(mutex_);
    if (inRange(index, items_.size())) items_.erase(items_.begin() + index);
}

// ---- TListFactory ----------------------------------------------------------------------------

void TListFactory::NewNamedClassList(int hashSize, ComPtr<INamedClassList>& out) {
    // The size only reserves room in the index, so the list can grow beyond it.
    out = makeCom<TNamedClassList>(hashSize);
}

void TListFactory::NewNamedStringList(int hashSize, ComPtr<INamedStringList>& out) {
    out = makeCom<TNamedStringList>(hashSize);
}

void TListFactory::NewStringList(ComPtr<IStringList>& out) { out = makeCom<TStringList>(); }

}  // namespace qwt::tollhouse
