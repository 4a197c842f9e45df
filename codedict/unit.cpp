/*
 * Registers the code-dictionary service under its interface, with a class record that names it and
 * creates instances, and unregisters it.
 */
#include "codedict/unit.h"

#include "codedict/service.h"
#include "kernel/plugin.h"

namespace qwt {

const ServiceClass CodeDictServiceClass{"TCodeDictService", &createInstanceOf<TCodeDictService>};

void RegisterCodeDictClass() { RegisterServiceClass<ICodeDictService>(&CodeDictServiceClass); }

void UnregisterCodeDictClass() { UnregisterServiceClass<ICodeDictService>(); }

}  // namespace qwt
