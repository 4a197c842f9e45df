#pragma once
// The service unit of globalsvc that offers the code-dictionary service to the host's factory
// under the GUID text of ICodeDictService.
namespace qwt {

void RegisterCodeDictClass();
void UnregisterCodeDictClass();

}  // namespace qwt
