#include "wagetax/core/calc/jcfy6w.h"

#include "wagetax/core/units.h"

namespace qwt::wagetax {

// Placeholder bodies until the basic-deduction list is written.
void TQWT_YKTJ_Jcfy6wItem::GetNsrItem(ComPtr<INsrItem>& out) { out = payee_; }
void TQWT_YKTJ_Jcfy6wItem::SetNSRID(const std::string& value) { nsrid_ = value; }
void TQWT_YKTJ_Jcfy6wItem::Clone(ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) { out = nullptr; }
bool TQWT_YKTJ_Jcfy6wItem::SameAs(IBusinessObject*) { return false; }
void TQWT_YKYJ_Jcfy6wItems::Clear() { TItems::Clear(); }
void TQWT_YKYJ_Jcfy6wItems::Delete(int index) { TItems::Delete(index); }
void TQWT_YKYJ_Jcfy6wItems::Exchange(int a, int b) { TItems::Exchange(a, b); }
int TQWT_YKYJ_Jcfy6wItems::AddItem(IQWT_YKYJ_Jcfy6wItem*) { return -1; }
void TQWT_YKYJ_Jcfy6wItems::GetJcfy6wItem(int, ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) { out = nullptr; }
void TQWT_YKYJ_Jcfy6wItems::FindByNsrid(const std::string&, ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) { out = nullptr; }
void TQWT_YKYJ_Jcfy6wItems::SetJcfy6wItem(int, IQWT_YKYJ_Jcfy6wItem*) {}
void TQWT_YKYJ_Jcfy6wItems::Sort(const std::string&, bool) {}
TQWT_YKYJ_Jcfy6wManager::TQWT_YKYJ_Jcfy6wManager() {}
void TQWT_YKYJ_Jcfy6wManager::NewJcfy6wItem(ComPtr<IQWT_YKYJ_Jcfy6wItem>& out) { out = nullptr; }
void TQWT_YKYJ_Jcfy6wManager::NewJcfy6wItems(ComPtr<IQWT_YKYJ_Jcfy6wItems>& out) { out = nullptr; }
std::int32_t TQWT_YKYJ_Jcfy6wManager::LoadData(ComPtr<IQWT_YKYJ_Jcfy6wItems>&, IProgressView*) { return -1; }
std::int32_t TQWT_YKYJ_Jcfy6wManager::LocalDownLoad(ComPtr<IQWT_YKYJ_Jcfy6wItems>&, IProgressView*) { return -1; }
std::int32_t TQWT_YKYJ_Jcfy6wManager::NetDownLoad(ComPtr<IQWT_YKYJ_Jcfy6wItems>&, IProgressView*) { return -1; }
std::int32_t TQWT_YKYJ_Jcfy6wManager::SaveDatas(IQWT_YKYJ_Jcfy6wItems*, ComPtr<IQWT_YKYJ_Jcfy6wItems>&, IProgressView*) { return -1; }
std::int32_t TQWT_YKYJ_Jcfy6wManager::PreYearHasMatchedData(bool& matched, IProgressView*) { matched = false; return -1; }
std::int32_t TQWT_YKYJ_Jcfy6wManager::DownloadNoKczz(ComPtr<IQWT_YKYJ_Jcfy6wItems>&, IProgressView*) { return -1; }
std::int32_t TQWT_YKYJ_Jcfy6wManager::DownloadNeedConfirmed(ComPtr<IQWT_YKYJ_Jcfy6wItems>&, IProgressView*) { return -1; }
std::int32_t TQWT_YKYJ_Jcfy6wManager::ExportTemplate(const std::string&, IProgressView*) { return -1; }
std::int32_t TQWT_YKYJ_Jcfy6wManager::ImportExcelObjects(ComPtr<IQWT_YKYJ_Jcfy6wItems>&, const std::string&, IProgressView*) { return -1; }
std::int32_t TQWT_YKYJ_Jcfy6wManager::ExportFile(IQWT_YKYJ_Jcfy6wItems*, const std::string&, IProgressView*) { return -1; }

void AddJcfy6wUnits(AddUnit) {}

}  // namespace qwt::wagetax
