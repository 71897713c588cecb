/*
 * Checks that CaptionFromTitle returns nothing for a title that names the private archive, by bare
 * name, by path or as a file URL, or that is a backslash path ending in .mht in any case. A bare
 * "notes.mht", a path ending .htm and the empty title come back unchanged.
 */
#include "caption.h"

#include <gtest/gtest.h>

namespace kvd::viewer {
namespace {

TEST(CaptionFromTitle, KeepsTheArchiveOutOfTheCaption) {
  const std::filesystem::path archive = "/run/user/1000/kvdat/.123456.mht";
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"季度报告", "季度报告"},
      {".123456.mht", std::nullopt},
      {".123456.MHT", std::nullopt},
      {"file:///run/user/1000/kvdat/.123456.mht", std::nullopt},
      {"C:\\WINDOWS\\kvdat\\99.mht", std::nullopt},
      {"c:\\docs\\report.Mht", std::nullopt},
      {"C:\\docs\\report.htm", "C:\\docs\\report.htm"},
      {"notes.mht", "notes.mht"},
      {"", ""},
  };
  for (const auto& [title, caption] : cases) {
    EXPECT_EQ(CaptionFromTitle(title, archive), caption) << title;
  }
}

}  // namespace
}  // namespace kvd::viewer
