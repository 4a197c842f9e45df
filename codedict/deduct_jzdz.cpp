/*
 * Keeps a tree of provinces, cities, districts and streets and answers look-ups of codes and names
 * in it. DoUpdateDict reads both lists on the caller's thread and queues a Job; one worker thread
 * builds a new Tree from it, regions first and streets after, and swaps it into tree_. Look-ups
 * copy the shared pointer under mutex_ and walk that tree without the lock, which works because a
 * tree is not changed once it is in tree_. WaitForUpdate blocks until the queued loads are done; a
 * worker's failure waits in pendingError_ until a caller's thread picks it up.
 */
#include "codedict/deduct_jzdz.h"

#include <system_error>

#include "codedict/factories_deduct.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

constexpr const char* kRegionTypeId = "jzdzGz";
constexpr const char* kStreetTypeId = "jdxzGz";
constexpr const char* kRowsKey = "gzLb";

// Hong Kong, Macau and Taiwan: provinces that are their own city and district.
constexpr std::string_view kGATCodes[] = {"810000", "820000", "710000"};
// Cities listed with the provinces (separately planned cities), in this order.
constexpr const char* kCityNames[] = {"深圳市", "大连市", "青岛市", "宁波市", "厦门市"};
// Parallel to kCityNames: both are read with one index, so "440300" belongs to 深圳市.
constexpr const char* kCityCodes[] = {"440300", "210200", "370200", "330200", "350200"};

bool isGAT(std::string_view code) {
    for (auto gat : kGATCodes)
        if (code == gat) return true;
    return false;
}

// The first Count characters of a code (fewer when it is shorter) followed by Fill.
std::string prefixed(const std::string& code, std::size_t count, const char* fill) {
    // For "440305", count 2 with fill "0000" gives the province "440000"; count 4 with "00" gives
    // the city "440300".
    return code.substr(0, std::min(count, code.size())) + fill;
}

}  // namespace

// One place at some level of the tree; it owns its children. childCodes, childNames and children
// must keep the same length and order, because a position found in a string list is used as an
// index into children.
struct TJZDZCodeDict::Node {
    std::string flag;    // "xybz" as read; no look-up consults it
    std::string parent;  // "sjdm"; for a street its district ("xzqhszdm")
    std::string code;
    std::string name;
    std::string level;  // "jc": "2" marks a city directly under a province; empty for streets
    THashedStrings childCodes;
    THashedStrings childNames;
    std::vector<std::unique_ptr<Node>> children;

    // A node with this one's five text fields.
    std::unique_ptr<Node> copy() const {
        // Children are left out: a copy stands for a further level under the original, and taking
        // the subtree along would repeat it there.
        auto n = std::make_unique<Node>();
        n->flag = flag;
        n->parent = parent;
        n->code = code;
        n->name = name;
        n->level = level;
        return n;
    }
    // Takes ownership. The returned pointer stays valid when more children are added, since a
    // growing vector moves the unique_ptr and not the node.
    Node* add(std::unique_ptr<Node> child) {
        childCodes.add(child->code);
        childNames.add(child->name);
        children.push_back(std::move(child));
        return children.back().get();
    }
    Node* child(std::string_view key, bool byName) const {
        const int i = byName ? childNames.indexOf(key) : childCodes.indexOf(key);
        return i < 0 ? nullptr : children[static_cast<std::size_t>(i)].get();
    }
};

// Everything one load produces, so that a look-up sees either the old state or the new one.
// provinces, provinceCodes and provinceNames must stay in step, as the children of a Node do.
struct TJZDZCodeDict::Tree {
    std::vector<std::unique_ptr<Node>> provinces;
    THashedStrings provinceCodes;
    THashedStrings provinceNames;
    THashedStrings codesWithoutGAT;
    THashedStrings namesWithoutGAT;
    THashedStrings provinceAndCityCodes;
    THashedStrings provinceAndCityNames;
    THashedStrings regionCodes;  // every usable row of the region list
    THashedStrings streetCodes;  // every usable row of the street list, attached or not

    Node* province(std::string_view key, bool byName) const {
        const int i = byName ? provinceNames.indexOf(key) : provinceCodes.indexOf(key);
        return i < 0 ? nullptr : provinces[static_cast<std::size_t>(i)].get();
    }
};

// tree_ starts as an empty Tree, so look-ups before the first load find nothing instead of meeting
// a null pointer.
TJZDZCodeDict::TJZDZCodeDict()
    : BusinessObjectOn<TBaseCodeDictEx, IJZDZCodeDict>("居住地址", kRegionTypeId), tree_(std::make_shared<Tree>()) {}

