#pragma once
// The stand-in's TLS identity: a self-signed certificate for 127.0.0.1 and localhost (P-256,
// ten years), written as PEM on first start and reused afterwards.
#include <string>

namespace qwt::taxsim {

// Creates certFile and keyFile (the key readable by the owner only) unless both exist.
bool EnsureSelfSignedCertificate(const std::string& certFile, const std::string& keyFile, std::string* error);

}  // namespace qwt::taxsim
