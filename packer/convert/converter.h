// Turning an Office document into a single-file web archive (MHTML).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kvd::packer {

// A conversion that did not produce a web archive. The text is for the user and carries the
// converting application's own message where it gave one.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Each converter writes a web archive of the document at source to target, or throws
// ConversionError. The source is a copy the caller owns; a converter may remove it.
class OfficeConverter {
 public:
  virtual ~OfficeConverter() = default;
  virtual void ConvertWordToMht(const std::filesystem::path& source,
                                const std::filesystem::path& target) = 0;
  virtual void ConvertExcelToMht(const std::filesystem::path& source,
                                 const std::filesystem::path& target) = 0;
  virtual void ConvertPowerPointToMht(const std::filesystem::path& source,
                                      const std::filesystem::path& target) = 0;
};

}  // namespace kvd::packer
