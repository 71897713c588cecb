// The Office converters over LibreOffice in headless mode. Each conversion starts its own
// LibreOffice with a private profile in which macros can never run, under a time limit, and
// works in a private scratch folder beside the web archive it makes, which goes when the
// conversion ends.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "convert/converter.h"
#include "convert/profile.h"

namespace kvd::packer {

struct LibreOfficeSettings {
  std::string program = "soffice";
  std::chrono::milliseconds timeLimit = std::chrono::minutes(3);
  std::filesystem::path profileTemplate = ProfileTemplate::DefaultFolder();
};

class LibreOfficeConverter : public OfficeConverter {
 public:
  explicit LibreOfficeConverter(LibreOfficeSettings settings = {})
      : settings_(std::move(settings)) {}

  // Writer's HTML export, its pictures as parts of the archive.
  void ConvertWordToMht(const std::filesystem::path& source,
                        const std::filesystem::path& target) override;
  // Calc's HTML export of every sheet, its pictures and charts as parts of the archive.
  void ConvertExcelToMht(const std::filesystem::path& source,
                         const std::filesystem::path& target) override;
  // Impress has no faithful web export: the slides are exported as PDF and shown as pictures,
  // one after another.
  void ConvertPowerPointToMht(const std::filesystem::path& source,
                              const std::filesystem::path& target) override;

 private:
  // Converts source with the export filter into folder; gives the file LibreOffice wrote.
  std::filesystem::path Export(const std::filesystem::path& source, const std::string& filter,
                               const std::string& extension, const std::filesystem::path& folder);
  void ConvertThroughHtml(const std::filesystem::path& source, const std::string& filter,
                          const std::filesystem::path& target);

  LibreOfficeSettings settings_;
};

// The page and the files beside it, as LibreOffice's HTML export leaves them in a folder, into
// one web archive at target.
void ArchiveHtmlFolder(const std::filesystem::path& page, const std::filesystem::path& target);

}  // namespace kvd::packer
