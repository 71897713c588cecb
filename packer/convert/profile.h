// The LibreOffice profile of one conversion. Each conversion gets a profile of its own (a
// LibreOffice the user is running would otherwise take the job over), with settings under which
// no macro runs. Setting up a new profile costs LibreOffice a second or more, so the first
// profile that served a conversion is kept as a template in the user's cache, without the files
// that could hold traces of the document, and later profiles start as copies of it.
#pragma once

#include <filesystem>

namespace kvd::packer {

class ProfileTemplate {
 public:
  // folder is where the template lives; an empty path keeps none.
  explicit ProfileTemplate(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // $XDG_CACHE_HOME/kvd/libreoffice-profile, else ~/.cache/kvd/libreoffice-profile.
  static std::filesystem::path DefaultFolder();

  // Makes a new profile at profile: a copy of the template if there is one, with the settings
  // written over it. Throws ConversionError when the profile cannot be made.
  void Prepare(const std::filesystem::path& profile) const;
  // Keeps profile, which served a conversion, as the template unless there is one already.
  // Failing to keep it only costs speed, so nothing is reported.
  void Keep(const std::filesystem::path& profile) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace kvd::packer