// Ends the worker before the members it uses are destroyed. Jobs still queued are dropped, while a
// build under way is finished first, so this can take as long as that build.
TJZDZCodeDict::~TJZDZCodeDict() {
    {
        // Set under the mutex so that the worker cannot miss it between testing its condition and
        // going to sleep; released before join, as the worker needs the mutex to go on.
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

// ---- load --------------------------------------------------------------------------------------

std::int32_t TJZDZCodeDict::DoUpdateDict(std::int32_t) {
    // 0 means the load is queued, not that the tree is ready: WaitForUpdate gives its result. If
    // reading the configuration throws, no job is added and the counters stay as they were.
    TraceScope trace("TJZDZCodeDict.DoUpdateDict");
    try {
        // Called on the base by name: this class's own Clear would put an empty tree in place,
        // while this way look-ups keep the old one until the new is ready.
        TBaseCodeDictEx::Clear();  // the error information of the previous load
        const std::int32_t agentId = CurrentAgentId();
        Job job;
        job.regions = GetConfigJSonEx(kRegionTypeId, agentId);
        // Without the regions there is no tree to hang streets on: they are not read.
        auto rows = job.regions.is_object() ? job.regions.find(kRowsKey) : job.regions.end();
        if (job.regions.is_object() && rows != job.regions.end() && rows->is_array())
            job.streets = GetConfigJSonEx(kStreetTypeId, agentId);

        std::lock_guard<std::mutex> guard(mutex_);
        if (!worker_.joinable()) worker_ = std::thread(&TJZDZCodeDict::workerLoop, this);
        jobs_.push_back(std::move(job));
        // Counted after push_back: if that throws, nobody waits for a job that is not there.
        ++requested_;
        pendingError_.clear();  // a failure of an earlier load no longer describes the dictionary
        // The worker and the waiters share changed_, so waking just one thread could wake the
        // wrong one.
        changed_.notify_all();
        return 0;
    } catch (const std::exception& e) {
        recordException("[TJZDZCodeDict.DoUpdateDict]", e.what());
        return -1;
    }
}

void TJZDZCodeDict::workerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Filled where no other thread can see it, so the lock is not held during the build.
        std::shared_ptr<Tree> tree;
        std::string error;
        std::int32_t result = -1;
        try {
            tree = std::make_shared<Tree>();
            result = build(job, *tree, error);
        } catch (...) {
            // Out of memory before the build could start: keep the tree in place, and count the
            // job as done so that no waiter hangs.
            tree.reset();
            error = "[TJZDZCodeDict.DoUpdateJZDZ]内存不足";
        }
        job = Job{};  // free the lists before taking the lock
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // Also after a failure: the tree holds what was built until then.
            if (tree) tree_ = std::move(tree);
            lastResult_ = result;
            // If two loads are queued and the first fails, finished_ is now one short of
            // requested_ and its error is dropped.
            ++finished_;
            // Only the failure of the newest load describes the dictionary; one that a queued
            // load will replace is in the log only.
            if (finished_ == requested_) pendingError_ = std::move(error);
        }
        changed_.notify_all();
    }
}

// Loads queued by other threads during the wait are waited for too; the result is that of the last
// one finished.
std::int32_t TJZDZCodeDict::WaitForUpdate() {
    std::int32_t result;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return finished_ == requested_; });
        result = lastResult_;
    }
    applyPendingError();
    return result;
}

// The swap takes the text out under the lock, so a failure is handed on once. SetError then runs
// on the caller's thread and outside the lock.
void TJZDZCodeDict::applyPendingError() {
    std::string error;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        error.swap(pendingError_);
    }
    if (!error.empty()) errorInfo()->SetError(kDictExceptionCode, error);
}

void TJZDZCodeDict::GetErrorInfo(ComPtr<IErrorInfo>& out) {
    applyPendingError();
    TBaseCodeDictEx::GetErrorInfo(out);
}

// Runs on the worker thread. Exceptions become text in error and a log entry; a missing list gives
// -1 with error left empty. The tree may be partly filled by then, and workerLoop puts it in place
// all the same.
std::int32_t TJZDZCodeDict::build(const Job& job, Tree& tree, std::string& error) const {
    TraceScope trace("TJZDZCodeDict.DoUpdateJZDZ");
    try {
        logUpdate();
        if (buildMain(job.regions, tree) != 0) return -1;
        return buildStreets(job.streets, tree) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        error = std::string("[TJZDZCodeDict.DoUpdateJZDZ]") + e.what();
    } catch (...) {
        error = "[TJZDZCodeDict.DoUpdateJZDZ]未知错误";
    }
    try {
        LogError(error);
    } catch (...) {
        // Nothing may leave the worker thread.
    }
    return -1;
}

