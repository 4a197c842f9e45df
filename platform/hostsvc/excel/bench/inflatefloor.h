#pragma once
// The floor of reading a workbook, for the benchmarks that measure against it: what any reader
// of the file must do at least. Every part a reader opens (all but the document properties) is
// inflated whole into memory and its bytes are passed over once, counting '<': through libzip's
// stream, or (InflateWorkbookPartsWhole, for a benchmark that links libdeflate) by libdeflate
// from the packed bytes in one call, which takes about half libzip's instructions.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include <zip.h>

namespace qwt::bench {

// The count of '<' over the inflated parts; 0 when the file is no archive or a part cannot be
// inflated whole.
inline std::size_t InflateWorkbookParts(const std::string& path) {
    int err = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!archive) return 0;
    std::string part;
    std::size_t tags = 0;
    for (zip_int64_t i = 0, n = zip_get_num_entries(archive, 0); i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) continue;
        if (std::string_view(st.name).rfind("docProps/", 0) == 0) continue;
        part.resize(st.size);
        zip_file_t* entry = zip_fopen_index(archive, i, 0);
        const zip_int64_t read = entry ? zip_fread(entry, part.data(), part.size()) : -1;
        if (entry) zip_fclose(entry);
        if (read != static_cast<zip_int64_t>(st.size)) {
            zip_discard(archive);
            return 0;
        }
        tags += static_cast<std::size_t>(std::count(part.begin(), part.end(), '<'));
    }
    zip_discard(archive);
    return tags;
}

#ifdef LIBDEFLATE_H
// The same through libdeflate: each part's packed bytes read raw and inflated whole in one call.
inline std::size_t InflateWorkbookPartsWhole(const std::string& path) {
    int err = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!archive) return 0;
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    std::string packed, part;
    std::size_t tags = 0;
    bool whole = inflater != nullptr;
    for (zip_int64_t i = 0, n = zip_get_num_entries(archive, 0); whole && i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) continue;
        if (std::string_view(st.name).rfind("docProps/", 0) == 0) continue;
        packed.resize(st.comp_size);
        part.resize(st.size);
        zip_file_t* entry = zip_fopen_index(archive, i, ZIP_FL_COMPRESSED);
        const zip_int64_t read = entry ? zip_fread(entry, packed.data(), packed.size()) : -1;
        if (entry) zip_fclose(entry);
        std::size_t inflated = 0;
        whole = read == static_cast<zip_int64_t>(st.comp_size) && st.comp_method == ZIP_CM_DEFLATE &&
                libdeflate_deflate_decompress(inflater, packed.data(), packed.size(), part.data(), part.size(),
                                              &inflated) == LIBDEFLATE_SUCCESS &&
                inflated == part.size();
        if (whole) tags += static_cast<std::size_t>(std::count(part.begin(), part.end(), '<'));
    }
    if (inflater) libdeflate_free_decompressor(inflater);
    zip_discard(archive);
    return whole ? tags : 0;
}
#endif

}  // namespace qwt::bench
