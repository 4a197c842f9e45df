#pragma once
// What the education and housing code lists share: a built-in loader with its own log tag
// ("PraseGzxx_NZ") that clears, logs the load and fills the rows from the program's tables.
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "codedict/dictbase.h"
#include "kernel/log.h"

namespace qwt {

template <class I>
class TEduBuiltInDict : public BusinessObjectOn<TBaseCodeDict, I> {
public:
    explicit TEduBuiltInDict(std::string caption, std::string typeId, std::string codeKey = {},
                             std::string nameKey = {})
        : BusinessObjectOn<TBaseCodeDict, I>(std::move(caption), std::move(typeId), std::move(codeKey),
                                             std::move(nameKey)) {}

protected:
    // Clears, logs "更新编码字典[%s] 类型ID[%s]" and runs fill. An error inside is logged under
    // "[" + loaderTag + "]" and recorded with code 1000001 under "[" + errorTag + "]"; -1.
    template <class Fill>
    std::int32_t runBuiltInLoad(const std::string& loaderTag, const std::string& errorTag, Fill&& fill) {
        TraceScope trace(loaderTag);
        try {
            this->Clear();
            this->logUpdate();
            fill();
            return 0;
        } catch (const std::exception& e) {
            LogError("[" + loaderTag + "]" + e.what());
            this->errorInfo()->SetError(kDictExceptionCode, "[" + errorTag + "]" + e.what());
            return -1;
        }
    }
};

}  // namespace qwt
