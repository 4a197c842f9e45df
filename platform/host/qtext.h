#pragma once
// Texts between the services (UTF-8 std::string) and Qt.
#include <QString>
#include <string>

namespace qwt::host {

inline QString q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string s(const QString& v) { return v.toUtf8().toStdString(); }

}  // namespace qwt::host
