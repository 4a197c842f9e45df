#pragma once
// The import templates of the comprehensive-income items: each item's column file (without
// ".xml") and the item's name, the template's name in the program folder ("Help/zy/<name>.xlsx").
namespace qwt::wagetax {

struct ImportTemplate {
    const char* columnFile;
    const char* name;
};

inline constexpr ImportTemplate kImportTemplates[] = {
    {"QWT_YKYJ_GZXJMXB", "正常工资薪金所得"},
    {"QWT_YKYJ_LWBCAccumulateMXB", "劳务报酬所得（保险营销员、证券经纪人、其他连续劳务）"},
    {"QWT_YKYJ_LWBCMXB", "劳务报酬所得（一般劳务、其他非连续劳务）"},
    {"QWT_YKYJ_GCSDMXB", "稿酬所得"},
    {"QWT_YKYJ_TXQSYFMXB", "特许权使用费所得"},
    {"QWT_YKYJ_QNJMXB", "全年一次性奖金收入"},
    {"QWT_YKYJ_NJLQMXB", "年金领取"},
    {"QWT_YKYJ_GRGQJLSRMXB", "个人股权激励收入"},
    {"QWT_YKYJ_JCLDHTYCXBC", "解除劳动合同一次性补偿金"},
    {"QWT_YKYJ_TQTXMXB", "提前退休一次性补贴"},
    {"QWT_YKYJ_YQFZRSRMXB", "央企负责人绩效薪金延期兑现收入和任期奖励"},
    {"QWT_YKYJ_DWDJXZGSFMXB", "单位低价向职工售房"},
    {"QWT_YKYJ_NTBCMXB", "内退一次性补偿金"},
    {"QWT_YKYJ_SSDYXSYYLJMXB", "税收递延型商业养老金"},
};

}  // namespace qwt::wagetax
