#pragma once
// The template writers of wagetax_templates: app is the plug-in's folder in the program folder
// ("<program folder>/AppModules/RAZERO/"). Each raises std::exception on failure.
#include <initializer_list>
#include <string>

namespace qwt::wagetax::tools {

// A workbook of one sheet whose first row holds the captions.
void WriteCaptionTemplate(const std::string& path, std::initializer_list<const char*> captions);

void WriteJMTemplates(const std::string& app);      // tax-exemption import and export templates
void WriteSYJKBXTemplates(const std::string& app);  // commercial health insurance templates
void WriteSYYLBXTemplates(const std::string& app);  // tax-deferred pension insurance templates
void WriteZBXTemplates(const std::string& app);     // the insurance platform's export templates
void WriteFormTemplate(const std::string& app);     // the declaration form of a month
void WriteHallTemplates(const std::string& app);    // the hall filing package's detail and summary templates
// The equity-transfer information sheet of the families that carry the schedule.
void WriteGQZRTemplate(const std::string& app);
// The non-resident taxpayer's report on treaty benefits, one workbook per treaty item.
void WriteSSXDReportTemplate(const std::string& app);

}  // namespace qwt::wagetax::tools
