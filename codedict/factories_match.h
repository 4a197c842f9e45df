#pragma once
// Factories of the column-matching, follow-along help, summary-declaration, mobile-app address
// and system-parameter dictionaries: a new, unloaded instance whose constructor has set caption,
// type id and keys. The service loads the code lists; the column-matching dictionary is loaded
// by its caller.
#include "kernel/com/com.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/gvconfig.h"

namespace qwt {

// Keeps the agent's mappings in the per-user settings of the global-variables service.
ComPtr<IInterLigentMatchDict> NewInterLigentMatchDict();
// The same over a settings store of the caller's.
ComPtr<IInterLigentMatchDict> NewInterLigentMatchDictOn(ComPtr<IUserConfig> settings);

ComPtr<IFollowHelpCodeDict> NewFollowHelpCodeDict();
ComPtr<IHZSBKTXXCodeDict> NewHZSBKTXXCodeDict();
ComPtr<IQHAPPDownLoadUrlCodeDict> NewQHAPPDownLoadUrlCodeDict();
ComPtr<IXTCSCodeDict> NewXTCSCodeDict();

}  // namespace qwt
