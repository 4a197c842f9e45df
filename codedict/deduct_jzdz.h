#pragma once
// The residence-address dictionary (居住地址): a four-level tree of provinces, cities, districts
// and streets built from the region list ("jzdzGz") and the street list ("jdxzGz"), each read from
// the Configs folder's file when it holds JSON, else from the rules.
//
// UpdateDict reads both lists on the caller's thread (the database connection is that thread's),
// then hands them to the dictionary's worker thread, which builds a new tree and swaps it in
// under the lock. Look-ups take the current tree under the lock and walk it without: a tree is
// never changed once swapped in, so no look-up can see one half-built. Loads run one after the
// other in the order they were asked for.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "codedict/deduct_ex.h"
#include "kernel/intf/dicts_deduct.h"

namespace qwt {

class TJZDZCodeDict : public BusinessObjectOn<TBaseCodeDictEx, IJZDZCodeDict> {
    QWT_CLASS_NAME(TJZDZCodeDict)

public:
    TJZDZCodeDict();
    // Stops the worker after the tree it is building and joins it.
    ~TJZDZCodeDict() override;

    // ICodeDict: the error information also carries the failure of a finished background build.
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override;
    // Empties the tree and every list.
    void Clear() override;

    // IJZDZCodeDict
    void GetProvinceCodeList(std::string& out) override;
    void GetProvinceNameList(std::string& out) override;
    void GetProvinceNameByCode(const std::string& provinceCode, std::string& out) override;
    void GetProvinceCodeByName(const std::string& provinceName, std::string& out) override;
    void GetCityCodeByName(const std::string& provinceName, const std::string& cityName, std::string& out) override;
    void GetCityCodeList(const std::string& provinceName, std::string& out) override;
    void GetCityNameByCode(const std::string& provinceCode, const std::string& cityCode, std::string& out) override;
    void GetCityNameList(const std::string& provinceName, std::string& out) override;
    void GetDistrictCodeByName(const std::string& provinceName, const std::string& cityName,
                               const std::string& districtName, std::string& out) override;
    void GetDistrictCodeList(const std::string& provinceName, const std::string& cityName, std::string& out) override;
    void GetDistrictNameByCode(const std::string& provinceCode, const std::string& cityCode,
                               const std::string& districtCode, std::string& out) override;
    void GetDistrictNameList(const std::string& provinceName, const std::string& cityName, std::string& out) override;
    void GetStreetCodeByName(const std::string& provinceName, const std::string& cityName,
                             const std::string& districtName, const std::string& streetName,
                             std::string& out) override;
    void GetStreetCodeList(const std::string& provinceName, const std::string& cityName,
                           const std::string& districtName, std::string& out) override;
    void GetStreetNameByCode(const std::string& provinceCode, const std::string& cityCode,
                             const std::string& districtCode, const std::string& streetCode,
                             std::string& out) override;
    void GetStreetNameList(const std::string& provinceName, const std::string& cityName,
                           const std::string& districtName, std::string& out) override;
    void GetProvincesCodeListWithoutGAT(std::string& out) override;
    void GetProvincesNameListWithoutGAT(std::string& out) override;
    void GetProvinceAndCityCodeList(std::string& out) override;
    void GetProvinceAndCityNameList(std::string& out) override;
    void GetProvinceAndCityNameByCode(const std::string& code, std::string& out) override;
    void GetProvinceAndCityCodeByName(const std::string& name, std::string& out) override;
    bool AddressCodeExist(const std::string& code) override;
    std::int32_t WaitForUpdate() override;

    struct Node;
    struct Tree;

protected:
    // Reads both lists here, queues the build and returns 0; -1 when the worker cannot start.
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    // The data of one load, read on the caller's thread.
    struct Job {
        nlohmann::json regions;
        nlohmann::json streets;
    };

    std::shared_ptr<const Tree> snapshot() const;
    // The node at the end of a walk from a province down, each step by name or by code.
    const Node* walk(bool byName, std::initializer_list<std::string_view> steps,
                     std::shared_ptr<const Tree>& hold) const;
    void workerLoop();
    // Builds a tree from a job; never raises. Error: the text to record with code 1000001.
    std::int32_t build(const Job& job, Tree& tree, std::string& error) const;
    static std::int32_t buildMain(const nlohmann::json& regions, Tree& tree);
    static std::int32_t buildStreets(const nlohmann::json& streets, Tree& tree);
    // Moves the failure of a finished build into the error information (caller's thread only).
    void applyPendingError();

    mutable std::mutex mutex_;          // guards everything below
    std::condition_variable changed_;   // a job was queued, finished, or the worker must stop
    std::shared_ptr<const Tree> tree_;  // never null; replaced whole, never changed in place
    std::deque<Job> jobs_;
    std::uint64_t requested_ = 0;
    std::uint64_t finished_ = 0;
    std::int32_t lastResult_ = 0;
    std::string pendingError_;
    bool stopping_ = false;
    std::thread worker_;  // started by the first load
};

}  // namespace qwt