// Sorts the rows into provinces, which have no parent code, and pending rows, then places the
// pending ones in passes. They wait because a row may stand in the list before its parent.
std::int32_t TJZDZCodeDict::buildMain(const nlohmann::json& regions, Tree& tree) {
    TraceScope trace("TJZDZCodeDict.DoUpdateMainDict");
    const nlohmann::json* rows = rulesArray(regions, kRowsKey);
    if (!rows) return -1;

    std::vector<std::unique_ptr<Node>> pending;
    for (const auto& row : *rows) {
        auto node = std::make_unique<Node>();
        node->level = trim(JsonMemberText(row, "jc"));
        node->parent = trim(JsonMemberText(row, "sjdm"));
        node->code = trim(JsonMemberText(row, "dm"));
        node->name = trim(JsonMemberText(row, "mc"));
        node->flag = trim(JsonMemberText(row, "xybz"));
        // Rows without code or name are skipped; the others enter regionCodes even when no place
        // in the tree is found for them later.
        if (node->code.empty() || node->name.empty()) continue;
        tree.regionCodes.add(node->code);
        if (!node->parent.empty()) {
            pending.push_back(std::move(node));
            continue;
        }
        tree.provinceCodes.add(node->code);
        tree.provinceNames.add(node->name);
        tree.provinceAndCityCodes.add(node->code);
        tree.provinceAndCityNames.add(node->name);
        if (isGAT(node->code)) {
            // Their own city, and under it their own district.
            Node* city = node->add(node->copy());
            // So "810000" is found at all three levels, as province, city and district.
            city->add(node->copy());
        } else {
            tree.codesWithoutGAT.add(node->code);
            tree.namesWithoutGAT.add(node->name);
        }
        tree.provinces.push_back(std::move(node));
    }
    // Appended after the provinces and taken from the constants, whether or not the list has these
    // cities.
    for (std::size_t i = 0; i < std::size(kCityCodes); ++i) {
        tree.provinceAndCityCodes.add(kCityCodes[i]);
        tree.provinceAndCityNames.add(kCityNames[i]);
    }

    // Pass 1: cities directly under a province; any other row under a province gives the
    // province a city level of its own (the municipalities).
    std::vector<std::unique_ptr<Node>> remaining;
    for (auto& node : pending) {
        Node* province = tree.province(node->parent, false);
        if (province && node->level == "2") {
            province->add(std::move(node));
            continue;
        }
        // For "110101" with parent "110000" and a level other than "2", the province "110000" gets
        // a city "110000"; the next such row finds it there and adds no second one.
        if (province && !province->child(province->code, false)) province->add(province->copy());
        remaining.push_back(std::move(node));
    }
    // Pass 2: districts under the city that their code names; rows that fit nowhere are dropped.
    for (auto& node : remaining) {
        // Parent "110000" leads to province "110000" and city "110000", the copy made in pass 1;
        // parent "440300" leads to "440000" and "440300". The cities must all be placed by now,
        // hence a pass of its own.
        Node* province = tree.province(prefixed(node->parent, 2, "0000"), false);
        Node* city = province ? province->child(prefixed(node->parent, 4, "00"), false) : nullptr;
        if (city) city->add(std::move(node));
    }
    // Pass 3: a city without districts is its own district.
    for (auto& province : tree.provinces)
        for (auto& city : province->children)
            if (city->children.empty()) city->add(city->copy());
    return 0;
}

// Needs the finished region tree. A street whose district is not found stays out of the tree but
// is in streetCodes, so AddressCodeExist still knows it.
std::int32_t TJZDZCodeDict::buildStreets(const nlohmann::json& streets, Tree& tree) {
    TraceScope trace("TJZDZCodeDict.DoUpdateStreetsDict");
    const nlohmann::json* rows = rulesArray(streets, kRowsKey);
    if (!rows) return -1;

    for (const auto& row : *rows) {
        auto street = std::make_unique<Node>();
        street->parent = trim(JsonMemberText(row, "xzqhszdm"));
        street->code = trim(JsonMemberText(row, "dm"));
        street->name = trim(JsonMemberText(row, "mc"));
        street->flag = trim(JsonMemberText(row, "xybz"));
        if (street->parent.empty() || street->code.empty() || street->name.empty()) continue;
        tree.streetCodes.add(street->code);

        const std::string district = street->parent;
        Node* province = tree.province(prefixed(district, 2, "0000"), false);
        if (!province) continue;
        for (auto& city : province->children) {
            if (sameText(city->code, district)) {
                // A street straight under a city hangs on the district that copies the city.
                Node* own = city->child(district, false);
                // Absent when the city has districts of its own, as pass 3 then made no copy.
                // Adding it changes city->children, not the vector this loop runs over.
                if (!own) own = city->add(city->copy());
                own->add(std::move(street));
                break;
            }
            if (Node* d = city->child(district, false)) {
                d->add(std::move(street));
                break;
            }
        }
    }
    return 0;
}

