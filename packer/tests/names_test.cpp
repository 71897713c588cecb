/*
 * Table-driven tests of the three naming rules: deriving a .kvd target from a source path,
 * completing a typed target name, and telling the Office kind from a path's extension.
 */
#include <gtest/gtest.h>

#include "convert/dockind.h"
#include "kvd/document.h"
#include "targetname.h"

namespace kvd::packer {
namespace {

// Only a dot followed by exactly three characters at the very end is replaced. A longer extension,
// no extension, or trailing text after it gives no name.
TEST(DeriveTargetName, OnlyAThreeCharacterExtensionIsReplaced) {
  const struct {
    const char* source;
    std::optional<std::string> target;
  } cases[] = {
      {"/docs/plan.ppt", "/docs/plan.kvd"},
      {"/docs/Plan.XLS", "/docs/Plan.kvd"},
      {"/docs/季度报告.doc", "/docs/季度报告.kvd"},
      {"/docs/plan.txt", "/docs/plan.kvd"},
      {"/docs/plan.pptx", std::nullopt},
      {"/docs/readme", std::nullopt},
      {"/v", std::nullopt},
      {".doc", std::nullopt},  // four bytes
      {"a.doc", "a.kvd"},
      {"/docs/plan.doc\" more", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeriveTargetName(c.source), c.target) << c.source;
  }
}

// The suffix check ignores case and needs the whole ".kvd" at the end. A name that is only ".kvd"
// still gets a second one.
TEST(CompleteTargetName, AppendsTheSuffixUnlessItIsThereInAnyCase) {
  const struct {
    const char* target;
    const char* completed;
  } cases[] = {
      {"report", "report.kvd"},         {"REPORT.KVD", "REPORT.KVD"}, {"a.Kvd", "a.Kvd"},
      {"a.kvdx", "a.kvdx.kvd"},         {".kvd", ".kvd.kvd"},         {"x.kv", "x.kv.kvd"},
      {"/docs/报告", "/docs/报告.kvd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompleteTargetName(c.target), c.completed) << c.target;
  }
}

// The entire text after the last dot must be doc, xls or ppt in any case. A trailing space, an
// empty extension, a later ".bak" or a dot inside a folder name gives kDocNone.
TEST(DocKindFromPath, TheWholeTextAfterTheLastDotMustMatch) {
  const struct {
    const char* path;
    std::int32_t kind;
  } cases[] = {
      {"/work/REPORT.DOC", kDocWord}, {"a.Xls", kDocExcel},
      {"b.PpT", kDocPowerPoint},      {".doc", kDocWord},
      {"report.docx", kDocNone},      {"report", kDocNone},
      {"report.", kDocNone},          {"/old.doc/readme", kDocNone},
      {"report.doc.bak", kDocNone},   {"report.doc ", kDocNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DocKindFromPath(c.path), c.kind) << c.path;
  }
}

}  // namespace
}  // namespace kvd::packer