void TJZDZCodeDict::Clear() {
    TraceScope trace("TJZDZCodeDict.Clear");
    try {
        TBaseCodeDictEx::Clear();
        // Made before the old tree is let go: if memory runs out, look-ups keep the old one. Jobs
        // in the queue are not cancelled and put their trees in place later.
        auto empty = std::make_shared<Tree>();
        std::shared_ptr<const Tree> old;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            old.swap(tree_);
            tree_ = std::move(empty);
        }
        // The old tree is freed here, outside the lock, unless a look-up still walks it.
    } catch (const std::exception& e) {
        LogError(std::string("[TJZDZCodeDict.Clear]") + e.what());
    }
}

// ---- look-ups ----------------------------------------------------------------------------------

std::shared_ptr<const TJZDZCodeDict::Tree> TJZDZCodeDict::snapshot() const {
    // Held just for copying the pointer; the copy keeps that tree alive while a load or Clear
    // replaces it.
    std::lock_guard<std::mutex> guard(mutex_);
    return tree_;
}

// Goes down one level per step, starting at the provinces, with the steps either all names or all
// codes. The result points into the tree that hold keeps alive, so it may be used only while hold
// does. No match at some level gives null, and so does an empty list of steps.
const TJZDZCodeDict::Node* TJZDZCodeDict::walk(bool byName, std::initializer_list<std::string_view> steps,
                                               std::shared_ptr<const Tree>& hold) const {
    hold = snapshot();
    const Node* node = nullptr;
    for (auto step : steps) {
        node = node ? node->child(step, byName) : hold->province(step, byName);
        if (!node) return nullptr;
    }
    return node;
}

void TJZDZCodeDict::GetProvinceCodeList(std::string& out) { out = snapshot()->provinceCodes.text(); }
void TJZDZCodeDict::GetProvinceNameList(std::string& out) { out = snapshot()->provinceNames.text(); }

// Like the look-ups by path below, this sets out to empty text when a step is not found; no error
// is recorded for it.
void TJZDZCodeDict::GetProvinceNameByCode(const std::string& provinceCode, std::string& out) {
    std::shared_ptr<const Tree> hold;
    const Node* node = walk(false, {provinceCode}, hold);
    out = node ? node->name : std::string();
}
void TJZDZCodeDict::GetProvinceCodeByName(const std::string& provinceName, std::string& out) {
    std::shared_ptr<const Tree> hold;
    const Node* node = walk(true, {provinceName}, hold);
    out = node ? node->code : std::string();
}
void TJZDZCodeDict::GetCityCodeByName(const std::string& provinceName, const std::string& cityName, std::string& out) {
    std::shared_ptr<const Tree> hold;
    const Node* node = walk(true, {provinceName, cityName}, hold);
    out = node ? node->code : std::string();
}
void TJZDZCodeDict::GetCityCodeList(const std::string& provinceName, std::string& out) {
    std::shared_ptr<const Tree> hold;
    const Node* node = walk(true, {provinceName}, hold);
    out = node ? node->childCodes.text() : std::string();
}
void TJZDZCodeDict::GetCityNameByCode(const std::string& provinceCode, const std::string& cityCode, std::string& out) {
    std::shared_ptr<const Tree> hold;
    const Node* node = walk(false, {provinceCode, cityCode}, hold);
    out = node ? node->name : std::string();
}
void TJZDZCodeDict::GetCityNameList(const std::string& provinceName, std::string& out) {
    std::shared_ptr<const Tree> hold;
    const Node* node = walk(true, {provinceName}, hold);
    out = node ? node->childNames.text() : std::string();
}
void TJZDZCodeDict::GetDistrictCodeByName(const std::string& provinceName, const std::string& cityName,
                                          const std::string& districtName, std::string& out) {
    std::shared_ptr<const Tree> hold;
    const Node* node = walk(true, {provinceName, cityName, districtName}, hold);
    out = node ? node->code : std::string();
}
void TJZDZCodeDict::GetDistrictCodeList(const std::string& provinceName, const std::string& cityName,
                                        std::string& out) {
    std::shared_ptr<const Tree> hold;
    const Node* node = walk(true, {provinceName, cityName}, hold);
    out = node ? node->childCodes.text() : std::string();
}
void TJZDZCodeDict::GetDistrictNameByCode(const std::string& provinceCode, const std::string& cityCode,
                                          const std::string& districtCode, std::string& out) {
    std::shared_ptr<const Tree> hold;
    const Node* node = walk(false, {provinceCode, cityCode, districtCode}, hold);
    out = node ? node->name : std::string();
}
void TJZDZCodeDict::GetDistrictNameList(const std::string& provinceName, const std::string& cityName,
                                        std::string& out) {
    std::shared_ptr<const Tree> hold;
    const Node* node = walk(true, {provinceName, cityName}, hold);
    out = node ? node->childNames.text() : std::string();
}
void TJZDZCodeDict::GetStreetCodeByName(const std::string& provinceName, const std::string& cityName,
                                        const std::string& districtName, const std::string& streetName,
                                        std::string& out) {
    std::shared_ptr<const Tree> hold;
    const Node* node = walk(true, {provinceName, cityName, districtName, streetName}, hold);
    out = node ? node->code : std::string();
}
void TJZDZCodeDict::GetStreetCodeList(const std::string& provinceName, const std::string& cityName,
                                      const std::string& districtName, std::string& out) {
    std::shared_ptr<const Tree> hold;
    const Node* node = walk(true, {provinceName, cityName, districtName}, hold);
    out = node ? node->childCodes.text() : std::string();
}
void TJZDZCodeDict::GetStreetNameByCode(const std::string& provinceCode, const std::string& cityCode,
                                        const std::string& districtCode, const std::string& streetCode,
                                        std::string& out) {
    std::shared_ptr<const Tree> hold;
    const Node* node = walk(false, {provinceCode, cityCode, districtCode, streetCode}, hold);
    out = node ? node->name : std::string();
}
void TJZDZCodeDict::GetStreetNameList(const std::string& provinceName, const std::string& cityName,
                                      const std::string& districtName, std::string& out) {
    std::shared_ptr<const Tree> hold;
    const Node* node = walk(true, {provinceName, cityName, districtName}, hold);
    out = node ? node->childNames.text() : std::string();
}

void TJZDZCodeDict::GetProvincesCodeListWithoutGAT(std::string& out) {
    try {
        out = snapshot()->codesWithoutGAT.text();
    } catch (const std::exception& e) {
        LogError(std::string("[TJZDZCodeDict.GetProvincesCodeListWithoutGAT]") + e.what());
        out.clear();
    }
}

void TJZDZCodeDict::GetProvincesNameListWithoutGAT(std::string& out) {
    try {
        out = snapshot()->namesWithoutGAT.text();
    } catch (const std::exception& e) {
        LogError(std::string("[TJZDZCodeDict.GetProvincesNameListWithoutGAT]") + e.what());
        out.clear();
    }
}

void TJZDZCodeDict::GetProvinceAndCityCodeList(std::string& out) { out = snapshot()->provinceAndCityCodes.text(); }
void TJZDZCodeDict::GetProvinceAndCityNameList(std::string& out) { out = snapshot()->provinceAndCityNames.text(); }

void TJZDZCodeDict::GetProvinceAndCityNameByCode(const std::string& code, std::string& out) {
    // One snapshot for both lists: with two, a load in between could make the index point into
    // another tree.
    auto tree = snapshot();
    out = tree->provinceAndCityNames.at(tree->provinceAndCityCodes.indexOf(code));
}

void TJZDZCodeDict::GetProvinceAndCityCodeByName(const std::string& name, std::string& out) {
    auto tree = snapshot();
    out = tree->provinceAndCityCodes.at(tree->provinceAndCityNames.indexOf(name));
}

bool TJZDZCodeDict::AddressCodeExist(const std::string& code) {
    try {
        const std::size_t length = u8Length(code);
        // Six characters are looked up among the region codes, "440305" for one, and longer codes
        // among the streets. Shorter ones are refused before a tree is fetched.
        if (length < 6) return false;
        auto tree = snapshot();
        return length == 6 ? tree->regionCodes.contains(code) : tree->streetCodes.contains(code);
    } catch (const std::exception& e) {
        LogError(std::string("[TJZDZCodeDict.AddressCodeExist]") + e.what());
        return false;
    }
}

ComPtr<IJZDZCodeDict> NewJZDZCodeDict() { return makeCom<TJZDZCodeDict>(); }

}  // namespace qwt
